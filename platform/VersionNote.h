// The version stamped into an executable as an ELF note (".note.tockel.version": four 32-bit
// numbers), and its reader.
#pragma once

#include <QString>

namespace tockel {

// "a.b.c.d" from the note of the ELF file at path; "0.0.0.0" when it has none or is unreadable.
QString versionTextOf(const QString &path);

} // namespace tockel
