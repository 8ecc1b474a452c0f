#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>

#include "Platform/Core/Queues.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Threads.h"
#include "support/TestSupport.h"

using platform::RunLoop;

class RunLoopTest : public kvttest::PlatformTest {};

TEST_F(RunLoopTest, DelayedPerformsRunInClockOrderTiesInPostOrder) {
    std::vector<std::string> order;
    loop().postAfter(3.0, [&] { order.push_back("splash 3.0"); });
    loop().postAfter(1.0, [&] { order.push_back("init 1.0 a"); });
    loop().postAfter(1.0, [&] { order.push_back("init 1.0 b"); });
    loop().post([&] {
        order.push_back("now");
        loop().postAfter(0.5, [&] { order.push_back("nested 0.5"); });
    });
    auto cancelled = loop().postAfter(2.0, [&] { order.push_back("cancelled"); });
    cancelled.cancel();

    loop().advanceBy(0.9);
    EXPECT_EQ(order, (std::vector<std::string>{"now", "nested 0.5"}));
    loop().advanceBy(5.0);
    EXPECT_EQ(order, (std::vector<std::string>{"now", "nested 0.5", "init 1.0 a", "init 1.0 b", "splash 3.0"}));
    EXPECT_DOUBLE_EQ(loop().now(), 5.9);
}

TEST_F(RunLoopTest, RepeatingTimerTicksUntilInvalidated) {
    std::vector<double> ticks;
    auto timer = loop().scheduleTimer(1.0, true, [&](platform::Timer& t) {
        ticks.push_back(loop().now());
        if (ticks.size() == 3) t.invalidate();
    });
    loop().advanceBy(10);
    EXPECT_EQ(ticks, (std::vector<double>{1.0, 2.0, 3.0}));
    EXPECT_FALSE(timer->isValid());

    int once = 0;
    auto single = loop().scheduleTimer(2.0, false, [&](platform::Timer&) { ++once; });
    loop().advanceBy(1.0);
    EXPECT_TRUE(single->isValid());
    loop().advanceBy(5.0);
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(single->isValid());

    int stopped = 0;
    auto external = loop().scheduleTimer(1.0, true, [&](platform::Timer&) { ++stopped; });
    loop().advanceBy(2.5);
    external->invalidate();
    loop().advanceBy(5.0);
    EXPECT_EQ(stopped, 2);
}

TEST_F(RunLoopTest, TheNextOneShotLeavesRepeatingTimersAndCancelledPerformsOut) {
    auto heartbeat = loop().scheduleTimer(1.0, true, [](platform::Timer&) {});
    EXPECT_FALSE(loop().secondsUntilNextOneShot()) << "a heartbeat alone lets the loop rest";
    loop().postAfter(0.5, [] {}).cancel();
    auto later = loop().scheduleTimer(2.5, false, [](platform::Timer&) {});
    loop().advanceBy(1.0);
    ASSERT_TRUE(loop().secondsUntilNextOneShot());
    EXPECT_DOUBLE_EQ(*loop().secondsUntilNextOneShot(), 1.5);
    loop().advanceBy(2.0);
    EXPECT_FALSE(loop().secondsUntilNextOneShot());
    heartbeat->invalidate();
}

TEST_F(RunLoopTest, WorkerObtainsValueOnMainThreadWhileLoopPumps) {
    platform::OperationQueue queue(2);
    std::atomic<bool> gotMain{false};
    std::atomic<int> result{0};
    queue.addOperation([&] {
        result = RunLoop::main().runOnMainAndWait([&] {
            gotMain = platform::isMainThread();
            return 41 + 1;
        });
    });
    EXPECT_TRUE(loop().runUntil([&] { return result.load() == 42; }));
    queue.drain();
    EXPECT_TRUE(gotMain.load());
    EXPECT_FALSE(platform::RunLoop::main().pendingCount());
}

// The fixtures' wait for background work: a task that waits for the main loop
// and then queues another such task still lets the wait end, with both done.
TEST_F(RunLoopTest, SettlingBackgroundWorkServesTasksThatWaitForTheMainLoop) {
    platform::OperationQueue queue(2);
    std::atomic<int> done{0};
    int delivered = 0;
    auto step = [&] {
        RunLoop::main().runOnMainAndWait([] { return 0; });
        ++done;
        RunLoop::main().post([&] { ++delivered; });
    };
    queue.addOperation([&] {
        step();
        queue.addOperation(step);
    });
    ASSERT_TRUE(settleBackgroundWork());
    EXPECT_EQ(done.load(), 2);
    EXPECT_EQ(delivered, 2);
}

