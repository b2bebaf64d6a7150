// Message boxes on Qt: the application's title, CR LF / CR / LF as line breaks, modal.
#pragma once

#include "platform/MessageBoxes.h"

#include <functional>

namespace tockel {

class QtMessageBoxes final : public MessageBoxes
{
public:
    MessageAnswer show(const MessageRequest &request) override;

    // Draws the skinned box for requests that name a skin; the plain box is used when unset.
    std::function<MessageAnswer(const MessageRequest &)> skinnedBox;
};

} // namespace tockel
