// The phone-style show-detail screen and its carousel, on their own: nothing
// in the app opens them.
#include <gtest/gtest.h>

#include "Foundation/URLManager.h"
#include "LiveTV/LocalNotificationManager.h"
#include "LiveTV/ProgramGuideDetailViewController.h"
#include "Platform/UI/FrontScreen.h"
#include "Platform/UI/LocalNotificationStore.h"
#include "Shell/LaunchedAppFixture.h"
#include "Shell/WebViewController.h"

using platform::Value;

namespace {

// Each test runs in a launched app with a sample server behind it, so the requests, alerts and
// pushed screens can be checked from outside. The reminder store is one shared object, which is
// why the fixture has its own clean-up.
class ProgramGuideDetailTest : public shelltest::LaunchedAppTest {
protected:
    // Reminders left in the shared store would be counted by the next test's scheduled(). The loop
    // walks a list returned by value, so cancelling an entry does not disturb the iteration. This
    // runs before the base tears the app down.
    void TearDown() override {
        for (const auto& n : scheduled()) platform::LocalNotificationStore::shared().cancel(n);
        LaunchedAppTest::TearDown();
    }
    // The screen on the WATCH tab, its answers in.
    std::shared_ptr<ProgramGuideDetailViewController> open(std::shared_ptr<ProgramGuideDetailViewController> screen) {
        tabs().setSelectedIndex(AppDelegate::kWatchTab);
        // Pushed without animation, so the screen is on top of the stack before its view is
        // loaded.
        nav(AppDelegate::kWatchTab)->pushViewController(screen, false);
        screen->loadViewIfNeeded();
        drainNetwork();
        // The second drain answers what the first answers led to: the day's schedule has to arrive
        // before the show on air can be asked for.
        drainNetwork();
        return screen;
    }

    static std::vector<platform::LocalNotification> scheduled() {
        return platform::LocalNotificationStore::shared().scheduled();
    }

    // Keeps each reported value in order, so a test can check both how many reports came and which
    // product or header they carried.
    struct Delegate : CarouselViewDelegate {
        std::vector<Value> images, headers;
        void carouselImageTappedWithDict(const Value& product) override { images.push_back(product); }
        void carouselHeaderTappedWithDict(const Value& dict) override { headers.push_back(dict); }
    };

    // Text sits one level down, under StringValue, in the same shape the screen's own product list
    // is read with further below.
    static Value product(const char* id, const char* name) {
        return Value::dictionary({{"WebPID", Value::dictionary({{"StringValue", Value(id)}})},
                                  {"ProductName", Value::dictionary({{"StringValue", Value(name)}})}});
    }
};

} // namespace

TEST_F(ProgramGuideDetailTest, TheShowOnAirNowWithItsHostsAiringsProductsAndCarousels) {
    auto screen = open(ProgramGuideDetailViewController::init());
    // No channel was passed to init(), so this is the one the screen starts with.
    EXPECT_EQ(screen->mChannel(), "1");
    ASSERT_FALSE(sampleServer().requestsUnder("/show/HostWearing/1/").empty()) << "the day first";
    auto detail = sampleServer().requestsUnder("/show/detail/1/");
    // Exactly one: a second detail request would mean that the screen asked again after it had its
    // answer.
    ASSERT_EQ(detail.size(), 1u) << "then the show on air, with a lower-case detail";
    ASSERT_TRUE(screen->mTVScheduleDict().isDictionary());
    EXPECT_TRUE(screen->navigationItem().titleView()) << "\"Shop The Show\"";

    const std::string text = platform::readableText(screen->view());
    for (const char* shown : {"KVT", "Hosts: Dane Whitfield", "Guest: Celia Brandt", "Upcoming Shows", "Remind Me",
                              "Products In Show"})
        EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
    // One switch for each upcoming airing; the reminder test relies on a switch's index being its
    // airing's index.
    EXPECT_EQ(screen->reminderSwitches().size(), screen->mTVScheduleUpComingList().size());
    ASSERT_FALSE(screen->mSimpleProductList().empty());
    ASSERT_TRUE(screen->productTable());
    // The header takes row 0, so product k sits at row k + 1: with 5 products there are 6 rows,
    // and the last product is at row 5.
    EXPECT_EQ(screen->productTable()->numberOfRows(0), static_cast<long>(screen->mSimpleProductList().size()) + 1)
        << "a header row, then one row a product";

    std::vector<std::string> titles;
    for (const auto& c : screen->carousels()) {
        titles.push_back(c->titleLabel()->text());
        EXPECT_EQ(c->frame().x, 4);
        EXPECT_EQ(c->frame().height, 130);
    }
    // Comparing the whole list fixes the order as well as the titles: host, guest, model, then the
    // set.
    EXPECT_EQ(titles, (std::vector<std::string>{"What Dane Whitfield is wearing", "What Celia Brandt is wearing",
                                                "What the model is wearing", "Items On The Set"}));
}

