/*
 * Turns a message request into a modal Qt window and returns the answer the user gave. show hands
 * requests that name a skin to the skinnedBox callback when it is set, sends urgent requests and
 * those with a choice list or action buttons to showAlert, and draws the rest as a QMessageBox.
 * Both paths map the clicked button to its index in request.buttons and fall back to closedAnswer
 * when the window closes another way. While an urgent box runs, showAlert keeps it in m_urgent so
 * that bringToFront can raise it.
 */
#include "platform/linux/QtMessageBoxes.h"

#include "platform/Modal.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tockel {

MessageAnswer QtMessageBoxes::show(const MessageRequest &request)
{
    // A skin is honoured only when a skinnedBox callback is set; without one the request falls
    // through to the plain boxes below.
    if (!request.skinFile.isEmpty() && skinnedBox)
        return skinnedBox(request);
    // A QMessageBox has no place for a choice list, for buttons that act without closing, or for
    // staying on top, so such requests take the custom dialog.
    if (request.urgent || !request.choices.isEmpty() || !request.actions.isEmpty())
        return showAlert(request);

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
    // Each entry of buttons holds the Qt button at the same index as in request.buttons, so the
    // clicked button's index is the answer's button.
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
    // defaultAnswer and closedAnswer give indexes into request.buttons; with no buttons there is
    // nothing to mark.
    if (!buttons.isEmpty()) {
        box.setDefaultButton(
            qobject_cast<QPushButton *>(buttons.at(defaultAnswer(request).button)));
        // Esc clicks the button that closedAnswer names, so pressing it gives the same answer as
        // closing the box.
        box.setEscapeButton(buttons.at(closedAnswer(request).button));
    }
    makeModalBesideTray(&box);
    box.exec();
    // clickedButton is not among buttons when the box closes without one, so indexOf gives -1 and
    // the closed answer is returned.
    const int chosen = int(buttons.indexOf(box.clickedButton()));
    // The plain box shows no list, so the request's choice passes through unchanged.
    return chosen >= 0 ? MessageAnswer { chosen, request.choice } : closedAnswer(request);
}

MessageAnswer QtMessageBoxes::showAlert(const MessageRequest &request)
{
    QDialog box;
    box.setObjectName(QStringLiteral("alertBox"));
    box.setWindowTitle(QStringLiteral("Tockel"));
    // Text on top, then one row: action buttons, a stretch, the choice list, and the answer
    // buttons at the right end.
    auto *layout = new QVBoxLayout(&box);
    auto *text = new QLabel(displayText(request.text), &box);
    text->setObjectName(QStringLiteral("alertText"));
    // Reminder texts are the user's own: never read them as rich text.
    text->setTextFormat(Qt::PlainText);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setMinimumWidth(260);
    layout->addWidget(text);
    layout->addSpacing(8);
    auto *row = new QHBoxLayout;
    layout->addLayout(row);
    for (const MessageAction &action : request.actions) {
        auto *button = new QPushButton(action.text, &box);
        // With autoDefault off, focusing an action button does not make it the one Enter presses.
        button->setAutoDefault(false);
        // The action runs while the box stays open; the button is disabled first so that it can
        // run only once from this box.
        QObject::connect(button, &QPushButton::clicked, &box, [button, run = action.run] {
            button->setEnabled(false);
            if (run)
                run();
        });
        row->addWidget(button);
    }
    row->addStretch(1);
    QComboBox *choices = nullptr;
    if (!request.choices.isEmpty()) {
        choices = new QComboBox(&box);
        choices->setObjectName(QStringLiteral("alertChoices"));
        choices->addItems(request.choices);
        choices->setCurrentIndex(request.choice);
        row->addWidget(choices);
    }
    // chosen stays -1 unless an answer button is clicked; the lambdas hold box and chosen by
    // reference, which holds because exec returns before either goes out of scope.
    int chosen = -1;
    const int defaultButton = defaultAnswer(request).button;
    QList<QPushButton *> buttons;
    for (int i = 0; i < request.buttons.size(); ++i) {
        auto *button = new QPushButton(request.buttons.at(i).text, &box);
        button->setAutoDefault(false);
        // Only the default answer button reacts to Enter.
        button->setDefault(i == defaultButton);
        QObject::connect(button, &QPushButton::clicked, &box, [&box, &chosen, i] {
            chosen = i;
            box.accept();
        });
        row->addWidget(button);
        buttons << button;
    }
    if (defaultButton < buttons.size())
        buttons.at(defaultButton)->setFocus();
    makeModalBesideTray(&box);
    if (request.urgent) {
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        // The QPointer becomes null when the dialog is destroyed on return, so a later
        // bringToFront does nothing.
        m_urgent = &box;
        // Once mapped: raised and activated; where the window manager keeps the focus elsewhere,
        // the urgency hint marks it in the task list.
        QTimer::singleShot(0, &box, [this] { bringToFront(); });
    }
    box.exec();
    MessageAnswer answer
        = chosen >= 0 ? MessageAnswer { chosen, request.choice } : closedAnswer(request);
    // The list's current entry is taken whichever way the box closed, Esc included.
    if (choices)
        answer.choice = choices->currentIndex();
    return answer;
}

void QtMessageBoxes::bringToFront()
{
    // Acts only while an urgent box is shown: clears the minimized state, raises and activates it,
    // and QApplication::alert sets the urgency hint when the focus stays elsewhere.
    QDialog *box = m_urgent.data();
    if (!box || !box->isVisible())
        return;
    box->setWindowState((box->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    box->raise();
    box->activateWindow();
    QApplication::alert(box);
}

} // namespace tockel
