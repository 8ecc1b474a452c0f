#pragma once

// Runs the built app binary against the in-process sample server.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Core/Configuration.h"
#include "Platform/Core/ValueJson.h"
#include "ShellFixture.h"

namespace shelltest {

class AppBinaryTest : public ShellTest {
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

    // Standard input comes from the file (none: empty).
    std::string runApp(const std::string& arguments, const std::string& inputFile = "/dev/null") {
        std::string binary = std::string(KVT_TEST_BINARY_DIR) + "/kvt-tablet";
        EXPECT_EQ(::access(binary.c_str(), X_OK), 0) << binary;
        std::string command = binary + " --config " + writeConfig() + " --data " + (dataRoot() / "app").string() + " " +
                              arguments + " <" + inputFile + " 2>/dev/null";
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

} // namespace shelltest
