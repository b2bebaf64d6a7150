// Modal message boxes: plain or skinned, with any row of buttons; the answer is the button chosen.
// A box with new buttons needs only its request: { text, icon, { okButton(), { "Snooze" } } }.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace tockel {

enum class MessageIcon { None, Information, Warning, Critical };

// What a button means to the box. The Accept button is the default one (Enter); closing the box
// or Escape chooses the Reject button, or the Accept button in a box without one.
enum class ButtonRole { Accept, Reject, Other };

struct MessageButton
{
    QString text;
    ButtonRole role = ButtonRole::Other;

    bool operator==(const MessageButton &) const = default;
};

inline MessageButton okButton()
{
    return { QStringLiteral("OK"), ButtonRole::Accept };
}

inline MessageButton cancelButton()
{
    return { QStringLiteral("Cancel"), ButtonRole::Reject };
}

// A button that does something while the box stays open ("Stop sound"); pressed once, it is
// disabled.
struct MessageAction
{
    QString text;
    std::function<void()> run;
};

struct MessageRequest
{
    QString text; // may hold CR LF, CR or LF; each shows as one line break
    MessageIcon icon = MessageIcon::None;
    QList<MessageButton> buttons { okButton() }; // left to right
    QString skinFile; // drawn with this skin when not empty (the skinned box)
    // A list to choose from beside the buttons (the snooze minutes), with its preselected entry;
    // none when empty.
    QStringList choices {};
    int choice = 0;
    // Buttons that act without closing the box, left of the others.
    QList<MessageAction> actions {};
    // The box asks for the user: above other windows, on the current workspace, made active,
    // with the urgency hint set.
    bool urgent = false;
};

// The button chosen: its place in the request's buttons; and the entry of the choices list
// selected when it was pressed (the request's choice when it has none).
struct MessageAnswer
{
    int button = 0;
    int choice = 0;

    bool operator==(const MessageAnswer &) const = default;
};

class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;
    // Shows the box modally and gives the button the user chose.
    virtual MessageAnswer show(const MessageRequest &request) = 0;
    // Brings the open urgent box, if any, to the front and makes it active.
    virtual void bringToFront() { }
};

// The answer of a box closed without a button: its Reject button, else its Accept button, else its
// first button.
MessageAnswer closedAnswer(const MessageRequest &request);
// The answer of the box's default button: its Accept button, else its first button.
MessageAnswer defaultAnswer(const MessageRequest &request);
// True when the answer is a button of the Accept role (OK).
bool accepted(const MessageRequest &request, MessageAnswer answer);

// The text with each CR LF, CR or LF turned into one line break, as every box shows it.
inline QString displayText(const QString &text)
{
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

// A message box with the application's title, one OK button and the icon given (none unless said).
void showMessage(const QString &text, MessageIcon icon = MessageIcon::None);

} // namespace tockel
