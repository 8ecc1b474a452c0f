/*
 * Pins down how URL parses, validates, resolves, compares and percent-encodes text, and how
 * HTTPHeaders stores repeated names. Bad input never throws in these tests: it shows as isValid()
 * being false or as an empty optional. The tests share no state and need no server, so they can
 * run alone and in any order.
 */
#include <gtest/gtest.h>

#include "Platform/Net/HTTP.h"
#include "Platform/Net/URL.h"

using platform::URL;

TEST(URLTest, ParsesComponents) {
    // The mixed case is deliberate: scheme and host come out in lower case, while the user info
    // keeps its capital.
    URL u("HTTPS://User:pw@WWW.KVT.test:8443/api/page-layout/id.12?skip=0&take=36#top");
    ASSERT_TRUE(u.isValid());
    EXPECT_EQ(u.scheme(), "https");
    EXPECT_EQ(u.userInfo(), "User:pw");
    EXPECT_EQ(u.host(), "www.kvt.test");
    EXPECT_EQ(u.port(), 8443);
    EXPECT_EQ(u.path(), "/api/page-layout/id.12");
    EXPECT_EQ(u.query(), "skip=0&take=36");
    EXPECT_EQ(u.fragment(), "top");
    EXPECT_EQ(u.requestTarget(), "/api/page-layout/id.12?skip=0&take=36");
    EXPECT_TRUE(u.isHTTP());

    URL plain("http://browse.kvt.test");
    // With no port written, effectivePort falls back on the scheme: 80 for http and 443 for https.
    EXPECT_EQ(plain.effectivePort(), 80);
    // An empty path still gives "/", since an HTTP request line cannot have an empty target.
    EXPECT_EQ(plain.requestTarget(), "/");
    EXPECT_EQ(URL("https://h").effectivePort(), 443);
    EXPECT_TRUE(URL("https://[::1]:9/x").isValid());
    // The brackets stay part of the host, which keeps the address's own colons apart from the one
    // before the port.
    EXPECT_EQ(URL("https://[::1]:9/x").host(), "[::1]");
    EXPECT_TRUE(URL("kvt://www.kvt.openProduct/123").isValid());
    // Validity is about syntax alone, so code that is going to send a request must ask isHTTP as
    // well.
    EXPECT_FALSE(URL("kvt://www.kvt.openProduct/123").isHTTP());
}

TEST(URLTest, RejectsWhatMayNotStandInAURL) {
    const char* invalid[] = {
        "https://www.kvt.test/a b",          // space
        "https://www.kvt.test/%zz",          // broken escape
        "https://www.kvt.test/100%",         // lone percent
        "https://www.kvt.test/%4",           // short escape
        "https://www.kvt.test/a\"b",         // quote
        "https://www.kvt.test/<b>",          // angle brackets
        "https://www.kvt.test/{x}",          // braces
        "https://www.kvt.test/a|b",          // vertical bar
        "https://www.kvt.test/a\\b",         // backslash
        "https://www.kvt.test/caf\xc3\xa9",  // non-ASCII
        "https://www.kvt.test/a\r\nX: y",    // line break
        "https://www.kvt.test:99999/",       // port out of range
        "https://www.kvt.test:8a/",          // port not a number
        "https://www.kvt.test/#a#b",         // second fragment mark
        "/relative/path",                    // no scheme
        "",                                  // nothing
        "1http://x",                         // scheme must start with a letter
    };
    for (const char* text : invalid) EXPECT_FALSE(URL::isValid(text)) << text;
    // A slash or question mark may stand unescaped in a query or fragment, unlike the second #
    // refused above.
    const char* valid[] = {"https://www.kvt.test/a%20b", "https://www.kvt.test/search?q=red+shoes&f=a,b;c",
                           "https://www.kvt.test:8443", "https://www.kvt.test/p?q=a/b?c#frag/x?y"};
    for (const char* text : valid) EXPECT_TRUE(URL::isValid(text)) << text;
}

