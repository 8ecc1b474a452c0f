// The inbox with the marketing service's campaigns: the unread badge, the
// screen on the ACCOUNT tab, what a tapped message does and how it is tagged.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/Core/ValueJson.h"
#include "Platform/Services/MarketingService.h"
#include "Platform/Services/TagManager.h"
#include "Product/PDPViewController.h"
#include "Shell/InboxViewController.h"
#include "Shell/NavigationBarItems.h"
#include "ShellFixture.h"

namespace shelltest {
namespace {

using platform::InboxCampaign;
using platform::IndexPath;
using platform::MarketingService;
using platform::Value;

class InboxTest : public ShellTest {
protected:
    // Start-up is finished completely before the campaigns are loaded: the app is launched, its
    // timers get a second, the initial web view stops loading and the network is drained. Traffic
    // from start-up then does not mix with what a tapped message causes.
    void SetUp() override {
        ShellTest::SetUp();
        app = launch();
        settleStartUp(app);
        loop().advanceBy(1.0);
        ASSERT_TRUE(waitFor([&] { return !app->mInitWebView()->isLoading(); }));
        drainNetwork();
        // The position in this list is the row number: rows 0 to 2 are push messages and 3 to 5
        // inbox campaigns. A push message has its link in "deepLink", an inbox campaign in the
        // attribute "deeplink". Campaign 23 alone starts out as read, which leaves five unread.
        MarketingService::shared().loadInboxCampaigns(platform::fromJson(nlohmann::json::parse(R"([
            {"kind": "push", "campaignId": 11, "title": "Flash sale on rings!!", "deepLink": "kvtapp://product/K100002"},
            {"kind": "push", "campaignId": 12, "title": "A push message with a long title", "deepLink": "kvtapp://product/K100003"},
            {"kind": "push", "campaignId": 13, "title": "Welcome"},
            {"campaignId": 21, "title": "Spring looks", "creativeId": "c-21"},
            {"campaignId": 22, "title": "Your order", "attributes": {"deeplink": "kvtapp://product/K100001"}},
            {"campaignId": 23, "title": "Just a note", "attributes": {"deeplink": ""}, "read": true}
        ])")));
    }

    // Null when the tab's controller is not a navigation controller; the index must be that of an
    // existing tab.
    std::shared_ptr<platform::NavigationController> nav(std::size_t i) {
        return std::dynamic_pointer_cast<platform::NavigationController>(app->mTabBarController()->viewControllers()[i]);
    }
    // Goes through the bar button's own handler, so switching the tab and pushing the screen are
    // part of what is tried. Null when the inbox did not end up on top of the ACCOUNT tab.
    std::shared_ptr<LLKVTMessageCenterViewController> openInbox() {
        InboxBarButtonItem::inboxButtonTapped();
        auto inbox = std::dynamic_pointer_cast<InboxViewController>(nav(AppDelegate::kAccountTab)->topViewController());
        return inbox ? inbox->messageCenter() : nullptr;
    }
    // A failed ASSERT here ends this helper but not the calling case. Draining afterwards lets
    // requests caused by the tap finish before the caller looks at the results.
    void tapMessage(LLKVTMessageCenterViewController& list, long row) {
        ASSERT_TRUE(list.tableView()->simulateTapOnRow(IndexPath::forRow(row, 0)));
        drainNetwork();
    }
    // Gives the attributes of the matching events in the order they were recorded. The list grows
    // through a case, so later checks count earlier taps too.
    std::vector<Value> marketingEvents(const std::string& name) {
        std::vector<Value> out;
        for (const auto& d : MarketingService::shared().recorder().details("tagEvent"))
            if (d.objectOrNilForKey("name").asString() == name) out.push_back(d.objectOrNilForKey("attributes"));
        return out;
    }
    // The tag manager must be idle first, or a push still under way would be missing from the data
    // layer.
    std::vector<std::string> messageLabels() {
        platform::TagManager::shared().waitUntilIdle();
        std::vector<std::string> out;
        for (const auto& p : platform::TagManager::shared().dataLayer().pushes())
            if (p.objectOrNilForKey("metrics_event_category").asString() == "RE:message")
                out.push_back(p.objectOrNilForKey("metrics_event_label").asString());
        return out;
    }
    // The product page opened on top of a tab, or null.
    std::shared_ptr<PDPViewController> productOnTop(std::size_t tab) {
        // The children are searched first because a product page may sit inside a container;
        // failing that, the top screen itself is tried.
        auto top = nav(tab)->topViewController();
        if (!top) return nullptr;
        for (const auto& child : top->childViewControllers())
            if (auto page = std::dynamic_pointer_cast<PDPViewController>(child)) return page;
        return std::dynamic_pointer_cast<PDPViewController>(top);
    }
    // An id that is not in the inbox gives false, the same answer as a message already read.
    bool unread(std::int64_t id) {
        for (const auto& c : MarketingService::shared().inboxCampaigns())
            if (c.campaignId == id) return !c.read;
        return false;
    }

    // Set in SetUp() before any helper runs; nav() and the helpers built on it depend on it.
    std::shared_ptr<AppDelegate> app;
};

TEST_F(InboxTest, TheBadgeCountsUnreadMessagesAndTheInboxOpensAloneAboveTheAccountRoot) {
    // Six campaigns less the one already read.
    EXPECT_EQ(InboxBarButtonItem::sharedInstance()->badgeValue(), "5");
    // Starts on another tab, so that the selection of ACCOUNT below is the button's doing.
    app->mTabBarController()->setSelectedIndex(AppDelegate::kWatchTab);
    auto list = openInbox();
    ASSERT_TRUE(list);
    EXPECT_EQ(app->mTabBarController()->selectedIndex(), AppDelegate::kAccountTab);
    // The tab's root and the inbox, with nothing between them.
    EXPECT_EQ(nav(AppDelegate::kAccountTab)->viewControllers().size(), 2u);
    EXPECT_EQ(marketingEvents("Viewed Inbox").size(), 1u);
    EXPECT_EQ(list->tableView()->numberOfRows(0), 6);
    EXPECT_EQ(list->tableView()->cellForRow(IndexPath::forRow(3, 0))->textLabel()->text(), "Spring looks");
    EXPECT_EQ(list->view()->superview(), nav(AppDelegate::kAccountTab)->topViewController()->view());

    // A message with neither deep link nor creative still counts as read; the badge follows.
    tapMessage(*list, 5);
    // Row 5 was read already and changes nothing; row 2 is campaign 13, which takes the badge from
    // 5 to 4.
    tapMessage(*list, 2);
    EXPECT_FALSE(unread(13));
    EXPECT_EQ(InboxBarButtonItem::sharedInstance()->badgeValue(), "4");
    EXPECT_FALSE(list->tableView()->indexPathForSelectedRow().has_value()) << "the row is deselected";
}

TEST_F(InboxTest, PushMessagesTagTheirTitleAndFollowTheirDeepLinkOrShowTheirText) {
    auto list = openInbox();
    ASSERT_TRUE(list);
    tapMessage(*list, 0);
    tapMessage(*list, 1);
    auto viewed = marketingEvents("Push To Inbox Message Viewed");
    ASSERT_EQ(viewed.size(), 2u);
    // The cut does not begin right at 20 characters: a title of 21 is kept, one of 32 is shortened
    // to 20, here with the space at its end left in place.
    EXPECT_EQ(viewed[0].objectOrNilForKey("Title").asString(), "Flash sale on rings!!") << "21 characters stay whole";
    EXPECT_EQ(viewed[1].objectOrNilForKey("Title").asString(), "A push message with ") << "32 are cut to 20";
    // For a message with a link the label is its campaign id. One that opens on a screen of its
    // own is labelled "read", as seen further down.
    EXPECT_EQ(messageLabels(), (std::vector<std::string>{"11", "12"}));
    // The service hands the deep link to the app, which opens the product.
    ASSERT_TRUE(waitFor([&] { return productOnTop(AppDelegate::kAccountTab) != nullptr; }));
    EXPECT_EQ(productOnTop(AppDelegate::kAccountTab)->term(), "K100003");
    // Two taps opened two product pages, so two pops are needed to get back to the list.
    nav(AppDelegate::kAccountTab)->popViewController(false);
    nav(AppDelegate::kAccountTab)->popViewController(false);
    EXPECT_FALSE(unread(11) || unread(12));

    // Without a deep link the service's own screen shows the message.
    app->mTabBarController()->setSelectedIndex(AppDelegate::kAccountTab);
    tapMessage(*list, 2);
    auto detail = std::dynamic_pointer_cast<MarketingCampaignDetailViewController>(nav(AppDelegate::kAccountTab)->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->campaign().campaignId, 13);
    // The labels pile up over the case, so the newest is looked at alone.
    EXPECT_EQ(messageLabels().back(), "read");
}

TEST_F(InboxTest, InboxCampaignsShowTheirCreativeOrFollowTheirDeeplinkAttribute) {
    auto list = openInbox();
    ASSERT_TRUE(list);
    tapMessage(*list, 3);
    auto detail = std::dynamic_pointer_cast<MarketingCampaignDetailViewController>(nav(AppDelegate::kAccountTab)->topViewController());
    ASSERT_TRUE(detail);
    // The list hands its own error view to the detail screen, so both refer to the same one.
    EXPECT_EQ(detail->creativeLoadErrorView(), list->creativeLoadErrorView());
    EXPECT_EQ(messageLabels(), (std::vector<std::string>{"read"}));
    // A campaign with a creative is labelled "read" and sends no listing event; that event belongs
    // to campaigns without one.
    EXPECT_TRUE(marketingEvents("Inbox Listing Viewed").empty());
    nav(AppDelegate::kAccountTab)->popViewController(false);

    // Without a creative: tagged with name and id, and the "deeplink" attribute is followed.
    tapMessage(*list, 4);
    auto listing = marketingEvents("Inbox Listing Viewed");
    ASSERT_EQ(listing.size(), 1u);
    EXPECT_EQ(listing[0].objectOrNilForKey("Name").asString(), "Your order");
    EXPECT_EQ(listing[0].objectOrNilForKey("ID").asString(), "22");
    // The complete link is kept in the shared manager, while the product page receives just its
    // last part, K100001.
    EXPECT_EQ(SharedManager::sharedInstance().deeplinkFullUrl(), "kvtapp://product/K100001");
    // Following the link takes some turns of the loop, so the page is awaited before its term is
    // read.
    ASSERT_TRUE(waitFor([&] { return productOnTop(AppDelegate::kAccountTab) != nullptr; }));
    EXPECT_EQ(productOnTop(AppDelegate::kAccountTab)->term(), "K100001");
    nav(AppDelegate::kAccountTab)->popViewController(false);

    // An empty "deeplink" only tags, and the list stays.
    const auto before = nav(AppDelegate::kAccountTab)->viewControllers().size();
    tapMessage(*list, 5);
    // Two in total: one from the row before and one from this tap.
    EXPECT_EQ(marketingEvents("Inbox Listing Viewed").size(), 2u);
    EXPECT_EQ(nav(AppDelegate::kAccountTab)->viewControllers().size(), before);
    // One label for each tap in order: "read" for the creative, then the ids 22 and 23. An empty
    // link still gives the id and not "read".
    EXPECT_EQ(messageLabels(), (std::vector<std::string>{"read", "22", "23"}));
}

} // namespace
} // namespace shelltest
