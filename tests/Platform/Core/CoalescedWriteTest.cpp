#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "Platform/Core/CoalescedWrite.h"
#include "Platform/Core/Paths.h"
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
