#include "skin/SkinMessage.h"

#include "platform/Modal.h"
#include "skin/BusinessSkinForm.h"
#include "skin/SkinData.h"
#include "skin/SkinnedForm.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace {

QStyle::StandardPixmap iconPixmap(tockel::MessageIcon icon)
{
    switch (icon) {
    case tockel::MessageIcon::Information:
        return QStyle::SP_MessageBoxInformation;
    case tockel::MessageIcon::Warning:
        return QStyle::SP_MessageBoxWarning;
    case tockel::MessageIcon::Critical:
        return QStyle::SP_MessageBoxCritical;
    case tockel::MessageIcon::None:
        break;
    }
    return QStyle::SP_CustomBase;
}

} // namespace

bool showSkinnedMessage(const tockel::MessageRequest &request, QWidget *parent)
{
    TSkinnedForm box(parent);
    box.setObjectName(QStringLiteral("bsSkinMessage1"));
    box.setWindowTitle(QStringLiteral("Tockel"));
    box.setCenteredOnScreen(parent == nullptr);
    box.bsSkinData1->LoadFromFile(request.skinFile);
    // A message box is closed or answered, never minimised, maximised or rolled up.
    box.bsBusinessSkinForm1->setBorderIcons({});
    QWidget *client = box.clientArea();

    const int margin = 16;
    int left = margin;
    int iconHeight = 0;
    const QStyle::StandardPixmap pixmap = iconPixmap(request.icon);
    if (pixmap != QStyle::SP_CustomBase) {
        auto *icon = new QLabel(client);
        icon->setObjectName(QStringLiteral("bsSkinMessageIcon"));
        icon->setPixmap(box.style()->standardIcon(pixmap).pixmap(32, 32));
        icon->setGeometry(margin, margin, 32, 32);
        left += 32 + margin;
        iconHeight = 32;
    }

    // Reminder texts are the user's own: never read them as rich text.
    auto *text = new QLabel(client);
    text->setObjectName(QStringLiteral("bsSkinMessageText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setText(tockel::displayText(request.text));
    const QFontMetrics metrics(text->font());
    const QRect natural = metrics.boundingRect(
        QRect(0, 0, 560, 100000), Qt::TextWordWrap | Qt::TextExpandTabs, text->text());
    const int textWidth = std::max(natural.width() + 4, 160);
    const int textHeight = std::min(std::max(natural.height() + 4, iconHeight), 600);
    text->setGeometry(left, margin, textWidth, textHeight);

    const int buttonWidth = 75;
    const int buttonHeight = 25;
    const int buttons = request.withCancel ? 2 : 1;
    const int buttonsWidth = buttons * buttonWidth + (buttons - 1) * 10;
    const int width = std::max(left + textWidth + margin, buttonsWidth + 2 * margin);
    const int buttonTop = margin + textHeight + margin;
    int x = (width - buttonsWidth) / 2;

    auto *ok = new QPushButton(QStringLiteral("OK"), client);
    ok->setObjectName(QStringLiteral("bsSkinMessageOk"));
    ok->setGeometry(x, buttonTop, buttonWidth, buttonHeight);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
    if (request.withCancel) {
        x += buttonWidth + 10;
        auto *cancel = new QPushButton(QStringLiteral("Cancel"), client);
        cancel->setObjectName(QStringLiteral("bsSkinMessageCancel"));
        cancel->setGeometry(x, buttonTop, buttonWidth, buttonHeight);
        QObject::connect(cancel, &QPushButton::clicked, &box, &QDialog::reject);
    }
    ok->setFocus();

    box.setClientSize(width, buttonTop + buttonHeight + margin);
    tockel::makeModalBesideTray(&box);
    return box.exec() == QDialog::Accepted;
}
