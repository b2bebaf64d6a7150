// File names kept byte for byte. A name the file system lists need not be valid UTF-8 (a Latin-1
// "café.jpg" copied from an old disk); Qt would replace its odd bytes, and the text would then name
// no file. Here each byte that is not part of valid UTF-8 becomes a lone surrogate U+DC80..U+DCFF
// in the text, and turns back into that byte on the way to the system.
#pragma once

#include <QByteArray>
#include <QString>

namespace tockel {

// The text of a name as the file system gives it; valid UTF-8 reads as usual.
QString fileNameText(const QByteArray &name);

// The bytes that fileNameText read; any other text is encoded as UTF-8.
QByteArray fileNameBytes(const QString &text);

} // namespace tockel
