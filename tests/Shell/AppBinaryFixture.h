#pragma once

// Runs the built app binary against the in-process sample server.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Core/Configuration.h"
#include "Platform/Core/ValueJson.h"
#include "Platform/UI/FrontScreen.h"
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
        json.merge_patch(configPatch);
        if (configChange) configChange(json);
        auto file = dataRoot() / "app.json";
        std::ofstream(file) << json.dump(2);
        return file.string();
    }

    // Standard input comes from the file (none: empty); with `withErrors`,
    // standard error comes after standard output.
    std::string runApp(const std::string& arguments, const std::string& inputFile = "/dev/null",
                       bool withErrors = false) {
        std::string binary = kvttest::binaryDir().string() + "/kvt-tablet";
        EXPECT_EQ(::access(binary.c_str(), X_OK), 0) << binary;
        std::string command = launcher + binary + " --config " + writeConfig() + " --data " + (dataRoot() / "app").string() +
                              " --keys " + keyFolder().string() + " --now " + kvttest::kFixedNowText + " " + arguments + " <" + inputFile +
                              (withErrors ? " 2>&1" : " 2>/dev/null");
        std::string output;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buf[4096];
            for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) output.append(buf, n);
            status_ = ::pclose(pipe);
        }
        return output;
    }

    // Runs the app on these steps (one a line).
    std::string runSteps(const std::string& steps, const std::string& launch = "") {
        auto script = dataRoot() / "steps.txt";
        std::ofstream(script) << steps;
        return runApp(launch + " --script " + script.string());
    }

    // The printed screens in order, each with its step ("after start-up" first).
    static std::vector<std::pair<std::string, std::string>> screensByStep(const std::string& out) {
        std::vector<std::pair<std::string, std::string>> screens;
        for (std::size_t at = out.find("== "); at != std::string::npos;) {
            auto headEnd = out.find(" ==\n", at);
            if (headEnd == std::string::npos) break;
            auto next = out.find("\n== ", headEnd);
            screens.emplace_back(out.substr(at + 3, headEnd - at - 3),
                                 out.substr(headEnd + 4, next == std::string::npos ? std::string::npos : next + 1 - headEnd - 4));
            at = next == std::string::npos ? next : next + 1;
        }
        return screens;
    }

    struct Shows {
        std::string step;               // as written in the steps
        std::vector<std::string> texts; // each on the screen printed after it
    };
    // Each expected screen is looked for after the one before it.
    void expectScreens(const std::string& out, const std::vector<Shows>& expected) {
        auto screens = screensByStep(out);
        std::size_t at = 0;
        for (const auto& e : expected) {
            const std::string heading = platform::escapeText(e.step);
            while (at < screens.size() && screens[at].first != heading) ++at;
            ASSERT_LT(at, screens.size()) << "no screen after \"" << e.step << "\"\n" << out;
            for (const auto& text : e.texts)
                EXPECT_NE(screens[at].second.find(text), std::string::npos)
                    << "after \"" << e.step << "\": " << text << "\n" << screens[at].second;
            ++at;
        }
    }

    // Put before the app's command line (a time limit).
    std::string launcher;
    // Merged into the configuration the app is given (a JSON merge patch).
    nlohmann::json configPatch = nlohmann::json::object();
    // Then given to this, for what a patch cannot say (adding to a list).
    std::function<void(nlohmann::json&)> configChange;
    int status_ = -1;
};

} // namespace shelltest
