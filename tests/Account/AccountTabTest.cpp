/*
 * Exercises the ACCOUNT tab of the launched app against the sample server: the rows built from the
 * submenu, the pane a picked row opens, signing in and out, badges, Touch ID state and the status
 * poll. A typical test sets cookies and user defaults, brings the tab up with showTab, picks a row
 * through didSelectRow, lets requests settle with drainNetwork and then reads the pane, the row
 * titles or the tab index. Cookies decide whether the shopper counts as signed in, so a test that
 * changes them calls checkForSignIn before it trusts the rows. The cookie store, user defaults,
 * fingerprint reader, alerts and server address are shared by the whole process, which is why
 * state is put in order before use and partly cleared afterwards.
 */
#include <gtest/gtest.h>

#include "Account/AccountStatus.h"
#include "Account/AccountViewController.h"
#include "Account/TouchIDHelper.h"
#include "Features/Account/ChangeEmail/KVTChangeEmailViewController.h"
#include "Features/Account/ChangePassword/KVTChangePasswordViewController.h"
#include "Features/Account/KVTConstants.h"
#include "Features/Account/KVTFacadeUser.h"
#include "Features/Account/Login/KVTLogInViewController.h"
#include "Features/Account/SecuritySetting/KVTSecuritySettingViewController.h"
#include "Foundation/CookieHelper.h"
#include "Platform/Net/CookieStore.h"
#include "Platform/Security/Biometrics.h"
#include "Shell/InboxViewController.h"
#include "Shell/LaunchedAppFixture.h"
#include "Shell/WebViewController.h"

using platform::Value;

namespace {

class AccountTabTest : public shelltest::LaunchedAppTest {
protected:
    // The base set-up runs first because the last step here already posts to the sample server.
    void SetUp() override {
        LaunchedAppTest::SetUp();
        platform::Biometrics::shared().reset();
        // AccountStatus remembers that it has asked for a refresh for the present disagreement.
        // Without this reset, a refresh used up by one test would be missing when the next one
        // counts them.
        AccountStatus::resetRefreshState();
        sampleServer().post("/test/accounts/reset");
    }
    void TearDown() override {
        platform::Biometrics::shared().reset();
        // This flag adds the "Security Settings" row, so leaving it set would shift row positions
        // in later tests.
        platform::UserDefaults::standard().remove("TouchIDAvailable");
        LaunchedAppTest::TearDown();
    }

    // The ACCOUNT tab shown, its view loaded and the first turn run.
    std::shared_ptr<AccountViewController> showTab() {
        tabs().setSelectedIndex(AppDelegate::kAccountTab);
        // The stack's front is its first screen, whatever may have been pushed over it. The cast
        // gives null if that screen is of another type, and the next line relies on it not being
        // null.
        auto tab = std::dynamic_pointer_cast<AccountViewController>(nav(AppDelegate::kAccountTab)->viewControllers().front());
        tab->loadViewIfNeeded();
        drainNetwork();
        return tab;
    }

    // The sample shopper signs in on the screen, and the answers come in.
    void signInAsShopper(KVTLogInViewController& signIn) {
        signIn.emailTextField()->setText("shopper@kvt.test");
        // Emptied first so that a password already filled in does not become part of what is
        // typed.
        signIn.passwordTextField()->setText("");
        signIn.passwordTextField()->simulateTyping("Sample-Pass-2024");
        signIn.loginButtonTapped();
        // A failed ASSERT here returns from this helper and not from the calling test, so callers
        // still check the resulting screen themselves. The drain afterwards lets the requests that
        // follow the sign-in finish as well.
        ASSERT_TRUE(waitFor([&] { return !signIn.signInPending(); }));
        drainNetwork();
    }

    // Titles keep the order of mTableData, so a position found in this list can be used directly
    // as the row of an IndexPath.
    std::vector<std::string> titles(const AccountViewController& tab) {
        std::vector<std::string> out;
        for (const auto& row : tab.mTableData()) out.push_back(row.title);
        return out;
    }

