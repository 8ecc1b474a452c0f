#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/NotificationCenter.h"
#include "Platform/UI/RevealViewController.h"
#include "Platform/UI/ViewController.h"

class SharedManager;

// The base of every screen: the shared navigation-bar buttons, the page-view
// tag on every appearance, no touches while the side menu is open, and the
// AirPlay button fading with the video player.
class BaseViewController : public platform::ViewController, public platform::RevealViewControllerDelegate {
public:
    // Plain init turns the bar buttons on and observes the video player and
    // "custState"; a screen decoded from a storyboard or nib does neither.
    BaseViewController();
    ~BaseViewController() override;

    bool mShouldShowRightBarButton() const { return mShouldShowRightBarButton_; }
    void setMShouldShowRightBarButton(bool value) { mShouldShowRightBarButton_ = value; }
    bool isUserSignedIn() const { return isUserSignedIn_; }
    void setIsUserSignedIn(bool value) { isUserSignedIn_ = value; }
    const std::optional<std::string>& screenName() const { return screenName_; }
    void setScreenName(std::optional<std::string> name) { screenName_ = std::move(name); }
    const std::optional<std::string>& screenType() const { return screenType_; }
    void setScreenType(std::optional<std::string> type) { screenType_ = std::move(type); }
    // The session state, once the view has loaded.
    SharedManager* sharedManager() const { return sharedManager_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    void videoPresent();
    void videoNotPresent();
    void customerState(const platform::Notification& notification);
    void enableDisableUserInteraction();
    // revealController:willMoveToPosition:
    void willMoveToPosition(platform::RevealViewController& reveal, platform::FrontViewPosition position) override;
    void closeSlideOut();
    void addBarButtonItems();
    void createRightBarButton();
    void createLeftBarButton();
    void searchBarItemTapped();
    void inboxButtonTapped();
    std::shared_ptr<platform::BarButtonItem> createAirPlayButton();
    void loadWebViewForURL(const std::string& url);

    std::string screenNameForDump() const override { return screenName_.value_or(""); }

protected:
    // The key under which this screen observes notifications.
    const void* observerToken() const { return static_cast<const platform::ViewController*>(this); }

private:
    bool mShouldShowRightBarButton_ = false;
    bool isUserSignedIn_ = false;
    std::optional<std::string> screenName_;
    std::optional<std::string> screenType_;
    SharedManager* sharedManager_ = nullptr;
};
