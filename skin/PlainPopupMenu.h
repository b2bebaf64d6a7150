// The look of a popup menu that loads no skin: the platform's plain menu with items 20 pixels
// high in Arial at 14 pixels.
#pragma once

class QMenu;

// Applies to the submenus the menu holds at the time of the call.
void applyPlainPopupMenuLook(QMenu *menu);