    // Gives null when the pane shows another kind of screen or nothing, so a null check doubles as
    // a check of which screen is up.
    template <class T>
    std::shared_ptr<T> pane(const AccountViewController& tab) {
        return std::dynamic_pointer_cast<T>(tab.paneScreen());
    }
};

TEST_F(AccountTabTest, RowsFromTheSubmenu) {
    // One entry for each rule of the builder: the "Native" type and the entry without a "Link" are
    // both dropped, so five entries give three rows, plus "Sign In" when signed out.
    Value subMenu = Value::array({
        Value::dictionary({{"Name", "Inbox"}, {"Type", "Inbox"}, {"Link", "Inbox"}}),
        Value::dictionary({{"Name", "Order Status"}, {"Type", "WebView"}, {"Link", "account/orders"}, {"WAPLink", "account/orders"}}),
        Value::dictionary({{"Name", "Native Row"}, {"Type", "Native"}, {"Link", "x"}}),
        Value::dictionary({{"Name", "No Link"}, {"Type", "WebView"}}),
        Value::dictionary({{"Name", "Rings"}, {"Type", "Content"}, {"Link", "1100"}, {"WAPLink", "c/rings"}}),
    });
    const std::string api = URLManager::sharedInstance().apiserver().value_or("");
    auto signedOut = AccountViewController::buildRows(subMenu, false);
    // The last field shows how "WAPLink" is treated: for a WebView row "account/orders" becomes
    // the server address plus "/account/orders", for a Content row "c/rings" stays as it is, and
    // an entry without one gets an empty text.
    std::vector<AccountRow> expected = {
        {"Sign In", "WebView", api + "/signin", api + "/signin"},
        {"Inbox", "Inbox", "Inbox", ""},
        {"Order Status", "WebView", "account/orders", api + "/account/orders"},
        {"Rings", "Content", "1100", "c/rings"},
    };
    EXPECT_EQ(signedOut, expected);
    // Signing in must change nothing but the leading "Sign In" row, so the same list without its
    // first element is the second expectation.
    expected.erase(expected.begin());
    EXPECT_EQ(AccountViewController::buildRows(subMenu, true), expected);
    EXPECT_TRUE(AccountViewController::buildRows(Value(), true).empty()) << "menu not loaded";
}

TEST_F(AccountTabTest, SignedOutWithTouchIdShowsSignInFirst) {
    // Set before the tab is shown, because the rows are read straight after showTab.
    platform::UserDefaults::standard().set("TouchIDAvailable", Value(true));
    auto tab = showTab();
    auto rows = titles(*tab);
    // An ASSERT and not an EXPECT, since the next check forms begin() + 4, which is invalid for a
    // shorter list.
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 4),
              (std::vector<std::string>{"Sign In", "Security Settings", "Inbox", "Order Status"}));
    EXPECT_TRUE(tab->mSignOutButton()->isHidden());
    auto signIn = pane<KVTLogInViewController>(*tab);
    ASSERT_TRUE(signIn) << "the spinner gives way to the sign-in screen";
    // An empty source link means the sign-in stands for itself. When it stands in for a row that
    // needs a signed-in shopper, it carries that row's target, as the next test shows.
    EXPECT_EQ(signIn->sourceLink(), "");
    EXPECT_FALSE(signIn->mShouldShowRightBarButton());
}

// The same title can lead to two screens. Signed out, "Change Email" shows the sign-in with
// "ChangeEmail" as its source link, and signed in it shows the form itself; "Favorites" opens its
// web page without a sign-in.
TEST_F(AccountTabTest, RowsDispatchByTitleThenType) {
    struct Case {
        const char* title;
        bool signedIn;
        // The tab is passed in because it is obtained inside the loop, after the cookies of the
        // case are in place.
        std::function<bool(const AccountViewController&)> shows;
    } cases[] = {
        {"Inbox", false, [this](auto& t) { return pane<InboxViewController>(t) != nullptr; }},
        {"Change Email", false, [this](auto& t) { auto s = pane<KVTLogInViewController>(t); return s && s->sourceLink() == "ChangeEmail"; }},
        {"Change Email", true, [this](auto& t) { return pane<KVTChangeEmailViewController>(t) != nullptr; }},
        {"Change Password", false, [this](auto& t) { auto s = pane<KVTLogInViewController>(t); return s && s->sourceLink() == "ChangePassword"; }},
        {"Change Password", true, [this](auto& t) { return pane<KVTChangePasswordViewController>(t) != nullptr; }},
        {"Order Status", false, [this](auto& t) {
             // The null check in these predicates turns a wrong screen into a failed expectation
             // instead of a null access.
             auto s = pane<KVTLogInViewController>(t);
             return s && s->sourceLink() == sampleServer().apiBase() + "/account/orders";
         }},
        {"Order Status", true, [this](auto& t) {
             auto w = pane<WebViewController>(t);
             return w && w->mURL() == sampleServer().apiBase() + "/account/orders";
         }},
        {"Favorites", false, [this](auto& t) {
             auto w = pane<WebViewController>(t);
             return w && w->mURL() == sampleServer().apiBase() + "/account/favorites";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.title) + (c.signedIn ? " signed in" : " signed out"));
        // Cookies outlive a round, so without this a signed-out case would inherit the sign-in of
        // the case before it.
        platform::CookieStore::shared().deleteAll();
        if (c.signedIn) signInOnSampleSite();
        auto tab = showTab();
        // Brings the rows in line with the cookies before the title is looked up. Done later, the
        // "Sign In" row could come or go after the search and the position found would name a
        // neighbouring row.
        tab->checkForSignIn();
        auto rows = titles(*tab);
        auto at = std::find(rows.begin(), rows.end(), c.title);
        ASSERT_NE(at, rows.end());
        tab->didSelectRow(*tab->mTableView(), platform::IndexPath{0, at - rows.begin()});
        drainNetwork();
        EXPECT_TRUE(c.shows(*tab));
    }
}

