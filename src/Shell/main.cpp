// Process entry of the app, and the one-shot modes that show a subsystem at work
// (every form also takes --keys DIR, the folder of the key that seals secrets at rest):
//   kvt-tablet [--config FILE] [--data DIR] fetch URL
//   kvt-tablet [--config FILE] [--data DIR] api METHOD PATH
//   kvt-tablet [--config FILE] [--data DIR] settings
//   kvt-tablet [--config FILE] [--data DIR] page ID [SORT]
//   kvt-tablet [--config FILE] [--data DIR] product ID
//   kvt-tablet [--config FILE] [--data DIR] account signin EMAIL   (password on standard input)
// Without a mode it runs the app itself (Shell/AppMode.h). `kvt-tablet --help`
// lists every mode, option and step.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "Account/AccountModes.h"
#include "Foundation/HeapSettings.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTFileManager.h"
#include "Foundation/KVTImageCache.h"
#include "Foundation/KVTNetworkingManager.h"
#include "Foundation/Logger.h"
#include "Foundation/Settings.h"
#include "Foundation/URLConnection.h"
#include "Model/KVTFacadeSettings.h"
#include "Platform/Core/CoalescedWrite.h"
#include "Platform/Core/Configuration.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/Guarded.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/Queues.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Threads.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Core/ValueJson.h"
#include "Platform/Net/CookieStore.h"
#include "Platform/Net/HTTP.h"
#include "Platform/Security/Keychain.h"
#include "Platform/Security/SealedFile.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/LocalNotificationStore.h"
#include "Shell/AppMode.h"
#include "Shell/ModelModes.h"

namespace {

// Leftovers of writes cut short, only of the files the app writes by renaming.
// The picture cache's (many files, maybe a folder set aside) go on a worker.
void sweepOwnTemporaryFiles() {
    const auto root = platform::Paths::dataRoot();
    KVTImageCache::removeLeftoversOfEarlierRuns();
    std::vector<std::filesystem::path> folders;
    if (auto splash = KVTFileManager::applicationCacheDirectory()) folders.push_back(*splash);
    platform::sweepStaleTemporaryFiles(
        {platform::UserDefaults::standardFile(), platform::LocalNotificationStore::file(),
         platform::CookieStore::defaultPersistenceFile(), root / "Library" / "Keychains" / "keychain.db",
         root / "Library" / "Keychains" / "keychain.key", Logger::logFilePath()},
        folders);
}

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
    // The client reports a failure only on the console: keep its line for the reason.
    auto failure = std::make_shared<platform::Guarded<std::string>>();
    // The line kept is said once, as the mode's own failure.
    auto previous = platform::Console::setSink([failure](const std::string& line) {
        if (line.rfind("NS URL Error", 0) == 0) failure->set(line);
        else std::fprintf(stderr, "%s\n", line.c_str());
    });
    bool done = false;
    platform::Value result;
    int status = 0;
    URLConnection::getRequestForURLWithStatus(args[0], [&](const platform::Value& dict, int answerStatus) {
        result = dict;
        status = answerStatus;
        done = true;
    });
    waitFor(done);
    platform::Console::setSink(previous);
    if (!done) {
        std::fprintf(stderr, "fetch: no answer within 60 s\n");
        return 1;
    }
    // Only an answer goes to standard output: a failure says why on standard error.
    if (std::string reason = failure->get(); !reason.empty()) {
        std::fprintf(stderr, "fetch: failed: %s\n", reason.c_str());
        return 1;
    }
    // The client hands over an error page like any answer; the mode did not get what it asked for.
    if (status >= 400) {
        std::fprintf(stderr, "fetch: failed: HTTP status %d\n", status);
        return 1;
    }
    if (result.isNil()) std::fprintf(stderr, "fetch: the answer was empty\n");
    else std::printf("%s\n", result.description().c_str());
    return 0;
}

