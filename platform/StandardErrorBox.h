// The framework's standard error box: every handler bound to an event runs through guarded(), which
// shows an escaping error in a critical box with the application's title, and lets the program go
// on.
#pragma once

#include "platform/Error.h"

#include <QString>
#include <exception>
#include <utility>

namespace tockel {

void showStandardError(const QString &text);

// Runs f; an error that escapes it is shown in the standard error box. Returns false in that case.
template <class F> bool guarded(F &&f)
{
    try {
        std::forward<F>(f)();
        return true;
    } catch (const std::exception &e) {
        showStandardError(errorText(e));
    } catch (...) {
        showStandardError(QStringLiteral("Unknown error"));
    }
    return false;
}

} // namespace tockel
