// The per-user autostart entries: the stand-in for the Run key of the registry.
#pragma once

#include <QString>

namespace tockel {

class AutoStart
{
public:
    virtual ~AutoStart() = default;
    // The store exists or can be created, and is writable ("the key opens").
    virtual bool openKey() = 0;
    virtual bool valueExists(const QString &name) = 0;
    // Writes the entry; throws tockel::Error when it cannot be written.
    virtual void writeValue(const QString &name, const QString &programPath) = 0;
    // Deletes the entry; a missing one is no error.
    virtual void deleteValue(const QString &name) = 0;
};

} // namespace tockel
