// The sample server as the app and the other suites see it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "Platform/Core/Paths.h"
#include "Platform/Net/CookieStore.h"
#include "Platform/Net/HTTP.h"
#include "support/SampleServer.h"

// POSIX has the program declare this array itself. The last test hands it to posix_spawn, so the
// child starts with this process's environment.
extern char** environ;

using platform::CookieStore;
using platform::HTTPRequest;
using platform::HTTPResponse;
using platform::HTTPTransport;

namespace {

class SampleServerRoutesTest : public kvttest::SampleServerTest {
protected:
    // Returns the response whatever its status, so a test can expect a 404 as easily as a 200. The
    // host decides which site answers, since every site shares the one port.
    HTTPResponse get(const std::string& host, const std::string& pathAndQuery) {
        HTTPRequest request;
        request.url = sampleServer().url(host, pathAndQuery);
        return HTTPTransport::perform(request);
    }
    // The result points into the given vector, so it lasts only as long as that vector is alive
    // and unchanged. Names must match exactly, case included, and the first match wins.
    const platform::Cookie* find(const std::vector<platform::Cookie>& cookies, const std::string& name) {
        for (const auto& c : cookies)
            if (c.name == name) return &c;
        return nullptr;
    }
};

} // namespace

TEST_F(SampleServerRoutesTest, TellsTheServersApartByHost) {
    // The links in the answers carry the port, so the expected strings are built from the running
    // server's own.
    std::string port = std::to_string(sampleServer().port());
    HTTPResponse settings = get("www.kvt.test", "/api/settings");
    // ASSERT leaves the test here, before parse, which throws on text that is not JSON.
    ASSERT_TRUE(settings.ok()) << settings.error->description;
    EXPECT_EQ(settings.headers.get("Content-Type"), "application/json; charset=utf-8");
    auto json = nlohmann::json::parse(settings.bodyText());
    EXPECT_EQ(json["KVTVideoURL"], "https://www.kvt.test:" + port + "/live/kvt1/playlist.m3u8");

    // Another environment's host: verified by the same certificate, links follow the host.
    HTTPResponse qa = get("www.qa1.kvt.test", "/api/settings/");
    // The path was asked for with a trailing slash this time and must still reach the settings.
    ASSERT_TRUE(qa.ok()) << qa.error->description;
    EXPECT_EQ(nlohmann::json::parse(qa.bodyText())["SplashPortrait"],
              "https://images1.kvt.test:" + port + "/is/image/Tamberlyn/splash-portrait");

    HTTPResponse feed = get("browse.kvt.test", "/sample/feed?appid=kvt-tablet-sample");
    ASSERT_TRUE(feed.ok());
    // rfind with position 0 can match only at the very start, so 0 means "starts with" and
    // anything else is npos.
    EXPECT_EQ(feed.bodyText().rfind("<?xml", 0), 0u);
    // The path that answered on www is unknown on browse, which shows that the host takes part in
    // the routing.
    EXPECT_EQ(get("browse.kvt.test", "/api/settings").status, 404);

    HTTPResponse page = get("www.kvt.test", "/content/about-kvt");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.bodyText().rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_EQ(get("www.kvt.test", "/").status, 200);
}

// The steps share one cookie store, so their order matters: .A must be missing before
// /test/signin, present after it and gone after /test/signout.
TEST_F(SampleServerRoutesTest, InitSetsTheSitesCookiesButNotTheSignInCookie) {
    HTTPResponse init = get("www.kvt.test", "/api/init");
    ASSERT_TRUE(init.ok());
    EXPECT_EQ(init.bodyText().rfind("<!DOCTYPE html>", 0), 0u);
    auto cookies = CookieStore::shared().cookiesForURL(sampleServer().apiBase() + "/api/init");
    ASSERT_NE(find(cookies, "CoreID6"), nullptr);
    // A domain cookie goes to every host under kvt.test, while the host-only session cookie below
    // goes back only to the host that set it.
    EXPECT_EQ(find(cookies, "CoreID6")->domain, ".kvt.test");
    EXPECT_TRUE(find(cookies, "CoreID6")->expires.has_value());
    ASSERT_NE(find(cookies, "kvt_session"), nullptr);
    EXPECT_TRUE(find(cookies, "kvt_session")->hostOnly);
    EXPECT_EQ(find(cookies, ".A"), nullptr);

    ASSERT_TRUE(get("www.kvt.test", "/test/signin").ok());
    // The sign-in cookie was set by www but is looked up for the browse site, so it turns up only
    // if its domain covers both. Assigning the vector anew also ends the pointers found earlier,
    // which is why each check calls find again.
    cookies = CookieStore::shared().cookiesForURL(sampleServer().browseBase() + "/");
    ASSERT_NE(find(cookies, ".A"), nullptr);
    EXPECT_EQ(find(cookies, ".A")->domain, ".kvt.test");
    EXPECT_TRUE(find(cookies, ".A")->secure);
    ASSERT_TRUE(get("www.kvt.test", "/test/signout").ok());
    // This searches the whole store, not one URL's cookies, so a cookie that merely fails to match
    // some URL would still be noticed.
    EXPECT_EQ(find(CookieStore::shared().allCookies(), ".A"), nullptr);
}

