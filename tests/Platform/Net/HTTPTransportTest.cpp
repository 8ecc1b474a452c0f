// The transport against the in-process sample server on 127.0.0.1.

#include <gtest/gtest.h>


#include <nlohmann/json.hpp>

#include <set>
#include <thread>

#include "Platform/Core/Configuration.h"
#include "Platform/Net/CookieStore.h"
#include "Platform/Net/HTTP.h"
#include "Platform/Net/HTTPErrorText.h"
#include "Platform/Net/URL.h"
#include "SampleServer/Certificates.h"
#include "support/RawServer.h"
#include "support/SampleServer.h"

using platform::CookieStore;
using platform::HTTPError;
using platform::HTTPRequest;
using platform::HTTPResponse;
using platform::HTTPTransport;

namespace {

// Sends single requests through HTTPTransport::perform and checks the response, and often also
// what the sample server received. The fixture builds URLs on two host names of that server, www
// and browse, so a test can stay within an origin or cross to another. Its get() covers plain
// requests, while tests that need a method, headers, a body or a timeout fill in an HTTPRequest
// themselves. Configuration, cookie store and request log are shared objects: a changed setting
// takes effect through configureFromConfiguration(), and a test that counts log entries clears the
// log first where earlier requests would disturb the count.
class HTTPTransportTest : public kvttest::SampleServerTest {
protected:
    std::string api(const std::string& pathAndQuery) { return sampleServer().url("www.kvt.test", pathAndQuery); }
    std::string browse(const std::string& pathAndQuery) {
        return sampleServer().url("browse.kvt.test", pathAndQuery);
    }

    HTTPResponse get(const std::string& url) {
        HTTPRequest request;
        request.url = url;
        return HTTPTransport::perform(request);
    }

    // Parses without exceptions: a body that is not JSON gives a discarded value rather than a
    // parse error thrown out of the test.
    static nlohmann::json json(const HTTPResponse& response) {
        return nlohmann::json::parse(response.bodyText(), nullptr, false);
    }
};

} // namespace

TEST_F(HTTPTransportTest, VerifiesTheServerWithTheConfiguredCA) {
    HTTPResponse ok = get(api("/api/settings"));
    ASSERT_TRUE(ok.ok()) << errorText(ok);
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(json(ok).value("BrowseApiAppId", ""), "kvt-tablet-sample");
    EXPECT_EQ(ok.finalURL, api("/api/settings"));

    // Another private CA, and the system's CAs alone: both refuse the server.
    kvttest::TempDir other;
    // The second set of certificates is made for the same host name, so a refusal comes from the
    // issuing CA and not from a name mismatch. The directory has to outlive the loop, which points
    // the transport at a file inside it.
    sampleserver::CertificateFiles otherFiles;
    std::string error;
    ASSERT_TRUE(sampleserver::ensureCertificates(other.path(), {"www.kvt.test"}, otherFiles, error)) << error;
    for (const auto& bundle : {otherFiles.caCertificate, std::filesystem::path()}) {
        platform::Configuration::shared().set("http.caBundle", bundle.string());
        HTTPTransport::configureFromConfiguration();
        HTTPResponse refused = get(api("/api/settings"));
        ASSERT_FALSE(refused.ok()) << bundle;
        EXPECT_EQ(refused.error->kind, HTTPError::Kind::TLSFailure) << refused.error->description;
        // Verification fails during the handshake, before an HTTP status line could arrive, so the
        // status keeps its zero.
        EXPECT_EQ(refused.status, 0);
    }
    // Back to the right CA: a fresh handle, nothing reused from the refused attempts.
    sampleServer().configurePlatform();
    EXPECT_TRUE(get(api("/api/settings")).ok());
}

