/*
 * Writes the screens and overlays of the app as indented text, one line per item. Dumper walks the
 * controller tree: controller() picks a branch by the kind of container, content() lists what a
 * screen on show reads, and extras() and presented() follow children, overlays and presented
 * screens. The onShow flag travels down the walk, so a screen that is covered or not selected is
 * named without its content. describeWindow() adds the alerts, popups, popovers, spinner and
 * keyboard after the tree.
 */
#include "Platform/UI/ScreenDump.h"

#include <algorithm>
#include <sstream>

#include "Platform/Core/Value.h"
#include "Platform/UI/Alerts.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/FrontScreen.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Overlays.h"
#include "Platform/UI/RevealViewController.h"
#include "Platform/UI/TabBarController.h"
#include "Platform/UI/WebView.h"
#include "Platform/UI/Window.h"

namespace platform {

namespace {

std::string inQuotes(const std::string& s) { return "\"" + escapeText(s) + "\""; }

std::string number(double d) { return formatDouble(d); }

// The first web view among the screen's own views (not inside another screen's).
std::shared_ptr<WebView> findWebView(const std::shared_ptr<View>& view, const ViewController& owner) {
    for (const auto& sub : view->subviews()) {
        auto vc = sub->viewController();
        // A view that belongs to another controller is skipped with all it holds, so a child
        // screen's web view isn't credited to the owner.
        if (vc && vc.get() != &owner) continue;
        if (auto web = std::dynamic_pointer_cast<WebView>(sub)) return web;
        // Depth first: a web view deep in an earlier subview wins over one that is a later
        // sibling.
        if (auto web = findWebView(sub, owner)) return web;
    }
    return nullptr;
}

// Whether a person could see the view: it and every view around it shown.
bool shownInWindow(const std::shared_ptr<View>& view) {
    // Climbs to the top of the chain and doesn't ask whether that is a window; extras() checks the
    // window itself.
    for (auto v = view; v; v = v->superview())
        if (!v->isShown()) return false;
    return true;
}

// Screens whose views were laid over this screen's view without being its
// children (a popup screen put on top of the visible screen); a hidden view
// and what it holds are no such screens, as a person sees none of them.
void findOverlays(const std::shared_ptr<View>& view, const ViewController& owner,
                  std::vector<std::shared_ptr<ViewController>>& out) {
    for (const auto& sub : view->subviews()) {
        if (!sub->isShown()) continue;
        auto vc = sub->viewController();
        if (vc && vc.get() != &owner) {
            // A view of another controller is where the search stops. Children and the presented
            // screen are left out here because extras() and presented() list them, and they would
            // otherwise appear twice.
            auto& children = owner.childViewControllers();
            bool child = std::find(children.begin(), children.end(), vc) != children.end();
            if (!child && vc != owner.presentedViewController()) out.push_back(vc);
            continue;
        }
        findOverlays(sub, owner, out);
    }
}

// Collects the text in `out` as it walks. Each method takes the depth at which its own first line
// goes and passes a greater one for what lies below.
class Dumper {
public:
    std::ostringstream out;

    // Two spaces for each level, so depth 3 is indented by six. The depth must not be negative, as
    // the cast would turn it into a huge count.
    void line(int depth, const std::string& text) { out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << text << "\n"; }

    // The one-line name of a screen: its class, then the title, dump name and web address where
    // there are any. The title of the navigation item stands in when the controller has none of
    // its own.
    std::string label(const ViewController& vc) {
        std::string s = vc.className();
        std::string title = vc.title().empty() ? vc.navigationItem().title() : vc.title();
        if (!title.empty()) s += " " + inQuotes(title);
        std::string name = vc.screenNameForDump();
        if (!name.empty()) s += " screen=" + inQuotes(name);
        if (vc.isViewLoaded()) {
            // shared_from_this() on a const controller gives a pointer to const, while
            // findWebView() needs the view itself; nothing is changed through the cast.
            auto self = std::const_pointer_cast<ViewController>(vc.shared_from_this());
            if (auto web = findWebView(self->view(), vc)) {
                s += " url=" + (web->currentURL().empty() ? std::string("(none)") : escapeText(web->currentURL()));
                if (web->isLoading()) s += " (loading)";
            }
            if (!self->view()->isUserInteractionEnabled()) s += " [touches off]";
        }
        return s;
    }