TEST_F(SampleServerRoutesTest, ImageServersAnswerEveryCatalogueName) {
    HTTPResponse png = get("images2.kvt.test", "/is/image/Tamberlyn/sample-swatch?$swatch$");
    ASSERT_TRUE(png.ok()) << png.error->description;
    EXPECT_EQ(png.headers.get("Content-Type"), "image/png");
    // A PNG begins with an eight-byte signature whose second byte is 'P'. The size must be
    // asserted first, because indexing past the end of the body is undefined.
    ASSERT_GE(png.body.size(), 8u);
    EXPECT_EQ(png.body[1], 'P');

    HTTPResponse jpeg = get("images4.kvt.test", "/is/image/Tamberlyn/K998877?$prodGrid$");
    ASSERT_TRUE(jpeg.ok()) << jpeg.error->description;
    EXPECT_EQ(jpeg.headers.get("Content-Type"), "image/jpeg");
    ASSERT_GE(jpeg.body.size(), 2u);
    // FF D8 is the marker that opens every JPEG. The comparison needs unsigned bytes: as a signed
    // char, FF would be -1 and never equal 255.
    EXPECT_EQ(jpeg.body[0], 0xFF);
    EXPECT_EQ(jpeg.body[1], 0xD8);
}

TEST_F(SampleServerRoutesTest, FixturesStayInsideTheirFolder) {
    // %2e is a dot and %2f a slash, so the first two paths climb out of the folder only once
    // decoded: "/%2e%2e/%2e%2e/config/app" becomes "/../../config/app". The third stays inside but
    // names a .meta.json file, which must not be served either.
    for (const char* path : {"/%2e%2e/%2e%2e/config/app", "/..%2f..%2fconfig/app.json", "/api/init.html.meta.json"})
        EXPECT_EQ(get("www.kvt.test", path).status, 404) << path;
}

TEST_F(SampleServerRoutesTest, LogsWhatTheClientSent) {
    HTTPRequest request;
    request.method = "POST";
    request.url = sampleServer().url("www.kvt.test", "/account/favorites/add-remove-favorite-product?productid=K1");
    request.headers.set("kvt-capabilities", "NativeSignin|localytics");
    request.headers.set("Content-Type", "application/x-www-form-urlencoded");
    request.body = "a=1";
    // The response is ignored because this route answers 404; the point is that a refused request
    // is logged in full too.
    HTTPTransport::perform(request);
    auto log = sampleServer().requestLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["method"], "POST");
    EXPECT_EQ(log[0]["site"], "api");
    // "path" stops before the query, while "target" keeps the request line's text with it.
    EXPECT_EQ(log[0]["path"], "/account/favorites/add-remove-favorite-product");
    EXPECT_EQ(log[0]["target"], "/account/favorites/add-remove-favorite-product?productid=K1");
    EXPECT_EQ(log[0]["headers"]["kvt-capabilities"], "NativeSignin|localytics");
    EXPECT_EQ(log[0]["body"], "a=1");
    EXPECT_EQ(log[0]["status"], 404);
}

