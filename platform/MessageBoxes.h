// Modal message boxes: plain, skinned, the standard error box and OK/Cancel questions.
#pragma once

#include <QString>

namespace tockel {

enum class MessageIcon { None, Information, Warning, Critical };

struct MessageRequest
{
    QString text; // may hold CR LF, CR or LF; each shows as one line break
    MessageIcon icon = MessageIcon::None;
    bool withCancel = false; // OK and Cancel instead of OK alone
    QString skinFile; // drawn with this skin when not empty (the skinned box)
};

class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;
    // Shows the box modally; true when the user answered OK.
    virtual bool show(const MessageRequest &request) = 0;
};

// The text with each CR LF, CR or LF turned into one line break, as every box shows it.
inline QString displayText(const QString &text)
{
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

// The plain message box: the application's title, no icon, one OK button.
void showMessage(const QString &text);

} // namespace tockel
