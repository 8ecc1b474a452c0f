// The app binary as the run command starts it: it walks the start-up against
// the sample server and prints the screen.
#include <gtest/gtest.h>

#include <algorithm>

#include "Shell/AppMode.h"
#include "Shell/PushController.h"
#include "AppBinaryFixture.h"
#include "Platform/UI/Alerts.h"
#include "Platform/UI/FrontScreen.h"
#include "Platform/UI/Overlays.h"
#include "Platform/UI/RevealViewController.h"
#include "Platform/UI/ScreenDump.h"
#include "Platform/UI/TabBarController.h"
#include "Platform/UI/TableView.h"

namespace shelltest {
namespace {

using AppProgramTest = AppBinaryTest;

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
        {"row 999", false, false},  {"fly away", false, false}, {"   # nothing", true, false},
        {"type hello", false, false}, {"swipe up", false, false}, {"rotate sideways", false, false},
        {"tap", false, false},      {"quit", true, true}};
    for (const auto& [line, ok, quits] : steps) {
        auto result = appmode::runStep(line);
        EXPECT_EQ(result.ok, ok) << line;
        EXPECT_EQ(result.quit, quits) << line;
        EXPECT_EQ(result.message.find('\n'), std::string::npos) << "one line: " << result.message;
    }
    EXPECT_EQ(app->mTabBarController()->selectedIndex(), AppDelegate::kWatchTab);
}

TEST_F(AppProgramTest, TapFindsBarButtonsAndTabsByTheirNames) {
    auto app = launch();
    settleStartUp(app);
    auto missing = appmode::runStep("tap Nowhere At All 2");
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.message.find("\"Nowhere At All\" number 2"), std::string::npos) << missing.message;

    // The bar's menu button by what a person calls it, and back to the shop tab by name.
    EXPECT_TRUE(appmode::runStep("tap menu").ok);
    EXPECT_LT(app->slidemenuViewController()->frontViewPosition(), platform::FrontViewPosition::Left);
    EXPECT_TRUE(appmode::runStep("menu close").ok);
    EXPECT_TRUE(appmode::runStep("tap SHOP").ok);
    EXPECT_EQ(app->mTabBarController()->selectedIndex(), AppDelegate::kShopTab);
}

// A page that takes no touches refuses a tap on its links, and says so.
TEST_F(AppProgramTest, APageThatTakesNoTouchesRefusesItsLinks) {
    auto app = launch();
    settleStartUp(app);
    PushController::loadWebViewController(sampleServer().apiBase() + "/checkout/express");
    ASSERT_TRUE(appmode::runStep("wait \"Express Checkout\"").ok) << platform::describeScreen();
    auto page = platform::frontScreen();
    ASSERT_TRUE(page);
    auto links = platform::matchItems(platform::frontItems(), "Back to the bag");
    ASSERT_EQ(links.size(), 1u);
    page->view()->setUserInteractionEnabled(false);
    for (const char* step : {"link 0", "tap \"Back to the bag\""}) {
        auto refused = appmode::runStep(step);
        EXPECT_FALSE(refused.ok) << step;
        EXPECT_NE(refused.message.find("does not take the tap"), std::string::npos) << refused.message;
        EXPECT_EQ(refused.message.find('\n'), std::string::npos) << "one line: " << refused.message;
    }
    page->view()->setUserInteractionEnabled(true);
    EXPECT_TRUE(appmode::runStep("link 0").ok);
}

