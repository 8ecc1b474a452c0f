#include "Shell/AppMode.h"
#include "Shell/MenuViewController.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "Browse/LayoutViewController.h"
#include "Foundation/URLConnection.h"
#include "Foundation/URLManager.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/Queues.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/ValueJson.h"
#include "Platform/UI/Alerts.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Overlays.h"
#include "Platform/UI/ScreenDump.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/WebView.h"
#include "Shell/AppDelegate.h"

namespace appmode {

namespace {

using platform::Value;

constexpr double kStartUpTimeout = 8.0;
constexpr double kStepTimeout = 8.0;

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

bool anyLoading(const std::shared_ptr<platform::View>& view) {
    if (auto web = std::dynamic_pointer_cast<platform::WebView>(view); web && web->isLoading()) return true;
    for (const auto& sub : view->subviews())
        if (anyLoading(sub)) return true;
    return false;
}

// Nothing on screen is still loading.
bool quiet() {
    auto window = platform::Application::shared().keyWindow();
    if (window && anyLoading(window)) return false;
    if (auto app = AppDelegate::sharedInstance())
        if (auto init = app->mInitWebView(); init && init->isLoading()) return false;
    return !platform::ProgressSpinner::isVisible();
}

// Lets the app run until what a step started has settled.
void settle(double timeout) {
    platform::RunLoop::main().runFor(0.2);
    platform::RunLoop::main().runUntil(quiet, timeout);
}

void dump(const std::string& heading) {
    std::printf("== %s ==\n%s", heading.c_str(), platform::describeScreen().c_str());
    std::fflush(stdout);
}

// The table a person sees in front: the side menu's when it is open, else the
// top screen's of the selected tab.
std::shared_ptr<platform::TableView> findTable(const std::shared_ptr<platform::View>& view) {
    if (!view || view->isHidden()) return nullptr;
    if (auto table = std::dynamic_pointer_cast<platform::TableView>(view)) return table;
    for (const auto& sub : view->subviews())
        if (auto table = findTable(sub)) return table;
    return nullptr;
}

std::shared_ptr<platform::TableView> frontTable(AppDelegate& app) {
    auto reveal = app.slidemenuViewController();
    if (reveal && reveal->frontViewPosition() < platform::FrontViewPosition::Left && reveal->rightViewController())
        return findTable(reveal->rightViewController()->view());
    auto tabs = app.mTabBarController();
    auto nav = tabs ? std::dynamic_pointer_cast<platform::NavigationController>(tabs->selectedViewController()) : nullptr;
    auto top = nav ? nav->visibleViewController() : nullptr;
    return top ? findTable(top->view()) : nullptr;
}

std::optional<long> number(const std::string& text) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    return std::stol(text);
}

StepResult fail(std::string message) {
    StepResult r;
    r.ok = false;
    r.dump = false;
    r.message = std::move(message);
    return r;
}

// The web view a person sees in front: in the top screen of the selected tab
// (a product page's embedded web screen included).
std::shared_ptr<platform::WebView> findWebView(const std::shared_ptr<platform::View>& view) {
    if (!view || view->isHidden()) return nullptr;
    if (auto web = std::dynamic_pointer_cast<platform::WebView>(view)) return web;
    for (const auto& sub : view->subviews())
        if (auto web = findWebView(sub)) return web;
    return nullptr;
}

std::shared_ptr<platform::WebView> frontWebView(AppDelegate& app) {
    auto tabs = app.mTabBarController();
    auto nav = tabs ? std::dynamic_pointer_cast<platform::NavigationController>(tabs->selectedViewController()) : nullptr;
    auto top = nav ? nav->visibleViewController() : nullptr;
    return top ? findWebView(top->view()) : nullptr;
}

void printLinks(const platform::WebView& web) {
    std::printf("links of %s:\n", web.currentURL().c_str());
    const auto& links = web.pageLinks();
    for (std::size_t i = 0; i < links.size(); ++i)
        std::printf("  %zu. %s -> %s\n", i, links[i].text.c_str(), links[i].url.c_str());
}

// "menu tab N|NAME" picks a vertical tab of the open side menu; "menu row N
// [SECTION]" taps a row of the menu shown beside the tabs.
StepResult menuStep(AppDelegate& app, const std::vector<std::string>& w) {
    auto reveal = app.slidemenuViewController();
    auto menu = reveal ? std::dynamic_pointer_cast<MenuViewController>(reveal->rightViewController()) : nullptr;
    if (!menu || reveal->frontViewPosition() >= platform::FrontViewPosition::Left) return fail("the side menu is not open");
    if (w.size() < 3) return fail("menu " + w[1] + " needs a number");
    std::shared_ptr<platform::TableView> table;
    auto index = number(w[2]);
    if (lowered(w[1]) == "tab") {
        table = menu->tabBar();
        if (!index && table) {
            for (long r = 0; r < table->numberOfRows(0); ++r) {
                auto cell = table->cellForRow(platform::IndexPath::forRow(r, 0));
                if (cell && lowered(cell->textLabel()->text()) == lowered(w[2])) index = r;
            }
        }
    } else {
        auto shown = menu->selectedViewController();
        table = shown ? findTable(shown->view()) : nullptr;
    }
    auto section = w.size() > 3 ? number(w[3]) : std::optional<long>(0);
    if (!table) return fail("no menu table");
    if (!index || !section) return fail("no such menu entry: " + w[2]);
    if (!table->simulateTapOnRow(platform::IndexPath::forRow(*index, *section))) return fail("no such row");
    settle(kStepTimeout);
    return StepResult{};
}

Value launchOptions(const std::string& kind, const std::string& value, std::string& error) {
    if (kind == "--url") return platform::Application::launchOptionsWithURL(value);
    if (kind == "--universal-link")
        return platform::Application::launchOptionsWithUserActivity({platform::kUserActivityTypeBrowsingWeb, value, Value()});
    // A show reminder: its user info, or a whole notification with "userInfo".
    nlohmann::json json = nlohmann::json::parse(value, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        error = "--notification needs a JSON object";
        return Value();
    }
    Value parsed = platform::fromJson(json);
    platform::LocalNotification notification;
    if (parsed.objectOrNilForKey("userInfo").isDictionary()) notification = platform::LocalNotification::fromValue(parsed);
    else notification.userInfo = parsed;
    return platform::Application::launchOptionsWithLocalNotification(notification);
}

// Lines typed at the terminal, read on a thread of their own so that the app
// keeps running while a person thinks.
class Keyboard {
public:
    Keyboard() {
        reader_ = std::thread([this] {
            for (std::string line; std::getline(std::cin, line);) {
                std::lock_guard<std::mutex> lock(mutex_);
                lines_.push_back(line);
            }
            ended_.store(true);
        });
        reader_.detach();
    }
    // Runs the app until a line arrives; none at the end of the input.
    std::optional<std::string> next() {
        while (true) {
            platform::RunLoop::main().runUntil([this] { return ready(); }, 0.5);
            std::lock_guard<std::mutex> lock(mutex_);
            if (!lines_.empty()) {
                std::string line = lines_.front();
                lines_.pop_front();
                return line;
            }
            if (ended_.load()) return std::nullopt;
        }
    }

private:
    bool ready() {
        std::lock_guard<std::mutex> lock(mutex_);
        return !lines_.empty() || ended_.load();
    }
    std::thread reader_;
    std::mutex mutex_;
    std::deque<std::string> lines_;
    std::atomic<bool> ended_{false};
};

void usage() {
    std::fprintf(stderr,
                 "usage: kvt-tablet [--config FILE] [--data DIR] [--url URL | --notification JSON | "
                 "--universal-link URL] [--script FILE]\n");
}

} // namespace

