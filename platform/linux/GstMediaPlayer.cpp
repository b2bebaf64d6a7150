#include "platform/linux/GstMediaPlayer.h"

#include "platform/BoundedRead.h"
#include "platform/Error.h"
#include "platform/LocalPath.h"
#include "platform/Log.h"

#include <QFileInfo>
#include <gst/gst.h>

namespace tockel {

namespace {

// How long opening may wait for the file to be recognised and prerolled.
constexpr GstClockTime OpenTimeout = 5 * GST_SECOND;

QString takeError(GstMessage *message)
{
    GError *error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    const QString text
        = error ? QString::fromUtf8(error->message) : QStringLiteral("Unknown error");
    if (error)
        g_error_free(error);
    return text;
}

// Starts GStreamer once, on the first call; false when it cannot start.
bool startGstreamer()
{
    static const bool started = [] {
        GError *error = nullptr;
        const bool ok = gst_init_check(nullptr, nullptr, &error);
        if (!ok)
            qCWarning(lcDesktop, "GStreamer does not start: %s",
                error ? error->message : "no reason given");
        if (error)
            g_error_free(error);
        return ok;
    }();
    return started;
}

} // namespace

bool GstMediaPlayer::systemStarted()
{
    return gst_is_initialized();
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
    if (!startGstreamer())
        throw Error(QStringLiteral("The multimedia system could not be started"));
    GstElement *pipeline = gst_element_factory_make("playbin", nullptr);
    GstElement *videoSink = gst_element_factory_make("fakesink", nullptr);
    GstElement *audioSink = gst_element_factory_make(m_audioSink.toUtf8().constData(), nullptr);
    if (!pipeline || !videoSink || !audioSink) {
        for (GstElement *e : { pipeline, videoSink, audioSink })
            if (e)
                gst_object_unref(e);
        throw Error(QStringLiteral("The multimedia system has no player for sounds"));
    }
    const QByteArray path = localFileName(absolute);
    gchar *uri = gst_filename_to_uri(path.constData(), nullptr);
    // A picture opened as a sound must never reach a video window: video goes to a fake sink.
    g_object_set(pipeline, "uri", uri, "video-sink", videoSink, "audio-sink", audioSink, nullptr);
    g_free(uri);
    m_pipeline = pipeline;

    GstStateChangeReturn ret = gst_element_set_state(pipeline, GST_STATE_PAUSED);
    QString failure;
    if (ret == GST_STATE_CHANGE_FAILURE)
        failure = QStringLiteral("The file could not be opened");
    GstBus *bus = gst_element_get_bus(pipeline);
    const GstClockTime deadline = gst_util_get_timestamp() + OpenTimeout;
    while (failure.isEmpty()) {
        const GstClockTime now = gst_util_get_timestamp();
        if (now >= deadline) {
            failure = QStringLiteral("The file could not be opened in time");
            break;
        }
        GstMessage *message = gst_bus_timed_pop_filtered(bus, deadline - now,
            GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_EOS));
        if (!message)
            continue;
        const GstMessageType type = GST_MESSAGE_TYPE(message);
        if (type == GST_MESSAGE_ERROR)
            failure = takeError(message);
        gst_message_unref(message);
        if (type != GST_MESSAGE_ERROR)
            break;
    }
    // An error posted together with the preroll still counts.
    if (failure.isEmpty()) {
        if (GstMessage *late = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
            failure = takeError(late);
            gst_message_unref(late);
        }
    }
    gst_object_unref(bus);
    if (!failure.isEmpty()) {
        close();
        throw Error(failure);
    }
}

void GstMediaPlayer::play()
{
    if (!m_pipeline)
        open();
    if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        throw Error(QStringLiteral("The sound could not be played"));
    m_busPoll.start();
}

void GstMediaPlayer::stop()
{
    if (m_pipeline) {
        gst_element_set_state(m_pipeline, GST_STATE_PAUSED);
        gst_element_seek_simple(m_pipeline, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, 0);
    }
    m_busPoll.stop();
}

bool GstMediaPlayer::isPlaying() const
{
    if (!m_pipeline)
        return false;
    // The state now, or the one a change under way leads to; an ended sound is set back to
    // paused when its end is read from the bus.
    GstState state = GST_STATE_VOID_PENDING;
    GstState pending = GST_STATE_VOID_PENDING;
    gst_element_get_state(m_pipeline, &state, &pending, 0);
    return pending == GST_STATE_PLAYING
        || (pending == GST_STATE_VOID_PENDING && state == GST_STATE_PLAYING);
}

void GstMediaPlayer::close()
{
    m_busPoll.stop();
    if (m_pipeline) {
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        gst_object_unref(m_pipeline);
        m_pipeline = nullptr;
    }
}

// At the end of a sound, or on an error while playing, the audio device is released; the file
// stays open so that Play starts it again.
void GstMediaPlayer::pollBus()
{
    if (!m_pipeline) {
        m_busPoll.stop();
        return;
    }
    GstBus *bus = gst_element_get_bus(m_pipeline);
    while (GstMessage *message
        = gst_bus_pop_filtered(bus, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR))) {
        gst_message_unref(message);
        gst_element_set_state(m_pipeline, GST_STATE_READY);
        gst_element_set_state(m_pipeline, GST_STATE_PAUSED);
        m_busPoll.stop();
    }
    gst_object_unref(bus);
}

} // namespace tockel
