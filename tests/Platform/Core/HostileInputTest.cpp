// Core pieces facing outside data and the end of the process: nesting
// limits, the queues' stop, the data folder's lock and stale temporary files.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <thread>

#include "Platform/Core/Console.h"
#include "Platform/Core/Numbers.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/Queues.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Core/ValueJson.h"
#include "support/TestSupport.h"

using platform::Value;
namespace fs = std::filesystem;

namespace {

// Opens and closes `depth` arrays, so the text is twice `depth` bytes long: 3 gives "[[[]]]", and
// 30000 gives 60000 bytes.
std::string nestedArrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Counts levels as nestedArrays() does: the loop starts at 1 because the first empty array is
// already one level, so a depth of 3 wraps it twice. A depth of 0 still gives one array.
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
    // An enclosing object or array uses up one level itself. With limit - 1 arrays inside {"a":
    // ...} the text is exactly at the limit and passes; with `limit` arrays inside, it is one
    // level too deep.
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
        // Some texts are tens of thousands of characters long, so the trace shows only their first
        // 40.
        SCOPED_TRACE(c.text.substr(0, 40));
        auto json = platform::parseJson(c.text);
        // A refused text comes back as the JSON library's discarded value, not as an exception, so
        // that mark is what tells the two outcomes apart.
        EXPECT_EQ(!json.is_discarded(), c.accepted);
        if (c.accepted) {
            EXPECT_FALSE(platform::fromJson(json).isNil());
        }
    }
    // Trees built elsewhere are bounded the same way in both directions.
    EXPECT_TRUE(platform::fromJson(nlohmann::json::parse(nestedArrays(limit + 1))).isNil());
    // One level too many turns the whole tree into null; it is not cut off at the limit and passed
    // on in part.
    EXPECT_TRUE(platform::toJson(nestedValue(limit + 1)).is_null());
    EXPECT_TRUE(platform::toJson(nestedValue(limit)).is_array());
}

TEST_F(HostileInputTest, AStoppedQueueDropsWaitingTasksAndJoinsOnceRunningOnesFinish) {
    // With a single worker, the first task holds up the second for as long as it runs, which makes
    // "still waiting" certain and not a matter of timing.
    platform::WorkQueue queue(1);
    std::atomic<bool> release{false}, started{false};
    std::atomic<int> ran{0};
    queue.async([&] {
        started = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // A running task may need the main loop; stop() keeps it turning.
        platform::RunLoop::main().runOnMainAndWait([&] { ran++; });
    });
    // The tasks add 1, 100 and 1000, so the total tells which of them ran: 101 would mean that the
    // waiting task was run after all.
    queue.async([&] { ran += 100; }); // still waiting when the queue stops
    while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // This thread is about to block in stop(), so another one has to let the running task go. The
    // 20 ms give stop() time to begin first. The task then asks for the main loop, which nobody
    // but stop() is turning at that point.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release = true;
    });
    EXPECT_TRUE(queue.stop(10));
    // The thread uses `release` by reference and must be joined before it is destroyed, since
    // destroying a joinable std::thread terminates the process.
    releaser.join();
    EXPECT_EQ(ran.load(), 1);
    queue.async([&] { ran += 1000; }); // refused after the stop
    EXPECT_EQ(ran.load(), 1);
}