TEST_F(HTTPTransportTest, SendsExactlyTheRequestsHeaders) {
    HTTPRequest request;
    request.method = "POST";
    request.url = api("/test/echo?x=1");
    request.headers.set("User-Agent", "KVTTablet/4.2");
    request.headers.set("KVT-Native", "iPad:4.2.0");
    // The value differs from the real length on purpose: sent as it stands, it would make the
    // server wait for 980 bytes that never come.
    request.headers.set("Content-Length", "999"); // stale: the transport counts the body itself
    // A line break inside a value would start a header line of its own on the wire. The checks
    // below expect CR and LF to become one space each, which gives the two spaces in "a  Injected:
    // yes", and no header named Injected.
    request.headers.set("X-Split", "a\r\nInjected: yes");
    request.body = "name=Ann&city=Leeds";
    HTTPResponse r = HTTPTransport::perform(request);
    ASSERT_TRUE(r.ok()) << errorText(r);
    auto echo = json(r);
    EXPECT_EQ(echo["method"], "POST");
    EXPECT_EQ(echo["body"], "name=Ann&city=Leeds");
    auto headers = echo["headers"];
    // Comparing whole sets of names finds a missing header as well as an extra one. Accept,
    // Accept-Encoding and Host are in the set although the caller did not set them.
    std::set<std::string> names;
    for (const auto& [name, value] : headers.items()) names.insert(name);
    // No form type, no "Expect:", nothing the caller did not ask for beyond the protocol's own.
    EXPECT_EQ(names, (std::set<std::string>{"Accept", "Accept-Encoding", "Content-Length", "Host", "KVT-Native",
                                            "User-Agent", "X-Split"}));
    // "name=Ann" is 8 bytes, "&" is 1 and "city=Leeds" is 10: 19 in all, in place of the caller's
    // 999.
    EXPECT_EQ(headers["Content-Length"], "19");
    EXPECT_EQ(headers["User-Agent"], "KVTTablet/4.2");
    EXPECT_EQ(headers["X-Split"], "a  Injected: yes");
    EXPECT_EQ(headers["Host"], "www.kvt.test:" + std::to_string(sampleServer().port()));

    // A caller's content type goes out as given; a GET carries no body headers.
    request.headers.set("Content-Type", "application/json");
    // The same request object is sent again with a new body, so its length has to be counted
    // afresh for this send.
    request.body = "{\"a\":1}";
    EXPECT_EQ(json(HTTPTransport::perform(request))["headers"]["Content-Type"], "application/json");
    auto plain = json(get(api("/test/echo")));
    EXPECT_EQ(plain["method"], "GET");
    EXPECT_FALSE(plain["headers"].contains("Content-Type"));
    EXPECT_FALSE(plain["headers"].contains("Content-Length"));
    EXPECT_FALSE(plain["headers"].contains("Cookie"));
}

TEST_F(HTTPTransportTest, MethodsAndBodies) {
    HTTPRequest put;
    put.method = "PUT";
    put.url = api("/test/echo");
    put.body = "qty=2";
    auto echo = json(HTTPTransport::perform(put));
    EXPECT_EQ(echo["method"], "PUT");
    EXPECT_EQ(echo["body"], "qty=2");

    // Methods whose content means something say so when it is empty, or the
    // server waits for a body that never comes.
    for (const char* method : {"POST", "PUT", "PATCH"}) {
        // A new request per round keeps the body empty and carries no header over from the round
        // before.
        HTTPRequest empty;
        empty.method = method;
        empty.url = api("/test/echo");
        echo = json(HTTPTransport::perform(empty));
        EXPECT_EQ(echo["method"], method);
        EXPECT_EQ(echo["headers"]["Content-Length"], "0") << method;
        EXPECT_FALSE(echo["headers"].contains("Content-Type")) << method;
    }

    // An answer to HEAD ends with its headers even where they declare a length, so the transport
    // must not wait for a body or report one as cut short.
    HTTPRequest head;
    head.method = "HEAD";
    head.url = api("/api/settings");
    HTTPResponse r = HTTPTransport::perform(head);
    EXPECT_TRUE(r.ok()) << errorText(r);
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(r.body.empty());

    // Spaces and a line break in the method would rewrite the request line. The transport has to
    // turn it down, and it does so as Other, because the URL itself is fine.
    HTTPRequest bad;
    bad.method = "GET /x HTTP/1.1\r\n";
    bad.url = api("/test/echo");
    EXPECT_EQ(HTTPTransport::perform(bad).error->kind, HTTPError::Kind::Other);
}