TEST_F(AccountTabTest, BadgesForAlertsAndInboxAndTheFavoritesHeart) {
    struct Case {
        const char* count;
        const char* badge; // nullptr: hidden
    } cases[] = {{"12", "9+"}, {"3", "3"}, {"0", nullptr}};
    auto tab = showTab();
    auto rows = titles(*tab);
    // For a title that is not there, find gives end and the difference equals rows.size(), which
    // is what the less-than check below catches.
    const long alerts = std::find(rows.begin(), rows.end(), "My Alerts") - rows.begin();
    const long favorites = std::find(rows.begin(), rows.end(), "Favorites") - rows.begin();
    ASSERT_LT(static_cast<std::size_t>(alerts), rows.size());
    for (const auto& c : cases) {
        // The count comes from a cookie, and the cell is asked for again after each change. "12"
        // must show as "9+", "3" as itself, and "0" must hide the badge.
        platform::CookieStore::shared().setCookieFromHeader(sampleServer().apiBase() + "/",
                                                            std::string("m.AlertCount=") + c.count + "; Path=/");
        auto cell = tab->cellForRow(*tab->mTableView(), platform::IndexPath{0, alerts});
        auto badge = std::dynamic_pointer_cast<platform::Label>(cell->contentView()->viewWithTag(901));
        ASSERT_TRUE(badge);
        EXPECT_EQ(!badge->isHidden(), c.badge != nullptr) << c.count;
        // The text matters just for a visible badge; what a hidden one holds is left open.
        if (c.badge) {
            EXPECT_EQ(badge->text(), c.badge);
        }
    }
    auto heartCell = tab->cellForRow(*tab->mTableView(), platform::IndexPath{0, favorites});
    EXPECT_FALSE(heartCell->contentView()->viewWithTag(902)->isHidden());
    // The cell shows the title with six leading blanks, while the row data has plain "Favorites",
    // as the search above relies on.
    EXPECT_EQ(heartCell->textLabel()->text(), "      Favorites");
}

TEST_F(AccountTabTest, SignInRowFollowsTheCookieAndIndexesAreChecked) {
    auto tab = showTab();
    ASSERT_EQ(titles(*tab).front(), "Sign In");
    // The reference for the counts below: with n rows signed out, there are n - 1 after the
    // sign-in and still n - 1 after a repeated check.
    const auto signedOutRows = tab->mTableData().size();

    signInOnSampleSite();
    tab->checkForSignIn();
    EXPECT_NE(titles(*tab).front(), "Sign In");
    EXPECT_EQ(tab->mTableData().size(), signedOutRows - 1);
    EXPECT_FALSE(tab->mSignOutButton()->isHidden());
    // The check may run any number of times, so it has to look for the "Sign In" row and not
    // simply drop the first one.
    tab->checkForSignIn();
    EXPECT_EQ(tab->mTableData().size(), signedOutRows - 1) << "a second check removes nothing";

    platform::CookieStore::shared().deleteAll();
    tab->checkForSignIn();
    EXPECT_EQ(titles(*tab).front(), "Sign In");
    EXPECT_TRUE(tab->mSignOutButton()->isHidden());

    // Out-of-range selections do nothing but poll.
    tab->didSelectRow(*tab->mTableView(), platform::IndexPath{0, 999});
    tab->didSelectRow(*tab->mTableView(), platform::IndexPath{0, -1});
    // updateTableView acts on the remembered selection, so calling it now would reveal whether 999
    // or -1 had been stored.
    tab->updateTableView();
    EXPECT_FALSE(tab->selectedIndex()) << "nothing remembered, nothing moved";
}

