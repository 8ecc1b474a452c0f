/*
 * Ties a screen to the shared bar items, the side menu and the video player as it comes and goes.
 * A screen made in code registers its observers on construction and drops them on destruction.
 * Before each appearance it fills the navigation bar; after it, it sends the page tag and makes
 * itself the reveal container's delegate, so later menu moves reach willMoveToPosition. The bar
 * items and the AirPlay view are process-wide objects, which is why an appearing screen points
 * them at itself again.
 */
#include "Shell/BaseViewController.h"

#include "Analytics/CoreMetrics.h"
#include "Analytics/GoogleTagHelper.h"
#include "Analytics/MenuGTMTag.h"
#include "Foundation/SmallViews.h"
#include "Foundation/URLManager.h"
#include "LiveTV/AirplayVolumeView.h"
#include "LiveTV/VideoPlayerManager.h"
#include "Platform/Core/Console.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TabBarController.h"
#include "Shell/AppDelegate.h"
#include "Shell/NavigationBarItems.h"
#include "Shell/PushController.h"
#include "Shell/SharedManager.h"

using platform::FrontViewPosition;

BaseViewController::BaseViewController() {
    if (madeBy() != MadeBy::Code) return;
    mShouldShowRightBarButton_ = true;
    auto& center = platform::NotificationCenter::defaultCenter();
    // The handlers capture a bare this, so they must not outlive the screen; the destructor
    // removes them under the same token.
    center.addObserver(observerToken(), "Video Player Present", [this](const platform::Notification&) { videoPresent(); });
    center.addObserver(observerToken(), "Video Player Not Present",
                       [this](const platform::Notification&) { videoNotPresent(); });
    center.addObserver(observerToken(), "custState", [this](const platform::Notification& n) { customerState(n); });
}

BaseViewController::~BaseViewController() { platform::NotificationCenter::defaultCenter().removeObserver(observerToken()); }

void BaseViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    sharedManager_ = &SharedManager::sharedInstance();
}

void BaseViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    addBarButtonItems();
}

void BaseViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    if (auto app = AppDelegate::sharedInstance())
        if (auto hub = app->googleTagHelper()) hub->trackPageView(screenType_, screenName_);
    enableDisableUserInteraction();
}

void BaseViewController::videoPresent() {
    platform::View::animate(0.25, [] { AirplayVolumeView::sharedInstance()->setAlpha(1.0); });
}

void BaseViewController::videoNotPresent() {
    platform::View::animate(0.25, [] { AirplayVolumeView::sharedInstance()->setAlpha(0.0); });
}

void BaseViewController::customerState(const platform::Notification& notification) {
    platform::Value state = notification.userInfo.objectOrNilForKey("custState");
    // Just the number 2 counts as signed in: 1, a missing value, a boolean or the text "2" gives
    // false, and so clears an earlier true.
    isUserSignedIn_ = state.isNumber() && !state.isBool() && state.doubleValue() == 2;
}

namespace {

// The reveal container tells only its latest delegate that the menu moved: a
// screen shown inside others (a product page in its container) speaks for the
// screens holding it, or they would stay untouchable after the menu closed.
void setTakesTouches(platform::ViewController& screen, bool on) {
    // Climbs from the screen through its parents and stops at the first navigation, tab or reveal
    // container, which keeps its own touches. A parent whose view is not loaded is skipped, but
    // the climb goes on. The screen must already be owned by a shared_ptr for shared_from_this to
    // work.
    for (auto vc = screen.shared_from_this(); vc; vc = vc->parentViewController()) {
        if (std::dynamic_pointer_cast<platform::NavigationController>(vc) ||
            std::dynamic_pointer_cast<platform::TabBarController>(vc) ||
            std::dynamic_pointer_cast<platform::RevealViewController>(vc))
            break;
        if (vc->isViewLoaded()) vc->view()->setUserInteractionEnabled(on);
    }
}

} // namespace

