// The Foundation members no screen calls: URL cache switches, image-server
// helpers, the screenshot, device and telephony questions, the horizontal
// table, the shadow look and the cookie test aids.

#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "Foundation/CookieHelper.h"
#include "Foundation/Helpers.h"
#include "Foundation/HorizontalTableView.h"
#include "Foundation/InterfaceHelper.h"
#include "Foundation/Settings.h"
#include "Foundation/UIKitCategories.h"
#include "Foundation/URLManager.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/Device.h"
#include "Platform/Net/CookieStore.h"
#include "Platform/Net/URLCache.h"
#include "Platform/UI/Image.h"
#include "support/TestSupport.h"

using platform::Color;
using platform::Cookie;
using platform::CookieStore;
using platform::Device;

// Isolates tests that share process-wide objects: the cookie store, the settings, URLManager and
// the URL cache. Setup empties the first three, and teardown also removes the installed cache and
// the replaced cookie clock, so neither reaches a later test.
class FoundationRemaindersTest : public kvttest::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // An empty path detaches the store from a file, so the cookies of these tests stay in
        // memory.
        CookieStore::shared().setPersistenceFile({});
        CookieStore::shared().deleteAll();
        Settings::sharedInstance().reset();
        URLManager::sharedInstance().reset();
    }
    void TearDown() override {
        // An empty function brings back the real clock. Without this, a test that stopped early
        // after moving the time would leave it moved.
        CookieStore::shared().setClock({});
        CookieStore::shared().deleteAll();
        platform::URLCache::setSharedURLCache(nullptr);
        PlatformTest::TearDown();
    }
};

TEST_F(FoundationRemaindersTest, URLCacheSwitchesInstallTheirSizesAndPath) {
    struct Case {
        void (*install)();
        std::uint64_t memory, disk;
        const char* path;
    };
    // Caching is switched on, off and on again, which shows that each switch replaces what the
    // previous one installed. noCache still installs a cache object, one with zero capacity and no
    // path. The two spellings of the sizes are equal: 4 * 1024 * 1024 = 4194304.
    for (const Case& c : {Case{&Helpers::yesCache, 4194304, 33554432, "nsurlcache"}, Case{&Helpers::noCache, 0, 0, ""},
                          Case{&Helpers::yesCache, 4 * 1024 * 1024, 32 * 1024 * 1024, "nsurlcache"}}) {
        c.install();
        auto cache = platform::URLCache::sharedURLCache();
        ASSERT_TRUE(cache);
        EXPECT_EQ(cache->memoryCapacity(), c.memory);
        EXPECT_EQ(cache->diskCapacity(), c.disk);
        EXPECT_EQ(cache->diskPath(), c.path);
    }
}

TEST_F(FoundationRemaindersTest, ImageServerOfANameFollowsItsDigestsLastDigit) {
    // Setup has reset the settings, so the built-in hosts are the ones expected. Just the first
    // two are needed, because this choice depends on odd or even.
    std::optional<std::string> hosts[4];
    Settings::builtInImageServers(hosts);
    ASSERT_TRUE(hosts[0] && hosts[1]);
    struct Case {
        const char* name;
        int host; // last MD5 digit even: the first host; odd: the second
    };
    // The digest of "abc" ends in 2, which is even, so it goes to the first host. Adding a query
    // to that name leaves the host unchanged.
    for (const Case& c : {Case{"abc", 0}, Case{"abc?$pd150$", 0}, Case{"xyz", 0}, Case{"a", 1}, Case{"K100012", 1},
                          Case{"c?wid=40", 1}})
        EXPECT_EQ(Helpers::imageServerForImageName(c.name), *hosts[c.host]) << c.name;
}