TEST_F(HostileInputTest, OnlyTheAppsOwnStaleTemporaryFilesAreSwept) {
    fs::path root = dataRoot() / "app";
    fs::create_directories(root / "Library" / "Cookies");
    fs::create_directories(root / "Caches" / "Images" / "nested");
    // The same shape as a stale name, target name, ".tmp.", pid and a number, but with the pid of
    // the running process.
    std::string mine = ".tmp." + std::to_string(::getpid()) + ".3";
    // The flag says whether the sweep has to remove the file. Three entries carry true, which is
    // the count expected from the call below.
    const std::pair<std::string, bool> files[] = {
        {"Library/Cookies/Cookies.json.tmp.4242.0", true},
        {"defaults.json.tmp.1.17", true},
        {"defaults.json" + mine, false}, // this process is writing it
        {"defaults.json", false},
        {"Caches/Images/a1b2c3.tmp.4242.5", true},
        {"Caches/Images/a1b2c3", false},
        {"Caches/Images/nested/a1b2c3.tmp.4242.5", false}, // not a folder of the app's writes
        // Named like one, but not beside a file the app writes so.
        {"report.tmp.12.34", false},
        {"Library/Cookies/Other.json.tmp.4242.0", false},
        {"defaults.jsonx.tmp.1.17", false},
        {"notes.tmp.txt", false},
        {"image.tmp.12a.1", false},
        {"image.tmp.12.", false},
    };
    for (const auto& [name, stale] : files) std::ofstream(root / name) << "x";
    // The first list names single files: only leftovers of exactly those names, in the same
    // folder, are swept. The second names folders in which a leftover of any file is swept,
    // without going into subfolders. "Missing" does not exist and simply adds nothing to the
    // count.
    EXPECT_EQ(platform::sweepStaleTemporaryFiles({root / "defaults.json", root / "Library/Cookies/Cookies.json"},
                                                 {root / "Caches" / "Images", root / "Missing"}),
              3u);
    // Checks both directions: the stale files are gone, and every other file is still there.
    for (const auto& [name, stale] : files) EXPECT_EQ(fs::exists(root / name), !stale) << name;
}

// A run killed mid-write leaves its temporary file, and a later run may
// have the same pid (the rule in a container): the write that comes to that
// name replaces what was left, or takes the next name when it cannot.
TEST_F(HostileInputTest, AnAtomicWriteGetsPastATemporaryFileLeftByItsOwnPid) {
    const fs::path dir = dataRoot() / "leftovers";
    fs::create_directories(dir);
    // `leave` puts an obstacle at the temporary name, and `write` runs one of the writers against
    // it with the target path and the text.
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> leave;
        std::function<bool(const fs::path&, const std::string&)> write;
    };
    const auto file = [](const fs::path& p) { std::ofstream(p) << "half a write"; };
    const auto folder = [](const fs::path& p) { fs::create_directory(p); };
    const auto durable = [](const fs::path& p, const std::string& text) { return platform::writeFileAtomically(p, text); };
    const auto unsynced = [](const fs::path& p, const std::string& text) {
        return platform::writeFileAtomicallyUnsynced(p, text);
    };
    const auto inFolder = [](const fs::path& p, const std::string& text) {
        // O_PATH gives a descriptor that only marks the folder's place and cannot be used to read
        // it. The writer therefore gets the bare file name and resolves it against this
        // descriptor, which has to stay open until the write has returned.
        const int fd = ::open(p.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        const bool ok = platform::writeFileAtomicallyUnsyncedAt(fd, p.filename().string(), text);
        ::close(fd);
        return ok;
    };
    const Case cases[] = {
        {"a file, written durably", file, durable},
        {"a file, written as a copy", file, unsynced},
        {"a file, in a folder open by descriptor", file, inFolder},
        {"a folder in its place", folder, unsynced},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path target = dir / "store.json";
        // The name is asked for anew in each round, just before the write, so that the obstacle
        // lies where that write is going to put its temporary file.
        const fs::path left = dir / platform::nextTemporaryFileName("store.json");
        // Guards the test itself: if the names no longer carried this process's pid, the obstacle
        // would not stand for a leftover of the same pid.
        ASSERT_NE(left.string().find(".tmp." + std::to_string(::getpid()) + "."), std::string::npos) << left;
        c.leave(left);
        // Each case writes its own description as the content, so reading it back proves that this
        // round's write arrived and not the one before.
        ASSERT_TRUE(c.write(target, c.what));
        EXPECT_EQ(platform::readFile(target), std::string(c.what));
        // A folder cannot be replaced by a file, so the write goes around it and it is still there
        // to be removed. A leftover file is not cleaned up here: if the write had not used it up,
        // the listing below would show it.
        if (fs::is_directory(left)) fs::remove(left);
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
        EXPECT_EQ(names, std::set<std::string>{"store.json"}) << "nothing else is left";
    }
    // The stores write the same way.
    const fs::path defaultsFile = dir / "defaults.json";
    // The leftover is a broken piece of JSON, which would fail to parse if it ever ended up as the
    // store's content.
    std::ofstream(dir / platform::nextTemporaryFileName("defaults.json")) << "{";
    platform::UserDefaults defaults(defaultsFile);
    defaults.set("kept", 1);
    // A second instance reads the file afresh, so the value must have reached the disk through
    // set() alone, without a call to synchronize().
    EXPECT_EQ(platform::UserDefaults(defaultsFile).integer("kept"), 1);
}

