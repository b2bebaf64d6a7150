/*
 * Holds each newly shown top-level window at its current size until its platform window is first
 * exposed, then gives back its own limits. The application-wide event filter sees Show on widgets
 * and calls pin. pin saves the limits in m_pinned, keyed by the QWindow, and filters that QWindow
 * for Expose. On Expose, release removes the entry and restores the limits on the next event-loop
 * pass.
 */
#include "app/FloatingWindows.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

FloatingWindows::FloatingWindows(bool pinning, QObject *parent)
    : QObject(parent)
    , m_pinning(pinning)
{
    if (m_pinning)
        qApp->installEventFilter(this);
}

FloatingWindows::~FloatingWindows()
{
    if (m_pinning)
        qApp->removeEventFilter(this);
    for (auto it = m_pinned.begin(); it != m_pinned.end(); ++it)
        it.key()->removeEventFilter(this);
}

bool FloatingWindows::needed()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool FloatingWindows::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        // The show event comes before the platform window is shown, so the limits go with the
        // window's first state.
        auto *widget = static_cast<QWidget *>(watched);
        const Qt::WindowType type = widget->windowType();
        if (widget->isWindow() && (type == Qt::Window || type == Qt::Dialog || type == Qt::Popup))
            pin(widget);
    } else if (event->type() == QEvent::Expose && watched->isWindowType()) {
        auto *window = static_cast<QWindow *>(watched);
        if (window->isExposed() && m_pinned.contains(window))
            release(window);
    }
    return QObject::eventFilter(watched, event);
}

void FloatingWindows::pin(QWidget *window)
{
    QWindow *handle = window->windowHandle();
    // A window without a handle, already pinned, or with an empty size is left alone, so a second
    // Show cannot overwrite the saved limits with the fixed ones.
    if (!handle || m_pinned.contains(handle) || window->size().isEmpty())
        return;
    const QMetaObject::Connection gone
        = connect(handle, &QObject::destroyed, this, [this, handle] { m_pinned.remove(handle); });
    m_pinned.insert(handle, Pinned { window, window->minimumSize(), window->maximumSize(), gone });
    handle->installEventFilter(this);
    window->setFixedSize(window->size());
}

// The first frame is drawn in answer to the exposure; the limits come back after it.
void FloatingWindows::release(QWindow *window)
{
    const Pinned pinned = m_pinned.take(window);
    window->removeEventFilter(this);
    disconnect(pinned.gone);
    // The restore waits one event-loop pass, and the QPointer skips it if the widget is gone by
    // then.
    QTimer::singleShot(0, pinned.widget, [pinned] {
        if (!pinned.widget)
            return;
        pinned.widget->setMinimumSize(pinned.minimum);
        pinned.widget->setMaximumSize(pinned.maximum);
    });
}
