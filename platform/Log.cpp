/*
 * Defines the categories declared in the header, each named under "tockel." and showing warnings
 * and above unless the logging rules say otherwise.
 */
#include "platform/Log.h"

namespace tockel {

Q_LOGGING_CATEGORY(lcDue, "tockel.due", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPicture, "tockel.picture", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDesktop, "tockel.desktop", QtWarningMsg)
Q_LOGGING_CATEGORY(lcTray, "tockel.tray", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDb, "tockel.db", QtWarningMsg)
Q_LOGGING_CATEGORY(lcCommand, "tockel.command", QtWarningMsg)

} // namespace tockel
