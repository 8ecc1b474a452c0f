/*
 * Checks the marketing tagging helpers by what they leave behind, not by return values. In most
 * tests a helper runs, the marketing service records the operations, and the fixture turns the new
 * records into short strings that are compared in exact order. The bridge tests look at tag
 * manager pushes and sent URLs instead. Service callbacks reach the bridge only when the main loop
 * runs, so those tests drain the service first and the loop second. The start-up test signs in to
 * a sample server and reads the resulting profile calls.
 */
#include <gtest/gtest.h>

#include "Analytics/AnalyticsFixture.h"
#include "Analytics/KVTLocalyticsTagging.h"
#include "Analytics/LocalyticsGTM.h"
#include "Analytics/LocalyticsTagging.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTEnvironment.h"
#include "Foundation/KVTNetworkingManager.h"
#include "Foundation/URLManager.h"
#include "Platform/Core/Configuration.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Services/MarketingService.h"
#include "Platform/Services/ServiceRecorder.h"
#include "Platform/Net/CookieStore.h"
#include "Platform/Net/HTTP.h"
#include "support/SampleServer.h"

using platform::Value;

namespace {

// The expected lists are exact, so the recorder has to be empty when a test first asks for its
// calls. GoogleTest builds a new fixture object for each test, which restarts the read position at
// zero.
class LocalyticsTest : public analyticstest::AnalyticsTest {
protected:
    // The opener is static and one test installs a lambda that refers to its own local vector.
    // Clearing it here keeps a later test from calling into a vector that is gone.
    void TearDown() override {
        LocalyticsTagging::setWebPageOpener(nullptr);
        AnalyticsTest::TearDown();
    }
    platform::MarketingService& mk() { return platform::MarketingService::shared(); }

    // The service's records since the last call, one short line each.
    std::vector<std::string> calls() {
        // Each call consumes the whole batch, even when the caller looks only at the last entry,
        // so the next expectation starts with fresh records.
        std::vector<std::string> out;
        const auto records = mk().recorder().records();
        // If the recorder shrinks below seen_, the loop adds nothing and seen_ drops to the new
        // size.
        for (std::size_t i = seen_; i < records.size(); ++i) out.push_back(summary(records[i]));
        seen_ = records.size();
        return out;
    }

    // Both kinds of missing value print as "nil", while an empty string prints as nothing. That
    // keeps "setCustomerId=nil" after a sign-out apart from "setCustomerId=" after a signed-out
    // start-up.
    static std::string text(const Value& v) { return v.isNull() || v.isNil() ? "nil" : v.description(); }
    // Operations with several details get a format of their own; the rest fall through to the last
    // line, which prints the details whole, as in "setCustomerId=42".
    static std::string summary(const Value& r) {
        const std::string op = r.objectForKey("operation").asString();
        const Value d = r.objectForKey("details");
        if (op == "setCustomDimension")
            return "dim" + d.objectForKey("dimension").description() + "=" + text(d.objectForKey("value"));
        if (op == "setProfileAttribute") {
            // A date attribute carries its text under "date" and is printed from there; without
            // such a string the "value" entry is used.
            const Value date = d.objectForKey("date");
            return "attr:" + d.objectForKey("name").asString() + "=" + (date.isString() ? date.asString() : text(d.objectForKey("value")));
        }
        if (op == "incrementProfileAttribute")
            return "inc:" + d.objectForKey("name").asString() + "+" + d.objectForKey("by").description();
        if (op == "tagEvent") {
            std::string s = "tag:" + d.objectForKey("name").asString();
            // Attributes are added only when they form a dictionary, so a bare "tag:Viewed Deal"
            // proves that none were passed. The keys come out sorted, whatever order the page sent
            // them in.
            if (d.objectForKey("attributes").isDictionary())
                s += " " + platform::ServiceRecorder::jsonLine(d.objectForKey("attributes"));
            // The suffix is the increase in cents, as in "+5995", and is left off when the event
            // has none.
            if (!d.objectForKey("customerValueIncrease").isNil()) s += " +" + d.objectForKey("customerValueIncrease").description();
            return s;
        }
        return op + "=" + text(d);
    }

