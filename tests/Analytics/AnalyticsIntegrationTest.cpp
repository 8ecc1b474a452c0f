// The analytics requests as the sample server receives them.

#include <gtest/gtest.h>

#include "Analytics/CoreMetrics.h"
#include "Analytics/DrawbridgeHelper.h"
#include "Analytics/GoogleTagHelper.h"
#include "Analytics/SortFilterGTMTag.h"
#include "Foundation/Settings.h"
#include "Foundation/URLManager.h"
#include "Platform/Core/Configuration.h"
#include "Platform/Core/Console.h"
#include "Platform/Net/CookieStore.h"
#include "Platform/Services/AdvertisingIdentifier.h"
#include "Platform/Services/Services.h"
#include "Platform/Services/TagManager.h"
#include "support/SampleServer.h"

using platform::Value;

namespace {

// Runs against the sample server and installs no sender for CoreMetrics, so the tests read what
// arrived over the network instead of a captured address. The wall clock and the random source are
// fixed, which lets st=1700000000 and rnd=42 be compared as part of one whole string.
class AnalyticsIntegrationTest : public kvttest::SampleServerTest {
protected:
    void SetUp() override {
        SampleServerTest::SetUp();
        platform::resetAllServices();
        Settings::sharedInstance().reset();
        URLManager::sharedInstance().reset();
        // Set after the reset, so that the reset cannot undo it. Metric posts go to this server,
        // and the host check in the first test expects its name and port.
        URLManager::sharedInstance().setApiserver(sampleServer().apiBase());
        loop().setVirtualWallStart(std::chrono::system_clock::time_point(std::chrono::seconds(1700000000)));
        CoreMetrics::setRandomSource([] { return 42; });
        hub = std::make_shared<GoogleTagHelper>();
        GoogleTagHelper::setShared(hub);
    }
    void TearDown() override {
        // Background work of the tag manager is finished first and the loop drained second, so
        // that no queued callback runs once the hub is released below.
        platform::TagManager::shared().waitUntilIdle();
        loop().runUntilIdle();
        GoogleTagHelper::setShared(nullptr);
        hub.reset();
        CoreMetrics::setRandomSource(nullptr);
        platform::resetAllServices();
        Settings::sharedInstance().reset();
        URLManager::sharedInstance().reset();
        platform::CookieStore::shared().deleteAll();
        SampleServerTest::TearDown();
    }

    // Polls inside the loop: each check lets the tag manager finish, then counts the requests
    // recorded for the path. The number is a total for the test, not a count of new requests, so a
    // second request to the same path is awaited with 2. Callers assert the result before they
    // index the list.
    bool waitForRequests(const std::string& path, std::size_t n) {
        return loop().runUntil([&] {
            platform::TagManager::shared().waitUntilIdle();
            return sampleServer().requestsTo(path).size() >= n;
        });
    }

    static void siteCookie(const std::string& name, const std::string& value) {
        platform::Cookie c;
        c.name = name;
        c.value = value;
        c.domain = ".kvt.test";
        c.path = "/";
        platform::CookieStore::shared().setCookie(c);
    }

    std::shared_ptr<GoogleTagHelper> hub;
};

} // namespace

TEST_F(AnalyticsIntegrationTest, MetricPushPostsTheEventForm) {
    auto& s = Settings::sharedInstance();
    s.setGoogleAnalyticsId("UA-0000001-7");
    s.setGoogleAnalyticsEnabled(true);
    s.setGoogleTagManagerId("GTM-KVT0001");
    s.setGoogleTagManagerEnabled(true);
    // Started after the four settings above, because the hub acts on them here.
    hub->initGtm();
    platform::TagManager::shared().waitUntilIdle();
    loop().runUntilIdle(); // the container opens and registers the tags

    // Capture begins before the first post, so that a failure line from either request is counted
    // at the end.
    platform::ConsoleCapture console;
    SortFilterGTMTag::buttonSortTag(std::string("Price: Low-High"));
    ASSERT_TRUE(waitForRequests("/api/metrics/event", 1));
    const auto request = sampleServer().requestsTo("/api/metrics/event").at(0);
    EXPECT_EQ(request["method"], "POST");
    EXPECT_EQ(request["host"], "www.kvt.test:" + std::to_string(sampleServer().port()));
    // Fields stand in alphabetical order with their values form-encoded. The category starts with
    // RE:, so the texts are cleaned first: "Price: Low-High" loses its space, colon and hyphen and
    // becomes pricelowhigh. Both product ids are null because the push carried none.
    EXPECT_EQ(request["body"],
              "action=sortby&category=RE%3Agridfilter&label=pricelowhigh"
              "&optFieldsJson=%7B%22product_brand_id%22%3Anull%2C%22product_primary_category_id%22%3Anull%7D"
              "&value=0");
    EXPECT_EQ(request["headers"]["X-Requested-With"], "XMLHttpRequest");
    EXPECT_EQ(request["headers"]["Content-Type"], "application/x-www-form-urlencoded");
    EXPECT_EQ(request["status"], 200);

    hub->trackPageView(std::string("Home"), std::string("Home"));
    ASSERT_TRUE(waitForRequests("/api/metrics/pageview", 1));
    EXPECT_EQ(sampleServer().requestsTo("/api/metrics/pageview").at(0)["body"],
              "optFieldsJson=%7B%22product_brand_id%22%3Anull%2C%22product_primary_category_id%22%3Anull%7D"
              "&pageName=Home&pageType=Home");
    // Lets the callbacks of both posts finish, since a failure line printed later would escape the
    // count.
    loop().runUntilIdle();
    EXPECT_EQ(console.countContaining("API failed"), 0u);
}

