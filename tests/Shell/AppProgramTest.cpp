// The app binary as the run command starts it: it walks the start-up against
// the sample server and prints the screen.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include <nlohmann/json.hpp>

#include "Platform/Core/Configuration.h"
#include "Platform/Core/ValueJson.h"
#include "Shell/AppMode.h"
#include "ShellFixture.h"

namespace shelltest {
namespace {

class AppProgramTest : public ShellTest {
protected:
    // The shipped configuration pointed at the in-process sample server.
    std::string writeConfig() {
        std::ifstream in(kvttest::sourceDir() / "config" / "app.json");
        nlohmann::json json = nlohmann::json::parse(in);
        auto& config = platform::Configuration::shared();
        for (const char* path : {"environments", "imageServers"}) json[path] = platform::toJson(config.value(path));
        json["http"]["resolve"] = platform::toJson(config.value("http.resolve"));
        json["http"]["caBundle"] = sampleServer().caFile().string();
        auto file = dataRoot() / "app.json";
        std::ofstream(file) << json.dump(2);
        return file.string();
    }

    std::string runApp(const std::string& arguments) {
        std::string binary = std::string(KVT_TEST_BINARY_DIR) + "/kvt-tablet";
        EXPECT_EQ(::access(binary.c_str(), X_OK), 0) << binary;
        std::string command = binary + " --config " + writeConfig() + " --data " + (dataRoot() / "app").string() + " " +
                              arguments + " </dev/null 2>/dev/null";
        std::string output;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buf[4096];
            for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) output.append(buf, n);
            status_ = ::pclose(pipe);
        }
        return output;
    }

    int status_ = -1;
};

TEST_F(AppProgramTest, WalksTheStartUpAndShowsTheHomePageOnShop) {
    std::string screen = runApp("");
    EXPECT_EQ(status_, 0) << screen;
    EXPECT_NE(screen.find("== after start-up =="), std::string::npos) << screen;
    for (const char* tab : {"tab 0 \"SHOP\" [selected]", "tab 1 \"WATCH\"", "tab 2 \"ARCADE\"", "tab 3 \"BAG\"",
                            "tab 4 \"ACCOUNT\""})
        EXPECT_NE(screen.find(tab), std::string::npos) << tab << "\n" << screen;
    EXPECT_NE(screen.find("1. LayoutViewController screen=\"Home\""), std::string::npos) << screen;
    EXPECT_FALSE(sampleServer().requestsTo("/api/page-layout/Home").empty()) << "the home page came from the server";
}

TEST_F(AppProgramTest, FollowsAScriptAndLaunchesFromAReminder) {
    auto script = dataRoot() / "walk.txt";
    std::ofstream(script) << "tab ARCADE\n# a comment\nmenu open\ntab 9\nquit\ntab BAG\n";
    std::string screen = runApp("--notification '{\"ChannelName\":\"KVT2\"}' --script " + script.string());
    EXPECT_NE(WEXITSTATUS(status_), 0) << "a step that is not one fails the run";
    EXPECT_NE(screen.find("WatchViewController \"KVT2 Live\""), std::string::npos) << screen;
    EXPECT_NE(screen.find("== tab ARCADE ==\n"), std::string::npos);
    EXPECT_NE(screen.find("/Arcade"), std::string::npos);
    EXPECT_NE(screen.find("RevealViewController front=LeftSide"), std::string::npos) << "the menu opened";
    EXPECT_EQ(screen.find("== tab BAG =="), std::string::npos) << "nothing after quit";
}

TEST_F(AppProgramTest, StepsOfAScript) {
    auto app = launch();
    settleStartUp(app);
    const std::vector<std::tuple<std::string, bool, bool>> steps = {
        // line, accepted, quits
        {"tab watch", true, false}, {"tab 7", false, false},   {"menu sideways", false, false},
        {"row 0", false, false},    {"fly away", false, false}, {"   # nothing", true, false},
        {"quit", true, true}};
    for (const auto& [line, ok, quits] : steps) {
        auto result = appmode::runStep(line);
        EXPECT_EQ(result.ok, ok) << line;
        EXPECT_EQ(result.quit, quits) << line;
    }
    EXPECT_EQ(app->mTabBarController()->selectedIndex(), AppDelegate::kWatchTab);
}

} // namespace
} // namespace shelltest