int apiMode(const Args& args) {
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: kvt-tablet api METHOD PATH\n");
        return 2;
    }
    // A method the server would not know is refused before anything is sent.
    const std::string& method = args[0];
    static const std::set<std::string> methods = {"GET", "POST", "PUT", "DELETE", "HEAD", "PATCH"};
    if (!methods.count(method)) {
        std::fprintf(stderr, "api: unknown method %s (GET, POST, PUT, DELETE, HEAD or PATCH)\n", args[0].c_str());
        return 2;
    }
    bool done = false;
    std::optional<KVTError> failure;
    platform::Value answer;
    KVTNetworkingManager::request(args[1], method, platform::Value(), false, false,
                                  [&](const std::optional<KVTURLResponse>&, const platform::Value& object,
                                      const std::optional<KVTError>& error) {
                                      answer = object;
                                      failure = error;
                                      done = true;
                                  });
    waitFor(done);
    if (!done) {
        std::fprintf(stderr, "api: no answer within 60 s\n");
        return 1;
    }
    // Only an answer goes to standard output: a failure says why on standard error.
    if (failure) {
        std::fprintf(stderr, "api: failed: %s\n", failure->description().c_str());
        return 1;
    }
    if (answer.isNil()) std::fprintf(stderr, "api: the answer was empty\n");
    else std::printf("%s\n", platform::toJson(answer).dump(2).c_str());
    return 0;
}

std::size_t imageCacheEntries() {
    std::size_t n = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(KVTImageCache::cacheFolder(), ec), end; !ec && it != end;
         it.increment(ec))
        ++n;
    return n;
}

void printSettings() {
    SettingsValues v = Settings::sharedInstance().snapshot();
    auto text = [](const std::optional<std::string>& s) { return s ? "\"" + *s + "\"" : std::string("none"); };
    auto flag = [](bool b) { return std::string(b ? "YES" : "NO"); };
    std::string ids = "none";
    if (v.pellixTaxonomyIds) {
        ids = "(";
        for (std::size_t i = 0; i < v.pellixTaxonomyIds->size(); ++i)
            ids += (i ? ", " : "") + (*v.pellixTaxonomyIds)[i];
        ids += ")";
    }
    const std::pair<const char*, std::string> rows[] = {
        {"showSplash", flag(v.showSplash)},
        {"pellixExperienceEnabled", flag(v.pellixExperienceEnabled)},
        {"googleTagManagerEnabled", flag(v.googleTagManagerEnabled)},
        {"googleAnalyticsEnabled", flag(v.googleAnalyticsEnabled)},
        {"splashPortrait", text(v.splashPortrait)},
        {"splashLandscape", text(v.splashLandscape)},
        {"pellixTaxonomyIds", ids},
        {"coreMetricsClientID", text(v.coreMetricsClientID)},
        {"minVersionMessage", text(v.minVersionMessage)},
        {"versionMessageAndURL", text(v.versionMessageAndURL)},
        {"imageCacheLifetimeMinutes", platform::formatDouble(v.imageCacheLifetimeMinutes)},
        {"imageCacheBuster", platform::formatDouble(v.imageCacheBuster)},
        {"kVTVideoURL", text(v.kVTVideoURL)},
        {"kVT2VideoURL", text(v.kVT2VideoURL)},
        {"externalBrowseApiAppId", text(v.externalBrowseApiAppId)},
        {"browseApiAppId", text(v.browseApiAppId)},
        {"googleAdwordsInstallConversionLabel", text(v.googleAdwordsInstallConversionLabel)},
        {"googleAnalyticsId", text(v.googleAnalyticsId)},
        {"googleTagManagerId", text(v.googleTagManagerId)},
        {"googleAdwordsConversionId", text(v.googleAdwordsConversionId)},
        {"imageServer01", text(v.imageServers[0])},
        {"imageServer02", text(v.imageServers[1])},
        {"imageServer03", text(v.imageServers[2])},
        {"imageServer04", text(v.imageServers[3])},
        {"theNewVersionDict", v.theNewVersionDict.isNil() ? "none" : platform::toJson(v.theNewVersionDict).dump()},
        {"theMinVersionDict", v.theMinVersionDict.isNil() ? "none" : platform::toJson(v.theMinVersionDict).dump()},
    };
    std::printf("Settings:\n");
    for (const auto& [name, value] : rows) std::printf("  %s = %s\n", name, value.c_str());
}

