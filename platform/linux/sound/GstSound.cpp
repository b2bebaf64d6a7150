// The sound module on GStreamer: a playbin for audio only, its audio sink chosen by name, behind
// the plain interface of platform/linux/SoundModule.h.
#include "platform/linux/SoundModule.h"

#include <gst/gst.h>
#include <initializer_list>

namespace {

char *copyText(const char *text)
{
    return g_strdup(text);
}

char *takeError(GstMessage *message)
{
    GError *error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    char *text = copyText(error && error->message ? error->message : "Unknown error");
    if (error)
        g_error_free(error);
    return text;
}

int start(char **error)
{
    static char *failure = nullptr;
    static const bool started = [] {
        GError *e = nullptr;
        const bool ok = gst_init_check(nullptr, nullptr, &e);
        if (!ok)
            failure = copyText(e && e->message ? e->message : "no reason given");
        if (e)
            g_error_free(e);
        return ok;
    }();
    if (!started && error)
        *error = copyText(failure);
    return started ? 1 : 0;
}

int started()
{
    return gst_is_initialized() ? 1 : 0;
}

void closePipeline(void *pipeline)
{
    if (!pipeline)
        return;
    auto *element = static_cast<GstElement *>(pipeline);
    gst_element_set_state(element, GST_STATE_NULL);
    gst_object_unref(element);
}

void *open(const char *path, const char *audioSinkName, int timeoutMs, char **error)
{
    GstElement *pipeline = gst_element_factory_make("playbin", nullptr);
    GstElement *videoSink = gst_element_factory_make("fakesink", nullptr);
    GstElement *audioSink = gst_element_factory_make(audioSinkName, nullptr);
    if (!pipeline || !videoSink || !audioSink) {
        for (GstElement *e : { pipeline, videoSink, audioSink })
            if (e)
                gst_object_unref(e);
        *error = copyText("The multimedia system has no player for sounds");
        return nullptr;
    }
    gchar *uri = gst_filename_to_uri(path, nullptr);
    // A picture opened as a sound must never reach a video window: video goes to a fake sink.
    g_object_set(pipeline, "uri", uri, "video-sink", videoSink, "audio-sink", audioSink, nullptr);
    g_free(uri);

    char *failure = nullptr;
    if (gst_element_set_state(pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
        failure = copyText("The file could not be opened");
    GstBus *bus = gst_element_get_bus(pipeline);
    const GstClockTime deadline = gst_util_get_timestamp() + GstClockTime(timeoutMs) * GST_MSECOND;
    while (!failure) {
        const GstClockTime now = gst_util_get_timestamp();
        if (now >= deadline) {
            failure = copyText("The file could not be opened in time");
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
    if (!failure) {
        if (GstMessage *late = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
            failure = takeError(late);
            gst_message_unref(late);
        }
    }
    gst_object_unref(bus);
    if (failure) {
        closePipeline(pipeline);
        *error = failure;
        return nullptr;
    }
    return pipeline;
}

int play(void *pipeline)
{
    return gst_element_set_state(static_cast<GstElement *>(pipeline), GST_STATE_PLAYING)
            == GST_STATE_CHANGE_FAILURE
        ? 0
        : 1;
}

void stop(void *pipeline)
{
    auto *element = static_cast<GstElement *>(pipeline);
    gst_element_set_state(element, GST_STATE_PAUSED);
    gst_element_seek_simple(element, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, 0);
}

int playing(void *pipeline)
{
    // The state now, or the one a change under way leads to; an ended sound is set back to
    // paused when its end is read from the bus.
    GstState state = GST_STATE_VOID_PENDING;
    GstState pending = GST_STATE_VOID_PENDING;
    gst_element_get_state(static_cast<GstElement *>(pipeline), &state, &pending, 0);
    return pending == GST_STATE_PLAYING
        || (pending == GST_STATE_VOID_PENDING && state == GST_STATE_PLAYING);
}

// At the end of a sound, or on an error while playing, the audio device is released; the file
// stays open so that play starts it again.
int poll(void *pipeline)
{
    auto *element = static_cast<GstElement *>(pipeline);
    GstBus *bus = gst_element_get_bus(element);
    int ended = 0;
    while (GstMessage *message
        = gst_bus_pop_filtered(bus, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR))) {
        gst_message_unref(message);
        gst_element_set_state(element, GST_STATE_READY);
        gst_element_set_state(element, GST_STATE_PAUSED);
        ended = 1;
    }
    gst_object_unref(bus);
    return ended;
}

void freeText(char *text)
{
    g_free(text);
}

const TockelSoundModule module = { TOCKEL_SOUND_MODULE_VERSION, start, started, open, play, stop,
    playing, poll, closePipeline, freeText };

} // namespace

extern "C" __attribute__((visibility("default"))) const TockelSoundModule *tockel_sound_module()
{
    return &module;
}
