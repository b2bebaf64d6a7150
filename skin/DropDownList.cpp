#include "skin/DropDownList.h"

#include <QComboBox>

void setDropDownRows(QComboBox *combo, int rows)
{
    combo->setMaxVisibleItems(rows);
    // Styles that pop the list up over the field ignore the row count; a style sheet property
    // turns that off, with or without a skin.
    const QString rule = QStringLiteral("QComboBox { combobox-popup: 0; }");
    if (!combo->styleSheet().contains(rule))
        combo->setStyleSheet(combo->styleSheet() + rule);
}
