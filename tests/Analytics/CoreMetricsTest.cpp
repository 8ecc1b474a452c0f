/*
 * Checks the addresses sent to the collector, from the cookies and arguments that go in to the
 * escaped query that comes out. Tags are thrown through static calls, the base fixture's sender
 * stores each address, and takeOne() hands them out in order, so a test normally takes one address
 * after each throw. Fixed time and random values allow comparison with whole strings. Further
 * tests call the cookie reader, the escaping, the query builder and the collector choice directly.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Analytics/AnalyticsFixture.h"
#include "Analytics/CoreMetrics.h"
#include "Platform/Core/Configuration.h"
#include "Platform/Core/Device.h"

using platform::Value;

namespace {

class CoreMetricsTest : public analyticstest::AnalyticsTest {
protected:
    void SetUp() override {
        AnalyticsTest::SetUp();
        // Comes after the base SetUp, which resets the settings and the URL manager. The client id
        // appears in the ci field and is also part of the visit cookie's name,
        // 90410000|TABLETAPP_clogin.
        Settings::sharedInstance().setCoreMetricsClientID("90410000");
        // This host selects the first-party collector that kCollector names.
        URLManager::sharedInstance().setApiserver("https://www.kvt.test:8443");
    }
    // Yields the ids in kIds. The visitor value ends at its first separator, so abc&x|y gives abc;
    // the visit id is the l part, decoded to "xyz w" and escaped again as xyz%20w.
    void setIdCookies() {
        setSiteCookie("CoreID6", "abc&x|y");
        setSiteCookie("90410000|TABLETAPP_clogin", "a=1&l=xyz%20w");
    }
    // The one address sent since the last call.
    std::string takeOne() {
        // Expects exactly one address beyond those already taken. With none, the early return
        // avoids an index past the end and the caller's comparison fails on the empty string. With
        // two, the expectation fails and the older one is returned. An address left untaken
        // therefore shows up as a failure at the next call.
        auto urls = sentURLs();
        EXPECT_EQ(urls.size(), taken_ + 1);
        if (urls.size() <= taken_) return "";
        return urls[taken_++];
    }
    // Number of addresses already handed out, and so the index of the next one.
    std::size_t taken_ = 0;
};

const std::string kCollector = "https://collector.kvt.test:8443/cm";
// The fields that follow tid in the kinds tested here. st is the fixture's fixed time and rnd its
// fixed random value, sign included.
const std::string kHead = "ci=90410000%7CTabletApp&vn2=mobile&st=1700000000&vn1=4.1.1&ec=UTF-8&rnd=-123456789";
const std::string kIds = "cjuid=abc&cjsid=xyz%20w&cjen=1&cjvf=1";
const std::string kRoot = "http%3A%2F%2Fkvt.test";

} // namespace

TEST_F(CoreMetricsTest, GoldenQueryOfEachTagKind) {
    // Needed by the page view, link and registration tags below, which are dropped without a
    // visitor id.
    setIdCookies();
    // Absent arguments leave no empty parameter behind, but ul and rl are filled with the site
    // root.
    CoreMetrics::throwPageViewTagForPageID(std::string("HOME PAGE"), std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(takeOne(), kCollector + "?tid=1&" + kHead + "&" + kIds + "&ul=" + kRoot + "&rl=" + kRoot +
                             "&pi=TABLETAPP%7CHOME%20PAGE");

    // Traces each optional argument to its field: 4101 to cg, x to pv_a7, grid to pv_a12, B to
    // pv_a5 as MobileTest_B, "gold ring" to se, 12 to sr and the address to ul. rl stays at the
    // root.
    CoreMetrics::throwPageViewTagForPageID(std::string("Search"), std::string("4101"), std::string("x"),
                                           std::string("grid"), std::string("B"), std::string("gold ring"),
                                           std::string("12"), std::string("https://www.kvt.test:8443/shop/rings?x=1"));
    EXPECT_EQ(takeOne(), kCollector + "?tid=1&" + kHead + "&" + kIds +
                             "&ul=https%3A%2F%2Fwww.kvt.test%3A8443%2Fshop%2Frings%3Fx%3D1&rl=" + kRoot +
                             "&pi=TABLETAPP%7CSearch&cg=4101&pv_a7=x&pv_a12=grid&pv_a5=MobileTest_B&se=gold%20ring&sr=12");

    // An empty address counts as absent, so ul falls back to the root. The two UTF-8 bytes of the
    // accented letter are escaped separately as %C3%A9.
    CoreMetrics::throwPageViewTagForPageIDWithUL(std::string("Caf\xC3\xA9"), std::nullopt, std::nullopt, std::nullopt,
                                                 std::string(""));
    EXPECT_EQ(takeOne(), kCollector + "?tid=1&" + kHead + "&" + kIds + "&ul=" + kRoot + "&rl=" + kRoot +
                             "&pi=TABLETAPP%7CCaf%C3%A9");

    // The three parts are joined with -_- and used for both cm_sp and cm_re. That text is a single
    // value of hr, so its own ?, = and & are escaped and cannot split the outer query. In this
    // kind the ids come last instead of right after the head.
    CoreMetrics::throwManualLinkClickTagForPageID(std::string("Menu"), std::string("https://www.kvt.test:8443"),
                                                  std::string("Menu"), std::string("a"), std::string("b"),
                                                  std::string("c"));
    EXPECT_EQ(takeOne(), kCollector + "?tid=8&" + kHead +
                             "&pi=TABLETAPP%7CMenu&ti=1700000000&nm=Menu&ul=https%3A%2F%2Fwww.kvt.test%3A8443"
                             "&rf=https%3A%2F%2Fwww.kvt.test%3A8443&hr=%3Fcm_sp%3Da-_-b-_-c%26cm_re%3Da-_-b-_-c&" +
                             kIds);

    CoreMetrics::throwRegistrationTagForEmailAddress(std::string("a@b.test"), std::string("42"));
    EXPECT_EQ(takeOne(), kCollector + "?tid=2&" + kHead + "&" + kIds + "&ul=" + kRoot + "&cd=42&em=a@b.test&rf=" +
                             kRoot + "&ul=" + kRoot);

    // The comma stays as it is while the space becomes %20. No ids appear, although the cookies
    // are set.
    CoreMetrics::throwRateKVTApp(std::string("No, Thanks"), std::string("Rate This App"));
    EXPECT_EQ(takeOne(), kCollector + "?tid=15&" + kHead + "&ti=1700000000&eid=No,%20Thanks&ecat=Rate%20This%20App&pflg=0");
}

TEST_F(CoreMetricsTest, PushDeepLinkAndTechnicalPropertiesTags) {
    // Kinds 5 and 6 need no cookie ids.
    platform::Bundle::overrideVersion("412");
    platform::Device::current().setSystemVersion("10.2.1");
    struct Case {
        std::function<void()> send;
        std::string query;
    };
    // A deep link's own query is escaped into ul, so its & does not start a new parameter; a
    // missing link gives the site root instead.
    const std::vector<Case> cases = {
        {[] { CoreMetrics::throwTechnicalPropertiesTag(); },
         "?tid=6&" + kHead + "&pi=TABLETAPP%7CTechnicalProperties&sw=768&sh=1024&dm=Tablet&os=10.2.1&bn=412"},
        {[] { CoreMetrics::throwPushNotificationTagWithDate(std::string("2017-03-05 14:30:00")); },
         "?tid=5&" + kHead + "&pi=TABLETAPP%7CPushNotification&ti=1700000000&nm=PushNotification" +
             "&dt=2017-03-05%2014%3A30%3A00&ul=" + kRoot},
        {[] { CoreMetrics::throwDeeplinkNotificationTagWithUrl(std::string("kvtapp://product/K1?cm=a&b=c")); },
         "?tid=5&" + kHead + "&pi=TABLETAPP%7CDeepLink&ti=1700000000&nm=DeepLink" +
             "&ul=kvtapp%3A%2F%2Fproduct%2FK1%3Fcm%3Da%26b%3Dc"},
        {[] { CoreMetrics::throwDeeplinkNotificationTagWithUrl(std::nullopt); },
         "?tid=5&" + kHead + "&pi=TABLETAPP%7CDeepLink&ti=1700000000&nm=DeepLink&ul=" + kRoot},
    };
    for (const auto& c : cases) {
        c.send();
        EXPECT_EQ(takeOne(), kCollector + c.query);
    }
    // The override is static and not tied to this test object, so it is undone here. Failed
    // expectations in the loop do not leave the test, so this line is still reached.
    platform::Bundle::clearOverrides();

    // Without a date the push tag carries the current one.
    CoreMetrics::throwPushNotificationTag();
    const std::string sent = takeOne();
    EXPECT_NE(sent.find("?tid=5&"), std::string::npos);
    // The fixed time is 22:13 UTC on the 14th, which is already 00:13 on the 15th at UTC+2. The
    // check stops before the day's last digit for that reason.
    EXPECT_NE(sent.find("&dt=2023-11-1"), std::string::npos) << sent; // 14 or 15 by the device's zone
}

TEST_F(CoreMetricsTest, LinkClicksFromPartsAndWebCommands) {
    setIdCookies();
    // Shows how the three parts are treated: "Fine Jewelry" loses its space, an absent part
    // becomes (null), and an empty one becomes title.
    CoreMetrics::throwManualLinkClickTagForPageID(std::string("Shop"), std::string("u"), std::string("n"),
                                                  std::string("Fine Jewelry"), std::nullopt, std::string(""),
                                                  std::string("A"));
    std::string url = takeOne();
    EXPECT_NE(url.find("&hr=%3Fcm_sp%3DFineJewelry-_-(null)-_-title%26cm_re%3DFineJewelry-_-(null)-_-title&"),
              std::string::npos)
        << url;
    EXPECT_TRUE(url.ends_with("&pv_a5=MobileTest_A")) << url;

    // No argument contains -_-, so nothing is sent and the count of addresses stays at those
    // already taken.
    CoreMetrics::throwCoreMetricsFromGapWithArguments({"nothing", "here"}, std::string("Shop"));
    EXPECT_EQ(sentURLs().size(), taken_);
    // The first argument with -_- wins: "skip" is passed over, a-_-b is used, and the later
    // c-_-d-_-e is ignored. Its missing third part is filled with title.
    CoreMetrics::throwCoreMetricsFromGapWithArguments({"skip", "a-_-b", "c-_-d-_-e"}, std::string("ContentPage"));
    url = takeOne();
    EXPECT_NE(url.find("&pi=TABLETAPP%7CContentPage&ti=1700000000&nm=ContentPage&ul=https%3A%2F%2Fwww.kvt.test%3A8443&"),
              std::string::npos)
        << url;
    EXPECT_NE(url.find("&hr=%3Fcm_sp%3Da-_-b-_-title%26cm_re%3Da-_-b-_-title&"), std::string::npos) << url;

    // The side menus' own texts.
    CoreMetrics::sendManualLinkClickTag(std::string("Menu"), std::string("x"), std::string("Menu"),
                                        std::string("cm_sp=Jewelry-_-Rings:SeeAll"),
                                        std::string("cm_re=Jewelry-_-Rings:SeeAll"), std::nullopt);
    EXPECT_NE(takeOne().find("&hr=%3Fcm_sp%3DJewelry-_-Rings%3ASeeAll%26cm_re%3DJewelry-_-Rings%3ASeeAll&"),
              std::string::npos);
}

TEST_F(CoreMetricsTest, CookieIds) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> cookies;
        const char *visitor, *visit; // nullptr: absent
    };
    // The rows fix these rules: names match without regard to case; the visitor value ends at
    // whichever of & or | comes first, or runs to its end; l=x=y gives y; a broken escape such as
    // %ZZ gives no visit id; another app kind or client id is ignored; and an empty visitor cookie
    // gives an empty id, not an absent one.
    const std::vector<Case> cases = {
        {{{"CoreID6", "abc&x|y"}, {"90410000|TABLETAPP_clogin", "a=1&l=xyz%20w"}}, "abc", "xyz w"},
        {{{"coreid6", "v1|z&q"}, {"90410000|tabletapp_clogin", "l=s1"}}, "v1", "s1"},
        {{{"CoreID6", "plain"}}, "plain", nullptr},
        {{{"90410000|TABLETAPP_clogin", "a%3D=b=c&l=x=y"}}, nullptr, "y"},
        {{{"90410000|TABLETAPP_clogin", "l=%ZZ"}}, nullptr, nullptr},
        {{{"90410000|PHONEAPP_clogin", "l=s2"}, {"99999|TABLETAPP_clogin", "l=s3"}}, nullptr, nullptr},
        {{{"CoreID6", ""}}, "", nullptr},
        {{}, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        // Without this, a CoreID6 from an earlier row would supply a visitor to rows that expect
        // none.
        platform::CookieStore::shared().deleteAll();
        for (const auto& [name, value] : c.cookies) setSiteCookie(name, value);
        const Value ids = CoreMetrics::readCookies();
        SCOPED_TRACE(c.cookies.empty() ? "none" : c.cookies[0].second);
        // A nil Value stands for an absent key and differs from an empty text, which keeps the row
        // with the empty cookie apart from the one with no cookies.
        EXPECT_EQ(ids.objectForKey("cjuid"), c.visitor ? Value(c.visitor) : Value());
        EXPECT_EQ(ids.objectForKey("cjsid"), c.visit ? Value(c.visit) : Value());
    }
    // Cookies of another site are not the site's.
    platform::CookieStore::shared().deleteAll();
    platform::Cookie other;
    other.name = "CoreID6";
    other.value = "zzz";
    other.domain = "other.test";
    other.path = "/";
    platform::CookieStore::shared().setCookie(other);
    // The name fits but the domain does not, so the result has no entries at all.
    EXPECT_EQ(CoreMetrics::readCookies().count(), 0u);
}

TEST_F(CoreMetricsTest, TagsWithoutTheirIdsAreDropped) {
    CoreMetrics::throwPageViewTagForPageID(std::string("Home"), std::nullopt, std::nullopt, std::nullopt);
    CoreMetrics::throwManualLinkClickTagForPageID(std::string("Menu"), std::nullopt, std::string("Menu"),
                                                  std::string("a"), std::string("b"), std::string("c"));
    CoreMetrics::throwRegistrationTagForEmailAddress(std::string("e"), std::string("1"));
    EXPECT_TRUE(sentURLs().empty());
    // The rating tag has no ids in its query and is sent even without cookies. It is the one
    // address counted here.
    CoreMetrics::throwRateKVTApp(std::string("Rate KVT"), std::string("Rate This App"));
    EXPECT_EQ(sentURLs().size(), 1u);

    // A visitor without a visit: page views need both, the others only the visitor.
    setSiteCookie("CoreID6", "abc");
    CoreMetrics::throwPageViewTagForPageID(std::string("Home"), std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(sentURLs().size(), 1u);
    // With a visitor but no visit the tag still goes out, carrying the literal text (null) as
    // cjsid, while the absent e-mail drops its field altogether.
    CoreMetrics::throwRegistrationTagForEmailAddress(std::nullopt, std::string("1"));
    // Asserted, because the next lines index the second address.
    ASSERT_EQ(sentURLs().size(), 2u);
    EXPECT_NE(sentURLs()[1].find("&cjsid=(null)&"), std::string::npos);
    EXPECT_EQ(sentURLs()[1].find("&em="), std::string::npos);
}

TEST_F(CoreMetricsTest, EachValueIsEscapedOnItsOwn) {
    // Letters, digits, the marks -_.!~*'() and ;@+$, pass unchanged; the other characters tried
    // here are escaped byte by byte. A percent sign becomes %25, so text that is already escaped
    // would be escaped a second time.
    const std::vector<std::pair<std::string, std::string>> table = {
        {"plain-Text_1.2!~*'()", "plain-Text_1.2!~*'()"},
        {";@+$,", ";@+$,"},
        {"a?b&c=d", "a%3Fb%26c%3Dd"},
        {"https://x/y:z", "https%3A%2F%2Fx%2Fy%3Az"},
        {"QUESTIONAMPERSANDEQUALS", "QUESTIONAMPERSANDEQUALS"},
        {"x#y[0]", "x%23y%5B0%5D"},
        {"50% off", "50%25%20off"},
        {"\"<>{}|\\^`", "%22%3C%3E%7B%7D%7C%5C%5E%60"},
        {"\xC3\xA9\xE2\x82\xAC", "%C3%A9%E2%82%AC"},
        {" \t\n", "%20%09%0A"},
    };
    for (const auto& [in, out] : table) EXPECT_EQ(CoreMetrics::escapeValue(in), out) << in;

    // Placeholder words and separators inside values neither add nor cut a parameter.
    const std::string query = CoreMetrics::buildQuery(
        {{"pi", "TABLETAPP|xAMPERSANDcjuidEQUALSevil"}, {"nm", "a&b=c#d"}, {"ul", "QUESTIONz"}});
    EXPECT_EQ(query, "?pi=TABLETAPP%7CxAMPERSANDcjuidEQUALSevil&nm=a%26b%3Dc%23d&ul=QUESTIONz");
    // Three parameters need two & and three =. A separator that leaked out of a value would raise
    // one of these counts.
    EXPECT_EQ(std::count(query.begin(), query.end(), '&'), 2);
    EXPECT_EQ(std::count(query.begin(), query.end(), '='), 3);
}

TEST_F(CoreMetricsTest, CollectorChoiceAndScheme) {
    auto& config = platform::Configuration::shared();
    const std::vector<std::pair<std::optional<std::string>, std::string>> table = {
        {"https://www.kvt.test:8443", "https://collector.kvt.test:8443"},
        {"https://m.kvt.test", "https://collector.kvt.test:8443"},
        {"https://www.qa1.kvt.test:8443", "https://testcollector.kvt.test:8443"},
        {"kvt", "https://testcollector.kvt.test:8443"},
        {std::nullopt, "https://testcollector.kvt.test:8443"},
    };
    for (const auto& [api, base] : table) {
        URLManager::sharedInstance().setApiserver(api);
        EXPECT_EQ(CoreMetrics::collectorBaseURL(), base) << api.value_or("(none)");
    }
    // A configured http address on a named host is raised to https.
    config.set("analytics.collector.test", Value("http://testcollector.kvt.test"));
    EXPECT_EQ(CoreMetrics::collectorBaseURL(), "https://testcollector.kvt.test");
    // The loopback keeps plain http, which the sample server test relies on. The trailing slash is
    // removed, so that appending /cm gives no double slash.
    config.set("analytics.collector.test", Value("http://127.0.0.1:9999/"));
    EXPECT_EQ(CoreMetrics::collectorBaseURL(), "http://127.0.0.1:9999");
}

TEST_F(CoreMetricsTest, PhoneAppKind) {
    // Set before the tag is thrown, because the device kind changes three things at once: the
    // suffix in ci, the prefix of pi and the name of the visit cookie that is looked up.
    platform::Device::current().setIdiom(platform::Idiom::Phone);
    setSiteCookie("CoreID6", "abc");
    setSiteCookie("90410000|PHONEAPP_clogin", "l=p1");
    CoreMetrics::throwPageViewTagForPageID(std::string("Home"), std::nullopt, std::nullopt, std::nullopt);
    const std::string url = takeOne();
    EXPECT_NE(url.find("ci=90410000%7CPhoneApp&"), std::string::npos) << url;
    EXPECT_NE(url.find("&cjsid=p1&"), std::string::npos) << url;
    EXPECT_TRUE(url.ends_with("&pi=PHONEAPP%7CHome")) << url;
}
