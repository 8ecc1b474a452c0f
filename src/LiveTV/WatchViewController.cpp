/*
 * Runs the watch page, which plays either a live channel or a department's recorded shows in one
 * player. The existence of the recorded-shows bar is the mode switch: layoutPage,
 * shouldSelectChannelNamed and the title all depend on it. Choosing a department requests its
 * list, and requestForUrl swaps the live views for that bar and starts the first entry; choosing a
 * channel takes the bar away again. Each appearance and each accepted rotation sets the view's
 * frame first and then calls layoutPage, which rebuilds the navigation bar but keeps the player.
 */
#include "LiveTV/WatchViewController.h"

#include "Analytics/CoreMetrics.h"
#include "Foundation/Helpers.h"
#include "Foundation/InterfaceHelper.h"
#include "LiveTV/ChannelIdentity.h"
#include "LiveTV/LiveTVColors.h"
#include "LiveTV/VideoPlayerViewController.h"
#include "LiveTV/WatchPageBottomBarViewController.h"
#include "LiveTV/WatchPageChatPortraitViewController.h"
#include "LiveTV/WatchPageVOD.h"
#include "LiveTV/SimpleProduct.h"
#include "Foundation/URLConnection.h"
#include "Foundation/URLManager.h"
#include "Platform/Core/Console.h"
#include "Platform/Net/URL.h"
#include "Platform/UI/Alerts.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/UI/MediaPlayer.h"
#include "Platform/UI/SystemServices.h"
#include "Platform/UI/TabBarController.h"
#include "Shell/AppDelegate.h"

namespace {
constexpr unsigned kArrowUp = 1;
} // namespace

// The callback holds a bare this, so the registration must not outlive the page; the destructor
// ends it.
WatchViewController::WatchViewController() {
    platform::NotificationCenter::defaultCenter().addObserver(
        this, platform::kOrientationDidChangeNotification, [this](const platform::Notification&) { handleRotation(); });
}

WatchViewController::~WatchViewController() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

// Only stores the name. Title, page view tag and player follow in the first layoutPage, so nothing
// plays yet.
std::shared_ptr<WatchViewController> WatchViewController::initWithChannelNamed(const std::optional<std::string>& name) {
    auto page = std::make_shared<WatchViewController>();
    page->mChannelName_ = name;
    return page;
}

double WatchViewController::tabBarHeight() {
    // Compared as a number, since as text "10.0" would sort before "9.0".
    return platform::leadingDouble(platform::Device::current().systemVersion()) >= 9.0 ? 49 : 56;
}

void WatchViewController::loadView() {
    mIsPortrait_ = Helpers::isPortrait(InterfaceHelper::statusBarOrientation());
    setView(std::make_shared<platform::View>(platform::Device::current().screenBounds()));
}

void WatchViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    setScreenName(std::string(ChannelIdentity::of(mChannelName_).screenName));
    view()->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
}

// The order matters: layoutPage reads mIsPortrait_ and the view's frame, and it creates the player
// that is started last.
void WatchViewController::viewWillAppear(bool animated) {
    RootViewController::viewWillAppear(animated);
    mIsPortrait_ = Helpers::isPortrait(InterfaceHelper::statusBarOrientation());
    // The page fills the screen of the orientation it appears in.
    view()->setFrame(platform::Device::current().screenBounds());
    layoutPage();
    if (mMPMoviePlayerController_) mMPMoviePlayerController_->play();
}

// Only the end-of-item observer is removed here; the one for orientation stays until the
// destructor.
void WatchViewController::viewDidDisappear(bool animated) {
    RootViewController::viewDidDisappear(animated);
    platform::NotificationCenter::defaultCenter().removeObserver(this, platform::kPlayerItemDidPlayToEndTimeNotification);
    if (mMPMoviePlayerController_) mMPMoviePlayerController_->pause();
}

// Writes the title twice because the navigation item shows a custom title view, which does not
// follow the item's title. The label is null until the first layout, and a channel may be chosen
// before that.
void WatchViewController::setChannelTitle() {
    const std::string title = ChannelIdentity::of(mChannelName_).title;
    navigationItem().setTitle(title);
    if (mTitleLabel_) mTitleLabel_->setText(title);
}

// Called from layoutPage too, so a tag goes out at each layout, not just when the channel changes.
void WatchViewController::sendPageViewTag() {
    CoreMetrics::throwPageViewTagForPageID(std::string(ChannelIdentity::of(mChannelName_).tagId), std::string("WATCH"),
                                           std::nullopt, std::nullopt);
}

