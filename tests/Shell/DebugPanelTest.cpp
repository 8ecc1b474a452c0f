// The hidden debug panel, opened with the configured access code: the
// environment switch, the preview date and A/B id on the page-layout URLs,
// the copies, the URL screen and the parsed settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "Foundation/KVTFacadeAppSettings.h"
#include "Platform/Core/Configuration.h"
#include "Platform/UI/Alerts.h"
#include "Platform/UI/SystemServices.h"
#include "Shell/AppSettingsViewController.h"
#include "Shell/DetailMenuTableViewController.h"
#include "Shell/EnvironmentTableViewController.h"
#include "Shell/GoToWebViewController.h"
#include "Shell/MenuViewController.h"
#include "Shell/MenuViewHelper.h"
#include "Shell/SettingsTableViewController.h"
#include "Shell/WebViewController.h"
#include "ShellFixture.h"

namespace shelltest {
namespace {

using platform::IndexPath;
using platform::Value;

// Drives the debug panel by the taps a user would make and checks what its rows change. SetUp sets
// the access code before the launch; openPanel() enters it, opens the menu and HELP and taps the
// debug row, which leaves the panel on top of the first tab. The tests then tap rows and look at
// the stored settings, the DidSelectHomeOnTabBar notifications and the sample server's log.
// Reloads run asynchronously, so the tests wait for a matching request and drain the network
// before the next step.
class DebugPanelTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        platform::Configuration::shared().set("debugPanelAccessCode", Value("K7v2Q9x1"));
        platform::AlertCenter::shared().clear();
        app = launch();
        settleStartUp(app);
    }

    std::shared_ptr<platform::NavigationController> shopNav() {
        return std::dynamic_pointer_cast<platform::NavigationController>(app->mTabBarController()->viewControllers()[0]);
    }
    // The code typed as a search term turns the debug row on; the HELP menu opens the panel.
    std::shared_ptr<AppSettingsViewController> openPanel() {
        EXPECT_TRUE(MenuViewHelper::isValidCode(std::string("K7v2Q9x1")));
        auto reveal = app->slidemenuViewController();
        reveal->rightRevealToggle(false);
        auto menu = std::dynamic_pointer_cast<MenuViewController>(reveal->rightViewController());
        menu->tabBar()->simulateTapOnRow(IndexPath::forRow(5, 0));
        auto help = std::dynamic_pointer_cast<DetailMenuTableViewController>(menu->selectedViewController());
        // The debug row is the last entry of the HELP table, so its index is the entry count less
        // one: row 7 of 8 entries. The check below is on the cell's hidden state, which entering
        // the code has switched off.
        auto debugRow = IndexPath::forRow(static_cast<long>(help->mTableData().size()) - 1, 0);
        EXPECT_FALSE(help->tableView()->cellForRow(debugRow)->isHidden());
        help->tableView()->simulateTapOnRow(debugRow);
        return std::dynamic_pointer_cast<AppSettingsViewController>(shopNav()->topViewController());
    }
    // Takes the section first, while IndexPath::forRow takes the row first: detail(panel, 1, 0)
    // reads the first row of section 1. A cell without a detail label gives an empty text.
    std::string detail(AppSettingsViewController& panel, long section, long row) {
        auto label = panel.settingsTableView()->cellForRow(IndexPath::forRow(row, section))->detailTextLabel();
        return label ? label->text() : "";
    }
    // Home-page requests the sample server saw on the host.
    std::vector<std::string> homeRequests(const std::string& host) {
        std::vector<std::string> out;
        for (const auto& r : sampleServer().requestLog()) {
            const std::string target = r.value("target", "");
            // Both tests are prefix matches: the host may carry a port after the name, and the
            // target keeps its query, which callers search for parameters.
            if (r.value("host", "").rfind(host, 0) == 0 && target.rfind("/api/page-layout/", 0) == 0) out.push_back(target);
        }
        return out;
    }
    // Whether one of the home-page requests after the first `since` matches:
    // requests sent one after another may reach the server in either order.
    bool homeRequestSince(const std::string& host, std::size_t since, const std::function<bool(const std::string&)>& match) {
        // The start is capped at the list's length, so a count larger than the log, say 3 with 2
        // requests, searches an empty range and gives false.
        auto list = homeRequests(host);
        return std::any_of(list.begin() + static_cast<long>(std::min(since, list.size())), list.end(), match);
    }

    std::shared_ptr<AppDelegate> app;
};

TEST_F(DebugPanelTest, WithoutAConfiguredCodeNoTextOpensThePanel) {
    // Changed after the launch, so the check has to follow the configuration as it is at the call:
    // the code that SetUp stored is among the texts refused.
    platform::Configuration::shared().set("debugPanelAccessCode", Value(""));
    for (const char* text : {"", "K7v2Q9x1", "00000000"}) EXPECT_FALSE(MenuViewHelper::isValidCode(std::string(text)));
    EXPECT_FALSE(MenuViewHelper::shouldShowDebugPanel());
}

