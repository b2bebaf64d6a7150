#include "platform/linux/QtMessageBoxes.h"

#include "platform/Modal.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace tockel {

MessageAnswer QtMessageBoxes::show(const MessageRequest &request)
{
    if (!request.skinFile.isEmpty() && skinnedBox)
        return skinnedBox(request);

    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (request.icon) {
    case MessageIcon::None:
        icon = QMessageBox::NoIcon;
        break;
    case MessageIcon::Information:
        icon = QMessageBox::Information;
        break;
    case MessageIcon::Warning:
        icon = QMessageBox::Warning;
        break;
    case MessageIcon::Critical:
        icon = QMessageBox::Critical;
        break;
    }
    QMessageBox box(
        icon, QStringLiteral("Tockel"), displayText(request.text), QMessageBox::NoButton);
    // Reminder texts are the user's own: never read them as rich text.
    box.setTextFormat(Qt::PlainText);
    // OK and Cancel are Qt's own buttons; any other is added by its text and role.
    QList<QAbstractButton *> buttons;
    for (const MessageButton &button : request.buttons) {
        if (button == okButton())
            buttons << box.addButton(QMessageBox::Ok);
        else if (button == cancelButton())
            buttons << box.addButton(QMessageBox::Cancel);
        else
            buttons << box.addButton(button.text,
                button.role == ButtonRole::Accept       ? QMessageBox::AcceptRole
                    : button.role == ButtonRole::Reject ? QMessageBox::RejectRole
                                                        : QMessageBox::ActionRole);
    }
    if (!buttons.isEmpty()) {
        box.setDefaultButton(
            qobject_cast<QPushButton *>(buttons.at(defaultAnswer(request).button)));
        box.setEscapeButton(buttons.at(closedAnswer(request).button));
    }
    makeModalBesideTray(&box);
    box.exec();
    const int chosen = int(buttons.indexOf(box.clickedButton()));
    return chosen >= 0 ? MessageAnswer { chosen } : closedAnswer(request);
}

} // namespace tockel