// Builds the page for the current mode and orientation and may be called repeatedly. Title label,
// navigation bar and channel button are made anew each time, while the player is made once so that
// a rotation does not interrupt it. The player's frame is set before the views below it, because
// their position comes from its bottom edge.
void WatchViewController::layoutPage() {
    auto page = view();
    const platform::Rect frame = page->frame();
    const double W = frame.width, H = frame.height;
    const platform::Rect screen = platform::Device::current().screenBounds();

    mTitleLabel_ = std::make_shared<platform::Label>(platform::Rect{0, 0, 100, 44});
    mTitleLabel_->setTextColor(livetv::kBlue);
    mTitleLabel_->setFont(platform::Font::boldSystemFont(18));
    navigationItem().setTitleView(mTitleLabel_);
    const bool recorded = mWatchPageVODBottomBarViewController_ != nullptr;
    if (recorded) {
        // Recorded mode keeps its department title.
        navigationItem().setTitle(departmentTitle_);
        mTitleLabel_->setText(departmentTitle_);
    } else {
        setChannelTitle();
    }
    sendPageViewTag();
    page->setBackgroundColor(livetv::kSystemLightGray);

    // Without this the bar of the previous layout would stay in the page beneath the new one.
    if (mNavigationBar_) mNavigationBar_->removeFromSuperview();
    mNavigationBar_ = std::make_shared<platform::NavigationBar>(platform::Rect{0, 0, W, 44});
    mNavigationBar_->setTintColor(livetv::kDarkGrey);
    mNavigationBar_->setBackgroundImageName("whiteColor");
    page->addSubview(mNavigationBar_);

    mLeftBarButtonView_ = std::make_shared<platform::View>(platform::Rect{0, 0, 200, 44});
    mNavigationBar_->addSubview(mLeftBarButtonView_);
    channelButton_ = std::make_shared<platform::Button>(platform::Button::Type::Custom, platform::Rect{0, 0, 120, 44});
    channelButton_->setTitle("CHANNEL");
    channelButton_->setTitleColor(livetv::kBlue);
    channelButton_->setTitleFont(platform::Font::boldSystemFont(18));
    // The page owns the button and the button owns the action, so a strong pointer in the action
    // would keep the page alive for ever.
    std::weak_ptr<WatchViewController> weak = self<WatchViewController>();
    channelButton_->addAction(platform::ControlEvent::TouchDown, [weak](platform::Control&) {
        if (auto page = weak.lock()) page->channelButtonPressed();
    });
    mLeftBarButtonView_->addSubview(channelButton_);

    // Only the landscape heights below subtract this, so it is zero in portrait.
    const double offset = mIsPortrait_ ? 0 : tabBarHeight();
    const std::string stream = ChannelIdentity::of(mChannelName_).streamURL();
    // An empty stream address becomes nullopt, which lets a later layout notice that the player
    // still lacks one and fill it in. A player that already has an address keeps it, so a recorded
    // video is not replaced by the live stream on rotation.
    if (!mMPMoviePlayerController_) {
        mMPMoviePlayerController_ = std::make_shared<VideoPlayerViewController>();
        mMPMoviePlayerController_->view()->setBackgroundColor(platform::Color::black());
        mMPMoviePlayerController_->setContentURL(stream.empty() ? std::nullopt : std::optional<std::string>(stream));
        page->addSubview(mMPMoviePlayerController_->view());
    } else if (!mMPMoviePlayerController_->contentURL() && !stream.empty()) {
        // The settings may arrive after the first layout.
        mMPMoviePlayerController_->setContentURL(stream);
    }
    platform::AudioSession::shared().setCategory(platform::kAudioSessionCategoryPlayback); // a failure is ignored

    auto playerView = mMPMoviePlayerController_->view();
    // The live views are only hidden here. The player gets the same frames as in live mode: 16:9
    // across the width in portrait, and in landscape the height left after the fixed 84 and the
    // tab bar.
    if (recorded) {
        playerView->setFrame(mIsPortrait_ ? platform::Rect{0, 44, W, W * 9 / 16} : platform::Rect{0, 44, W, H - 84 - offset});
        if (mWatchPageChatPortraitViewController_) mWatchPageChatPortraitViewController_->view()->setHidden(true);
        if (mWatchPageBottomBarViewController_) mWatchPageBottomBarViewController_->view()->setHidden(true);
        // The recorded-shows bar keeps its mode (it follows the rotation
        // itself) and moves to stay under the player.
        mWatchPageVODBottomBarViewController_->moveTo(44 + playerView->frame().height);
    } else if (mIsPortrait_) {
        // On a screen of 768 by 1024 the player is 768 * 9 / 16 = 432 high, so M is 44 + 432 = 476
        // and the list gets 1024 - 476 - 100 = 448.
        playerView->setFrame({0, 44, W, W * 9 / 16});
        if (mWatchPageBottomBarViewController_) mWatchPageBottomBarViewController_->view()->setHidden(true);
        // The old list's view must leave the page before its controller is replaced, or both lists
        // would be on screen.
        if (mWatchPageChatPortraitViewController_) mWatchPageChatPortraitViewController_->view()->removeFromSuperview();
        const double M = playerView->frame().y + playerView->frame().height;
        mWatchPageChatPortraitViewController_ = WatchPageChatPortraitViewController::initWithFrame(
            {0, M, screen.width, screen.height - M - 100}, mChannelName_);
        // Called by hand because the list's view is put straight into the page instead of being
        // presented. Inserting it below the player keeps the player in front where they overlap.
        mWatchPageChatPortraitViewController_->viewWillAppear(false);
        page->insertSubviewBelow(mWatchPageChatPortraitViewController_->view(), playerView);
    } else {
        // With H = 768 and a tab bar of 49 the player is 768 - 84 - 49 = 635 high and ends at M =
        // 679. That leaves 89 below it: the tab bar and 40 for the product bar.
        playerView->setFrame({0, 44, W, H - 84 - offset});
        if (mWatchPageChatPortraitViewController_) mWatchPageChatPortraitViewController_->view()->setHidden(true);
        // The portrait branch merely hides this bar, so an old one may still be in the page and
        // has to go before a new one is made.
        if (mWatchPageBottomBarViewController_) mWatchPageBottomBarViewController_->view()->removeFromSuperview();
        const double M = playerView->frame().y + playerView->frame().height;
        mWatchPageBottomBarViewController_ = WatchPageBottomBarViewController::initWithChannelNamed(mChannelName_, M);
        page->addSubview(mWatchPageBottomBarViewController_->view());
        mWatchPageBottomBarViewController_->viewWillAppear(false);
    }
}

