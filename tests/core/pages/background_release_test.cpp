/*
 * Checks that objects handed to a background thread are destroyed there, in the order they came,
 * and that waiting for it or ending it leaves none behind. The objects write their number and
 * thread into a log as they are destroyed, and the tests read it afterwards. Strings are checked
 * through their contents instead.
 */
#include "core/pages/background_release.h"

#include <gtest/gtest.h>

#include <QString>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace tomelet {
namespace {

// Notes the thread it is destroyed on, and its place in the order of destruction.
struct Noted {
    // Filled from the releasing thread and read by the test, hence the mutex.
    struct Log {
        std::mutex mutex;
        std::vector<int> order;
        std::vector<std::thread::id> threads;
    };
    Noted(Log* l, int n) : log(l), number(n) {}
    // Takes the log away from the source, so the empty shells left by moves note nothing and each
    // number is logged once.
    Noted(Noted&& other) noexcept : log(std::exchange(other.log, nullptr)), number(other.number) {}
    Noted& operator=(Noted&& other) noexcept {
        log = std::exchange(other.log, nullptr);
        number = other.number;
        return *this;
    }
    ~Noted() {
        if (!log) return;
        const std::lock_guard lock(log->mutex);
        log->order.push_back(number);
        log->threads.push_back(std::this_thread::get_id());
    }
    Log* log;
    int number;
};

TEST(BackgroundRelease, DestroysInItsOwnThreadInOrderByTheWait) {
    Noted::Log log;
    BackgroundRelease release;
    for (int i = 0; i < 50; ++i) release.release(Noted(&log, i));
    release.wait();
    const std::lock_guard lock(log.mutex);
    // Fatal, as the loop below indexes 50 entries.
    ASSERT_EQ(log.order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(log.order[size_t(i)], i);
    for (const std::thread::id id : log.threads) EXPECT_NE(id, std::this_thread::get_id());
}

TEST(BackgroundRelease, ItsEndDestroysWhatIsStillWaiting) {
    Noted::Log log;
    {
        // The inner block ends the release object while the log still lives, without a call to
        // wait().
        BackgroundRelease release;
        for (int i = 0; i < 1000; ++i) release.release(Noted(&log, i));
    }
    EXPECT_EQ(log.order.size(), 1000u);
}

TEST(BackgroundRelease, AHandedOverStringIsEmptiedAndASharedOneStaysWhole) {
    // Big enough for its memory to be given back in steps, which only its last holder may do.
    for (const qsizetype size : {qsizetype(10000), qsizetype(48) << 20}) {
        const QString shared(size, u'x');
        QString mine = shared;
        QString alone(size, u'y');
        // mine shares its characters with shared, so this gives up one reference, while alone is
        // the last holder of its own. The larger size is 50331648 characters, 96 MiB at two bytes
        // each.
        releaseInBackground(mine);
        releaseInBackground(alone);
        EXPECT_TRUE(mine.isEmpty());
        EXPECT_TRUE(alone.isEmpty());
        // Without the wait, shared could be checked before the thread had touched its memory.
        BackgroundRelease::shared().wait();
        ASSERT_EQ(shared.size(), size);
        EXPECT_EQ(shared.count(u'x'), size) << size;
    }
}

}  // namespace
}  // namespace tomelet
