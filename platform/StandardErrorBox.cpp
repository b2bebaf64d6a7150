#include "platform/StandardErrorBox.h"

#include "platform/MessageBoxes.h"
#include "platform/Seams.h"

namespace tockel {

void showStandardError(const QString &text)
{
    MessageBoxes *boxes = seams().messages;
    if (!boxes)
        return;
    MessageRequest request;
    request.text = text;
    request.icon = MessageIcon::Critical;
    boxes->show(request);
}

} // namespace tockel
