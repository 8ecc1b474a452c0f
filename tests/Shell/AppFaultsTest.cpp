// The app binary facing faults: failures give a non-zero exit with one line
// saying why, a server that never stops paging is cut off, and the data
// folder belongs to one process at a time.
#include <gtest/gtest.h>

#include <unistd.h>

#include "AppBinaryFixture.h"
#include "Platform/Core/Paths.h"

namespace shelltest {
namespace {

using AppFaultsTest = AppBinaryTest;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(AppFaultsTest, FailedRequestsExitNonZeroWithTheReason) {
    const std::string base = sampleServer().apiBase();
    struct Case {
        std::string arguments;
        std::string reason;
    };
    const Case cases[] = {
        {"fetch " + base + "/test/hostile/truncated", "fetch: failed: NS URL Error"},
        {"fetch https://elsewhere.kvt.test:9/", "is not among the configured servers"},
        {"api GET test/hostile/nested-json", "api: failed: Error Domain=NSCocoaErrorDomain Code=3840"},
        {"api GET test/status/503", "api: failed: Error Domain=KVTNetworkingErrorDomain Code=-1011"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::string out = runApp(c.arguments, "/dev/null", /*withErrors=*/true);
        EXPECT_NE(WEXITSTATUS(status_), 0) << out;
        EXPECT_TRUE(contains(out, c.reason)) << out;
    }
    std::string ok = runApp("fetch " + base + "/api/settings", "/dev/null", true);
    EXPECT_EQ(WEXITSTATUS(status_), 0) << ok;
}

TEST_F(AppFaultsTest, PagingStopsAtABoundWhenTheServerNeverEnds) {
    platform::Configuration::shared().set("environments.PROD.api",
                                          platform::Value(sampleServer().apiBase() + "/test/endless"));
    std::string out = runApp("page id.3100");
    EXPECT_EQ(WEXITSTATUS(status_), 0) << out.substr(0, 2000);
    EXPECT_TRUE(contains(out, "stopped after 100 pages")) << out.substr(out.size() > 2000 ? out.size() - 2000 : 0);
}

TEST_F(AppFaultsTest, ASecondProcessOnTheDataFolderNamesTheHolderAndStops) {
    auto folder = dataRoot() / "app";
    ASSERT_EQ(platform::DataFolderLock::acquire(folder), "");
    std::string out = runApp("fetch " + sampleServer().apiBase() + "/api/settings", "/dev/null", true);
    EXPECT_EQ(WEXITSTATUS(status_), 1);
    EXPECT_TRUE(contains(out, "is in use by process " + std::to_string(::getpid()))) << out;
    EXPECT_TRUE(sampleServer().requestsTo("/api/settings").empty()) << "it stopped before doing anything";
}

TEST_F(AppFaultsTest, TemporaryFilesOfAKilledRunAreSweptAtStart) {
    auto preferences = dataRoot() / "app" / "Library" / "Preferences";
    std::filesystem::create_directories(preferences);
    auto stale = preferences / "defaults.json.tmp.999999.0";
    platform::writeFileAtomically(stale, "{\"BrowsePassword\": \"left behind\"}");
    runApp("fetch " + sampleServer().apiBase() + "/api/settings");
    EXPECT_EQ(WEXITSTATUS(status_), 0);
    EXPECT_FALSE(std::filesystem::exists(stale));
}

} // namespace
} // namespace shelltest
