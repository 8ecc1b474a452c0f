#include "Shell/AppMode.h"
#include "Shell/MenuViewController.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "Browse/LayoutViewController.h"
#include "Account/NativeAccountHelper.h"
#include "Foundation/NSString+Helpers.h"
#include "Account/OlderAccountScreens.h"
#include "Features/Account/NetworkingManager.h"
#include "Foundation/KVTNetworkingManager.h"
#include "Foundation/URLConnection.h"
#include "Foundation/URLManager.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/Queues.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Threads.h"
#include "Platform/Core/ValueJson.h"
#include "Platform/Net/HTTP.h"
#include "Platform/Services/ServiceRecorder.h"
#include "Platform/UI/Alerts.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/FrontScreen.h"
#include "Platform/UI/MediaPlayer.h"
#include "Platform/UI/Overlays.h"
#include "Platform/UI/ScreenDump.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/WebView.h"
#include "Shell/AppDelegate.h"
#include "Shell/PaymentSheetSteps.h"
#include "Shell/RunEnd.h"

namespace appmode {

namespace {

using platform::Value;

constexpr double kStartUpLimit = 10.0;
constexpr double kStepLimit = 10.0;
// How long "wait TEXT" waits for its text (real time: a loaded machine is slow).
constexpr double kWaitLimit = 60.0;
// A one-shot timer further away than this does not keep a step waiting.
constexpr double kIdleHorizon = 1.0;

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Why the app is not idle yet; empty when it is.
std::string busyWith() {
    std::string why;
    if (auto n = platform::WorkQueue::outstandingEverywhere()) why = std::to_string(n) + " background task(s)";
    if (auto due = platform::RunLoop::main().secondsUntilNextOneShot(); due && *due < kIdleHorizon)
        why += (why.empty() ? "" : ", ") + std::string("a timer due in ") + platform::formatDouble(*due) + " s";
    auto window = platform::Application::shared().keyWindow();
    if (window && platform::WebView::anyLoadingWithin(*window)) why += (why.empty() ? "" : ", ") + std::string("a page loading");
    return why;
}

void dump(const std::string& heading) {
    std::string text = "== " + platform::escapeText(heading) + " ==\n" + platform::describeScreen();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

std::optional<long> number(const std::string& text) {
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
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

StepResult settled() {
    StepResult r;
    settle(kStepLimit, &r.note);
    return r;
}

std::string frontName() {
    if (auto alert = platform::AlertCenter::shared().top()) return "the alert \"" + platform::escapeText(alert->alertTitle()) + "\"";
    if (auto popover = platform::frontPopoverScreen()) return "the popover's " + popover->className();
    auto front = platform::frontScreen();
    return front ? front->className() : std::string("the screen");
}

// The first view of the kind in the tree, hidden ones and their insides left out.
template <class T>
std::shared_ptr<T> findFirst(const std::shared_ptr<platform::View>& view) {
    if (!view || view->isHidden()) return nullptr;
    if (auto found = std::dynamic_pointer_cast<T>(view)) return found;
    for (const auto& sub : view->subviews())
        if (auto found = findFirst<T>(sub)) return found;
    return nullptr;
}

// The views a finger reaches: the popover's while one is up, else the front screen's.
std::shared_ptr<platform::View> frontView() {
    auto front = platform::frontPopoverScreen();
    if (!front) front = platform::frontScreen();
    return front && front->isViewLoaded() ? front->view() : nullptr;
}

void printLinks(const platform::WebView& web) {
    std::string text = "links of " + platform::escapeText(web.currentURL()) + ":\n";
    const auto& links = web.pageLinks();
    for (std::size_t i = 0; i < links.size(); ++i)
        text += "  " + std::to_string(i) + ". " + platform::escapeText(links[i].text) + " -> " +
                platform::escapeText(links[i].url) + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// ---------------------------------------------------------------------------
// The steps.

struct Step {
    std::vector<std::string> words; // words[0] is the verb
    std::string rest;               // the line after the verb
};

// "tap outside": a finger beside the fields, on the front screen's empty space.
StepResult tapOutside() {
    if (platform::AlertCenter::shared().top() || !platform::Popup::visiblePopups().empty())
        return fail("tap outside: " + frontName() + " is in front of the screen");
    if (!platform::touchEmptySpace(frontView())) return fail("no empty space to tap on " + frontName());
    return settled();
}

// What "tap TEXT [N]" names: the text (quotes taken off) and which of its matches.
struct TapTarget {
    std::string text;
    long nth = 1;
    bool counted = false;
    std::string error; // why the step names nothing
};

TapTarget tapTarget(const Step& step) {
    TapTarget t;
    t.text = step.rest;
    if (!t.text.empty() && t.text.front() == '"') {
        auto close = t.text.find('"', 1);
        std::string after = close == std::string::npos ? "" : trimWhitespace(t.text.substr(close + 1));
        t.text = t.text.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        if (!after.empty()) {
            auto n = number(after);
            if (!n || *n < 1) t.error = "tap \"" + t.text + "\" N: N counts from 1";
            else t.nth = *n;
            t.counted = true;
        }
    } else if (step.words.size() > 2) {
        if (auto n = number(step.words.back()); n && *n >= 1) {
            t.nth = *n;
            t.counted = true;
            t.text = trimWhitespace(t.text.substr(0, t.text.rfind(step.words.back())));
        }
    }
    if (t.error.empty() && t.text.empty()) t.error = "tap needs the text of what to tap";
    return t;
}

StepResult tapStep(const Step& step) {
    const TapTarget target = tapTarget(step);
    if (!target.error.empty()) return fail(target.error);
    const std::string& text = target.text;
    const long nth = target.nth;
    const bool counted = target.counted;
    auto items = platform::frontItems();
    bool whole = false;
    auto found = platform::matchItems(items, text, &whole);
    if (found.empty() && !counted && lowercaseString(text) == "outside") return tapOutside();
    // A part of a text names one thing only when nothing else holds it too;
    // with a count it names the Nth of those that hold it.
    if (!whole && !counted && found.size() > 1) {
        std::string names;
        for (std::size_t i = 0; i < found.size() && i < 8; ++i)
            names += (i ? ", \"" : "\"") + platform::escapeText(found[i].text) + "\"";
        if (found.size() > 8) names += " and " + std::to_string(found.size() - 8) + " more";
        return fail("\"" + platform::escapeText(text) + "\" is the whole text of nothing on " + frontName() +
                    " and part of " + std::to_string(found.size()) + ": " + names + "; tap one by its whole text");
    }
    if (found.size() < static_cast<std::size_t>(nth)) {
        std::string want = "\"" + platform::escapeText(text) + "\"" + (nth > 1 ? " number " + std::to_string(nth) : "");
        return fail("nothing to tap named " + want + " on " + frontName() + " (" + std::to_string(found.size()) +
                    " match, " + std::to_string(items.size()) + " things in front)");
    }
    const auto& item = found[static_cast<std::size_t>(nth - 1)];
    if (!item.tap()) return fail(std::string(platform::kindName(item.kind)) + " \"" + platform::escapeText(item.text) + "\" does not take the tap");
    return settled();
}

StepResult typeStep(const Step& step) {
    auto field = platform::focusedField();
    if (!field) return fail("no field is being edited on " + frontName() + " (tap one first)");
    // A keyboard sends one key at a time and the app runs between keys.
    for (std::size_t at = 0; at < step.rest.size();) {
        std::size_t len = 1;
        while (at + len < step.rest.size() && (static_cast<unsigned char>(step.rest[at + len]) & 0xC0) == 0x80) ++len;
        field->simulateTyping(step.rest.substr(at, len));
        at += len;
        platform::RunLoop::main().runUntilIdle();
    }
    return settled();
}

// As a person selects all in the field and deletes it: one change the
// field's delegate may refuse.
StepResult clearStep(const Step&) {
    auto field = platform::focusedField();
    if (!field) return fail("no field is being edited on " + frontName() + " (tap one first)");
    if (field->text().empty()) return settled();
    auto delegate = field->delegate();
    if (delegate && !delegate->shouldChangeCharacters(*field, 0, field->text().size(), "")) return settled();
    field->setText("");
    field->sendActions(platform::ControlEvent::EditingChanged);
    return settled();
}

StepResult enterStep(const Step&) {
    auto field = platform::focusedField();
    if (!field) return fail("no field is being edited on " + frontName());
    field->simulateReturn();
    return settled();
}

// What a person means by going back, nearest first: the popup in front; the
// screen's own Back button or the bar's back (inside a popover too); outside
// a popover (a panel closes whole); the web page before this one in its view;
// a presented screen.
StepResult backStep(const Step&) {
    if (auto popups = platform::Popup::visiblePopups(); !popups.empty()) {
        popups.back()->dismiss(true);
        return settled();
    }
    for (const auto& item : platform::frontItems()) {
        const bool own = item.kind == platform::ScreenItem::Kind::Button && lowercaseString(trimWhitespace(item.text)) == "back";
        if ((own || (item.kind == platform::ScreenItem::Kind::BarButton && item.text == "back")) && item.tap && item.tap())
            return settled();
    }
    if (auto popovers = platform::PopoverController::visiblePopovers(); !popovers.empty()) {
        popovers.back()->simulateTapOutside();
        return settled();
    }
    if (auto web = findFirst<platform::WebView>(frontView()); web && web->canGoBack() && web->goBack()) return settled();
    auto front = platform::frontScreen();
    if (front && front->presentingViewController()) {
        front->presentingViewController()->dismissViewController(true);
        return settled();
    }
    return fail("nothing to go back from on " + frontName());
}

// What "scroll [up|down] [TEXT]" names: the way ("end" for none) and the
// text the finger is put on (none: the first list in front).
struct ScrollTarget {
    std::string way = "end";
    std::string text;
};

ScrollTarget scrollTarget(const Step& step) {
    ScrollTarget t;
    t.text = step.rest;
    if (step.words.size() > 1) {
        const std::string first = lowercaseString(step.words[1]);
        if (first == "up" || first == "down") {
            t.way = first;
            t.text = trimWhitespace(step.rest.substr(step.words[1].size()));
        }
    }
    if (t.text.size() >= 2 && t.text.front() == '"' && t.text.back() == '"') t.text = t.text.substr(1, t.text.size() - 2);
    return t;
}

// "scroll" to the end of the list, "scroll up" back to its top, "scroll down"
// one screen further as a finger's swipe; with a text, the list under it.
StepResult scrollStep(const Step& step) {
    const ScrollTarget target = scrollTarget(step);
    auto scroll = platform::frontScrollView(false, target.text);
    if (!scroll)
        return fail(target.text.empty() ? "no list or grid to scroll on " + frontName()
                                        : "no list or grid in sight shows \"" + platform::escapeText(target.text) + "\" on " +
                                              frontName());
    const auto inset = scroll->contentInset();
    const double top = -inset.top;
    const double end = std::max(top, scroll->contentSize().height - scroll->bounds().height);
    const double at = scroll->contentOffset().y;
    double y = target.way == "up" ? top : end;
    if (target.way == "down") {
        if (at >= end - 0.5)
            return fail((target.text.empty() ? "the list" : "the list that shows \"" + platform::escapeText(target.text) + "\"") +
                        " on " + frontName() + " is already at its end");
        y = std::min(end, at + std::max(1.0, scroll->bounds().height - inset.top - inset.bottom));
    }
    scroll->simulateScroll({scroll->contentOffset().x, y});
    return settled();
}

// "swipe left|right [TEXT]": the way, and the text the finger is put on
// (none: the first pager or strip in front).
std::string swipeText(const Step& step) {
    if (step.words.size() < 2) return {};
    std::string text = trimWhitespace(step.rest.substr(step.words[1].size()));
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    return text;
}

StepResult swipeStep(const Step& step) {
    const std::string way = step.words.size() > 1 ? lowercaseString(step.words[1]) : "";
    if (way != "left" && way != "right") return fail("swipe left or swipe right");
    const std::string text = swipeText(step);
    auto scroll = platform::frontScrollView(true, text);
    if (!scroll)
        return fail(text.empty() ? "no pager or strip to swipe on " + frontName()
                                 : "no pager or strip in sight shows \"" + platform::escapeText(text) + "\" on " +
                                       frontName());
    double page = scroll->bounds().width > 0 ? scroll->bounds().width : 1;
    double last = std::max(0.0, scroll->contentSize().width - page);
    double x = scroll->contentOffset().x + (way == "left" ? page : -page);
    x = std::clamp(x, 0.0, last);
    if (x == scroll->contentOffset().x) return fail("the pager on " + frontName() + " is already at its " + (way == "left" ? "end" : "start"));
    scroll->simulateScroll({x, scroll->contentOffset().y});
    return settled();
}

StepResult rotateStep(const Step& step) {
    const std::string to = step.words.size() > 1 ? lowercaseString(step.words[1]) : "";
    if (to != "portrait" && to != "landscape") return fail("rotate portrait or rotate landscape");
    platform::Device::current().setOrientation(to == "portrait" ? platform::Orientation::Portrait
                                                                : platform::Orientation::LandscapeLeft);
    return settled();
}

StepResult pullStep(const Step&) {
    auto control = findFirst<platform::RefreshControl>(frontView());
    if (!control) return fail("nothing to pull to refresh on " + frontName());
    if (!control->simulatePull()) return fail("the list on " + frontName() + " is already refreshing");
    return settled();
}

// Only a row a person can see is touched: a hidden or flattened row is none.
// A row out of sight is scrolled to first, as a finger would.
bool tapShownRow(platform::TableView& table, const platform::IndexPath& ip) {
    const auto inSight = table.indexPathsForVisibleRows();
    if (std::find(inSight.begin(), inSight.end(), ip) == inSight.end() && ip.section >= 0 &&
        ip.section < table.numberOfSections() && ip.row >= 0 && ip.row < table.numberOfRows(ip.section))
        table.scrollToRow(ip, platform::ScrollPosition::None, false);
    auto cell = table.cellForRow(ip);
    if (!cell || cell->isHidden() || cell->alpha() < 0.01 || table.rectForRow(ip).height <= 0) return false;
    return table.simulateTapOnRow(ip);
}

StepResult tabStep(const Step& step) {
    auto app = AppDelegate::sharedInstance();
    if (step.words.size() < 2) return fail("tab needs an index or a name");
    static const char* names[] = {"shop", "watch", "arcade", "bag", "account"};
    auto index = number(step.words[1]);
    for (std::size_t i = 0; !index && i < 5; ++i)
        if (lowercaseString(step.words[1]) == names[i]) index = static_cast<long>(i);
    if (!index || *index > 4) return fail("no tab " + step.words[1] + " (0-4 or SHOP, WATCH, ARCADE, BAG, ACCOUNT)");
    if (!app->mTabBarController()->simulateTabTap(static_cast<std::size_t>(*index)))
        return fail("the tab bar does not take the tap");
    return settled();
}

// "menu tab N|NAME" picks a vertical tab of the open side menu; "menu row N
// [SECTION]" taps a row of the menu shown beside the tabs.
StepResult menuRowStep(AppDelegate& app, const std::vector<std::string>& w) {
    auto reveal = app.slidemenuViewController();
    auto menu = reveal ? std::dynamic_pointer_cast<MenuViewController>(reveal->rightViewController()) : nullptr;
    if (!menu || reveal->frontViewPosition() >= platform::FrontViewPosition::Left) return fail("the side menu is not open");
    if (w.size() < 3) return fail("menu " + w[1] + " needs a number");
    std::shared_ptr<platform::TableView> table;
    auto index = number(w[2]);
    if (lowercaseString(w[1]) == "tab") {
        table = menu->tabBar();
        if (!index && table) {
            for (long r = 0; r < table->numberOfRows(0); ++r) {
                auto cell = table->cellForRow(platform::IndexPath::forRow(r, 0));
                if (cell && lowercaseString(cell->textLabel()->text()) == lowercaseString(w[2])) index = r;
            }
        }
    } else {
        auto shown = menu->selectedViewController();
        table = shown ? findFirst<platform::TableView>(shown->view()) : nullptr;
    }
    auto section = w.size() > 3 ? number(w[3]) : std::optional<long>(0);
    if (!table) return fail("no menu table");
    if (!index || !section) return fail("no such menu entry: " + w[2]);
    if (!tapShownRow(*table, platform::IndexPath::forRow(*index, *section))) return fail("no menu row " + w[2] + " to tap");
    return settled();
}

StepResult menuStep(const Step& step) {
    auto app = AppDelegate::sharedInstance();
    auto reveal = app->slidemenuViewController();
    bool open = reveal->frontViewPosition() < platform::FrontViewPosition::Left;
    const std::string want = step.words.size() > 1 ? lowercaseString(step.words[1]) : "toggle";
    if (want == "tab" || want == "row") return menuRowStep(*app, step.words);
    if (want != "open" && want != "close" && want != "toggle") return fail("menu open, close, toggle, tab or row");
    if ((want == "open" && !open) || (want == "close" && open) || want == "toggle") reveal->rightRevealToggle(true);
    return settled();
}

StepResult rowStep(const Step& step) {
    const auto& w = step.words;
    auto row = w.size() > 1 ? number(w[1]) : std::nullopt;
    auto section = w.size() > 2 ? number(w[2]) : std::optional<long>(0);
    if (!row || !section) return fail("row needs a row number and an optional section");
    auto table = findFirst<platform::TableView>(frontView());
    if (!table) return fail("no table on " + frontName());
    if (!tapShownRow(*table, platform::IndexPath::forRow(*row, *section))) return fail("no row " + w[1] + " to tap on " + frontName());
    return settled();
}

StepResult linksStep(const Step& step) {
    auto web = findFirst<platform::WebView>(frontView());
    // Listing only looks: the page behind a popover that holds none is read.
    if (!web && lowercaseString(step.words[0]) == "links")
        if (auto front = platform::frontScreen(); front && front->isViewLoaded()) web = findFirst<platform::WebView>(front->view());
    if (!web) return fail("no web page on " + frontName());
    if (lowercaseString(step.words[0]) == "links") {
        printLinks(*web);
        StepResult r;
        r.dump = false;
        return r;
    }
    auto index = step.words.size() > 1 ? number(step.words[1]) : std::nullopt;
    if (!index || *index >= static_cast<long>(web->pageLinks().size()))
        return fail("no link " + (step.words.size() > 1 ? step.words[1] : std::string("(none given)")) + " on " +
                    platform::escapeText(web->currentURL()));
    if (!web->receivesTouches())
        return fail("link " + step.words[1] + " on " + platform::escapeText(web->currentURL()) + " does not take the tap");
    // A command link is refused as a load once the page has carried it out.
    web->followLink(static_cast<std::size_t>(*index));
    return settled();
}

StepResult openStep(const Step& step) {
    if (step.words.size() < 2) return fail("open needs a URL");
    platform::Application::shared().simulateOpenURL(step.words[1]);
    return settled();
}

// The older account screens, which no screen of the tablet leads to: the
// sign-in through its opener (its password and e-mail modes lead to the
// change screens after a sign-in), the security settings pushed on ACCOUNT.
StepResult olderStep(const Step& step) {
    const std::string which = step.words.size() == 2 ? lowercaseString(step.words[1]) : "";
    if (which == "signin") {
        NativeAccountHelper::loginviewWithPop(true, false, false, true, Value());
    } else if (which == "password" || which == "email") {
        NativeAccountHelper::loginviewWithPop(true, which == "email", which == "password", false, Value());
    } else if (which == "security") {
        auto tabs = AppDelegate::sharedInstance()->mTabBarController();
        tabs->setSelectedIndex(AppDelegate::kAccountTab);
        auto nav = std::dynamic_pointer_cast<platform::NavigationController>(tabs->selectedViewController());
        if (!nav) return fail("no ACCOUNT stack");
        nav->popToRootViewController(false);
        nav->pushViewController(std::make_shared<SecuritySettingsViewController>(), true);
    } else {
        return fail("older signin|password|email|security");
    }
    return settled();
}

// "wait TEXT": until the screen shows TEXT (a page, an answer) or the limit passes.
StepResult waitForText(const Step& step) {
    std::string text = step.rest;
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    auto shows = [&] { return platform::describeScreen().find(text) != std::string::npos; };
    if (!platform::RunLoop::main().runUntil(shows, kWaitLimit))
        return fail("waited " + platform::formatDouble(kWaitLimit) + " s and \"" + platform::escapeText(text) +
                    "\" is not on the screen (" + frontName() + " in front)");
    return settled();
}

// Seconds as a person writes them ("5", "0.5", "-5"); none for anything else.
std::optional<double> seconds(const std::string& text) {
    std::size_t i = text.size() > 1 && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    std::size_t digits = 0, points = 0;
    for (std::size_t j = i; j < text.size(); ++j) {
        if (std::isdigit(static_cast<unsigned char>(text[j]))) ++digits;
        else if (text[j] == '.' && ++points == 1) continue;
        else return std::nullopt;
    }
    if (digits == 0 || digits > 9) return std::nullopt;
    return std::strtod(text.c_str(), nullptr);
}

// "wait N" runs the app on for N seconds; anything else (a quoted number
// too) is a text to wait for.
StepResult waitStep(const Step& step) {
    if (step.rest.empty()) {
        platform::RunLoop::main().runFor(1.0);
        return StepResult{};
    }
    auto n = seconds(step.rest);
    if (!n) return waitForText(step);
    if (*n < 0) return fail("wait " + step.rest + ": seconds cannot be negative");
    platform::RunLoop::main().runFor(std::min(*n, 3600.0));
    return StepResult{};
}

StepResult dumpStep(const Step&) { return StepResult{}; }

// The analytics traffic recorded since the last "tags".
StepResult tagsStep(const Step&) {
    static const std::set<std::string> analytics = {"tagmanager", "analytics", "marketing", "collector", "metrics", "pixel"};
    static std::size_t cursor = 0;
    std::string text;
    std::size_t shown = 0;
    for (const auto& record : platform::ServiceRecorder::recordsSince(cursor)) {
        const std::string service = record.objectOrNilForKey("service").asString();
        if (!analytics.count(service)) continue;
        ++shown;
        text += "  " + service + " " + platform::escapeText(record.objectOrNilForKey("operation").asString());
        const Value details = record.objectOrNilForKey("details");
        if (!details.isNil()) text += " " + platform::ServiceRecorder::jsonLine(details);
        text += "\n";
    }
    text = "tags since the last tags: " + std::to_string(shown) + "\n" + text;
    std::fwrite(text.data(), 1, text.size(), stdout);
    StepResult r;
    r.dump = false;
    return r;
}

StepResult quitStep(const Step&) {
    StepResult r;
    r.quit = true;
    r.dump = false;
    return r;
}

// Whether the step's finger lands in the popover in front, not beside it.
bool landsInPopover(const Step& step, const std::string& verb) {
    if (verb == "tap") {
        const TapTarget target = tapTarget(step);
        if (!target.error.empty() || !platform::matchItems(platform::frontItems(), target.text).empty()) return true;
        if (!target.counted && lowercaseString(target.text) == "outside") return false;
        // A name found nowhere touches nothing: the popover stays.
        return platform::matchItems(platform::frontItems(true), target.text).empty();
    }
    if (verb == "scroll") return platform::frontScrollView(false, scrollTarget(step).text) != nullptr;
    if (verb == "swipe") return platform::frontScrollView(true, swipeText(step)) != nullptr;
    if (verb == "pull") return findFirst<platform::RefreshControl>(frontView()) != nullptr;
    if (verb == "row") return findFirst<platform::TableView>(frontView()) != nullptr;
    if (verb == "link") return findFirst<platform::WebView>(frontView()) != nullptr;
    return false; // the tab bar, the side menu's button
}

// A tap outside the popovers: each closes, the one in front first.
std::optional<std::string> closePopovers() {
    for (auto popovers = platform::PopoverController::visiblePopovers(); !popovers.empty();
         popovers = platform::PopoverController::visiblePopovers()) {
        const std::string name = frontName();
        if (!popovers.back()->simulateTapOutside()) return name + " stays up on a tap outside it";
    }
    settle(kStepLimit, nullptr);
    return std::nullopt;
}

struct Verb {
    const char* name;
    const char* arguments;
    const char* help;
    StepResult (*run)(const Step&);
};

StepResult payStep(const Step& step) {
    if (auto error = paymentsteps::run(std::vector<std::string>(step.words.begin() + 1, step.words.end()))) return fail(*error);
    return settled();
}

// The one table of steps: the step reader and the help both use it.
const std::vector<Verb>& verbs() {
    static const std::vector<Verb> table = {
        {"tap", "TEXT [N]", "taps the N-th (from 1) visible control in front whose text or label matches: a button, row, cell, card, bar button (logo, search, inbox, menu, back), tab, segment, link, alert button or a letter of a list's index (index S); tap outside taps the screen's empty space beside its fields", tapStep},
        {"type", "TEXT", "types into the field being edited, one key at a time (tap a field first)", typeStep},
        {"enter", "", "presses the return key of the field being edited", enterStep},
        {"clear", "", "empties the field being edited (selects all its text and deletes it)", clearStep},
        {"back", "", "goes back: closes the popup, presses the screen's own Back or the bar's back, closes a panel, goes to the web page before, or closes the presented screen", backStep},
        {"scroll", "[up|down] [TEXT]", "scrolls the front list or grid to its end, with up back to its top, with down one screen further (a finger's swipe); with TEXT the innermost list in sight that shows it (a list inside a page's cell: scroll down Departments)", scrollStep},
        {"swipe", "left|right [TEXT]", "turns the front pager or strip a page on (with TEXT, the one in sight that shows it)", swipeStep},
        {"rotate", "portrait|landscape", "turns the tablet", rotateStep},
        {"pay", "contact [us|ny|canada] | authorize [declined] | close", "on the payment sheet: picks a shipping contact, pays with a sample card (or one the site declines), closes the sheet", payStep},
        {"pull", "", "pulls the front list down to refresh it", pullStep},
        {"tab", "N|NAME", "taps a tab (0-4 or SHOP, WATCH, ARCADE, BAG, ACCOUNT)", tabStep},
        {"menu", "open|close|toggle", "the side-menu button; menu tab N|NAME and menu row N [SECTION] tap inside the open menu", menuStep},
        {"row", "N [SECTION]", "taps a row of the table in front by its number (a row out of sight is scrolled into sight first)", rowStep},
        {"links", "", "lists the links of the web page in front", linksStep},
        {"link", "N", "follows a link of the web page in front by its number", linksStep},
        {"open", "URL", "another app opens a URL (a deep link)", openStep},
        {"older", "signin|password|email|security", "opens an older account screen on ACCOUNT (no screen leads there): the sign-in, the sign-in that leads to the change-password or change-e-mail form, or the security settings", olderStep},
        {"wait", "SECONDS|TEXT", "lets the app run on for SECONDS (up to 3600), or runs it until TEXT shows on the screen, up to a minute (a page, an answer, a screen's class name); a text that is a number goes in quotes: wait \"5\"", waitStep},
        {"dump", "", "prints the screen", dumpStep},
        {"tags", "", "prints the analytics sent since the last tags: data-layer pushes, marketing events, analytics hits, collector, metrics and pixel requests", tagsStep},
        {"quit", "", "ends the run", quitStep},
    };
    return table;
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

// Lines from standard input (a terminal, a pipe or a file), read on a thread
// of their own so that the app keeps running while a person thinks.
class LineReader {
public:
    LineReader() {
        auto reader = platform::startThread("the step reader's thread", [this] {
            for (std::string line; std::getline(std::cin, line);) {
                std::lock_guard<std::mutex> lock(mutex_);
                lines_.push_back(line);
            }
            ended_.store(true);
        });
        // Without a thread the steps are read on the main thread: the app
        // stands still while it waits for a line, but the run goes on.
        if (reader) reader->detach();
        threaded_ = reader.has_value();
    }
    // Runs the app until a line arrives; none at the end of the input.
    std::optional<std::string> next() {
        if (!threaded_) {
            std::string line;
            if (std::getline(std::cin, line)) return line;
            return std::nullopt;
        }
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
    bool threaded_ = false;
    std::mutex mutex_;
    std::deque<std::string> lines_;
    std::atomic<bool> ended_{false};
};

} // namespace

bool settle(double limitSeconds, std::string* note) {
    auto& loop = platform::RunLoop::main();
    const double startLoop = loop.now();
    const auto startReal = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - startReal).count();
        return std::max(real, loop.now() - startLoop);
    };
    auto idle = [] { return busyWith().empty(); };
    while (true) {
        loop.runUntilIdle();
        if (idle()) return true;
        if (elapsed() >= limitSeconds) break;
        if (loop.clockKind() == platform::RunLoop::ClockKind::Virtual) {
            // Background work finishes in real time; timers move on the loop's clock.
            if (!loop.runUntil(idle, 0.02) && platform::WorkQueue::outstandingEverywhere() == 0) loop.advanceBy(0.05);
        } else {
            loop.runUntil(idle, std::min(0.25, limitSeconds - elapsed()));
        }
    }
    if (note) *note = "the step limit of " + platform::formatDouble(limitSeconds) + " s cut the wait short: still " + busyWith();
    return false;
}

std::string stepHelp() {
    std::string out;
    for (const auto& v : verbs()) {
        std::string head = std::string(v.name) + (*v.arguments ? std::string(" ") + v.arguments : "");
        head.resize(std::max<std::size_t>(head.size() + 2, 26), ' ');
        out += "  " + head + v.help + "\n";
    }
    out += "While a popover is up, a step whose finger lands outside it (tab, menu, a tap on something it does not show, a\n"
           "scroll, swipe, pull, row or link it holds nothing for) first closes it, as a tap outside does on the tablet.\n"
           "The payment sheet covers the screen: while it is in front only pay steps reach it (looking, waiting, rotate\n"
           "and open go on).\n";
    return out;
}

namespace {

// The step as the dump's heading says it: what is typed into a secure field
// is masked as the field shows it, so a password never reaches the output.
std::string stepHeading(const std::string& raw) {
    const std::string line = trimWhitespace(raw);
    const auto verbEnd = line.find_first_of(" \t");
    if (verbEnd == std::string::npos || lowercaseString(line.substr(0, verbEnd)) != "type") return line;
    auto field = platform::focusedField();
    if (!field || !field->isSecureTextEntry()) return line;
    return line.substr(0, verbEnd) + " " + std::string(trimWhitespace(line.substr(verbEnd)).size(), '*');
}

} // namespace

StepResult runStep(const std::string& raw) {
    std::string line = trimWhitespace(raw);
    if (line.empty() || line.front() == '#') {
        StepResult r;
        r.dump = false;
        return r;
    }
    Step step;
    step.words = words(line);
    auto verbEnd = line.find_first_of(" \t");
    step.rest = verbEnd == std::string::npos ? "" : trimWhitespace(line.substr(verbEnd));
    const std::string verb = lowercaseString(step.words[0]);
    if (!AppDelegate::sharedInstance()) return fail("the app has not launched");
    // An alert takes every touch until it is answered: a finger reaches
    // nothing behind it, as tap finds only the alert's buttons.
    static const std::set<std::string> touchesBehind = {"type", "enter", "clear", "back", "scroll", "swipe", "pull",
                                                        "tab", "menu", "row", "link", "pay"};
    if (auto alert = platform::AlertCenter::shared().top(); alert && touchesBehind.count(verb)) {
        const auto buttons = alert->buttonTitles();
        std::string names;
        for (std::size_t i = 0; i < buttons.size(); ++i) names += (i ? ", \"" : "\"") + platform::escapeText(buttons[i]) + "\"";
        return fail("nothing to " + verb + " on " + frontName() + " (answer it first: " +
                    (names.empty() ? std::string("it has no buttons") : "tap " + names) + ")");
    }
    // The payment sheet covers the screen until it is closed: only its own
    // steps reach it, and nothing behind it (not the tab bar) takes a finger.
    static const std::set<std::string> notOnTheSheet = {"tap", "type", "enter", "clear", "back", "scroll", "swipe",
                                                        "pull", "tab", "menu", "row", "link", "older"};
    if (notOnTheSheet.count(verb) && paymentsteps::frontSheet())
        return fail("nothing to " + verb + " on the payment sheet (it takes pay contact, pay authorize and pay close)");
    // A popover takes the touches that land in it; a finger anywhere else
    // closes it first, as a tap outside it does on the tablet, and the step
    // goes on with what was behind it. Back has its own way out of a popover;
    // keys (type, enter, clear) touch no spot on the screen.
    static const std::set<std::string> fingers = {"tap", "scroll", "swipe", "pull", "tab", "menu", "row", "link"};
    if (fingers.count(verb) && !platform::PopoverController::visiblePopovers().empty() && !landsInPopover(step, verb))
        if (auto refused = closePopovers()) return fail(*refused);
    for (const auto& v : verbs())
        if (verb == v.name) return v.run(step);
    if (verb == "exit") return quitStep(step);
    if (verb == "url") return openStep(step);
    return fail("unknown step \"" + platform::escapeText(step.words[0]) + "\" (kvt-tablet --help lists the steps)");
}

int run(const Options& given) {
    Value options;
    std::string error;
    if (!given.url.empty()) options = launchOptions("--url", given.url, error);
    if (!given.universalLink.empty()) options = launchOptions("--universal-link", given.universalLink, error);
    if (!given.notification.empty()) options = launchOptions("--notification", given.notification, error);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    std::vector<std::string> script;
    if (!given.script.empty()) {
        std::ifstream in(given.script);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", given.script.c_str());
            return 2;
        }
        for (std::string line; std::getline(in, line);) script.push_back(line);
    }
    if (!given.journal.empty() && !platform::ServiceRecorder::setJournalFile(given.journal)) {
        std::fprintf(stderr, "cannot write %s\n", given.journal.c_str());
        return 2;
    }

    // Web pages really load, through the transport and its cookie store.
    platform::WebView::setPageLoader(platform::WebView::transportPageLoader());
    auto app = std::make_shared<AppDelegate>();
    platform::Application::shared().launch(app, options);
    std::printf("kvt-tablet %s (%s) against %s\n", platform::Bundle::shortVersion().c_str(),
                platform::Bundle::version().c_str(), URLManager::sharedInstance().apiserver().value_or("(no server)").c_str());

    // The start-up: until the home page is there (or could not be) and the app is idle.
    auto home = app->mLayoutViewController();
    platform::RunLoop::main().runUntil([&] { return home->pageLayout() || home->isShowingError(); }, kStartUpLimit);
    std::string note;
    settle(kStartUpLimit, &note);
    if (!note.empty()) std::printf("(%s)\n", note.c_str());
    dump("after start-up");

    int status = 0;
    auto perform = [&](const std::string& line) {
        const std::string heading = stepHeading(line);
        StepResult r = runStep(line);
        if (!r.ok) {
            std::string text = "! " + r.message + "\n";
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fflush(stdout);
            status = 1;
        }
        if (!r.note.empty()) std::printf("(%s)\n", r.note.c_str());
        if (r.dump) dump(heading);
        return !r.quit;
    };
    if (!given.script.empty()) {
        for (const auto& line : script)
            if (!perform(line)) break;
    } else {
        bool terminal = ::isatty(STDIN_FILENO);
        LineReader reader;
        if (terminal) std::printf("steps (kvt-tablet --help says more):\n%s", stepHelp().c_str());
        while (true) {
            if (terminal) {
                std::printf("> ");
                std::fflush(stdout);
            }
            auto line = reader.next();
            if (!line || !perform(*line)) break;
        }
    }

    // The main loop no longer turns, so no answer will be read.
    RunEnd().finish();
    // The app goes before the process-wide objects it uses do.
    app.reset();
    home.reset();
    platform::Application::shared().reset();
    platform::ServiceRecorder::setJournalFile({});
    return status;
}

} // namespace appmode