TEST_F(HTTPTransportTest, StoresCookiesAndSendsThemNextTimeAndAcrossRedirects) {
    // The two c parameters decode to "visit=7; Path=/" and "site=1; Domain={cookieDomain}". The
    // second has no Path, so its path is derived from the URL that set it.
    HTTPResponse set = get(api("/test/set-cookie?c=visit%3D7%3B%20Path%3D%2F&c=site%3D1%3B%20Domain%3D%7BcookieDomain%7D"));
    ASSERT_TRUE(set.ok()) << errorText(set);
    // "site" took the default path "/test" from the answer's URL: longer paths go first.
    EXPECT_EQ(json(get(api("/test/echo")))["headers"]["Cookie"], "site=1; visit=7");

    // A cookie set by a redirect hop goes with the next hop.
    HTTPResponse r = get(api("/test/redirect/1?c=hop%3D1%3B%20Path%3D%2F"));
    ASSERT_TRUE(r.ok()) << errorText(r);
    EXPECT_EQ(r.finalURL, api("/test/echo"));
    EXPECT_EQ(json(r)["headers"]["Cookie"], "site=1; visit=7; hop=1");
    // The middle hop is visible only in the server's log, as the response describes the last one.
    // It shows that the cookie was stored before the next hop was sent, not just by the end of the
    // chain.
    auto hops = sampleServer().requestsTo("/test/redirect/0");
    ASSERT_EQ(hops.size(), 1u);
    EXPECT_EQ(hops[0]["headers"]["Cookie"], "site=1; visit=7; hop=1");

    // Without cookie handling nothing is sent or stored.
    HTTPRequest bare;
    bare.url = api("/test/set-cookie?c=ignored%3D1");
    bare.handleCookies = false;
    ASSERT_TRUE(HTTPTransport::perform(bare).ok());
    bare.url = api("/test/echo");
    EXPECT_FALSE(json(HTTPTransport::perform(bare))["headers"].contains("Cookie"));
    // The three are visit, site and hop. A fourth would mean that "ignored" was stored although
    // cookie handling was off.
    EXPECT_EQ(CookieStore::shared().allCookies().size(), 3u);
}

TEST_F(HTTPTransportTest, CredentialsAndTheSitesCookiesStayWithTheirOrigin) {
    CookieStore::shared().setCookieFromHeader(api("/"), "hostonly=1; Path=/");
    CookieStore::shared().setCookieFromHeader(api("/"), "shared=2; Domain=kvt.test; Path=/");

    HTTPRequest request;
    request.headers.set("Authorization", "Basic a3ZiOmJydw==");
    // Same origin: the credentials go along.
    request.url = api("/test/redirect?to=/test/echo");
    auto same = json(HTTPTransport::perform(request));
    EXPECT_EQ(same["headers"]["Authorization"], "Basic a3ZiOmJydw==");

    // Another host: no Authorization, and only the cookies that belong to that host.
    request.url = api("/test/redirect?to=" + platform::URL::percentEncode(browse("/test/echo")));
    HTTPResponse r = HTTPTransport::perform(request);
    ASSERT_TRUE(r.ok()) << errorText(r);
    EXPECT_EQ(r.finalURL, browse("/test/echo"));
    auto cross = json(r);
    EXPECT_EQ(cross["host"], "browse.kvt.test");
    EXPECT_FALSE(cross["headers"].contains("Authorization"));
    EXPECT_EQ(cross["headers"]["Cookie"], "shared=2");

    // A caller's own Cookie header is the site's too: kept on its origin, dropped elsewhere.
    HTTPRequest explicitCookie;
    // With the store out of play, the Cookie header seen by the server can only be the one set by
    // hand.
    explicitCookie.handleCookies = false;
    explicitCookie.headers.set("Cookie", "CoreID6=abc");
    explicitCookie.url = api("/test/redirect?to=/test/echo");
    EXPECT_EQ(json(HTTPTransport::perform(explicitCookie))["headers"]["Cookie"], "CoreID6=abc");
    // The same request object, now led to the other host: the header was accepted on its own
    // origin a moment ago, so its absence here comes from the change of host.
    explicitCookie.url = api("/test/redirect?to=" + platform::URL::percentEncode(browse("/test/echo")));
    EXPECT_FALSE(json(HTTPTransport::perform(explicitCookie))["headers"].contains("Cookie"));
}

