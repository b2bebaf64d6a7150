/*
 * Derives the answers a box gives without a pressed button, and shows plain boxes through the
 * installed message seam. Answers are positions in the request's buttons, found by scanning for
 * the first button of a role.
 */
#include "platform/MessageBoxes.h"

#include "platform/Seams.h"

#include <algorithm>

namespace tockel {

namespace {

MessageAnswer firstOfRole(const MessageRequest &request, ButtonRole role)
{
    for (int i = 0; i < request.buttons.size(); ++i) {
        if (request.buttons.at(i).role == role)
            return { i, 0 };
    }
    // No button of the role gives index 0, the first button; this also stands for a request with
    // no buttons at all.
    return { 0, 0 };
}

} // namespace

MessageAnswer closedAnswer(const MessageRequest &request)
{
    const bool hasReject = std::any_of(request.buttons.begin(), request.buttons.end(),
        [](const MessageButton &button) { return button.role == ButtonRole::Reject; });
    MessageAnswer answer
        = firstOfRole(request, hasReject ? ButtonRole::Reject : ButtonRole::Accept);
    answer.choice = request.choice;
    return answer;
}

MessageAnswer defaultAnswer(const MessageRequest &request)
{
    MessageAnswer answer = firstOfRole(request, ButtonRole::Accept);
    answer.choice = request.choice;
    return answer;
}

bool accepted(const MessageRequest &request, MessageAnswer answer)
{
    return answer.button >= 0 && answer.button < request.buttons.size()
        && request.buttons.at(answer.button).role == ButtonRole::Accept;
}

void showMessage(const QString &text, MessageIcon icon)
{
    MessageBoxes *boxes = seams().messages;
    // With no box implementation installed, the message is dropped.
    if (!boxes)
        return;
    MessageRequest request;
    request.text = text;
    request.icon = icon;
    boxes->show(request);
}

} // namespace tockel
