// The app binary opened with a link: the product page of an app-scheme link
// and a universal link, against the in-process sample server.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include <nlohmann/json.hpp>

#include "Platform/Core/Configuration.h"
#include "Platform/Core/ValueJson.h"
#include "ShellFixture.h"

namespace shelltest {
namespace {

class AppBinaryLinksTest : public ShellTest {
protected:
    // The shipped configuration pointed at the in-process sample server.
    std::string writeConfig() {
        std::ifstream in(kvttest::sourceDir() / "config" / "app.json");
        nlohmann::json json = nlohmann::json::parse(in);
        auto& config = platform::Configuration::shared();
        for (const char* path : {"environments", "imageServers"}) json[path] = platform::toJson(config.value(path));
        json["http"]["resolve"] = platform::toJson(config.value("http.resolve"));
        json["http"]["caBundle"] = sampleServer().caFile().string();
        auto file = dataRoot() / "app.json";
        std::ofstream(file) << json.dump(2);
        return file.string();
    }

    std::string runApp(const std::string& arguments) {
        std::string binary = std::string(KVT_TEST_BINARY_DIR) + "/kvt-tablet";
        EXPECT_EQ(::access(binary.c_str(), X_OK), 0) << binary;
        std::string command = binary + " --config " + writeConfig() + " --data " + (dataRoot() / "app").string() + " " +
                              arguments + " </dev/null 2>/dev/null";
        std::string output;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buf[4096];
            for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) output.append(buf, n);
            status_ = ::pclose(pipe);
        }
        return output;
    }

    int status_ = -1;
};

TEST_F(AppBinaryLinksTest, AnAppSchemeLinkOpensTheProductPage) {
    std::string screen = runApp("--url kvtapp://product/K100012");
    EXPECT_EQ(status_, 0) << screen;
    EXPECT_NE(screen.find("PDPViewController screen=\"K100012\""), std::string::npos) << screen;
    EXPECT_NE(screen.find("WebViewController url=" + sampleServer().apiBase() +
                          "/products/slug/K100012?hide=vid-pdimg-share-more-expanddesc"),
              std::string::npos)
        << screen;
    EXPECT_FALSE(sampleServer().requestsTo("/products/slug/K100012").empty()) << "the page came from the server";
    EXPECT_FALSE(sampleServer().requestsTo("/api/product/detail/K100012").empty());
}

TEST_F(AppBinaryLinksTest, AUniversalLinkOpensTheSameWay) {
    std::string screen = runApp("--universal-link " + sampleServer().apiBase() + "/products/a-band/K100013");
    EXPECT_EQ(status_, 0) << screen;
    EXPECT_NE(screen.find("PDPViewController screen=\"K100013\""), std::string::npos) << screen;
}

} // namespace
} // namespace shelltest
