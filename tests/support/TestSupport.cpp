/*
 * Gives each platform test a fresh state and clears it away afterwards. SetUp points process-wide
 * state, such as the key folder, the main run loop and the data root, at two temporary folders and
 * the shipped configuration. TearDown drains the background work first and removes the folders
 * after that. Because this state belongs to the process, fixtures cannot overlap within one.
 */
#include "support/TestSupport.h"

#include <atomic>
#include <cstdlib>
#include <random>
#include <unistd.h>

#include "Platform/Core/Configuration.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/Queues.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Net/HTTP.h"
#include "Platform/Security/SealedFile.h"
#include "Platform/UI/UIState.h"

namespace kvttest {

namespace fs = std::filesystem;

TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    // The process id separates test processes running side by side, and the atomic counter
    // separates folders within one.
    path_ = fs::temp_directory_path() /
            ("kvt-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + std::to_string(rd()));
    fs::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    // With an error code a failed removal does not throw out of the destructor.
    fs::remove_all(path_, ec);
}

fs::path sourceDir() { return fs::path(KVT_SOURCE_DIR); }
fs::path binaryDir() { return fs::path(KVT_TEST_BINARY_DIR); }

void PlatformTest::SetUp() {
    dataDir_ = std::make_unique<TempDir>();
    keyDir_ = std::make_unique<TempDir>();
    // Kept so that TearDown can put back the folder that was set before the test.
    previousKeyFolder_ = platform::SecretKey::folder();
    platform::SecretKey::setFolder(keyDir_->path() / "keys");
    platform::RunLoop::resetMain(platform::RunLoop::ClockKind::Virtual);
    platform::Paths::setDataRoot(dataDir_->path());
    platform::UserDefaults::resetStandard(dataDir_->path() / "defaults.json");
    platform::Device::current().reset();
    platform::Bundle::clearOverrides();
    platform::Configuration::shared().load(sourceDir() / "config" / "app.json");
    platform::HTTPTransport::configureFromConfiguration();
    platform::resetUIState();
}

void PlatformTest::reachUnlistedHosts() {
    platform::Configuration::shared().set("http.onlyListedHosts", platform::Value(false));
    // The changed setting is handed to the transport by configuring it again.
    platform::HTTPTransport::configureFromConfiguration();
}

bool PlatformTest::settleBackgroundWork(int rounds) {
    auto& loop = platform::RunLoop::main();
    for (int round = 0; round < rounds; ++round) {
        if (!loop.runUntil(
                [] { return platform::WorkQueue::outstandingEverywhere() + platform::WorkQueue::upkeepOutstanding() == 0; },
                60.0))
            return false;
        loop.runUntilIdle();
    }
    return true;
}

void PlatformTest::TearDown() {
    platform::RunLoop::main().runUntilIdle();
    platform::resetUIState();
    // Work the test or its tear-down started ends on this test's loop: a task
    // waiting for a loop that the next test has replaced would wait forever.
    EXPECT_TRUE(settleBackgroundWork()) << "background work still running after a minute";
    dataDir_.reset();
    // The key folder is switched back before the temporary one is deleted, so the setting does not
    // name a removed folder.
    platform::SecretKey::setFolder(previousKeyFolder_);
    keyDir_.reset();
}

} // namespace kvttest
