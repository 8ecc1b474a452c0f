// Link rows to screens: routing by link type and the account menu's entries.
#include <gtest/gtest.h>

#include <functional>

#include "Account/TouchIDHelper.h"
#include "Browse/LayoutViewController.h"
#include "Features/Account/ChangeEmail/KVTChangeEmailViewController.h"
#include "Features/Account/ChangePassword/KVTChangePasswordViewController.h"
#include "Features/Account/Login/KVTLogInViewController.h"
#include "Features/Account/SecuritySetting/KVTSecuritySettingViewController.h"
#include "Foundation/CookieHelper.h"
#include "Foundation/URLManager.h"
#include "LiveTV/ManageShowRemindersViewController.h"
#include "LiveTV/ProgramGuideViewController.h"
#include "LiveTV/WatchViewController.h"
#include "Product/PDPViewController.h"
#include "Product/ProductVideoViewController.h"
#include "SharedSources/Features/ProductGrid/Grid/ProductCollectionViewController.h"
#include "Shell/AppSettingsViewController.h"
#include "Shell/DDCategory.h"
#include "Shell/DebugPanel.h"
#include "Shell/InboxViewController.h"
#include "Shell/LinkHelper.h"
#include "Shell/PopoverViewController.h"
#include "Shell/WebViewController.h"
#include "LaunchedAppFixture.h"

namespace shelltest {
namespace {

// Describes a link row by value, so that a test can list rows in a table or change one field and
// send the row again.
struct Row {
    using Text = std::optional<std::string>;
    // Optional text keeps a field that is not set apart from an empty one: the row without a link
    // type passes nullopt, while account() below passes an empty wapLink.
    Text linkType, link, displayName, rootName, wapLink, scheme, identifier;
    bool showStoreFront = false;

    // Arguments are matched by position, so reaching a late one needs {} for the fields skipped;
    // the storefront row does this for the eighth. The root is "Self" unless given, which keeps a
    // plain row from being an account entry.
    Row(Text type = {}, Text l = {}, Text name = {}, Text root = std::string("Self"), Text wap = {}, Text sch = {},
        Text ident = {}, bool storefront = false)
        : linkType(std::move(type)), link(std::move(l)), displayName(std::move(name)), rootName(std::move(root)),
          wapLink(std::move(wap)), scheme(std::move(sch)), identifier(std::move(ident)), showStoreFront(storefront) {}

