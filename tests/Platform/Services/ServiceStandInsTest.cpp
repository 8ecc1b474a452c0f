/*
 * Exercises the tag manager, analytics, marketing, crash reporter and advertising identifier
 * objects inside the process, and checks their state, their records and the callbacks they make.
 * These objects are shared singletons, so the fixture resets them before and after each test to
 * keep counts and queues from leaking into the next. Containers and marketing events arrive
 * through callback objects, and a test calls waitUntilIdle before it reads what those stored.
 * Container and inbox contents are written as JSON and converted to Value.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "Platform/Core/Configuration.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Core/ValueJson.h"
#include "Platform/Services/AdvertisingIdentifier.h"
#include "Platform/Services/AnalyticsService.h"
#include "Platform/Services/CrashReporter.h"
#include "Platform/Services/MarketingService.h"
#include "Platform/Services/Services.h"
#include "Platform/Services/TagManager.h"
#include "support/TestSupport.h"

using platform::Value;

namespace {

class ServiceStandInsTest : public kvttest::PlatformTest {
protected:
    // The base fixture is set up first and torn down last, so both resets run while its
    // environment is in place.
    void SetUp() override {
        PlatformTest::SetUp();
        platform::resetAllServices();
    }
    void TearDown() override {
        platform::resetAllServices();
        PlatformTest::TearDown();
    }
};

// Keeps the container it is handed. The lock covers a callback made on another thread; the tests
// read the field after waitUntilIdle.
struct Notifier : platform::TagContainerNotifier {
    std::mutex m;
    std::shared_ptr<platform::TagContainer> container;
    void containerAvailable(std::shared_ptr<platform::TagContainer> c) override {
        std::lock_guard<std::mutex> lock(m);
        container = std::move(c);
    }
};

// Stores the calls in order of arrival with the tag's name, so one handler can serve several tags
// and still show which fired first.
struct Handler : platform::FunctionCallTagHandler {
    std::mutex m;
    std::vector<std::pair<std::string, Value>> calls;
    void execute(const std::string& tag, const Value& parameters) override {
        std::lock_guard<std::mutex> lock(m);
        calls.emplace_back(tag, parameters);
    }
};

// Two tags, each tied to one event and listing the data layer keys to hand over: "evt" passes cat
// and val on "metric", and "pv" passes page on "openScreen".
platform::ContainerConfiguration metricsContainer() {
    return platform::ContainerConfiguration::fromValue(platform::fromJson(nlohmann::json::parse(R"({
        "tags": [{"name": "evt", "event": "metric", "parameters": ["cat", "val"]},
                 {"name": "pv", "event": "openScreen", "parameters": ["page"]}],
        "strings": {"UA-1": "Tablet property"}})")));
}

} // namespace

TEST_F(ServiceStandInsTest, DataLayerMergesAndNullRemovesKey) {
    auto& dl = platform::TagManager::shared().dataLayer();
    dl.push(Value::dictionary({{"a", "1"}, {"b", "2"}}));
    // Null deletes a key instead of storing it. The state goes from a=1, b=2 to b=2, c=3, and the
    // next push replaces b to give b=two, c=3.
    dl.push(Value::dictionary({{"a", Value::null()}, {"c", 3}}));
    dl.push("b", "two");
    EXPECT_EQ(dl.state(), Value::dictionary({{"b", "two"}, {"c", 3}}));
    // Nil means the key is absent, as opposed to the null that the list of pushes still holds.
    EXPECT_TRUE(dl.get("a").isNil());
    ASSERT_EQ(dl.pushes().size(), 3u);
    EXPECT_TRUE(dl.pushes()[1].objectForKey("a").isNull()); // recorded as received
}

TEST_F(ServiceStandInsTest, FunctionCallTagsFireOnTheirEventWithStateAfterThePush) {
    auto& tm = platform::TagManager::shared();
    tm.setContainerConfiguration(metricsContainer());
    auto notifier = std::make_shared<Notifier>();
    auto handler = std::make_shared<Handler>();

    // Fires nothing, but the values still enter the data layer.
    tm.dataLayer().push(Value::dictionary({{"event", "metric"}, {"cat", "early"}})); // no container yet
    tm.openContainer("C-1", platform::TagManager::OpenType::PreferNonDefault, std::nullopt, notifier);
    tm.waitUntilIdle();
    ASSERT_TRUE(notifier->container);
    EXPECT_EQ(notifier->container->stringForKey("UA-1"), "Tablet property");
    EXPECT_FALSE(notifier->container->stringForKey("UA-2"));

    // A tag that fires without a handler is lost: registering one afterwards does not replay this
    // push.
    tm.dataLayer().push(Value::dictionary({{"event", "metric"}, {"cat", "x"}})); // no handler yet
    notifier->container->registerFunctionCallTagHandler("evt", handler);
    notifier->container->registerFunctionCallTagHandler("pv", handler);
    // The state still holds the event from the earlier push. Tags go by an event in the push
    // itself, so nothing fires, yet cat and val are updated for the next one.
    tm.dataLayer().push(Value::dictionary({{"cat", "books"}, {"val", "0"}}));       // no event: nothing fires
    // The push is merged before the tag fires. The null removes val, and cat is still "books" from
    // the push before, so the handler receives cat alone.
    tm.dataLayer().push(Value::dictionary({{"event", "metric"}, {"val", Value::null()}}));
    tm.dataLayer().push(Value::dictionary({{"event", "openScreen"}, {"page", "Home"}}));
    tm.dataLayer().push(Value::dictionary({{"event", "other"}}));
    tm.waitUntilIdle();

    ASSERT_EQ(handler->calls.size(), 2u);
    EXPECT_EQ(handler->calls[0].first, "evt");
    EXPECT_EQ(handler->calls[0].second, Value::dictionary({{"cat", "books"}}));
    EXPECT_EQ(handler->calls[1].first, "pv");
    EXPECT_EQ(handler->calls[1].second, Value::dictionary({{"page", "Home"}}));
    // The pushes made before a handler was registered are not recorded as fired either.
    EXPECT_EQ(tm.recorder().count("fireFunctionCallTag"), 2u);
}

TEST_F(ServiceStandInsTest, DefaultContainerComesFromConfiguration) {
    auto& tm = platform::TagManager::shared();
    auto notifier = std::make_shared<Notifier>();
    // No container configuration has been set since the reset, so the container carries the
    // default tags.
    tm.openContainer("C-9", platform::TagManager::OpenType::PreferNonDefault, std::nullopt, notifier);
    tm.waitUntilIdle();
    ASSERT_TRUE(notifier->container);
    std::vector<std::string> names;
    // Joins name and event so that one comparison checks both, and the order of the tags as well.
    for (const auto& t : notifier->container->configuration().tags) names.push_back(t.name + "@" + t.triggerEvent);
    EXPECT_EQ(names, (std::vector<std::string>{"kvtMetricsEvent@metric", "kvtMetricsPageview@openScreen"}));
}

// A preview address needs the preview host and an id that is not empty. The refused ones fail on
// an empty id, on another host, and on not being a URL.
TEST_F(ServiceStandInsTest, PreviewAcceptsOnlyPreviewAddresses) {
    auto& tm = platform::TagManager::shared();
    EXPECT_TRUE(tm.previewWithURL("kvtapp://preview/?id=C-1&auth=x"));
    EXPECT_FALSE(tm.previewWithURL("kvtapp://preview/?id="));
    EXPECT_FALSE(tm.previewWithURL("kvtapp://shop/rings?id=C-1"));
    EXPECT_FALSE(tm.previewWithURL("not a url"));
    // Refused addresses are recorded too: one accepted and three refused make four.
    EXPECT_EQ(tm.recorder().count("preview"), 4u);
}

TEST_F(ServiceStandInsTest, TrackerKeepsClientIdAcrossLaunchesAndMergesHits) {
    auto& an = platform::AnalyticsService::shared();
    auto tracker = an.trackerWithTrackingId("UA-1");
    EXPECT_EQ(an.trackerWithTrackingId("UA-1"), tracker);
    auto cid = tracker->get(platform::kAnalyticsClientIdField);
    ASSERT_TRUE(cid);
    // The length of a UUID in text form: 32 hex digits and 4 hyphens.
    EXPECT_EQ(cid->size(), 36u);

    an.reset(); // a new launch: same defaults, same client id
    // The client id belongs to the installation and not to a tracker, so a tracker with another
    // tracking id reports the same one.
    EXPECT_EQ(an.trackerWithTrackingId("UA-2")->get("&cid"), cid);

    auto t = an.trackerWithTrackingId("UA-2");
    t->set("&cd", "Home");
    // Merging puts the fields of both hits into one. The query of the address goes under a single
    // campaign field with its values percent-decoded, so a%20b becomes "a b".
    auto hit = platform::AnalyticsHitBuilder::merge(
        platform::AnalyticsHitBuilder::screenView(),
        platform::AnalyticsHitBuilder::campaignParametersFromURL("kvtapp://shop/x?cm_mmc=a%20b&utm=1"));
    // The hit itself carries no screen name or tracking id. Sending adds the tracker's own fields,
    // which is where "Home" and "UA-2" come from in the checks below.
    t->send(hit);
    ASSERT_EQ(an.queuedHits().size(), 1u);
    const Value sent = an.queuedHits()[0];
    EXPECT_EQ(sent.objectForKey("&t").asString(), "screenview");
    EXPECT_EQ(sent.objectForKey("&cd").asString(), "Home");
    EXPECT_EQ(sent.objectForKey("&tid").asString(), "UA-2");
    EXPECT_EQ(sent.objectForKey("&campaign"), Value::dictionary({{"cm_mmc", "a b"}, {"utm", "1"}}));
    // Dispatching moves hits from the queued list to the dispatched one, so they can still be
    // examined afterwards.
    an.dispatch();
    EXPECT_TRUE(an.queuedHits().empty());
    EXPECT_EQ(an.dispatchedHits().size(), 1u);
}

namespace {
// Stores events in order of arrival. The last element stays optional so that an event sent without
// a number differs from one sent with zero.
struct MarketingDelegate : platform::MarketingAnalyticsDelegate {
    std::mutex m;
    std::vector<std::tuple<std::string, Value, std::optional<std::int64_t>>> events;
    void tagEvent(const std::string& name, const Value& attrs, std::optional<std::int64_t> inc) override {
        std::lock_guard<std::mutex> lock(m);
        events.emplace_back(name, attrs, inc);
    }
};
} // namespace

TEST_F(ServiceStandInsTest, MarketingEchoesEventsAndReportsItsOwn) {
    auto& mk = platform::MarketingService::shared();
    auto delegate = std::make_shared<MarketingDelegate>();
    mk.setAnalyticsDelegate(delegate);
    mk.autoIntegrate("secret-app-key", Value::dictionary());
    mk.tagEvent("Logged In");
    mk.tagEvent("Completed Checkout", Value::dictionary({{"Subtotal", "5"}}), 500);
    // The ids may come as numbers or strings and are reported as strings: 12 arrives at the
    // delegate as "12".
    mk.handlePushNotificationOpened(Value::dictionary({{"campaignId", 12}, {"creativeId", "7"}}));
    mk.showInAppMessage("3", "Spring", "X");
    mk.waitUntilIdle();

    // One event for each of the last four calls, in the order they were made. autoIntegrate
    // reports none.
    ASSERT_EQ(delegate->events.size(), 4u);
    EXPECT_EQ(std::get<0>(delegate->events[0]), "Logged In");
    EXPECT_EQ(std::get<2>(delegate->events[1]), 500);
    EXPECT_EQ(std::get<0>(delegate->events[2]), platform::kMarketingPushOpenedEvent);
    EXPECT_EQ(std::get<1>(delegate->events[2]), Value::dictionary({{"Campaign ID", "12"}, {"Creative ID", "7"}}));
    EXPECT_EQ(std::get<0>(delegate->events[3]), "ampView");
    EXPECT_EQ(std::get<1>(delegate->events[3]).objectForKey("ampAction").asString(), "X");

    // The key stays in memory: no record carries it.
    EXPECT_EQ(mk.appKey(), "secret-app-key");
    // Searches the serialised form, so the key would be found in any field of a record, nested
    // ones included.
    for (const auto& r : mk.recorder().records())
        EXPECT_EQ(platform::ServiceRecorder::jsonLine(r).find("secret-app-key"), std::string::npos);
}

TEST_F(ServiceStandInsTest, MarketingProfileAndAttributes) {
    auto& mk = platform::MarketingService::shared();
    mk.setCustomerId("42");
    mk.setCustomDimension(0, "Hot");
    mk.setCustomerEmail("a@b.test");
    // No value clears the address, which is why the profile below has no email entry.
    mk.setCustomerEmail(std::nullopt);
    // The last argument picks a separate set of attributes. The two increments add up to 2 + 3 = 5
    // in set 1, while the same name in set 2 stays nil.
    mk.incrementProfileAttribute("Total Items Purchased", 2, 1);
    mk.incrementProfileAttribute("Total Items Purchased", 3, 1);
    // Dates are kept as UTC text, so zero seconds since the epoch reads back as
    // 1970-01-01T00:00:00Z.
    mk.setProfileAttribute("Account Created Date", std::chrono::system_clock::time_point(std::chrono::seconds(0)), 1);
    EXPECT_EQ(mk.profile(), Value::dictionary({{"customerId", "42"}, {"dimension0", "Hot"}}));
    EXPECT_EQ(mk.profileAttribute("Total Items Purchased", 1).integerValue(), 5);
    EXPECT_EQ(mk.profileAttribute("Account Created Date", 1).asString(), "1970-01-01T00:00:00Z");
    EXPECT_TRUE(mk.profileAttribute("Total Items Purchased", 2).isNil());
}

TEST_F(ServiceStandInsTest, InboxReadFlagsUnreadCountAndDeepLinks) {
    auto& mk = platform::MarketingService::shared();
    auto delegate = std::make_shared<MarketingDelegate>();
    mk.setAnalyticsDelegate(delegate);
    // Of the four entries two are kept. The one without an id and the bare number are dropped, and
    // the id given as the string "2" is found as 2.
    mk.loadInboxCampaigns(platform::fromJson(nlohmann::json::parse(R"([
        {"campaignId": 1, "title": "Sale", "creativeId": "9", "deepLink": "kvtapp://shop/sale"},
        {"campaignId": "2", "title": "News", "read": true, "receivedDate": -1e300},
        {"title": "no id"}, 7])")));
    ASSERT_EQ(mk.inboxCampaigns().size(), 2u);
    // A date the clock cannot hold reads as none instead of wrapping.
    EXPECT_EQ(mk.inboxCampaigns()[1].receivedDate.time_since_epoch().count(), 0);
    // A campaign without a read flag counts as unread, so campaign 1 is the one counted.
    EXPECT_EQ(mk.inboxCampaignsUnreadCount(), 1u);
    EXPECT_EQ(mk.inboxCampaignDeepLink(1), "kvtapp://shop/sale");
    EXPECT_FALSE(mk.inboxCampaignDeepLink(2));

    // Opening marks the campaign read and reports a viewed event. An unknown id returns false and
    // reports nothing, which leaves a single event at the end.
    EXPECT_TRUE(mk.openInboxCampaign(1));
    EXPECT_FALSE(mk.openInboxCampaign(99));
    EXPECT_EQ(mk.inboxCampaignsUnreadCount(), 0u);
    // Changing the flag by hand moves the count but sends the delegate no event.
    mk.setInboxCampaignRead(2, false);
    EXPECT_EQ(mk.inboxCampaignsUnreadCount(), 1u);
    mk.waitUntilIdle();
    ASSERT_EQ(delegate->events.size(), 1u);
    EXPECT_EQ(std::get<0>(delegate->events[0]), platform::kMarketingInboxMessageViewedEvent);
    EXPECT_EQ(std::get<1>(delegate->events[0]), Value::dictionary({{"Campaign ID", "1"}, {"Creative ID", "9"}}));
}

TEST_F(ServiceStandInsTest, CrashReporterCountsStartsAndRecordsAsJSONLines) {
    auto& cr = platform::CrashReporter::shared();
    kvttest::TempDir dir;
    const auto journal = dir.path() / "journal.jsonl";
    ASSERT_TRUE(platform::ServiceRecorder::setJournalFile(journal));
    cr.start("crash-key");
    cr.start("crash-key");
    platform::TagManager::shared().dataLayer().push("k", "v");
    // An empty path ends the journal, so the file holds three lines: the two starts and the push.
    platform::ServiceRecorder::setJournalFile({});
    EXPECT_EQ(cr.startCount(), 2u);
    EXPECT_EQ(std::filesystem::status(journal).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    std::ifstream in(journal);
    std::vector<nlohmann::json> lines;
    // Parsing throws on a line that is not complete JSON by itself, which would fail the test.
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1]["service"], "crashreporter");
    // The count runs on across starts, so the record of the second one says 2.
    EXPECT_EQ(lines[1]["details"]["startCount"], 2);
    EXPECT_EQ(lines[2]["details"]["k"], "v");

    // This export is written from the services' own records, after the journal was closed. It has
    // to contain the tag manager's push but not the key given to start.
    const auto all = dir.path() / "all.jsonl";
    ASSERT_TRUE(platform::writeAllServiceRecords(all));
    std::ifstream in2(all);
    std::string text((std::istreambuf_iterator<char>(in2)), {});
    EXPECT_EQ(text.find("crash-key"), std::string::npos);
    EXPECT_NE(text.find("\"tagmanager\""), std::string::npos);
}

TEST_F(ServiceStandInsTest, AdvertisingIdentifierIsUpperCaseUUID) {
    auto& ad = platform::AdvertisingIdentifierManager::shared();
    const std::string id = ad.advertisingIdentifier();
    // Stops the test on a wrong length, so that the index used below is in range.
    ASSERT_EQ(id.size(), 36u);
    EXPECT_EQ(id, platform::toUpperASCII(id));
    // In the 8-4-4-4-12 layout the version digit sits at index 8 + 1 + 4 + 1 = 14, and 4 marks a
    // random UUID.
    EXPECT_EQ(id[14], '4');
    EXPECT_TRUE(ad.isAdvertisingTrackingEnabled());
}
