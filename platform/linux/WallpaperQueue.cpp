/*
 * Runs posted jobs on a thread started in the constructor, which waits on m_changed for a job or,
 * when an idle callback and period are set, for that period to pass. post replaces a job that
 * still waits; loop takes it, sets m_running and runs it with the mutex released. waitIdle waits
 * until no job runs or waits. The destructor sets m_quit, drops the waiting job, calls stop and
 * joins the thread.
 */
#include "platform/linux/WallpaperQueue.h"

#include "platform/Log.h"

#include <chrono>

namespace tockel {

// m_thread is declared last, so every other member is set before loop starts on the new thread.
WallpaperQueue::WallpaperQueue(std::function<void()> stop, std::function<Job()> idle, int idleMs)
    : m_stop(std::move(stop))
    , m_idle(std::move(idle))
    , m_idleMs(idleMs)
    , m_thread([this] { loop(); })
{
}

WallpaperQueue::~WallpaperQueue()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
        m_waiting = nullptr;
    }
    m_changed.notify_all();
    // stop is called with the mutex released; loop holds it only between jobs, not while one runs.
    if (m_stop)
        m_stop();
    m_thread.join();
}

void WallpaperQueue::post(Job job)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_quit)
            return;
        m_waiting = std::move(job);
    }
    m_changed.notify_all();
}

bool WallpaperQueue::waitIdle(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(
        lock, std::chrono::milliseconds(timeoutMs), [this] { return !m_running && !m_waiting; });
}

void WallpaperQueue::loop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        const auto ready = [this] { return m_quit || bool(m_waiting); };
        // Without an idle callback or with idleMs 0 the thread waits without end; otherwise
        // wait_for returns false when idleMs passes with nothing posted, and the idle callback is
        // asked for a job.
        const bool woken = m_idle && m_idleMs > 0
            ? m_changed.wait_for(lock, std::chrono::milliseconds(m_idleMs), ready)
            : (m_changed.wait(lock, ready), true);
        if (m_quit)
            return;
        Job job;
        if (woken) {
            job = std::move(m_waiting);
            m_waiting = nullptr;
        }
        m_running = true;
        // Released while the job runs, so post and waitIdle do not wait on a slow job.
        lock.unlock();
        // A change that failed leaves the desktop as it was; the next one is tried all the same.
        try {
            if (!job)
                job = m_idle();
            if (job)
                job();
        } catch (const std::exception &e) {
            qCWarning(lcDesktop, "the wallpaper change failed: %s", e.what());
        } catch (...) {
            qCWarning(lcDesktop, "the wallpaper change failed: unknown error");
        }
        // The job, and what it captured, is released before the mutex is taken again.
        job = nullptr;
        lock.lock();
        m_running = false;
        // Wakes waitIdle callers, which check that nothing runs or waits.
        m_changed.notify_all();
    }
}

} // namespace tockel
