#pragma once

#include <memory>
#include <string>

#include "Platform/UI/NavigationController.h"
#include "Shell/RootViewController.h"

class WebViewController;

// The app's one web popup: a 748-point-wide white box with a web page over a
// dimmed view, laid over the top screen of the screen that opened it.
class PopoverViewController : public RootViewController, public platform::GestureRecognizerDelegate {
public:
    static std::shared_ptr<PopoverViewController> initWithUrl(const std::string& url);
    explicit PopoverViewController(std::string url);
    ~PopoverViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void closeButtonPressed();
    bool closeWebView() override;
    // The web page's product command: the simple product page of the term.
    bool loadProductForNav(const std::string& nav, const std::string& term, const std::string& sort) override;
    void respondToDeviceOrientationDidChangeNotification();

    std::shared_ptr<PopoverViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PopoverViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::string& mUrl() const { return mUrl_; }
    std::shared_ptr<platform::View> mRootView() const { return mRootView_; }
    std::shared_ptr<platform::View> mBackgroundView() const { return mBackgroundView_; }
    std::shared_ptr<WebViewController> webViewController() const { return mWebViewController_; }
    std::shared_ptr<platform::TapGestureRecognizer> backgroundTap() const { return backgroundTap_; }
    std::shared_ptr<platform::TapGestureRecognizer> closeTap() const { return closeTap_; }

    static constexpr double kBoxWidth = 748;

private:
    static platform::Size viewSize(bool portrait);

    bool mIsPortrait_ = true;
    std::shared_ptr<platform::View> mRootView_;
    std::shared_ptr<platform::View> mBackgroundView_;
    std::shared_ptr<platform::NavigationController> mNavigationController_;
    std::shared_ptr<WebViewController> mWebViewController_;
    std::shared_ptr<platform::TapGestureRecognizer> backgroundTap_;
    std::shared_ptr<platform::TapGestureRecognizer> closeTap_;
    std::weak_ptr<PopoverViewControllerDelegate> delegate_;
    std::string mUrl_;
};

// A container that gives its one child a compact width while it is
// narrower than tall (the tablet product page and the product videos).
class iPadOrientationContainerViewController : public RootViewController {
public:
    std::optional<platform::TraitCollection> overrideTraitCollectionForChild(
        const platform::ViewController& child) const override;
};