TEST_F(FoundationRemaindersTest, ZoomViewerAddressTakesTheFourServersInTurn) {
    Settings::sharedInstance().setImageServers("s1.test", "s2.test", "s3.test", "s4.test");
    const std::vector<std::string> servers = {"s1.test", "s2.test", "s3.test", "s4.test"};
    // The host appears twice: as the page's own server and inside the serverUrl parameter.
    auto address = [](const std::string& s) {
        return "http://" + s + "/s7viewers/dhtml/genericZoomMobile.html?serverUrl=http://" + s + "/is/image/&asset=";
    };
    // The counter is process-wide: find where this run starts, then expect the turn.
    std::string first = Helpers::scene7Server();
    // The list size serves as "not found", so the assertion after the loop stops the test if the
    // first address matches no server.
    std::size_t start = servers.size();
    for (std::size_t i = 0; i < servers.size(); ++i)
        if (first == address(servers[i])) start = i;
    ASSERT_LT(start, servers.size()) << first;
    // Eight calls make two full rounds. If the run started at index 2, k = 1 expects s4.test, k =
    // 2 wraps to s1.test, and k = 8 is back at s3.test.
    for (std::size_t k = 1; k <= 8; ++k) EXPECT_EQ(Helpers::scene7Server(), address(servers[(start + k) % 4])) << k;

    Settings::sharedInstance().reset(); // before the settings: no host
    // With no host set, the address is still built, with the text "(null)" in the host's place.
    EXPECT_NE(Helpers::scene7Server().find("http://(null)/s7viewers/"), std::string::npos);
}

TEST_F(FoundationRemaindersTest, ScreenshotIsTheViewAtItsFrameSizeAndScaleOne) {
    Device::current().setScale(2.0); // the screenshot ignores the screen's scale
    // The view's own origin of 50, 60 must not shift the picture: its top-left corner is pixel 0,
    // 0. Following the screen scale of 2 would give 80 by 60 pixels instead of 40 by 30.
    auto view = std::make_shared<platform::View>(platform::Rect{50, 60, 40, 30});
    view->setBackgroundColor(Color::rgba(1, 0, 0));
    auto inner = std::make_shared<platform::View>(platform::Rect{10, 10, 10, 10});
    inner->setBackgroundColor(Color::rgba(0, 1, 0));
    // Placed over the corner that is sampled at (1, 1), so drawing it by mistake would turn that
    // pixel blue.
    auto hidden = std::make_shared<platform::View>(platform::Rect{0, 0, 5, 5});
    hidden->setBackgroundColor(Color::rgba(0, 0, 1));
    hidden->setHidden(true);
    view->addSubview(inner);
    view->addSubview(hidden);

    auto shot = Helpers::screenShotOfView(*view);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->pixelWidth(), 40);
    EXPECT_EQ(shot->pixelHeight(), 30);
    EXPECT_DOUBLE_EQ(shot->scale(), 1.0);
    // Pixels lie row by row, four bytes each, in rows of 40. For (15, 15) the offset is (15 * 40 +
    // 15) * 4 = 2460.
    auto pixel = [&](int x, int y) {
        const auto& p = shot->pixels();
        std::size_t i = (static_cast<std::size_t>(y) * 40 + static_cast<std::size_t>(x)) * 4;
        return std::array<int, 4>{p[i], p[i + 1], p[i + 2], p[i + 3]};
    };
    EXPECT_EQ(pixel(1, 1), (std::array<int, 4>{255, 0, 0, 255}));   // the hidden view left no trace
    EXPECT_EQ(pixel(15, 15), (std::array<int, 4>{0, 255, 0, 255})); // the subview at its frame
    EXPECT_EQ(pixel(39, 29), (std::array<int, 4>{255, 0, 0, 255}));

    // A view with no width has no area to draw, so no image comes back.
    platform::View empty(platform::Rect{0, 0, 0, 10});
    EXPECT_FALSE(Helpers::screenShotOfView(empty));
}

