/*
 * Plans the wallpaper bitmaps for a set of monitors: the common size every monitor can show, the
 * extra sizes that need a bitmap of their own, and the names those bitmaps get beside the main
 * one. monitorPictures pairs named monitors with those files and keeps only the files that exist.
 */
#include "platform/Monitors.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace tockel {

QSize commonMonitorSize(const QList<Monitor> &monitors)
{
    QSize common;
    for (const Monitor &monitor : monitors)
        common = common.isValid() ? common.boundedTo(monitor.size) : monitor.size;
    return common;
}

QList<QSize> ownMonitorSizes(const QList<Monitor> &monitors)
{
    QList<QSize> sizes;
    for (const Monitor &monitor : monitors) {
        if (!monitor.size.isEmpty() && !sizes.contains(monitor.size))
            sizes << monitor.size;
    }
    // A single distinct size means the common bitmap already fits exactly; monitors with empty
    // sizes were left out above.
    if (sizes.size() < 2)
        sizes.clear();
    // Monitors of the common size show the common bitmap itself.
    sizes.removeAll(commonMonitorSize(monitors));
    return sizes;
}

QString monitorPicturePath(const QString &path, const QSize &size)
{
    const QFileInfo info(path);
    QString name
        = info.completeBaseName() + QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
    if (!info.suffix().isEmpty())
        name += QLatin1Char('.') + info.suffix();
    // With no slash, lastIndexOf gives -1, so left(0) adds no folder and the bare name comes back.
    const int slash = int(path.lastIndexOf(QLatin1Char('/')));
    return path.left(slash + 1) + name;
}

bool isMonitorPictureName(const QString &candidate, const QString &baseName)
{
    const QFileInfo base(baseName);
    const QString suffix = base.suffix().isEmpty()
        ? QString()
        : QStringLiteral("\\.") + QRegularExpression::escape(base.suffix());
    // For base "tmp.bmp" this matches "tmp-1920x1080.bmp": both numbers must start with a nonzero
    // digit, and the suffix must equal the base's suffix.
    const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QRegularExpression::escape(base.completeBaseName())
            + QStringLiteral("-[1-9][0-9]*x[1-9][0-9]*") + suffix));
    return pattern.match(candidate).hasMatch();
}

QList<MonitorPicture> monitorPictures(const QString &path, const QList<Monitor> &monitors)
{
    QList<MonitorPicture> pictures;
    const QList<QSize> own = ownMonitorSizes(monitors);
    if (own.isEmpty() || path.isEmpty())
        return pictures;
    for (const Monitor &monitor : monitors) {
        if (monitor.name.isEmpty() || !own.contains(monitor.size))
            continue;
        const QString file = monitorPicturePath(path, monitor.size);
        // A size whose bitmap could not be written shows the common one.
        if (QFileInfo(file).isFile())
            pictures << MonitorPicture { monitor, file };
    }
    return pictures;
}

} // namespace tockel