    // Each call builds a new DDCategory, so changing the Row afterwards does not alter a row
    // already handed to LinkHelper.
    std::shared_ptr<DDCategory> make() const {
        auto row = std::make_shared<DDCategory>();
        row->linkType = linkType;
        row->link = link;
        row->displayName = displayName;
        row->rootName = rootName;
        row->wapLink = wapLink;
        row->scheme = scheme;
        row->identifier = identifier;
        row->showStoreFront = showStoreFront;
        return row;
    }
};

// A test calls reset() for a known start, follow() to send a row and wait for its screen, and then
// one of the readers below, which look at the top of the selected tab.
class LinkRoutingTest : public LaunchedAppTest {
protected:
    // Every tab back at its root, SHOP selected.
    void reset() {
        // The network is drained first, so that an answer still on its way is dealt with before
        // the stacks are popped and not on top of the clean state.
        drainNetwork();
        // This relies on the app having five tabs, each with a navigation controller; nav(i) would
        // be null for another kind of controller.
        for (std::size_t i = 0; i < 5; ++i) {
            // What is presented over a stack is dismissed before the stack itself goes back to its
            // root.
            nav(i)->dismissViewController(false);
            nav(i)->popToRootViewController(false);
        }
        tabs().setSelectedIndex(AppDelegate::kShopTab);
        platform::AlertCenter::shared().clear();
    }
    void follow(const Row& row) {
        LinkHelper::processLinkWithModel(row.make());
        // A failing ASSERT ends only follow(), so the caller still runs its own checks.
        ASSERT_TRUE(settle());
    }
    std::string api() { return sampleServer().apiBase(); }
    std::string selectedTopURL() {
        auto web = std::dynamic_pointer_cast<WebViewController>(selected()->topViewController());
        // The text in brackets makes a comparison fail with a readable reason when another kind of
        // screen is on top; a web screen without an address gives an empty string.
        return web ? web->mURL().value_or("") : std::string("(no web page)");
    }
    std::shared_ptr<PDPViewController> productPage() {
        // A product page is not on the stack itself but is the first child of an orientation
        // container. The result is null for another top screen, an empty container or a different
        // child, so callers assert it before use.
        auto container = std::dynamic_pointer_cast<iPadOrientationContainerViewController>(selected()->topViewController());
        if (!container || container->childViewControllers().empty()) return nullptr;
        return std::dynamic_pointer_cast<PDPViewController>(container->childViewControllers().front());
    }
};

TEST_F(LinkRoutingTest, LinkTypesToDestinations) {
    // A plain controller takes the place of the settings panel, since the DebugView case looks
    // only at the storyboard name and the animation.
    platform::Storyboard::registerViewController("KVTSettings", "AppSettingsViewController",
                                                 [] { return std::make_shared<RootViewController>(); });
    // The registry outlives the test: later tests open the real panel.
    struct RealPanelAfterwards {
        // The destructor puts the real panel back on every way out of the test, including an early
        // return.
        ~RealPanelAfterwards() {
            platform::Storyboard::registerViewController(DebugPanel::kStoryboard, DebugPanel::kAppSettings,
                                                         [] { return std::make_shared<AppSettingsViewController>(); });
        }
    } realPanelAfterwards;
    struct Case {
        const char* name;
        Row row;
        // The check runs after the row was followed. An ASSERT that fails inside it leaves only
        // that check, and the loop goes on with the next case.
        std::function<void()> check;
    };
    // The id shell-two-products appears with several link types on purpose: the link stays the
    // same, so a different screen can come only from the type or the storefront flag.
    const Case cases[] = {
        {"DebugView", {"DebugView", "DebugView"}, [&] {
             EXPECT_EQ(selected()->topViewController()->storyboardName(), "KVTSettings");
             EXPECT_TRUE(selected()->events().back().animated);
         }},
        {"Product, any case", {"product", "K100012"}, [&] {
             auto page = productPage();
             ASSERT_TRUE(page);
             // The row says "product" in lower case and still gets a product page of type
             // "Simple".
             EXPECT_EQ(page->productType(), "Simple");
             EXPECT_EQ(page->term(), "K100012");
             // The row has no slug of its own, and the page then carries the literal word "slug".
             EXPECT_EQ(page->slug(), "slug");
         }},
        {"Content", {"Content", "shell-two-products"}, [&] {
             EXPECT_TRUE(std::dynamic_pointer_cast<ProductCollectionViewController>(selected()->topViewController()));
         }},
        {"Grid with the storefront flag", {"Grid", "shell-two-products", {}, std::string("Self"), {}, {}, {}, true}, [&] {
             // Without the flag the same Grid row opens a ProductCollectionViewController, as the
             // string parameter test below shows.
             EXPECT_TRUE(std::dynamic_pointer_cast<LayoutViewController>(selected()->topViewController()));
         }},
        {"Watch KVT Live", {"Watch", "KVT", "KVT Live"}, [&] {
             EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kWatchTab);
             // A depth of 1 means that the tab was only selected and nothing was pushed onto it.
             EXPECT_EQ(depth(AppDelegate::kWatchTab), 1u);
         }},
        {"Watch under any other name", {"Watch", "KVT", "kvt live"}, [&] {
             auto watch = top<WatchViewController>(AppDelegate::kWatchTab);
             ASSERT_TRUE(watch);
             // The name is compared exactly: "KVT Live" keeps the live channel, while "kvt live"
             // leads to KVT2 even though the link is "KVT" in both rows.
             EXPECT_EQ(watch->mChannelName(), "KVT2");
         }},
        {"Video", {"Video", "http://video.kvt.test/a.m3u8"}, [&] {
             auto player = std::dynamic_pointer_cast<ProductVideoViewController>(selected()->topViewController());
             ASSERT_TRUE(player);
             // The row's address begins with http and the player gets it with https.
             EXPECT_EQ(player->videoURL(), "https://video.kvt.test/a.m3u8");
         }},
        {"ROAList", {"ROAList", "recentlyonair"}, [&] {
             EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kWatchTab);
             EXPECT_TRUE(top<ProductCollectionViewController>(AppDelegate::kWatchTab));
         }},
        {"ProgramGuide", {"ProgramGuide", "ProgramGuide"}, [&] {
             EXPECT_TRUE(top<ProgramGuideViewController>(AppDelegate::kWatchTab));
         }},
        {"Article slug", {"Article", "style-notes"}, [&] { EXPECT_EQ(selectedTopURL(), api() + "/Article/slug/style-notes"); }},
        {"Article URL", {"Article", "https://blog.kvt.test/a"}, [&] { EXPECT_EQ(selectedTopURL(), "https://blog.kvt.test/a"); }},
        {"SpecialProduct", {"SpecialProduct", "todays-special"}, [&] {
             auto page = productPage();
             ASSERT_TRUE(page);
             // Here the link type itself becomes the product type and the link becomes the term.
             EXPECT_EQ(page->productType(), "SpecialProduct");
             EXPECT_EQ(page->term(), "todays-special");
         }},
        {"ManageShowReminders", {"ManageShowReminders", "x"}, [&] {
             EXPECT_TRUE(top<ManageShowRemindersViewController>(AppDelegate::kAccountTab));
         }},
        {"WebView", {"WebView", "help", "Customer Service", std::string("HELP"), std::string("help/shipping")}, [&] {
             EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kShopTab);
             // The address comes from wapLink, "help/shipping", and not from the link, "help".
             EXPECT_EQ(selectedTopURL(), api() + "/help/shipping");
         }},
        {"WebView under Arcade, any case", {"WebView", "arcade", "Play", std::string("ARCADE"), std::string("arcade")}, [&] {
             // The root is written "ARCADE", so this tab is chosen without regard to case, unlike
             // the account root tested further down.
             EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kArcadeTab);
             EXPECT_EQ(selectedTopURL(), api() + "/arcade");
         }},
        {"Unlisted link type", {"Banana", "shell-two-products"}, [&] {
             // An unknown type is handled like Content and opens the product grid.
             EXPECT_TRUE(std::dynamic_pointer_cast<ProductCollectionViewController>(selected()->topViewController()));
         }},
        {"No link type", {std::nullopt, "id.1000"}, [&] {
             // A missing type is not the same as an unknown one: it opens a layout page.
             EXPECT_TRUE(std::dynamic_pointer_cast<LayoutViewController>(selected()->topViewController()));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A case may leave another tab selected or screens on a stack, so each one starts from a
        // reset.
        reset();
        follow(c.row);
        c.check();
    }
    reset();
}

