#include "platform/linux/GstMediaPlayer.h"

#include "platform/BoundedRead.h"
#include "platform/Error.h"
#include "platform/LocalPath.h"
#include "platform/Log.h"
#include "platform/linux/SoundModule.h"

#include <QFileInfo>
#include <dlfcn.h>

namespace tockel {

namespace {

// How long opening may wait for the file to be recognised and prerolled.
constexpr int OpenTimeoutMs = 5000;

// The module's text as an error, freeing it.
Error takeError(const TockelSoundModule *module, char *text)
{
    const QString message = text ? QString::fromUtf8(text) : QStringLiteral("Unknown error");
    if (text)
        module->freeText(text);
    return Error(message);
}

// The module once it is loaded; it stays loaded for the life of the process.
const TockelSoundModule *loadedModule = nullptr;

// Loads the sound module once, from the program's folder; null when it cannot be loaded.
const TockelSoundModule *loadModule()
{
    static const TockelSoundModule *const loaded = []() -> const TockelSoundModule * {
        const QByteArray path = executableFolderBytes() + QByteArray(GstMediaPlayer::ModuleName);
        void *handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            qCWarning(lcDesktop, "the sound module cannot be loaded: %s", dlerror());
            return nullptr;
        }
        const auto entry
            = reinterpret_cast<TockelSoundModuleEntry>(dlsym(handle, TOCKEL_SOUND_MODULE_ENTRY));
        const TockelSoundModule *module = entry ? entry() : nullptr;
        if (!module || module->version != TOCKEL_SOUND_MODULE_VERSION) {
            qCWarning(lcDesktop, "the sound module %s belongs to another build of the program",
                path.constData());
            return nullptr;
        }
        return module;
    }();
    loadedModule = loaded;
    return loaded;
}

// Loads the module and starts GStreamer once; null when either fails, with a line in the log.
const TockelSoundModule *startGstreamer()
{
    static const TockelSoundModule *const started = []() -> const TockelSoundModule * {
        const TockelSoundModule *module = loadModule();
        if (!module)
            return nullptr;
        char *error = nullptr;
        if (!module->start(&error)) {
            qCWarning(lcDesktop, "GStreamer does not start: %s", error ? error : "no reason given");
            module->freeText(error);
            return nullptr;
        }
        return module;
    }();
    return started;
}

} // namespace

bool GstMediaPlayer::systemStarted()
{
    // Without the module loaded nothing of GStreamer is in the process.
    return loadedModule && loadedModule->started();
}

GstMediaPlayer::GstMediaPlayer(const QString &audioSink)
    : m_audioSink(audioSink)
{
    m_busPoll.setInterval(250);
    QObject::connect(&m_busPoll, &QTimer::timeout, [this] { pollBus(); });
}

GstMediaPlayer::~GstMediaPlayer()
{
    close();
}

void GstMediaPlayer::open()
{
    close();
    const QString absolute = QFileInfo(m_fileName).absoluteFilePath();
    // GStreamer opens the file blocking and without a time-out: a pipe would hold it for good.
    requireRegularFileOrMissing(absolute);
    const TockelSoundModule *module = startGstreamer();
    if (!module)
        throw Error(QStringLiteral("The multimedia system could not be started"));
    char *error = nullptr;
    void *pipeline = module->open(localFileName(absolute).constData(),
        m_audioSink.toUtf8().constData(), OpenTimeoutMs, &error);
    if (!pipeline)
        throw takeError(module, error);
    m_module = module;
    m_pipeline = pipeline;
}

void GstMediaPlayer::play()
{
    if (!m_pipeline)
        open();
    if (!m_module->play(m_pipeline))
        throw Error(QStringLiteral("The sound could not be played"));
    m_busPoll.start();
}

void GstMediaPlayer::stop()
{
    if (m_pipeline)
        m_module->stop(m_pipeline);
    m_busPoll.stop();
}

bool GstMediaPlayer::isPlaying() const
{
    return m_pipeline && m_module->playing(m_pipeline);
}

void GstMediaPlayer::close()
{
    m_busPoll.stop();
    if (m_pipeline) {
        m_module->close(m_pipeline);
        m_pipeline = nullptr;
    }
}

void GstMediaPlayer::pollBus()
{
    if (!m_pipeline) {
        m_busPoll.stop();
        return;
    }
    if (m_module->poll(m_pipeline))
        m_busPoll.stop();
}

} // namespace tockel