// Steps do what a person would: a text names one thing, hidden rows cannot be
// touched, a field empties, back goes back inside a web page, waits count seconds.
TEST_F(AppProgramTest, StepsDoWhatAPersonWouldAndRefuseWhatTheyCannot) {
    auto app = launch();
    settleStartUp(app);
    auto fails = [](const std::string& line, const std::string& says) {
        auto r = appmode::runStep(line);
        EXPECT_FALSE(r.ok) << line;
        EXPECT_NE(r.message.find(says), std::string::npos) << line << ": " << r.message;
        EXPECT_EQ(r.message.find('\n'), std::string::npos) << "one line: " << r.message;
    };
    auto runs = [](const std::string& line) {
        auto r = appmode::runStep(line);
        EXPECT_TRUE(r.ok) << line << ": " << r.message;
    };

    fails("wait -5", "seconds cannot be negative");
    runs("wait 0.5");

    // Two rows hold "Live": neither is tapped; the whole text is.
    runs("menu open");
    runs("menu tab WATCH");
    fails("tap live", "\"live\" is the whole text of nothing on MenuViewController and part of 2: \"KVT Live\", \"KVT2 Live\"");
    // With a count, the part names the Nth of them.
    fails("tap live 3", "nothing to tap named \"live\" number 3");
    runs("tap live 2");
    EXPECT_NE(platform::describeScreen().find("KVT2 Live"), std::string::npos) << platform::describeScreen();
    runs("menu open");
    runs("menu tab WATCH");
    // The HELP menu's debug row is there but hidden: no step reaches it.
    runs("menu tab HELP");
    fails("menu row 3", "no menu row 3 to tap");
    fails("tap Debug", "nothing to tap named \"Debug\"");
    EXPECT_EQ(platform::describeScreen().find("Debug"), std::string::npos) << platform::describeScreen();
    runs("menu close");

    // The field tapped last empties as when a person selects all and deletes.
    runs("tab ACCOUNT");
    runs("tap \"Email Address\"");
    runs("type shopper@kvt.test");
    auto field = platform::focusedField();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), "shopper@kvt.test");
    runs("clear");
    EXPECT_EQ(field->text(), "");
    runs("type other@kvt.test");
    EXPECT_EQ(field->text(), "other@kvt.test") << "typed anew, not after the old text";

    // A link followed inside the arcade's page, and back to the page before it.
    runs("tab ARCADE");
    ASSERT_TRUE(waitFor([] { return platform::describeScreen().find("text \"KVT Arcade\"") != std::string::npos; }));
    EXPECT_NE(platform::describeScreen().find("text \"Play today's games and collect points for the rewards store.\""),
              std::string::npos)
        << "the page's text under its title\n" << platform::describeScreen();
    runs("tap \"Whirlo Play\"");
    ASSERT_TRUE(waitFor([] { return platform::describeScreen().find("/Arcade/whirlo") != std::string::npos; }));
    runs("back");
    ASSERT_TRUE(waitFor([] { return platform::describeScreen().find("text \"KVT Arcade\"") != std::string::npos; }))
        << platform::describeScreen();
    fails("back", "nothing to go back from");

    // A page the server cannot give says so in a shopper's words.
    runs("tab SHOP");
    runs("open kvtapp://content/%2F..%2F..");
    EXPECT_NE(platform::describeScreen().find("(this page could not be loaded: there is nothing to show)"), std::string::npos)
        << platform::describeScreen();

    // An alert takes every touch: steps a finger would take behind it are
    // refused, looking and waiting go on, and once answered all work again.
    auto alert = std::make_shared<platform::AlertView>("Hold on", "One moment", std::weak_ptr<platform::AlertViewDelegate>(),
                                                       std::string("OK"));
    alert->show();
    for (const char* line : {"tab WATCH", "menu open", "row 0", "link 0", "back", "scroll", "scroll up", "swipe left",
                             "pull", "type abc", "enter", "clear", "pay close"}) {
        const std::string verb = std::string(line).substr(0, std::string(line).find(' '));
        fails(line, "nothing to " + verb + " on the alert \"Hold on\" (answer it first: tap \"OK\")");
    }
    for (const char* line : {"dump", "wait 0.5", "tags"}) runs(line);
    EXPECT_EQ(platform::AlertCenter::shared().top(), alert) << "still waiting for its answer";
    runs("tap OK");
    EXPECT_FALSE(platform::AlertCenter::shared().top());
    runs("tab WATCH");
}

// A popover takes the steps whose finger lands in it; a finger anywhere else
// closes it first, as a tap outside does on the tablet, and the step goes on
// with the screen behind it.
TEST_F(AppProgramTest, AFingerOutsideAPopoverClosesItFirst) {
    auto app = launch();
    settleStartUp(app);
    auto tabs = app->mTabBarController();
    auto reveal = app->slidemenuViewController();
    auto popoverUp = [] { return !platform::PopoverController::visiblePopovers().empty(); };
    auto shows = [](const std::string& text) { return platform::describeScreen().find(text) != std::string::npos; };
    struct Case {
        const char* step;
        bool ok;      // the step did what it says
        bool stillUp; // the channel menu is still up after it
        std::function<bool()> then;
    };
    const std::vector<Case> cases = {
        {"scroll", true, true, nullptr},                    // the menu's own list
        {"tap Nowhere At All", false, true, nullptr},       // names nothing anywhere: nothing is touched
        {"type abc", false, true, nullptr},                 // a key is no finger on the screen
        {"back", true, false, nullptr},
        {"tab SHOP", true, false, [&] { return tabs->selectedIndex() == AppDelegate::kShopTab; }},
        {"menu open", true, false, [&] { return reveal->frontViewPosition() < platform::FrontViewPosition::Left; }},
        {"tap \"KVT2 Live\"", true, false, [&] { return shows("WatchViewController \"KVT2 Live\""); }}, // in it
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(appmode::runStep("menu close").ok);
        ASSERT_TRUE(appmode::runStep("tab WATCH").ok);
        ASSERT_TRUE(waitFor([&] { return shows("button \"CHANNEL\""); })) << platform::describeScreen();
        ASSERT_TRUE(appmode::runStep("tap CHANNEL").ok);
        ASSERT_TRUE(popoverUp());
        auto r = appmode::runStep(c.step);
        EXPECT_EQ(r.ok, c.ok) << c.step << ": " << r.message;
        EXPECT_EQ(popoverUp(), c.stillUp) << c.step << "\n" << platform::describeScreen();
        if (c.then) {
            EXPECT_TRUE(c.then()) << c.step << "\n" << platform::describeScreen();
        }
        if (popoverUp()) {
            EXPECT_TRUE(appmode::runStep("back").ok);
        }
    }
}

