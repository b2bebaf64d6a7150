// Drop-down lists that open as a short list below the field, with a scroll bar, instead of the
// column of every entry that some styles pop up over the field.
#pragma once

class QComboBox;

// Shows at most rows entries when the list drops down. Call it after the combo box's font and
// any style sheet of its own have been set.
void setDropDownRows(QComboBox *combo, int rows);
