// The skinned message box (bsSkinMessage1): a modal box drawn with the skin of a given file.
#pragma once

#include "platform/MessageBoxes.h"

class QWidget;

// Shows the request's text in a modal box drawn with the skin loaded from request.skinFile (the
// plain look when that file is no skin), with the request's buttons; gives the button chosen.
tockel::MessageAnswer showSkinnedMessage(
    const tockel::MessageRequest &request, QWidget *parent = nullptr);
