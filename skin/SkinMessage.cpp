/*
 * Builds and runs a skinned modal message box. It loads the requested skin into a TSkinnedForm,
 * then places an optional 32-pixel icon, a plain-text label and a centred row of buttons by hand
 * on the client area. It sizes the window to fit them and turns the way the box ended into an
 * answer. A click records the button's index and accepts the box. An ending without a click falls
 * back to defaultAnswer or closedAnswer.
 */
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

// SP_CustomBase stands for "no icon" and is never drawn; the caller checks for it.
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

tockel::MessageAnswer showSkinnedMessage(const tockel::MessageRequest &request, QWidget *parent)
{
    TSkinnedForm box(parent);
    box.setObjectName(QStringLiteral("bsSkinMessage1"));
    box.setWindowTitle(QStringLiteral("Tockel"));
    // Only a box without a parent window is centred on the screen.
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
        // The text starts after the icon: 16 + 32 + 16 = 64 pixels from the left with an icon, 16
        // without one.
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
    // Measures the text wrapped at 560 pixels inside a practically unbounded height, which gives
    // its natural size.
    const QRect natural = metrics.boundingRect(
        QRect(0, 0, 560, 100000), Qt::TextWordWrap | Qt::TextExpandTabs, text->text());
    // Width is at least 160. Height is at least the icon's height and at most 600. For example, a
    // natural 90x14 with an icon gives 160x32.
    const int textWidth = std::max(natural.width() + 4, 160);
    const int textHeight = std::min(std::max(natural.height() + 4, iconHeight), 600);
    text->setGeometry(left, margin, textWidth, textHeight);

    // OK and Cancel keep their names; any other button is named by its place.
    const int buttonHeight = 25;
    const int gap = 10;
    QList<QPushButton *> buttons;
    QList<int> widths;
    int buttonsWidth = 0;
    for (int i = 0; i < request.buttons.size(); ++i) {
        const tockel::MessageButton &button = request.buttons.at(i);
        auto *push = new QPushButton(button.text, client);
        push->setObjectName(button == tockel::okButton() ? QStringLiteral("bsSkinMessageOk")
                : button == tockel::cancelButton()
                ? QStringLiteral("bsSkinMessageCancel")
                : QStringLiteral("bsSkinMessageButton%1").arg(i));
        // 75 pixels wide, as OK and Cancel are; wider where a longer text needs it.
        widths << std::max(75, push->fontMetrics().horizontalAdvance(button.text) + 16);
        // The gap counts only between buttons, so two 75-pixel buttons take 75 + 10 + 75 = 160
        // pixels.
        buttonsWidth += widths.last() + (i > 0 ? gap : 0);
        buttons << push;
    }
    // The window is as wide as the wider of the icon-and-text block or the button row, each with
    // its margins. The row is then centred: a 240-pixel window with a 160-pixel row starts it at x
    // = 40.
    const int width = std::max(left + textWidth + margin, buttonsWidth + 2 * margin);
    const int buttonTop = margin + textHeight + margin;
    int x = (width - buttonsWidth) / 2;

    // The button chosen; none when the frame closed the box or it was ended from outside.
    int chosen = -1;
    for (int i = 0; i < buttons.size(); ++i) {
        buttons.at(i)->setGeometry(x, buttonTop, widths.at(i), buttonHeight);
        x += widths.at(i) + gap;
        // The box is the connection's context, so the connection ends with the box, before the
        // local chosen goes out of scope.
        QObject::connect(buttons.at(i), &QPushButton::clicked, &box, [&box, &chosen, i] {
            chosen = i;
            box.accept();
        });
    }
    if (!buttons.isEmpty()) {
        // The default answer's button index picks the button that Enter presses and that gets the
        // first focus.
        QPushButton *preferred = buttons.at(tockel::defaultAnswer(request).button);
        preferred->setDefault(true);
        preferred->setFocus();
    }

    box.setClientSize(width, buttonTop + buttonHeight + margin);
    tockel::makeModalBesideTray(&box);
    const int result = box.exec();
    // A click takes precedence over the dialog result. Otherwise an accepted box gives the default
    // answer and any other ending gives the closed answer.
    if (chosen >= 0)
        return { chosen };
    return result == QDialog::Accepted ? tockel::defaultAnswer(request)
                                       : tockel::closedAnswer(request);
}