// A payment taken makes the bag an order: the bag is empty after it and the
// account status counts none, Order Status lists the bag's lines with the
// total for the shipping state, and paying again is refused. A guest and a
// signed-in shopper alike; another guest still finds the guest bag.
TEST_F(SampleServerRoutesTest, APaymentEmptiesTheBagAndListsTheOrder) {
    // An empty type or body leaves that part of the request unset. With cookies off, the request
    // neither uses the shopper's cookies nor changes them, so the server sees a new guest.
    auto send = [&](const std::string& method, const std::string& path, const std::string& type, const std::string& body,
                    bool cookies = true) {
        HTTPRequest request;
        request.method = method;
        request.url = sampleServer().url("www.kvt.test", path);
        request.handleCookies = cookies;
        if (!type.empty()) request.headers.set("Content-Type", type);
        if (!body.empty()) request.body = body;
        return HTTPTransport::perform(request);
    };
    auto bagCount = [&] {
        // The fallback of -1 keeps an answer without bagItems apart from a truly empty bag, which
        // counts 0.
        return nlohmann::json::parse(send("GET", "/account/status", "", "").bodyText(), nullptr, false).value("bagItems", -1);
    };
    // The names of the bag page's lines.
    auto bagLines = [&](bool cookies = true) {
        std::vector<std::string> names;
        const std::string page = send("GET", "/checkout/bag", "", "", cookies).bodyText();
        // Each bag line is found by its product link. From <a href="/products/x">Garden Cotton
        // Sheet</a> the text between the closing "> and </a> is taken, where + 2 skips the quote
        // and bracket. The page must link each product once per line, or the line would be counted
        // twice.
        for (auto at = page.find("/products/"); at != std::string::npos; at = page.find("/products/", at + 1)) {
            const auto from = page.find("\">", at) + 2;
            names.push_back(page.substr(from, page.find("</a>", from) - from));
        }
        return names;
    };
    // The two states differ so that the total shows which one sets the tax.
    const std::string payment = R"({"BillingAddress":{"State":"PA"},"ShippingAddress":{"State":"NY"},)"
                                R"("CardDetails":{"Network":"Visa","PaymentName":"Visa 1234"}})";
    struct Case {
        const char* shopper;
        std::string signIn; // a form for /signin, or none
        std::size_t lines;
    } cases[] = {{"guest", "", 2}, {"signed in", "emailAddress=shopper%40kvt.test&password=Sample-Pass-2024", 3}};
    // Both shoppers run against the same server without a reset in between, so the second case
    // also shows that the first payment left the other bags alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shopper);
        // Without this the signed-in case would start with the guest's cookies, whose bag is
        // already paid for.
        CookieStore::shared().deleteAll();
        if (!c.signIn.empty()) {
            ASSERT_TRUE(send("POST", "/signin", "application/x-www-form-urlencoded", c.signIn).ok());
        }
        // The names are read before paying, as the bag page has none to give afterwards, and are
        // compared with the order below.
        const auto lines = bagLines();
        ASSERT_EQ(lines.size(), c.lines);
        EXPECT_EQ(bagCount(), static_cast<int>(c.lines));
        HTTPResponse paid = send("POST", "/api/applepay-complete", "application/json", payment);
        ASSERT_TRUE(paid.ok());
        auto answer = nlohmann::json::parse(paid.bodyText(), nullptr, false);
        ASSERT_EQ(answer.value("success", false), true) << paid.bodyText();
        const std::string number = answer.value("orderNumber", "");
        EXPECT_EQ(number.rfind("KVT-", 0), 0u) << number;

        EXPECT_TRUE(bagLines().empty());
        EXPECT_EQ(bagCount(), 0);
        EXPECT_NE(send("GET", "/checkout/bag", "", "").bodyText().find("Your bag is empty."), std::string::npos);
        std::string names;
        for (const auto& name : lines) names += (names.empty() ? "" : ", ") + name;
        const std::string orders = send("GET", "/account/orders", "", "").bodyText();
        // The names are joined as the order lists them, for example "Garden Cotton Sheet, Heritage
        // Cotton Pillow". The " (" that follows them proves that no further line comes before the
        // total.
        EXPECT_NE(orders.find("Order " + number + ": " + names + " ("), std::string::npos) << orders;
        auto again = nlohmann::json::parse(send("POST", "/api/applepay-complete", "application/json", payment).bodyText(),
                                           nullptr, false);
        // The default is true here, the reverse of the first payment's check, so an answer without
        // the field fails both times.
        EXPECT_EQ(again.value("success", true), false);
        EXPECT_EQ(again.value("message", ""), "Your bag is empty.");
        EXPECT_EQ(bagLines(false).size(), 2u) << "a guest without the cookie has the guest bag";
    }
    // The guest bag: Garden Cotton Sheet $102.95 and Heritage Cotton Pillow $36.95,
    // $7.95 shipping and New York's tax: $160.27.
    CookieStore::shared().deleteAll();
    // The payments above used up order numbers. The reset starts the numbering again, which is
    // what lets the check below expect KVT-20001.
    ASSERT_EQ(sampleServer().post("/test/accounts/reset"), 200);
    ASSERT_TRUE(send("POST", "/api/applepay-complete", "application/json", payment).ok());
    const std::string orders = send("GET", "/account/orders", "", "").bodyText();
    // 102.95 + 36.95 is 139.90, and shipping brings it to 147.85; the remaining 12.42 is the tax.
    EXPECT_NE(orders.find("Order KVT-20001: Garden Cotton Sheet, Heritage Cotton Pillow ($160.27)"), std::string::npos)
        << orders;
    ASSERT_EQ(sampleServer().post("/test/accounts/reset"), 200);
}

