// Core pieces facing outside data and the end of the process: nesting
// limits, the queues' stop, the data folder's lock and stale temporary files.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "Platform/Core/Paths.h"
#include "Platform/Core/Queues.h"
#include "Platform/Core/ValueJson.h"
#include "support/TestSupport.h"

using platform::Value;
namespace fs = std::filesystem;

namespace {

std::string nestedArrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

Value nestedValue(std::size_t depth) {
    Value v = Value::array();
    for (std::size_t i = 1; i < depth; ++i) v = Value(Value::ArrayType{v});
    return v;
}

class HostileInputTest : public kvttest::PlatformTest {};

} // namespace

TEST_F(HostileInputTest, JsonDeeperThanTheLimitIsMalformedNotACrash) {
    const std::size_t limit = platform::kMaxJsonDepth;
    struct Case {
        std::string text;
        bool accepted;
    };
    const Case cases[] = {
        {nestedArrays(limit), true},
        {nestedArrays(limit + 1), false},
        {"{\"a\":" + nestedArrays(limit - 1) + "}", true},
        {"{\"a\":" + nestedArrays(limit) + "}", false},
        {nestedArrays(30000), false},                                      // 60 KB that would overflow the stack
        {"{\"a\":\"" + std::string(30000, '[') + "\"}", true},             // brackets inside a string do not count
        {"[\"\\\"[[[\"," + nestedArrays(limit - 1) + "]", true},            // nor after an escaped quote
        {std::string(30000, '[') + "1", false},                            // unbalanced, deep
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        auto json = platform::parseJson(c.text);
        EXPECT_EQ(!json.is_discarded(), c.accepted);
        if (c.accepted) {
            EXPECT_FALSE(platform::fromJson(json).isNil());
        }
    }
    // Trees built elsewhere are bounded the same way in both directions.
    EXPECT_TRUE(platform::fromJson(nlohmann::json::parse(nestedArrays(limit + 1))).isNil());
    EXPECT_TRUE(platform::toJson(nestedValue(limit + 1)).is_null());
    EXPECT_TRUE(platform::toJson(nestedValue(limit)).is_array());
}

TEST_F(HostileInputTest, AStoppedQueueDropsWaitingTasksAndJoinsOnceRunningOnesFinish) {
    platform::WorkQueue queue(1);
    std::atomic<bool> release{false}, started{false};
    std::atomic<int> ran{0};
    queue.async([&] {
        started = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // A running task may need the main loop; stop() keeps it turning.
        platform::RunLoop::main().runOnMainAndWait([&] { ran++; });
    });
    queue.async([&] { ran += 100; }); // still waiting when the queue stops
    while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release = true;
    });
    EXPECT_TRUE(queue.stop(10));
    releaser.join();
    EXPECT_EQ(ran.load(), 1);
    queue.async([&] { ran += 1000; }); // refused after the stop
    EXPECT_EQ(ran.load(), 1);
}

TEST_F(HostileInputTest, StaleTemporaryFilesOfOtherProcessesAreSwept) {
    fs::path root = dataRoot() / "app";
    fs::create_directories(root / "Library" / "Cookies");
    std::string mine = ".tmp." + std::to_string(::getpid()) + ".3";
    const std::pair<std::string, bool> files[] = {
        {"Library/Cookies/Cookies.json.tmp.4242.0", true},
        {"defaults.json.tmp.1.17", true},
        {"defaults.json" + mine, false}, // this process is writing it
        {"defaults.json", false},
        {"notes.tmp.txt", false},
        {"image.tmp.12a.1", false},
        {"image.tmp.12.", false},
    };
    for (const auto& [name, stale] : files) std::ofstream(root / name) << "x";
    EXPECT_EQ(platform::sweepStaleTemporaryFiles(root), 2u);
    for (const auto& [name, stale] : files) EXPECT_EQ(fs::exists(root / name), !stale) << name;
}

TEST_F(HostileInputTest, ADataFolderHasOneHolderAndASecondOneIsToldWho) {
    fs::path root = dataRoot() / "locked";
    EXPECT_EQ(platform::DataFolderLock::acquire(root), "");
    std::string second = platform::DataFolderLock::acquire(root);
    EXPECT_NE(second.find("in use by process " + std::to_string(::getpid())), std::string::npos) << second;
}
