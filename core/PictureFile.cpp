// Rendering a picture file into the wallpaper bitmap file, off the GUI thread.
#include "core/PictureFile.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tockel {

namespace {

// Writes the bitmap to a new file beside target, flushed to the disk, and gives its name.
QByteArray writeTemporaryBitmap(const picture::Bitmap &bitmap, const QString &target)
{
    QByteArray name = QFile::encodeName(target) + ".XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return {};
    const auto header = bitmap.fileHeader();
    const auto &pixels = bitmap.pixels();
    auto writeAll = [fd](const void *data, std::size_t size) {
        const auto *p = static_cast<const char *>(data);
        while (size > 0) {
            const ssize_t n = ::write(fd, p, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            p += n;
            size -= std::size_t(n);
        }
        return true;
    };
    const bool ok = ::fchmod(fd, 0644) == 0 && writeAll(header.data(), header.size())
        && writeAll(pixels.data(), pixels.size()) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !ok) {
        ::unlink(name.constData());
        return {};
    }
    return name;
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
    result.temporary = writeTemporaryBitmap(bitmap, target);
    if (result.temporary.isEmpty()) {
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
            // The rendering's buffers are freed by now, but the allocator keeps the pages of a
            // thread's heap for later: between changes the program would hold them for nothing.
            ::malloc_trim(0);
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

bool placeRenderedFile(PictureFileResult &result, const QString &target)
{
    if (result.outcome != PictureFileResult::Outcome::Written)
        return false;
    if (::rename(result.temporary.constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    ::unlink(result.temporary.constData());
    result.outcome = PictureFileResult::Outcome::NotWritten;
    result.error = "the bitmap file cannot be replaced";
    return false;
}

} // namespace tockel