TEST_F(HTTPTransportTest, NeverFollowsFromHttpsToHttp) {
    // The last argument asks for the http form of the URL. Fetching it directly first rules out a
    // dead listener as the reason for the failure below.
    std::string plain = sampleServer().url("wwwlocal.kvt.test", "/test/echo", false);
    HTTPResponse direct = get(plain);
    ASSERT_TRUE(direct.ok()) << errorText(direct); // the plain listener itself answers
    sampleServer().clearRequestLog();

    HTTPResponse r = get(api("/test/redirect?to=" + platform::URL::percentEncode(plain)));
    ASSERT_FALSE(r.ok());
    // A redirect that is not followed leaves its own status and URL in the response, so a caller
    // can see where the chain stopped.
    EXPECT_EQ(r.status, 302);
    EXPECT_EQ(r.finalURL, api("/test/redirect?to=" + platform::URL::percentEncode(plain)));
    auto log = sampleServer().requestLog();
    // One entry means the plain listener was not contacted at all, rather than contacted and its
    // answer thrown away.
    ASSERT_EQ(log.size(), 1u) << nlohmann::json(log).dump();
    EXPECT_EQ(log[0]["path"], "/test/redirect");
}

TEST_F(HTTPTransportTest, RedirectsChangeMethodAsThePlatformDoes) {
    // POST turns into GET on 301, 302 and 303, while PUT does so only on 303. PUT with 302
    // therefore arrives as PUT with "a=1", and 307 and 308 keep method and body for POST.
    struct Case {
        const char* method;
        int status;
        const char* expectedMethod;
        bool bodyKept;
    } cases[] = {
        {"POST", 301, "GET", false}, {"POST", 302, "GET", false}, {"POST", 303, "GET", false},
        {"PUT", 303, "GET", false},  {"PUT", 302, "PUT", true},   {"POST", 307, "POST", true},
        {"POST", 308, "POST", true},
    };
    for (const auto& c : cases) {
        HTTPRequest request;
        request.method = c.method;
        request.url = api("/test/redirect?status=" + std::to_string(c.status));
        request.headers.set("Content-Type", "application/x-www-form-urlencoded");
        request.body = "a=1";
        HTTPResponse r = HTTPTransport::perform(request);
        ASSERT_TRUE(r.ok()) << errorText(r);
        auto echo = json(r);
        EXPECT_EQ(echo["method"], c.expectedMethod) << c.method << " " << c.status;
        EXPECT_EQ(echo["body"], c.bodyKept ? "a=1" : "") << c.method << " " << c.status;
        // Content-Type goes when the body goes; left in place it would describe content that the
        // GET does not have.
        EXPECT_EQ(echo["headers"].contains("Content-Type"), c.bodyKept) << c.method << " " << c.status;
    }
}

