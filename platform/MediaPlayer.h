// A sound player with the effects of the media player control: open by file name, play without
// waiting, a new open stops the previous sound, errors carry the multimedia system's own text.
#pragma once

#include <QString>

namespace tockel {

class MediaPlayer
{
public:
    virtual ~MediaPlayer() = default;
    virtual void setFileName(const QString &fileName) = 0;
    virtual QString fileName() const = 0;
    // Closes what is open, then opens fileName; throws tockel::Error with the system's text.
    virtual void open() = 0;
    // Starts playing and returns at once; throws tockel::Error when nothing can be played.
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // True from play() until the sound ends or is stopped or closed.
    virtual bool isPlaying() const = 0;
};

} // namespace tockel
