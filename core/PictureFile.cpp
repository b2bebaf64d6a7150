// Rendering a picture file into the wallpaper bitmap file, off the GUI thread.
#include "core/PictureFile.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSaveFile>

#include <memory>
#include <mutex>
#include <thread>

namespace tockel {

namespace {

// Writes the bitmap through a temporary file in the same folder that replaces the old one only
// once it is complete, so a desktop reloading the wallpaper never sees a missing or partial file.
bool writeBitmapFile(const picture::Bitmap &bitmap, const QString &path)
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

// Held by the rendering thread: one picture's buffers at a time, whoever asks.
std::mutex &renderingMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

PictureFileResult renderPictureFile(const QByteArray &picture, picture::Format format,
    int screenWidth, int screenHeight, const QString &target, const std::atomic<bool> *stop)
{
    using Outcome = PictureFileResult::Outcome;
    PictureFileResult result;
    picture::FileInput input(picture.toStdString());
    if (!input.isOpen()) {
        result.error = "not a regular file that can be read";
        return result;
    }
    picture::Bitmap bitmap;
    if (!picture::render(input, format, screenWidth, screenHeight, bitmap, &result.report, stop)) {
        result.error = result.report.error;
        if (stop && stop->load())
            result.outcome = Outcome::Stopped;
        return result;
    }
    if (!writeBitmapFile(bitmap, target)) {
        result.outcome = Outcome::NotWritten;
        result.error = "the bitmap file cannot be written";
        return result;
    }
    result.outcome = Outcome::Written;
    return result;
}

PictureFileResult renderPictureFileInBackground(const QByteArray &picture, picture::Format format,
    int screenWidth, int screenHeight, const QString &target)
{
    if (!QCoreApplication::instance()) {
        const std::lock_guard lock(renderingMutex());
        return renderPictureFile(picture, format, screenWidth, screenHeight, target);
    }
    struct Job
    {
        std::atomic<bool> stop { false };
        std::atomic<bool> done { false };
        PictureFileResult result;
    };
    auto job = std::make_shared<Job>();
    QEventLoop loop;
    std::thread worker([job, &loop, picture, format, screenWidth, screenHeight, target] {
        {
            const std::lock_guard lock(renderingMutex());
            job->result
                = renderPictureFile(picture, format, screenWidth, screenHeight, target, &job->stop);
        }
        job->done.store(true);
        // Joined before the loop is destroyed, so the loop is there to receive this.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // A quit posted before exec() starts still ends it: it waits in the queue.
    if (!job->done.load())
        loop.exec();
    // Ended without the rendering: the application is exiting, which ends every loop.
    if (!job->done.load())
        job->stop.store(true);
    worker.join();
    return job->result;
}

} // namespace tockel