// A slow request its client gave up on ends after the log was cleared for
// the next test: it is not that test's request.
TEST_F(SampleServerRoutesTest, ARequestFromBeforeAClearStaysOutOfTheLog) {
    auto& server = sampleServer().server();
    // Read before the thread starts, or an early arrival would already be counted and the loop
    // below would wait for another.
    const long before = server.requestsArrived();
    HTTPRequest slow;
    slow.url = sampleServer().url("www.kvt.test", "/test/slow?ms=300");
    // The thread uses the request by reference, so it must be joined before the request goes out
    // of scope.
    std::thread client([&] { EXPECT_TRUE(HTTPTransport::perform(slow).ok()); });
    // The log is cleared while the server holds the slow request, however
    // long the request took to get there.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The arrival count is watched rather than the log, because the slow request is logged only
    // when it ends.
    while (server.requestsArrived() == before && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // EXPECT and not ASSERT: returning early would destroy a thread not yet joined, which ends the
    // whole program.
    EXPECT_GT(server.requestsArrived(), before) << "the slow request never reached the server";
    sampleServer().clearRequestLog();
    // The slow request must be over before the log is read, or a late entry could be missed and
    // the test pass for the wrong reason.
    client.join();
    EXPECT_TRUE(get("www.kvt.test", "/test/slow?ms=0").ok());
    auto log = sampleServer().requestLog();
    ASSERT_EQ(log.size(), 1u) << nlohmann::json(log).dump();
    EXPECT_EQ(log[0]["target"], "/test/slow?ms=0");
}

// The program itself, as scripts start it.
TEST(SampleServerProgramTest, StartsOnAFreePortAndAnswersSettings) {
    std::string binary = kvttest::binaryDir().string() + "/tools/sample-server/kvt-sample-server";
    ASSERT_EQ(::access(binary.c_str(), X_OK), 0) << binary;
    kvttest::TempDir state;
    std::string stateDir = state.path().string();
    std::string logFile = (state.path() / "requests.jsonl").string();

    int out[2];
    // Close-on-exec keeps both pipe ends out of the child. The copy that dup2 makes as its
    // standard output does not carry the flag and stays open.
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // Port 0 lets the system choose a free port, so the test has to learn the number from the
    // program's output.
    std::vector<std::string> args = {binary, "--port", "0", "--state-dir", stateDir, "--log", logFile};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change from here until the spawn. The
    // list must end with a null pointer.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ), 0);
    // The child has its own copy by now. The parent's write end is closed next, as otherwise read
    // would never report the end of output if the child died early.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);

    // "kvt-sample-server: https on 127.0.0.1 port <n>"
    std::string output;
    int port = 0;
    // The loop ends with port still 0 after 30 seconds of silence, at the end of output or on an
    // error, and the assertion below then shows what was printed.
    while (port == 0) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 30000) <= 0) break;
        char buf[256];
        ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        output.append(buf, static_cast<std::size_t>(n));
        // The line may arrive in pieces, so the number is read only once its newline is there;
        // otherwise "port 84" could be taken for the start of "port 8443". The digits begin 5
        // characters on, past "port ".
        auto at = output.find("port ");
        auto end = at == std::string::npos ? at : output.find('\n', at);
        if (end != std::string::npos) port = std::stoi(output.substr(at + 5, end - at - 5));
    }
    ::close(out[0]);
    ASSERT_GT(port, 0) << output;

    // Trusts the certificate authority in the child's state folder and sends this host and port to
    // the loopback address. This changes the transport for the whole process, so the last line
    // restores the usual settings.
    HTTPTransport::configure(state.path() / "ca.pem", {"www.kvt.test:" + std::to_string(port) + ":127.0.0.1"});
    HTTPRequest request;
    request.url = "https://www.kvt.test:" + std::to_string(port) + "/api/settings";
    // Keeps this exchange out of the cookie store that the other tests share.
    request.handleCookies = false;
    HTTPResponse r = HTTPTransport::perform(request);
    EXPECT_TRUE(r.ok()) << (r.error ? r.error->description : "");
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(nlohmann::json::parse(r.bodyText(), nullptr, false).contains("BrowseApiAppId"));

    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A process killed by the signal has not "exited", so this holds only if the program catches
    // SIGTERM and ends with 0 by itself.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Read after waitpid, when the child can write no more.
    auto log = platform::readFile(logFile);
    ASSERT_TRUE(log);
    EXPECT_NE(log->find("\"/api/settings\""), std::string::npos);
    HTTPTransport::configureFromConfiguration();
}
