// The desktop's notification service: each raised reminder also goes to its list, and the
// notification's default action brings the reminder's box to the front.
#pragma once

#include <QObject>
#include <QString>

namespace tockel {

class Notifications : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Sends one notification and returns at once. Where no service answers, nothing is shown.
    virtual void notify(const QString &summary, const QString &body) = 0;

Q_SIGNALS:
    // The user chose the default action (a click) of one of this program's notifications.
    void activated();
};

} // namespace tockel
