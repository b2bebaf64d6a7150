// Runs wallpaper changes one at a time on a thread of its own, so that a desktop tool that is slow
// or hangs never holds up the caller. A change asked for while another waits replaces it: only the
// newest picture matters.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tockel {

class WallpaperQueue
{
public:
    using Job = std::function<void()>;

    // stop is called, from the destroying thread, to make a running job end soon. idle, when set,
    // is called on the queue's thread after each idleMs without a job; a job it gives is run.
    explicit WallpaperQueue(
        std::function<void()> stop = {}, std::function<Job()> idle = {}, int idleMs = 0);
    // Drops the waiting job, stops the running one and waits for its end.
    ~WallpaperQueue();
    WallpaperQueue(const WallpaperQueue &) = delete;
    WallpaperQueue &operator=(const WallpaperQueue &) = delete;

    void post(Job job);
    // Waits until no job runs or waits, at most timeoutMs; true when idle.
    bool waitIdle(int timeoutMs);

private:
    void loop();

    std::function<void()> m_stop;
    std::function<Job()> m_idle;
    int m_idleMs = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    Job m_waiting;
    bool m_running = false;
    bool m_quit = false;
    std::thread m_thread;
};

} // namespace tockel
