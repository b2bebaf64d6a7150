// Text to integer as the settings and the options dialog read it: optional leading blanks, an
// optional sign and decimal digits that fit 32 bits.
#pragma once

#include <QString>

namespace tockel {

// The number, or false when the text is not one.
bool TryStrToInt(const QString &text, int &value);
// The number; throws tockel::Error("'<text>' is not a valid integer value") when it is not one.
int StrToInt(const QString &text);

} // namespace tockel
