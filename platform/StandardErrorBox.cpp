#include "platform/StandardErrorBox.h"

#include "platform/MessageBoxes.h"
#include "platform/Seams.h"

namespace tockel {

void showStandardError(const QString &text)
{
    if (MessageBoxes *boxes = seams().messages)
        boxes->show({ text, MessageIcon::Critical });
}

} // namespace tockel
