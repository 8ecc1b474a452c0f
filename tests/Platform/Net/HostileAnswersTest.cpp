// The transport against servers that misbehave: every answer ends in a clear
// failure or a sound answer, soon, and within bounded memory.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Core/Configuration.h"
#include "Platform/Net/CookieStore.h"
#include "Platform/Net/HTTP.h"
#include "Platform/Net/HTTPErrorText.h"
#include "SampleServer/LenientServer.h"
#include "support/RawServer.h"
#include "support/SampleServer.h"

using platform::HTTPError;
using platform::HTTPRequest;
using platform::HTTPResponse;
using platform::HTTPTransport;
using Clock = std::chrono::steady_clock;

namespace {

// Puts the transport in front of answers that are oversized, slow, cut short, malformed or held
// back, and checks how and when each request ends. Scripted answers come from the sample server's
// /test/hostile paths, while RawServer supplies exact bytes where the framing itself is the point.
// The fixture opens the transport to unlisted addresses before a test and clears the size cap
// after it. The stop switches act on the whole transport, so the tests that turn them on turn them
// off again before they check results.
class HostileAnswersTest : public kvttest::SampleServerTest {
protected:
    // The hostile servers are reached by their address.
    void SetUp() override {
        SampleServerTest::SetUp();
        reachUnlistedHosts();
    }
    // Runs after a failed assertion as well, so a cap set by one test cannot shrink the answers of
    // the next. The settings are applied before the base class takes its own setup down.
    void TearDown() override {
        platform::Configuration::shared().set("http.maxResponseBytes", platform::Value());
        HTTPTransport::configureFromConfiguration();
        SampleServerTest::TearDown();
    }

    std::string api(const std::string& pathAndQuery) { return sampleServer().url("www.kvt.test", pathAndQuery); }

    // The timeout is in seconds. Tests about deadlines pass a short one; the default is long
    // enough that an early end must have another cause.
    static HTTPResponse get(const std::string& url, double timeout = 60) {
        HTTPRequest request;
        request.url = url;
        request.timeoutSeconds = timeout;
        return HTTPTransport::perform(request);
    }

    // Storing the value is only half of it: the transport takes it over in
    // configureFromConfiguration().
    static void setCap(long long bytes) {
        platform::Configuration::shared().set("http.maxResponseBytes", platform::Value(bytes));
        HTTPTransport::configureFromConfiguration();
    }
};

} // namespace

TEST_F(HostileAnswersTest, BodiesPastTheCapFailAsTooLargeCountedAfterDecompression) {
    // 4 * 1024 * 1024 is 4194304, the number the error text is expected to name.
    setCap(4 * 1024 * 1024);
    struct Case {
        const char* path;
        bool fits;
    };
    // The sizes lie on both sides of the 4 MB cap, once plain and once compressed. The 64 MB case
    // is about 64 KB as sent, so a cap that counted received bytes would let it through.
    const Case cases[] = {
        {"/test/hostile/big?mb=3", true},
        {"/test/hostile/big?mb=40", false},      // streamed, no length declared
        {"/test/hostile/gzip-bomb?mb=3", true},  // unpacks to 3 MB
        {"/test/hostile/gzip-bomb?mb=64", false}, // 64 KB on the wire, 64 MB unpacked
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        HTTPResponse r = get(api(c.path));
        if (c.fits) {
            ASSERT_TRUE(r.ok()) << errorText(r);
            EXPECT_GE(r.body.size(), 3u * 1024 * 1024);
        } else {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error->kind, HTTPError::Kind::TooLarge);
            EXPECT_NE(r.error->description.find("larger than 4194304 bytes"), std::string::npos)
                << r.error->description;
            // What was gathered before the refusal may stay in the response, but not more than the
            // cap: this is the bound on memory.
            EXPECT_LE(r.body.size(), 4u * 1024 * 1024);
        }
    }
    // A declared length past the cap is refused before the body comes.
    kvttest::RawServer declared("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                "Content-Length: 900000000\r\n\r\n{}");
    // The server declares 900000000 bytes and sends two. TooLarge, rather than a cut-short
    // failure, shows that the declared length was judged and not the bytes that came.
    HTTPResponse r = get(declared.url());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error->kind, HTTPError::Kind::TooLarge) << r.error->description;
}

