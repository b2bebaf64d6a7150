// The program's exception: an error with a text meant for the user.
#pragma once

#include <QString>
#include <stdexcept>

namespace tockel {

class Error : public std::runtime_error
{
public:
    explicit Error(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
    QString message() const { return QString::fromUtf8(what()); }
};

// The text of any exception, as the standard error box shows it.
inline QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

} // namespace tockel