    // Number of records already returned by calls() in this test.
    std::size_t seen_ = 0;
};

} // namespace

TEST_F(LocalyticsTest, AppKeyByDeviceAndEnvironment) {
    auto& config = platform::Configuration::shared();
    struct Case {
        platform::Idiom idiom;
        std::string apiServer;
        const char* key;
    };
    const std::vector<Case> cases = {
        {platform::Idiom::Tablet, "https://www.kvt.test:8443", "serviceKeys.marketingTabletProd"},
        {platform::Idiom::Tablet, "https://www.qa1.kvt.test:8443", "serviceKeys.marketingTabletTest"},
        {platform::Idiom::Tablet, "http://wwwlocal.kvt.test:8080", "serviceKeys.marketingTabletTest"},
        {platform::Idiom::Phone, "https://www.kvt.test:8443", "serviceKeys.marketingPhoneProd"},
        {platform::Idiom::Phone, "https://www.kvtlab.test:8443", "serviceKeys.marketingPhoneTest"},
    };
    // Capturing starts before the loop, so output from any of the key changes would be seen.
    platform::ConsoleCapture console;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.apiServer);
        platform::Device::current().setIdiom(c.idiom);
        // Idiom and address must be in place before setIntegrationId, after which the key is read
        // back. The dictionary passed there is empty, so it cannot supply the key.
        platform::UserDefaults::standard().set(kAPIServerKey, c.apiServer);
        LocalyticsTagging::setIntegrationId(Value::dictionary());
        const std::string expected = config.string(c.key);
        // Stops on a missing setting. An empty key would also spoil the search below, because an
        // empty string is found in every line.
        ASSERT_EQ(expected.size(), 60u);
        EXPECT_EQ(mk().appKey(), expected);
    }
    // No key reaches the records or the console.
    for (const auto& r : mk().recorder().records()) {
        const std::string line = platform::ServiceRecorder::jsonLine(r);
        // Each record is searched for the keys of all cases, not just the one in use when it was
        // made.
        for (const auto& c : cases) EXPECT_EQ(line.find(config.string(c.key)), std::string::npos);
    }
    EXPECT_TRUE(console.lines().empty());
}

// The plain and the WithData variants differ in the case of the event name: "Logged In" against
// "logged in", "Registered" against "registered".
TEST_F(LocalyticsTest, ProfileCallsInOrder) {
    LocalyticsTagging::setSignIn({true, "42", "a@b.test", "Ann", "Lee"});
    EXPECT_EQ(calls(), (std::vector<std::string>{"setCustomerId=42", "dim0=Hot", "setCustomerEmail=a@b.test",
                                                 "setCustomerFirstName=Ann", "setCustomerLastName=Lee",
                                                 "tag:Logged In"}));
    LocalyticsTagging::setSignInWithData(true, "42", "a@b.test", "Ann", "Lee");
    EXPECT_EQ(calls().back(), "tag:logged in");
    // Registration differs from sign-in in two ways: the first name goes to the full-name field,
    // and the dimension is set after the names, not right after the id.
    LocalyticsTagging::setCreateAccount({true, "43", "c@d.test", "Bo", "Ray"});
    EXPECT_EQ(calls(), (std::vector<std::string>{"setCustomerId=43", "setCustomerEmail=c@d.test",
                                                 "setCustomerFullName=Bo", "setCustomerLastName=Ray", "dim0=Hot",
                                                 "tag:Registered"}));
    LocalyticsTagging::setCreateAccountWithData(true, "44", "e@f.test", "Cy", "Fox");
    EXPECT_EQ(calls().back(), "tag:registered");

    // Unsuccessful answers change nothing.
    LocalyticsTagging::setSignIn({false, "1", "x", "y", "z"});
    LocalyticsTagging::setSignInWithData(false, "1", "x", "y", "z");
    LocalyticsTagging::setCreateAccount({false, "1", "x", "y", "z"});
    LocalyticsTagging::setCreateAccountWithData(false, "1", "x", "y", "z");
    EXPECT_TRUE(calls().empty());

    // The event is tagged before the customer id is cleared. In the profile checked below, "Ann"
    // survives from the sign-ins because registration does not write the first name, and "Fox"
    // comes from the last registration.
    LocalyticsTagging::setSignOut();
    EXPECT_EQ(calls(), (std::vector<std::string>{"tag:Logged Out", "setCustomerId=nil", "setCustomerEmail=nil",
                                                 "setCustomerFullName=nil", "dim0=Cold"}));
    // Signing out after a registration keeps the first and last name.
    EXPECT_EQ(mk().profile(),
              Value::dictionary({{"firstName", "Ann"}, {"lastName", "Fox"}, {"dimension0", "Cold"}}));
}