TEST_F(HTTPTransportTest, ABodyNeverGoesToAnotherOrigin) {
    const std::string elsewhere = platform::URL::percentEncode(browse("/test/echo"));
    // What decides is whether the redirect would resend the body. POST with 302 becomes a bare GET
    // and may cross to browse.kvt.test; POST with 307 would carry the form along, so the transport
    // stops at the redirect.
    struct Case {
        const char* method;
        int status;
        bool followed; // as a GET without the body
    } cases[] = {
        {"POST", 307, false}, {"POST", 308, false}, {"PUT", 302, false}, {"PUT", 308, false},
        {"POST", 302, true},  {"POST", 303, true},
    };
    for (const auto& c : cases) {
        // Needed in each round: the followed cases leave an echo in the log, and the refused ones
        // expect to find none.
        sampleServer().clearRequestLog();
        HTTPRequest request;
        request.method = c.method;
        request.url = api("/test/redirect?status=" + std::to_string(c.status) + "&to=" + elsewhere);
        request.headers.set("Content-Type", "application/x-www-form-urlencoded");
        request.body = "emailAddress=a%40kvt.test&password=secret";
        HTTPResponse r = HTTPTransport::perform(request);
        if (c.followed) {
            ASSERT_TRUE(r.ok()) << errorText(r);
            EXPECT_EQ(json(r)["method"], "GET") << c.method << " " << c.status;
            EXPECT_EQ(json(r)["body"], "") << c.method << " " << c.status;
            continue;
        }
        ASSERT_FALSE(r.ok()) << c.method << " " << c.status;
        // The refused redirect is reported with the status the server sent, 307 for instance, next
        // to the error, so status alone does not tell success from failure.
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.error->kind, HTTPError::Kind::Other);
        EXPECT_TRUE(sampleServer().requestsTo("/test/echo").empty()) << c.method << " " << c.status;
    }

    // A request that must stay home follows no redirect elsewhere, not even a
    // GET's, and still follows one within its origin, body and all.
    sampleServer().clearRequestLog();
    HTTPRequest form;
    form.redirectsStayInOrigin = true;
    form.url = api("/test/redirect?to=" + elsewhere);
    HTTPResponse away = HTTPTransport::perform(form);
    ASSERT_FALSE(away.ok());
    EXPECT_EQ(away.status, 302);
    // Checked before the next request, which does reach /test/echo and would fill this log.
    EXPECT_TRUE(sampleServer().requestsTo("/test/echo").empty());
    form.method = "POST";
    form.body = "a=1";
    // No target is given, so the redirect leads to the echo on the same host, and 307 keeps the
    // POST and its body.
    form.url = api("/test/redirect?status=307");
    HTTPResponse home = HTTPTransport::perform(form);
    ASSERT_TRUE(home.ok()) << errorText(home);
    EXPECT_EQ(json(home)["body"], "a=1");
}

TEST_F(HTTPTransportTest, FollowsAtMostSixteenRedirects) {
    // The number in the path counts down to 0, and 0 still redirects to the echo: /15 makes 16
    // redirects and /16 makes 17.
    HTTPResponse sixteen = get(api("/test/redirect/15"));
    ASSERT_TRUE(sixteen.ok()) << errorText(sixteen);
    EXPECT_EQ(json(sixteen)["path"], "/test/echo");

    HTTPResponse seventeen = get(api("/test/redirect/16"));
    ASSERT_FALSE(seventeen.ok());
    EXPECT_EQ(seventeen.error->kind, HTTPError::Kind::TooManyRedirects);

    HTTPResponse elsewhere = get(api("/test/redirect?to=kvt%3A%2F%2Fwww.kvt.openCart"));
    ASSERT_FALSE(elsewhere.ok());
    EXPECT_EQ(elsewhere.error->kind, HTTPError::Kind::BadURL);
}

TEST_F(HTTPTransportTest, ErrorStatusesAreAnswers) {
    for (int status : {404, 500}) {
        HTTPResponse r = get(api("/test/status/" + std::to_string(status)));
        // ok() says that an answer arrived, whatever its status. Callers that care about 404 or
        // 500 have to look at status themselves.
        EXPECT_TRUE(r.ok()) << errorText(r);
        EXPECT_EQ(r.status, status);
        // rfind with position 0 matches at the start only, so this asks whether the body begins
        // with the doctype.
        EXPECT_EQ(r.bodyText().rfind("<!DOCTYPE html>", 0), 0u);
    }
    HTTPResponse missing = get(api("/no/such/page"));
    EXPECT_TRUE(missing.ok());
    EXPECT_EQ(missing.status, 404);
}

TEST_F(HTTPTransportTest, InvalidURLsFailBeforeAnythingIsSent) {
    // In turn: a raw space, a percent sign without two hex digits, a scheme other than http or
    // https, no scheme, and nothing at all. The first two name the sample server, so the empty log
    // checked at the end shows they were stopped on this side.
    for (const std::string& url : {api("/test/echo/a b"), api("/test/echo/%zz"), std::string("ftp://www.kvt.test/x"),
                                   std::string("www.kvt.test/no-scheme"), std::string()}) {
        HTTPResponse r = get(url);
        ASSERT_FALSE(r.ok()) << url;
        EXPECT_EQ(r.error->kind, HTTPError::Kind::BadURL) << url;
    }
    EXPECT_TRUE(sampleServer().requestLog().empty());
}

