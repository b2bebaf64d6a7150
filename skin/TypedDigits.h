// Date and time editors that take typed digits where the cursor stands: each digit replaces the one
// under the cursor (passing over separators), so a new date or time can be typed over the old one
// without first selecting it.
#pragma once

class QDateTimeEdit;

void typeDigitsInPlace(QDateTimeEdit *editor);