TEST_F(RunLoopTest, PostsFromOtherThreadsArriveOnMain) {
    platform::OperationQueue queue(4);
    std::atomic<int> onMain{0};
    for (int i = 0; i < 20; ++i)
        queue.addOperation([&] { RunLoop::main().post([&] { onMain += platform::isMainThread() ? 1 : 100; }); });
    EXPECT_TRUE(loop().runUntil([&] { return onMain.load() >= 20; }));
    EXPECT_EQ(onMain.load(), 20);
}

// A post prepared beforehand allocates nothing when it is posted: it goes
// through where memory ran out, in its turn among the others.
TEST_F(RunLoopTest, APreparedPostGoesThroughWhereMemoryRanOut) {
    std::vector<int> ran;
    platform::RunLoop::PreparedPost prepared([&] { ran.push_back(2); });
    loop().post([&] { ran.push_back(1); });
    platform::RunLoop::failNextPosts(1);
    EXPECT_THROW(loop().post([&] { ran.push_back(0); }), std::bad_alloc);
    loop().post(std::move(prepared));
    EXPECT_TRUE(prepared.empty());
    loop().post(std::move(prepared)); // posts nothing
    loop().post([&] { ran.push_back(3); });
    loop().runUntilIdle();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(RunLoopReal, RunForStopsAndQuitEnds) {
    RunLoop loop(RunLoop::ClockKind::Real);
    int ran = 0;
    loop.postAfter(0.01, [&] { ++ran; });
    loop.postAfter(0.02, [&] { loop.quit(); });
    loop.run();
    EXPECT_EQ(ran, 1);
}

TEST(WorkQueue, CountsOutstandingTasksOfEveryQueue) {
    const std::size_t before = platform::WorkQueue::outstandingEverywhere();
    platform::SerialQueue queue;
    std::promise<void> release;
    auto released = release.get_future().share();
    queue.async([released] { released.wait(); });
    queue.async([] {});
    EXPECT_EQ(platform::WorkQueue::outstandingEverywhere(), before + 2);
    release.set_value();
    queue.drain();
    EXPECT_EQ(platform::WorkQueue::outstandingEverywhere(), before);
}

// A drain that returned has every task let go of, captures and all: what a
// task held (a screen, a view) is never still being destroyed on the worker.
TEST(WorkQueue, ADrainedTaskHasLetGoOfItsCaptures) {
    struct SlowToLetGo {
        explicit SlowToLetGo(std::shared_ptr<std::atomic<bool>> flag) : gone(std::move(flag)) {}
        SlowToLetGo(const SlowToLetGo&) = default;
        SlowToLetGo(SlowToLetGo&&) = default;
        ~SlowToLetGo() {
            if (!gone) return; // moved from
            // Widens the window a drain that returns too early would use.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            *gone = true;
        }
        std::shared_ptr<std::atomic<bool>> gone;
    };
    auto gone = std::make_shared<std::atomic<bool>>(false);
    platform::SerialQueue queue;
    queue.async([capture = SlowToLetGo(gone)] {});
    queue.drain();
    EXPECT_TRUE(gone->load());
}

TEST(WorkQueue, ATaskThatRunsOutOfMemoryEndsAloneAndTheQueueGoesOn) {
    const std::size_t before = platform::WorkQueue::outstandingEverywhere();
    platform::SerialQueue queue;
    bool after = false;
    queue.async([] { throw std::bad_alloc(); });
    queue.async([&] { after = true; });
    queue.drain();
    EXPECT_TRUE(after);
    EXPECT_EQ(platform::WorkQueue::outstandingEverywhere(), before);
}

// A thread the system refuses is reported, never thrown: a queue runs with
// the workers it got, and one that got none tries again with each task and
// fails the task it cannot run to its caller, instead of keeping it waiting.
// Each queue says so once per cause, however many tasks it refuses.
TEST(WorkQueue, RunsWithTheWorkersTheSystemGives) {
    platform::ConsoleCapture console;
    platform::failNextThreadStarts(1);
    {
        platform::WorkQueue queue(3);
        EXPECT_EQ(queue.width(), 2u);
        std::atomic<int> ran{0};
        for (int i = 0; i < 5; ++i) queue.async([&] { ++ran; });
        queue.drain();
        EXPECT_EQ(ran.load(), 5);
    }
    EXPECT_EQ(console.countContaining("Could not start a worker thread"), 1u);

    constexpr int kRefusedTasks = 50;
    platform::failNextThreadStarts(4 + kRefusedTasks);
    platform::OperationQueue none(4);
    EXPECT_EQ(none.width(), 0u);
    const std::size_t before = platform::WorkQueue::outstandingEverywhere();
    std::atomic<int> ran{0};
    int refused = 0;
    auto held = std::make_shared<int>(0);
    for (int i = 0; i < kRefusedTasks; ++i) none.async([&, held] { ++ran; }, [&] { ++refused; });
    EXPECT_EQ(refused, kRefusedTasks);
    EXPECT_EQ(held.use_count(), 1) << "the refused tasks are let go of";
    EXPECT_EQ(platform::WorkQueue::outstandingEverywhere(), before) << "nothing waits for them";
    none.async([&] { ++ran; }, [&] { ++refused; });
    EXPECT_EQ(none.width(), 1u);
    none.drain();
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(refused, kRefusedTasks);
    EXPECT_EQ(console.countContaining("Could not start a worker thread"), 2u) << "once for the four workers and 50 tasks";

    platform::failNextThreadStarts(1);
    platform::SerialQueue other;
    EXPECT_EQ(console.countContaining("Could not start a worker thread"), 3u) << "each queue says it";
    EXPECT_EQ(console.countContaining("Could not start a worker thread: Resource temporarily unavailable"), 3u);
    platform::failNextThreadStarts(0);
}

namespace {
std::size_t ownStackSize() {
    std::size_t size = 0;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &size);
        pthread_attr_destroy(&attr);
    }
    return size;
}
} // namespace

