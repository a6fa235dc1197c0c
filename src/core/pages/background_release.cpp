#include "core/pages/background_release.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace tomelet {

BackgroundRelease::~BackgroundRelease() {
    {
        const std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
    // Handed over after the thread ended, or before it ever started.
    m_waiting.clear();
}

void BackgroundRelease::giveBackInSteps(QString& text) {
    constexpr std::uintptr_t kBig = std::uintptr_t(64) << 20;
    constexpr std::uintptr_t kStep = std::uintptr_t(16) << 20;
    if (!text.isDetached()) return;
    const auto bytes = std::uintptr_t(text.capacity()) * sizeof(QChar);
    if (bytes < kBig) return;
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    // Only whole pages inside the characters: the allocation's own header stays untouched for free().
    const auto begin = (reinterpret_cast<std::uintptr_t>(text.constData()) + page - 1) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(text.constData()) + bytes) / page * page;
    for (std::uintptr_t at = begin; at < end; at += kStep)
        madvise(reinterpret_cast<void*>(at), std::min(kStep, end - at), MADV_DONTNEED);
}

BackgroundRelease& BackgroundRelease::shared() {
    static BackgroundRelease release;
    return release;
}

void BackgroundRelease::post(std::unique_ptr<Releasable> held) {
    {
        const std::lock_guard lock(m_mutex);
        m_waiting.push_back(std::move(held));
        // Started with the first object, so that a program that never lets go of a big one has no
        // thread for it.
        if (!m_thread.joinable() && !m_ending) m_thread = std::thread([this] { run(); });
    }
    m_changed.notify_all();
}

void BackgroundRelease::wait() {
    std::unique_lock lock(m_mutex);
    if (!m_thread.joinable()) {
        m_waiting.clear();
        return;
    }
    m_changed.wait(lock, [this] { return m_waiting.empty() && m_busy == 0; });
}

void BackgroundRelease::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_ending || !m_waiting.empty(); });
        if (m_waiting.empty()) return;
        std::unique_ptr<Releasable> held = std::move(m_waiting.front());
        m_waiting.pop_front();
        ++m_busy;
        lock.unlock();
        held.reset();
        lock.lock();
        --m_busy;
        m_changed.notify_all();
    }
}

}  // namespace tomelet
