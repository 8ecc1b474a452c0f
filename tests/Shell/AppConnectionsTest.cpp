// How the app binary uses its connections: a cold launch reuses them, and a
// refused one ends its request at once.
#include <gtest/gtest.h>


#include "AppBinaryFixture.h"
#include "support/RawServer.h"

namespace shelltest {
namespace {

using AppConnectionsTest = AppBinaryTest;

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

} // namespace
} // namespace shelltest