// Fetches "api/settings", applies it and shows what changed. The start-up
// steps of the app plug in the real splash save and tag-manager start; here
// they only report that they ran.
int settingsMode(const Args&) {
    // What the run says is held back until the settings are applied: a mode
    // that fails prints nothing on standard output.
    std::string out;
    auto say = [&out](const char* format, auto... values) {
        const int size = std::snprintf(nullptr, 0, format, values...);
        if (size <= 0) return;
        std::string line(static_cast<std::size_t>(size) + 1, '\0');
        std::snprintf(line.data(), line.size(), format, values...);
        line.pop_back();
        out += line;
    };
    auto& app = platform::Application::shared();
    app.setApplicationIconBadgeNumber(7);
    platform::Value hosts = platform::Configuration::shared().value("imageServers");
    for (const char* name : {"A10001", "A10002"})
        KVTImageCache::sharedInstance().fetchImageWithURL("https://" + hosts.objectAtIndex(0).asString() +
                                                          "/is/image/Tamberlyn/" + name);
    say("before: badge %ld, image cache %zu entries in %s\n", app.applicationIconBadgeNumber(), imageCacheEntries(),
        KVTImageCache::cacheFolder().c_str());

    int step = 0;
    bool done = false;
    KVTFacadeSettings::setApplyHooks({
        [&] {
            say("hook %d: save splash images (badge %ld, image cache %zu entries, portrait %s)\n", ++step,
                app.applicationIconBadgeNumber(), imageCacheEntries(),
                Settings::sharedInstance().splashPortrait().value_or("none").c_str());
        },
        [&] {
            say("hook %d: start tag manager (%s, enabled %s)\n", ++step,
                Settings::sharedInstance().googleTagManagerId().value_or("none").c_str(),
                Settings::sharedInstance().googleTagManagerEnabled() ? "YES" : "NO");
            done = true;
        },
    });
    say("fetching api/settings from %s\n", KVTNetworkingManager::getAPIServer().value_or("(no server)").c_str());
    // A failed request (a refused connection, an error status) ends the wait at once.
    bool answered = false;
    std::string failure;
    KVTFacadeSettings::fetchSettings([&](const std::optional<KVTError>& error) {
        answered = true;
        if (error) failure = ": " + error->description();
    });
    waitFor(answered);
    if (!done) {
        std::fprintf(stderr, "settings: no settings answer was applied%s\n", failure.c_str());
        return 1;
    }
    std::error_code ec;
    say("after: badge %ld, image cache %zu entries, folder kept: %s\n", app.applicationIconBadgeNumber(), imageCacheEntries(),
        std::filesystem::is_directory(KVTImageCache::cacheFolder(), ec) ? "yes" : "no");
    std::fwrite(out.data(), 1, out.size(), stdout);
    printSettings();
    return 0;
}

std::optional<std::time_t> parseUtcTime(const std::string& text) {
    std::tm tm{};
    const char* end = ::strptime(text.c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm);
    if (!end || *end != '\0') return std::nullopt;
    return ::timegm(&tm);
}

// What the app needs of its configuration beyond being a JSON object: the
// servers of the environment it starts on and, when one is named, a CA bundle
// that can be read. Empty when all is there.
std::string configurationProblem(const platform::Configuration& config) {
    for (const char* server : {"api", "browse"}) {
        const std::string url = config.string(std::string("environments.PROD.") + server);
        if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0)
            return std::string("no ") + server + " server in environments.PROD (an http or https URL), the environment the app starts on";
    }
    if (!config.string("http.caBundle").empty()) {
        const auto bundle = config.caBundle();
        std::error_code ec;
        if (!std::filesystem::is_regular_file(bundle, ec) || !std::ifstream(bundle))
            return "http.caBundle " + bundle.string() + " cannot be read (a relative path is taken from the configuration's folder)";
    }
    return {};
}