// The menu answers through the page's delegate methods, shouldSelectChannelNamed and
// shouldSelectStoreNamed. Both delegates are passed as weak pointers, so an open menu does not
// keep the page alive.
void WatchViewController::channelButtonPressed() {
    auto menu = std::make_shared<WatchPageChannelMenuViewController>();
    menu->setDelegate(weakSelf<WatchPageChannelMenuViewControllerDelegate>());
    auto popover = std::make_shared<platform::PopoverController>(platform::NavigationController::withRoot(menu));
    popover->setDelegate(weakSelf<platform::PopoverControllerDelegate>());
    popover->setPopoverContentSize({320, 660});
    // Keeps the popover alive while it is open; it is released on dismissal or when a choice is
    // made.
    mChannelMenuPopoverController_ = popover;
    // The anchor rectangle ends at -616 + 660 = 44, the lower edge of the navigation bar, and its
    // middle is at -100 + 160 = 60, the centre of the 120 wide channel button. Changing the
    // popover's size means changing these numbers too.
    popover->presentFromRect({-100, -616, 320, 660}, view(), kArrowUp, true);
}

void WatchViewController::popoverControllerDidDismissPopover(platform::PopoverController&) {
    mChannelMenuPopoverController_.reset();
}

// Switches to a live channel, from another channel or from recorded mode. It may run before the
// first layout, so the label, the player and the lower views are each checked for null.
void WatchViewController::shouldSelectChannelNamed(const std::optional<std::string>& name) {
    // Moving the pointer out empties the member before the popover is dismissed, while the local
    // one keeps it alive during the call.
    if (auto popover = std::move(mChannelMenuPopoverController_)) popover->dismiss(false);
    const bool recorded = mWatchPageVODBottomBarViewController_ != nullptr;
    // The same channel changes nothing in live mode, but in recorded mode it is the way back to
    // the live stream and must go on.
    if (!recorded && name == mChannelName_) return;
    mChannelName_ = name;
    if (recorded) {
        mWatchPageVODBottomBarViewController_->view()->removeFromSuperview();
        // Clearing the pointer is what ends recorded mode; from here on layoutPage takes its live
        // branches.
        mWatchPageVODBottomBarViewController_.reset();
        if (mWatchPageBottomBarViewController_) mWatchPageBottomBarViewController_->view()->removeFromSuperview();
        // The player's view starts at 44, so this is its bottom edge, the same value layoutPage
        // calls M.
        const double y = 44 + (mMPMoviePlayerController_ ? mMPMoviePlayerController_->view()->frame().height : 0);
        mWatchPageBottomBarViewController_ = WatchPageBottomBarViewController::initWithChannelNamed(name, y);
        view()->addSubview(mWatchPageBottomBarViewController_->view());
        mWatchPageBottomBarViewController_->viewWillAppear(false);
    }
    setChannelTitle();
    sendPageViewTag();
    if (mMPMoviePlayerController_) {
        const std::string stream = ChannelIdentity::of(name).streamURL();
        // The old content is paused before its address is replaced. A channel without a stream
        // address gets nullopt, so the former channel does not go on playing under the new title.
        mMPMoviePlayerController_->pause();
        mMPMoviePlayerController_->setContentURL(stream.empty() ? std::nullopt : std::optional<std::string>(stream));
        mMPMoviePlayerController_->play();
    }
    if (mWatchPageBottomBarViewController_) mWatchPageBottomBarViewController_->setChannelNamed(name);
    // The list under the player shows the playing channel's products, as a
    // new layout would make it; a hidden one stays hidden.
    if (auto old = mWatchPageChatPortraitViewController_) {
        auto oldView = old->view();
        auto list = WatchPageChatPortraitViewController::initWithFrame(old->mFrame(), name);
        list->viewWillAppear(false);
        list->view()->setHidden(oldView->isHidden());
        // Inserting next to the old view before removing it gives the new list the same place in
        // the stacking order.
        if (auto parent = oldView->superview()) parent->insertSubviewBelow(list->view(), oldView);
        oldView->removeFromSuperview();
        mWatchPageChatPortraitViewController_ = list;
    }
}

