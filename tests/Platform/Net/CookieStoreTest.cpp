/*
 * Drives a CookieStore with Set-Cookie headers and app-made cookies, then reads back the Cookie
 * header it would send for a URL or the list it holds. Time comes from a clock the fixture owns,
 * so expiry and age are decided without waiting. The persistence tests give the store a file,
 * change cookies, and open a second store on the same file to see what was really written. Such a
 * store gets its clock before its file where lifetimes matter, so that loading already judges
 * cookies by the test's time. The last tests push the store past its limits and make its writes
 * fail, reading the outcome from captured console text.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "Platform/Core/Console.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Net/CookieStore.h"
#include "Platform/Security/SealedFile.h"
#include "support/TestSupport.h"

using platform::Cookie;
using platform::CookieStore;
using namespace std::chrono;

namespace {

// 2024-03-05 12:00:00 UTC
const system_clock::time_point kNow = system_clock::time_point(seconds(1709640000));

// Gives each test an empty store whose clock stands still at kNow until the test assigns a new
// time.
class CookieStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock reads the member at each call rather than a copy taken here, so changing now
        // in the middle of a test moves the store's time at once.
        store.setClock([this] { return now; });
    }
    std::string header(const std::string& url) { return store.cookieHeaderForURL(url).value_or("<none>"); }

    // Declared before the store, so it is destroyed after it: the store's clock refers to this
    // member for as long as the store lives.
    system_clock::time_point now = kNow;
    CookieStore store;
};

} // namespace

TEST_F(CookieStoreTest, DomainMatchingIsTheRFCsNotASubstringTest) {
    ASSERT_TRUE(store.setCookieFromHeader("https://www.kvt.test/", "site=1; Domain=.kvt.test; Path=/"));
    ASSERT_TRUE(store.setCookieFromHeader("https://www.kvt.test/", "host=2; Path=/"));

    // Both paths are "/" and the clock has not moved, so neither length nor age separates the two
    // and they come in the order they were set.
    EXPECT_EQ(header("https://www.kvt.test/x"), "site=1; host=2");
    EXPECT_EQ(header("https://browse.kvt.test/x"), "site=1");       // subdomain of the domain
    EXPECT_EQ(header("https://kvt.test/x"), "site=1");              // the domain itself
    EXPECT_EQ(header("https://a.www.kvt.test/x"), "site=1");        // host-only stays on its host
    EXPECT_EQ(header("https://evilkvt.test/x"), "<none>");          // suffix but not a subdomain
    EXPECT_EQ(header("https://www.kvt.test.example/x"), "<none>");  // contains the text
    EXPECT_EQ(header("https://kvt.test.www.other/x"), "<none>");

    // The stored domain shows which kind a cookie is: a Domain attribute is kept with a leading
    // dot, and a cookie without one takes the bare host name and is hostOnly.
    auto all = store.allCookies();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].domain, ".kvt.test");
    EXPECT_FALSE(all[0].hostOnly);
    EXPECT_EQ(all[1].domain, "www.kvt.test");
    EXPECT_TRUE(all[1].hostOnly);
}

TEST_F(CookieStoreTest, RejectsCookiesForOtherDomains) {
    struct Case {
        const char* url;
        const char* header;
        bool stored;
    } cases[] = {
        {"https://www.kvt.test/", "a=1; Domain=other.test", false},      // not this host's domain
        {"https://www.kvt.test/", "a=1; Domain=browse.kvt.test", false}, // a sibling host
        {"https://www.kvt.test/", "a=1; Domain=test", false},            // a bare top-level name
        {"https://www.kvt.test/", "a=1; Domain=WWW.KVT.TEST", true},     // case-insensitive
        {"https://127.0.0.1:9/", "a=1; Domain=0.0.1", false},            // no domain cookies on addresses
        {"https://www.kvt.test/", "no-equals-sign", false},
        {"https://www.kvt.test/", "=value-without-name", false},
        {"https://www.kvt.test/", "a=1\x01", false}, // control character
        {"not a url", "a=1", false},
    };
    // The rows share one store, so what is checked is the returned flag for each header, not what
    // the store holds afterwards.
    for (const auto& c : cases) EXPECT_EQ(store.setCookieFromHeader(c.url, c.header), c.stored) << c.header;
}

TEST_F(CookieStoreTest, PathAndSecureDecideWhatARequestCarries) {
    store.setCookieFromHeader("https://www.kvt.test/account/orders/list", "dflt=1");       // default path /account/orders
    store.setCookieFromHeader("https://www.kvt.test/", "acct=2; Path=/account");
    store.setCookieFromHeader("https://www.kvt.test/", "root=3; Path=/");
    store.setCookieFromHeader("https://www.kvt.test/", "sec=4; Path=/; Secure; HttpOnly");

    // Longer paths first, then older first.
    EXPECT_EQ(header("https://www.kvt.test/account/orders/7"), "dflt=1; acct=2; root=3; sec=4");
    // A cookie path has to cover the request path from its start: /account covers /account itself,
    // while the longer /account/orders does not, so dflt is left out.
    EXPECT_EQ(header("https://www.kvt.test/account"), "acct=2; root=3; sec=4");
    EXPECT_EQ(header("https://www.kvt.test/accountant"), "root=3; sec=4"); // /account is not a prefix segment
    EXPECT_EQ(header("http://www.kvt.test/"), "root=3");                   // Secure only over https
    EXPECT_EQ(header("https://www.kvt.test"), "root=3; sec=4");            // empty path is "/"
    // Paths of equal length go by age, so root comes first and index 1 is the Secure, HttpOnly
    // cookie. HttpOnly does not keep a cookie out of a request.
    auto forURL = store.cookiesForURL("https://www.kvt.test/");
    ASSERT_EQ(forURL.size(), 2u);
    EXPECT_TRUE(forURL[1].secure);
    EXPECT_TRUE(forURL[1].httpOnly);
}

TEST_F(CookieStoreTest, ExpiryFromMaxAgeAndExpires) {
    store.setCookieFromHeader("https://www.kvt.test/", "session=1");
    store.setCookieFromHeader("https://www.kvt.test/", "dated=2; Expires=Wed, 06 Mar 2024 12:00:00 GMT");
    store.setCookieFromHeader("https://www.kvt.test/", "aged=3; Max-Age=60; Expires=Wed, 01 Jan 2020 00:00:00 GMT");
    store.setCookieFromHeader("https://www.kvt.test/", "past=4; Expires=Mon, 04 Mar 2024 12:00:00 GMT");
    // Where system_clock counts nanoseconds in 64 bits, its last year is 2262, so the year 9999
    // cannot be held exactly. The check below therefore asks just for a date more than a hundred
    // years away, which a wrapped value would miss.
    store.setCookieFromHeader("https://www.kvt.test/", "far=5; Expires=Fri, 31 Dec 9999 23:59:59 GMT");
    EXPECT_EQ(header("https://www.kvt.test/"), "session=1; dated=2; aged=3; far=5");

    auto all = store.allCookies();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_FALSE(all[0].expires.has_value());
    EXPECT_EQ(all[1].expires, kNow + hours(24));
    EXPECT_EQ(all[2].expires, kNow + seconds(60)); // Max-Age wins over Expires
    EXPECT_GT(*all[3].expires, kNow + hours(24 * 365 * 100));

    // One second past the 60 that Max-Age gave "aged", and well inside the 24 hours that "dated"
    // has left.
    now = kNow + seconds(61);
    EXPECT_EQ(header("https://www.kvt.test/"), "session=1; dated=2; far=5");

    // Max-Age=0 deletes an existing cookie.
    store.setCookieFromHeader("https://www.kvt.test/", "dated=x; Max-Age=0");
    EXPECT_EQ(header("https://www.kvt.test/"), "session=1; far=5");
}

TEST_F(CookieStoreTest, ReadsTheDateFormsServersSend) {
    struct Case {
        const char* expires;
        std::int64_t epoch; // 0: not a date, the cookie stays a session cookie
    } cases[] = {
        {"Wed, 06 Mar 2024 12:00:00 GMT", 1709726400},
        {"Wednesday, 06-Mar-24 12:00:00 GMT", 1709726400},
        {"Wed Mar  6 12:00:00 2024", 1709726400},
        {"6 mar 2024 12:00:00", 1709726400},
        {"Wed, 06 Mar 1999 12:00:00 GMT", 0},  // in the past: rejected below
        {"Wed, 31 Feb 2024 12:00:00 GMT", 0},  // no such day
        {"Wed, 06 Mar 2024 25:00:00 GMT", 0},  // no such hour
        {"tomorrow", 0},
    };
    int i = 0;
    for (const auto& c : cases) {
        // Each row gets a name of its own, since a repeated name would replace the cookie of the
        // row before.
        std::string name = "c" + std::to_string(i++);
        store.setCookieFromHeader("https://www.kvt.test/", name + "=1; Expires=" + c.expires);
        auto cookies = store.allCookies();
        auto it = std::find_if(cookies.begin(), cookies.end(), [&](const Cookie& k) { return k.name == name; });
        // This date is valid but past, so its cookie is gone rather than kept for the session. It
        // is handled ahead of the epoch test, where its 0 would be taken to mean an unreadable
        // date.
        if (std::string(c.expires).find("1999") != std::string::npos) {
            EXPECT_EQ(it, cookies.end()) << c.expires;
            continue;
        }
        // The assertion leaves the test when nothing was found, before the lines below dereference
        // the iterator.
        ASSERT_NE(it, cookies.end()) << c.expires;
        // 1709726400 is kNow plus 86400 seconds, one day ahead, so a date that is read correctly
        // leaves the cookie alive.
        if (c.epoch)
            EXPECT_EQ(it->expires, system_clock::time_point(seconds(c.epoch))) << c.expires;
        else
            EXPECT_FALSE(it->expires.has_value()) << c.expires;
    }
}

TEST_F(CookieStoreTest, ReplacesByNameDomainAndPathAndDeletes) {
    store.setCookieFromHeader("https://www.kvt.test/", "a=1; Domain=kvt.test; Path=/");
    store.setCookieFromHeader("https://www.kvt.test/", "b=2; Path=/");
    store.setCookieFromHeader("https://browse.kvt.test/", "a=3; Domain=kvt.test; Path=/"); // same key: replaced
    store.setCookieFromHeader("https://www.kvt.test/", "a=4; Domain=kvt.test; Path=/x");  // other path: new
    // The path /x is longer than "/", so a=4 leads although it was set last. Then a=3 comes before
    // b=2 because it took over the age of a=1.
    EXPECT_EQ(header("https://www.kvt.test/x"), "a=4; a=3; b=2");
    // A replaced cookie keeps its age, so its place in the header.
    EXPECT_EQ(store.allCookies().front().value, "3");

    Cookie made;
    made.name = ".A";
    made.value = "token";
    made.domain = ".kvt.test";
    store.setCookie(made);
    EXPECT_EQ(header("https://www.kvt.test/"), "a=3; b=2; .A=token");
    store.deleteCookie(made);
    store.deleteCookie(store.allCookies().front());
    // The cookie a=4 is still stored at this point, but its path /x does not cover "/", so the
    // header does not show it.
    EXPECT_EQ(header("https://www.kvt.test/"), "b=2");
    store.deleteAll();
    EXPECT_TRUE(store.allCookies().empty());
    EXPECT_EQ(store.cookieHeaderForURL("https://www.kvt.test/"), std::nullopt);
}

TEST_F(CookieStoreTest, AppMadeCookiesFollowTheLeadingDotConvention) {
    Cookie host{"h", "1", "www.kvt.test", "", std::nullopt, false, false, true};
    Cookie dotted{"d", "2", ".kvt.test", "/", std::nullopt, false, false, true}; // the dot wins
    // A semicolon in the name would split the header into two cookies, so this one is refused and
    // appears in neither header below.
    Cookie bad{"x;y", "3", "www.kvt.test", "/", std::nullopt};
    store.setCookie(host);
    store.setCookie(dotted);
    store.setCookie(bad);
    EXPECT_EQ(header("https://www.kvt.test/"), "h=1; d=2");
    EXPECT_EQ(header("https://browse.kvt.test/"), "d=2");
    // The host cookie was made with an empty path, which is stored as "/" so that it covers the
    // whole site.
    EXPECT_EQ(store.allCookies()[0].path, "/");
}

TEST_F(CookieStoreTest, PersistsOnlyLastingCookiesPrivatelyAndReloadsThem) {
    kvttest::TempDir dir;
    // Nothing here creates the Cookies folder, so the store has to do it when it first writes.
    auto file = dir.path() / "Cookies" / "Cookies.json";
    store.setPersistenceFile(file);
    store.setCookieFromHeader("https://www.kvt.test/", "session=1; Path=/");
    store.setCookieFromHeader("https://www.kvt.test/", "kept=2; Domain=kvt.test; Path=/; Max-Age=3600; Secure");
    store.setCookieFromHeader("https://www.kvt.test/", "short=3; Path=/; Max-Age=10");

    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask leaves just the permission bits: the owner may read and write, and group and others
    // get nothing.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    auto text = platform::readFile(file);
    ASSERT_TRUE(text);
    // Sealed: not even the lasting cookie shows in the file.
    for (const char* clear : {"session", "kept", "kvt.test"})
        EXPECT_EQ(text->find(clear), std::string::npos) << clear;

    CookieStore reloaded;
    // Twenty seconds on, the 10-second cookie is over and the 3600-second one is not. The session
    // cookie has no lifetime to outlast the run, so one cookie is left of the three.
    reloaded.setClock([this] { return now + seconds(20); });
    reloaded.setPersistenceFile(file);
    auto all = reloaded.allCookies();
    ASSERT_EQ(all.size(), 1u); // "short" has expired meanwhile
    EXPECT_EQ(all[0].name, "kept");
    EXPECT_EQ(all[0].domain, ".kvt.test");
    EXPECT_TRUE(all[0].secure);
    // The file keeps the moment of expiry and not the remaining time, so reloading 20 seconds
    // later does not extend the cookie's life.
    EXPECT_EQ(all[0].expires, kNow + seconds(3600));

    // A damaged file is ignored, not fatal.
    std::ofstream(file, std::ios::trunc) << "{\"cookies\": [42, {\"name\": 1}], ";
    platform::ConsoleCapture console;
    CookieStore damaged;
    damaged.setPersistenceFile(file);
    EXPECT_TRUE(damaged.allCookies().empty());
    EXPECT_EQ(console.countContaining("ignoring unreadable"), 1u);
}

TEST_F(CookieStoreTest, CookiesOfOneTurnReachTheFileWhenItEnds) {
    // The main loop is reset before the reference to it is taken, and its virtual clock lets the
    // posted work run without real waiting.
    platform::RunLoop::resetMain(platform::RunLoop::ClockKind::Virtual);
    platform::RunLoop& loop = platform::RunLoop::main();
    kvttest::TempDir dir;
    auto file = dir.path() / "Cookies.json";
    store.setPersistenceFile(file);
    store.setCookieFromHeader("https://www.kvt.test/", "first=1; Path=/; Max-Age=3600"); // at once
    // Outside a turn of the loop a change is written at once. These bytes are the reference for
    // showing that the file stays untouched during the turn below.
    std::string before = platform::readFile(file).value_or("");
    ASSERT_FALSE(before.empty());
    // Opens a new store on the same file, so the result is what reached the disk, not what the
    // first store has in memory. Sorting makes it independent of the order in which the cookies
    // are held.
    auto reload = [&] {
        CookieStore reloaded;
        reloaded.setClock([this] { return now; });
        reloaded.setPersistenceFile(file);
        std::vector<std::string> names;
        for (const auto& c : reloaded.allCookies()) names.push_back(c.name + "=" + c.value);
        std::sort(names.begin(), names.end());
        return names;
    };
    loop.post([&] {
        store.setCookieFromHeader("https://www.kvt.test/", "first=2; Path=/; Max-Age=3600");
        for (int i = 0; i < 20; ++i)
            store.setCookieFromHeader("https://www.kvt.test/", "c" + std::to_string(i) + "=v; Path=/; Max-Age=3600");
        // Within the turn the new value is already sent with requests, while the file still has
        // its old bytes: the write waits for the turn to end.
        EXPECT_NE(header("https://www.kvt.test/").find("first=2"), std::string::npos);
        EXPECT_EQ(platform::readFile(file).value_or(""), before);
    });
    loop.runUntilIdle();
    auto names = reload();
    // "first" was replaced and twenty new names were added, which makes 21. It sorts behind all
    // the names starting with c, hence back() below.
    ASSERT_EQ(names.size(), 21u);
    EXPECT_EQ(names.back(), "first=2");

    // A change pending at a switch of file is written to the file it was made for.
    loop.post([&] {
        store.setCookieFromHeader("https://www.kvt.test/", "late=1; Path=/; Max-Age=3600");
        store.setPersistenceFile(dir.path() / "Other.json");
    });
    loop.runUntilIdle();
    // The 21 cookies from before and "late" are in the old file, so switching did not lose the
    // pending change or send it to Other.json alone.
    EXPECT_EQ(reload().size(), 22u);
}

TEST_F(CookieStoreTest, AClearFileOfTheOlderFormIsTakenOverAndSealed) {
    kvttest::TempDir dir;
    auto file = dir.path() / "Cookies.json";
    platform::writeFileAtomically(file, R"({"cookies": [{"name": ".A", "value": "signed-in", "domain": ".kvt.test",
        "path": "/", "expires": 1809640000, "created": 1709640000, "secure": true, "httpOnly": true,
        "hostOnly": false}]})");
    store.setPersistenceFile(file);
    ASSERT_EQ(store.allCookies().size(), 1u);
    EXPECT_EQ(store.allCookies()[0].value, "signed-in");
    // Loading alone is enough to rewrite the file: no cookie was changed since, yet the clear
    // value can no longer be found in it.
    EXPECT_EQ(platform::readFile(file).value_or("").find("signed-in"), std::string::npos);

    // A second store reads the rewritten file, which shows that the sealed form still carries the
    // cookie.
    CookieStore again;
    again.setClock([this] { return now; });
    again.setPersistenceFile(file);
    ASSERT_EQ(again.allCookies().size(), 1u);
    EXPECT_EQ(again.allCookies()[0].name, ".A");
}

namespace {

// Compares the stored domain exactly, so cookies of ".d0.kvt.test" do not count towards
// ".kvt.test".
std::size_t countOn(const std::vector<Cookie>& cookies, const std::string& domain) {
    return static_cast<std::size_t>(
        std::count_if(cookies.begin(), cookies.end(), [&](const Cookie& c) { return c.domain == domain; }));
}

bool holds(const std::vector<Cookie>& cookies, const std::string& name) {
    return std::any_of(cookies.begin(), cookies.end(), [&](const Cookie& c) { return c.name == name; });
}

// Padding to three digits makes the order of names the order of numbers, flood009 before flood010,
// which the drop-by-name checks rely on. The number must be from 0 to 999: with four digits the
// unsigned subtraction would wrap.
std::string floodName(int i) {
    std::string n = std::to_string(i);
    return "flood" + std::string(3 - n.size(), '0') + n;
}

// One answer setting `count` cookies of 150 bytes for the whole site.
platform::HTTPHeaders flood(int count, const std::string& domain = ".kvt.test") {
    platform::HTTPHeaders headers;
    for (int i = 0; i < count; ++i)
        headers.add("Set-Cookie", floodName(i) + "=" + std::string(150, 'f') + "; Domain=" + domain +
                                      "; Path=/; Max-Age=31536000");
    return headers;
}

} // namespace

TEST_F(CookieStoreTest, AFloodFromAnotherHostKeepsTheSignInCookieAndRequestsWithinBounds) {
    // Names the cookie to spare before the flood arrives. Without it .A would be among the oldest
    // of its domain and would go first.
    store.keepFirst(".A", "kvt.test");
    store.setCookieFromHeader("https://www.kvt.test/", ".A=token; Domain=.kvt.test; Path=/; Secure; HttpOnly");
    store.setCookieFromHeader("https://www.kvt.test/", "site=1; Domain=.kvt.test; Path=/; Max-Age=3600");
    store.setCookieFromHeader("https://www.kvt.test/", "kvt_session=s; Path=/; Secure; HttpOnly");
    // Makes the three cookies above older than the whole flood, whose 500 cookies then share one
    // time and can be told apart by name alone.
    now += seconds(10);
    platform::ConsoleCapture console;
    store.setCookiesFromResponse("https://images1.kvt.test/is/image/x", flood(500));

    // 502 for the domain: the oldest other than the sign-in cookie go, ties by name.
    auto all = store.allCookies();
    // The limit is 180: 502 less the 322 dropped. Those are "site" and flood000 to flood320, which
    // leaves .A and the 179 from flood321 to flood499.
    EXPECT_EQ(countOn(all, ".kvt.test"), CookieStore::kMaxCookiesPerDomain);
    EXPECT_TRUE(holds(all, ".A"));
    EXPECT_TRUE(holds(all, "kvt_session")) << "another domain's cookies stay";
    EXPECT_FALSE(holds(all, "site"));
    EXPECT_FALSE(holds(all, floodName(320)));
    EXPECT_TRUE(holds(all, floodName(321)));
    EXPECT_EQ(console.countContaining("CookieStore: dropped 322 cookies of kvt.test, the oldest first"), 1u);

    // 180 cookies of 150 bytes would make a 28 KB header: it keeps within its
    // bound, the sign-in and the host's own cookie first, then the newest.
    std::string header = store.cookieHeaderForURL("https://www.kvt.test/api/settings").value_or("");
    EXPECT_LE(header.size(), CookieStore::kMaxCookieHeaderBytes);
    // One more flood cookie would take 161 bytes: 8 for the name, 1 for the equals sign, 150 for
    // the value and 2 for the separator. A gap under 200 shows that the header is filled nearly to
    // its bound.
    EXPECT_GT(header.size(), CookieStore::kMaxCookieHeaderBytes - 200);
    // What is chosen and how it is sent are separate steps: the newest flood cookies are picked
    // first, but the header lists the result with older cookies ahead.
    EXPECT_EQ(header.rfind(".A=token; kvt_session=s; flood", 0), 0u) << "in the RFC's order";
    EXPECT_NE(header.find(".A=token"), std::string::npos);
    EXPECT_NE(header.find(floodName(499) + "="), std::string::npos);
    // This cookie is still in the store but is the first of the flood by name, so it is among
    // those that find no room in the header.
    EXPECT_EQ(header.find(floodName(321) + "="), std::string::npos);
    auto sent = store.cookiesForURL("https://www.kvt.test/api/settings");
    std::string rebuilt;
    for (const auto& c : sent) rebuilt += (rebuilt.empty() ? "" : "; ") + c.name + "=" + c.value;
    EXPECT_EQ(rebuilt, header) << "the cookies a request carries are the header's";
    store.cookieHeaderForURL("https://www.kvt.test/api/navigation");
    EXPECT_EQ(console.countContaining("CookieStore: a request to www.kvt.test carries"), 1u)
        << "told once until the store changes";

    // Past 3000 in all, the oldest go first whatever their domain: the host's
    // own cookie, then the flood, then the first of the domains below.
    for (int d = 0; d < 18; ++d) {
        // A second between hosts gives each batch its own age, so the total limit removes them
        // host by host.
        now += seconds(1);
        std::string host = "d" + std::to_string(d) + ".kvt.test";
        store.setCookiesFromResponse("https://" + host + "/", flood(170, host));
    }
    all = store.allCookies();
    EXPECT_EQ(all.size(), CookieStore::kMaxCookies);
    EXPECT_TRUE(holds(all, ".A"));
    EXPECT_FALSE(holds(all, "kvt_session"));
    EXPECT_EQ(countOn(all, ".kvt.test"), 1u);
    // The 181 cookies left above plus 18 times 170 make 3241, which is 241 over the limit of 3000.
    // kvt_session and the 179 flood cookies account for 180, so the other 61 come from d0: 170
    // less 61 is 109.
    EXPECT_EQ(countOn(all, ".d0.kvt.test"), 109u);
    EXPECT_EQ(countOn(all, ".d17.kvt.test"), 170u);
}

TEST_F(CookieStoreTest, AFloodedFileOfAnEarlierRunIsBoundedAtTheNextLaunch) {
    kvttest::TempDir dir;
    auto file = dir.path() / "Cookies.json";
    std::string text = R"({"cookies": [)";
    auto item = [](const std::string& name, int created) {
        return R"({"name": ")" + name + R"(", "value": "v", "domain": ".kvt.test", "path": "/", "expires": 1809640000,
                 "created": )" + std::to_string(created) + "}";
    };
    text += item(".A", 1000) + "," + item("old", 1000);
    // Written from the highest number down, so that dropping by position in the file would give a
    // different result from dropping by name.
    for (int i = 599; i >= 0; --i) text += "," + item(floodName(i), 2000); // one second: dropped by name
    text += "]}";
    platform::writeFileAtomically(file, text);

    // Has to come before the file is set, because loading already applies the limit and .A is as
    // old as "old". The domain is given with its dot here and without it in the test above; both
    // match.
    store.keepFirst(".A", ".kvt.test");
    platform::ConsoleCapture console;
    store.setPersistenceFile(file);
    auto all = store.allCookies();
    EXPECT_EQ(all.size(), CookieStore::kMaxCookiesPerDomain);
    EXPECT_TRUE(holds(all, ".A"));
    EXPECT_FALSE(holds(all, "old"));
    EXPECT_FALSE(holds(all, floodName(420)));
    EXPECT_TRUE(holds(all, floodName(421)));
    // The file lists 602 cookies and 180 may stay. The 422 dropped are "old" and flood000 to
    // flood420.
    EXPECT_EQ(console.countContaining("dropped 422 cookies"), 1u);

    // The bounded jar is what the file now holds.
    CookieStore next;
    next.setClock([this] { return now; });
    next.setPersistenceFile(file);
    EXPECT_EQ(next.allCookies().size(), CookieStore::kMaxCookiesPerDomain);
    // Still the one message from the first load: the second store found a file already within the
    // limit and had nothing to drop.
    EXPECT_EQ(console.countContaining("dropped"), 1u);
}

TEST_F(CookieStoreTest, AWriteThatFailsIsToldOnceAndTheNextOneCatchesUp) {
    kvttest::TempDir dir;
    auto file = dir.path() / "Cookies.json";
    std::filesystem::create_directories(file); // nothing can be renamed onto a folder
    platform::ConsoleCapture console;
    store.setPersistenceFile(file);
    store.setCookieFromHeader("https://www.kvt.test/", "a=1; Path=/; Max-Age=3600");
    store.setCookieFromHeader("https://www.kvt.test/", "b=2; Path=/; Max-Age=3600");
    // Both cookies caused a write that failed, yet the failure is reported once.
    EXPECT_EQ(console.countContaining("CookieStore: cannot write " + file.string()), 1u);

    // Bytes the file cannot hold (not UTF-8) stay for this run, and the rest is written.
    std::filesystem::remove(file);
    // The cookie is accepted and sent although it cannot be saved: being stored for this run does
    // not depend on reaching the file.
    EXPECT_TRUE(store.setCookieFromHeader("https://www.kvt.test/", "raw=\xff\xfe; Path=/; Max-Age=3600"));
    EXPECT_EQ(header("https://www.kvt.test/"), "a=1; b=2; raw=\xff\xfe");
    CookieStore reloaded;
    reloaded.setClock([this] { return now; });
    reloaded.setPersistenceFile(file);
    // Neither cookie had been written when it was set. A write carries the whole jar, so the first
    // one to succeed brings in both.
    EXPECT_EQ(reloaded.cookieHeaderForURL("https://www.kvt.test/"), "a=1; b=2");
    EXPECT_EQ(console.countContaining("cannot write"), 1u);
}

TEST_F(CookieStoreTest, AKeyFolderOthersCanReachIsNamedWithItsRemedy) {
    kvttest::TempDir dir;
    auto keys = dir.path() / "keys";
    auto file = dir.path() / "Cookies.json";
    struct KeyFolder {
        // The key folder is a setting shared by the whole process. The current one is noted on
        // construction and put back by the destructor, even when an assertion leaves the test
        // early, so later tests find their own keys.
        std::filesystem::path previous = platform::SecretKey::folder();
        ~KeyFolder() { platform::SecretKey::setFolder(previous); }
    } restore;
    platform::SecretKey::setFolder(keys);
    store.setPersistenceFile(file);
    store.setCookieFromHeader("https://www.kvt.test/", "a=1; Path=/; Max-Age=3600");
    // The first write makes the key as well as the cookie file, so the permission changes below
    // have something to act on.
    ASSERT_TRUE(std::filesystem::exists(keys / "keychain.key"));

    ::chmod(keys.c_str(), 0755);
    const std::string why = "the key folder " + keys.string() +
                            " is not private (other users can reach it); make it yours alone with chmod 700 " +
                            keys.string();
    platform::ConsoleCapture console;
    store.setCookieFromHeader("https://www.kvt.test/", "b=2; Path=/; Max-Age=3600");
    EXPECT_EQ(console.countContaining("CookieStore: cannot write " + file.string() + ": " + why), 1u);
    CookieStore next;
    // Opening fails for the same reason as writing, but the message also says that the store
    // starts empty.
    next.setPersistenceFile(file);
    EXPECT_EQ(console.countContaining("CookieStore: cannot open " + file.string() + ": " + why + "; starting empty"),
              1u);

    ::chmod(keys.c_str(), 0700);
    ::chmod((keys / "keychain.key").c_str(), 0644);
    // The folder is private again and now the key file is readable by others. The earlier failure
    // does not silence this one: its reason is different and is told with a remedy of its own.
    store.setCookieFromHeader("https://www.kvt.test/", "c=3; Path=/; Max-Age=3600");
    EXPECT_EQ(console.countContaining("the key file " + (keys / "keychain.key").string() +
                                      " is not private (other users can reach it); make it yours alone with chmod 600"),
              1u);
}
