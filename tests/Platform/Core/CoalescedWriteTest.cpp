#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "Platform/Core/CoalescedWrite.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Threads.h"
#include "Platform/Core/UserDefaults.h"
#include "support/TestSupport.h"

using platform::CoalescedWrite;
using platform::UserDefaults;
using platform::Value;

class CoalescedWriteTest : public kvttest::PlatformTest {};

TEST_F(CoalescedWriteTest, OneWritePerTurnAndAtOnceOutsideATurn) {
    int writes = 0;
    CoalescedWrite w([&] { ++writes; });
    EXPECT_FALSE(w.defer()); // outside a turn the caller writes itself
    EXPECT_FALSE(w.isPending());

    loop().post([&] {
        for (int i = 0; i < 40; ++i) EXPECT_TRUE(w.defer());
        EXPECT_EQ(writes, 0);
        loop().post([&] { EXPECT_TRUE(w.defer()); }); // a later turn writes again
    });
    loop().runUntilIdle();
    EXPECT_EQ(writes, 2);
    EXPECT_FALSE(w.isPending());

    // A pending write runs on an explicit flush (exit) and only once.
    loop().post([&] {
        w.defer();
        CoalescedWrite::flushAll();
        EXPECT_EQ(writes, 3);
    });
    loop().runUntilIdle();
    EXPECT_EQ(writes, 3);
}

TEST_F(CoalescedWriteTest, DefaultsSetInATurnReachTheFileWhenItEnds) {
    auto file = dataRoot() / "prefs" / "turn.json";
    UserDefaults defaults(file);
    defaults.set("before", 1); // outside a turn: written at once
    ASSERT_TRUE(platform::readFile(file));

    loop().post([&] {
        for (int i = 0; i < 30; ++i) defaults.set("key" + std::to_string(i), i);
        EXPECT_EQ(defaults.integer("key29"), 29); // reads see the change at once
        EXPECT_TRUE(UserDefaults(file).object("key0").isNil()); // the file does not yet
    });
    loop().runUntilIdle();
    UserDefaults reopened(file);
    EXPECT_EQ(reopened.integer("before"), 1);
    EXPECT_EQ(reopened.integer("key29"), 29);
}

TEST_F(CoalescedWriteTest, KillAfterAFlushKeepsWhatWasFlushed) {
    auto file = dataRoot() / "prefs" / "killed.json";
    EXPECT_EXIT(
        {
            UserDefaults defaults(file);
            loop().post([&] {
                defaults.set("flushed", "yes");
                defaults.set("count", 2);
            });
            loop().runUntilIdle();
            loop().post([&] {
                defaults.set("count", 3);
                defaults.set("lost", "yes");
                std::raise(SIGKILL); // before the turn ends
            });
            loop().runUntilIdle();
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    UserDefaults after(file);
    EXPECT_EQ(after.string("flushed").value_or(""), "yes");
    EXPECT_EQ(after.integer("count"), 2);
    EXPECT_TRUE(after.object("lost").isNil());
}

// Memory running out ends the app as the normal end does: the stores'
// pending writes run first, each in what memory is left; one that does not
// fit is left and the others still run.
TEST(CoalescedWriteDeathTest, TheEndForLackOfMemoryRunsThePendingWritesThatFit) {
    // Workers of earlier tests live on: the child starts afresh rather than
    // fork them in the middle of holding a lock.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using ::testing::HasSubstr;
    EXPECT_EXIT(
        {
            platform::keepMemoryForLackOfMemoryEnd(1 << 20);
            platform::RunLoop loop(platform::RunLoop::ClockKind::Virtual);
            CoalescedWrite tooLarge([] { throw std::bad_alloc(); });
            CoalescedWrite small([] { std::fprintf(stderr, "the small store was written\n"); });
            CoalescedWrite unchanged([] { std::fprintf(stderr, "an unchanged store was written\n"); });
            loop.post([&] {
                tooLarge.defer();
                small.defer();
                platform::endForLackOfMemory("the test's loop");
            });
            loop.runUntilIdle();
            std::exit(0);
        },
        ::testing::ExitedWithCode(EXIT_FAILURE),
        ::testing::AllOf(HasSubstr("Out of memory in the test's loop: the app ends"),
                         HasSubstr("the small store was written"), ::testing::Not(HasSubstr("unchanged"))));
    GTEST_FLAG_SET(death_test_style, style);
}

// A write at the end of a turn that runs out of memory ends the app as
// promised, on one line, rather than in an abort.
TEST(CoalescedWriteDeathTest, AWriteAtATurnsEndThatRunsOutOfMemoryEndsTheApp) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            platform::RunLoop loop(platform::RunLoop::ClockKind::Virtual);
            CoalescedWrite tooLarge([] { throw std::bad_alloc(); });
            loop.post([&] { tooLarge.defer(); });
            loop.runUntilIdle();
            std::exit(0);
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), "Out of memory in the end of a run loop's turn: the app ends");
    GTEST_FLAG_SET(death_test_style, style);
}