// Shows the department's title at once and asks for its recorded shows. Recorded mode itself
// begins in requestForUrl, and only if the answer has products.
void WatchViewController::shouldSelectStoreNamed(const std::string& title, const std::string& nav) {
    if (auto popover = std::move(mChannelMenuPopoverController_)) popover->dismiss(false);
    // The suffix becomes part of the stored value, so "ab" is kept and requested as "ab+7870".
    mNav_ = nav + "+7870";
    departmentTitle_ = title;
    navigationItem().setTitle(title);
    if (mTitleLabel_) mTitleLabel_->setText(title);
    const std::string url = recordedShowsURL(mNav_);
    // The answer may come after the page is gone; with a weak pointer it is then dropped.
    std::weak_ptr<WatchViewController> weak = self<WatchViewController>();
    URLConnection::getRequestForURL(url, [weak, url](const platform::Value& answer) {
        if (auto page = weak.lock()) page->requestForUrl(url, answer);
    });
}

// Expects the value with its suffix already added: "ab+7870" becomes
// "/catalog/list/ab+7870/none/10/1/default_sort/?tmp=npb" after the server's address.
std::string WatchViewController::recordedShowsURL(const std::string& nav) {
    // The department value is one path segment; "+" stays as written.
    return URLManager::sharedInstance().browseserver().value_or("") + "/catalog/list/" + platform::URL::percentEncode(nav, "+") +
           "/none/10/1/default_sort/?tmp=npb";
}