// Fields are checked in the order email, customer id, first name, last name, and the first missing
// one ends the call: the first sign-in lacks all four but prints only the email line.
TEST_F(LocalyticsTest, AccountModuleChecksFieldsInOrder) {
    platform::ConsoleCapture console;
    using K = KVTLocalyticsTagging;
    // The email comes before the customer id here, the reverse of the LocalyticsTagging calls
    // above.
    K::tagSignIn({true, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    K::tagSignIn({true, "e", std::nullopt, "f", "l"});
    K::tagSignIn({true, "e", "1", std::nullopt, "l"});
    K::tagSignIn({true, "e", "1", "f", std::nullopt});
    K::tagCreateAccount({true, "e", "1", "f"}, std::nullopt);
    // The comparison is exact, including trailing spaces. They are all that separates the
    // last-name line of a sign-in from that of a registration.
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"email not found  ", "customer id not found ",
                                                         "firstname not found", "lastname not found",
                                                         "lastname not found "}));
    EXPECT_TRUE(calls().empty());
    K::tagSignIn({true, "e@x.test", "1", "F", "L"});
    EXPECT_EQ(calls(), (std::vector<std::string>{"setCustomerId=1", "dim0=Hot", "setCustomerEmail=e@x.test",
                                                 "setCustomerFirstName=F", "setCustomerLastName=L", "tag:logged in"}));
    K::tagCreateAccount({true, "e@x.test", "2", "G"}, "M");
    EXPECT_EQ(calls().back(), "tag:registered");
    K::tagCreateAccount({false, "e@x.test", "2", "G"}, "M");
    EXPECT_TRUE(calls().empty());
}