// Reads the menu's present position instead of waiting for a move, because a screen that was not
// the delegate heard nothing of earlier moves. Without a reveal container, touches stay as they
// are.
void BaseViewController::enableDisableUserInteraction() {
    auto reveal = revealViewController();
    if (!reveal) return;
    reveal->setDelegate(weakSelf<platform::RevealViewControllerDelegate>());
    setTakesTouches(*this, reveal->frontViewPosition() == FrontViewPosition::Left);
}

void BaseViewController::willMoveToPosition(platform::RevealViewController&, FrontViewPosition position) {
    // With no view loaded, the move is dropped whole: neither touches nor tags are handled.
    if (!isViewLoaded()) {
        platform::Console::log("Danger");
        return;
    }
    if (position != FrontViewPosition::Left) {
        setTakesTouches(*this, false);
        return;
    }
    // Left is the position where the front screen takes touches. Both menu tags belong to this
    // branch, so a move to another position sends none.
    setTakesTouches(*this, true);
    CoreMetrics::throwManualLinkClickTagForPageID("Menu", URLManager::sharedInstance().apiserver(), "Shop", "Menu",
                                                  "Header", "Shop");
    MenuGTMTag::trackMenuOpenClose();
}

void BaseViewController::closeSlideOut() {
    if (auto reveal = revealViewController()) reveal->revealToggle(true);
}

void BaseViewController::addBarButtonItems() {
    if (!mShouldShowRightBarButton_) return;
    // The left button must come first: createLeftBarButton does nothing once right items exist, so
    // in the other order a screen with a reveal container would never get its logo.
    createLeftBarButton();
    createRightBarButton();
}

// The menu button targets the reveal container, so without one no right items are set at all. The
// search item is shared between screens and is aimed at this one, so that a tap does not reach the
// screen that appeared before.
void BaseViewController::createRightBarButton() {
    auto reveal = revealViewController();
    if (!reveal) return;
    auto hamburger = HamburgerBarButtonItem::sharedInstance();
    hamburger->setTarget(reveal);
    auto search = SearchBarButtonItem::sharedInstance();
    navigationItem().setRightBarButtonItems({hamburger, search, InboxBarButtonItem::sharedInstance(), createAirPlayButton()},
                                            true);
    search->setTarget(self<BaseViewController>());
}

void BaseViewController::createLeftBarButton() {
    auto nav = navigationController();
    // Only the root screen of a navigation stack gets the logo: with two screens on the stack the
    // count is 2 and this returns. On a later appearance the right items are already there, and
    // the left ones stay untouched.
    if (!nav || nav->viewControllers().size() != 1 || !navigationItem().rightBarButtonItems().empty()) return;
    navigationItem().setLeftBarButtonItems({NegativeSpacerBarButtonItem::sharedInstance(), LogoBarButtonItem::sharedInstance()},
                                           false);
}

std::shared_ptr<platform::BarButtonItem> BaseViewController::createAirPlayButton() {
    auto airplay = AirplayVolumeView::sharedInstance();
    if (auto app = AppDelegate::sharedInstance()) airplay->setAirplayIconColor(app->mTabBarItemColor());
    // Sets the starting visibility from the player itself, since the notifications tell only of
    // changes and may have come before this button was made.
    airplay->setAlpha(VideoPlayerManager::sharedManager().currentlyPlayingVideoController() ? 1.0 : 0.0);
    auto holder = std::make_shared<platform::View>(platform::Rect{0, 0, 44, 44});
    holder->setBackgroundColor(platform::Color::clear());
    holder->addSubview(airplay);
    return std::make_shared<platform::BarButtonItem>(holder);
}

void BaseViewController::searchBarItemTapped() {
    closeSlideOut();
    PushController::searchHistory();
    CoreMetrics::throwManualLinkClickTagForPageID("Header", URLManager::sharedInstance().apiserver(), "Search", "Global",
                                                  "Header", "Search");
}

void BaseViewController::inboxButtonTapped() { PushController::inbox(); }

void BaseViewController::loadWebViewForURL(const std::string& url) { PushController::loadWebViewController(url); }