int runMain(int argc, char** argv) {
    auto& config = platform::Configuration::shared();
    CLI::App cli{"kvt-tablet: the tablet app of the TV shopping network, headless: it prints its screens as text\n"
                 "and is driven by steps. Without a mode it runs the app itself."};
    cli.option_defaults()->always_capture_default();
    std::string configFile = config.defaultFile().string();
    std::string dataDir;
    std::string keyDir;
    cli.add_option("--config", configFile, "configuration file (environments, credentials, domains, keys)");
    cli.add_option("--data", dataDir, "folder of the app's own files (user defaults, caches, cookies)");
    cli.add_option("--keys", keyDir, "folder of the key that seals secrets at rest (kept apart from the data folder)");

    appmode::Options app;
    auto* url = cli.add_option("--url", app.url, "launch as another app opening this URL (a deep link)");
    auto* note = cli.add_option("--notification", app.notification,
                                "launch from a show reminder: its user info as JSON, or a notification with \"userInfo\"");
    auto* link = cli.add_option("--universal-link", app.universalLink, "launch by following a link of the site");
    url->excludes(note)->excludes(link);
    note->excludes(link);
    cli.add_option("--script", app.script, "read the steps from this file (else from standard input)")->check(CLI::ExistingFile);
    cli.add_option("--journal", app.journal, "append every analytics record of the run to this file as JSON lines");
    std::string fixedNow;
    cli.add_option("--now", fixedNow, "start the clock at this time, YYYY-MM-DDTHH:MM:SSZ (a walk that reads the same day)")
        ->check([](const std::string& v) { return parseUtcTime(v) ? "" : "not YYYY-MM-DDTHH:MM:SSZ"; });

    Args modeArgs;
    std::string mode;
    auto addMode = [&](const char* name, const char* help, std::vector<std::pair<const char*, bool>> positionals) {
        auto* sub = cli.add_subcommand(name, help);
        for (const auto& [argName, required] : positionals) {
            auto* opt = sub->add_option_function<std::string>(argName, [&](const std::string& v) { modeArgs.push_back(v); });
            if (required) opt->required();
        }
        sub->callback([&mode, name] { mode = name; });
    };
    addMode("fetch", "GETs URL through the GET client and prints the answer dictionary", {{"URL", true}});
    addMode("api", "sends METHOD PATH to the API server through the API client and prints the JSON",
            {{"METHOD", true}, {"PATH", true}});
    addMode("settings", "fetches api/settings, applies it and prints the settings", {});
    addMode("page", "fetches the page layout ID (sorted by SORT) and prints it", {{"ID", true}, {"SORT", false}});
    addMode("product", "fetches the product detail of ID and prints it", {{"ID", true}});
    addMode("account", "account signin EMAIL: signs in through the account module (password on standard input)",
            {{"ACTION", true}, {"EMAIL", true}});
    cli.require_subcommand(0, 1);
    cli.footer("Steps of the app, one a line, from --script FILE or standard input (a terminal, a pipe or a file);\n"
               "\"#\" starts a comment. After each step the app runs until it is idle or the step limit passes.\n" +
               appmode::stepHelp());
    CLI11_PARSE(cli, argc, argv);


    if (!dataDir.empty()) platform::Paths::setDataRoot(dataDir);
    if (!keyDir.empty()) platform::SecretKey::setFolder(keyDir);
    // Nothing runs on a configuration the app cannot work with.
    std::string problem;
    if (!config.load(configFile, &problem) || !(problem = configurationProblem(config)).empty()) {
        std::fprintf(stderr, "kvt-tablet: configuration %s: %s\n", configFile.c_str(), problem.c_str());
        return 2;
    }
    // A second process on the same data folder would lose the first one's writes.
    if (std::string holder = platform::DataFolderLock::acquire(platform::Paths::dataRoot()); !holder.empty()) {
        std::fprintf(stderr, "kvt-tablet: %s\n", holder.c_str());
        return 1;
    }
    sweepOwnTemporaryFiles();
    platform::RunLoop::main().bindToCurrentThread();
    if (!fixedNow.empty()) platform::RunLoop::main().setWallNow(std::chrono::system_clock::from_time_t(*parseUtcTime(fixedNow)));
    platform::HTTPTransport::configureFromConfiguration();
    // Before the cookie file is opened: a key of the older layout would
    // otherwise be replaced by a new one.
    platform::Keychain::shared().moveOlderKey();
    // The site's sign-in cookie outlives any flood of other cookies.
    platform::CookieStore::shared().keepFirst(".A", config.webDomain());
    platform::CookieStore::shared().setPersistenceFile(platform::CookieStore::defaultPersistenceFile());
    // The app runs its own launch steps; a one-shot mode needs the servers first.
    if (mode.empty()) return appmode::run(app);
    Helpers::upgradeCheck();
    Helpers::updateKVTServers();
    const std::map<std::string, std::function<int(const Args&)>> modes = {
        {"fetch", fetchMode},
        {"api", apiMode},
        {"settings", settingsMode},
        {"page", modelmodes::pageMode},
        {"product", modelmodes::productMode},
        {"account", accountmodes::accountMode},
    };
    return modes.at(mode)(modeArgs);
}

} // namespace

// Nothing may run on a worker thread while static objects are destroyed:
// transfers are cut short and every queue is stopped before the return.
int main(int argc, char** argv) {
    applyAppHeapSettings();
    // Room for the stores' last writes should memory run out.
    platform::keepMemoryForLackOfMemoryEnd(std::size_t{1} << 20);
    platform::setThreadStackBytes(platform::threadStackBytes());
    int status = 0;
    try {
        status = runMain(argc, argv);
    } catch (const std::bad_alloc&) {
        platform::endForLackOfMemory("the main loop");
    }
    platform::CoalescedWrite::flushAll(); // what the last turn changed
    platform::HTTPTransport::stopForExit();
    if (!platform::stopAllQueuesForExit()) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
