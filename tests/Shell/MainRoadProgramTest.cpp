// The shipped walk of the main road, run through the app binary against the
// sample server: every screen of it says what a shopper sees there.
#include <gtest/gtest.h>

#include <fstream>

#include "AppBinaryFixture.h"

namespace shelltest {
namespace {

using MainRoadProgramTest = AppBinaryTest;

// The script is handed to the app binary in one piece, and the checks then work on the text it
// printed. Run-wide checks come first, on the exit code and failure markers. Next come the
// fragments expected on the screen after each step, and last a look at the server's request log.
TEST_F(MainRoadProgramTest, TheShippedWalkShowsEachScreen) {
    std::ifstream in(kvttest::sourceDir() / "scripts" / "main-road.steps");
    std::string steps;
    // getline drops the newline, so it is put back; the last step ends in one even when the file
    // does not.
    for (std::string line; std::getline(in, line);) steps += line + "\n";

    std::string out = runSteps(steps);
    EXPECT_EQ(WEXITSTATUS(status_), 0) << out;
    // The leading newline ties the marker to the start of a line, so an exclamation mark inside a
    // screen's text is not taken for a failed step.
    EXPECT_EQ(out.find("\n! "), std::string::npos) << "no step failed\n" << out;
    EXPECT_EQ(out.find("step limit"), std::string::npos) << out;
    // "back" stands twice with different fragments, so a step's text alone does not say which
    // screen is meant.
    expectScreens(out, {
        {"after start-up", {"tab 0 \"SHOP\" [selected]", "1. LayoutViewController screen=\"Home\""}},
        {"menu open", {"right panel (shown)", "row \"Jewelry\"", "row \"Health & Fitness\""}},
        {"tap Jewelry", {"LayoutViewController \"Jewelry\"", "row \"Rings\""}},
        {"tap Rings", {"ProductCollectionViewController \"Rings\"", "row \"Bands\""}},
        {"wait \"Luxe Velvet Band\"",
         {"ProductCollectionViewController \"Bands\"", "right panel (hidden)", "(14 Products)", "Luxe Velvet Band | $278.95"}},
        {"wait PDPViewController", {"PDPViewController screen=\"K100001\"", "text \"Luxe Velvet Band\""}},
        {"back", {"4. ProductCollectionViewController \"Bands\"", "(14 Products)"}},
        {"tap \"Today's points\"",
         {"WebViewController url=" + sampleServer().apiBase() + "/Arcade", "Alert \"Play again tomorrow\" [0:Ok]"}},
        {"tap Ok", {"tab 2 \"ARCADE\" [selected]"}},
        {"wait \"Heritage Stoneware Band\"",
         {"tab 2 \"ARCADE\" [selected]", "PDPViewController screen=\"K100012\"", "/products/slug/K100012"}},
        {"tap inbox", {"tab 4 \"ACCOUNT\" [selected]", "2. InboxViewController"}},
        {"back", {"1. AccountViewController", "row \"Sign In\""}},
        {"enter", {"5. AppSettingsViewController", "row \"Environment | PROD\"",
                   "Alert \"\" \"Please reload app after change\" [0:OK]"}},
    });
    auto screens = screensByStep(out);
    for (const auto& [step, screen] : screens) {
        // Both spellings occur: the web page's alert has an "Ok" button, the settings alert "OK".
        if (step == "tap Ok" || step == "tap OK") {
            EXPECT_EQ(screen.find("Alert "), std::string::npos) << "the alert was answered\n" << screen;
        }
    }
    // The printed rows cannot tell where they came from; the request log can.
    EXPECT_FALSE(sampleServer().requestsTo("/api/page-layout/id.1100").empty()) << "the Rings grid came from the server";
}

} // namespace
} // namespace shelltest