StepResult runStep(const std::string& raw) {
    std::string line = raw.substr(0, raw.find('#'));
    auto w = words(line);
    StepResult result;
    if (w.empty()) {
        result.dump = false;
        return result;
    }
    auto app = AppDelegate::sharedInstance();
    if (!app) return fail("the app has not launched");
    const std::string verb = lowered(w[0]);

    if (verb == "quit" || verb == "exit") {
        result.quit = true;
        result.dump = false;
        return result;
    }
    if (verb == "dump") return result;
    if (verb == "wait") {
        double seconds = w.size() > 1 ? std::atof(w[1].c_str()) : 1.0;
        if (seconds < 0) seconds = 0;
        platform::RunLoop::main().runFor(seconds);
        return result;
    }
    if (verb == "tab") {
        if (w.size() < 2) return fail("tab needs an index or a name");
        static const char* names[] = {"shop", "watch", "arcade", "bag", "account"};
        auto index = number(w[1]);
        for (std::size_t i = 0; !index && i < 5; ++i)
            if (lowered(w[1]) == names[i]) index = static_cast<long>(i);
        if (!index || *index > 4) return fail("no tab " + w[1]);
        if (!app->mTabBarController()->simulateTabTap(static_cast<std::size_t>(*index)))
            return fail("the tab bar does not take the tap");
        settle(kStepTimeout);
        return result;
    }
    if (verb == "menu") {
        auto reveal = app->slidemenuViewController();
        bool open = reveal->frontViewPosition() < platform::FrontViewPosition::Left;
        const std::string want = w.size() > 1 ? lowered(w[1]) : "toggle";
        if (want == "tab" || want == "row") return menuStep(*app, w);
        if (want != "open" && want != "close" && want != "toggle") return fail("menu open, close or toggle");
        if ((want == "open" && !open) || (want == "close" && open) || want == "toggle") reveal->rightRevealToggle(true);
        settle(kStepTimeout);
        return result;
    }
    if (verb == "row") {
        auto row = w.size() > 1 ? number(w[1]) : std::nullopt;
        auto section = w.size() > 2 ? number(w[2]) : std::optional<long>(0);
        if (!row || !section) return fail("row needs a row number and an optional section");
        auto table = frontTable(*app);
        if (!table) return fail("no table in front");
        if (!table->simulateTapOnRow(platform::IndexPath::forRow(*row, *section))) return fail("no such row");
        settle(kStepTimeout);
        return result;
    }
    if (verb == "links" || verb == "link") {
        auto web = frontWebView(*app);
        if (!web) return fail("no web page in front");
        if (verb == "links") {
            printLinks(*web);
            result.dump = false;
            return result;
        }
        auto index = w.size() > 1 ? number(w[1]) : std::nullopt;
        if (!index || *index >= static_cast<long>(web->pageLinks().size())) return fail("no such link");
        // A command link is refused as a load once the page has carried it out.
        web->followLink(static_cast<std::size_t>(*index));
        settle(kStepTimeout);
        return result;
    }
    if (verb == "open" || verb == "url") {
        if (w.size() < 2) return fail("open needs a URL");
        platform::Application::shared().simulateOpenURL(w[1]);
        settle(kStepTimeout);
        return result;
    }
    return fail("unknown step: " + w[0]);
}