TEST_F(HTTPTransportTest, IdleTimeoutEndsAStalledRequest) {
    HTTPRequest slow;
    slow.url = api("/test/slow?ms=10000");
    slow.timeoutSeconds = 0.3;
    auto start = std::chrono::steady_clock::now();
    HTTPResponse r = HTTPTransport::perform(slow);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error->kind, HTTPError::Kind::TimedOut) << r.error->description;
    // The server would answer after 10 s. Ending within 5 s shows that the 0.3 s limit ended the
    // request, with ample room for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    // Idle, not total: a body that keeps arriving outlasts the timeout.
    HTTPRequest trickle;
    trickle.url = api("/test/trickle?chunks=5&ms=150");
    trickle.timeoutSeconds = 1.5;
    HTTPResponse t = HTTPTransport::perform(trickle);
    ASSERT_TRUE(t.ok()) << errorText(t);
    EXPECT_EQ(t.bodyText(), "piece 0\npiece 1\npiece 2\npiece 3\npiece 4\n");
}

TEST_F(HTTPTransportTest, ConnectionFailuresAreReported) {
    kvttest::RefusedPort refused;
    ASSERT_NE(refused.port(), 0);
    // The request goes to a bare address that is not in the configured list. Without this call it
    // would be refused for that reason, before a connection is tried.
    reachUnlistedHosts();
    HTTPResponse r = get("https://127.0.0.1:" + std::to_string(refused.port()) + "/");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error->kind, HTTPError::Kind::CannotConnect) << r.error->description;
}

TEST_F(HTTPTransportTest, DecodesCompressedBodies) {
    for (const char* encoding : {"gzip", "deflate"}) {
        HTTPResponse r = get(api(std::string("/test/") + encoding));
        ASSERT_TRUE(r.ok()) << errorText(r);
        // The header stays in the response although the body has already been unpacked, so a
        // caller must not decode it a second time. That the body parses as JSON shows it was
        // unpacked.
        EXPECT_EQ(r.headers.get("Content-Encoding"), encoding);
        EXPECT_EQ(json(r).value("encoding", ""), encoding);
    }
    auto log = sampleServer().requestsTo("/test/gzip");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["headers"]["Accept-Encoding"], "gzip, deflate");
}

TEST_F(HTTPTransportTest, ManyThreadsAtOnce) {
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            for (int k = 0; k < 3; ++k) {
                HTTPResponse r = get(api("/test/echo?n=" + std::to_string(i * 10 + k)));
                // Threads number their requests from i * 10, so thread 2 sends 20, 21 and 22. An
                // answer that went to the wrong thread carries another number and is not counted.
                if (r.ok() && json(r)["query"]["n"] == std::to_string(i * 10 + k)) good++;
            }
        });
    }
    for (auto& t : threads) t.join();
    // Eight threads with three requests each make 24. The joins come first, so the count is final
    // here.
    EXPECT_EQ(good.load(), 24);
}

TEST_F(HTTPTransportTest, ThreadsShareOneWarmConnection) {
    sampleServer().clearRequestLog();
    // One thread after another, each with a handle of its own: the second
    // and later find the first one's connection idle and take it.
    for (int i = 0; i < 4; ++i) {
        // Joining inside the loop makes the threads run one after another. In parallel they would
        // need several connections at once and the count below would mean nothing.
        std::thread([&, i] { EXPECT_TRUE(get(api("/test/echo?n=" + std::to_string(i))).ok()); }).join();
    }
    // The server notes the client's port for each request. A new connection would come from
    // another port, so a single value means that one connection served all four.
    std::set<int> ports;
    for (const auto& entry : sampleServer().requestsTo("/test/echo")) ports.insert(entry.value("remotePort", -1));
    EXPECT_EQ(ports.size(), 1u) << "connections opened for 4 requests in a row";
}