TEST_F(AccountTabTest, AfterASignInThePickedPageIsShownOneRowUp) {
    auto tab = showTab();
    auto rows = titles(*tab);
    // The position while signed out. The sign-in removes the row at the top, so a page at position
    // 3, for instance, is expected at 2 afterwards.
    const long orders = std::find(rows.begin(), rows.end(), "Order Status") - rows.begin();
    tab->didSelectRow(*tab->mTableView(), platform::IndexPath{0, orders});
    auto signIn = pane<KVTLogInViewController>(*tab);
    ASSERT_TRUE(signIn);
    signInAsShopper(*signIn);
    // The pane is read again because the web page has replaced the sign-in screen held in signIn.
    auto web = pane<WebViewController>(*tab);
    ASSERT_TRUE(web);
    EXPECT_EQ(web->mURL(), sampleServer().apiBase() + "/account/orders");
    EXPECT_EQ(titles(*tab)[static_cast<std::size_t>(orders - 1)], "Order Status");
}

// A sign-in from the pane lands on the first row once "Sign In" has gone
// (Security Settings with Touch ID), whether the Touch ID offer was shown
// or not; a YES to the offer saves what was sent though the sign-in screen
// has left the pane by then.
TEST_F(AccountTabTest, ASignInFromThePaneLandsOnTheFirstRowOfferOrNot) {
    platform::Biometrics::shared().configure(true);
    auto& defaults = platform::UserDefaults::standard();
    defaults.set("TouchIDAvailable", Value(true));
    for (bool offer : {true, false}) {
        SCOPED_TRACE(offer ? "offer shown" : "no offer");
        platform::CookieStore::shared().deleteAll();
        // Set back in both rounds, as the YES of the first would otherwise carry over into the
        // second.
        KVTFacadeUser::setUserPreferenceTouchIDWithResponse(false);
        // The offer depends on this mark: without it the offer appears after the sign-in, and with
        // it the shopper counts as already asked.
        if (offer) defaults.remove(KVTConstants::NSUserDefaults::didPromptForTouch);
        else defaults.set(KVTConstants::NSUserDefaults::didPromptForTouch, Value(true));
        auto tab = showTab();
        EXPECT_EQ(tab->mNavigationController()->navigationBar()->backgroundImageName(), "whiteColor");
        ASSERT_EQ(titles(*tab).front(), "Sign In");
        tab->didSelectRow(*tab->mTableView(), platform::IndexPath{0, 0});
        loop().runUntilIdle();
        auto signIn = pane<KVTLogInViewController>(*tab);
        ASSERT_TRUE(signIn);
        signInAsShopper(*signIn);
        // The test gives up its own reference so that the weak one can tell whether anything else
        // keeps the screen. If the pane still held it, expired() below would be false.
        std::weak_ptr<KVTLogInViewController> weak = signIn;
        signIn.reset();
        if (offer) {
            ASSERT_TRUE(platform::AlertCenter::shared().top());
            EXPECT_EQ(platform::AlertCenter::shared().top()->buttonTitles().front(), "YES");
            // YES (an offer left by an earlier test's screen is answered too).
            for (int tap = 0; tap < 3 && platform::AlertCenter::shared().top(); ++tap) {
                // Button 0 is the YES checked above. At most three alerts are answered, so one
                // that kept returning would fail the check below instead of looping for ever.
                platform::AlertCenter::shared().tapButton(0);
                drainNetwork();
            }
            EXPECT_EQ(KVTFacadeUser::userCredentials(), "Sample-Pass-2024");
        }
        EXPECT_FALSE(platform::AlertCenter::shared().top()) << lastAlertMessage();
        EXPECT_TRUE(weak.expired()) << "the pane moved on";
        // The picked position 0 is kept, but with "Sign In" gone it now names "Security Settings".
        EXPECT_EQ(titles(*tab).front(), "Security Settings");
        EXPECT_TRUE(pane<KVTSecuritySettingViewController>(*tab));
        EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kShopTab) << "routed home";
    }
}

