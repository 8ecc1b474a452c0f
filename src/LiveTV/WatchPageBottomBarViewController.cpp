/*
 * Lays out the watch page's bottom bar as three tabs and the content of the open one. Pressing a
 * tab drops the other contents, recolours the captions, slides the buttons so the open content
 * fits between or beside them, and creates that content if it is not there yet. The three content
 * pointers double as the record of which tab is open, and at most one is set. A new channel or a
 * rotation therefore throws the open content away and runs the same press method again.
 */
#include "LiveTV/WatchPageBottomBarViewController.h"

#include "Foundation/Helpers.h"
#include "LiveTV/LiveTVColors.h"
#include "LiveTV/StripViews.h"
#include "LiveTV/WatchPageLast15ViewController.h"
#include "LiveTV/WatchPageProgramGuideViewController.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/NotificationCenter.h"

std::shared_ptr<WatchPageBottomBarViewController> WatchPageBottomBarViewController::initWithChannelNamed(
    const std::optional<std::string>& name, double yOffset) {
    auto bar = std::make_shared<WatchPageBottomBarViewController>();
    bar->mChannelName_ = name;
    bar->mYOffset_ = yOffset;
    WatchPageBottomBarViewController* raw = bar.get();
    // The observer holds a raw pointer, which stays valid because the destructor removes it. A
    // shared pointer here would keep the bar alive for as long as it is registered.
    platform::NotificationCenter::defaultCenter().addObserver(
        raw, platform::kOrientationDidChangeNotification,
        [raw](const platform::Notification&) { raw->respondToDeviceOrientationDidChangeNotification(); });
    return bar;
}

WatchPageBottomBarViewController::~WatchPageBottomBarViewController() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void WatchPageBottomBarViewController::loadView() {
    // Kept so that later orientation notifications can be told apart from real changes between
    // portrait and landscape.
    mIsPortrait_ = Helpers::isPortrait(platform::Device::current().orientation());
    const double width = platform::Device::current().screenBounds().width;
    setView(std::make_shared<platform::View>(platform::Rect{0, mYOffset_, width, heightOfBottomBar}));
}

std::shared_ptr<platform::Button> WatchPageBottomBarViewController::tabButton(
    double x, const char* image, const char* caption, platform::Rect captionFrame, int lines,
    std::shared_ptr<platform::Label>& label, void (WatchPageBottomBarViewController::*press)()) {
    // The button lives in this controller's view, so a strong pointer in its action would form a
    // cycle and neither would be freed.
    std::weak_ptr<WatchPageBottomBarViewController> weak = self<WatchPageBottomBarViewController>();
    // Buttons are 119 wide but sit 112 apart, so each reaches 7 into its right neighbour; which
    // one shows there depends on the order of the subviews.
    return livetv::addBarTabButton(*view(), {x, 0, 119, heightOfBottomBar}, image, caption, captionFrame, lines,
                                   livetv::kDarkGrey, label, [weak, press] {
                                       if (auto bar = weak.lock()) ((*bar).*press)();
                                   });
}

void WatchPageBottomBarViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    const double W = view()->frame().width;
    mBackgroundView_ = std::make_shared<platform::View>(view()->bounds());
    mBackgroundView_->setBackgroundColor(platform::Color::white());
    view()->addSubview(mBackgroundView_);
    mOnAirNowButton_ = tabButton(0, "watchButton", "ON AIR NOW", {0, 5, 112, 79}, 1, mOnAirNowLabel_,
                                 &WatchPageBottomBarViewController::onAirNowButtonPressed);
    mOnAirNowLabel_->setTextColor(livetv::kBlue);
    mLast15Button_ = tabButton(W - 224, "watchButton2", "RECENTLY AIRED", {0, 20, 112, 64}, 2, mLast15Label_,
                               &WatchPageBottomBarViewController::last15ButtonPressed);
    mGuideButton_ = tabButton(W - 112, "watchButton2", "PROGRAM GUIDE", {0, 20, 112, 64}, 2, mGuideLabel_,
                              &WatchPageBottomBarViewController::guideButtonPressed);
    // The three tabs take 3 × 112 = 336 of the width. At 768 the content is 432 wide and runs from
    // 112 to 544, just where the RECENTLY AIRED button starts (768 - 224).
    mOnAirNowViewController_ = WatchPageLast15ViewController::initWithFrame({112, 0, W - 336, heightOfBottomBar}, mChannelName_, "1");
    view()->addSubview(mOnAirNowViewController_->view());
}

void WatchPageBottomBarViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // The content controllers are attached only through their views, so the appearance call is
    // handed on here.
    if (mOnAirNowViewController_) mOnAirNowViewController_->viewWillAppear(false);
    else if (mLast15ViewController_) mLast15ViewController_->viewWillAppear(false);
}

