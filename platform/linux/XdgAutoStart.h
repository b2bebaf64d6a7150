// The autostart entries of the desktop user: one desktop entry file per name in the autostart
// folder ($XDG_CONFIG_HOME/autostart).
//
// An entry names exactly the program it was given. A path a desktop entry cannot hold as it is (a
// folder whose name is not valid UTF-8) is reached through a link of the same name as the entry in
// the user's private folder $XDG_DATA_HOME/tockel, which points at the program's real bytes; where
// no such link can be made, nothing is written and writeValue throws.
#pragma once

#include "platform/AutoStart.h"

#include <QByteArray>

namespace tockel {

class XdgAutoStart final : public AutoStart
{
public:
    // The user's autostart folder and link folder by the XDG rules.
    XdgAutoStart();
    explicit XdgAutoStart(
        const QString &folder, const QByteArray &linkFolder = defaultLinkFolder());

    bool openKey() override;
    bool valueExists(const QString &name) override;
    void writeValue(const QString &name, const QString &programPath) override;
    void deleteValue(const QString &name) override;

    QString entryPath(const QString &name) const;
    QByteArray linkPath(const QString &name) const;
    static QByteArray defaultLinkFolder();

    // The Exec value that runs exactly programPath, quoted and escaped by the Desktop Entry rules.
    static QString execLine(const QString &programPath);

private:
    QString linkTo(const QString &name, const QByteArray &program);

    QString m_folder;
    QByteArray m_linkFolder;
};

} // namespace tockel
