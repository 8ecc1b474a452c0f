/*
 * Declares the controller that lets a viewer switch between three kinds of channel content from
 * one strip of buttons. Each button has a press handler, a caption label and a content controller
 * of its own, and the private helpers cover what the handlers share: dropping the other tabs,
 * colouring the captions and rebuilding the open one. The channel name and vertical offset come in
 * through the factory, and the channel can be changed later while a tab is open.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Platform/UI/ViewController.h"

// Forward declarations are enough because this header only holds shared pointers to these types.
// Code that creates them or calls into them has to include their full headers.
class WatchPageLast15ViewController;
class WatchPageProgramGuideViewController;

// The landscape bar under the live player (84 high, full width) with its tabs
// ON AIR NOW, RECENTLY AIRED and PROGRAM GUIDE; it keeps the content of one tab.
class WatchPageBottomBarViewController : public platform::ViewController {
public:
    static std::shared_ptr<WatchPageBottomBarViewController> initWithChannelNamed(const std::optional<std::string>& name,
                                                                                  double yOffset);
    ~WatchPageBottomBarViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void onAirNowButtonPressed();
    void last15ButtonPressed();
    void guideButtonPressed();
    // Stores the channel and rebuilds the open tab for it.
    void setChannelNamed(const std::optional<std::string>& name);
    void respondToDeviceOrientationDidChangeNotification();

    const std::optional<std::string>& mChannelName() const { return mChannelName_; }
    double mYOffset() const { return mYOffset_; }
    static constexpr double heightOfBottomBar = 84;

    std::shared_ptr<platform::Button> mOnAirNowButton() const { return mOnAirNowButton_; }
    std::shared_ptr<platform::Button> mLast15Button() const { return mLast15Button_; }
    std::shared_ptr<platform::Button> mGuideButton() const { return mGuideButton_; }
    std::shared_ptr<platform::Label> mOnAirNowLabel() const { return mOnAirNowLabel_; }
    std::shared_ptr<platform::Label> mLast15Label() const { return mLast15Label_; }
    std::shared_ptr<platform::Label> mGuideLabel() const { return mGuideLabel_; }
    // Two of the three tabs use the same controller type, so the accessor and not the type tells
    // them apart. Callers must allow for null, because opening one tab drops the contents of the
    // others.
    std::shared_ptr<WatchPageLast15ViewController> mOnAirNowViewController() const { return mOnAirNowViewController_; }
    std::shared_ptr<WatchPageLast15ViewController> mLast15ViewController() const { return mLast15ViewController_; }
    std::shared_ptr<WatchPageProgramGuideViewController> mProgramGuideViewController() const { return mProgramGuideViewController_; }

private:
    // The label parameter is a reference to the pointer itself, so the helper can hand back the
    // caption beside the button it returns. The member pointer lets one helper serve all three
    // press handlers.
    std::shared_ptr<platform::Button> tabButton(double x, const char* image, const char* caption, platform::Rect captionFrame,
                                                int lines, std::shared_ptr<platform::Label>& label, void (WatchPageBottomBarViewController::*press)());
    enum class Tab { OnAirNow, RecentlyAired, Guide };
    // Removes and drops the contents of every tab but the one being opened.
    void dropContentsBut(Tab open);
    void colourCaptions(const std::shared_ptr<platform::Label>& open);
    void moveButton(const std::shared_ptr<platform::Button>& button, double x);
    void rebuildOpenTab();

    double mYOffset_ = 0;
    bool mIsPortrait_ = false;
    // An empty optional means that no channel is set, which is distinct from a channel whose name
    // is an empty string.
    std::optional<std::string> mChannelName_;
    std::shared_ptr<platform::View> mBackgroundView_;
    std::shared_ptr<platform::Button> mOnAirNowButton_, mLast15Button_, mGuideButton_;
    std::shared_ptr<platform::Label> mOnAirNowLabel_, mLast15Label_, mGuideLabel_;
    std::shared_ptr<WatchPageLast15ViewController> mOnAirNowViewController_, mLast15ViewController_;
    std::shared_ptr<WatchPageProgramGuideViewController> mProgramGuideViewController_;
};