TEST_F(ProgramGuideDetailTest, AProductRowOrImageOpensItsWebPage) {
    auto screen = open(ProgramGuideDetailViewController::init());
    ASSERT_FALSE(screen->mSimpleProductList().empty());
    // Row 1 is the first product, because row 0 is the header.
    screen->productTable()->simulateTapOnRow(platform::IndexPath::forRow(1, 0));
    auto web = top<WebViewController>(AppDelegate::kWatchTab);
    ASSERT_TRUE(web);
    const std::string id = screen->mSimpleProductList().front().objectOrNilForKey("WebPID").objectOrNilForKey("StringValue").asString();
    EXPECT_EQ(web->mURL(), URLManager::sharedInstance().apiserver().value_or("") + "/products/slug/" + id);
    // Popped so that the next check for a web page cannot be met by this one.
    nav(AppDelegate::kWatchTab)->popViewController(false);

    ASSERT_FALSE(screen->carousels().empty());
    screen->carousels().front()->productImageTapped(0);
    EXPECT_TRUE(top<WebViewController>(AppDelegate::kWatchTab));
    nav(AppDelegate::kWatchTab)->popViewController(false);

    const std::size_t before = depth(AppDelegate::kWatchTab);
    // The id is put into the path after /products/slug/, where "../account" would climb out to
    // /products/account. The delegate method is called directly, since the sample products carry
    // no such id. The stack depth must stay the same.
    screen->carouselImageTappedWithDict(product("../account", "Odd"));
    EXPECT_EQ(depth(AppDelegate::kWatchTab), before) << "an id that leaves its path segment opens nothing";
}

TEST_F(ProgramGuideDetailTest, AReminderSwitchSchedulesAndRefusesAClash) {
    auto screen = open(ProgramGuideDetailViewController::init());
    // The first switch is turned on and off on its own; the second serves for the clash.
    ASSERT_GE(screen->reminderSwitches().size(), 2u);
    auto first = screen->reminderSwitches()[0];
    first->simulateToggle();
    EXPECT_TRUE(first->isOn());
    ASSERT_EQ(scheduled().size(), 1u);
    // Kept as a value of its own, because the toggle below removes the notification it came from.
    const Value reminder = scheduled().front().userInfo;
    EXPECT_EQ(reminder.objectOrNilForKey("ChannelName").asString(), "KVT");
    EXPECT_EQ(reminder.objectOrNilForKey("HostName").asString(), "Dane Whitfield");
    first->simulateToggle();
    EXPECT_TRUE(scheduled().empty());

    // A reminder on KVT2 at the second airing's start: that airing's switch cannot be set.
    auto second = screen->reminderSwitches()[1];
    // Switching the second airing on and off again is a way to obtain the exact reminder the app
    // makes for it. Only the channel name is then changed, so the start and end match to the
    // second.
    second->simulateToggle();
    ASSERT_EQ(scheduled().size(), 1u);
    // A deep copy, so renaming the channel cannot reach the data the switch works with.
    Value other = scheduled().front().userInfo.deepCopy();
    second->simulateToggle();
    ASSERT_TRUE(scheduled().empty());
    other.setObject("ChannelName", "KVT2");
    ASSERT_TRUE(LocalNotificationManager::scheduleLocalNotification(other));
    second->simulateToggle();
    // The refused switch goes back to off by itself; left on, it would show a reminder that does
    // not exist.
    EXPECT_FALSE(second->isOn());
    ASSERT_FALSE(alertTitles().empty());
    EXPECT_EQ(alertTitles().back(), "Alert!");
    // The one left is the KVT2 reminder: the refusal neither added a second nor replaced the
    // first.
    EXPECT_EQ(scheduled().size(), 1u);
}