TEST_F(HostileAnswersTest, ATricklingServerMeetsTheTotalDeadline) {
    // A piece every 100 ms never trips the idle timeout, but the whole answer
    // would take 10 s: the request ends at its deadline.
    auto start = Clock::now();
    // With a 0.6 s limit about six of the hundred pieces arrive. The lower bound of 550 ms makes
    // sure the request was not given up early, and the upper one that it did not wait for the
    // rest.
    HTTPResponse r = get(api("/test/trickle?chunks=100&ms=100"), 0.6);
    auto took = Clock::now() - start;
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error->kind, HTTPError::Kind::TimedOut) << r.error->description;
    EXPECT_GE(took, std::chrono::milliseconds(550));
    EXPECT_LT(took, std::chrono::seconds(3));

    // The deadline covers the redirects too: each hop is quick, the chain is not.
    start = Clock::now();
    // At 250 ms a hop the limit falls in the third one. If the clock began anew with each hop,
    // none of them would reach 0.6 s and the chain would run to its end.
    r = get(api("/test/hostile/slow-redirect/4?ms=250"), 0.6);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error->kind, HTTPError::Kind::TimedOut) << r.error->description;
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
}

TEST_F(HostileAnswersTest, CutShortAndResetTransfersAreFailures) {
    HTTPResponse truncated = get(api("/test/hostile/truncated"));
    ASSERT_FALSE(truncated.ok()) << "a body shorter than its declared length is no answer";

    // Headers, then the connection closes in the middle of a chunked body.
    kvttest::RawServer chunked("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                               "Transfer-Encoding: chunked\r\n\r\n10\r\n{\"Layout\":{\"Cel");
    HTTPResponse reset = get(chunked.url());
    ASSERT_FALSE(reset.ok());
}

TEST_F(HostileAnswersTest, AnswersThatCarryNothingAreFailures) {
    struct Case {
        const char* path;
        const char* header; // sent with the request ("name: value"), or nullptr
        const char* error;  // nullptr: the answer comes
    };
    // The 304 path appears twice: the same answer is a failure for a plain request and a sound one
    // when the request carried If-None-Match. The difference lies in what was asked, not in what
    // the server sent.
    const Case cases[] = {
        // Refused as its header block ends, not once the server stops sending.
        {"/test/hostile/switching?hold=600", nullptr, "a 101 Switching Protocols answer the request never asked for"},
        {"/test/hostile/redirect-nowhere", nullptr, "a 302 redirect without a Location"},
        {"/test/hostile/not-modified", nullptr, "a 304 Not Modified answer to a request that was not conditional"},
        // A request that holds a copy may be told to keep it.
        {"/test/hostile/not-modified", "If-None-Match: \"v1\"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + std::string(c.header ? " with a condition" : ""));
        HTTPRequest request;
        request.url = api(c.path);
        // Far below the 600 in the first case's hold parameter. A transport that waited for the
        // server to finish would run into this limit and fail with a different text.
        request.timeoutSeconds = 30;
        if (c.header) {
            std::string header = c.header;
            // Splits at the first colon and skips the colon and the space after it:
            // "If-None-Match" becomes the name and the quoted "v1" the value.
            request.headers.set(header.substr(0, header.find(':')), header.substr(header.find(':') + 2));
        }
        HTTPResponse r = HTTPTransport::perform(request);
        if (!c.error) {
            ASSERT_TRUE(r.ok()) << errorText(r);
            EXPECT_EQ(r.status, 304);
            continue;
        }
        ASSERT_FALSE(r.ok());
        // Compares the beginning only, so the description may go on with further detail.
        EXPECT_EQ(r.error->description.rfind(c.error, 0), 0u) << r.error->description;
        EXPECT_TRUE(r.body.empty()) << r.bodyText();
    }
    // The same from a bare server, the other protocol's bytes straight after the 101.
    kvttest::RawServer switching("HTTP/1.1 101 Switching Protocols\r\nUpgrade: other\r\nConnection: Upgrade\r\n\r\n"
                                 "{\"Layout\":{\"Cells\":[]}}");
    HTTPResponse r = get(switching.url(), 5);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error->description.find("101"), std::string::npos) << r.error->description;
}

TEST_F(HostileAnswersTest, FoldedHeadersAreJoinedAndAHugeHeaderBlockIsRefused) {
    // A header line that begins with a space or a tab continues the one before it. The line break
    // and the white space around it count as one space, whether two spaces or a tab were sent.
    kvttest::RawServer folded("HTTP/1.1 200 OK\r\nX-Note: first\r\n  second\r\n\tthird\r\nContent-Length: 2\r\n\r\nok");
    HTTPResponse r = get(folded.url());
    ASSERT_TRUE(r.ok()) << errorText(r);
    EXPECT_EQ(r.headers.get("X-Note"), "first second third");
    EXPECT_EQ(r.bodyText(), "ok");

    // 280 KB of folded lines: refused at the header block's cap.
    std::string block = "HTTP/1.1 200 OK\r\nX-Long: start\r\n";
    while (block.size() < 280 * 1024) block += " folded-continuation-line-of-the-header\r\n";
    block += "Content-Length: 2\r\n\r\nok";
    kvttest::RawServer huge(block);
    HTTPResponse big = get(huge.url());
    ASSERT_FALSE(big.ok());
    EXPECT_EQ(big.error->kind, HTTPError::Kind::TooLarge) << big.error->description;
}

TEST_F(HostileAnswersTest, LongHeaderLinesAndBlocksFailNamingTheLimitTheyPassed) {
    // Builds a complete answer with the given number of headers, each with a value of the given
    // size. The body is "ok" throughout, so the cases differ in their header block alone.
    auto lines = [](std::size_t count, std::size_t bytes) {
        std::string block = "HTTP/1.1 200 OK\r\n";
        for (std::size_t i = 0; i < count; ++i) block += "X-Line-" + std::to_string(i) + ": " + std::string(bytes, 'x') + "\r\n";
        return block + "Content-Length: 2\r\n\r\nok";
    };
    struct Case {
        const char* what;
        std::string answer;
        const char* error; // nullptr: the answer comes
    };
    // Each refused case passes one limit and stays under the other. One line of 122880 bytes is
    // over 102400 but under 131072; 65 values of 2048 bytes make 133120 in all, though no line is
    // long. Sixty of them make 122880, and their names add less than 1 KB, so they fit.
    const Case cases[] = {
        {"one line of 90 KB", lines(1, 90 * 1024), nullptr},
        {"lines of 120 KB in all", lines(60, 2 * 1024), nullptr},
        {"one line of 120 KB", lines(1, 120 * 1024),
         "The answer has a header line longer than 102400 bytes (100 KB), the most one header line may hold."},
        {"lines of 130 KB in all", lines(65, 2 * 1024),
         "The answer's header block is larger than 131072 bytes (128 KB), the most a header block may hold."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kvttest::RawServer server(c.answer);
        HTTPResponse r = get(server.url());
        if (!c.error) {
            ASSERT_TRUE(r.ok()) << errorText(r);
            EXPECT_EQ(r.bodyText(), "ok");
            continue;
        }
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error->kind, HTTPError::Kind::TooLarge);
        EXPECT_EQ(r.error->description.rfind(c.error, 0), 0u) << r.error->description;
    }
}

TEST_F(HostileAnswersTest, ACookieFloodFromAnImageServerLeavesTheSiteReachableAndSignedIn) {
    auto& cookies = platform::CookieStore::shared();
    // The destructor withdraws the preference when the test is left, also through a failed ASSERT,
    // which returns early. The cookie store is shared, so the setting would otherwise outlive this
    // test.
    struct Kept {
        Kept() { platform::CookieStore::shared().keepFirst(".A", "kvt.test"); }
        ~Kept() { platform::CookieStore::shared().keepFirst("", ""); }
    } kept;
    ASSERT_TRUE(get(api("/test/signin?persist=1")).ok());
    // 500 cookies of 150 bytes come to about 75 KB, far more than one Cookie header may hold. They
    // come from a sister host in the same parent domain, where they could crowd out the sign-in.
    HTTPResponse flood = get(sampleServer().url("images1.kvt.test", "/test/hostile/cookie-flood?n=500&bytes=150"));
    ASSERT_TRUE(flood.ok()) << errorText(flood);
    // The response still lists all 500; the limits apply to what is stored and what is sent.
    EXPECT_EQ(flood.headers.getAll("Set-Cookie").size(), 500u);

    // The server refuses a Cookie line past 8 KB; the API still answers.
    HTTPResponse echo = get(api("/test/echo"));
    ASSERT_TRUE(echo.ok()) << errorText(echo);
    ASSERT_EQ(echo.status, 200);
    auto sent = nlohmann::json::parse(echo.bodyText())["headers"];
    std::string cookieHeader;
    for (const auto& [name, value] : sent.items())
        if (platform::HTTPHeaders::namesEqual(name, "Cookie")) cookieHeader = value.get<std::string>();
    EXPECT_LE(cookieHeader.size(), platform::CookieStore::kMaxCookieHeaderBytes);
    // The sign-in cookie has to come first: it is older than the flood, and dropping old cookies
    // first would sign the user out.
    EXPECT_EQ(cookieHeader.rfind(".A=", 0), 0u) << cookieHeader.substr(0, 80);
    // Equal to the limit, so the flood filled the store up to its bound and the kept cookie counts
    // towards it.
    EXPECT_EQ(cookies.allCookies().size(), platform::CookieStore::kMaxCookiesPerDomain);
}

TEST_F(HostileAnswersTest, OnlyListedHostsCanBeReachedWhenTheConfigurationSaysSo) {
    kvttest::RawServer anywhere("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    // The same server answers before the setting changes, so the refusal that follows comes from
    // the list and not from the server.
    EXPECT_TRUE(get(anywhere.url()).ok());

    platform::Configuration::shared().set("http.onlyListedHosts", platform::Value(true));
    HTTPTransport::configureFromConfiguration();
    HTTPResponse refused = get(anywhere.url());
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error->kind, HTTPError::Kind::CannotFindHost);
    EXPECT_NE(refused.error->description.find("127.0.0.1:" + std::to_string(anywhere.port()) +
                                              " is not among the configured servers"),
              std::string::npos)
        << refused.error->description;

    EXPECT_TRUE(get(api("/test/echo")).ok()) << "a listed host still answers";
    // A redirect cannot lead out of the list either.
    std::string elsewhere = "https://elsewhere.kvt.test:" + std::to_string(sampleServer().port()) + "/test/echo";
    HTTPResponse away = get(api("/test/redirect?to=" + elsewhere));
    ASSERT_FALSE(away.ok());
    EXPECT_EQ(away.error->kind, HTTPError::Kind::CannotFindHost) << away.error->description;
    // The single entry is the direct request a few lines above; a followed redirect would have
    // added a second.
    EXPECT_TRUE(sampleServer().requestsTo("/test/echo").size() == 1u) << "only the listed host's echo was asked";
}

// At the end of a run no answer will be read: reads end at once however their
// servers hold them, sent or not yet; writes and reads sent for their effect go on.
TEST_F(HostileAnswersTest, StoppedReadsEndAtOnceWhileWritesGoOn) {
    // The counter runs on across tests, so the check at the end compares against this starting
    // value.
    const long givenUp = sampleserver::answersGivenUp();
    // Each of these is written by one thread and read only after that thread has been joined, so
    // they need no lock.
    HTTPResponse never, trickle, write, tag;
    std::thread a([&] { never = get(api("/test/hostile/held")); });
    std::thread b([&] { trickle = get(api("/test/hostile/held?ms=1000")); });
    const auto heldBy = Clock::now() + std::chrono::seconds(20);
    while (sampleserver::answersHeld() < 2 && Clock::now() < heldBy) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The stop must meet both reads while they wait for the server. Set earlier, it would only
    // test the refusal of reads that had not been sent.
    ASSERT_EQ(sampleserver::answersHeld(), 2) << "both answers held back";

    std::thread c([&] {
        HTTPRequest request;
        request.method = "POST";
        request.url = api("/test/slow?ms=300");
        request.body = "favorite=1";
        write = HTTPTransport::perform(request);
    });
    std::thread d([&] {
        HTTPRequest request;
        request.url = api("/test/slow?ms=300&tag=1");
        // A GET counts as a read unless it is marked like this. With the mark it is left to
        // finish, as the POST is.
        request.sentForEffect = true;
        tag = HTTPTransport::perform(request);
    });
    HTTPTransport::setReadsStopped(true);
    // Both joins return soon only if the stop reaches requests already in flight; otherwise they
    // would wait for the 60 s timeout.
    a.join();
    b.join();
    // Started while the stop is on, so it is to be turned away before it reaches the server. The
    // log check below looks for it.
    HTTPResponse late = get(api("/test/echo"));
    c.join();
    d.join();
    // The switch covers the whole process. Left on, it would cancel the reads of later tests, and
    // the last request of this one.
    HTTPTransport::setReadsStopped(false);

    // Ended by the stop, not by their own 60 s timeout (which fails as timed out).
    for (const HTTPResponse* read : {&never, &trickle, &late}) {
        ASSERT_FALSE(read->ok());
        EXPECT_EQ(read->error->kind, HTTPError::Kind::Cancelled) << read->error->description;
    }
    EXPECT_TRUE(sampleServer().requestsTo("/test/echo").empty()) << "a read after the stop is not sent";
    EXPECT_EQ(write.status, 200) << errorText(write);
    EXPECT_EQ(tag.status, 200) << errorText(tag);
    // The server saw both held answers left.
    const auto leftBy = Clock::now() + std::chrono::seconds(20);
    // The server notices a closed connection a little later than the client closes it, so the
    // count is polled, for 20 s at most, before it is compared.
    while (sampleserver::answersGivenUp() < givenUp + 2 && Clock::now() < leftBy)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(sampleserver::answersGivenUp(), givenUp + 2);
    EXPECT_TRUE(get(api("/test/echo")).ok()) << "reads go through again";
}

// Stopping everything ends writes too; each write it ends or refuses is named
// by its method and its URL without credentials, query or fragment. Reads
// are not named: nothing owed them.
TEST_F(HostileAnswersTest, StoppingEverythingEndsWritesAndNamesEachOne) {
    const std::string held = "/test/hostile/held";
    // Carries user and password, a query and a fragment at once, the parts that the list of cut
    // writes must leave out.
    const std::string secretURL = "https://user:pw@www.kvt.test:" + std::to_string(sampleServer().port()) + held +
                                  "?token=s3cret#frag";
    // Only a POST gets a body here. The PUT further down is sent empty and is still named, so it
    // is the method that makes it a write.
    auto send = [](std::string method, std::string url, bool forEffect = false) {
        HTTPRequest request;
        request.method = std::move(method);
        request.url = std::move(url);
        request.sentForEffect = forEffect;
        if (request.method == "POST") request.body = "password=s3cret";
        return HTTPTransport::perform(request);
    };
    // Measured first, because answers held for an earlier test may still be counted.
    const long heldBefore = sampleserver::answersHeld();
    HTTPResponse write, read;
    std::thread a([&] { write = send("POST", secretURL); });
    std::thread b([&] { read = send("GET", api(held)); });
    const auto heldBy = Clock::now() + std::chrono::seconds(20);
    while (sampleserver::answersHeld() < heldBefore + 2 && Clock::now() < heldBy)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Reaching this count means the server has the POST, which is why it is later listed as sent.
    ASSERT_EQ(sampleserver::answersHeld(), heldBefore + 2) << "both answers held back";

    HTTPTransport::setAllStopped(true);
    a.join();
    b.join();
    HTTPResponse lateWrite = send("PUT", api("/test/echo?id=1"));
    // Marked as sent for its effect, this GET is treated like a write and has to be named, while
    // the plain GET held above is not.
    HTTPResponse lateTag = send("GET", api("/test/echo?tag=1"), /*forEffect=*/true);
    HTTPTransport::setAllStopped(false);

    for (const HTTPResponse* r : {&write, &read, &lateWrite, &lateTag}) {
        ASSERT_FALSE(r->ok());
        EXPECT_EQ(r->error->kind, HTTPError::Kind::Cancelled) << r->error->description;
    }
    std::vector<std::string> named;
    // Taking the list also empties it, which the second call below relies on. The flag tells a
    // write that may have taken effect from one that surely did not.
    for (const auto& cut : HTTPTransport::takeCutWrites())
        named.push_back(cut.method + " " + cut.url + (cut.sent ? " (sent)" : " (not sent)"));
    const std::string host = "https://www.kvt.test:" + std::to_string(sampleServer().port());
    // The held one was read whole by the server; the later two never left.
    EXPECT_EQ(named, (std::vector<std::string>{"POST " + host + held + " (sent)",
                                               "PUT " + host + "/test/echo (not sent)",
                                               "GET " + host + "/test/echo (not sent)"}));
    EXPECT_TRUE(HTTPTransport::takeCutWrites().empty()) << "each is named once";
    // Has to stand before the final request, which goes to the same path and would show up in the
    // log.
    EXPECT_TRUE(sampleServer().requestsTo("/test/echo").empty()) << "nothing went out after the stop";
    EXPECT_TRUE(send("GET", api("/test/echo")).ok()) << "requests go through again";
}
