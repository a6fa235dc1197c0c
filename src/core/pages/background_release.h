#pragma once

#include <QString>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace tomelet {

// Lets go of big objects in a thread of its own: freeing the text of a book of a gigabyte (two
// gigabytes given back to the system) or the millions of strings of its pages takes a tenth of a
// second or more, which the window's thread must not spend. Whatever is handed over is destroyed in
// the order it came, soon; objects shared with others (a QString's data) are only let go of there.
class BackgroundRelease {
public:
    BackgroundRelease() = default;
    // Destroys what is still waiting, then ends its thread.
    ~BackgroundRelease();
    BackgroundRelease(const BackgroundRelease&) = delete;
    BackgroundRelease& operator=(const BackgroundRelease&) = delete;

    // The one the reader's objects are let go of through.
    static BackgroundRelease& shared();

    // Takes `object` over and destroys it in the release thread.
    template <class T>
    void release(T&& object) {
        post(std::make_unique<Held<std::decay_t<T>>>(std::forward<T>(object)));
    }

    // Returns once everything handed over so far has been destroyed.
    void wait();

private:
    struct Releasable {
        virtual ~Releasable() = default;
    };
    template <class T>
    struct Held : Releasable {
        explicit Held(T&& v) : value(std::move(v)) {}
        explicit Held(const T& v) : value(v) {}
        ~Held() override {
            if constexpr (std::is_same_v<T, QString>) giveBackInSteps(value);
        }
        T value;
    };

    // When `text` is the last hold on a big buffer, gives its memory back to the system a few
    // megabytes at a time before it is freed: freeing two gigabytes at once holds the process's
    // memory map for a fifth of a second, and the window's thread, wanting memory meanwhile, waits.
    static void giveBackInSteps(QString& text);

    void post(std::unique_ptr<Releasable> held);
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::unique_ptr<Releasable>> m_waiting;
    // Objects taken from the queue and not destroyed yet.
    int m_busy = 0;
    bool m_ending = false;
    std::thread m_thread;
};

// Hands `object` to the shared BackgroundRelease, leaving `object` empty (as after a move).
template <class T>
void releaseInBackground(T& object) {
    BackgroundRelease::shared().release(std::exchange(object, T()));
}

}  // namespace tomelet
