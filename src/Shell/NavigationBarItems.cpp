/*
 * Builds the bar buttons that screens put in their navigation bars and runs what a tap on them
 * does. The hamburger, search and logo items are each created on first request and handed out
 * again afterwards, so a change to one shows wherever it is used. The hamburger and search items
 * act on a weakly held target, which a screen has to set before a tap has any effect. The inbox
 * item is built afresh on each request, and its tap goes through PushController, while the logo
 * tap drives the tab bar controller itself.
 */
#include "Shell/NavigationBarItems.h"

#include "Analytics/CoreMetrics.h"
#include "Analytics/LocalyticsTagging.h"
#include "Foundation/UIColor+HexString.h"
#include "Foundation/URLManager.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Services/MarketingService.h"
#include "Platform/UI/NavigationController.h"
#include "Shell/AppDelegate.h"
#include "Shell/BaseViewController.h"
#include "Shell/PushController.h"

std::shared_ptr<HamburgerBarButtonItem> HamburgerBarButtonItem::sharedInstance() {
    // The initializer runs once, on the first call. The shared_ptr lives on the heap and is not
    // deleted, so the item stays valid even while other statics are destroyed at exit.
    static auto* instance = [] {
        auto item = std::make_shared<HamburgerBarButtonItem>();
        item->setImageName("reveal-icon");
        item->setAccessibilityLabel("menu");
        item->setStyle(Style::Plain);
        item->setTintColor(UIColor::colorWithHexString("#00a3e0"));
        // The item owns this action, so capturing a strong pointer to it would form a cycle.
        std::weak_ptr<HamburgerBarButtonItem> weak = item;
        item->setAction([weak] {
            // The target is looked up at tap time: the container set last gets the toggle, and if
            // it is gone the tap does nothing.
            if (auto self = weak.lock())
                if (auto reveal = self->target()) reveal->rightRevealToggle(true);
        });
        return new std::shared_ptr<HamburgerBarButtonItem>(item);
    }();
    return *instance;
}

std::shared_ptr<SearchBarButtonItem> SearchBarButtonItem::sharedInstance() {
    static auto* instance = [] {
        auto item = std::make_shared<SearchBarButtonItem>();
        item->setAccessibilityLabel("search");
        std::weak_ptr<SearchBarButtonItem> weak = item;
        item->setAction([weak] {
            // As with the menu button, the screen is resolved when tapped, so an item moved to
            // another bar follows its latest target.
            if (auto self = weak.lock())
                if (auto screen = self->target()) screen->searchBarItemTapped();
        });
        return new std::shared_ptr<SearchBarButtonItem>(item);
    }();
    return *instance;
}

std::shared_ptr<LogoBarButtonItem> LogoBarButtonItem::sharedInstance() {
    static auto* instance = [] {
        auto item = std::make_shared<LogoBarButtonItem>();
        item->setImageName("nav_logo.png");
        item->setAccessibilityLabel("logo");
        item->setStyle(Style::Plain);
        item->setAction([] { LogoBarButtonItem::logoButtonTapped(); });
        return new std::shared_ptr<LogoBarButtonItem>(item);
    }();
    return *instance;
}

void LogoBarButtonItem::logoButtonTapped() {
    // The notification and the link tag go out on each tap, even when the shop tab is already
    // selected; the page view tag further down is sent only when the tab really changes.
    platform::NotificationCenter::defaultCenter().post("DidSelectHomeOnTabBar");
    CoreMetrics::throwManualLinkClickTagForPageID("Header", URLManager::sharedInstance().apiserver(), "Logo", "Global",
                                                  "Header", "Logo");
    auto app = AppDelegate::sharedInstance();
    if (!app) return;
    auto tabs = app->mTabBarController();
    if (!tabs || tabs->selectedIndex() == AppDelegate::kShopTab) return;
    CoreMetrics::throwPageViewTagForPageID("HOME PAGE", "HOME", std::nullopt, std::nullopt);
    auto shop = tabs->viewControllers().empty() ? nullptr : tabs->viewControllers()[AppDelegate::kShopTab];
    // Popped without animation before the tab is selected, so the shop tab comes up already at its
    // root.
    if (auto nav = std::dynamic_pointer_cast<platform::NavigationController>(shop)) nav->popToRootViewController(false);
    tabs->tabBar()->setTintColor(AppDelegate::shopTint());
    app->setMTabBarItemColor(AppDelegate::shopTint());
    tabs->setSelectedIndex(AppDelegate::kShopTab);
    // Called by hand once the index is set, and its result is ignored, so it cannot hold back the
    // switch.
    if (shop) app->shouldSelectViewController(*tabs, shop);
}

// ---------------------------------------------------------------------------

namespace {
std::shared_ptr<InboxBarButtonItem>& lastInboxItem() {
    // Holds the newest inbox item only; it is null until InboxBarButtonItem::sharedInstance()
    // first runs.
    static auto* item = new std::shared_ptr<InboxBarButtonItem>();
    return *item;
}
} // namespace

std::shared_ptr<InboxBarButtonItem> InboxBarButtonItem::sharedInstance() {
    auto button = std::make_shared<platform::Button>(platform::Button::Type::Custom, platform::Rect{0, 0, 25, 25});
    button->setImageName("Inbox");
    button->addAction(platform::ControlEvent::TouchUpInside, [](platform::Control&) { InboxBarButtonItem::inboxButtonTapped(); });
    auto item = std::make_shared<InboxBarButtonItem>();
    item->setCustomView(button);
    item->setAccessibilityLabel("inbox");
    // The count is read once, here. An item already in a bar keeps its old number, so a screen has
    // to ask for a new item to show a newer one.
    item->badgeValue_ = std::to_string(static_cast<long>(platform::MarketingService::shared().inboxCampaignsUnreadCount()));
    // The custom button and the item itself lead to the same handler, so either one opens the
    // inbox.
    item->setAction([] { InboxBarButtonItem::inboxButtonTapped(); });
    lastInboxItem() = item;
    return item;
}

void InboxBarButtonItem::inboxButtonTapped() {
    LocalyticsTagging::tagInboxViewed();
    PushController::inbox();
}

// With three unread messages this gives "Inbox (3)".
std::string InboxBarButtonItem::describe() const { return "Inbox (" + badgeValue_ + ")"; }

std::shared_ptr<FilterBarButtonItem> FilterBarButtonItem::sharedInstance() {
    auto button = std::make_shared<platform::Button>(platform::Button::Type::Custom, platform::Rect{0, 0, 30, 30});
    button->setBorderWidth(1);
    button->setBorderColor(platform::Color::black());
    button->setCornerRadius(4);
    return nullptr; // the button is dropped: no filter item is ever shown
}

MenuButtonView::MenuButtonView(platform::Rect frame) : View(frame) {
    setBackgroundColor(platform::Color::clear());
    auto box = std::make_shared<platform::View>(platform::Rect{0, 0, frame.width, frame.height});
    box->setBackgroundColor(UIColor::colorWithHexString("#00a3e0"));
    // The radius follows the height the view is created with: a frame 40 high gets corners of 10.
    // It is not recomputed on a later resize.
    box->setCornerRadius(frame.height / 4);
    box->setClipsToBounds(true);
    box->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    addSubview(box);
    title_ = std::make_shared<platform::Label>(platform::Rect{0, 0, frame.width, frame.height});
    title_->setText("MENU");
    title_->setFont(platform::Font::boldSystemFont(14));
    title_->setTextColor(platform::Color::white());
    title_->setTextAlignment(platform::TextAlignment::Center);
    title_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    // Added after the box, as its sibling, so the word is drawn on top of it.
    addSubview(title_);
}
