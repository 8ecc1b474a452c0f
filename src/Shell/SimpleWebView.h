#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/WebView.h"

class SimpleWebView;

// What the screen hosting an embedded web block does for the page's "kvt"
// commands. Every operation is optional: the default answers false, meaning
// "not implemented", and the block then ignores the command.
class SimpleWebViewDelegate {
public:
    using Arguments = std::vector<std::string>;
    virtual ~SimpleWebViewDelegate() = default;
    virtual bool Goto(const Arguments&) { return false; }
    virtual bool Shop(const Arguments&) { return false; }
    virtual bool Chat(const Arguments&) { return false; }
    virtual bool Image(const Arguments&) { return false; }
    virtual bool Alert(const Arguments&) { return false; }
    virtual bool Watch(const Arguments&) { return false; }
    virtual bool PushUrl(const Arguments&) { return false; }
    virtual bool SetTitle(const Arguments&) { return false; }
    virtual bool Whirlo(const Arguments&) { return false; }
    virtual bool PopToRoot(const Arguments&) { return false; }
    virtual bool GotoNoGap(const Arguments&) { return false; }
    virtual bool PDVariant(const Arguments&) { return false; }
    virtual bool ReviewPrompt(const Arguments&) { return false; }
    virtual bool ProgramGuide(const Arguments&) { return false; }
    virtual bool CloseWebView(const Arguments&) { return false; }
    virtual bool CloseWithUrl(const Arguments&) { return false; }
    virtual bool GotoExtBrowser(const Arguments&) { return false; }
    virtual bool FavoritesReset(const Arguments&) { return false; }
    virtual bool PopOverWithUrl(const Arguments&) { return false; }
    virtual bool ChangeImageSize(const Arguments&) { return false; }
    virtual bool SpecialProduct(const Arguments&) { return false; }
    virtual bool ContentPage(const Arguments&) { return false; }
    virtual bool Product(const Arguments&) { return false; }
    virtual bool Ensemble(const Arguments&) { return false; }
    // Takes every command when implemented; the table is then not used.
    virtual bool performKVTMethod(const std::string&, const Arguments&) { return false; }
    virtual bool simpleWebViewDidFinishLoad(SimpleWebView&) { return false; }
    virtual bool simpleWebViewDidFailLoadWithError(SimpleWebView&, const platform::WebError&) { return false; }
};

// One web page shown inside another screen (a cell of the page screen),
// without scrolling, sized to its content after each load. Its page's "kvt"
// commands go to the hosting screen or to HandleGap.
class SimpleWebView : public platform::View, public platform::WebViewDelegate {
public:
    static std::shared_ptr<SimpleWebView> initWithFrame(platform::Rect frame);
    explicit SimpleWebView(platform::Rect frame);
    ~SimpleWebView() override;

    void layoutSubviews() override;
    // Through the page-layout URL builder (preview date, A/B id), with the
    // app's headers; none does nothing.
    void loadURL(const std::optional<std::string>& url);
    void loadBlankPage();
    void allowScrolling(bool allow);

    bool shouldStartLoadWithRequest(platform::WebView& webView, const platform::URLRequest& request,
                                    platform::NavigationType type) override;
    void webViewDidFinishLoad(platform::WebView& webView) override;
    void didFailLoadWithError(platform::WebView& webView, const platform::WebError& error) override;

    std::shared_ptr<SimpleWebViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SimpleWebViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<platform::WebView> mWebView() const { return mWebView_; }
    const std::optional<std::string>& mURL() const { return mURL_; }

private:
    void runCommand(const std::string& command, const std::vector<std::string>& arguments);

    std::shared_ptr<platform::WebView> mWebView_;
    std::weak_ptr<SimpleWebViewDelegate> delegate_;
    std::optional<std::string> mURL_;
};