TEST_F(AccountTabTest, TouchIdHelperReadsTheOlderSwitchAndChecksAFinger) {
    auto& defaults = platform::UserDefaults::standard();
    // A missing key has to read as switched off.
    defaults.remove("TouchIDEnabled");
    EXPECT_FALSE(TouchIDHelper::touchIDEnabled());
    defaults.set("TouchIDEnabled", Value(true));
    EXPECT_TRUE(TouchIDHelper::touchIDEnabled());
    // TearDown of this fixture does not clear this key, so the test does.
    defaults.remove("TouchIDEnabled");

    auto& reader = platform::Biometrics::shared();
    reader.configure(true);
    struct Case {
        bool second;
        platform::Biometrics::Answer answer;
        const char* fallback;
        const char* result;
    } cases[] = {
        {false, platform::Biometrics::Answer::Success, "", "EVALUATE_POLICY_SUCCESS"},
        {true, platform::Biometrics::Answer::Failure, "TOUCH_ID_FALLBACK", "EVALUATE_POLICY_WITH_ERROR"},
    };
    for (const auto& c : cases) {
        std::string result;
        TouchIDHelper helper;
        // Writes into result by reference, and the answer may come after reader.answer returns.
        // That is why result and helper both live until waitFor has seen a text.
        auto take = [&](const std::string& text) { result = text; };
        if (c.second) helper.evaluatePolicy2(take);
        else helper.evaluatePolicy(take);
        // Without a prompt there would be no reason to read and nothing to answer, so the case
        // stops here.
        ASSERT_TRUE(reader.isPrompting());
        EXPECT_EQ(reader.promptReason(), "UNLOCK_ACCESS_TO_LOCKED_FATURE");
        EXPECT_EQ(reader.promptFallbackTitle(), c.fallback);
        reader.answer(c.answer);
        ASSERT_TRUE(waitFor([&] { return !result.empty(); }));
        EXPECT_EQ(result, c.result);
    }
}

// At every start: a device that lost its reader (or its fingerprints) no
// longer says it has Touch ID, and an older Touch ID switch that was on goes.
TEST_F(AccountTabTest, StartUpRecordsWhetherTheDeviceStillHasTouchId) {
    auto& defaults = platform::UserDefaults::standard();
    auto& reader = platform::Biometrics::shared();
    platform::NotificationRecorder posted;
    struct Case {
        const char* name;
        bool reader, enrolled;
        // A nil Value stands for a key that is absent. A switch stored as true is removed when the
        // reader is lost, while a stored false stays false.
        Value enabledBefore, availableAfter, enabledAfter;
    } cases[] = {
        {"reader kept", true, true, Value(true), Value(true), Value(true)},
        {"reader lost", false, true, Value(true), Value(), Value()},
        {"fingerprints removed", true, false, Value(true), Value(), Value()},
        {"reader lost, switch off", false, true, Value(false), Value(), Value(false)},
        {"reader lost, never switched", false, true, Value(), Value(), Value()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        defaults.set("TouchIDAvailable", Value(true));
        if (c.enabledBefore.isNil()) defaults.remove("TouchIDEnabled");
        else defaults.set("TouchIDEnabled", c.enabledBefore);
        reader.configure(c.reader, c.enrolled);
        // The recorder listens through the whole loop, so it is emptied to let the count of 1
        // below speak of this check alone.
        posted.clear();
        TouchIDHelper::touchIDCheck();
        EXPECT_EQ(defaults.object("TouchIDAvailable"), c.availableAfter);
        EXPECT_EQ(defaults.object("TouchIDEnabled"), c.enabledAfter);
        EXPECT_EQ(TouchIDHelper::touchIDSupported(), c.availableAfter == Value(true));
        ASSERT_EQ(posted.count("TouchIDAvailable"), 1u);
        // The notification states false outright when the reader or the fingerprints are gone,
        // although the stored flag is then removed and not set to false.
        EXPECT_EQ(posted.named("TouchIDAvailable").front().userInfo.objectForKey("TouchIDAvailable"),
                  Value(c.reader && c.enrolled));
    }
    defaults.remove("TouchIDEnabled");
}

TEST_F(AccountTabTest, SignOutButtonSignsOutAndGoesHome) {
    // Signed in before the tab is shown, so that the sign-out button is visible from the start.
    signInOnSampleSite();
    auto tab = showTab();
    ASSERT_FALSE(tab->mSignOutButton()->isHidden());
    tab->mSignOutButton()->sendActions(platform::ControlEvent::TouchDown);
    drainNetwork();
    EXPECT_FALSE(CookieHelper::signedIn());
    EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kShopTab);
}

