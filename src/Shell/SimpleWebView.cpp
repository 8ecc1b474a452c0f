/*
 * Hosts one web page in a view and turns the page's command URLs into calls on the hosting screen
 * or on HandleGap. Each navigation passes through shouldStartLoadWithRequest: an ordinary URL
 * loads, while a command URL is cancelled and offered first to the host's performKVTMethod, then
 * to the name table in runCommand. The host is held weakly, so each callback locks it anew and
 * copes with its absence.
 */
#include "Shell/SimpleWebView.h"

#include "Foundation/KVTFacadeAppSettings.h"
#include "Foundation/URLConnection.h"
#include "Platform/Core/Device.h"
#include "Shell/AppCommand.h"
#include "Shell/HandleGap.h"

// The delegate is set here because a weak pointer to the block can't be had inside its own
// constructor. A block made through the constructor alone gets no load callbacks and handles no
// commands.
std::shared_ptr<SimpleWebView> SimpleWebView::initWithFrame(platform::Rect frame) {
    auto block = std::make_shared<SimpleWebView>(frame);
    block->mWebView_->setDelegate(std::weak_ptr<platform::WebViewDelegate>(block));
    return block;
}

SimpleWebView::SimpleWebView(platform::Rect frame) : platform::View(frame) {
    mWebView_ = std::make_shared<platform::WebView>(platform::Rect{0, 0, frame.width, frame.height});
    mWebView_->setScalesPageToFit(true);
    mWebView_->scrollView()->setScrollEnabled(false);
    addSubview(mWebView_);
}

// mWebView() hands out shared ownership, so the web view may outlive the block; the load is
// stopped and the delegate cleared for that case.
SimpleWebView::~SimpleWebView() {
    mWebView_->stopLoading();
    mWebView_->setDelegate({});
}

void SimpleWebView::layoutSubviews() {
    platform::View::layoutSubviews();
    mWebView_->setFrame(bounds());
}

// mURL_ keeps the built URL, not the one passed in. With no URL, both the page shown and mURL_
// stay as they were.
void SimpleWebView::loadURL(const std::optional<std::string>& url) {
    if (!url) return;
    mURL_ = LayoutApiBuilder::buildLayoutApiUrl(*url);
    mWebView_->loadRequest(URLConnection::getRequestForURL(*mURL_));
}

// Empties the current document by script, without a request, so mURL_ still names the last loaded
// page.
void SimpleWebView::loadBlankPage() { mWebView_->stringByEvaluatingJavaScript("document.open();document.close()"); }

void SimpleWebView::allowScrolling(bool allow) { mWebView_->scrollView()->setScrollEnabled(allow); }

void SimpleWebView::webViewDidFinishLoad(platform::WebView&) {
    // The host may drop its last reference to the block inside the callback; this one keeps the
    // members used below alive. The host is called before the resize, so it still sees the old
    // frame.
    auto keep = shared_from_this();
    if (auto d = delegate()) d->simpleWebViewDidFinishLoad(*this);
    // The block's page is as tall as its content.
    platform::Rect frame = mWebView_->frame();
    platform::Size fitting = mWebView_->scrollView()->contentSize();
    // The origin stays and only the size changes: a frame of 0, 0, 320, 100 with content of 320 by
    // 900 becomes 0, 0, 320, 900. The next layoutSubviews sets it back to the block's bounds.
    mWebView_->setFrame({frame.x, frame.y, fitting.width, fitting.height});
}

void SimpleWebView::didFailLoadWithError(platform::WebView&, const platform::WebError& error) {
    if (auto d = delegate()) d->simpleWebViewDidFailLoadWithError(*this, error);
}

// True lets the web view load the request, false cancels it. A command URL gets false on every
// path, since it is a message and not a page.
bool SimpleWebView::shouldStartLoadWithRequest(platform::WebView& webView, const platform::URLRequest& request,
                                               platform::NavigationType) {
    webView.setScalesPageToFit(true);
    auto command = AppCommand::parse(request.url);
    if (!command) return true;
    // Commands count only from the site's own page, not from a frame in it.
    if (!AppCommand::isTrustedSender(request, webView)) return false;
    auto keep = shared_from_this();
    auto d = delegate();
    // A host that answers true has dealt with the command; false, also the default, passes it on
    // to runCommand.
    if (d && d->performKVTMethod(command->command, command->arguments)) return false;
    runCommand(command->command, command->arguments);
    return false;
}

// Names are matched exactly, including case, and an unknown name does nothing. Alert, Product and
// Ensemble go to HandleGap even though the delegate has operations of the same names.
void SimpleWebView::runCommand(const std::string& name, const std::vector<std::string>& args) {
    auto d = delegate();
    // Calls the chosen operation through a member pointer, so the host's override runs. Its answer
    // is dropped, and without a host nothing happens.
    auto send = [&](bool (SimpleWebViewDelegate::*operation)(const SimpleWebViewDelegate::Arguments&)) {
        if (d) ((*d).*operation)(args);
    };
    if (name == "Goto") {
        // A program guide command ends here whether or not the native guide opens, so the host's
        // Goto isn't called for it.
        if (HandleGap::programGuideGapCommandExist(args)) {
            // Only the phone has the native guide behind the mobile page.
            if (!platform::Device::current().isTablet() && HandleGap::handleProgramGuideNative(args))
                HandleGap::ProgramGuide();
            return;
        }
        send(&SimpleWebViewDelegate::Goto);
    } else if (name == "Shop") send(&SimpleWebViewDelegate::Shop);
    else if (name == "Chat") send(&SimpleWebViewDelegate::Chat);
    else if (name == "Image") send(&SimpleWebViewDelegate::Image);
    else if (name == "Alert") HandleGap::Alert(args);
    else if (name == "Watch") send(&SimpleWebViewDelegate::Watch);
    else if (name == "Search") HandleGap::Search(args);
    else if (name == "PDVideo") HandleGap::PDVideo(args);
    else if (name == "PushUrl") send(&SimpleWebViewDelegate::PushUrl);
    else if (name == "SetTitle") return;
    else if (name == "Whirlo") send(&SimpleWebViewDelegate::Whirlo);
    else if (name == "PopToRoot") send(&SimpleWebViewDelegate::PopToRoot);
    else if (name == "GotoNoGap") send(&SimpleWebViewDelegate::GotoNoGap);
    else if (name == "PDVariant") send(&SimpleWebViewDelegate::PDVariant);
    else if (name == "ProgramGuide") send(&SimpleWebViewDelegate::ProgramGuide);
    else if (name == "CloseWebView") send(&SimpleWebViewDelegate::CloseWebView);
    else if (name == "closeWithUrl") send(&SimpleWebViewDelegate::CloseWithUrl);
    else if (name == "GotoExtBrowser") send(&SimpleWebViewDelegate::GotoExtBrowser);
    else if (name == "FavoritesReset") send(&SimpleWebViewDelegate::FavoritesReset);
    else if (name == "PopOverWithUrl") send(&SimpleWebViewDelegate::PopOverWithUrl);
    else if (name == "ReviewPrompt") send(&SimpleWebViewDelegate::ReviewPrompt);
    else if (name == "ChangeImageSize") send(&SimpleWebViewDelegate::ChangeImageSize);
    else if (name == "ContentPage") send(&SimpleWebViewDelegate::ContentPage);
    else if (name == "Product") HandleGap::Product(args);
    else if (name == "Ensemble") HandleGap::Ensemble(args);
    else if (name == "Signin") HandleGap::perform(AppCommand{name, args});
}
