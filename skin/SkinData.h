// The skin data component: a skin loaded from a "skin.ini" file, turned into what the skinned
// window and its controls draw with. A missing or invalid file leaves it empty (the plain look).
#pragma once

#include <QObject>
#include <QString>

class TbsSkinData : public QObject
{
    Q_OBJECT
public:
    explicit TbsSkinData(QObject *parent = nullptr);

    // Loads the skin described by the file; never reports an error.
    void LoadFromFile(const QString &path);
    bool Empty() const { return m_empty; }
    QString FileName() const { return m_fileName; }

    // The style sheet for a window drawn with this skin; empty when the skin is empty.
    QString styleSheet() const { return m_styleSheet; }

Q_SIGNALS:
    void changed();

private:
    QString m_fileName;
    QString m_styleSheet;
    bool m_empty = true;
};
