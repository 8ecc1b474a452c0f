/*
 * Checks how an account request is built, sent and turned into a pair of JSON and error. The first
 * tests call the builders for headers, URL, form body and result directly and touch no server. The
 * later ones go through perform(), which sends to the sample server and runs the loop until the
 * completion has fired, or call performRequest() themselves when the completion is what they
 * study. The server's request log tells them what really arrived, so a test that reads a count or
 * an absence from it has to mind what was logged before.
 */
#include <gtest/gtest.h>

#include "AccountFixture.h"
#include "Features/Account/NetworkingManager.h"
#include "Foundation/CookieHelper.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/ValueJson.h"
#include "Platform/Net/URL.h"

using platform::Value;

namespace {

class NetworkingManagerTest : public accounttest::AccountTest {
protected:
    // The done flag is kept apart from the two values because nil JSON without an error is a legal
    // outcome, so neither value can show that the completion has run.
    struct Result {
        bool done = false;
        Value json;
        std::optional<KVTError> error;
    };

    // Turns the asynchronous call into a blocking one. The completion writes into the local r by
    // reference, which is why the wait comes before the return. The wait is checked with
    // EXPECT_TRUE because ASSERT_TRUE returns void and does not compile in a function that returns
    // a value; after a timeout the caller gets a Result whose done is still false.
    Result perform(const std::string& path, const Value& form = Value(), bool isXHR = true,
                   const std::string& method = "POST") {
        Result r;
        NetworkingManager::performRequest(sampleServer().apiBase(), method, path, form,
                                          NetworkingManager::ParameterEncoding::Form, isXHR,
                                          [&r](const Value& json, const std::optional<KVTError>& error) {
                                              r.json = json;
                                              r.error = error;
                                              r.done = true;
                                          });
        EXPECT_TRUE(waitFor(r.done));
        return r;
    }
};

TEST_F(NetworkingManagerTest, HeaderSetHasFourAppHeadersAndTheAjaxOneOnlyWhenAsked) {
    // The device is shared state and the app header follows its idiom, so the test sets the idiom
    // itself before building.
    platform::Device::current().setIdiom(platform::Idiom::Tablet);
    auto plain = NetworkingManager::buildAppHeaders(false);
    // This must be an ASSERT because the next line indexes the second entry. That line also pins
    // the position of the header, which a lookup by name would not.
    ASSERT_EQ(plain.size(), 4u);
    EXPECT_EQ(plain.all()[1].first, "Kvtnativeapp");
    EXPECT_EQ(plain.get("Kvtnativeapp"), "iPad");
    EXPECT_EQ(plain.get("kvt-native-app-version"), platform::Bundle::shortVersion());
    EXPECT_EQ(plain.get("kvt-capabilities"), KVTNetworkingManager::getKVTCapabilites());
    EXPECT_EQ(plain.get("User-Agent"), "KVTTest/1.0");
    EXPECT_FALSE(plain.contains("X-Requested-With"));
    EXPECT_FALSE(plain.contains("KVT-Native"));
    EXPECT_FALSE(plain.contains("KVT-Is-Retna"));

    auto ajax = NetworkingManager::buildAppHeaders(true);
    EXPECT_EQ(ajax.size(), 5u);
    EXPECT_EQ(ajax.get("X-Requested-With"), "XMLHttpRequest");

    platform::Device::current().setIdiom(platform::Idiom::Phone);
    // Idiom and user agent change between two calls in the same test, which shows that the headers
    // are built anew on each call and not kept from the first one.
    KVTNetworkingManager::setUserAgentReader([] { return std::string(); });
    auto phone = NetworkingManager::buildAppHeaders(false);
    EXPECT_EQ(phone.get("Kvtnativeapp"), "iPhone");
    EXPECT_EQ(phone.get("User-Agent"), "") << "sent, empty";
}

TEST_F(NetworkingManagerTest, UrlIsBasePlusPathWithEveryHttpMadeHttps) {
    struct Case {
        const char* base;
        const char* path;
        const char* url;
    } cases[] = {
        {"http://www.kvt.test", "/signin", "https://www.kvt.test/signin"},
        {"https://www.kvt.test", "/signin", "https://www.kvt.test/signin"},
        {"", "/signin", "/signin"},
        {"http://a.test", "/r?to=http://b.test", "https://a.test/r?to=https://b.test"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NetworkingManager::makeRequest(c.base, "POST", c.path, Value(), false).url, c.url) << c.base;
}

TEST_F(NetworkingManagerTest, FormBodyIsSortedUtf8FormEncoding) {
    // The keys are given out of order to show the sorting: emailAddress, name, password. The plus
    // sign must become %2B, since a form decoder reads a bare plus as a space. The ë turns into
    // its two UTF-8 bytes, %C3%AB, and a space is written as %20.
    Value form = Value::dictionary({{"password", "p&ss w=rd"}, {"emailAddress", "a+b@kvt.test"}, {"name", "Zoë"}});
    EXPECT_EQ(NetworkingManager::formBody(form), "emailAddress=a%2Bb%40kvt.test&name=Zo%C3%AB&password=p%26ss%20w%3Drd");
    auto request = NetworkingManager::makeRequest("https://x.test", "POST", "/signin", form, true);
    EXPECT_EQ(request.body, NetworkingManager::formBody(form));
    EXPECT_EQ(request.headers.get("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
    // With GET the same form moves into the query string and the request has no body at all.
    auto get = NetworkingManager::makeRequest("https://x.test", "GET", "/q", Value::dictionary({{"a", "1"}}), false);
    EXPECT_EQ(get.url, "https://x.test/q?a=1");
    EXPECT_FALSE(get.body);
}

TEST_F(NetworkingManagerTest, StatusAndBodyGiveTheResultPair) {
    // Neither stands for valid JSON of an unwanted shape: nil JSON and no error. An empty array
    // still counts as Array, but one element that is not an object, as in [{"a":1},"x"], spoils
    // the whole array. The status outranks the body, so 401 with {"success":true} is an Error.
    enum Want { Object, Array, Neither, Error };
    struct Case {
        int status;
        const char* body;
        Want want;
    } cases[] = {
        {200, R"({"success":true})", Object},
        {201, "{}", Object},
        {200, "[]", Array},
        {200, R"([{"a":1},{"b":2}])", Array},
        {200, "[1]", Neither},
        {200, R"([{"a":1},"x"])", Neither},
        {200, "\"text\"", Neither},
        {200, "42", Neither},
        {200, "null", Neither},
        {200, "<html>signin</html>", Error},
        {200, "", Error},
        {200, "{\"a\":", Error},
        {500, R"({"success":false})", Error},
        {401, R"({"success":true})", Error},
        {302, "", Error},
    };
    for (const auto& c : cases) {
        platform::HTTPResponse response;
        response.status = c.status;
        std::string body = c.body;
        response.body.assign(body.begin(), body.end());
        response.finalURL = "https://www.kvt.test/signin";
        auto [json, error] = NetworkingManager::resultPair(response);
        SCOPED_TRACE(std::to_string(c.status) + " " + body);
        EXPECT_EQ(json.isDictionary(), c.want == Object);
        EXPECT_EQ(json.isArray(), c.want == Array);
        EXPECT_EQ(error.has_value(), c.want == Error);
        // Both halves are empty here, so a caller must not take a missing error as proof that
        // there is JSON to read.
        if (c.want == Neither) {
            EXPECT_TRUE(json.isNil());
        }
    }
}

TEST_F(NetworkingManagerTest, RefusalNamesTheStatusAndFinalUrlAndHostileBodiesFailSafely) {
    platform::HTTPResponse refused;
    // No body is set, so the description has to draw on the status and the final URL, query
    // included.
    refused.status = 401;
    refused.finalURL = "https://www.kvt.test/signin?ReturnUrl=/x";
    auto [json, error] = NetworkingManager::resultPair(refused);
    ASSERT_TRUE(error);
    EXPECT_NE(error->description().find("(401)"), std::string::npos);
    EXPECT_NE(error->description().find("/signin?ReturnUrl=/x"), std::string::npos);

    platform::HTTPResponse deep;
    deep.status = 200;
    // Each bracket opens one more level and none is closed. A parser that recurses per level
    // without a limit could run out of stack on this input before it noticed the missing ends.
    std::string nested(100000, '[');
    deep.body.assign(nested.begin(), nested.end());
    EXPECT_TRUE(NetworkingManager::resultPair(deep).second) << "deep nesting is an error, not a crash";

    platform::HTTPResponse failed;
    // A transport failure carries no usable status. Its kind decides the code: TimedOut comes out
    // as -1001, not as the 28 given here. The stalled server test below expects the same code from
    // a real timeout.
    failed.error = platform::HTTPError{platform::HTTPError::Kind::TimedOut, 28, "timed out"};
    auto timedOut = NetworkingManager::resultPair(failed);
    ASSERT_TRUE(timedOut.second);
    EXPECT_EQ(timedOut.second->code, -1001);
}

TEST_F(NetworkingManagerTest, RequestCarriesTheHeadersAndForm) {
    // The echo page answers with the request as the server received it, so these checks cover the
    // real transport and not just makeRequest().
    auto r = perform("/test/echo", Value::dictionary({{"emailAddress", "a@kvt.test"}}), true);
    ASSERT_TRUE(r.json.isDictionary());
    Value headers = r.json.objectForKey("headers");
    EXPECT_EQ(headers.objectForKey("X-Requested-With").asString(), "XMLHttpRequest");
    // No idiom is set in this test, so the value depends on the tablet idiom being in place again
    // after the header test has switched to the phone.
    EXPECT_EQ(headers.objectForKey("Kvtnativeapp").asString(), "iPad");
    EXPECT_EQ(r.json.objectForKey("body").asString(), "emailAddress=a%40kvt.test");
    EXPECT_TRUE(r.json.objectForKey("secure").boolValue());
}

TEST_F(NetworkingManagerTest, SignInStoresTheSessionCookieAndTheStatusSaysSignedIn) {
    // Without this check a session left over from elsewhere would make the later signedIn() check
    // pass for nothing.
    EXPECT_FALSE(CookieHelper::signedIn());
    auto r = perform("/signin", Value::dictionary({{"emailAddress", kShopper}, {"password", kPassword}}));
    ASSERT_FALSE(r.error);
    EXPECT_TRUE(r.json.objectForKey("success").boolValue());
    EXPECT_TRUE(CookieHelper::signedIn());

    // This request passes no credentials, so the signed-in answer has to rest on the session
    // cookie stored by the request before it.
    auto status = perform("/account/status", Value(), true, "GET");
    EXPECT_EQ(status.json.objectForKey("custState").integerValue(), 2);
    EXPECT_EQ(status.json.objectForKey("bagItems").integerValue(), 3);
}

TEST_F(NetworkingManagerTest, ASignInRedirectedToAnotherHostFailsAndSendsNothingThere) {
    const Value form = Value::dictionary({{"emailAddress", kShopper}, {"password", kPassword}});
    // The other host is the sample server under its browse base, so its own log can show whether
    // the form arrived. The address is percent-encoded to remain one value inside the query.
    const std::string elsewhere = platform::URL::percentEncode(sampleServer().browseBase() + "/test/echo");
    // Clients commonly follow a 302 with a GET that has no body, while 307 and 308 demand the same
    // method and body again. Following either of those would hand the password to the other host.
    for (int status : {302, 307, 308}) {
        // Cleared in each round, so that the final log check speaks for this status and for both
        // clients.
        sampleServer().clearRequestLog();
        auto r = perform("/test/redirect?status=" + std::to_string(status) + "&to=" + elsewhere, form);
        EXPECT_TRUE(r.error) << status;
        EXPECT_TRUE(r.json.isNil()) << status;

        // The older screens' form client too.
        bool done = false;
        std::optional<KVTError> error;
        KVTNetworkingManager::request("test/redirect?status=" + std::to_string(status) + "&to=" + elsewhere, "POST",
                                      form, true, false,
                                      [&](const std::optional<KVTURLResponse>&, const Value&,
                                          const std::optional<KVTError>& e) {
                                          error = e;
                                          done = true;
                                      });
        EXPECT_TRUE(waitFor(done));
        EXPECT_TRUE(error) << status;
        EXPECT_TRUE(sampleServer().requestsTo("/test/echo").empty()) << status << ": the other host saw the form";
    }
}

TEST_F(NetworkingManagerTest, ServerErrorGivesTheErrorPair) {
    auto r = perform("/test/status/500");
    EXPECT_TRUE(r.json.isNil());
    // Guards the dereference on the next line.
    ASSERT_TRUE(r.error);
    EXPECT_NE(r.error->description().find("(500)"), std::string::npos);
}

TEST_F(NetworkingManagerTest, StalledServerEndsWithinTheConfiguredLimit) {
    // The limit of half a second is far below the 20 seconds the server stalls, so an error here
    // comes from the configured limit and not from the server's answer.
    platform::Configuration::shared().set("account.requestTimeoutSeconds", Value(0.5));
    auto r = perform("/test/slow?ms=20000", Value(), false, "GET");
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->code, -1001);
}

// The completion holds the screen that sent the form: every copy of it is let
// go of on the main loop, never on the session queue's thread.
TEST_F(NetworkingManagerTest, TheCompletionIsLetGoOfOnTheMainLoop) {
    // The completion captures this by value, so it is copied and destroyed together with each copy
    // of the completion.
    kvttest::OffMainDrops drops;
    bool done = false;
    NetworkingManager::performRequest(sampleServer().apiBase(), "POST", "/test/echo", Value(),
                                      NetworkingManager::ParameterEncoding::Form, false,
                                      [drops, &done](const Value&, const std::optional<KVTError>&) { done = true; });
    ASSERT_TRUE(waitFor(done));
    // The sender may still hold a copy when the completion runs, so the count is read after the
    // background work has settled.
    ASSERT_TRUE(settleBackgroundWork(1));
    EXPECT_EQ(drops.count(), 0);
}

TEST_F(NetworkingManagerTest, WithoutACompletionTheRequestStillGoesOut) {
    NetworkingManager::performRequest(sampleServer().apiBase(), "POST", "/test/echo", Value(),
                                      NetworkingManager::ParameterEncoding::Form, false, nullptr);
    // There is no completion to wait for, so the server's log serves as the signal that the
    // request went out.
    EXPECT_TRUE(loop().runUntil([&] { return !sampleServer().requestsTo("/test/echo").empty(); }, 30));
    // The condition is never true, so the loop simply runs for 0.2 seconds more. That leaves time
    // for the answer to come back, when calling an empty completion would show.
    loop().runUntil([] { return false; }, 0.2);
}

} // namespace
