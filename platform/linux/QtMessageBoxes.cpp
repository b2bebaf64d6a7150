#include "platform/linux/QtMessageBoxes.h"

#include "platform/Modal.h"

#include <QApplication>
#include <QMessageBox>

namespace tockel {

bool QtMessageBoxes::show(const MessageRequest &request)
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
    QMessageBox box(icon, QStringLiteral("Tockel"), displayText(request.text),
        request.withCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok);
    // Reminder texts are the user's own: never read them as rich text.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    makeModalBesideTray(&box);
    return box.exec() == QMessageBox::Ok;
}

} // namespace tockel