    // What a person reads on a screen that is on show.
    void content(const ViewController& vc, int depth) {
        // Texts go through escapeText() before they are written, here without quotes, elsewhere by
        // way of inQuotes().
        if (std::string note = vc.noteForDump(); !note.empty()) line(depth, "(" + escapeText(note) + ")");
        const auto items = readScreen(vc);
        for (std::size_t i = 0; i < items.size(); ++i) {
            const auto& item = items[i];
            if (item.kind == ScreenItem::Kind::Link) continue; // the "links" step lists them
            if (item.kind == ScreenItem::Kind::Index) { // the titles down the side, on one line
                std::string s = "index";
                // Takes the whole run of neighbouring index items: "A", "B" and "C" become the
                // single line: index "A" "B" "C".
                for (; i < items.size() && items[i].kind == ScreenItem::Kind::Index; ++i) s += " " + inQuotes(items[i].text);
                // The inner loop stops one past the run, and the outer loop steps on again, so
                // without this the item after the index would be lost.
                --i;
                line(depth + item.depth, s);
                continue;
            }
            std::string s = kindName(item.kind);
            if (item.kind != ScreenItem::Kind::Note || !item.text.empty()) s += " " + inQuotes(item.text);
            // Replaces what was built so far: a note is just its text in parentheses, without a
            // kind name. Progress on the next line keeps the name but drops the quotes.
            if (item.kind == ScreenItem::Kind::Note) s = "(" + escapeText(item.text) + ")";
            if (item.kind == ScreenItem::Kind::Progress) s = std::string(kindName(item.kind)) + " " + escapeText(item.text);
            // A switch says "on" or "off" in either state; other kinds are marked only when
            // selected.
            if (item.selected) s += item.kind == ScreenItem::Kind::Switch ? " on" : " [selected]";
            else if (item.kind == ScreenItem::Kind::Switch) s += " off";
            if (!item.enabled) s += " [disabled]";
            line(depth + item.depth, s);
        }
    }

    // Writes one controller and all below it. The three container branches end at the shared
    // presented() call, while a plain screen returns early because extras() has already made that
    // call.
    void controller(const ViewController& vc, int depth, bool onShow = true) {
        if (auto reveal = dynamic_cast<const RevealViewController*>(&vc)) {
            line(depth, vc.className() + " front=" + frontViewPositionName(reveal->frontViewPosition()) +
                            " rightRevealWidth=" + number(reveal->rightViewRevealWidth()));
            bool shown = reveal->frontViewPosition() < FrontViewPosition::Left;
            if (auto front = reveal->frontViewController()) controller(*front, depth + 1, onShow);
            if (auto right = reveal->rightViewController()) {
                line(depth + 1, std::string("right panel (") + (shown ? "shown" : "hidden") + "):");
                controller(*right, depth + 2, onShow && shown);
            }
            if (auto rear = reveal->rearViewController()) {
                line(depth + 1, "rear panel:");
                // The rear panel is passed as not on show, so its screens are named without their
                // content.
                controller(*rear, depth + 2, false);
            }
        } else if (auto tabs = dynamic_cast<const TabBarController*>(&vc)) {
            // Without a selection kNotFound is written as "none" rather than as a number.
            std::string head = vc.className() + " selected=" +
                               (tabs->selectedIndex() == TabBarController::kNotFound ? std::string("none")
                                                                                   : std::to_string(tabs->selectedIndex()));
            line(depth, head);
            const auto& list = tabs->viewControllers();
            for (std::size_t i = 0; i < list.size(); ++i) {
                auto item = list[i]->tabBarItem();
                std::string t = "tab " + std::to_string(i) + " " + inQuotes(item->title());
                if (i == tabs->selectedIndex()) t += " [selected]";
                if (item->badgeValue()) t += " badge=" + *item->badgeValue();
                line(depth + 1, t);
                // Each tab's tree is listed, but only the selected one can show content.
                controller(*list[i], depth + 2, onShow && i == tabs->selectedIndex());
            }
        } else if (auto nav = dynamic_cast<const NavigationController*>(&vc)) {
            line(depth, vc.className() + (nav->isNavigationBarHidden() ? " (bar hidden)" : ""));
            const auto& stack = nav->viewControllers();
            for (std::size_t i = 0; i < stack.size(); ++i) {
                // The whole stack is listed from the bottom up, numbered from 1, while tabs count
                // from 0. In a stack of two, the screen marked "2." is the one that can show
                // content.
                bool top = i + 1 == stack.size();
                line(depth + 1, std::to_string(i + 1) + ". " + label(*stack[i]));
                // A presented screen covers the stack, whether the navigation controller or the
                // top screen presents it, so the content is left out then.
                if (onShow && top && !nav->presentedViewController() && !stack[i]->presentedViewController()) content(*stack[i], depth + 2);
                extras(*stack[i], depth + 2, onShow && top);
            }
        } else {
            line(depth, label(vc));
            if (onShow && !vc.presentedViewController()) content(vc, depth + 1);
            extras(vc, depth + 1, onShow);
            return;
        }
        presented(vc, depth + 1);
    }