// A row out of sight is scrolled into sight before the finger taps it.
TEST_F(AppProgramTest, ARowOutOfSightComesIntoSightBeforeItsTap) {
    auto app = launch();
    settleStartUp(app);
    ASSERT_TRUE(appmode::runStep("tab WATCH").ok);
    ASSERT_TRUE(appmode::runStep("wait \"On Air Now\"").ok) << platform::describeScreen();
    std::function<std::shared_ptr<platform::TableView>(const std::shared_ptr<platform::View>&)> firstTable =
        [&](const std::shared_ptr<platform::View>& v) -> std::shared_ptr<platform::TableView> {
        if (auto t = std::dynamic_pointer_cast<platform::TableView>(v); t && !t->isHidden()) return t;
        for (const auto& sub : v->subviews())
            if (auto t = firstTable(sub)) return t;
        return nullptr;
    };
    auto table = firstTable(platform::frontScreen()->view());
    ASSERT_TRUE(table);
    const auto row = platform::IndexPath::forRow(12, 0);
    auto inSight = [&] {
        auto visible = table->indexPathsForVisibleRows();
        return std::find(visible.begin(), visible.end(), row) != visible.end();
    };
    ASSERT_FALSE(inSight()) << platform::describeScreen();
    EXPECT_TRUE(appmode::runStep("row 12").ok);
    EXPECT_TRUE(inSight()) << platform::describeScreen();
    EXPECT_EQ(table->indexPathForSelectedRow(), row);
}

TEST_F(AppProgramTest, HelpListsEveryModeOptionAndStepAndAWrongArgumentFails) {
    std::string help = runApp("--help");
    EXPECT_EQ(WEXITSTATUS(status_), 0) << help;
    for (const char* word : {"fetch", "api", "settings", "page", "product", "--config", "--data", "--url", "--notification",
                             "--universal-link", "--script", "--journal", "  tap TEXT [N]", "  type TEXT", "  back ",
                             "  scroll [up|down] [TEXT]", "one screen further", "first closes it", "  swipe left|right",
                             "  rotate portrait|landscape", "  pull ", "  tab N|NAME",
                             "  menu ", "  row N [SECTION]", "  links ", "  link N", "  open URL", "  wait SECONDS",
                             "  dump ", "  tags ", "  quit "})
        EXPECT_NE(help.find(word), std::string::npos) << word << "\n" << help;
    runApp("--url");
    EXPECT_NE(WEXITSTATUS(status_), 0) << "an option without its value";
    runApp("--url kvtapp://shop --universal-link https://www.kvt.test/shop");
    EXPECT_NE(WEXITSTATUS(status_), 0) << "two ways to launch at once";
}

TEST_F(AppProgramTest, ReadsStepsFromAPipeAndGoesOnAfterAStepThatFindsNothing) {
    auto steps = dataRoot() / "steps.txt";
    std::ofstream(steps) << "tap No Such Button\ntap menu\ndump\ntags\ntags\n";
    auto journal = dataRoot() / "journal.jsonl";
    std::string screen = runApp("--journal " + journal.string(), steps.string());
    EXPECT_EQ(WEXITSTATUS(status_), 1) << screen;
    EXPECT_NE(screen.find("! nothing to tap named \"No Such Button\""), std::string::npos) << screen;
    EXPECT_NE(screen.find("== tap menu ==\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("RevealViewController front=LeftSide"), std::string::npos) << screen;
    EXPECT_NE(screen.find("== dump ==\n"), std::string::npos) << screen;

    // What the start-up and the menu sent, once; then nothing new.
    auto first = screen.find("tags since the last tags: ");
    ASSERT_NE(first, std::string::npos) << screen;
    EXPECT_NE(screen.find("  tagmanager push {", first), std::string::npos) << screen;
    auto second = screen.find("tags since the last tags: ", first + 1);
    ASSERT_NE(second, std::string::npos) << screen;
    EXPECT_LT(std::stoul(screen.substr(second + 26)), std::stoul(screen.substr(first + 26))) << "only what is new";
    std::ifstream in(journal);
    std::size_t lines = 0;
    for (std::string line; std::getline(in, line); ++lines) {
        auto record = nlohmann::json::parse(line, nullptr, false);
        ASSERT_TRUE(record.is_object() && record.contains("service")) << line;
    }
    EXPECT_GT(lines, 5u) << "the run's analytics, as JSON lines";
}

} // namespace
} // namespace shelltest