TEST_F(DebugPanelTest, TheEnvironmentSwitchChangesTheServersAndReloadsTheHomePage) {
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    EXPECT_FALSE(app->slidemenuViewController()->frontViewPosition() != platform::FrontViewPosition::Left);
    EXPECT_EQ(panel->settingsTableView()->numberOfRows(0), 4);
    EXPECT_EQ(panel->settingsTableView()->numberOfRows(1), 9);
    EXPECT_EQ(detail(*panel, 1, 0), "PROD");
    EXPECT_EQ(detail(*panel, 1, 1), KVTFacadeAppSettings::versionLabel());
    EXPECT_EQ(detail(*panel, 0, 3), "Click To Fetch");

    panel->settingsTableView()->simulateTapOnRow(IndexPath::forRow(0, 1));
    auto list = std::dynamic_pointer_cast<EnvironmentTableViewController>(shopNav()->topViewController());
    ASSERT_TRUE(list);
    // Reads the table afresh at each call, so it can be used again after the switch. Section 0
    // holds the current environment and section 1 the others.
    auto names = [&] {
        std::vector<std::string> out;
        auto table = list->environmentTableView();
        out.push_back(table->cellForRow(IndexPath::forRow(0, 0))->textLabel()->text());
        for (long r = 0; r < table->numberOfRows(1); ++r) out.push_back(table->cellForRow(IndexPath::forRow(r, 1))->textLabel()->text());
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"PROD", "QA1", "QA4", "ALPHA", "LOCAL", "LAB"}));
    EXPECT_FALSE(list->environmentTableView()->simulateTapOnRow(IndexPath::forRow(0, 0))) << "the current one is not chosen";

    platform::NotificationRecorder notifications;
    // Row 4 of section 1 is LAB, as the rows are QA1, QA4, ALPHA, LOCAL, LAB. After the tap LAB
    // and PROD have changed places and the rest keep their order.
    ASSERT_TRUE(list->environmentTableView()->simulateTapOnRow(IndexPath::forRow(4, 1)));
    const std::string lab = platform::Configuration::shared().string("environments.LAB.api");
    EXPECT_EQ(URLManager::sharedInstance().apiserver(), lab);
    EXPECT_EQ(names(), (std::vector<std::string>{"LAB", "QA1", "QA4", "ALPHA", "LOCAL", "PROD"}));
    EXPECT_EQ(notifications.count("DidSelectHomeOnTabBar"), 1u);
    // The notification alone would not show which server is used, so the test waits for a
    // home-page request on the LAB host.
    ASSERT_TRUE(waitFor([&] { return !homeRequests("www.kvtlab.test").empty(); })) << "the home page comes from LAB";
    drainNetwork();

    // The detail of one environment: its two base URLs.
    list->environmentTableView()->simulateAccessoryTap(IndexPath::forRow(0, 0));
    auto detailScreen = std::dynamic_pointer_cast<EnvironmentDetailViewController>(shopNav()->topViewController());
    ASSERT_TRUE(detailScreen);
    // LAB is now the current environment in section 0. Its accessory opens the detail although a
    // tap on the current row chooses nothing.
    EXPECT_EQ(detailScreen->serverToDisplay(), "LAB");
    EXPECT_EQ(detailScreen->tableView()->cellForRow(IndexPath::forRow(0, 0))->textLabel()->text(),
              "BrowseServer:\n" + platform::Configuration::shared().string("environments.LAB.browse") + "\nAPIServer:\n" + lab);
}

