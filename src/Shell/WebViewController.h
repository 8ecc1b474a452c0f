#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/Geometry.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/WebView.h"
#include "Shell/RootViewController.h"

// The screen that shows a page of the network's site: the ARCADE and BAG
// tabs, article and account pages, the web popup and the pages that links
// open. It loads its URL with the app's common request headers once its view
// has loaded.
class WebViewController : public RootViewController, public platform::WebViewDelegate {
public:
    using OptString = std::optional<std::string>;

    // The designated form: portrait and landscape frames and the URL (none: an
    // empty page until loadRequestForURL).
    static std::shared_ptr<WebViewController> initWithFrameP(platform::Rect frameP, platform::Rect frameL,
                                                             const OptString& url);
    // One frame for both orientations.
    static std::shared_ptr<WebViewController> initWithFrame(platform::Rect frame, const OptString& url);
    static std::shared_ptr<WebViewController> initWithFrameAndTitle(platform::Rect frame, const OptString& url,
                                                                    const std::string& title);
    // Portrait (0, 0, screen width, screen height - 113); landscape the screen's bounds.
    static std::shared_ptr<WebViewController> initWithURL(const OptString& url);

    WebViewController(platform::Rect frameP, platform::Rect frameL, OptString url);
    ~WebViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    // Keeps the URL, sends its page-view tag and loads it with the common headers.
    void loadRequestForURL(const std::string& url);
    // As loadRequestForURL, without the tag.
    void loadURL(const std::string& url);
    // The metrics page views of the chat, game and rewards pages.
    static void throwCoreMetrics(const std::string& url);
    void reload();
    void stopLoading();

    std::shared_ptr<WebViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<WebViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<platform::WebView> mWebView() const { return mWebView_; }
    const OptString& mURL() const { return mURL_; }
    platform::Rect mFrameP() const { return mFrameP_; }
    platform::Rect mFrameL() const { return mFrameL_; }
    bool mIsPortrait() const { return mIsPortrait_; }
    // The SHOP tab's navigation controller, set when the view loads.
    std::shared_ptr<platform::NavigationController> mNavigationController() const { return mNavigationController_.lock(); }

protected:
    platform::Rect mFrameP_;
    platform::Rect mFrameL_;
    bool mIsPortrait_ = true;
    std::shared_ptr<platform::View> mOverlayView_;
    bool mRemovedOverLay_ = false;
    std::shared_ptr<platform::WebView> mWebView_;
    OptString mURL_;
    std::weak_ptr<WebViewControllerDelegate> delegate_;
    std::weak_ptr<platform::NavigationController> mNavigationController_;
    std::shared_ptr<platform::Timer> timer_;
};