TEST_F(AccountTabTest, DisagreeingStatusRefreshesOncePerSignIn) {
    int refreshes = 0;
    // The observer writes to a local variable, so it must be removed before the test returns.
    platform::NotificationCenter::defaultCenter().addObserver(this, "RefreshTableView",
                                                              [&](const platform::Notification&) { ++refreshes; });
    platform::HTTPRequest request;
    request.url = sampleServer().apiBase() + "/test/signin";
    // A direct request brings the sign-in cookie, bypassing the screens and their own refreshes.
    platform::HTTPTransport::perform(request);
    ASSERT_TRUE(CookieHelper::signedIn());
    // The cookie says signed in and custState 1 says otherwise. Three such answers in a row give
    // one refresh; custState 2 agrees and arms the check again, so the next 1 brings the total to
    // 2.
    for (int i = 0; i < 3; ++i) AccountStatus::postResponse(Value::dictionary({{"custState", 1}}));
    EXPECT_EQ(refreshes, 1);
    AccountStatus::postResponse(Value::dictionary({{"custState", 2}}));
    AccountStatus::postResponse(Value::dictionary({{"custState", 1}}));
    EXPECT_EQ(refreshes, 2) << "a new disagreement refreshes again";

    // The tab's refresh polls the status: the loop ends.
    auto tab = showTab();
    // Counting starts anew here, so refreshes caused by showing the tab are left out.
    refreshes = 0;
    AccountStatus::resetRefreshState();
    AccountStatus::details();
    drainNetwork();
    // A refresh set off by the first answer may send another poll, and the second drain lets that
    // answer in too.
    drainNetwork();
    EXPECT_LE(refreshes, 1);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// A poll sent before a sign-in speaks of the signed-out shopper: its answer,
// handled once the sign-in cookie has come, is no disagreement (the pane
// would re-select its rows under a sign-in that is still being routed).
TEST_F(AccountTabTest, AnAnswerAboutAnEarlierCookieRefreshesNothing) {
    int refreshes = 0;
    platform::NotificationCenter::defaultCenter().addObserver(this, "RefreshTableView",
                                                              [&](const platform::Notification&) { ++refreshes; });
    platform::CookieStore::shared().deleteAll();
    // The order is the point: the poll leaves while signed out, the cookie arrives, and the answer
    // is handled during the drain.
    AccountStatus::details();
    signInOnSampleSite();
    drainNetwork();
    EXPECT_EQ(refreshes, 0);
    EXPECT_TRUE(CookieHelper::signedIn());

    // The same cookie at both ends: a real disagreement still refreshes.
    platform::CookieStore::shared().deleteAll();
    // Any value of this cookie makes the app take the shopper for signed in, as the next check
    // confirms, while the server reports otherwise.
    platform::CookieStore::shared().setCookieFromHeader(sampleServer().apiBase() + "/", ".A=closed-session; Path=/");
    ASSERT_TRUE(CookieHelper::signedIn());
    AccountStatus::details();
    drainNetwork();
    EXPECT_EQ(refreshes, 1);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(AccountTabTest, StatusAnswerThatIsNotAnObjectChangesNothing) {
    // A non-zero count, so that a reset to 0 by the unusable answer would show.
    SharedManager::sharedInstance().setBagCount(7);
    // The address ends in an open query, so whatever path is appended to it falls behind "x=" and
    // the server still sees /account/status-list.
    URLManager::sharedInstance().setApiserver(sampleServer().apiBase() + "/account/status-list?x=");
    // Tells a callback that brought null apart from one that has not run, since got is null in
    // both cases.
    bool called = false;
    std::shared_ptr<KVTAccountStatus> got;
    AccountStatus().getAccountStatus([&](std::shared_ptr<KVTAccountStatus> s) {
        got = s;
        called = true;
    });
    ASSERT_TRUE(waitFor([&] { return called; }));
    EXPECT_FALSE(got);
    EXPECT_EQ(SharedManager::sharedInstance().bagCount(), 7);
}

} // namespace