// Takes the answer to a department request. A nil answer is logged and leaves list and views as
// they are; the url serves only that log line.
void WatchViewController::requestForUrl(const std::string& url, const platform::Value& answer) {
    if (answer.isNil()) {
        platform::Console::log("WatchPageViewConttoller: Connection Failed. " + url);
        return;
    }
    mSimpleProductList_.clear();
    platform::Value products = answer.objectOrNilForKey("SearchResponse").objectOrNilForKey("Products");
    if (products.isDictionary()) mSimpleProductList_ = SimpleProduct::listIn(products);
    // Returning here, before the views are touched, means that the live bar and list are removed
    // only when there is something to put in their place.
    if (mSimpleProductList_.empty()) return;
    if (!mDisclaimerHasBeenShown_) {
        // Never set back, so later departments on the same page show no further notice.
        mDisclaimerHasBeenShown_ = true;
        std::make_shared<platform::AlertView>(
            "", "Prices and the availability of Pacelet shown on the previously recorded video may not represent the current price options.  Consult the product page for the current price options.",
            std::weak_ptr<platform::AlertViewDelegate>(), "OK")
            ->show();
    }
    if (mWatchPageBottomBarViewController_) mWatchPageBottomBarViewController_->view()->removeFromSuperview();
    // The pointers are cleared as well as the views removed, so that later layouts and channel
    // changes find no live views to update.
    mWatchPageBottomBarViewController_.reset();
    if (mWatchPageChatPortraitViewController_) mWatchPageChatPortraitViewController_->view()->removeFromSuperview();
    mWatchPageChatPortraitViewController_.reset();
    // The list must be filled by now: the bar gets a copy of it, and index 0 is looked up in it
    // next.
    showRecordedBar();
    loadVideoForSimpleProductAtIndex(0);
}

void WatchViewController::showRecordedBar() {
    // Choosing a second department in recorded mode comes here with the first one's bar still in
    // the page.
    if (mWatchPageVODBottomBarViewController_) mWatchPageVODBottomBarViewController_->view()->removeFromSuperview();
    const double y = 44 + (mMPMoviePlayerController_ ? mMPMoviePlayerController_->view()->frame().height : 0);
    mWatchPageVODBottomBarViewController_ =
        WatchPageVODBottomBarViewController::initWithSimpleProductList(mSimpleProductList_, y, self<WatchViewController>());
    view()->addSubview(mWatchPageVODBottomBarViewController_->view());
}

// Plays one entry and arranges for the next one to follow when it ends.
void WatchViewController::loadVideoForSimpleProductAtIndex(long index) {
    // An index outside the list is ignored.
    if (index < 0 || index >= static_cast<long>(mSimpleProductList_.size()) || !mMPMoviePlayerController_) return;
    mSimpleProductIndex_ = index;
    auto& center = platform::NotificationCenter::defaultCenter();
    // The old registration goes before a new one is added, so the page has at most one end-of-item
    // observer.
    center.removeObserver(this, platform::kPlayerItemDidPlayToEndTimeNotification);
    auto video = SimpleProduct(mSimpleProductList_[static_cast<std::size_t>(index)]).videoURL();
    mMPMoviePlayerController_->pause();
    mMPMoviePlayerController_->setContentURL(video);
    mMPMoviePlayerController_->play();
    // Only this item's end counts; a player made later at a freed one's
    // address is not it.
    watchedItem_ = mMPMoviePlayerController_->player();
    // If that player no longer exists, lock() returns null and the notification is ignored.
    center.addObserver(this, platform::kPlayerItemDidPlayToEndTimeNotification, [this](const platform::Notification& n) {
        auto item = watchedItem_.lock();
        if (item && n.sender == item.get()) respondToMPMoviePlayerPlaybackDidFinishNotification();
    });
}

// Moves on by one and stops after the last entry: with three entries, index 2 gives next = 3,
// which is not below 3, so nothing is loaded.
void WatchViewController::respondToMPMoviePlayerPlaybackDidFinishNotification() {
    if (mSimpleProductList_.empty()) return;
    const long next = mSimpleProductIndex_ + 1;
    if (next < static_cast<long>(mSimpleProductList_.size())) loadVideoForSimpleProductAtIndex(next);
}

// Lays the page out again after a turn, but only if it has been laid out before and its tab is
// selected. Otherwise viewWillAppear does this work when the page is shown.
void WatchViewController::handleRotation() {
    const platform::Orientation orientation = platform::Device::current().orientation();
    mIsPortrait_ = Helpers::isPortrait(orientation);
    // Face up, face down and unknown turn nothing on screen.
    if (!platform::Device::isPortrait(orientation) && !platform::Device::isLandscape(orientation)) return;
    if (!mNavigationBar_) return;
    auto app = AppDelegate::sharedInstance();
    // Without an app delegate or tab bar controller the selected tab cannot be known, so the page
    // is left alone.
    auto tabs = app ? app->mTabBarController() : nullptr;
    if (!tabs || tabs->selectedIndex() != AppDelegate::kWatchTab) return;
    // Must come before layoutPage, which takes its width and height from this frame.
    view()->setFrame(platform::Device::current().screenBounds());
    layoutPage();
}
