// The program's own pictures, drawn in code: the application icon and the eleven menu icons.
#pragma once

#include <QIcon>
#include <QList>

// The application's icon (tray and windows).
QIcon applicationIcon();
// ImageList1: eleven 16 x 16 menu icons; the menu shows indices 2, 3, 4, 7, 9 and 10.
QList<QIcon> menuImageList();