// Every thread gets the stack the process sets instead of the system's 8 MB,
// a library's own thread (started without attributes) as well as ours.
TEST(Threads, StartWithTheStackTheProcessSets) {
    pthread_attr_t saved;
    ASSERT_EQ(pthread_getattr_default_np(&saved), 0);
    // Smaller than a quarter of any stack other tests left in the system's
    // cache of stacks, which would otherwise be handed out again.
    const std::size_t wanted = std::size_t{256} << 10;
    ASSERT_TRUE(platform::setThreadStackBytes(wanted));
    std::size_t ours = 0;
    auto thread = platform::startThread("a test thread", [&] { ours = ownStackSize(); });
    ASSERT_TRUE(thread);
    thread->join();
    std::size_t library = 0;
    pthread_t raw;
    auto body = [](void* out) -> void* {
        *static_cast<std::size_t*>(out) = ownStackSize();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&raw, nullptr, body, &library), 0);
    pthread_join(raw, nullptr);
    pthread_setattr_default_np(&saved);
    pthread_attr_destroy(&saved);
    for (std::size_t size : {ours, library}) {
        EXPECT_GE(size, wanted);
        EXPECT_LT(size, wanted + (std::size_t{64} << 10));
    }
    EXPECT_GE(platform::threadStackBytes(), wanted);
    EXPECT_LT(platform::threadStackBytes(), std::size_t{8} << 20);
}

// Memory running out in a thread's own loop, where nothing can fail alone,
// ends the app with a failure status and one line instead of an abort.
TEST(ThreadsDeathTest, MemoryRunningOutInAThreadEndsTheAppOnOneLine) {
    // Workers of earlier tests live on: the child starts afresh rather than
    // fork them in the middle of holding a lock.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto thread = platform::startThread("the test's thread", [] { throw std::bad_alloc(); });
            if (thread) thread->join();
            std::exit(0);
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), "Out of memory in the test's thread: the app ends");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST(SerialQueue, RunsOneTaskAtATimeInOrder) {
    platform::SerialQueue queue;
    std::vector<int> seen;
    std::atomic<int> active{0};
    std::atomic<bool> overlap{false};
    for (int i = 0; i < 50; ++i)
        queue.async([&, i] {
            if (active.fetch_add(1) != 0) overlap = true;
            seen.push_back(i);
            active.fetch_sub(1);
        });
    queue.drain();
    EXPECT_FALSE(overlap.load());
    ASSERT_EQ(seen.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(seen[i], i);
}