TEST_F(DebugPanelTest, PreviewDateAndABIdGoOnThePageLayoutURLs) {
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    const std::string host = "www.kvt.test";
    platform::NotificationRecorder notifications;

    // The preview date picked in the picker.
    std::size_t sent = homeRequests(host).size();
    panel->settingsTableView()->simulateTapOnRow(IndexPath::forRow(0, 0));
    auto picker = std::dynamic_pointer_cast<DateTimePickerViewController>(panel->presentedViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->minuteStep(), 1);
    // The picked date must come back in the same text it was parsed from: 3 without a leading
    // zero, 05 with one.
    auto date = parsePreviewDate("3/05/2031 09:30");
    ASSERT_TRUE(date);
    picker->pick(*date);
    EXPECT_EQ(KVTFacadeAppSettings::getPreviewDate(), "3/05/2031 09:30");
    EXPECT_EQ(detail(*panel, 0, 0), "3/05/2031 09:30");
    EXPECT_FALSE(panel->presentedViewController());
    EXPECT_EQ(notifications.count("DidSelectHomeOnTabBar"), 1u);
    // In the query the space becomes %20 while the slashes and the colon stay as they are.
    ASSERT_TRUE(waitFor([&] {
        return homeRequestSince(host, sent, [](const std::string& target) {
            return target.find("preview_dt=3/05/2031%2009:30") != std::string::npos;
        });
    })) << (homeRequests(host).empty() ? "" : homeRequests(host).back());
    drainNetwork();

    // Opening the picker again starts at the stored date.
    panel->settingsTableView()->simulateTapOnRow(IndexPath::forRow(0, 0));
    // The pointer from the first opening is used again, so the stored date must show up in that
    // same picker.
    EXPECT_EQ(picker->date(), *date);
    picker->reset();
    EXPECT_EQ(KVTFacadeAppSettings::getPreviewDate(), "");

    // The A/B sheet: a digit stores it, Cancel changes nothing, Reset empties it.
    // The reset's reload may still be on its way.
    sent = homeRequests(host).size();
    auto& alerts = platform::AlertCenter::shared();
    panel->settingsTableView()->simulateTapOnRow(IndexPath::forRow(1, 0));
    ASSERT_TRUE(alerts.top());
    EXPECT_EQ(alerts.top()->alertTitle(), "Pick AB Code");
    ASSERT_TRUE(alerts.tapButton("7"));
    EXPECT_EQ(KVTFacadeAppSettings::getABTestID(), "7");
    EXPECT_EQ(detail(*panel, 0, 1), "7");
    // The second condition matters as much as the first: a 7 together with a preview date would
    // mean that the reset had not reached the URL. A late reload from the reset has no ab_cd=7 and
    // cannot match.
    ASSERT_TRUE(waitFor([&] {
        return homeRequestSince(host, sent, [](const std::string& target) {
            return target.find("ab_cd=7") != std::string::npos && target.find("preview_dt") == std::string::npos;
        });
    }));
    drainNetwork();
    // Taken after the drain; Cancel must leave both this count and the stored 7 alone.
    const std::size_t posted = notifications.count("DidSelectHomeOnTabBar");
    panel->settingsTableView()->simulateTapOnRow(IndexPath::forRow(1, 0));
    alerts.tapButton("Cancel");
    EXPECT_EQ(KVTFacadeAppSettings::getABTestID(), "7");
    EXPECT_EQ(notifications.count("DidSelectHomeOnTabBar"), posted);
    panel->settingsTableView()->simulateTapOnRow(IndexPath::forRow(1, 0));
    alerts.tapButton("Reset");
    EXPECT_EQ(KVTFacadeAppSettings::getABTestID(), "");

    // A typed site path opens in the web page screen with the debug parameters.
    KVTFacadeAppSettings::setABTestID("4");
    panel->settingsTableView()->simulateTapOnRow(IndexPath::forRow(6, 1));
    auto urlScreen = std::dynamic_pointer_cast<GoToWebViewController>(shopNav()->topViewController());
    ASSERT_TRUE(urlScreen);
    auto field = urlScreen->textField();
    ASSERT_TRUE(field->simulateBeginEditing());
    field->setText("");
    field->simulateReturn();
    EXPECT_EQ(shopNav()->topViewController(), urlScreen) << "an empty text opens nothing";
    EXPECT_EQ(platform::UserDefaults::standard().string("DebugUrl"), "");
    ASSERT_TRUE(field->simulateBeginEditing());
    field->setText("content/about-kvt");
    field->simulateReturn();
    auto page = std::dynamic_pointer_cast<WebViewController>(shopNav()->topViewController());
    ASSERT_TRUE(page);
    // The opened address is the API server, a slash and the typed path, plus ab_cd=4; no preview
    // date follows because it was reset. DebugUrl keeps the text as typed, without server or
    // parameters.
    EXPECT_EQ(page->mURL().value_or(""), URLManager::sharedInstance().apiserver().value_or("") + "/content/about-kvt?ab_cd=4");
    EXPECT_EQ(platform::UserDefaults::standard().string("DebugUrl"), "content/about-kvt");
}

TEST_F(DebugPanelTest, CopiesTheDeviceTokenAndListsTheParsedSettings) {
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    auto& alerts = platform::AlertCenter::shared();
    // 19 characters are refused and 20 are copied. The short token goes first, while the
    // pasteboard still has no value; after a copy that check would not work.
    KVTFacadePushSettings::setDeviceToken(std::string(19, 'a'));
    panel->settingsTableView()->simulateTapOnRow(IndexPath::forRow(5, 1));
    EXPECT_FALSE(platform::Pasteboard::general().string().has_value());
    EXPECT_FALSE(alerts.top());
    KVTFacadePushSettings::setDeviceToken(std::string(20, 'b'));
    panel->settingsTableView()->simulateTapOnRow(IndexPath::forRow(5, 1));
    EXPECT_EQ(platform::Pasteboard::general().string(), std::string(20, 'b'));
    ASSERT_TRUE(alerts.top());
    EXPECT_EQ(alerts.top()->alertTitle(), "Device Token Copied to Clipboard");
    alerts.tapButton("Ok");

    panel->settingsTableView()->simulateTapOnRow(IndexPath::forRow(7, 1));
    auto settings = std::dynamic_pointer_cast<SettingsTableViewController>(shopNav()->topViewController());
    ASSERT_TRUE(settings);
    // Entries are checked by position: the value is in link, the label in name, and the table
    // shows one row for each of the 17.
    ASSERT_EQ(settings->mTableData().size(), 17u);
    EXPECT_EQ(settings->mTableData()[5].link, "true");
    EXPECT_EQ(settings->mTableData()[11].link, "640 \u00d7 1136 pixels");
    EXPECT_EQ(settings->mTableData().back().name, "UserAgent");
    EXPECT_EQ(settings->tableView()->numberOfRows(0), 17);
}

} // namespace
} // namespace shelltest