int run(const std::vector<std::string>& args) {
    Value options;
    std::string scriptFile;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool takesValue = a == "--url" || a == "--notification" || a == "--universal-link" || a == "--script";
        if (!takesValue || i + 1 >= args.size()) {
            usage();
            return 2;
        }
        const std::string& value = args[++i];
        if (a == "--script") {
            scriptFile = value;
            continue;
        }
        std::string error;
        options = launchOptions(a, value, error);
        if (!error.empty()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
    }
    std::vector<std::string> script;
    if (!scriptFile.empty()) {
        std::ifstream in(scriptFile);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", scriptFile.c_str());
            return 2;
        }
        for (std::string line; std::getline(in, line);) script.push_back(line);
    }

    // Web pages really load, through the transport and its cookie store.
    platform::WebView::setPageLoader(platform::WebView::transportPageLoader());
    auto app = std::make_shared<AppDelegate>();
    platform::Application::shared().launch(app, options);
    std::printf("kvt-tablet %s (%s) against %s\n", platform::Bundle::shortVersion().c_str(),
                platform::Bundle::version().c_str(), URLManager::sharedInstance().apiserver().value_or("(null)").c_str());

    // The start-up: until the home page is there (or could not be) and nothing loads.
    auto home = app->mLayoutViewController();
    platform::RunLoop::main().runUntil([&] { return home->pageLayout() || home->isShowingError(); }, kStartUpTimeout);
    settle(kStartUpTimeout);
    dump("after start-up");

    int status = 0;
    auto perform = [&](const std::string& line) {
        StepResult r = runStep(line);
        if (!r.ok) {
            std::fprintf(stderr, "%s\n", r.message.c_str());
            status = 1;
        }
        if (r.dump) dump(line);
        return !r.quit;
    };
    if (!scriptFile.empty()) {
        for (const auto& line : script)
            if (!perform(line)) break;
    } else if (::isatty(STDIN_FILENO)) {
        Keyboard keyboard;
        std::printf("steps: tab N|NAME, menu open|close, menu tab N|NAME, menu row N [SECTION], row N [SECTION], links, link N, open URL, wait SECONDS, dump, quit\n");
        while (true) {
            std::printf("> ");
            std::fflush(stdout);
            auto line = keyboard.next();
            if (!line || !perform(*line)) break;
        }
    }

    // Requests still on their way are let finish before the process ends.
    URLConnection::connectionQueue().waitUntilAllOperationsAreFinished();
    platform::globalQueue().drain();
    // The app goes before the process-wide objects it uses do.
    app.reset();
    home.reset();
    platform::Application::shared().reset();
    return status;
}

} // namespace appmode
