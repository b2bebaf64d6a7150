/*
 * The error box is a plain message box that carries the critical icon.
 */
#include "platform/StandardErrorBox.h"

#include "platform/MessageBoxes.h"

namespace tockel {

void showStandardError(const QString &text)
{
    showMessage(text, MessageIcon::Critical);
}

} // namespace tockel
