/*
 * Declares the watch page, which shows a live channel or a department's recorded shows with the
 * same player. The page is the delegate of its own channel menu, so a choice there arrives in one
 * of the two shouldSelect methods. The lower views are held as separate pointers, and which of
 * them are set tells layoutPage what to show. Most accessors exist to read that state from
 * outside; changes go through the methods.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LiveTV/WatchPageChannelMenuViewController.h"
#include "Platform/Core/Value.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Overlays.h"
#include "Shell/RootViewController.h"

// Declarations are enough for these classes, because shared_ptr and weak_ptr members accept
// incomplete types.
class VideoPlayerViewController;
namespace platform { class Player; }
class WatchPageBottomBarViewController;
class WatchPageChatPortraitViewController;
class WatchPageVODBottomBarViewController;

// The WATCH tab's page: one live channel ("KVT" the main channel, any other
// name the second) in the player under the page's own bar with the CHANNEL
// button, the product bar below it in landscape and the product list in
// portrait. Laid out again at each appearance and rotation.
class WatchViewController : public RootViewController,
                            public platform::PopoverControllerDelegate,
                            public WatchPageChannelMenuViewControllerDelegate {
public:
    // A page without a channel; loadChannelNamed tells it one.
    WatchViewController();
    ~WatchViewController() override;
    static std::shared_ptr<WatchViewController> initWithChannelNamed(const std::optional<std::string>& name);
    // Takes the same path as a choice in the menu, so naming the channel already shown does
    // nothing unless recorded shows are on.
    void loadChannelNamed(const std::optional<std::string>& name) { shouldSelectChannelNamed(name); }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // Needs the view's frame and mIsPortrait_ to be up to date, since both decide the sizes.
    void layoutPage();
    void channelButtonPressed();
    void popoverControllerDidDismissPopover(platform::PopoverController&) override;
    void shouldSelectChannelNamed(const std::optional<std::string>& name) override;
    void shouldSelectStoreNamed(const std::string& title, const std::string& nav) override;
    void handleRotation();

    // Recorded shows of a department.
    void requestForUrl(const std::string& url, const platform::Value& answer);
    void loadVideoForSimpleProductAtIndex(long index);
    // Loads the entry after the current one and does nothing at the end of the list.
    void respondToMPMoviePlayerPlaybackDidFinishNotification();
    // "%@/catalog/list/%@/none/10/1/default_sort/?tmp=npb" with the department value as one path segment.
    static std::string recordedShowsURL(const std::string& nav);
    const std::string& mNav() const { return mNav_; }
    const std::vector<platform::Value>& mSimpleProductList() const { return mSimpleProductList_; }
    long mSimpleProductIndex() const { return mSimpleProductIndex_; }

    const std::optional<std::string>& mChannelName() const { return mChannelName_; }
    bool mIsPortrait() const { return mIsPortrait_; }
    std::shared_ptr<platform::Label> mTitleLabel() const { return mTitleLabel_; }
    std::shared_ptr<platform::NavigationBar> mNavigationBar() const { return mNavigationBar_; }
    std::shared_ptr<platform::Button> channelButton() const { return channelButton_; }
    std::shared_ptr<VideoPlayerViewController> mMPMoviePlayerController() const { return mMPMoviePlayerController_; }
    std::shared_ptr<platform::PopoverController> mChannelMenuPopoverController() const { return mChannelMenuPopoverController_; }
    std::shared_ptr<WatchPageBottomBarViewController> mWatchPageBottomBarViewController() const { return mWatchPageBottomBarViewController_; }
    std::shared_ptr<WatchPageChatPortraitViewController> mWatchPageChatPortraitViewController() const { return mWatchPageChatPortraitViewController_; }
    std::shared_ptr<WatchPageVODBottomBarViewController> mWatchPageVODBottomBarViewController() const { return mWatchPageVODBottomBarViewController_; }

    // The tab bar height under the landscape bar: 49 from system 9.0, else 56.
    static double tabBarHeight();

private:
    void setChannelTitle();
    void sendPageViewTag();

    // Refreshed on each appearance and orientation notice; layoutPage only reads it.
    bool mIsPortrait_ = true;
    std::shared_ptr<platform::Label> mTitleLabel_;
    std::shared_ptr<platform::View> mLeftBarButtonView_;
    std::shared_ptr<platform::Button> channelButton_;
    std::shared_ptr<platform::NavigationBar> mNavigationBar_;
    // Null until the first layout, then kept for the life of the page.
    std::shared_ptr<VideoPlayerViewController> mMPMoviePlayerController_;
    // Set while the channel menu is open, null otherwise.
    std::shared_ptr<platform::PopoverController> mChannelMenuPopoverController_;
    // Made for landscape in live mode and hidden, not dropped, when the page turns to portrait.
    std::shared_ptr<WatchPageBottomBarViewController> mWatchPageBottomBarViewController_;
    std::shared_ptr<WatchPageChatPortraitViewController> mWatchPageChatPortraitViewController_;
    // Doubles as the mode flag: set means recorded shows, null means a live channel.
    std::shared_ptr<WatchPageVODBottomBarViewController> mWatchPageVODBottomBarViewController_;
    void showRecordedBar();
    // The department value with its suffix already added, ready for recordedShowsURL.
    std::string mNav_;
    std::string departmentTitle_;
    // Refilled by each answer that is not nil; mSimpleProductIndex_ counts from zero within it.
    std::vector<platform::Value> mSimpleProductList_;
    long mSimpleProductIndex_ = 0;
    // Kept per page object, so a new page shows the notice again.
    bool mDisclaimerHasBeenShown_ = false;
    // Weak so that watching for the end does not keep a replaced player alive.
    std::weak_ptr<platform::Player> watchedItem_;
    // Empty while no channel has been named; ChannelIdentity::of is given the optional as it is.
    std::optional<std::string> mChannelName_;
};