TEST_F(FoundationRemaindersTest, FrameLineAndTelephonyQuestions) {
    platform::ConsoleCapture console;
    platform::View view(platform::Rect{1.5, 2, 300, 44.25});
    // Prints x, y, width and height with six decimals, as one console line.
    Helpers::NSLogFrameForView(view);
    EXPECT_EQ(console.lines(), std::vector<std::string>{"1.500000, 2.000000, 300.000000, 44.250000"});

    // Cell service needs a non-empty network code, so an empty code counts like a missing SIM.
    // Placing a call is stricter: "65535" reports service but no calls.
    struct Case {
        std::optional<std::string> networkCode; // none: no SIM
        bool cellService, phoneCall;
    };
    for (const Case& c : {Case{std::nullopt, false, false}, Case{"", false, false}, Case{"65535", true, false},
                          Case{"410", true, true}, Case{"01", true, true}}) {
        if (c.networkCode) Device::current().setSubscriberCellularProvider(Device::Carrier{"Carrier", "310", *c.networkCode});
        else Device::current().setSubscriberCellularProvider(std::nullopt);
        EXPECT_EQ(Helpers::checkCellService(), c.cellService) << c.networkCode.value_or("no SIM");
        EXPECT_EQ(DevicePlacePhoneCall::canDevicePlaceAPhoneCall(), c.phoneCall) << c.networkCode.value_or("no SIM");
    }
    // Takes the last carrier away again, which the next check confirms.
    Device::current().reset();
    EXPECT_FALSE(Device::current().subscriberCellularProvider());
}

namespace {
// A small source whose answers differ by section and row, so a forwarded call with the wrong index
// shows up. Section 0 has three rows and section 1 has one; the cell text is 'a' plus the row,
// giving "c" for row 2, and row 1 alone can be edited.
class Letters : public platform::TableViewDataSource {
public:
    long numberOfSections(platform::TableView&) override { return 2; }
    long numberOfRows(platform::TableView&, long section) override { return section == 0 ? 3 : 1; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath& ip) override {
        auto cell = std::make_shared<platform::TableViewCell>();
        cell->textLabel()->setText(std::string(1, static_cast<char>('a' + ip.row)));
        return cell;
    }
    std::optional<std::string> titleForHeader(platform::TableView&, long section) override {
        return "Shelf " + std::to_string(section);
    }
    bool canEditRow(platform::TableView&, const platform::IndexPath& ip) override { return ip.row == 1; }
};
} // namespace

TEST_F(FoundationRemaindersTest, HorizontalTableTurnsAndPassesItsSourceOn) {
    auto table = std::make_shared<HorizontalTableView>(platform::Rect{0, 0, 120, 600});
    EXPECT_DOUBLE_EQ(table->rotation(), 0);
    // An empty source must leave the table as it was, neither turned nor acting as its own data
    // source.
    table->setTableViewDataSource({}); // no source: nothing turns
    EXPECT_DOUBLE_EQ(table->rotation(), 0);
    EXPECT_FALSE(table->dataSource());

    auto letters = std::make_shared<Letters>();
    table->setTableViewDataSource(letters);
    // The table turns a quarter one way and, as checked below, its cells' content turns a quarter
    // the other way, so the text stays upright.
    EXPECT_DOUBLE_EQ(table->rotation(), -HorizontalTableView::kQuarterTurn);
    // The table sits in front as its own data source and forwards the questions to the one it was
    // given. The cast converts to the base class so that both sides compare as the same pointer
    // type.
    EXPECT_EQ(table->dataSource().get(), static_cast<platform::TableViewDataSource*>(table.get()));
    EXPECT_EQ(table->tableViewDataSource(), letters);

    auto& ds = *table->dataSource();
    EXPECT_EQ(ds.numberOfSections(*table), 2);
    EXPECT_EQ(ds.numberOfRows(*table, 0), 3);
    EXPECT_EQ(ds.numberOfRows(*table, 1), 1);
    EXPECT_EQ(ds.titleForHeader(*table, 1), "Shelf 1");
    EXPECT_TRUE(ds.canEditRow(*table, platform::IndexPath::forRow(1, 0)));
    EXPECT_FALSE(ds.canEditRow(*table, platform::IndexPath::forRow(0, 0)));
    auto cell = ds.cellForRow(*table, platform::IndexPath::forRow(2, 0));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->textLabel()->text(), "c");
    EXPECT_DOUBLE_EQ(cell->contentView()->rotation(), HorizontalTableView::kQuarterTurn);

    // This was the last owner, so the table must hold its source weakly. The reference ds stays
    // valid because it refers to the table itself, which then answers with zero sections and no
    // cell.
    letters.reset(); // the source went away: an empty table, no crash
    EXPECT_EQ(ds.numberOfSections(*table), 0);
    EXPECT_FALSE(ds.cellForRow(*table, platform::IndexPath::forRow(0, 0)));
}