TEST_F(LinkRoutingTest, TheHttpsRewriteNeedsTheSchemeHttpsInLowerCase) {
    const std::string http = sampleServer().url("www.kvt.test", "", false);
    // The server is set to a plain http address, so that a rewrite to https shows in the result.
    URLManager::sharedInstance().setApiserver(http);
    Row row{"WebView", "x", "Reviews", std::string("COMMUNITY"), std::string("community/reviews"), std::string("https")};
    LinkHelper::processLinkWithModel(row.make());
    // The address is read without settling, because the web screen has it as soon as the row was
    // processed.
    std::string secure = selectedTopURL();
    // Only the scheme changes. The second page is opened without a reset, and selectedTopURL()
    // reads the one now on top.
    row.scheme = "HTTPS";
    LinkHelper::processLinkWithModel(row.make());
    std::string plain = selectedTopURL();
    // The usual server is put back before the comparisons and the reset, so nothing after this
    // line uses the plain address.
    URLManager::sharedInstance().setApiserver(api());
    EXPECT_EQ(secure, "https://" + http.substr(7) + "/community/reviews");
    EXPECT_EQ(plain, http + "/community/reviews");
    reset();
}

TEST_F(LinkRoutingTest, AccountEntriesRefreshTheStatusAndOpenTheAccountScreens) {
    // Builds a row under the root "Account", where the display name picks the entry. An empty
    // identifier is left unset, so such a row can be matched by its name alone.
    auto account = [](const char* name, const char* wapLink = "", const char* identifier = "") {
        Row row{"WebView", "x", std::string(name), std::string("Account"), std::string(wapLink)};
        if (*identifier) row.identifier = std::string(identifier);
        return row;
    };
    auto signIn = [&]() { return std::dynamic_pointer_cast<KVTLogInViewController>(selected()->topViewController()); };
    std::size_t polls = 0;
    auto polled = [&] {
        // Waits up to five seconds on the loop for the number of status requests to pass the last
        // one seen, and returns false if it does not.
        bool more = loop().runUntil([&] { return sampleServer().requestsTo("/account/status").size() > polls; }, 5.0);
        drainNetwork();
        // The total is stored after the drain, so a late request of this row is not taken for one
        // of the next row.
        polls = sampleServer().requestsTo("/account/status").size();
        return more;
    };
    // The result is ignored: this call only takes the status requests of the launch into the
    // baseline.
    polled();

    // Signed out.
    reset();
    follow(account("Inbox"));
    EXPECT_TRUE(polled());
    EXPECT_TRUE(top<InboxViewController>(AppDelegate::kAccountTab));

    reset();
    Row lower = account("inbox");
    // A Content link is added so that the row has somewhere visible to go once its lower-case name
    // fails to match the inbox.
    lower.linkType = "Content";
    lower.link = "shell-two-products";
    follow(lower);
    EXPECT_TRUE(polled());
    EXPECT_TRUE(top<ProductCollectionViewController>(AppDelegate::kShopTab)) << "\"inbox\" is no inbox";

    reset();
    // WATCH is selected first to show that sign-in opens where the user is; from SHOP the check
    // could not tell the difference.
    tabs().setSelectedIndex(AppDelegate::kWatchTab);
    follow(account("sign IN", "account/orders"));
    ASSERT_TRUE(signIn());
    EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kWatchTab) << "on the selected tab";
    // The row's wapLink is handed on as the place the sign-in was asked from.
    EXPECT_EQ(signIn()->sourceLink(), "account/orders");
    EXPECT_FALSE(selected()->events().back().animated);

    // Each pair is an entry name and the sourceLink expected for it. All four rows carry the
    // wapLink "account/orders", but the two change entries replace it with a name of their own.
    // The mixed spelling shows that case does not matter here.
    const std::pair<const char*, const char*> needSignIn[] = {{"Change Email", "ChangeEmail"},
                                                             {"change password", "ChangePassword"},
                                                             {"Order Status", "account/orders"},
                                                             {"ADDRESS BOOK", "account/orders"}};
    for (const auto& [name, source] : needSignIn) {
        reset();
        follow(account(name, "account/orders"));
        EXPECT_TRUE(polled()) << name;
        ASSERT_TRUE(signIn()) << name;
        EXPECT_EQ(signIn()->sourceLink(), source) << name;
    }

    reset();
    follow(account("Sign Out"));
    // The status is asked for even though there is nothing to sign out of.
    EXPECT_TRUE(polled());
    EXPECT_EQ(depth(AppDelegate::kShopTab), 1u) << "signed out already: nothing";

    reset();
    // Matched by its identifier, since the name is only "Security"; the next security row has no
    // identifier and is matched by its name. The ACCOUNT tab is selected even when no screen can
    // be opened.
    follow(account("Security", "", "touchid"));
    EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kAccountTab);
    EXPECT_EQ(depth(AppDelegate::kAccountTab), 1u) << "no Touch ID on this device";
    TouchIDHelper::setDeviceTest([] { return true; });
    reset();
    follow(account("Security Settings"));
    // The override is removed before the check, so it cannot reach the steps and tests that
    // follow.
    TouchIDHelper::setDeviceTest(nullptr);
    EXPECT_TRUE(top<KVTSecuritySettingViewController>(AppDelegate::kAccountTab));

    // Signed in.
    CookieHelper::setCookie(".A", "signed-in");
    // The checks below expect the account screens instead of sign-in, so they mean nothing unless
    // the cookie counts as signed in.
    ASSERT_TRUE(CookieHelper::signedIn());
    reset();
    follow(account("Change Email"));
    EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kAccountTab);
    EXPECT_TRUE(top<KVTChangeEmailViewController>(AppDelegate::kAccountTab));
    reset();
    follow(account("Change Password"));
    EXPECT_TRUE(top<KVTChangePasswordViewController>(AppDelegate::kAccountTab));
    reset();
    follow(account("My Alerts", "account/alerts"));
    EXPECT_EQ(selectedTopURL(), api() + "/account/alerts");
    reset();
    follow(account("Favorites", "account/favorites"));
    EXPECT_EQ(selectedTopURL(), api() + "/account/favorites") << "unknown entries route by link type";

    reset();
    tabs().setSelectedIndex(AppDelegate::kBagTab);
    // The row is sent directly because follow() would settle and run the loop, which would hide
    // the moment between signing out and the change of tab.
    LinkHelper::processLinkWithModel(account("Sign Out").make());
    EXPECT_FALSE(CookieHelper::signedIn());
    EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kBagTab) << "SHOP follows one turn later";
    loop().runUntilIdle();
    EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kShopTab);

    // Only rows of the exact root "Account" are account entries.
    reset();
    Row other = account("Sign In", "signin");
    // With the root in lower case the "Sign In" row is an ordinary WebView link: it opens the page
    // at its wapLink, not the sign-in screen.
    other.rootName = "account";
    follow(other);
    EXPECT_EQ(selectedTopURL(), api() + "/signin");
    reset();
}

