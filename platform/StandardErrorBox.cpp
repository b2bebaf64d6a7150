#include "platform/StandardErrorBox.h"

#include "platform/MessageBoxes.h"
#include "platform/Seams.h"

namespace tockel {

void showStandardError(const QString &text)
{
    if (MessageBoxes *boxes = seams().messages)
        boxes->show({ text, MessageIcon::Critical, false, {} });
}

} // namespace tockel

namespace tockel {

void showMessage(const QString &text)
{
    if (MessageBoxes *boxes = seams().messages)
        boxes->show({ text, MessageIcon::None, false, {} });
}

} // namespace tockel
