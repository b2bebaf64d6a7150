// Rendering a picture into the wallpaper bitmap "tmp.bmp" and recording it in the rotation history.
#include "core/CalendarClass.h"

#include "app/TheGlobal.h"
#include "core/Data.h"
#include "core/Picture.h"
#include "platform/Desktop.h"
#include "platform/Seams.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QString Failed = QStringLiteral("false");

// Writes the bitmap through a temporary file in the same folder that replaces the old one only
// once it is complete, so a desktop reloading the wallpaper never sees a missing or partial file.
bool writeBitmapFile(const tockel::picture::Bitmap &bitmap, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const auto header = bitmap.fileHeader();
    const auto &pixels = bitmap.pixels();
    if (file.write(reinterpret_cast<const char *>(header.data()), qint64(header.size()))
            != qint64(header.size())
        || file.write(reinterpret_cast<const char *>(pixels.data()), qint64(pixels.size()))
            != qint64(pixels.size()))
        return false;
    return file.commit();
}

bool isExistingFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

} // namespace

QString TCalendar::RenderPicture(const QString &PicturePath)
{
    if (PicturePath == QStringLiteral("not found"))
        return Failed;
    try {
        using namespace tockel::picture;
        // The whole path decides the decoder, not only the extension.
        const Format format
            = PicturePath.toUpper().contains(QStringLiteral(".JPG")) ? Format::Jpeg : Format::Bmp;
        FileInput input(QFile::encodeName(PicturePath).toStdString());
        if (!input.isOpen())
            return Failed;
        const QSize screen = tockel::seams().desktop->screenSize();
        Bitmap bitmap;
        if (!render(input, format, screen.width(), screen.height(), bitmap))
            return Failed;

        const QString rendered = AppFolder + QStringLiteral("tmp.bmp");
        if (!writeBitmapFile(bitmap, rendered))
            return Failed;

        if (isExistingFile(PicturePath)) {
            AdoConnection &connection = DataModule1->ADOConnection1;
            connection.open();
            // Closed afterwards whatever the statement did.
            struct CloseAfter
            {
                AdoConnection &connection;
                ~CloseAfter() { connection.close(); }
            } closeAfter { connection };
            QString result;
            ExecSql(QStringLiteral("insert into HveApp(filename) values(") + QuotedStr(PicturePath)
                    + QStringLiteral(")"),
                result, DataModule1->ADOQueryComm);
        }
        return rendered;
    } catch (...) {
        return Failed;
    }
}