    // Children of a plain screen, screens laid over it, what it presents.
    void extras(const ViewController& vc, int depth, bool onShow) {
        // For a container this method goes straight on to what it presents.
        bool container = dynamic_cast<const NavigationController*>(&vc) || dynamic_cast<const TabBarController*>(&vc) ||
                         dynamic_cast<const RevealViewController*>(&vc);
        if (!container) {
            for (const auto& child : vc.childViewControllers()) {
                // A child whose view isn't in a window is still listed, but not as on show. One
                // that is in a window yet hidden, itself or by a view around it, is left out
                // altogether.
                const bool inWindow = child->isViewLoaded() && child->view()->window();
                if (inWindow && !shownInWindow(child->view())) continue; // hidden: nothing of it is seen
                controller(*child, depth, onShow && inWindow && !vc.presentedViewController());
            }
            if (vc.isViewLoaded()) {
                std::vector<std::shared_ptr<ViewController>> overlays;
                auto self = std::const_pointer_cast<ViewController>(vc.shared_from_this());
                findOverlays(self->view(), vc, overlays);
                for (const auto& o : overlays) {
                    line(depth, "over it:");
                    controller(*o, depth + 1, onShow);
                }
            }
        }
        presented(vc, depth);
    }

    void presented(const ViewController& vc, int depth) {
        auto p = vc.presentedViewController();
        if (!p) return;
        // describeWindow() writes alerts from AlertCenter, so listing this one here would repeat
        // it.
        if (dynamic_cast<const AlertController*>(p.get())) return; // listed with the alerts
        line(depth, "presents:");
        // Goes back through controller() with onShow at its default of true, so a chain of
        // presented screens nests deeper with each step.
        controller(*p, depth + 1);
    }
};

const char* alertKindName(AlertPresentable::Kind k) {
    switch (k) {
    case AlertPresentable::Kind::AlertView: return "Alert";
    case AlertPresentable::Kind::ActionSheet: return "ActionSheet";
    case AlertPresentable::Kind::AlertController: return "AlertController";
    }
    // Reached only for a value outside the enum; the switch names each kind it handles.
    return "Alert";
}

} // namespace

// The given controller is taken as on show, so its content is listed without asking whether it is
// in a window.
std::string describeController(const ViewController& vc) {
    Dumper d;
    d.controller(vc, 0);
    return d.out.str();
}

// Only the size, the visibility and the controller tree come from `window`. The alerts, popups,
// popovers, spinner and keyboard are read from state shared by the app, so they are the same
// whichever window is passed.
std::string describeWindow(const Window& window) {
    Dumper d;
    Rect f = window.frame();
    d.line(0, "Window " + number(f.width) + "x" + number(f.height) + (window.isVisible() ? "" : " (not visible)"));
    if (auto root = window.rootViewController()) d.controller(*root, 1);
    else d.line(1, "(no root screen)");

    for (const auto& alert : AlertCenter::shared().visible()) {
        std::string s = std::string(alertKindName(alert->alertKind())) + " " + inQuotes(alert->alertTitle());
        if (!alert->alertMessage().empty()) s += " " + inQuotes(alert->alertMessage());
        auto buttons = alert->buttonTitles();
        // The number before each title is the button's index from 0, as in [0:Cancel] [1:OK].
        for (std::size_t i = 0; i < buttons.size(); ++i) s += " [" + std::to_string(i) + ":" + escapeText(buttons[i]) + "]";
        d.line(0, s);
    }
    for (const auto& popup : Popup::visiblePopups()) {
        std::string s = "Popup";
        if (auto content = popup->contentView()) {
            s += " " + content->className() + " " + number(content->frame().width) + "x" + number(content->frame().height);
            if (auto vc = content->viewController()) s += " (" + vc->className() + ")";
        }
        // A duration of zero or less adds nothing to the line.
        if (popup->duration() > 0) s += " dismisses after " + number(popup->duration()) + "s";
        d.line(0, s);
        // The popup's items sit one level below its line, and links are left out as they are in
        // content().
        if (auto content = popup->contentView())
            for (const auto& item : readView(content))
                if (item.kind != ScreenItem::Kind::Link) d.line(1 + item.depth, std::string(platform::kindName(item.kind)) + " " + inQuotes(item.text));
    }
    for (const auto& popover : PopoverController::visiblePopovers()) {
        d.line(0, "Popover:");
        if (auto content = popover->contentViewController()) d.controller(*content, 1);
    }
    if (ProgressSpinner::isVisible())
        d.line(0, "Spinner" + (ProgressSpinner::status().empty() ? std::string() : " " + inQuotes(ProgressSpinner::status())));
    if (Responder::isKeyboardVisible()) d.line(0, "Keyboard up");
    return d.out.str();
}

std::string describeScreen() {
    auto window = Application::shared().keyWindow();
    // Ends with a line break like the lines that Dumper writes, so callers get the same form
    // either way.
    if (!window) return "(no window)\n";
    return describeWindow(*window);
}

} // namespace platform