TEST_F(AnalyticsIntegrationTest, CollectorGetsTheQueryAndNoneOfTheSiteCookies) {
    auto& config = platform::Configuration::shared();
    // Both collectors lead to the sample server but differ in scheme: TLS under the collector's
    // name, plain http on the loopback. The secure flag of a request therefore shows which one was
    // chosen.
    config.set("analytics.collector.firstParty", Value(sampleServer().url("collector.kvt.test", "")));
    config.set("analytics.collector.test", Value(sampleServer().url("127.0.0.1", "", /*secure=*/false)));
    reachUnlistedHosts();
    Settings::sharedInstance().setCoreMetricsClientID("90410000");
    // These two cookies supply the ids that a page view cannot be sent without. CoreID6 is cut at
    // its first separator, giving cjuid=abc, and the l part of the other gives cjsid=xyz%20w.
    siteCookie("CoreID6", "abc&x|y");
    siteCookie("90410000|TABLETAPP_clogin", "a=1&l=xyz%20w");
    siteCookie(".A", "signed-in");
    // A cookie the collector's own host would match as well.
    platform::Cookie own;
    own.name = "collectorSession";
    own.value = "1";
    own.domain = "collector.kvt.test";
    own.path = "/";
    platform::CookieStore::shared().setCookie(own);

    CoreMetrics::throwPageViewTagForPageID(std::string("HOME PAGE"), std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(waitForRequests("/cm", 1));
    auto request = sampleServer().requestsTo("/cm").at(0);
    EXPECT_EQ(request["secure"], true);
    EXPECT_EQ(request["host"], "collector.kvt.test:" + std::to_string(sampleServer().port()));
    EXPECT_EQ(request["target"],
              "/cm?tid=1&ci=90410000%7CTabletApp&vn2=mobile&st=1700000000&vn1=4.1.1&ec=UTF-8&rnd=42"
              "&cjuid=abc&cjsid=xyz%20w&cjen=1&cjvf=1&ul=http%3A%2F%2Fkvt.test&rl=http%3A%2F%2Fkvt.test"
              "&pi=TABLETAPP%7CHOME%20PAGE");
    // The ids travel in the query, while neither the site's cookies nor the collector's own one
    // may be attached as a header.
    EXPECT_FALSE(request["headers"].contains("Cookie"));
    EXPECT_TRUE(request["headers"].contains("kvt-capabilities"));

    // A non-production API server goes to the test collector: plain http to the loopback.
    URLManager::sharedInstance().setApiserver(sampleServer().url("www.qa1.kvt.test", ""));
    // This kind has no cookie ids in its query: ti follows rnd directly, although the cookies are
    // still stored.
    CoreMetrics::throwRateKVTApp(std::string("Rate KVT"), std::string("Rate This App"));
    ASSERT_TRUE(waitForRequests("/cm", 2));
    // Index 1, because the list still holds the page view from above.
    request = sampleServer().requestsTo("/cm").at(1);
    EXPECT_EQ(request["secure"], false);
    EXPECT_EQ(request["target"], "/cm?tid=15&ci=90410000%7CTabletApp&vn2=mobile&st=1700000000&vn1=4.1.1&ec=UTF-8"
                                 "&rnd=42&ti=1700000000&eid=Rate%20KVT&ecat=Rate%20This%20App&pflg=0");
    EXPECT_FALSE(request["headers"].contains("Cookie"));
}

TEST_F(AnalyticsIntegrationTest, PixelCountsA2xxImageAsSuccessAndNeverPrintsTheIdentifier) {
    auto& ads = platform::AdvertisingIdentifierManager::shared();
    ads.setAdvertisingIdentifier("6d92078a-8246-4ba4-ae5b-76104861e7dc");
    // Read back instead of reusing the literal, because the address carries the identifier in
    // upper case. Searching the console for the lower-case text would prove nothing.
    const std::string ifa = ads.advertisingIdentifier();
    auto& config = platform::Configuration::shared();
    config.set("analytics.pixelHost", Value("pixel.kvt.test:" + std::to_string(sampleServer().port())));
    // The pixel's host is inside the site's cookie domain; its cookies stay home all the same.
    siteCookie(".A", "signed-in");

    platform::ConsoleCapture console;
    DrawbridgeHelper pixel;
    pixel.trackDrawbridgePixel();
    // Waits for exactly one line, which is the sign that the request has completed.
    ASSERT_TRUE(loop().runUntil([&] { return console.lines().size() == 1; }));
    EXPECT_EQ(console.lines(), std::vector<std::string>{"No Error"});
    const auto requests = sampleServer().requestsTo("/d/px/");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["target"], "/d/px/?_pid=86227&_psign=0123456789abcdef0123456789abcdef&_ifa=" + ifa);
    // A search from the end limited to position 0 is a prefix test; the rest of the header is left
    // open.
    EXPECT_EQ(requests[0]["headers"]["kvtnativeapp"].get<std::string>().rfind("iPad:", 0), 0u);
    EXPECT_FALSE(requests[0]["headers"].contains("Cookie"));

    // Nothing listens there: a failure, and still no address in the console.
    config.set("analytics.pixelHost", Value("127.0.0.1:1"));
    pixel.trackDrawbridgePixel();
    ASSERT_TRUE(loop().runUntil([&] { return console.lines().size() == 2; }));
    EXPECT_EQ(console.lines()[1], "Error");
    // Covers the line of the successful request and that of the failed one; a failure text that
    // quoted the address would reveal the identifier here.
    for (const auto& line : console.lines()) EXPECT_EQ(line.find(ifa), std::string::npos) << line;
}
