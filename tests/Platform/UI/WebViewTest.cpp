/*
 * Exercises a web view against a delegate that writes down each callback, with simulate calls
 * playing the part of clicks, frames, finishes and failures. A load is put to the delegate before
 * anything else happens; the delegate refuses a page without its header and issues a headed copy
 * from inside the callback, so one load normally shows as two questions. Tests that need real page
 * content install a page loader that answers by posting to the main loop, so nothing arrives until
 * the loop runs. The loader is static and shared by all web views, so a test that sets one must
 * also take it away. The later fixture fetches from a local sample server instead.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Platform/Core/Device.h"
#include "Platform/Core/Queues.h"
#include "Platform/UI/UIState.h"
#include "Platform/UI/WebView.h"
#include "UITestSupport.h"
#include "support/SampleServer.h"

using namespace platform;

namespace {

// Refuses the app scheme and re-issues pages that lack the app's header,
// the way the app's web screens decide.
class Navigator : public WebViewDelegate {
public:
    // One entry for each callback in the order they came, so a test can compare a whole sequence,
    // questions and outcomes mixed.
    std::vector<std::string> calls;
    // Grows only with the "should" entries of calls, so the two lists do not share indexes. Some
    // tests clear calls and leave this list, and then only its last entry is of use.
    std::vector<NavigationType> types;
    WebError lastError;
    // The question is recorded before it is decided, so refused requests show up in the log as
    // well.
    bool shouldStartLoadWithRequest(WebView& web, const URLRequest& r, NavigationType type) override {
        calls.push_back("should " + r.url + (r.isMainDocument() ? "" : " (frame)"));
        types.push_back(type);
        // Searching backwards from position 0 can only match at the start, which makes this a
        // prefix test. It comes before the header test, or an app-scheme address would be issued
        // again instead of just refused.
        if (r.url.rfind("kvt://", 0) == 0) return false;
        // Frames pass without the header. For a page, the header is what ends the cycle: the copy
        // carries it, so the second question falls through to true.
        if (r.isMainDocument() && !r.headers.contains("KVT-Native")) {
            HTTPRequest copy = r;
            // The header must be on the copy before it is loaded, because loadRequest asks this
            // same method again before it returns. Without it each copy would be refused and
            // copied without end.
            copy.headers.set("KVT-Native", "1");
            web.loadRequest(copy);
            // The original is refused even though its copy is now loading; answering true would
            // load the page a second time, without the header.
            return false;
        }
        return true;
    }
    void webViewDidStartLoad(WebView&) override { calls.push_back("start"); }
    void webViewDidFinishLoad(WebView&) override { calls.push_back("finish"); }
    void didFailLoadWithError(WebView&, const WebError& e) override {
        // The code goes into the log as a number, so a load cancelled by a newer one reads "fail
        // -999".
        calls.push_back("fail " + std::to_string(e.code));
        lastError = e;
    }
};

class WebViewTest : public uitest::UITest {
protected:
    void SetUp() override {
        uitest::UITest::SetUp();
        web = std::make_shared<WebView>(Rect{0, 0, 768, 900});
        navigator = std::make_shared<Navigator>();
        // The fixture keeps its own reference to the delegate, so tests can read and clear its
        // logs between steps.
        web->setDelegate(navigator);
    }
    std::shared_ptr<WebView> web;
    std::shared_ptr<Navigator> navigator;
};

TEST_F(WebViewTest, LoadRequestPassesThroughShouldStartLoadAndARefusedRequestIsNotLoaded) {
    web->loadRequest(URLRequest::withURL("kvt://KVTWebView.Alert/Hello"));
    EXPECT_EQ(navigator->calls, std::vector<std::string>{"should kvt://KVTWebView.Alert/Hello"});
    EXPECT_EQ(navigator->types[0], NavigationType::Other);
    EXPECT_TRUE(web->loadedRequests().empty());
    // A refused request leaves no trace in the view: no current request, no loading state and no
    // start callback.
    EXPECT_FALSE(web->request());
    EXPECT_FALSE(web->isLoading());

    navigator->calls.clear();
    web->loadRequest(URLRequest::withURL("https://www.kvt.test/checkout/bag"));
    // The first entry is the bare request, the second is the copy asked about from inside the
    // first question, and start follows only once the copy is allowed.
    EXPECT_EQ(navigator->calls, (std::vector<std::string>{"should https://www.kvt.test/checkout/bag",
                                                           "should https://www.kvt.test/checkout/bag", "start"}))
        << "refused once, re-issued with the header, loaded";
    ASSERT_EQ(web->loadedRequests().size(), 1u);
    // The request the view keeps is the headed copy, not the one the test passed in.
    EXPECT_EQ(web->request()->headers.get("KVT-Native"), std::optional<std::string>("1"));
    EXPECT_TRUE(web->isLoading());
    // The load stays open until the test ends it. The size given here becomes the scroll view's
    // content size, hence the height of 3000 below.
    web->simulateFinishLoad({768, 3000});
    EXPECT_EQ(navigator->calls.back(), "finish");
    EXPECT_EQ(web->scrollView()->contentSize().height, 3000);
}

TEST_F(WebViewTest, HostHooksForLinksFramesAndFailures) {
    // This page is deliberately left loading: the link click further down depends on it to show a
    // cancelled load.
    web->loadRequest(URLRequest::withURL("https://www.kvt.test/page"));
    navigator->calls.clear();
    EXPECT_TRUE(web->simulateFrameRequest("https://media.kvt.test/frame"))
        << "a frame lacks the page header but is no page: it passes";
    EXPECT_EQ(navigator->calls.back(), "should https://media.kvt.test/frame (frame)");
    ASSERT_EQ(web->frameRequests().size(), 1u);
    // A frame request is kept in a list of its own and carries the address of the page that holds
    // it.
    EXPECT_EQ(web->frameRequests()[0].mainDocumentURL, "https://www.kvt.test/page");
    EXPECT_EQ(web->currentURL(), "https://www.kvt.test/page") << "a frame does not replace the page";

    navigator->calls.clear();
    // The result is the delegate's answer for the clicked request alone. It is false although the
    // headed copy has already begun to load.
    EXPECT_FALSE(web->simulateLinkClick("https://www.kvt.test/next")) << "refused, then re-issued";
    EXPECT_EQ(navigator->types.back(), NavigationType::Other) << "the re-issued copy is a plain load";
    // The old page is cancelled only after the new request has been allowed, so both questions
    // come before the failure and the start comes last. A refused request would not have disturbed
    // the page still loading.
    EXPECT_EQ(navigator->calls, (std::vector<std::string>{"should https://www.kvt.test/next", "should https://www.kvt.test/next",
                                                           "fail -999", "start"}))
        << "a page still loading is cancelled by the next";
    web->simulateFailLoad({WebErrorCode::TimedOut, "NSURLErrorDomain", "timed out", ""});
    EXPECT_EQ(navigator->lastError.code, WebErrorCode::TimedOut);
    // The failure belongs to the re-issued page, so the address reported is /next and not the
    // cancelled /page.
    EXPECT_EQ(navigator->lastError.failingURL, "https://www.kvt.test/next");
}

TEST_F(WebViewTest, ScriptsAreRecordedAndTheUserAgentAnswers) {
    Device::current().setUserAgent("Mozilla/5.0 (iPad) test");
    EXPECT_EQ(web->stringByEvaluatingJavaScript("navigator.userAgent"), "Mozilla/5.0 (iPad) test");
    EXPECT_EQ(web->stringByEvaluatingJavaScript("var kvtNativeAppGAClientId = \"42\";"), "");
    // The result is tied to the script's text and is handed back when the same text is evaluated.
    web->setScriptResult("window.ApplePayComplete();", "ok");
    EXPECT_EQ(web->stringByEvaluatingJavaScript("window.ApplePayComplete();"), "ok");
    // Evaluations are counted whether or not they had an answer; setting a result is not one of
    // them.
    EXPECT_EQ(web->evaluatedScripts().size(), 3u);
    EXPECT_EQ(web->evaluatedScripts()[1], "var kvtNativeAppGAClientId = \"42\";");
}

TEST_F(WebViewTest, APageLoaderFillsTheLinksAPersonCanFollow) {
    std::vector<std::string> fetched;
    // The lambda holds fetched by reference while the loader itself is static, so it must be
    // removed before this test's locals go away.
    WebView::setPageLoader([&](const URLRequest& r, std::function<void(LoadedPage)> done) {
        fetched.push_back(r.url);
        LoadedPage page;
        page.status = 200;
        page.finalURL = r.url;
        page.contentType = "text/html; charset=utf-8";
        // Six anchors go in and three links come out: the javascript address, the bare fragment
        // and the anchor without an href are dropped. The unclosed paragraph at the end must not
        // cost the links before it.
        std::string html = "<html><head><title> Bag </title></head><body>"
                           "<a href='/checkout/start'>Check  out</a><a href='javascript:void(0)'>x</a>"
                           "<a href='kvt://KVTWebView.PopToRoot/'>Home</a><div><a href=\"https://other.test/a?b=1\">Other</a>"
                           "<a href='#top'>top</a><a>no href</a><p unclosed";
        page.body.assign(html.begin(), html.end());
        // Posting instead of calling done directly keeps the view loading until the loop runs,
        // which the next check needs. Both captures are copies because this lambda has returned by
        // then.
        RunLoop::main().post([done, page] { done(page); });
    });
    web->loadRequest(URLRequest::withURL("https://www.kvt.test/checkout/bag"));
    EXPECT_TRUE(web->isLoading());
    loop().runUntilIdle();
    // Taken away before the checks, since a failed ASSERT returns at once and would leave the
    // loader pointing at a dead vector.
    WebView::setPageLoader(nullptr);

    EXPECT_EQ(fetched, std::vector<std::string>{"https://www.kvt.test/checkout/bag"}) << "the refused request is never fetched";
    EXPECT_FALSE(web->isLoading());
    EXPECT_EQ(web->pageTitle(), "Bag");
    ASSERT_EQ(web->pageLinks().size(), 3u);
    EXPECT_EQ(web->pageLinks()[0].url, "https://www.kvt.test/checkout/start");
    // The two spaces in the markup are folded into one, just as the title above lost its outer
    // spaces.
    EXPECT_EQ(web->pageLinks()[0].text, "Check out");
    EXPECT_EQ(web->pageLinks()[1].url, "kvt://KVTWebView.PopToRoot/");

    navigator->calls.clear();
    EXPECT_FALSE(web->followLink(1)) << "the app scheme is the delegate's to run";
    // The scheme is refused before the header test, so no copy is issued and the click stays the
    // last type recorded.
    EXPECT_EQ(navigator->types.back(), NavigationType::LinkClicked);
    EXPECT_EQ(web->currentURL(), "https://www.kvt.test/checkout/bag");
}

TEST_F(WebViewTest, ALongLinkAddressIsKeptWhole) {
    std::vector<PageLink> links;
    std::string title;
    std::string argument;
    // A hundred rounds of six characters give a 600 character argument, well past the length at
    // which link text is cut.
    for (int i = 0; i < 100; ++i) argument += "%7B%22";
    std::string html = "<a href=\"kvt://KVTWebView.ApplePay/start/" + argument + "\">" + std::string(300, 'x') + "</a>";
    WebView::parsePage(Bytes(html.begin(), html.end()), "https://www.kvt.test/", links, title);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].url, "kvt://KVTWebView.ApplePay/start/" + argument);
    EXPECT_EQ(links[0].text.size(), 200u) << "the text is cut, the address never";
}

TEST_F(WebViewTest, AHostilePageDoesNotBreakTheParser) {
    std::vector<PageLink> links;
    std::string title;
    std::string deep(100000, '<');
    WebView::parsePage(Bytes(deep.begin(), deep.end()), "https://www.kvt.test/", links, title);
    std::string nested;
    // The link sits under 5000 open elements. The parser may reach it or give up on the depth; the
    // check below accepts zero or one link.
    for (int i = 0; i < 5000; ++i) nested += "<div>";
    nested += "<a href='/deep'>deep</a>";
    WebView::parsePage(Bytes(nested.begin(), nested.end()), "https://www.kvt.test/", links, title);
    EXPECT_LE(links.size(), 1u);
    // Bytes that are not UTF-8, with a zero among them. The links of the call before must be gone
    // afterwards, so the parser replaces its output and does not add to it.
    WebView::parsePage(Bytes{0xff, 0xfe, 0x00, 0x01}, "", links, title);
    EXPECT_TRUE(links.empty());
}

TEST_F(WebViewTest, APagesTextIsReadAsAPersonReadsIt) {
    const struct {
        const char* html;
        std::vector<std::string> lines;
    } cases[] = {
        // Headings, paragraphs and list items stand on lines of their own; inline markup does not break a line.
        {"<title>T</title><h1>Ring</h1><p>Item <b>K100002</b>\n  in   stock</p><ul><li>$170.95</li><li>Free&nbsp;shipping</li></ul>",
         {"Ring", "Item K100002 in stock", "$170.95", "Free shipping"}},
        // Scripts, styles, hidden parts and form controls are not text a person reads.
        {"<head><style>p{}</style><script>var x = '<p>no</p>';</script></head><body><script>alert(1)</script>"
         "<p>seen</p><p hidden>gone</p><div style='display: none'>gone</div><noscript>gone</noscript>"
         "<select><option>gone</option></select>text<br>after</body>",
         {"seen", "text", "after"}},
        // Table cells of a row on one line.
        {"<table><tr><td>Size</td><td>7</td></tr><tr><th>Metal</th><td>Silver</td></tr></table>", {"Size 7", "Metal Silver"}},
        {"", {}},
        {"<p> </p><div>\t</div>", {}},
    };
    for (const auto& c : cases) {
        std::vector<PageLink> links;
        std::string title;
        PageText text;
        WebView::parsePage(Bytes(c.html, c.html + std::strlen(c.html)), "https://www.kvt.test/", links, title, &text);
        EXPECT_EQ(text.lines, c.lines) << c.html;
        // Nothing is cut in these cases, so the total equals the number of lines kept.
        EXPECT_EQ(text.totalLines, c.lines.size()) << c.html;
    }

    // A long paragraph is cut at a character's end; a long page keeps its first lines and counts them all.
    std::string html = "<p>" + std::string(299, 'a') + "\xc3\xa9tail</p>";
    // With the long paragraph in front, 700 more make 701 lines, which is over the limit on lines
    // kept.
    for (int i = 0; i < 700; ++i) html += "<p>line " + std::to_string(i) + "</p>";
    std::vector<PageLink> links;
    std::string title;
    PageText text;
    WebView::parsePage(Bytes(html.begin(), html.end()), "", links, title, &text);
    ASSERT_EQ(text.lines.size(), PageText::kMaxLines);
    EXPECT_EQ(text.totalLines, 701u);
    // 299 letters and the two bytes of the accented character make 301 bytes. The cut keeps both
    // bytes, so the text stays valid UTF-8, and "tail" gives way to three dots.
    EXPECT_EQ(text.lines[0], std::string(299, 'a') + "\xc3\xa9...");
    EXPECT_EQ(text.lines[1], "line 0");
}

TEST_F(WebViewTest, BackReturnsToThePageBeforeInTheView) {
    // Each page takes its title from the last part of its address, so /first is titled "first",
    // and its link 0 leads to /next.
    WebView::setPageLoader([](const URLRequest& r, std::function<void(LoadedPage)> done) {
        LoadedPage page;
        page.status = 200;
        page.finalURL = r.url;
        page.contentType = "text/html";
        std::string html = "<title>" + r.url.substr(r.url.rfind('/') + 1) + "</title><a href='/next'>next</a>";
        page.body.assign(html.begin(), html.end());
        RunLoop::main().post([done, page] { done(page); });
    });
    EXPECT_FALSE(web->canGoBack());
    web->loadRequest(URLRequest::withURL("https://www.kvt.test/first"));
    loop().runUntilIdle();
    EXPECT_FALSE(web->canGoBack()) << "nothing was shown before the first page";
    web->reload();
    loop().runUntilIdle();
    EXPECT_FALSE(web->canGoBack()) << "a reload is the same page";
    // A followed link is re-issued with the app's header: one step back, not two.
    web->followLink(0);
    loop().runUntilIdle();
    EXPECT_EQ(web->currentURL(), "https://www.kvt.test/next");
    ASSERT_TRUE(web->canGoBack());

    // Cleared so that only the step back is seen below.
    navigator->types.clear();
    EXPECT_TRUE(web->goBack());
    loop().runUntilIdle();
    WebView::setPageLoader(nullptr);
    EXPECT_EQ(web->currentURL(), "https://www.kvt.test/first");
    EXPECT_EQ(web->pageTitle(), "first");
    // A single entry also shows that the request for the earlier page still had the header.
    // Without it the delegate would have refused and added a second question of type Other.
    EXPECT_EQ(navigator->types, std::vector<NavigationType>{NavigationType::BackForward}) << "the delegate is asked";
    EXPECT_FALSE(web->canGoBack());
    EXPECT_FALSE(web->goBack());
}

// The app binary's loader against the sample server on loopback.
class WebViewTransportTest : public kvttest::SampleServerTest {
protected:
    void SetUp() override {
        kvttest::SampleServerTest::SetUp();
        resetUIState();
    }
    void TearDown() override {
        // The loader goes first, so that no web view can start a fetch while the server is being
        // taken down.
        WebView::setPageLoader(nullptr);
        resetUIState();
        kvttest::SampleServerTest::TearDown();
    }
};

TEST_F(WebViewTransportTest, TheTransportLoaderFetchesAnAllowedPageAndListsItsLinks) {
    WebView::setPageLoader(WebView::transportPageLoader());
    auto web = std::make_shared<WebView>(Rect{0, 0, 768, 900});
    auto navigator = std::make_shared<Navigator>();
    web->setDelegate(navigator);
    web->loadRequest(URLRequest::withURL(sampleServer().apiBase() + "/"));
    // The fetch runs on a worker, so an idle loop does not mean it is over; the test waits for the
    // state itself, up to a limit.
    ASSERT_TRUE(loop().runUntil([&] { return !web->isLoading(); }, 20));
    EXPECT_EQ(navigator->calls.back(), "finish");
    EXPECT_EQ(web->pageStatus(), 200);
    EXPECT_EQ(web->pageTitle(), "KVT - Shop live TV");
    ASSERT_FALSE(web->pageLinks().empty());
    EXPECT_NE(web->pageLinks()[0].url.find("/content/about-kvt"), std::string::npos);
    auto seen = sampleServer().requestsTo("/");
    // The delegate was asked twice but the server saw one request: the refused original never left
    // the view.
    ASSERT_EQ(seen.size(), 1u);

    // The .invalid domain is reserved and never resolves, so this load fails without depending on
    // an outside host.
    web->loadRequest(URLRequest::withURL("https://nowhere.invalid/"));
    ASSERT_TRUE(loop().runUntil([&] { return !web->isLoading(); }, 20));
    EXPECT_EQ(navigator->calls.back().rfind("fail", 0), 0u);
}

// The loader's callback holds the web view: every copy of it is let go of on
// the main loop, never on the worker that fetched the page.
TEST_F(WebViewTransportTest, TheLoadersCallbackIsLetGoOfOnTheMainLoop) {
    // Captured by value below, so each copy of the callback carries a copy of the counter.
    kvttest::OffMainDrops drops;
    bool done = false;
    WebView::transportPageLoader()(URLRequest::withURL(sampleServer().apiBase() + "/"),
                                   [drops, &done](LoadedPage) { done = true; });
    ASSERT_TRUE(loop().runUntil([&] { return done; }, 20));
    // Draining waits for the worker to finish with its copies, and the loop then runs what was
    // posted back. Reading the count earlier could miss a late release.
    globalQueue().drain();
    loop().runUntilIdle();
    EXPECT_EQ(drops.count(), 0);
}

} // namespace

TEST_F(WebViewTest, TheLoadingTestCostsTheSameForAnyNumberOfViews) {
    auto root = std::make_shared<View>(Rect{0, 0, 768, 1024});
    auto holder = std::make_shared<View>(Rect{0, 0, 768, 900});
    root->addSubview(holder);
    holder->addSubview(web);
    EXPECT_FALSE(WebView::anyLoadingWithin(*root));
    web->loadHTMLString("<p>page</p>", "https://www.kvt.test/");
    // Reports how many steps the search took, and also fails the test if the loading view is not
    // found.
    auto stepsToFind = [&] {
        std::size_t steps = 0;
        EXPECT_TRUE(WebView::anyLoadingWithin(*root, &steps));
        return steps;
    };
    const std::size_t few = stepsToFind();
    // A search that walked the tree would now take about 2000 steps more.
    for (int i = 0; i < 2000; ++i) root->addSubview(std::make_shared<View>(Rect{0, 0, 10, 10}));
    EXPECT_EQ(stepsToFind(), few) << "counted, not walked";
    // A view is loading somewhere, but not under this root, so knowing that some load is open is
    // not enough for the answer.
    EXPECT_FALSE(WebView::anyLoadingWithin(*std::make_shared<View>(Rect{0, 0, 10, 10})));

    web->simulateFinishLoad();
    EXPECT_FALSE(web->isLoading());
    EXPECT_FALSE(WebView::anyLoadingWithin(*root));
    // A web view released while loading is forgotten.
    web->loadHTMLString("<p>again</p>", "https://www.kvt.test/");
    ASSERT_TRUE(web->isLoading());
    web->removeFromSuperview();
    // After the removal from its parent this is the test's last reference, so the view goes away
    // in the middle of its load.
    web.reset();
    EXPECT_FALSE(WebView::anyLoadingWithin(*root));
    // Lets anything the abandoned load may have posted run now that its view is gone.
    loop().runUntilIdle();
}
