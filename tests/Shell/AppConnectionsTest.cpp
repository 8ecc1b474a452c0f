// How the app binary uses its connections: a cold launch reuses them, a
// refused one ends its request at once, and the end of a run does not wait
// for pictures.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <regex>
#include <string>

#include "AppBinaryFixture.h"
#include "Platform/Net/HTTP.h"
#include "SampleServer/LenientServer.h"
#include "support/RawServer.h"

namespace shelltest {
namespace {

using AppConnectionsTest = AppBinaryTest;

// One of the sample server's switches of hostile answers, put back to usual
// when the test ends.
class HostileSwitch {
public:
    explicit HostileSwitch(std::string url) : url_(std::move(url)) {}
    ~HostileSwitch() { set("usual"); }
    bool set(const std::string& answer) {
        platform::HTTPRequest request;
        request.url = url_ + answer;
        return platform::HTTPTransport::perform(request).status == 200;
    }

private:
    std::string url_;
};

TEST_F(AppConnectionsTest, AColdLaunchReusesItsConnections) {
    auto& server = sampleServer().server();
    long connectionsBefore = server.connectionsAccepted();
    long handshakesBefore = server.tlsHandshakes();
    std::string screen = runApp("");
    ASSERT_EQ(status_, 0) << screen;
    ASSERT_NE(screen.find("LayoutViewController screen=\"Home\""), std::string::npos) << screen;
    long connections = server.connectionsAccepted() - connectionsBefore;
    long handshakes = server.tlsHandshakes() - handshakesBefore;
    std::size_t requests = sampleServer().requestLog().size();
    // Two hosts with a few transfers each at once, not one connection per image.
    EXPECT_LE(handshakes, 12) << requests << " requests";
    EXPECT_LE(connections, 12) << requests << " requests";
    EXPECT_GT(requests, 40u) << "the launch fetched its images";
}

TEST_F(AppConnectionsTest, SettingsFromAPortThatRefusesEndAtOnce) {
    kvttest::RefusedPort refused;
    ASSERT_NE(refused.port(), 0);
    const std::string port = std::to_string(refused.port());
    configChange = [&](nlohmann::json& json) {
        json["environments"]["PROD"]["api"] = "https://www.kvt.test:" + port;
        json["http"]["resolve"].push_back("www.kvt.test:" + port + ":127.0.0.1");
    };
    // The failure is said on standard error.
    std::string out = runApp("settings", "/dev/null", /*withErrors=*/true);
    EXPECT_NE(WEXITSTATUS(status_), 0) << out;
    // The mode ends with the request's own failure, not after waiting out its limit.
    EXPECT_NE(out.find("no settings answer was applied: "), std::string::npos) << out;
    EXPECT_NE(out.find("www.kvt.test:" + port), std::string::npos) << out;
}

// Pictures still on their way when the run ends are let go at once: the app
// ends after its last step whatever the image host does, no picture waiting
// for its own 45 s and nothing cut by the grace. (The time limit only keeps
// a hung run from holding the suite.)
TEST_F(AppConnectionsTest, ARunEndsSoonWhateverItsImageHostDoes) {
    HostileSwitch imageHost(sampleServer().apiBase() + "/test/hostile/image-host/");
    launcher = "timeout -s KILL 40 ";
    for (const char* answer : {"never", "trickle"}) {
        SCOPED_TRACE(answer);
        ASSERT_TRUE(imageHost.set(answer));
        const long givenUp = sampleserver::answersGivenUp();
        std::string out = runApp("", "/dev/null", /*withErrors=*/true);
        EXPECT_TRUE(WIFEXITED(status_) && WEXITSTATUS(status_) == 0)
            << "exit status " << WEXITSTATUS(status_) << " (137: stopped at the time limit)\n" << out;
        EXPECT_NE(out.find("LayoutViewController screen=\"Home\""), std::string::npos) << out;
        EXPECT_EQ(out.find("timed out"), std::string::npos) << "no picture waited for to its limit\n" << out;
        EXPECT_EQ(out.find("was cut at the end of the run"), std::string::npos) << out;
        EXPECT_GT(sampleserver::answersGivenUp(), givenUp) << "the pictures were asked for and left";
    }
}

// What the app owes a server gets five seconds at the end, then is cut
// short and named: forms never answered do not hold the end for their own
// 60 s. The line shows the grace ended them, not their timeout nor the time
// limit (the grace itself is counted in RunEndTest, on the test's clock).
TEST_F(AppConnectionsTest, FormsNeverAnsweredHoldTheEndOnlyAFewSeconds) {
    HostileSwitch forms(sampleServer().apiBase() + "/test/hostile/forms/");
    ASSERT_TRUE(forms.set("never"));
    launcher = "timeout -s KILL 40 ";
    const long givenUp = sampleserver::answersGivenUp();
    // A grid's page view is posted to the site's metrics.
    auto script = dataRoot() / "steps.txt";
    std::ofstream(script) << "open kvtapp://shop/bestsellers\n";
    std::string out = runApp("--script " + script.string(), "/dev/null", /*withErrors=*/true);
    EXPECT_TRUE(WIFEXITED(status_) && WEXITSTATUS(status_) == 0)
        << "exit status " << WEXITSTATUS(status_) << " (137: stopped at the time limit)\n" << out;
    EXPECT_NE(out.find("Best Sellers"), std::string::npos) << out;
    EXPECT_EQ(out.find("timed out"), std::string::npos) << out;
    // The site read each form whole before holding its answer.
    const std::regex cutLine(
        "POST https://www\\.kvt\\.test:[0-9]+/[^ ?#]* was cut at the end of the run: sent, no answer");
    EXPECT_TRUE(std::regex_search(out, cutLine)) << out;
    EXPECT_GT(sampleserver::answersGivenUp(), givenUp) << "the forms were cut short";
}

} // namespace
} // namespace shelltest
