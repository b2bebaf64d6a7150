// The skin data component: a skin loaded from a "skin.ini" file, turned into what the skinned
// window and its controls draw with. A missing or invalid file leaves it empty (the plain look).
#pragma once

#include "skin/SkinLook.h"

#include <QObject>
#include <QPalette>
#include <QString>

class TbsSkinData : public QObject
{
    Q_OBJECT
public:
    explicit TbsSkinData(QObject *parent = nullptr);

    // Loads the skin described by the file; never reports an error. The skin names come from a
    // system whose file names ignore letter case, so the file is found in any case.
    void LoadFromFile(const QString &path);
    bool Empty() const { return m_empty; }
    QString FileName() const { return m_fileName; }

    // The style sheet for a window drawn with this skin; empty when the skin is empty.
    QString styleSheet() const { return m_styleSheet; }
    // The colours and shape of the loaded skin; meaningful only when the skin is not empty.
    const TbsSkinLook &look() const { return m_look; }
    // The palette for a window drawn with this skin, based on the given one.
    QPalette palette(const QPalette &base) const;

    // The existing file whose path equals the given one without regard to letter case (the path
    // itself when it exists as written or nothing matches).
    static QString findFile(const QString &path);
    // Reads a skin description; false (and look untouched) when the file is missing or is not one.
    static bool readLook(const QString &path, TbsSkinLook &look);
    // The style sheet that draws a window and its controls with the look.
    static QString styleSheetFor(const TbsSkinLook &look);

Q_SIGNALS:
    void changed();

private:
    QString m_fileName;
    QString m_styleSheet;
    TbsSkinLook m_look;
    bool m_empty = true;
};
