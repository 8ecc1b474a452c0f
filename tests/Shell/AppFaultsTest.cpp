// The app binary facing faults: failures give a non-zero exit with one line
// saying why, a server that never stops paging is cut off, and the data
// folder belongs to one process at a time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "AppBinaryFixture.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Security/Keychain.h"

namespace shelltest {
namespace {

using AppFaultsTest = AppBinaryTest;

// Starts the app binary under failing requests, bad input, endless paging, a locked data folder
// and leftovers of earlier runs, then judges it by exit status, printed text, files and the sample
// server's request log. Runs made through runApp leave their result in status_, which the next run
// replaces, so each is checked before another starts. The bad-input test launches the binary
// itself because it needs standard output and standard error apart.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(AppFaultsTest, FailedRequestsExitNonZeroWithTheReason) {
    const std::string base = sampleServer().apiBase();
    struct Case {
        std::string arguments;
        std::string reason;
    };
    // The two modes word their failures differently: fetch gives the transport error or the HTTP
    // status, while api gives an error domain and code, so a 503 shows up there as -1011.
    const Case cases[] = {
        {"fetch " + base + "/test/hostile/truncated", "fetch: failed: NS URL Error"},
        {"fetch https://elsewhere.kvt.test:9/", "is not among the configured servers"},
        {"fetch " + base + "/test/status/404", "fetch: failed: HTTP status 404"},
        {"fetch " + base + "/test/status/500", "fetch: failed: HTTP status 500"},
        {"api GET test/hostile/nested-json", "api: failed: Error Domain=NSCocoaErrorDomain Code=3840"},
        {"api GET test/status/503", "api: failed: Error Domain=KVTNetworkingErrorDomain Code=-1011"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::string out = runApp(c.arguments, "/dev/null", /*withErrors=*/true);
        EXPECT_NE(WEXITSTATUS(status_), 0) << out;
        EXPECT_TRUE(contains(out, c.reason)) << out;
        // The second search starts one character past the first hit, so it finds only a repeat of
        // the reason.
        if (contains(c.reason, "NS URL Error")) {
            const auto first = out.find("NS URL Error");
            EXPECT_EQ(out.find("NS URL Error", first + 1), std::string::npos) << "the reason once\n" << out;
        }
    }
    // The same mode with a good address must succeed, which shows that the failures above come
    // from the addresses and not from the setup.
    std::string ok = runApp("fetch " + base + "/api/settings", "/dev/null", true);
    EXPECT_EQ(WEXITSTATUS(status_), 0) << ok;
}

// Bad input to the program: it stops at once with one line on standard error
// naming what is wrong, exit 2, and prints nothing that looks like an answer.
TEST_F(AppFaultsTest, BadInputIsRefusedWithOneLineAndNoAnswer) {
    struct Run {
        // Stays -1 when the pipe cannot be opened, a value that none of the cases expects.
        int status = -1;
        std::string out, err;
    };
    // Standard error goes to a file and standard output through the pipe, so one can be counted in
    // lines while the other must be empty. A folder, when given, becomes the working folder of the
    // command.
    auto run = [&](const std::string& arguments, const std::string& folder = "") {
        const auto errors = dataRoot() / "stderr.txt";
        std::string command = (folder.empty() ? "" : "cd " + folder + " && ") + kvttest::binaryDir().string() +
                              "/kvt-tablet --keys " + keyFolder().string() + " " + arguments + " </dev/null 2>" +
                              errors.string();
        Run r;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buf[4096];
            // Output is read to its end before pclose waits for the program; waiting first could
            // block both sides once the pipe is full.
            for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) r.out.append(buf, n);
            r.status = WEXITSTATUS(::pclose(pipe));
        }
        // Read only after pclose, when the program has finished writing. The next run overwrites
        // the file.
        r.err = platform::readFile(errors).value_or("");
        return r;
    };
    // Gives back the path, so a case can create its file in the middle of its argument text.
    auto write = [&](const std::string& name, const std::string& text) {
        auto file = dataRoot() / name;
        std::ofstream(file) << text;
        return file.string();
    };
    const std::string good = writeConfig();
    // A bundle path is read beside the configuration file.
    auto noBundle = nlohmann::json::parse(platform::readFile(good).value_or("{}"));
    // Everything else stays as in the good configuration, so the bundle alone can cause the
    // refusal.
    noBundle["http"]["caBundle"] = "nowhere.pem";
    const std::string data = " --data " + (dataRoot() / "app").string();
    const std::string missing = (dataRoot() / "missing.json").string();
    const std::string settings = " fetch " + sampleServer().apiBase() + "/api/settings";
    // A site that has no settings to give (a data folder of its own: one
    // remembers the servers it was used with).
    auto noSettings = nlohmann::json::parse(platform::readFile(good).value_or("{}"));
    noSettings["environments"]["PROD"]["api"] = sampleServer().apiBase() + "/test/status/500";
    const struct {
        std::string arguments;
        int status;
        std::string says; // the one line on standard error holds this
    } cases[] = {
        {"--config " + missing + data + settings, 2,
         "kvt-tablet: configuration " + missing + ": cannot read it: No such file or directory"},
        {"--config " + write("broken.json", "{\n  \"environments\": {},\n  oops\n}\n") + data + settings, 2,
         "not valid JSON at line 3, column 3"},
        {"--config " + write("list.json", "[]") + data + settings, 2, ": not a JSON object"},
        {"--config " + write("empty.json", "{}") + data + settings, 2, ": no api server in environments.PROD"},
        {"--config " + write("nobundle.json", noBundle.dump()) + data + settings, 2,
         "http.caBundle " + (dataRoot() / "nowhere.pem").string() + " cannot be read"},
        {"--config " + good + data + " api FROB api/settings", 2, "api: unknown method FROB"},
        {"--config " + good + " --data " + write("a-file", "") + "/sub" + settings, 1,
         "cannot create the folder " + (dataRoot() / "a-file" / "sub").string() + ": Not a directory"},
        {"--config " + good + data + " fetch " + sampleServer().apiBase() + "/test/hostile/truncated", 1, "fetch: failed:"},
        {"--config " + good + data + " api GET test/status/503", 1, "api: failed:"},
        {"--config " + good + data + " page id.9999999", 1, "page id.9999999: no page came back"},
        {"--config " + write("nosettings.json", noSettings.dump()) + " --data " + (dataRoot() / "app-nosettings").string() +
             " settings",
         1, "settings: no settings answer was applied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        Run r = run(c.arguments);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // Only refused input is held to a single line; a run that got as far as a request may log
        // more on standard error.
        if (c.status == 2) {
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
        EXPECT_EQ(r.out, "") << "nothing answer-like on standard output";
        // The settings fetch's own console line shows an absent answer as "(null)".
        if (c.says.rfind("settings:", 0) == 0) continue;
        for (const char* word : {"(null)", "Optional(", "null\n", "nil\n"}) EXPECT_EQ(r.err.find(word), std::string::npos) << word;
    }
    // Has to come before the run below, which does fetch the settings and would fill the log.
    EXPECT_TRUE(sampleServer().requestsTo("/api/settings").empty()) << "nothing was sent on bad input";

    // A data folder named without a slash is one in the working folder.
    Run bare = run("--config " + good + " --data bare" + settings, dataRoot().string());
    // The command changes to dataRoot() first, so the relative name must turn up as a folder
    // there, and the fetch must work as usual.
    EXPECT_EQ(bare.status, 0) << bare.err;
    EXPECT_NE(bare.out.find("Production"), std::string::npos) << bare.out;
    EXPECT_TRUE(std::filesystem::is_directory(dataRoot() / "bare"));
}

TEST_F(AppFaultsTest, PagingStopsAtTheGridsCountOrFailsAtABoundWhenTheServerNeverEnds) {
    auto& config = platform::Configuration::shared();
    config.set("environments.PROD.api", platform::Value(sampleServer().apiBase() + "/test/endless"));
    std::string out = runApp("page id.3100");
    EXPECT_NE(WEXITSTATUS(status_), 0) << out.substr(0, 2000);
    // The reason comes at the end of a long output, so a failure shows only the last 2000
    // characters.
    EXPECT_TRUE(contains(out, "stopped after 100 pages")) << out.substr(out.size() > 2000 ? out.size() - 2000 : 0);

    // Offers of more pages past the grid's own count are not followed (a
    // fresh data folder: the first run kept its server in the user defaults).
    std::filesystem::remove_all(dataRoot() / "app");
    config.set("environments.PROD.api", platform::Value(sampleServer().apiBase() + "/test/overpaging"));
    out = runApp("page id.3100");
    EXPECT_EQ(WEXITSTATUS(status_), 0) << out;
    auto at = out.find("grid of ");
    ASSERT_NE(at, std::string::npos) << out;
    // "grid of " is 8 characters long, so the number starts at at + 8, and stol stops at the first
    // character that is not a digit.
    const long total = std::stol(out.substr(at + 8));
    // With 36 products or fewer there would be a single page, and stopping at the count would
    // prove little.
    ASSERT_GT(total, 36);
    // Rounds up: 72 products give 107 / 36 = 2 pages, and 73 give 108 / 36 = 3.
    const long pages = (total + 35) / 36; // 36 products a page
    // The product count is that of full pages, not the grid's total: a total of 80 means 3 pages
    // and 108 products, as the last page is expected to come full too.
    EXPECT_TRUE(contains(out, "end of grid after " + std::to_string(pages) + " pages, " + std::to_string(pages * 36) +
                                  " products"))
        << out.substr(out.size() > 2000 ? out.size() - 2000 : 0);
}

TEST_F(AppFaultsTest, ASecondProcessOnTheDataFolderNamesTheHolderAndStops) {
    auto folder = dataRoot() / "app";
    // An empty text means the lock was taken. This test process is now the holder, which is why
    // the message below must carry its own process number.
    ASSERT_EQ(platform::DataFolderLock::acquire(folder), "");
    std::string out = runApp("fetch " + sampleServer().apiBase() + "/api/settings", "/dev/null", true);
    EXPECT_EQ(WEXITSTATUS(status_), 1);
    EXPECT_TRUE(contains(out, "is in use by process " + std::to_string(::getpid()))) << out;
    EXPECT_TRUE(sampleServer().requestsTo("/api/settings").empty()) << "it stopped before doing anything";
}

TEST_F(AppFaultsTest, TemporaryFilesOfAKilledRunAreSweptAtStart) {
    auto preferences = dataRoot() / "app" / "Library" / "Preferences";
    // No run has made the data folder yet, so the test creates the path itself.
    std::filesystem::create_directories(preferences);
    // Built from the real name of the defaults file, so the leftover matches what the app writes
    // even if that name changes.
    auto stale = preferences / (platform::UserDefaults::standardFile().filename().string() + ".tmp.999999.0");
    platform::writeFileAtomically(stale, "{\"BrowsePassword\": \"left behind\"}");
    // Only named like one: the app never made it.
    auto foreign = dataRoot() / "app" / "report.tmp.12.34";
    platform::writeFileAtomically(foreign, "the shopper's own");
    // The fetch merely makes the program start and end; the sweep happens on the way.
    runApp("fetch " + sampleServer().apiBase() + "/api/settings");
    EXPECT_EQ(WEXITSTATUS(status_), 0);
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(foreign));
}

TEST_F(AppFaultsTest, ADataFolderOfTheOlderLayoutKeepsItsSavedCredential) {
    // Older versions kept the key beside the keychain's store.
    auto store = dataRoot() / "app" / "Library" / "Keychains";
    // Saving from the test creates both the store and its key, the key in the separate key folder.
    ASSERT_EQ(platform::Keychain(store).set("Account", "shopper@kvt.test", "pw"), platform::KeychainStatus::Success);
    // Moving the key beside the store produces the older layout. The rename throws if there is no
    // key to move, so the test cannot pass on an empty setup.
    std::filesystem::rename(keyFolder() / "keychain.key", store / "keychain.key");
    runApp("fetch " + sampleServer().apiBase() + "/api/settings");
    EXPECT_EQ(WEXITSTATUS(status_), 0);
    // The run must take the key out of the store's folder, not just copy it.
    EXPECT_FALSE(std::filesystem::exists(store / "keychain.key"));
    // Reading the password back shows that the key was moved and still fits the store. A missing
    // entry reads as "-", which cannot equal the password.
    EXPECT_EQ(platform::Keychain(store).get("Account", "shopper@kvt.test").value_or("-"), "pw");
}

} // namespace
} // namespace shelltest