TEST_F(ProgramGuideDetailTest, AMissingAnswerShowsThePhoneAlertAndAnEmptyAnswerOnlyTheBar) {
    // Built with its own channel, date and show instead of being opened on a tab. The answers are
    // handed to it by hand below, so no network is drained here.
    auto screen = ProgramGuideDetailViewController::initWithFrame({0, 0, 320, 400}, "4", loop().wallNow(),
                                                                  Value::dictionary({{"StartTime", Value("2030-03-01T09:00:00")}}),
                                                                  "Morning");
    EXPECT_NE(ProgramGuideDetailViewController::detailURL("4", screen->mDate(), screen->mTVScheduleDict()).find("/show/detail/4/"),
              std::string::npos);
    screen->loadViewIfNeeded();
    // A null Value stands for no answer at all, which is what brings up the alert.
    screen->requestForDetailConnection(Value());
    ASSERT_FALSE(alertTitles().empty());
    EXPECT_EQ(alertTitles().back(), "Connection Timeout!");
    // An answer did come, but it holds no show. The scroll view is then left with the channel name
    // of the bar as its only text, and with no carousels.
    screen->requestForDetailConnection(Value::dictionary({{"Error", Value("x")}}));
    EXPECT_EQ(platform::readableText(screen->mScrollView()), "KVT2");
    EXPECT_TRUE(screen->carousels().empty());
}

TEST_F(ProgramGuideDetailTest, TheCarouselReportsItsHeaderAndImages) {
    // Set before the carousel is made, because the button is expected on it straight after
    // construction.
    app->setMShouldShowCMSDebugButtons(true);
    // The title carries an XML entity on purpose: "Tea &amp; Toast" must be shown as "Tea &
    // Toast".
    Value dict = Value::dictionary({{"Title", Value("Tea &amp; Toast")},
                                    {"TitleFontSize", Value(18)},
                                    {"BriefNumber", Value("B-12")},
                                    {"ProductList", Value::array({product("K1", "One"), product("K2", "Two")})}});
    auto carousel = std::make_shared<CarouselView>(platform::Rect{4, 0, 400, 130}, dict, platform::Color::white(),
                                                   platform::Color::black());
    auto delegate = std::make_shared<Delegate>();
    carousel->setDelegate(delegate);
    EXPECT_EQ(carousel->titleLabel()->text(), "Tea & Toast");
    EXPECT_EQ(carousel->titleLabel()->font().size, 18);
    ASSERT_TRUE(carousel->debugButton());
    EXPECT_EQ(carousel->debugButton()->title(), "B-12");
    carousel->carouselHeaderTapped();
    ASSERT_EQ(delegate->headers.size(), 1u);
    EXPECT_EQ(delegate->headers[0].objectOrNilForKey("BriefNumber").asString(), "B-12");
    carousel->productImageTapped(1);
    // There are two products, so 7 is past the end. Only the tap on index 1 is recorded, and that
    // is K2.
    carousel->productImageTapped(7);
    ASSERT_EQ(delegate->images.size(), 1u) << "an image that is not there reports nothing";
    EXPECT_EQ(delegate->images[0].objectOrNilForKey("WebPID").objectOrNilForKey("StringValue").asString(), "K2");
    // One subview for each product in the scroll view.
    EXPECT_EQ(carousel->scrollView()->subviews().size(), 2u);

    app->setMShouldShowCMSDebugButtons(false);
    // This constructor takes a bare product list and a title. The checks below show that it puts
    // them into a dictionary under the same Title and ProductList keys that the other constructor
    // is given.
    CarouselView plain({0, 0, 300, 130}, {product("K3", "Three")}, "Plain", platform::Color::white(), platform::Color::black());
    EXPECT_FALSE(plain.debugButton());
    EXPECT_EQ(plain.dict().objectOrNilForKey("Title").asString(), "Plain");
    EXPECT_EQ(plain.dict().objectOrNilForKey("ProductList").count(), 1u);
}