TEST_F(FoundationRemaindersTest, BottomShadowAndThePopoverSwitch) {
    platform::View view(platform::Rect{0, 0, 10, 10});
    // Clipping is turned on first so the test can see it being turned off; a shadow falls outside
    // the bounds and would be cut away.
    view.setClipsToBounds(true);
    EXPECT_DOUBLE_EQ(view.shadowOpacity(), 0); // no shadow until asked
    KVTAddition::showBottomShadow(view);
    EXPECT_FALSE(view.clipsToBounds());
    EXPECT_DOUBLE_EQ(view.cornerRadius(), 2);
    EXPECT_EQ(view.shadowOffset(), (platform::Size{0, 1}));
    EXPECT_DOUBLE_EQ(view.shadowRadius(), 1);
    EXPECT_DOUBLE_EQ(view.shadowOpacity(), 0.5);
    EXPECT_FALSE(PopoverControllerIPhone::_popoversDisabled());
}

TEST_F(FoundationRemaindersTest, CookieManagerReadsTheLastPreviewAndTestCookies) {
    platform::ConsoleCapture console;
    // Missing cookies read as empty strings and write no storage line, which is why the count at
    // the end is 2 after four reads.
    EXPECT_EQ(CookieManager::cookiePreviewDate(), "");
    EXPECT_EQ(CookieManager::cookieABTestID(), "");
    auto& store = CookieStore::shared();
    store.setCookie(Cookie{"m.PreviewDate", "3/05/2017 14:30", ".kvt.test", "/", std::nullopt});
    store.setCookie(Cookie{"m.ABTestID", "4", ".kvt.test", "/", std::nullopt});
    store.setCookie(Cookie{"m.ABTestID", "7", ".other.test", "/", std::nullopt}); // any domain; the last one wins
    EXPECT_EQ(CookieManager::cookiePreviewDate(), "3/05/2017 14:30");
    EXPECT_EQ(CookieManager::cookieABTestID(), "7");
    EXPECT_EQ(console.countContaining("From Cookies Storage "), 2u);
    EXPECT_EQ(console.countContaining("From Cookies Storage 7"), 1u);
}

TEST_F(FoundationRemaindersTest, CookieTestAidsStoreCheckAndDelete) {
    // The test cookie takes its domain from this address, with scheme and port dropped.
    URLManager::sharedInstance().setApiserver(std::string("https://www.kvt.test:8443"));
    auto& store = CookieStore::shared();
    // A cookie that is absent counts as expired, the same answer as for one that has run out.
    EXPECT_TRUE(CookieHelper::isCookieExpired()); // never stored

    CookieHelper::addCookies();
    auto all = store.allCookies();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].name, CookieHelper::kTestCookieName);
    EXPECT_EQ(all[0].domain, "www.kvt.test");
    ASSERT_TRUE(all[0].expires);
    // Measured after the cookie was made, so the remaining life cannot exceed five seconds. The
    // lower bound of three leaves room for a slow machine.
    const auto life = *all[0].expires - std::chrono::system_clock::now();
    EXPECT_GT(life, std::chrono::seconds(3));
    EXPECT_LE(life, std::chrono::seconds(5));
    EXPECT_FALSE(CookieHelper::isCookieExpired());

    // Moves the store's time past the five-second lifetime, so the test need not wait.
    store.setClock([] { return std::chrono::system_clock::now() + std::chrono::seconds(6); });
    EXPECT_TRUE(CookieHelper::isCookieExpired()); // five seconds later it is gone
    store.setClock({});

    // The QA1 site host's cookies go; others stay.
    store.setCookie(Cookie{"a", "1", "www.qa1.kvt.test", "/", std::nullopt, false, false, true});
    store.setCookie(Cookie{"b", "2", "www.qa4.kvt.test", "/", std::nullopt, false, false, true});
    CookieHelper::test();
    std::set<std::string> left;
    // Just the names "a" and "b" are checked afterwards, because the test cookie added earlier may
    // still be in the store.
    for (const auto& c : store.allCookies()) left.insert(c.name);
    EXPECT_EQ(left.count("a"), 0u);
    EXPECT_EQ(left.count("b"), 1u);
}
