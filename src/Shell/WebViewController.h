#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Geometry.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/PaymentSheet.h"
#include "Platform/UI/WebView.h"
#include "Shell/RootViewController.h"

struct AppCommand;
class AddressManager;
class ApplePayAPIClient;
class PaymentSheetManager;

// The screen that shows a page of the network's site: the ARCADE and BAG
// tabs, article and account pages, the web popup and the pages that links
// open. It loads its URL with the app's common request headers once its view
// has loaded, shows a loading overlay during the first page, and decides
// every main-document navigation: "kvt" requests are commands from the page,
// site pages requested without the app's headers are requested again with them.
class WebViewController : public RootViewController,
                          public platform::WebViewDelegate,
                          public platform::PaymentAuthorizationViewControllerDelegate {
public:
    using OptString = std::optional<std::string>;
    using Arguments = std::vector<std::string>;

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
    // Re-frames the view for a new orientation on a tablet (nothing registers
    // the screen for orientation changes).
    void respondToDeviceOrientationDidChangeNotification();

    // ---- The loading overlay ------------------------------------------------
    void createOverlayView();
    void removeOverlayView();
    std::shared_ptr<platform::View> mOverlayView() const { return mOverlayView_; }
    bool mRemovedOverLay() const { return mRemovedOverLay_; }
    static constexpr double kOverlayTimeout = 2.5;

    // ---- The web view's delegate ----------------------------------------------
    bool shouldStartLoadWithRequest(platform::WebView& webView, const platform::URLRequest& request,
                                    platform::NavigationType type) override;
    void webViewDidFinishLoad(platform::WebView& webView) override;
    void didFailLoadWithError(platform::WebView& webView, const platform::WebError& error) override;

    // ---- Commands of the page ------------------------------------------------
    // Runs one command of this screen's table (the page has been checked).
    void performCommand(const AppCommand& command, const platform::URLRequest& request,
                        const platform::WebView& webView);
    void Goto(const Arguments& arguments);
    void Alert(const Arguments& arguments);
    void PushUrl(const Arguments& arguments);
    void SetTitle(const Arguments& arguments);
    void CloseWithUrl(const Arguments& arguments);
    void CloseWebView(const Arguments& arguments);
    void PopToRoot(const Arguments& arguments);
    void FavoritesReset(const Arguments& arguments);
    void GotoExtBrowser(const Arguments& arguments);
    void GotoNoGap(const Arguments& arguments);
    void PDVariant(const Arguments& arguments);
    void PopOverWithUrl(const Arguments& arguments);
    void ReviewPrompt(const Arguments& arguments);
    void ChangeImageSize(const Arguments& arguments);
    // ---- The payment sheet run of the checkout page ---------------------------
    // Only a page of the site's own, over https, may start one.
    void beginApplePay(const Arguments& arguments);
    bool paymentAuthorizationDidSelectShippingAddress(platform::PaymentAuthorizationViewController& sheet,
                                                      const platform::AddressBookRecord& record,
                                                      platform::ShippingCompletion completion) override;
    bool paymentAuthorizationDidSelectShippingContact(platform::PaymentAuthorizationViewController& sheet,
                                                      const platform::Contact& contact,
                                                      platform::ShippingCompletion completion) override;
    void paymentAuthorizationDidAuthorizePayment(platform::PaymentAuthorizationViewController& sheet,
                                                 const platform::Payment& payment,
                                                 platform::AuthorizationCompletion completion) override;
    void paymentAuthorizationDidFinish(platform::PaymentAuthorizationViewController& sheet) override;
    // Tells the page how the run ended.
    void handlePayProviderResponseWithJavaScript();
    void handleError();
    void showAlert(const std::string& message);
    // The page's error call: the message as one double-quoted script string.
    static std::string applePayErrorScript(const std::string& message);
    // The re-pricing of the last shipping pick ended (priced or not).
    void noteShippingPriced(bool priced) { shippingUnpriced_ = !priced; }

    bool appleCancelButtonPressed() const { return appleCancelButtonPressed_; }
    bool applePaySucceeded() const { return applePaySucceeded_; }
    const OptString& appleErrorMessage() const { return appleErrorMessage_; }
    std::shared_ptr<PaymentSheetManager> paymentSheetManager() const { return paymentSheetManager_; }
    std::shared_ptr<AddressManager> addressManager() const { return addressManager_; }
    std::shared_ptr<ApplePayAPIClient> applePayAPIClient() const { return applePayAPIClient_; }
    // The last payment outcome told to a page, for the screen dump (which
    // shows it only while that page is in front).
    const OptString& lastPaymentScript() const { return lastPaymentScript_; }
    std::string screenNameForDump() const override;

    // The product id a "Goto" URL names: the path part after ".../m/product/";
    // none when the URL names no product that way.
    static std::optional<std::string> productIdInGotoURL(const std::string& url);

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
    bool appleCancelButtonPressed_ = true;
    bool applePaySucceeded_ = false;
    OptString appleErrorMessage_;
    std::shared_ptr<PaymentSheetManager> paymentSheetManager_;
    std::shared_ptr<AddressManager> addressManager_;
    std::shared_ptr<ApplePayAPIClient> applePayAPIClient_;
    // The last shipping pick of this run could not be priced: no payment is
    // sent until a later pick is.
    bool shippingUnpriced_ = false;
    OptString lastPaymentScript_;
    unsigned long lastPaymentScriptPage_ = 0; // the web view's page it was told to

private:
    // A new screen for a URL the page asked for, with this screen's frames,
    // delegate and bar-button flag.
    std::shared_ptr<WebViewController> sibling(const std::string& url) const;
};
