// Rendering a picture into the wallpaper bitmap "tmp.bmp" and recording it in the rotation history.
#include "core/CalendarClass.h"

#include "app/TheGlobal.h"
#include "core/Data.h"
#include "core/FileNameBytes.h"
#include "core/PictureFile.h"
#include "core/WallpaperRender.h"
#include "platform/Desktop.h"
#include "platform/Log.h"
#include "platform/Seams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <vector>

namespace tockel {

namespace {

const QString Failed = QStringLiteral("false");

bool isExistingFile(const QByteArray &path)
{
    struct stat info;
    return ::stat(path.constData(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// The picture last rendered into the wallpaper and the sizes its bitmaps have: when the monitors
// change, only the sizes that changed are rendered again.
struct LastRendering
{
    QString picture;
    QSize common;
    QList<QSize> own;
};
LastRendering last;

// A bitmap rendered for the monitors of one size, before it is put in place.
struct OwnBitmap
{
    QString target;
    PictureFileResult written;
};

// Renders the bitmaps of the sizes that get their own; each stays a temporary file until placed.
// The sizes in keep whose bitmap is there are kept as they are, named in kept.
std::vector<OwnBitmap> renderOwnBitmaps(const QByteArray &file, picture::Format format,
    const QList<Monitor> &monitors, const QString &rendered, const QList<QSize> &keep,
    QStringList &kept)
{
    std::vector<OwnBitmap> own;
    for (const QSize &size : ownMonitorSizes(monitors)) {
        const QString target = monitorPicturePath(rendered, size);
        if (keep.contains(size) && isExistingFile(QFile::encodeName(target))) {
            kept << QFileInfo(target).fileName();
            continue;
        }
        own.push_back({ target,
            renderPictureFileInBackground(file, format, size.width(), size.height(), target) });
    }
    return own;
}

// Puts the written bitmaps in place and removes those of sizes no monitor has now, so that a
// desktop never finds an older picture under a size's name.
QList<QSize> placeOwnBitmaps(
    std::vector<OwnBitmap> &own, const QString &rendered, QStringList placed)
{
    for (OwnBitmap &bitmap : own) {
        if (placeRenderedFile(bitmap.written, bitmap.target))
            placed << QFileInfo(bitmap.target).fileName();
        else if (bitmap.written.outcome != PictureFileResult::Outcome::Stopped)
            qCWarning(lcPicture, "the bitmap %s cannot be made: %s; that monitor shows %s",
                qUtf8Printable(bitmap.target), bitmap.written.error.c_str(),
                qUtf8Printable(rendered));
    }
    const QFileInfo main(rendered);
    const QDir folder = main.dir();
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (isMonitorPictureName(name, main.fileName()) && !placed.contains(name))
            QFile::remove(folder.filePath(name));
    }
    QList<QSize> sizes;
    for (const QString &name : std::as_const(placed)) {
        const QStringList wh = QFileInfo(name)
                                   .completeBaseName()
                                   .section(QLatin1Char('-'), -1)
                                   .split(QLatin1Char('x'));
        sizes << QSize(wh.value(0).toInt(), wh.value(1).toInt());
    }
    return sizes;
}

WallpaperRender renderPicture(const QString &picturePath, bool record)
{
    WallpaperRender render;
    render.result = Failed;
    if (picturePath == QStringLiteral("not found")) {
        render.error = "no picture";
        return render;
    }
    try {
        // The whole path decides the decoder, not only the extension.
        const picture::Format format = picturePath.toUpper().contains(QStringLiteral(".JPG"))
            ? picture::Format::Jpeg
            : picture::Format::Bmp;
        const QByteArray file = fileNameBytes(picturePath);
        // One bitmap that every monitor shows whole; with one monitor, the screen's size.
        const QList<Monitor> monitors = seams().desktop->monitors();
        const QSize screen
            = monitors.isEmpty() ? seams().desktop->screenSize() : commonMonitorSize(monitors);
        const QString rendered = AppFolder + QStringLiteral("tmp.bmp");
        // Fitting the same picture again keeps the bitmaps whose size did not change.
        const bool again = !record && last.picture == picturePath;
        const bool keepCommon
            = again && last.common == screen && isExistingFile(QFile::encodeName(rendered));
        PictureFileResult written;
        if (!keepCommon && !picturePath.isEmpty())
            qCDebug(lcPicture, "rendering %s", qUtf8Printable(picturePath));
        if (keepCommon)
            written.outcome = PictureFileResult::Outcome::Written;
        else
            written = renderPictureFileInBackground(
                file, format, screen.width(), screen.height(), rendered);
        std::vector<OwnBitmap> own;
        QStringList kept;
        if (written.outcome == PictureFileResult::Outcome::Written)
            own = renderOwnBitmaps(
                file, format, monitors, rendered, again ? last.own : QList<QSize>(), kept);
        // From here on this thread handles no events: placing, recording and applying come in
        // order, with this rendering's own picture.
        if (!keepCommon)
            placeRenderedFile(written, rendered);
        if (written.outcome == PictureFileResult::Outcome::Written)
            last = { picturePath, screen, placeOwnBitmaps(own, rendered, kept) };
        else
            for (OwnBitmap &bitmap : own)
                QFile::remove(QFile::decodeName(bitmap.written.temporary));
        render.error = written.error;
        if (written.outcome != PictureFileResult::Outcome::Written) {
            render.unloadable = written.outcome == PictureFileResult::Outcome::Unloadable;
            // A reminder without a picture names none: nothing failed.
            if (picturePath.isEmpty())
                qCDebug(lcPicture, "no picture to render");
            else if (written.outcome == PictureFileResult::Outcome::Stopped)
                qCInfo(lcPicture, "the rendering of %s was stopped: the program is exiting",
                    qUtf8Printable(picturePath));
            else
                qCWarning(lcPicture, "%s cannot be shown: %s", qUtf8Printable(picturePath),
                    written.error.c_str());
            return render;
        }
        qCDebug(lcPicture, "rendered %s", qUtf8Printable(picturePath));

        if (record && isExistingFile(file)) {
            AdoConnection &connection = DataModule1->ADOConnection1;
            connection.open();
            // Closed afterwards whatever the statement did.
            struct CloseAfter
            {
                AdoConnection &connection;
                ~CloseAfter() { connection.close(); }
            } closeAfter { connection };
            QString result;
            ExecSql(QStringLiteral("insert into HveApp(filename) values(") + QuotedStr(picturePath)
                    + QStringLiteral(")"),
                result, DataModule1->ADOQueryComm);
        }
        render.result = rendered;
    } catch (const std::exception &e) {
        render.error = e.what();
    } catch (...) {
        render.error = "unknown error";
    }
    if (render.result == Failed)
        qCWarning(
            lcPicture, "%s cannot be shown: %s", qUtf8Printable(picturePath), render.error.c_str());
    return render;
}

} // namespace

WallpaperRender renderWallpaper(const QString &picturePath)
{
    return renderPicture(picturePath, true);
}

void refitWallpaper(TCalendar &calendar)
{
    if (last.picture.isEmpty())
        return;
    qCInfo(lcPicture, "the monitors changed: fitting %s again", qUtf8Printable(last.picture));
    // Only the fitting changes: the history already has the picture.
    const WallpaperRender again = renderPicture(last.picture, false);
    if (again.result != Failed)
        applyRendered(calendar, again.result, seams().desktop->isActiveDesktopOn());
}

} // namespace tockel

QString TCalendar::RenderPicture(const QString &PicturePath)
{
    return tockel::renderWallpaper(PicturePath).result;
}