// The first argument names the event and decides how the rest are read: profile fields for a
// login, JSON attributes for most others, and a tag name, JSON and URL for "GoTo".
TEST_F(LocalyticsTest, WebPageCustomEvents) {
    std::vector<std::string> opened;
    LocalyticsTagging::setWebPageOpener([&](const std::string& url) { opened.push_back(url); });
    // Expected when "GoTo" has just two arguments, or when the JSON parses to something other than
    // an object, such as [1,2] or 42; nothing is tagged then. Text that is no JSON at all still
    // tags the event, without attributes.
    const std::string failure = "Error - Catch Block Unable to parse the gap arguments";
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> calls;
        bool failureLine = false;
    };
    // A checkout adds whole units to the profile and cents to the event. For 59.95 the profile
    // gets 59 and the event 5995; for 19.995 they are 19 and 2000, since the units are cut off but
    // the cents are rounded. At 0.50 the units come to 0, and both the profile increment and the
    // cents are left out. "completed checkout" is handled like the capitalised form, and the tag
    // keeps the spelling it was given.
    const std::vector<Case> cases = {
        {{"logged in", "", "42", "a@b.test", "Ann"},
         {"setCustomerEmail=a@b.test", "setCustomerFirstName=Ann", "dim0=Hot", "setCustomerId=42", "tag:logged in"}},
        {{"Logged In", "x"}, {}},
        {{"Registered", "", "7"},
         {"dim0=Hot", "setCustomerId=7", "tag:Registered", "attr:Account Created Date=2023-11-14T22:13:20Z"}},
        {{"Completed Checkout", R"({"Subtotal":"59.95","Total Item Count":2})"},
         {"inc:Total Items Purchased+2", "inc:Total Value of Purchases+59",
          R"(tag:Completed Checkout {"Subtotal":"59.95","Total Item Count":2} +5995)"}},
        {{"Completed Checkout", R"({"Subtotal":0.50,"Total Item Count":1})"},
         {"inc:Total Items Purchased+1", R"(tag:Completed Checkout {"Subtotal":0.5,"Total Item Count":1})"}},
        {{"completed checkout", R"({"Subtotal":19.995})"},
         {"inc:Total Value of Purchases+19", R"(tag:completed checkout {"Subtotal":19.995} +2000)"}},
        {{"Completed Checkout", R"({"Subtotal":1.1})"},
         {"inc:Total Value of Purchases+1", R"(tag:Completed Checkout {"Subtotal":1.1} +110)"}},
        {{"TS Product Viewed", R"({"Name":"Ring","Storefront":"Jewelry","Category":"Rings"})"},
         {"attr:Last Product Browsed=Ring", "attr:Last Storefront Browsed=Jewelry", "attr:Last Category Browsed=Rings",
          R"(tag:TS Product Viewed {"Category":"Rings","Name":"Ring","Storefront":"Jewelry"})"}},
        {{"GoTo", "Shop Now", R"({"a":"1"})", "https://www.kvt.test:8443/shop"}, {R"(tag:Shop Now {"a":"1"})"}},
        {{"GoTo", "Shop Now", R"({"a":"1"})"}, {}},
        {{"GoTo", "Shop Now"}, {}, true},
        {{"Viewed Deal", "not json"}, {"tag:Viewed Deal"}},
        {{"Viewed Deal"}, {"tag:Viewed Deal"}},
        {{"Viewed Deal", R"({"k":"v"})"}, {R"(tag:Viewed Deal {"k":"v"})"}},
        {{"Viewed Deal", "[1,2]"}, {}, true},
        {{"Completed Checkout", "42"}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "" : c.arguments[0] + " " + (c.arguments.size() > 1 ? c.arguments[1] : ""));
        // A new capture for each case keeps the failure count from including earlier cases.
        platform::ConsoleCapture console;
        LocalyticsTagging::tagCustomEvent(c.arguments);
        EXPECT_EQ(calls(), c.calls);
        EXPECT_EQ(console.countContaining(failure), c.failureLine ? 1u : 0u);
    }
    // Checked once after all cases: only the "GoTo" with four arguments opens a page, and the one
    // with three does not.
    EXPECT_EQ(opened, (std::vector<std::string>{"https://www.kvt.test:8443/shop"}));
}

// Plain double arithmetic would miss some of these. The double 1.005 lies just below its decimal
// form, so times 100 it rounds to 100, not 101, and 4.35 times 100 falls just short of 435. A half
// cent goes up, as 0.125 gives 13. Text after the number is ignored, and no number, a nil value or
// an amount too big for 64 bits gives no result.
TEST_F(LocalyticsTest, CentsAreRoundedFromTheDecimalAmount) {
    const std::vector<std::pair<Value, std::optional<std::int64_t>>> table = {
        {Value("59.95"), 5995}, {Value(59.95), 5995},    {Value("1.005"), 101},  {Value(1.005), 101},
        {Value(4.35), 435},     {Value("0.125"), 13},    {Value(12), 1200},      {Value(" 7.5 USD"), 750},
        {Value("abc"), std::nullopt}, {Value(1e300), std::nullopt}, {Value(), std::nullopt},
    };
    for (const auto& [amount, cents] : table)
        EXPECT_EQ(LocalyticsTagging::centsFromAmount(amount), cents) << amount.description();
}

