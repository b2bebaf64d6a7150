// The autostart entries of the desktop user: one desktop entry file per name in the autostart
// folder ($XDG_CONFIG_HOME/autostart).
#pragma once

#include "platform/AutoStart.h"

namespace tockel {

class XdgAutoStart final : public AutoStart
{
public:
    // The user's autostart folder by the XDG rules.
    XdgAutoStart();
    explicit XdgAutoStart(const QString &folder);

    bool openKey() override;
    bool valueExists(const QString &name) override;
    void writeValue(const QString &name, const QString &programPath) override;
    void deleteValue(const QString &name) override;

    QString entryPath(const QString &name) const;

    // The Exec value that runs exactly programPath, quoted and escaped by the Desktop Entry rules.
    static QString execLine(const QString &programPath);

private:
    QString m_folder;
};

} // namespace tockel