TEST_F(LinkRoutingTest, AStringParameterIsFollowedLikeAMenuRow) {
    // The link comes first and the type second, the reverse of the order in Row.
    LinkHelper::processLinkWithStringParam("shell-two-products", "Grid");
    ASSERT_TRUE(settle());
    EXPECT_TRUE(top<ProductCollectionViewController>(AppDelegate::kShopTab));
    reset();
    LinkHelper::processLinkWithStringParam("in-the-kitchen", "Article");
    EXPECT_EQ(selectedTopURL(), api() + "/Article/slug/in-the-kitchen");
    reset();

    // The grid opened at the start of this test used the same id, so the log is cleared to make
    // requests[0] the one sent by processLinkViewEqualAll.
    sampleServer().clearRequestLog();
    Row row{"Grid", "shell-two-products"};
    LinkHelper::processLinkViewEqualAll(row.make());
    ASSERT_TRUE(settle());
    auto requests = sampleServer().requestsTo("/api/page-layout/shell-two-products");
    // The ASSERT guards the index below, which would be out of range on an empty list.
    ASSERT_FALSE(requests.empty());
    // A request without a target gives an empty string, and the search for view=all then fails as
    // a normal check.
    const std::string target = requests[0].value("target", "");
    EXPECT_NE(target.find("view=all"), std::string::npos) << target;
    reset();
}

} // namespace
} // namespace shelltest