// The content of the tab being opened is spared, so pressing the open tab again neither rebuilds
// nor reloads it.
void WatchPageBottomBarViewController::dropContentsBut(Tab open) {
    auto drop = [](auto& content) {
        if (!content) return;
        // The bar's view also holds the content's view, so letting go of the controller alone
        // would leave it on screen.
        content->view()->removeFromSuperview();
        content.reset();
    };
    if (open != Tab::OnAirNow) drop(mOnAirNowViewController_);
    if (open != Tab::RecentlyAired) drop(mLast15ViewController_);
    if (open != Tab::Guide) drop(mProgramGuideViewController_);
}

void WatchPageBottomBarViewController::colourCaptions(const std::shared_ptr<platform::Label>& open) {
    for (const auto& label : {mOnAirNowLabel_, mLast15Label_, mGuideLabel_})
        label->setTextColor(label == open ? livetv::kBlue : livetv::kDarkGrey);
}

void WatchPageBottomBarViewController::moveButton(const std::shared_ptr<platform::Button>& button, double x) {
    button->setFrame({x, 0, 119, heightOfBottomBar});
}

// With this tab open the other two buttons rest at the right edge, leaving the gap after the first
// button for the content.
void WatchPageBottomBarViewController::onAirNowButtonPressed() {
    const double W = view()->frame().width;
    dropContentsBut(Tab::OnAirNow);
    colourCaptions(mOnAirNowLabel_);
    moveButton(mLast15Button_, W - 224);
    moveButton(mGuideButton_, W - 112);
    if (!mOnAirNowViewController_) {
        mOnAirNowViewController_ = WatchPageLast15ViewController::initWithFrame({112, 0, W - 336, heightOfBottomBar}, mChannelName_, "1");
        view()->addSubview(mOnAirNowViewController_->view());
        // The new content was added last and would cover the 7 by which this button reaches past
        // 112.
        view()->bringSubviewToFront(mOnAirNowButton_);
        view()->bringSubviewToFront(mGuideButton_);
    }
}

// RECENTLY AIRED moves to the left beside ON AIR NOW while the guide button stays right. At a
// width of 1024 the content runs from 224 to 912, where the guide button begins.
void WatchPageBottomBarViewController::last15ButtonPressed() {
    const double W = view()->frame().width;
    dropContentsBut(Tab::RecentlyAired);
    colourCaptions(mLast15Label_);
    moveButton(mLast15Button_, 112);
    moveButton(mGuideButton_, W - 112);
    if (!mLast15ViewController_) {
        mLast15ViewController_ = WatchPageLast15ViewController::initWithFrame({224, 0, W - 336, heightOfBottomBar}, mChannelName_, "25");
        view()->addSubview(mLast15ViewController_->view());
        view()->bringSubviewToFront(mLast15Button_);
    }
}

// All three buttons stand at the left, at 0, 112 and 224, and the guide fills the rest from 336 to
// the right edge.
void WatchPageBottomBarViewController::guideButtonPressed() {
    const double W = view()->frame().width;
    dropContentsBut(Tab::Guide);
    colourCaptions(mGuideLabel_);
    moveButton(mLast15Button_, 112);
    moveButton(mGuideButton_, 224);
    if (!mProgramGuideViewController_) {
        mProgramGuideViewController_ = WatchPageProgramGuideViewController::initWithFrame({336, 0, W - 336, heightOfBottomBar}, mChannelName_);
        view()->addSubview(mProgramGuideViewController_->view());
        view()->bringSubviewToFront(mLast15Button_);
        view()->bringSubviewToFront(mGuideButton_);
    }
}

// The pointer must be emptied before the press method is called, since that method creates content
// only when it finds none. The fresh content then picks up the current channel name and view
// width.
void WatchPageBottomBarViewController::rebuildOpenTab() {
    if (mOnAirNowViewController_) {
        mOnAirNowViewController_->view()->removeFromSuperview();
        mOnAirNowViewController_.reset();
        onAirNowButtonPressed();
    } else if (mLast15ViewController_) {
        mLast15ViewController_->view()->removeFromSuperview();
        mLast15ViewController_.reset();
        last15ButtonPressed();
    } else if (mProgramGuideViewController_) {
        mProgramGuideViewController_->view()->removeFromSuperview();
        mProgramGuideViewController_.reset();
        guideButtonPressed();
    }
}

void WatchPageBottomBarViewController::setChannelNamed(const std::optional<std::string>& name) {
    mChannelName_ = name;
    // Before the view is loaded, storing the name is enough, as viewDidLoad builds the first
    // content with it.
    if (isViewLoaded()) rebuildOpenTab();
}

void WatchPageBottomBarViewController::respondToDeviceOrientationDidChangeNotification() {
    const bool portrait = Helpers::isPortrait(platform::Device::current().orientation());
    // A notification that keeps the same portrait state would otherwise rebuild the open tab for
    // nothing. Before loading there is nothing to lay out, and loadView reads the orientation
    // itself.
    if (portrait == mIsPortrait_ || !isViewLoaded()) return;
    mIsPortrait_ = portrait;
    // The frame has to change before rebuildOpenTab, because the press methods take their width
    // from it to place buttons and content.
    view()->setFrame({0, mYOffset_, portrait ? 768.0 : 1024.0, heightOfBottomBar});
    mBackgroundView_->setFrame(view()->bounds());
    rebuildOpenTab();
}