TEST_F(LocalyticsTest, InboxEventsAndBridge) {
    startTagManager();
    URLManager::sharedInstance().setApiserver("https://www.kvt.test:8443");
    Settings::sharedInstance().setCoreMetricsClientID("90410000");
    setSiteCookie("CoreID6", "abc");

    LocalyticsTagging::tagInboxViewed();
    LocalyticsTagging::tagInboxMessageClicked("Sale", "12");
    LocalyticsTagging::tagPushInboxMessageClicked("Twenty percent off!");
    EXPECT_EQ(calls(), (std::vector<std::string>{"tag:Viewed Inbox", R"(tag:Inbox Listing Viewed {"ID":"12","Name":"Sale"})",
                                                 R"(tag:Push To Inbox Message Viewed {"Title":"Twenty percent off!"})"}));

    // The hr field is the expected value of that URL parameter, already percent-encoded.
    struct Case {
        std::function<void()> call;
        const char *category, *action, *label, *hr;
    };
    // The pushed action and label are lowercased and stripped, while the URL keeps its capitals
    // and loses only spaces: "Spring Sale" becomes "springsale" in the label and "SpringSale" in
    // the URL. The action "x" is reported as "read". A missing campaign name shows up as "null" in
    // the label and "(null)" in the URL.
    const std::vector<Case> cases = {
        {[] { LocalyticsGTM::inAppMessage(Value::dictionary({{"ampCampaignId", 12}, {"ampCampaign", "Spring Sale"}, {"ampAction", "x"}})); },
         "RE:inapp", "read", "12springsale", "%3Fcm_sp%3Dread-_-12%3ASpringSale-_-NA%26cm_re%3Dread-_-12%3ASpringSale-_-NA"},
        {[] { LocalyticsGTM::inAppMessage(Value::dictionary({{"ampCampaignId", "3"}, {"ampAction", "Shop Now"}})); },
         "RE:inapp", "shopnow", "3null", "%3Fcm_sp%3DShopNow-_-3%3A(null)-_-NA%26cm_re%3DShopNow-_-3%3A(null)-_-NA"},
        {[] { LocalyticsGTM::inboxReadWithCreative(); }, "RE:message", "inbox", "read",
         "%3Fcm_sp%3Dinbox-_-read-_-NA%26cm_re%3Dinbox-_-read-_-NA"},
        {[] { LocalyticsGTM::inboxReadWithOutCreative(std::string("12")); }, "RE:message", "inbox", "12",
         "%3Fcm_sp%3Dinbox-_-12-_-NA%26cm_re%3Dinbox-_-12-_-NA"},
        {[] { LocalyticsGTM::inboxCallToActionButton(Value::dictionary({{"Campaign ID", "3"}, {"Creative ID", "4"}})); },
         "RE:message", "inbox", "34", "%3Fcm_sp%3Dinbox-_-3%3A4-_-NA%26cm_re%3Dinbox-_-3%3A4-_-NA"},
        {[] { LocalyticsGTM::inboxButtonTapped(); }, "RE:localytics", "message", "inbox",
         "%3Fcm_sp%3Dmessage-_-inbox-_-NA%26cm_re%3Dmessage-_-inbox-_-NA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::size_t sent = sentURLs().size();
        c.call();
        const Value p = lastPush();
        EXPECT_EQ(p.objectForKey("metrics_event_category").asString(), c.category);
        EXPECT_EQ(p.objectForKey("metrics_event_action").asString(), c.action);
        EXPECT_EQ(p.objectForKey("metrics_event_label").asString(), c.label);
        // The count catches extra or lost keys beyond the three compared above.
        EXPECT_EQ(p.count(), 6u);
        ASSERT_EQ(sentURLs().size(), sent + 1);
        const std::string url = sentURLs().back();
        EXPECT_NE(url.find("&pi=TABLETAPP%7CMessageCenter&"), std::string::npos) << url;
        // The closing "&" makes the whole parameter value match, so a longer value with the same
        // beginning fails.
        EXPECT_NE(url.find(std::string("&hr=") + c.hr + "&"), std::string::npos) << url;
    }
}

TEST_F(LocalyticsTest, ServiceEventsReachTheBridgeOnTheMainLoop) {
    startTagManager();
    mk().setAnalyticsDelegate(LocalyticsTagging::analyticsDelegate());
    mk().handlePushNotificationOpened(Value::dictionary({{"campaignId", 12}, {"creativeId", "7"}}));
    // Draining the service first ensures that the callback has been handed over, so the nil below
    // shows that it is waiting for the loop and is not merely late.
    mk().waitUntilIdle();
    // The callback has arrived but waits for the main loop.
    EXPECT_TRUE(SharedManager::sharedInstance().localyticsPushAttributes().isNil());
    loop().runUntilIdle();
    EXPECT_EQ(SharedManager::sharedInstance().localyticsPushAttributes(),
              Value::dictionary({{"Campaign ID", "12"}, {"Creative ID", "7"}}));

    // The next deep link takes the campaign once.
    const std::size_t before = pushes().size();
    LocalyticsGTM::setCampaign();
    ASSERT_EQ(pushes().size(), before + 1);
    EXPECT_EQ(lastPush(),
              Value::dictionary({{"campaignSource", "push"}, {"campaignMedium", "mobile"}, {"campaignName", "12:7"}}));
    // The first call used up the stored attributes, so this one has nothing to push.
    LocalyticsGTM::setCampaign();
    EXPECT_EQ(pushes().size(), before + 1);

    // An in-app message and an opened inbox message go through the same hop.
    mk().showInAppMessage("5", "Deals", "X");
    mk().setInboxCampaigns({platform::InboxCampaign{9, "T", "", std::string("2"), std::nullopt, std::nullopt, {}, false, {}}});
    mk().openInboxCampaign(9);
    // An event outside the bridge's interest: the final count of two more pushes shows that it
    // adds none.
    mk().tagEvent("Something Else");
    mk().waitUntilIdle();
    EXPECT_EQ(pushes().size(), before + 1);
    loop().runUntilIdle();
    const auto p = pushes();
    // Must hold before the pushes are indexed below. The label "92" is campaign 9 followed by
    // creative 2.
    ASSERT_EQ(p.size(), before + 3);
    EXPECT_EQ(p[before + 1].objectForKey("metrics_event_label").asString(), "5deals");
    EXPECT_EQ(p[before + 1].objectForKey("metrics_event_action").asString(), "read");
    EXPECT_EQ(p[before + 2].objectForKey("metrics_event_label").asString(), "92");
}

namespace {

// The account status comes from the sample server.
class LocalyticsStartupTest : public LocalyticsTest {
protected:
    // The base set-up runs first, so it cannot undo the sample server settings made here.
    void SetUp() override {
        LocalyticsTest::SetUp();
        kvttest::SampleServer::shared().configurePlatform();
        platform::CookieStore::shared().setPersistenceFile({});
        Helpers::upgradeCheck();
        Helpers::updateKVTServers();
        KVTNetworkingManager::setSharedUserAgent("KVTTestAgent/1.0");
    }

    // Until the four profile calls of one answer have been made.
    void startupAndWait() {
        // Records pile up over a test, so the target is relative. With a fixed target of four, a
        // second start-up would stop waiting at once.
        const auto before = mk().recorder().records().size();
        LocalyticsTagging::startup();
        ASSERT_TRUE(loop().runUntil([&] { return mk().recorder().records().size() >= before + 4; }, 30));
        // Runs whatever is still queued, so that an unexpected extra call lands in this batch and
        // not in the next.
        loop().runUntilIdle();
    }
};

} // namespace

TEST_F(LocalyticsStartupTest, StartupPutsTheAccountStatusOnTheProfile) {
    startupAndWait(); // signed out: the status names nobody
    // A signed-out answer writes empty strings over the customer fields, not nil.
    EXPECT_EQ(calls(), (std::vector<std::string>{"dim0=Cold", "setCustomerId=", "setCustomerEmail=",
                                                 "setCustomerFirstName="}));

    platform::HTTPRequest signin;
    signin.method = "POST";
    signin.url = *URLManager::sharedInstance().apiserver() + "/signin";
    signin.headers.set("Content-Type", "application/x-www-form-urlencoded");
    // The body is form-encoded, so the "@" of the address has to be written as %40.
    signin.body = "emailAddress=shopper%40kvt.test&password=Sample-Pass-2024";
    ASSERT_EQ(platform::HTTPTransport::perform(signin).status, 200);

    startupAndWait();
    const auto profile = calls();
    // A failed assertion in startupAndWait() leaves only that helper, so the size is checked again
    // here before indexing.
    ASSERT_EQ(profile.size(), 4u);
    EXPECT_EQ(profile[0], "dim0=Hot");
    // The id comes from the server, so the test does not fix its value.
    EXPECT_NE(profile[1], "setCustomerId=nil");
    EXPECT_EQ(profile[2], "setCustomerEmail=shopper@kvt.test");
    EXPECT_EQ(profile[3], "setCustomerFirstName=Alex Rivera");
}
