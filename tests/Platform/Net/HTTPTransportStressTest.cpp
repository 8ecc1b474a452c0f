// Many requests at once through the transport, keep-alive answers mixed with
// every way a request can fail: each ends once, with its own outcome.

#include <gtest/gtest.h>


#include <nlohmann/json.hpp>

#include <atomic>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "Platform/Core/Configuration.h"
#include "Platform/Net/HTTP.h"
#include "support/RawServer.h"
#include "support/SampleServer.h"

using platform::HTTPError;
using platform::HTTPRequest;
using platform::HTTPResponse;
using platform::HTTPTransport;

namespace {

// Eight threads send a fixed mix of good and failing requests through the shared transport, and
// the results are judged from both ends. The fixture adds a refused address to the configured
// hosts and turns a Kind into a request; wrongOutcome turns the same Kind and the response into a
// complaint, or into an empty string. A request's number travels in its URL and comes back in the
// echo, which ties an answer to its caller. After the joins, the server's log and handshake count
// show what was sent twice or reconnected.
enum class Kind { Echo, NotListed, Refused, CutShort, TooSlow };

class HTTPTransportStressTest : public kvttest::SampleServerTest {
protected:
    void SetUp() override {
        SampleServerTest::SetUp();
        ASSERT_NE(refused_.port(), 0);
        refusedPort_ = refused_.port();
        // Only the listed hosts: the one that does not resolve fails without a
        // lookup leaving the machine.
        auto& config = platform::Configuration::shared();
        // The list is read, extended and written back, so the hosts set up by the base fixture
        // stay reachable. The new entry lets refused.kvt.test get as far as connecting; unlisted,
        // it would fail as CannotFindHost instead.
        platform::Value resolve = config.value("http.resolve");
        resolve.addObject(platform::Value("refused.kvt.test:" + std::to_string(refusedPort_) + ":127.0.0.1"));
        config.set("http.resolve", resolve);
        config.set("http.onlyListedHosts", platform::Value(true));
        // Has to follow both set() calls: it is what hands the changed settings to the transport.
        HTTPTransport::configureFromConfiguration();
    }

    HTTPRequest requestFor(Kind kind, int n) {
        HTTPRequest request;
        switch (kind) {
        case Kind::Echo: request.url = sampleServer().url("www.kvt.test", "/test/echo?n=" + std::to_string(n)); break;
        case Kind::NotListed: request.url = "https://nowhere.kvt.test:" + std::to_string(sampleServer().port()) + "/"; break;
        case Kind::Refused: request.url = "https://refused.kvt.test:" + std::to_string(refusedPort_) + "/"; break;
        case Kind::CutShort: request.url = sampleServer().url("www.kvt.test", "/test/hostile/truncated"); break;
        case Kind::TooSlow:
            request.url = sampleServer().url("www.kvt.test", "/test/slow?ms=1500");
            // The server answers after 1.5 s, so a 0.2 s limit runs out long before.
            request.timeoutSeconds = 0.2;
            break;
        }
        return request;
    }

    kvttest::RefusedPort refused_; // bound, never listening
    int refusedPort_ = 0;
};

// The outcome a request of that kind must end with; empty when it is right.
std::string wrongOutcome(Kind kind, int n, const HTTPResponse& r) {
    // An empty string means the expected failure. The success check comes first because r.error is
    // read only for a failed response.
    auto failedAs = [&](HTTPError::Kind expected) -> std::string {
        if (r.ok()) return "succeeded";
        return r.error->kind == expected ? "" : "failed as " + r.error->description;
    };
    switch (kind) {
    case Kind::Echo: {
        if (!r.ok()) return "failed: " + r.error->description;
        // Parsing without exceptions gives a discarded value for a bad body, which is_object()
        // then turns down.
        auto json = nlohmann::json::parse(r.bodyText(), nullptr, false);
        // Another transfer's answer would carry another number.
        return json.is_object() && json["query"]["n"] == std::to_string(n) ? "" : "answer of another request";
    }
    case Kind::NotListed: return failedAs(HTTPError::Kind::CannotFindHost);
    case Kind::Refused: return failedAs(HTTPError::Kind::CannotConnect);
    case Kind::CutShort: return r.ok() ? "succeeded" : "";
    case Kind::TooSlow: return failedAs(HTTPError::Kind::TimedOut);
    }
    return "unknown kind";
}

TEST_F(HTTPTransportStressTest, ManyThreadsKeepAliveAndFailuresEachEndOnceWithTheirOwnOutcome) {
    constexpr int kThreads = 8, kPerThread = 40;
    const Kind pattern[] = {Kind::Echo, Kind::Echo, Kind::NotListed, Kind::Echo, Kind::Refused, Kind::CutShort};
    // Per thread, k = 0 to 39 gives 20 Echo, 7 NotListed, 6 Refused, 6 CutShort and, at k = 7, one
    // TooSlow in place of an Echo.
    auto kindOf = [&](int k) { return k == 7 ? Kind::TooSlow : pattern[k % 6]; };
    const long handshakesBefore = sampleServer().server().tlsHandshakes();

    std::atomic<int> ended{0};
    // Sized before the threads start, and each thread appends to its own list, so no lock is
    // needed.
    std::vector<std::vector<std::string>> wrong(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int k = 0; k < kPerThread; ++k) {
                // Unique while kPerThread stays within 1000: thread 3 at k = 12 sends 3012.
                int n = t * 1000 + k;
                HTTPResponse r = HTTPTransport::perform(requestFor(kindOf(k), n));
                ended++;
                if (auto what = wrongOutcome(kindOf(k), n, r); !what.empty())
                    wrong[t].push_back(std::to_string(n) + ": " + what);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(ended.load(), kThreads * kPerThread);
    for (const auto& list : wrong)
        for (const auto& what : list) ADD_FAILURE() << what;

    // Every answered request reached the server once.
    std::map<std::string, int> seen;
    int echoes = 0, cutShort = 0;
    for (const auto& entry : sampleServer().requestsTo("/test/echo")) seen[entry["target"].get<std::string>()]++;
    for (int t = 0; t < kThreads; ++t)
        for (int k = 0; k < kPerThread; ++k) {
            if (kindOf(k) == Kind::CutShort) cutShort++;
            if (kindOf(k) != Kind::Echo) continue;
            echoes++;
            // A request that never arrived reads as 0 here, since operator[] inserts a zero count.
            EXPECT_EQ(seen["/test/echo?n=" + std::to_string(t * 1000 + k)], 1) << t * 1000 + k;
        }
    // Catches echo requests whose target is not among the expected ones.
    EXPECT_EQ(static_cast<int>(sampleServer().requestsTo("/test/echo").size()), echoes);

    // Keep-alive: a new connection only where a failure closed one, plus the
    // few open at once.
    long handshakes = sampleServer().server().tlsHandshakes() - handshakesBefore;
    // With 48 cut-short answers the bound is 48 + 8 + 8 = 64 handshakes, against 160 echoes alone.
    EXPECT_LE(handshakes, cutShort + kThreads + 2 * 4) << echoes << " answers";
}

} // namespace
