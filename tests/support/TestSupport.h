#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "Platform/Core/RunLoop.h"

namespace kvttest {

// A fresh temporary folder, removed when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Base fixture: virtual main run loop bound to the test thread, a private data
// root with empty user defaults, the device back to a portrait tablet, and the
// shipped configuration loaded: the transport reaches only the hosts it lists,
// so no request of a test asks the machine's resolver.
class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    platform::RunLoop& loop() { return platform::RunLoop::main(); }
    const std::filesystem::path& dataRoot() const { return dataDir_->path(); }
    // The folder of the key that seals secrets, apart from the data root.
    std::filesystem::path keyFolder() const { return keyDir_->path() / "keys"; }
    // For a test whose own server is reached by its address (127.0.0.1):
    // hosts outside the list are reached too.
    static void reachUnlistedHosts();
    // Lets every task on every work queue finish and hands what they posted to
    // the main loop; completions may queue more, hence a few rounds. It waits
    // only by turning the loop, never blocked on a queue: a task may itself
    // wait for the main thread (a first request reads the user agent there).
    static bool settleBackgroundWork(int rounds = 3);

private:
    std::unique_ptr<TempDir> dataDir_;
    std::unique_ptr<TempDir> keyDir_;
    std::filesystem::path previousKeyFolder_;
};

// The wall-clock time that walks and fixtures start from, so that a schedule
// reads the same day and hour whenever the tests run (2023-11-14 22:13:20 UTC).
constexpr long long kFixedNow = 1700000000;
inline constexpr const char* kFixedNowText = "2023-11-14T22:13:20Z";

// Captured by a block that a client carries off the main thread: counts every
// copy of it let go of on another thread, as a view or a screen the block
// held would be destroyed there. Moved-from copies hold nothing and count not.
class OffMainDrops {
public:
    OffMainDrops() = default;
    OffMainDrops(const OffMainDrops&) = default;
    OffMainDrops(OffMainDrops&& other) noexcept : count_(other.count_), live_(std::exchange(other.live_, false)) {}
    OffMainDrops& operator=(const OffMainDrops&) = delete;
    ~OffMainDrops() {
        if (live_ && !platform::isMainThread()) ++*count_;
    }
    int count() const { return count_->load(); }

private:
    std::shared_ptr<std::atomic<int>> count_ = std::make_shared<std::atomic<int>>(0);
    bool live_ = true;
};

std::filesystem::path sourceDir();
// The build folder the tests were built in (the app and sample-server binaries).
std::filesystem::path binaryDir();

} // namespace kvttest
