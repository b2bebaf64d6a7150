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

#include <sys/stat.h>

namespace tockel {

namespace {

const QString Failed = QStringLiteral("false");

bool isExistingFile(const QByteArray &path)
{
    struct stat info;
    return ::stat(path.constData(), &info) == 0 && !S_ISDIR(info.st_mode);
}

} // namespace

WallpaperRender renderWallpaper(const QString &picturePath)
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
        const QSize screen = seams().desktop->screenSize();
        const QString rendered = AppFolder + QStringLiteral("tmp.bmp");
        PictureFileResult written = renderPictureFileInBackground(
            file, format, screen.width(), screen.height(), rendered);
        // From here on this thread handles no events: placing, recording and applying come in
        // order, with this rendering's own picture.
        placeRenderedFile(written, rendered);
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

        if (isExistingFile(file)) {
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

} // namespace tockel

QString TCalendar::RenderPicture(const QString &PicturePath)
{
    return tockel::renderWallpaper(PicturePath).result;
}
