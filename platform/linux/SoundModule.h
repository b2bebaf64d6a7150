// The interface of the sound module, the one part of the program that links GStreamer. The program
// loads it from its own folder at the first sound, so that starting it loads none of GStreamer's
// libraries. Plain C types only: no exception or Qt type crosses it.
#pragma once

extern "C" {

// Raised when the table below changes, so that a module of another build is refused.
#define TOCKEL_SOUND_MODULE_VERSION 1

struct TockelSoundModule
{
    int version;
    // Starts GStreamer once; 0 with *error set (freed with freeText) when it cannot start.
    int (*start)(char **error);
    // Whether GStreamer has been started.
    int (*started)(void);
    // Opens the file (its bytes) in a playbin with the audio sink named, prerolled within
    // timeoutMs. The pipeline, or null with *error set.
    void *(*open)(const char *path, const char *audioSink, int timeoutMs, char **error);
    // 0 when the pipeline cannot be set playing.
    int (*play)(void *pipeline);
    // Pauses and goes back to the start.
    void (*stop)(void *pipeline);
    int (*playing)(void *pipeline);
    // Reads the end of the sound or an error from the bus; then releases the audio device and
    // returns 1.
    int (*poll)(void *pipeline);
    void (*close)(void *pipeline);
    void (*freeText)(char *text);
};

// The module's one exported symbol.
#define TOCKEL_SOUND_MODULE_ENTRY "tockel_sound_module"
typedef const TockelSoundModule *(*TockelSoundModuleEntry)(void);

} // extern "C"