TEST(URLTest, ResolvesReferencesAsRFC3986Does) {
    // A relative path replaces everything after the last slash, so "g" drops "d;p?q". "?y" keeps
    // the path and replaces the query, and "" keeps both. "../../../g" climbs from /b/c/ to the
    // root in two steps, and the third has no effect.
    URL base("http://a/b/c/d;p?q");
    struct Case {
        const char* reference;
        const char* expected;
    } cases[] = {
        {"g", "http://a/b/c/g"},       {"./g", "http://a/b/c/g"},      {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},          {"//g", "http://g"},            {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},   {"#s", "http://a/b/c/d;p?q#s"}, {"", "http://a/b/c/d;p?q"},
        {"..", "http://a/b/"},         {"../g", "http://a/b/g"},       {"../../../g", "http://a/g"},
        {"/./g", "http://a/g"},        {"g;x=1/../y", "http://a/b/c/y"}, {"https://other:1/x", "https://other:1/x"},
    };
    for (const auto& c : cases) EXPECT_EQ(base.resolve(c.reference).string(), c.expected) << c.reference;
    // A bad reference yields an invalid URL, so callers must check the result before using it.
    EXPECT_FALSE(base.resolve("/a b").isValid());
}

TEST(URLTest, OriginComparesSchemeHostAndEffectivePort) {
    URL a("https://www.kvt.test/x");
    // Upper case in the host and a written default port make no difference; the path plays no
    // part.
    EXPECT_TRUE(a.sameOrigin(URL("https://WWW.kvt.test:443/y")));
    EXPECT_FALSE(a.sameOrigin(URL("http://www.kvt.test/x")));
    EXPECT_FALSE(a.sameOrigin(URL("https://www.kvt.test:8443/x")));
    EXPECT_FALSE(a.sameOrigin(URL("https://browse.kvt.test/x")));
}

TEST(URLTest, PercentEncodingRoundTrips) {
    EXPECT_EQ(URL::percentEncode("red shoes & caf\xc3\xa9/50%"), "red%20shoes%20%26%20caf%C3%A9%2F50%25");
    // The second argument lists characters to leave as they are; without it the slash above became
    // %2F.
    EXPECT_EQ(URL::percentEncode("a/b?c=d", "/?="), "a/b?c=d");
    EXPECT_EQ(URL::percentDecode("red%20shoes%2fcaf%C3%A9"), "red shoes/caf\xc3\xa9");
    // A plus stays a plus: turning it into a space belongs to form decoding, which this is not.
    EXPECT_EQ(URL::percentDecode("a+b"), "a+b");
    // Broken escapes give nullopt rather than a partly decoded string.
    EXPECT_EQ(URL::percentDecode("%zz"), std::nullopt);
    EXPECT_EQ(URL::percentDecode("50%"), std::nullopt);
    EXPECT_EQ(URL::percentDecode("%C3"), std::nullopt); // not UTF-8 once decoded
}

TEST(HTTPHeadersTest, NamesAreCaseInsensitiveAndSetReplacesInPlace) {
    platform::HTTPHeaders h;
    h.set("Accept", "*/*");
    h.add("Set-Cookie", "a=1");
    h.add("set-cookie", "b=2");
    h.set("User-Agent", "one");
    // get returns the first value of a repeated name; getAll is needed for the others.
    EXPECT_EQ(h.get("SET-COOKIE"), "a=1");
    EXPECT_EQ(h.getAll("Set-Cookie"), (std::vector<std::string>{"a=1", "b=2"}));

    h.set("SET-cookie", "c=3"); // replaces the first, drops the rest, keeps the position
    // Four entries become three: Accept, SET-cookie, User-Agent. The entry also takes the new
    // spelling of the name.
    ASSERT_EQ(h.size(), 3u);
    EXPECT_EQ(h.all()[1], (std::pair<std::string, std::string>{"SET-cookie", "c=3"}));
    EXPECT_EQ(h.all()[2].first, "User-Agent");

    h.remove("accept");
    EXPECT_FALSE(h.contains("Accept"));
    EXPECT_EQ(h.get("Missing"), std::nullopt);
}