TEST_F(HostileInputTest, ADataFolderHasOneHolderAndASecondOneIsToldWho) {
    fs::path root = dataRoot() / "locked";
    // An empty string means that the lock was taken; otherwise the result is the message naming
    // the holder.
    EXPECT_EQ(platform::DataFolderLock::acquire(root), "");
    // The holder is this same process, so the lock has to refuse a second taker even inside one
    // process, and the pid in the message is our own.
    std::string second = platform::DataFolderLock::acquire(root);
    EXPECT_NE(second.find("in use by process " + std::to_string(::getpid())), std::string::npos) << second;
}

TEST_F(HostileInputTest, ADataFileThatCannotBeReadIsSetAsideAndTheAppStartsEmpty) {
    fs::path dir = dataRoot() / "Preferences";
    fs::create_directories(dir);
    // Nobody ever writes to this FIFO, so a plain blocking open for reading would hang the test
    // instead of failing it.
    fs::path fifo = dataRoot() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Valid JSON with a value in it: if the link to it were followed, the defaults would not be
    // empty.
    std::ofstream(dataRoot() / "good.json") << R"({"kEmail": "elsewhere"})";
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"link to /dev/zero", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }},
        {"link to a FIFO", [&](const fs::path& f) { fs::create_symlink(fifo, f); }},
        {"link to a good file", [&](const fs::path& f) { fs::create_symlink(dataRoot() / "good.json", f); }},
        {"a FIFO", [](const fs::path& f) { ::mkfifo(f.c_str(), 0600); }},
        {"a folder", [](const fs::path& f) { fs::create_directory(f); }},
        {"300 MB", [](const fs::path& f) {
             std::ofstream(f) << "{}";
             // 300u << 20 is 314572800 bytes. The file still begins with "{}", so it is there for
             // its size and not for its first bytes.
             fs::resize_file(f, 300u << 20); // sparse: nothing is written
         }},
        {"not JSON", [](const fs::path& f) { std::ofstream(f) << R"({"kEmail": )"; }},
        {"a list", [](const fs::path& f) { std::ofstream(f) << "[1, 2]"; }},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a file name of its own, so what an earlier case set aside cannot be
        // mistaken for this one's.
        fs::path file = dir / ("defaults" + std::to_string(index++) + ".json");
        c.make(file);
        // The capture has to exist before the defaults do, because the file is read, and the
        // problem reported, while they are constructed.
        platform::ConsoleCapture console;
        platform::UserDefaults defaults(file);
        EXPECT_EQ(defaults.persistentDomain().count(), 0u);
        EXPECT_EQ(console.countContaining("set aside as " + file.filename().string() + ".unreadable"), 1u);
        EXPECT_EQ(console.lines().size(), 1u);
        std::error_code ec;
        // symlink_status() looks at the link itself. Following it would judge the link's target
        // instead of the entry that was moved.
        EXPECT_TRUE(fs::exists(fs::symlink_status(fs::path(file) += ".unreadable", ec)));
        // With the bad entry moved away its path is free again, so the new value can be saved
        // there and found by a fresh instance.
        defaults.set("kEmail", Value("shopper@kvt.test"));
        ASSERT_TRUE(defaults.synchronize());
        EXPECT_EQ(platform::UserDefaults(file).string("kEmail").value_or("-"), "shopper@kvt.test");
    }
    // Neither setting the link aside nor the later save may reach through the link and change the
    // file it pointed to.
    EXPECT_EQ(platform::readFile(dataRoot() / "good.json").value_or(""), R"({"kEmail": "elsewhere"})");
}

