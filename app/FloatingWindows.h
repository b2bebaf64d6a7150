// Tiling Wayland compositors (sway) float a toplevel whose smallest and largest sizes are equal
// when it maps; xdg-shell has no dialog type. So each top-level window of the program is held at
// its size from showing until its first exposure, and then gets its own limits back (so the
// skinned frame can still roll up and maximise). On X11 Qt types the windows itself: dialogs as
// dialogs transient for the program's leader window, menus as popup menus.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSize>

class QWidget;
class QWindow;

class FloatingWindows : public QObject
{
    Q_OBJECT
public:
    // Watches every window of the application while it lives; does nothing unless pinning.
    explicit FloatingWindows(bool pinning, QObject *parent = nullptr);
    ~FloatingWindows() override;

    // True when the windows need pinning: the application runs on a Wayland compositor.
    static bool needed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Pinned
    {
        QPointer<QWidget> widget;
        QSize minimum;
        QSize maximum;
        QMetaObject::Connection gone;
    };
    void pin(QWidget *window);
    void release(QWindow *window);

    bool m_pinning;
    QHash<QWindow *, Pinned> m_pinned;
};
