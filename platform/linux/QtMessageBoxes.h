// Message boxes on Qt: the application's title, CR LF / CR / LF as line breaks, modal.
#pragma once

#include "platform/MessageBoxes.h"

#include <QPointer>
#include <functional>

class QDialog;

namespace tockel {

class QtMessageBoxes final : public MessageBoxes
{
public:
    MessageAnswer show(const MessageRequest &request) override;
    void bringToFront() override;

    // Draws the skinned box for requests that name a skin; the plain box is used when unset.
    std::function<MessageAnswer(const MessageRequest &)> skinnedBox;

private:
    // The box of a reminder: its buttons, the list to choose from and the buttons that act
    // without closing it.
    MessageAnswer showAlert(const MessageRequest &request);

    QPointer<QDialog> m_urgent;
};

} // namespace tockel
