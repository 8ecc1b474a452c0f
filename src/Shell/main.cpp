// Process entry of the app, and the one-shot modes that show a subsystem at work:
//   kvt-tablet [--config FILE] [--data DIR] fetch URL
//   kvt-tablet [--config FILE] [--data DIR] api METHOD PATH
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Foundation/Helpers.h"
#include "Foundation/KVTNetworkingManager.h"
#include "Foundation/URLConnection.h"
#include "Platform/Core/Configuration.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/ValueJson.h"
#include "Platform/Net/CookieStore.h"
#include "Platform/Net/HTTP.h"

namespace {

using Args = std::vector<std::string>;

// Runs the main loop until the one request of a mode has answered.
void waitFor(const bool& done, double seconds = 60) {
    platform::RunLoop::main().runUntil([&] { return done; }, seconds);
}

int fetchMode(const Args& args) {
    if (args.empty()) {
        std::fprintf(stderr, "usage: kvt-tablet fetch URL\n");
        return 2;
    }
    bool done = false;
    platform::Value result;
    URLConnection::getRequestForURL(args[0], [&](const platform::Value& dict) {
        result = dict;
        done = true;
    });
    waitFor(done);
    std::printf("%s\n", result.description().c_str());
    return done ? 0 : 1;
}

int apiMode(const Args& args) {
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: kvt-tablet api METHOD PATH\n");
        return 2;
    }
    bool done = false;
    int status = 0;
    KVTNetworkingManager::request(args[1], args[0], platform::Value(), false, false,
                                  [&](const std::optional<KVTURLResponse>& response, const platform::Value& object,
                                      const std::optional<KVTError>& error) {
                                      if (error) std::printf("error: %s\n", error->description().c_str());
                                      if (response) status = response->statusCode;
                                      std::printf("%s\n", platform::toJson(object).dump(2).c_str());
                                      done = true;
                                  });
    waitFor(done);
    return done && status >= 200 && status < 300 ? 0 : 1;
}

std::map<std::string, std::function<int(const Args&)>>& modes() {
    static std::map<std::string, std::function<int(const Args&)>> m = {
        {"fetch", fetchMode},
        {"api", apiMode},
    };
    return m;
}

} // namespace

int main(int argc, char** argv) {
    auto& config = platform::Configuration::shared();
    std::string file = config.defaultFile().string();
    Args rest;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--config" && i + 1 < argc) file = argv[++i];
        else if (arg == "--data" && i + 1 < argc) platform::Paths::setDataRoot(argv[++i]);
        else rest.push_back(arg);
    }
    config.load(file);
    platform::RunLoop::main().bindToCurrentThread();
    platform::HTTPTransport::configureFromConfiguration();
    platform::CookieStore::shared().setPersistenceFile(platform::CookieStore::defaultPersistenceFile());
    Helpers::upgradeCheck();
    Helpers::updateKVTServers();

    if (!rest.empty()) {
        auto it = modes().find(rest[0]);
        if (it == modes().end()) {
            std::fprintf(stderr, "unknown mode: %s\n", rest[0].c_str());
            return 2;
        }
        return it->second(Args(rest.begin() + 1, rest.end()));
    }
    std::printf("kvt-tablet %s (%s) starting against %s\n", platform::Bundle::shortVersion().c_str(),
                platform::Bundle::version().c_str(), config.string("environments.PROD.api").c_str());
    return 0;
}
