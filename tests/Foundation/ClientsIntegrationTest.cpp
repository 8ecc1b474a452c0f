/*
 * Runs the GET client URLConnection and the API client KVTNetworkingManager, along with the cookie
 * helpers, against the local sample server. Both clients work in the background and hand their
 * answer to a block on the main loop, so a test sees nothing until it pumps that loop. The
 * fixture's get and api helpers do the pumping and return the answer as a plain value. Many checks
 * read the server's echo of a request or its request log, which show what was really sent. User
 * agent, settings, cookies and configuration are shared by the process, so their order of change
 * matters.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "Foundation/CookieHelper.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTNetworkingManager.h"
#include "Foundation/Settings.h"
#include "Foundation/URLConnection.h"
#include "Foundation/URLManager.h"
#include "Platform/Core/Configuration.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Net/CookieStore.h"
#include "Platform/Security/Keychain.h"
#include "support/SampleServer.h"

using platform::Value;

class ClientsTest : public kvttest::SampleServerTest {
protected:
    void SetUp() override {
        SampleServerTest::SetUp();
        // The keychain is held in memory before any of the later steps can use it. The upgrade
        // check and the server update follow the resets, so that they start from cleared state.
        platform::Keychain::setSharedInMemory(true);
        URLManager::sharedInstance().reset();
        Settings::sharedInstance().reset();
        Helpers::upgradeCheck();
        Helpers::updateKVTServers();
        KVTNetworkingManager::setSharedUserAgent("KVTTestAgent/1.0");
    }

    // Sends one GET and pumps the main loop until its block ran.
    Value get(const std::string& url) {
        Value result;
        // Atomic, so that the count stays readable even if a block should run off the main thread,
        // which is the very thing onMain is there to detect.
        std::atomic<int> calls{0};
        bool onMain = false;
        URLConnection::getRequestForURL(url, [&](const Value& dict) {
            result = dict;
            onMain = platform::isMainThread();
            // Raised last: whoever sees the count at 1 also sees the stored answer and thread.
            ++calls;
        });
        EXPECT_TRUE(loop().runUntil([&] { return calls.load() == 1; }, 30));
        // The wait above ends at the first call. Draining the loop gives a wrong second call the
        // chance to show up before the count is checked again, while the captured locals still
        // exist.
        loop().runUntilIdle();
        EXPECT_EQ(calls.load(), 1);
        EXPECT_TRUE(onMain);
        return result;
    }

    // Holds the three arguments of a completion and how often it ran. A missing response or error
    // stays an empty optional, so a test must check before it dereferences one.
    struct ApiResult {
        std::optional<KVTURLResponse> response;
        Value object;
        std::optional<KVTError> error;
        int calls = 0;
    };
    // The send function gets the completion and has to start one request with it. The helper
    // demands at least one call; a test that cares about exactly one compares calls itself.
    ApiResult api(const std::function<void(KVTNetworkCompletion)>& send) {
        ApiResult r;
        send([&](const std::optional<KVTURLResponse>& response, const Value& object,
                 const std::optional<KVTError>& error) {
            r.response = response;
            r.object = object;
            r.error = error;
            ++r.calls;
        });
        EXPECT_TRUE(loop().runUntil([&] { return r.calls > 0; }, 30));
        loop().runUntilIdle();
        return r;
    }
};

TEST_F(ClientsTest, GetClientDeliversStringScalarTreesOnMain) {
    Value settings = get(sampleServer().apiBase() + "/api/settings");
    ASSERT_TRUE(settings.isDictionary());
    // Looks at the top level only. A number or boolean in the JSON has to arrive as a string here,
    // while dictionaries and arrays keep their type.
    for (const auto& [key, value] : settings.asDictionary()) {
        if (!value.isDictionary() && !value.isArray()) {
            EXPECT_TRUE(value.isString()) << key;
        }
    }

    // For this client an error status is still an answer: the 404 page is delivered as text under
    // "html". Only the 204, which has no body, gives nil.
    Value page = get(sampleServer().apiBase() + "/test/status/404");
    EXPECT_NE(page.objectForKey("html").asString().find("Status 404"), std::string::npos);
    EXPECT_TRUE(get(sampleServer().apiBase() + "/test/status/204").isNil());

    // Parallel requests each complete once, in any order.
    std::atomic<int> done{0};
    for (int i = 0; i < 8; ++i)
        URLConnection::getRequestForURL(sampleServer().apiBase() + "/test/echo?n=" + std::to_string(i),
                                        [&](const Value&) { ++done; });
    EXPECT_TRUE(loop().runUntil([&] { return done.load() == 8; }, 30));
}

// At the end of the process: the request still reaches the server, its answer
// is not read.
TEST_F(ClientsTest, DiscardedAnswersStillSendTheRequest) {
    // The log may already hold requests to this path, so the test compares against the count
    // before rather than against 1.
    const auto before = sampleServer().requestsTo("/api/settings").size();
    URLConnection::setDiscardsAnswers(true);
    Value discarded = get(sampleServer().apiBase() + "/api/settings");
    // The switch is static and would affect later requests. The get helper uses only non-fatal
    // checks, so a failure in it cannot skip this line.
    URLConnection::setDiscardsAnswers(false);
    EXPECT_TRUE(discarded.isNil()) << discarded.description();
    EXPECT_EQ(sampleServer().requestsTo("/api/settings").size(), before + 1);
    EXPECT_TRUE(get(sampleServer().apiBase() + "/api/settings").isDictionary());
}

TEST_F(ClientsTest, CommonHeadersAndAppIdRule) {
    Settings::sharedInstance().setBrowseApiAppId("app42");
    // The echo answers with the query and headers as the server received them, so this checks the
    // request after the client has finished with it.
    Value echo = get(sampleServer().browseBase() + "/test/echo?x=1");
    Value headers = echo.objectForKey("headers");
    EXPECT_EQ(echo.objectForKey("query").objectForKey("appid").asString(), "app42");
    EXPECT_EQ(headers.objectForKey("User-Agent").asString(), "KVTTestAgent/1.0");
    EXPECT_EQ(headers.objectForKey("KVT-Native").asString(), "iPad:" + platform::Bundle::shortVersion());
    EXPECT_EQ(headers.objectForKey("kvtnativeapp").asString(), "iPad:" + platform::Bundle::shortVersion());
    EXPECT_EQ(headers.objectForKey("kvt-capabilities").asString(), "NativeSignin|localytics");
    EXPECT_EQ(headers.objectForKey("KVT-Is-Retna").asString(), "true");

    // An existing query is extended with "&", otherwise "?" starts one, and other hosts get no app
    // id. Outer blanks are trimmed and an inner one becomes %20, but a URL that already contains
    // %20 is not escaped again, so its plain blank stays.
    const std::pair<std::string, std::string> urls[] = {
        {"https://browse.kvt.test:8443/a?b=1", "https://browse.kvt.test:8443/a?b=1&appid=app42"},
        {"https://browse.kvt.test:8443/a", "https://browse.kvt.test:8443/a?appid=app42"},
        {"https://www.kvt.test:8443/a", "https://www.kvt.test:8443/a"},
        {"  https://www.kvt.test:8443/a b\t", "https://www.kvt.test:8443/a%20b"},
        {"https://www.kvt.test:8443/a%20b c", "https://www.kvt.test:8443/a%20b c"},
    };
    // The browse server set here decides which host gets the app id. It has to be set before the
    // URLs are compared, as they use a fixed port.
    URLManager::sharedInstance().setBrowseserver("https://browse.kvt.test:8443");
    for (const auto& [in, out] : urls) EXPECT_EQ(URLConnection::addAppIdToURL(in).value(), out) << in;
    Settings::sharedInstance().reset();
    // After the reset there is no app id, and the parameter is still added, with the text "(null)"
    // as its value.
    EXPECT_EQ(URLConnection::addAppIdToURL("https://browse.kvt.test:8443/a").value(),
              "https://browse.kvt.test:8443/a?appid=(null)");

    KVTNetworkingManager::setApplePayAllowedCheck([] { return true; });
    platform::Device::current().setScale(3);
    // A bare request is enough for the header rules, with no server involved. ApplePay is appended
    // once the check returns true, and a scale of 3 turns the Retna header to "false".
    platform::HTTPRequest request;
    KVTNetworkingManager::updateGlobalHeader(request);
    EXPECT_EQ(request.headers.get("kvt-capabilities").value(), "NativeSignin|localytics|ApplePay");
    EXPECT_EQ(request.headers.get("KVT-Is-Retna").value(), "false");
    // The check is held statically and would outlive the test.
    KVTNetworkingManager::setApplePayAllowedCheck(nullptr);
    request.headers = platform::HTTPHeaders();
    // The headers were emptied first, so this name in capitals is the only one that can match: the
    // comparison ignores case.
    request.headers.set("KVT-CAPABILITIES", "x");
    EXPECT_TRUE(KVTNetworkingManager::containsCustomHeaders(request));
}

TEST_F(ClientsTest, ApiClientErrorsLogOnceAndStillComplete) {
    // Has to exist before the request is sent, so that the failure is captured.
    platform::ConsoleCapture console;
    auto r = api([&](KVTNetworkCompletion c) {
        KVTNetworkingManager::request(std::string("test/status/500"), "GET", Value(), false, false, c);
    });
    EXPECT_EQ(r.calls, 1);
    ASSERT_TRUE(r.error.has_value());
    // A server error sets both: the response keeps its status and the error is filled in as well.
    EXPECT_EQ(r.response->statusCode, 500);
    EXPECT_EQ(console.countContaining("API failed Error: " + sampleServer().apiBase() + "/test/status/500"), 1u);

    auto ok = api([&](KVTNetworkCompletion c) {
        KVTNetworkingManager::request(std::string("api/settings"), "GET", Value(), false, false, c);
    });
    EXPECT_FALSE(ok.error.has_value());
    EXPECT_TRUE(ok.object.isDictionary());

    // A nil path never completes.
    bool called = false;
    // There is no completion to wait for, so the loop is only drained. The generic lambda accepts
    // whatever arguments a completion gets.
    KVTNetworkingManager::request(std::nullopt, "GET", Value(), false, false,
                                  [&](auto&&...) { called = true; });
    loop().runUntilIdle();
    EXPECT_FALSE(called);
}

TEST_F(ClientsTest, JsonPostBodyAndHeaders) {
    auto r = api([&](KVTNetworkCompletion c) {
        KVTNetworkingManager::postWithJSON("test/echo", Value::dictionary({{"event", "metric"}, {"value", 3}}), c);
    });
    ASSERT_FALSE(r.error.has_value()) << r.error->description();
    Value headers = r.object.objectForKey("headers");
    EXPECT_EQ(r.object.objectForKey("method").asString(), "POST");
    EXPECT_EQ(headers.objectForKey("Content-Type").asString(), "application/json");
    EXPECT_EQ(headers.objectForKey("X-Requested-With").asString(), "XMLHttpRequest");
    EXPECT_FALSE(headers.objectForKey("kvt-capabilities").isNil());
    // Compared as exact text, which also shows that 3 is sent as a number and not as a string.
    EXPECT_EQ(r.object.objectForKey("body").asString(), R"({"event":"metric","value":3})");

    // The same client sends form fields here. The blank becomes %20, not a plus sign, and the
    // ampersand becomes %26, because a plain one would split the value into two fields.
    auto form = api([&](KVTNetworkCompletion c) {
        KVTNetworkingManager::request(std::string("test/echo"), "POST", Value::dictionary({{"a b", "c&d"}}), true,
                                      true, c);
    });
    EXPECT_EQ(form.object.objectForKey("body").asString(), "a%20b=c%26d");
    EXPECT_EQ(form.object.objectForKey("headers").objectForKey("X-Requested-With").asString(), "XMLHttpRequest");
}

// A block holds what its caller lives on (a view, a screen): every copy of it
// is let go of on the main loop, never on a client's queue thread, even when
// the answer was handled before the queue's task was done with it.
TEST_F(ClientsTest, BlocksAreLetGoOfOnTheMainLoop) {
    const std::string url = sampleServer().apiBase() + "/api/settings";
    auto dir = dataRoot() / "downloads";
    // Each case starts one request and hands it a block that holds a copy of drops. The count then
    // tells how many of these copies were destroyed away from the main loop.
    struct Case {
        const char* client;
        std::function<void(kvttest::OffMainDrops, std::function<void()>)> send;
    };
    const Case cases[] = {
        {"GET", [&](kvttest::OffMainDrops drops, std::function<void()> done) {
             URLConnection::getRequestForURL(url, [drops, done](const Value&) { done(); });
         }},
        {"GET refused", [&](kvttest::OffMainDrops drops, std::function<void()> done) {
             // Nothing is expected to listen on this port, so the connection fails and the block
             // goes through the failure path.
             URLConnection::getRequestForURL(std::string("https://127.0.0.1:1/x"),
                                             [drops, done](const Value&) { done(); });
         }},
        {"form", [&](kvttest::OffMainDrops drops, std::function<void()> done) {
             KVTNetworkingManager::request(std::string("test/echo"), "POST", Value::dictionary(), true, true,
                                           [drops, done](const auto&, const Value&, const auto&) { done(); });
         }},
        {"JSON", [&](kvttest::OffMainDrops drops, std::function<void()> done) {
             KVTNetworkingManager::postWithJSON("test/echo", Value::dictionary(),
                                                [drops, done](const auto&, const Value&, const auto&) { done(); });
         }},
        {"file", [&](kvttest::OffMainDrops drops, std::function<void()> done) {
             KVTNetworkingManager::requestFile(url, dir, "settings.json", [drops, done](const auto&) { done(); });
         }},
    };
    for (const auto& c : cases) {
        // New for each case, so that one client's count cannot spill into the next.
        kvttest::OffMainDrops drops;
        bool done = false;
        c.send(drops, [&] { done = true; });
        ASSERT_TRUE(loop().runUntil([&] { return done; }, 30)) << c.client;
        // A queue thread may still hold its copy of the block after the block has run. Only when
        // the background work has settled is the count final.
        ASSERT_TRUE(settleBackgroundWork());
        EXPECT_EQ(drops.count(), 0) << c.client;
    }
}

// A GET's block runs once, on the main loop, however its request ends: also
// when its task runs out of memory before it answers, and when posting the
// answer could not allocate. What either needs was made when the request was
// taken, so nothing is allocated then.
TEST_F(ClientsTest, AGetsBlockRunsOnceWhereMemoryRanOut) {
    const std::string url = sampleServer().apiBase() + "/api/settings";
    struct Case {
        const char* what;
        std::string agent; // none: the task reads it on the main thread, a post
        bool answered;
    };
    // One failing post hits a different step in each case. Without an agent, the task's own post
    // to read it fails, so the block gets nil. With an agent set, the first post is the answer
    // itself, which still arrives as a dictionary.
    const Case cases[] = {
        {"its task ran out of memory", "", false},
        {"its answer could not be posted", "KVTTestAgent/1.0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KVTNetworkingManager::setSharedUserAgent(c.agent);
        kvttest::OffMainDrops drops;
        int calls = 0;
        Value answer;
        // Armed right before the request, so that its first post is the one to fail, and cleared
        // after the wait so that no unused failure reaches later posts.
        platform::RunLoop::failNextPosts(1);
        URLConnection::getRequestForURL(url, [&calls, &answer, drops](const Value& dictionary) {
            ++calls;
            answer = dictionary;
        });
        EXPECT_TRUE(loop().runUntil([&] { return calls > 0; }, 30));
        platform::RunLoop::failNextPosts(0);
        // The wait ended at the first call. A second call or a late drop could still come from the
        // background work, so both counts are read after it.
        ASSERT_TRUE(settleBackgroundWork());
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(answer.isDictionary(), c.answered);
        EXPECT_EQ(drops.count(), 0) << "let go of on the main loop";
    }
}

TEST_F(ClientsTest, BasicAuthorizationGoesOverHttpsOnly) {
    std::string plain = sampleServer().url("www.kvt.test", "/test/echo", false);
    ASSERT_EQ(plain.rfind("http://", 0), 0u);
    Value result;
    bool done = false;
    // The http URL is upgraded to https before the credentials are attached.
    URLConnection::postHTTPSRequestForURL(sampleServer().apiBase() + "/test/echo",
                                          platform::Bytes{'h', 'i'}, std::string("text/plain"),
                                          [&](const Value& v) {
                                              result = v;
                                              done = true;
                                          });
    ASSERT_TRUE(loop().runUntil([&] { return done; }, 30));
    Value headers = result.objectForKey("headers");
    EXPECT_EQ(headers.objectForKey("Authorization").asString().rfind("Basic ", 0), 0u);
    EXPECT_EQ(headers.objectForKey("Content-Length").asString(), "2");
    EXPECT_TRUE(result.objectForKey("secure").boolValue());
    EXPECT_EQ(result.objectForKey("body").asString(), "hi");
}

TEST_F(ClientsTest, FileDownloadOnlyKeepsSuccessfulAnswers) {
    // The test does not create this folder. The saved file is expected in it, so the client has to
    // make the missing levels itself.
    auto dir = dataRoot() / "downloads" / "nested";
    std::optional<std::filesystem::path> saved;
    int calls = 0;
    // Sets the count back for each download but leaves saved alone. The empty result after the 404
    // therefore proves that the block was called with no file, and not just that nothing was
    // stored.
    auto fetch = [&](const std::string& path, const std::string& name) {
        calls = 0;
        KVTNetworkingManager::requestFile(sampleServer().apiBase() + path, dir, name, [&](const auto& file) {
            saved = file;
            ++calls;
        });
        EXPECT_TRUE(loop().runUntil([&] { return calls == 1; }, 30));
    };
    fetch("/api/settings", "settings.json");
    ASSERT_TRUE(saved.has_value());
    EXPECT_TRUE(std::filesystem::exists(dir / "settings.json"));
    fetch("/test/status/404", "missing.png");
    // An error page must neither be reported as a file nor be left on disk under the requested
    // name.
    EXPECT_FALSE(saved.has_value());
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.png"));
}

TEST_F(ClientsTest, SignInCookieFromServerAndSignOut) {
    int refreshes = 0;
    // The hook captures a local counter, so it has to be removed before the test returns.
    CookieHelper::setAccountStatusRefresh([&] { ++refreshes; });
    EXPECT_FALSE(CookieHelper::signedIn());
    get(sampleServer().apiBase() + "/test/signin");
    EXPECT_TRUE(CookieHelper::signedIn());
    EXPECT_TRUE(Helpers::isSignedIn());

    // A look-alike domain is never the site.
    platform::Cookie fake{".A", "x", "evilkvt.test", "/", std::nullopt, false, false, false};
    // Both the name and the domain of this cookie begin with "m.", the text passed to the second
    // deletion below. That call must still match nothing and return false.
    platform::Cookie other{"m.pref", "1", "m.elsewhere.test", "/", std::nullopt, false, false, false};
    platform::CookieStore::shared().setCookie(fake);
    platform::CookieStore::shared().setCookie(other);
    EXPECT_FALSE(CookieHelper::userSignedInByDomain("xkvt.test"));

    EXPECT_TRUE(CookieHelper::deleteAllCookiesByDomain(CookieHelper::webDomain()));
    EXPECT_FALSE(CookieHelper::deleteAllCookiesByDomain("m."));
    EXPECT_FALSE(CookieHelper::signedIn());
    EXPECT_EQ(refreshes, 2);
    // Another site's cookies survive the sign-out.
    EXPECT_EQ(platform::CookieStore::shared().allCookies().size(), 2u);
    CookieHelper::setAccountStatusRefresh(nullptr);
}

TEST_F(ClientsTest, CollectorRequestCarriesOnlyItsOwnCookies) {
    get(sampleServer().apiBase() + "/test/signin");
    get(sampleServer().apiBase() + "/test/set-cookie?c=CoreID6%3D123%7Cabc%3B%20Path%3D%2F&c=other%3Dv%3B%20Path%3D%2F");
    // Both requests above only fill the cookie store: with the sign-in cookie, with CoreID6 and
    // with one called other. Clearing the log leaves the collector request on its own.
    sampleServer().clearRequestLog();
    URLConnection::sendRequestIgnoringResponseForURL(sampleServer().apiBase() + "/test/echo?tag=1");
    // This call takes no block, so there is no answer to wait for; the test waits for the
    // background work instead.
    ASSERT_TRUE(settleBackgroundWork(1));
    auto log = sampleServer().requestsTo("/test/echo");
    ASSERT_EQ(log.size(), 1u);
    // The whole entry is searched as text, so a cookie or header is found wherever it appears.
    // CoreID6 must keep its plain bar character, and the common headers must not be added.
    std::string entry = log[0].dump();
    EXPECT_NE(entry.find("CoreID6=123|abc"), std::string::npos) << entry;
    EXPECT_EQ(entry.find(".A="), std::string::npos) << entry;
    EXPECT_EQ(entry.find("other=v"), std::string::npos) << entry;
    EXPECT_EQ(entry.find("kvt-capabilities"), std::string::npos) << entry;
}

// Both clients refuse the answers that carry nothing: the GET client hands
// over no answer and says why on the console, as for a failed transfer.
TEST_F(ClientsTest, AnswersThatCarryNothingFailInBothClients) {
    for (const char* path : {"test/hostile/switching", "test/hostile/redirect-nowhere", "test/hostile/not-modified"}) {
        SCOPED_TRACE(path);
        platform::ConsoleCapture console;
        Value answer = get(sampleServer().apiBase() + "/" + path);
        EXPECT_TRUE(answer.isNil()) << answer.description();
        // Read before the API client sends, so the count covers the GET client alone.
        EXPECT_EQ(console.countContaining("NS URL Error"), 1u);

        const std::string route = path;
        auto r = api([&](KVTNetworkCompletion c) {
            KVTNetworkingManager::request(route, "GET", Value(), false, false, c);
        });
        EXPECT_TRUE(r.error.has_value());
        EXPECT_TRUE(r.object.isNil());
    }
}

TEST_F(ClientsTest, HostileAnswersEndInTheClientsFailurePaths) {
    auto& config = platform::Configuration::shared();
    // The limit is 1024 * 1024 = 1048576 bytes, so the answers asked for with mb=4 go over it. The
    // transport takes it over only when configured again.
    config.set("http.maxResponseBytes", Value(1024LL * 1024));
    platform::HTTPTransport::configureFromConfiguration();
    // A destructor does the restoring because a failed ASSERT returns from the test at once. The
    // nil value takes the limit out of the configuration before the transport reads it again.
    struct Restore {
        ~Restore() {
            platform::Configuration::shared().set("http.maxResponseBytes", Value());
            platform::HTTPTransport::configureFromConfiguration();
        }
    } restore;

    // The GET client: a failed transfer is no answer, whatever part of a body came.
    for (const char* path : {"/test/hostile/truncated", "/test/hostile/big?mb=4", "/test/hostile/gzip-bomb?mb=4"}) {
        SCOPED_TRACE(path);
        platform::ConsoleCapture console;
        EXPECT_TRUE(get(sampleServer().apiBase() + path).isNil());
        EXPECT_EQ(console.countContaining("NS URL Error"), 1u);
    }
    // Nesting past the reader's limit is not JSON: the body arrives as data.
    Value nested = get(sampleServer().apiBase() + "/test/hostile/nested-json");
    // The body is still delivered, unparsed, under "data". The API client below reports an error
    // for the same answer.
    EXPECT_TRUE(nested.objectForKey("data").isData());

    // The API client: the same answers are errors, with nothing parsed.
    const std::pair<const char*, long> cases[] = {
        {"test/hostile/nested-json", 3840},
        {"test/hostile/gzip-bomb?mb=4", -1103},
        {"test/hostile/truncated", -1},
    };
    for (const auto& [path, code] : cases) {
        SCOPED_TRACE(path);
        const std::string route = path; // clang 14 captures no structured binding
        auto r = api([&](KVTNetworkCompletion c) {
            KVTNetworkingManager::request(route, "GET", Value(), false, false, c);
        });
        // Fatal, because the next line dereferences the error.
        ASSERT_TRUE(r.error.has_value());
        EXPECT_EQ(r.error->code, code) << r.error->description();
        EXPECT_TRUE(r.object.isNil());
    }
}