TEST_F(HostileInputTest, OwnFilesAreReadOnlyWhenTheyAreRegularAndWithinTheCap) {
    fs::path file = dataRoot() / "own";
    std::string text;
    EXPECT_EQ(platform::readOwnFile(file, text), platform::OwnFileRead::Missing);
    std::ofstream(file) << "0123456789";
    ::chmod(file.c_str(), 0644);
    // The cap is inclusive: the file's 10 bytes pass a cap of 10 and fail one of 9.
    EXPECT_EQ(platform::readOwnFile(file, text, 10), platform::OwnFileRead::Ok);
    EXPECT_EQ(text, "0123456789");
    EXPECT_EQ(platform::readOwnFile(file, text, 9), platform::OwnFileRead::TooLarge);
    // The text from the successful read before must not survive a failed one, or a caller could
    // take it for the new content.
    EXPECT_TRUE(text.empty());
    // Mode 0644 lets others read the file, which is enough for a refusal when ownerOnly is set;
    // the content and the cap are the same as in the read that succeeded.
    EXPECT_EQ(platform::readOwnFile(file, text, 10, /*ownerOnly=*/true), platform::OwnFileRead::Refused);
    ::chmod(file.c_str(), 0600);
    EXPECT_EQ(platform::readOwnFile(file, text, 10, /*ownerOnly=*/true), platform::OwnFileRead::Ok);
}

TEST_F(HostileInputTest, NumbersBecomeIntegersAndDatesOnlyWithinRange) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    struct Case {
        double in;
        // Fractions are cut towards zero, so -2.9 gives -2, and both ends of the range belong to
        // it: 1e10 is accepted and 1e10 + 1 is not. The value 9223372036854775808.0 is 2^63, one
        // more than std::int64_t can hold, and converting it without a check would be undefined
        // behaviour.
        std::optional<std::int64_t> whole; // within [-10^10, 10^10]
        bool date;
    } cases[] = {
        {0, 0, true},
        {-2.9, -2, true},
        {1893456000.75, 1893456000, true},
        {7258118400, 7258118400, true},
        {7258118401, 7258118401, false},
        {-7258118401, -7258118401, false},
        {1e10, 10000000000, false},
        {1e10 + 1, std::nullopt, false},
        {9.2e18, std::nullopt, false},
        {9223372036854775808.0, std::nullopt, false},
        {1e300, std::nullopt, false},
        {-1e300, std::nullopt, false},
        {inf, std::nullopt, false},
        {nan, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        // NaN compares false with everything, so a check written only as "below the minimum or
        // above the maximum" would let it through.
        EXPECT_EQ(platform::integerWithin(c.in, -10000000000, 10000000000), c.whole);
        EXPECT_EQ(platform::dateFromEpochSeconds(c.in).has_value(), c.date);
    }
    // The largest std::int64_t has no exact double and rounds up to 2^63, so this upper bound
    // needs care. 9.2e18 lies below it and converts exactly.
    EXPECT_EQ(platform::integerWithin(9.2e18, 0, std::numeric_limits<std::int64_t>::max()), 9200000000000000000);
    // Unlike integerWithin(), the date keeps the fraction: 1.5 seconds become 1500 milliseconds.
    EXPECT_EQ(platform::dateFromEpochSeconds(1.5)->time_since_epoch(), std::chrono::milliseconds(1500));
}

TEST_F(HostileInputTest, AConsoleLineIsOneLineWhateverTheTextItCarries) {
    // Pairs of the text logged and the line expected. Control characters become visible escapes,
    // while UTF-8 bytes, quotes and backslashes stay as they are. One line break at the very end
    // is dropped, not escaped. The zero byte is added as a char because a string literal would be
    // cut short there.
    const std::pair<std::string, std::string> cases[] = {
        {"splashPortrait = \r\nX-Injected: 1", "splashPortrait = \\r\\nX-Injected: 1"},
        {std::string("a") + '\0' + "b\tc\x1b[2J\x7f", "a\\0b\\tc\\x1b[2J\\x7f"},
        {"caf\xc3\xa9 \"quoted\" back\\slash", "caf\xc3\xa9 \"quoted\" back\\slash"}, // ordinary text as it is
        {"ends with its own line break\n", "ends with its own line break"},
    };
    for (const auto& [text, line] : cases) {
        SCOPED_TRACE(line);
        {
            // The inner block ends this capture before the same text is logged again for the check
            // of stderr.
            platform::ConsoleCapture console;
            platform::Console::log(text);
            EXPECT_EQ(console.lines(), std::vector<std::string>{line});
        }
        testing::internal::CaptureStderr();
        platform::Console::log(text);
        // Exactly one line break follows, also for the text that brought its own.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), line + "\n");
    }
}
