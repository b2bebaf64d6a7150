#include "skin/DropDownList.h"

#include <QComboBox>

void setDropDownRows(QComboBox *combo, int rows)
{
    combo->setMaxVisibleItems(rows);
    // Styles that pop the list up over the field ignore the row count; a style sheet property
    // turns that off, with or without a skin. A style sheet of its own would also give the box
    // the platform's font: it keeps the one it has.
    const QFont font = combo->font();
    const QString size = font.pixelSize() > 0
        ? QString::number(font.pixelSize()) + QStringLiteral("px")
        : QString::number(font.pointSizeF()) + QStringLiteral("pt");
    const QString rule
        = QStringLiteral("QComboBox { combobox-popup: 0; font-family: \"%1\"; font-size: %2; }")
              .arg(font.family(), size);
    if (!combo->styleSheet().contains(QLatin1String("combobox-popup")))
        combo->setStyleSheet(combo->styleSheet() + rule);
}
