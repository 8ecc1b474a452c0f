// The gap router's commands (hostile templates included), a command from a
// foreign page, and the embedded web block's command table.
#include <gtest/gtest.h>

#include <functional>

#include "Features/Account/Login/KVTLogInViewController.h"
#include "LiveTV/ProgramGuideViewController.h"
#include "Platform/Core/Device.h"
#include "Platform/Net/URL.h"
#include "Product/PDPViewController.h"
#include "Product/ProductVideoViewController.h"
#include "Shell/HandleGap.h"
#include "Shell/PopoverViewController.h"
#include "Shell/SimpleWebView.h"
#include "Shell/WebViewController.h"
#include "LaunchedAppFixture.h"

namespace shelltest {
namespace {

using platform::Value;
using Args = std::vector<std::string>;

// The cases share one running app, which the base fixture launches, so what one command opens is
// still there for the next. Loops over cases therefore call reset() between commands. Checks such
// as depth(0) == 1, meaning that nothing was pushed on the shop tab, hold only from that clean
// start.
class HandleGapTest : public LaunchedAppTest {
protected:
    // The order matters. Work still in flight is drained first, so that a late answer cannot raise
    // an alert or push a screen after the clean-up. The request log is cleared last, so that a
    // later lookup finds requests of the next command and none from here.
    void reset() {
        drainNetwork();
        dismissAlerts();
        platform::AlertCenter::shared().clear();
        // Commands can open screens on a tab other than the shop, such as the program guide on the
        // watch tab, so five stacks are popped, not just the selected one. Popping is not
        // animated, so the depth is right at once.
        for (std::size_t i = 0; i < 5; ++i) nav(i)->popToRootViewController(false);
        tabs().setSelectedIndex(AppDelegate::kShopTab);
        sampleServer().clearRequestLog();
    }
    std::string api() { return sampleServer().apiBase(); }
    // When the top screen is not a web page the result is a readable marker, so a failed
    // comparison says what went wrong. A web page without an address gives "" instead.
    std::string shopTopURL() {
        auto web = top<WebViewController>(0);
        return web ? web->mURL().value_or("") : std::string("(no web page)");
    }
    // A product page is not on the stack itself: it is the first child of an orientation
    // container. The result is null when the top screen is no such container or its first child is
    // another kind of screen. A container must have a child, since front() is taken unchecked.
    std::shared_ptr<PDPViewController> shopProductPage() {
        auto container = top<iPadOrientationContainerViewController>(0);
        return container ? std::dynamic_pointer_cast<PDPViewController>(container->childViewControllers().front())
                         : nullptr;
    }
    // The closing "&" ends the parameter, so "Shop" does not also count a page id that merely
    // begins with Shop. The count is a running one, so callers compare it before and after a
    // command.
    std::size_t gapTags(const std::string& pageId) { return collectorTagsWith("nm=" + pageId + "&"); }
    // Takes the first matching request. With none the result is "", so a later search for a query
    // parameter fails and prints an empty target.
    std::string pageRequestTarget(const std::string& page) {
        auto requests = sampleServer().requestsTo("/api/page-layout/" + page);
        return requests.empty() ? std::string() : requests.front().value("target", "");
    }
};

TEST_F(HandleGapTest, GotoFillsItsTemplateAsPlainText) {
    const std::string base = api();
    struct Case {
        Args arguments;
        std::string opens; // "" when nothing opens
    };
    // The second argument is the template. Its first "%@" takes the site's base and its second
    // takes the first argument, so "products/123" with "%@/%@" gives base + "/products/123", while
    // "%@/shop" has no place for the argument and drops it. Filled-in text is not scanned again:
    // the argument "%@%n" arrives unchanged.
    const Case cases[] = {
        {{"products/123", "%@/%@"}, base + "/products/123"},
        {{"products/123", "%@/shop"}, base + "/shop"},
        {{"x", "https://www.kvt.test/page"}, "https://www.kvt.test/page"},
        // Nothing in a page's template is a format: only the first two "%@" are filled.
        {{"v", "%@/%@/%@/%n%s%d%%"}, base + "/v/%@/%n%s%d%%"},
        {{"%@%n", "%@/%@"}, base + "/%@%n"},
        {{"products/123"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        reset();
        HandleGap::Goto(c.arguments);
        if (c.opens.empty()) {
            // A single argument leaves no template to fill, so the stack must still hold just its
            // root.
            EXPECT_EQ(depth(0), 1u);
            continue;
        }
        EXPECT_EQ(shopTopURL(), c.opens);
    }
    // Called directly for the edges: a third mark stays as it is, missing marks leave a value
    // unused, and a "%" at the very end must not make the scan look past the string.
    EXPECT_EQ(HandleGap::fillGotoTemplate("%@%@%@", "A", "B"), "AB%@");
    EXPECT_EQ(HandleGap::fillGotoTemplate("no marks", "A", "B"), "no marks");
    EXPECT_EQ(HandleGap::fillGotoTemplate("%@", "A", "B"), "A");
    EXPECT_EQ(HandleGap::fillGotoTemplate("%", "A", "B"), "%");
}

// Each case runs a command and then checks its effect. The checks are void lambdas, so a failed
// ASSERT inside one leaves that lambda alone and the loop goes on to the next command.
TEST_F(HandleGapTest, TheGapRoutersCommands) {
    struct Case {
        const char* name;
        std::function<void()> run;
        std::function<void()> check;
    };
    // Arguments are rewritten on the way. For Search, "shell+two+products" asks for the page
    // "shell-two-products", "priceasc" becomes sort=priceasc and "viewall" becomes view=all.
    const Case cases[] = {
        {"Alert", [] { HandleGap::Alert({"Hello there"}); }, [&] {
             // The text goes into the alert's title and the message stays empty.
             EXPECT_EQ(alertTitles(), std::vector<std::string>{"Hello there"});
             EXPECT_EQ(lastAlertMessage(), "");
         }},
        {"Search with three arguments", [] { HandleGap::Search({"shell+two+products", "priceasc", "viewall"}); }, [&] {
             ASSERT_TRUE(settle());
             const std::string target = pageRequestTarget("shell-two-products");
             EXPECT_NE(target.find("sort=priceasc"), std::string::npos) << target;
             EXPECT_NE(target.find("view=all"), std::string::npos) << target;
         }},
        {"Search with two", [] { HandleGap::Search({"women+shoes", "priceasc"}); }, [&] {
             // Settling comes before the check for absence. Without it, a request that was merely
             // not sent yet would look like no request.
             ASSERT_TRUE(settle());
             EXPECT_TRUE(sampleServer().requestsTo("/api/page-layout/women-shoes").empty());
         }},
        {"ContentPage", [] { HandleGap::ContentPage({"1100"}); }, [&] {
             // The page id is sent with the prefix "ID.", so 1100 is looked up as ID.1100.
             ASSERT_TRUE(settle());
             EXPECT_FALSE(sampleServer().requestsTo("/api/page-layout/ID.1100").empty());
         }},
        {"Product", [] { HandleGap::Product({"heritage-stoneware-band", "K100012"}); }, [&] {
             // The arguments come as slug, then id; the id ends up as the page's term.
             auto page = shopProductPage();
             ASSERT_TRUE(page);
             EXPECT_EQ(page->productType(), "Default");
             EXPECT_EQ(page->term(), "K100012");
             EXPECT_EQ(page->slug(), "heritage-stoneware-band");
         }},
        {"Product without an id", [] { HandleGap::Product({"a-slug", ""}); }, [&] {
             // An empty id is replaced by the word "none", while leaving the argument out
             // altogether, as in the next case, opens nothing.
             EXPECT_EQ(shopProductPage()->term(), "none");
         }},
        {"Product with one argument", [] { HandleGap::Product({"a-slug"}); }, [&] { EXPECT_EQ(depth(0), 1u); }},
        {"Ensemble", [] { HandleGap::Ensemble({"the-look", "7001"}); }, [&] {
             // An ensemble uses the same page class as a product and is told apart by its type.
             EXPECT_EQ(shopProductPage()->productType(), "Ensemble");
         }},
        {"GotoNoGap", [&] { HandleGap::GotoNoGap({api() + "/signin"}); }, [&] { EXPECT_EQ(shopTopURL(), api() + "/signin"); }},
        {"ProgramGuide", [] { HandleGap::ProgramGuide({"x"}); }, [&] {
             EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kWatchTab);
             EXPECT_TRUE(top<ProgramGuideViewController>(AppDelegate::kWatchTab));
         }},
        {"signin true", [] { HandleGap::signin({"true"}); }, [&] {
             // "true" marks the sign-in as coming from checkout; "false" leaves the source link
             // empty.
             auto screen = top<KVTLogInViewController>(0);
             ASSERT_TRUE(screen);
             EXPECT_EQ(screen->sourceLink(), "Checkout");
         }},
        {"signin false", [] { HandleGap::signin({"false"}); }, [&] { EXPECT_EQ(top<KVTLogInViewController>(0)->sourceLink(), ""); }},
        {"AddRemoveFavoriteProduct", [] { HandleGap::AddRemoveFavoriteProduct({"K100001"}); }, [&] {
             const auto& list = *FavoritesManager::sharedInstance().favoriteArray();
             EXPECT_EQ(std::count(list.begin(), list.end(), "K100001"), 0) << "a favorite toggled off";
         }},
    };
    // Set ahead of the loop because the last case expects this id to be removed, and reset() does
    // not touch favorites.
    FavoritesManager::sharedInstance().setFavoriteArray(std::vector<std::string>{"K100001"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        c.run();
        c.check();
    }
    reset();
}

TEST_F(HandleGapTest, GapTagsComeFromTheFirstArgumentWithTheSeparator) {
    loadInitPage();
    struct Case {
        const char* name;
        std::function<void()> run;
        const char* pageId;
        std::size_t tags;
    };
    // The tag is the first argument containing "-_-", wherever it stands: third for Product,
    // second for ContentPage, first for Goto. Too few arguments silence Goto and ContentPage, yet
    // Search still tags with a single argument although it cannot search. The page id is "Shop"
    // except for ContentPage and ProgramGuide, which report their own names.
    const Case cases[] = {
        {"Search, too few to search", [] { HandleGap::Search({"Menu-_-Shoes-_-Top"}); }, "Shop", 1},
        {"Product", [] { HandleGap::Product({"slug", "K100012", "Grid-_-Rings-_-Card"}); }, "Shop", 1},
        {"Goto", [] { HandleGap::Goto({"a-_-b", "%@/shop"}); }, "Shop", 1},
        {"Goto, one argument", [] { HandleGap::Goto({"a-_-b"}); }, "Shop", 0},
        {"ContentPage", [] { HandleGap::ContentPage({"1100", "Home-_-Hero-_-1"}); }, "ContentPage", 1},
        {"ContentPage, one argument", [] { HandleGap::ContentPage({"1100-_-x"}); }, "ContentPage", 0},
        {"ProgramGuide", [] { HandleGap::ProgramGuide({"Watch-_-Guide", "x"}); }, "ProgramGuide", 1},
        {"Ensemble sends none", [] { HandleGap::Ensemble({"Look-_-x", "7001"}); }, "Shop", 0},
        {"no separator", [] { HandleGap::Product({"slug", "K100012"}); }, "Shop", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Read after the previous reset(), so both counts belong to the same case even if the
        // reset emptied the log. The network is drained before the second count, because a tag is
        // counted once it has been sent.
        const std::size_t before = gapTags(c.pageId);
        c.run();
        drainNetwork();
        EXPECT_EQ(gapTags(c.pageId) - before, c.tags);
        reset();
    }
}

TEST_F(HandleGapTest, VideosPickTheRetinaCandidate) {
    platform::Device::current().setScale(2.0);
    HandleGap::PDVideo({"http%3A%2F%2Fv%2Fhi.m3u8", "http%3A%2F%2Fv%2Flo.m3u8"});
    EXPECT_EQ(top<ProductVideoViewController>(0)->videoURL(), "https://v/hi.m3u8");
    reset();
    platform::Device::current().setScale(1.0);
    HandleGap::PDVideo({"http%3A%2F%2Fv%2Fhi.m3u8", "http%3A%2F%2Fv%2Flo.m3u8"});
    EXPECT_EQ(top<ProductVideoViewController>(0)->videoURL(), "https://v/lo.m3u8");
    reset();
    HandleGap::PDVideo({"http%3A%2F%2Fv%2Fhi.m3u8"});
    EXPECT_EQ(top<ProductVideoViewController>(0)->videoURL(), "https://v/hi.m3u8") << "one candidate serves both";
    reset();
    // Two calls share one check: had either of them pushed a player, the depth would be above 1.
    HandleGap::PDVideo({"%E2%82%AC", ""});
    HandleGap::PDVideo({""});
    EXPECT_EQ(depth(0), 1u) << "nothing to play";
    // The device object is shared, so the scale goes back to the value this case began with.
    platform::Device::current().setScale(2.0);
}

TEST_F(HandleGapTest, ProcessGapRunsOnlyCommandsOfTheSitesOwnPage) {
    auto sender = std::make_shared<platform::WebView>();
    // The command name follows "KVTWebView." and the path parts are its arguments,
    // percent-decoded: "From%20the%20page" becomes "From the page". The same request is reused
    // below, so that the sending page alone decides whether it runs.
    auto request = platform::URLRequest::withURL("kvt://KVTWebView.Alert/From%20the%20page");

    // The second parameter gives the page its address. A foreign host is refused, and so is the
    // site's own host over plain http.
    sender->loadHTMLString("<p>x</p>", "https://www.evil.test/");
    HandleGap::processGap(request, *sender);
    sender->loadHTMLString("<p>x</p>", "http://www.kvt.test/");
    HandleGap::processGap(request, *sender);
    EXPECT_TRUE(alertTitles().empty());

    // This page is accepted, so the next two requests fail because of what they ask for and not
    // because of who sends them.
    sender->loadHTMLString("<p>x</p>", "https://m.kvt.test/bag");
    HandleGap::processGap(platform::URLRequest::withURL("https://www.kvt.test/not-a-command"), *sender);
    HandleGap::processGap(platform::URLRequest::withURL("kvt://KVTWebView.TagLocalytics/x"), *sender);
    EXPECT_TRUE(alertTitles().empty()) << "not a command, or not one the router runs";
    HandleGap::processGap(request, *sender);
    EXPECT_EQ(alertTitles(), std::vector<std::string>{"From the page"});

    // The router's own table: Signin and ProgramGuide run here.
    HandleGap::processGap(platform::URLRequest::withURL("kvt://KVTWebView.ProgramGuide/"), *sender);
    // The watch tab is now selected, which is why the sign-in screen below is looked up there and
    // not on the shop tab.
    EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kWatchTab);
    HandleGap::processGap(platform::URLRequest::withURL("kvt://KVTWebView.Signin/true"), *sender);
    EXPECT_EQ(top<KVTLogInViewController>(AppDelegate::kWatchTab)->sourceLink(), "Checkout");

    // These matches are case-sensitive and look inside each argument: "x/ProgramGuide" counts and
    // "programguide" does not. The native guide needs more, since a bare "/ProgramGuide" is not
    // enough. In the last line just the first component beginning with Goto is replaced.
    EXPECT_TRUE(HandleGap::programGuideGapCommandExist({"a", "x/ProgramGuide"}));
    EXPECT_FALSE(HandleGap::programGuideGapCommandExist({"programguide"}));
    EXPECT_TRUE(HandleGap::handleProgramGuideNative({"https://www.kvt.test/m/ProgramGuide"}));
    EXPECT_FALSE(HandleGap::handleProgramGuideNative({"/ProgramGuide"}));
    EXPECT_TRUE(HandleGap::doesArgumentContainsViewAll({"a", "sort/viewall"}));
    EXPECT_FALSE(HandleGap::doesArgumentContainsViewAll({"ViewAll"}));
    EXPECT_EQ(HandleGap::updateGapCommandInComponents({"a", "Goto1", "Goto2"}, "New"), (Args{"a", "New", "Goto2"}));
}

// The hosting page screen's side of the embedded block.
class RecordingHost : public SimpleWebViewDelegate {
public:
    // Calls in the order they came, each with its arguments, so one comparison covers name,
    // arguments and count.
    std::vector<std::pair<std::string, Args>> received;
    // While this is off, performKVTMethod() declines and records nothing, which leaves the command
    // to the block's own table.
    bool takesEverything = false;
    int finished = 0;
    bool Goto(const Arguments& a) override { return record("Goto", a); }
    bool ContentPage(const Arguments& a) override { return record("ContentPage", a); }
    bool GotoExtBrowser(const Arguments& a) override { return record("GotoExtBrowser", a); }
    bool CloseWithUrl(const Arguments& a) override { return record("CloseWithUrl", a); }
    // The && skips record() when the host declines, so a refused offer leaves no trace. The
    // "perform:" prefix separates this general route from the named methods above.
    bool performKVTMethod(const std::string& command, const Arguments& a) override {
        return takesEverything && record("perform:" + command, a);
    }
    bool simpleWebViewDidFinishLoad(SimpleWebView&) override {
        ++finished;
        return true;
    }

private:
    // Returns true so that the callers can pass it on as their own answer, that the command was
    // taken.
    bool record(std::string name, const Arguments& a) {
        received.emplace_back(std::move(name), a);
        return true;
    }
};

TEST_F(HandleGapTest, TheEmbeddedBlocksCommandTable) {
    auto host = std::make_shared<RecordingHost>();
    // The height of 40 is deliberately small: the check after loading expects the web view to have
    // outgrown it.
    auto block = SimpleWebView::initWithFrame({0, 0, 300, 40});
    block->setDelegate(host);
    EXPECT_TRUE(block->mWebView()->scalesPageToFit());
    EXPECT_FALSE(block->mWebView()->scrollView()->isScrollEnabled());

    // Must be stored before loadURL(), which puts it into the address: "B7" shows up as ab_cd=B7.
    platform::UserDefaults::standard().set("abTestID", Value("B7"));
    block->loadURL(api() + "/content/about-kvt");
    EXPECT_NE(block->mURL()->find("ab_cd=B7"), std::string::npos) << *block->mURL();
    EXPECT_TRUE(block->mWebView()->request()->headers.get("KVT-Native"));
    // The finish callback and the content height exist only after the load, so the checks below
    // have to wait for it.
    ASSERT_TRUE(waitFor([&] { return !block->mWebView()->isLoading(); }));
    EXPECT_EQ(host->finished, 1);
    EXPECT_GT(block->mWebView()->frame().height, 40) << "as tall as its content";
    EXPECT_EQ(block->mWebView()->frame().height, block->mWebView()->scrollView()->contentSize().height);
    // Layout gives the web view the block's own bounds again, replacing the frame set after
    // loading.
    block->layoutSubviews();
    EXPECT_EQ(block->mWebView()->frame(), block->bounds());
    block->loadURL(std::nullopt);

    auto web = block->mWebView();
    struct Case {
        const char* url;
        std::vector<std::pair<std::string, Args>> toHost;
    };
    // An encoded slash does not split an argument: "x/%2Fshop" arrives as "x" and "/shop". The
    // command closeWithUrl, with a small c, reaches the host's CloseWithUrl. An empty list means
    // that the host hears nothing.
    const Case cases[] = {
        {"kvt://KVTWebView.Goto/x/%2Fshop", {{"Goto", {"x", "/shop"}}}},
        {"kvt://KVTWebView.ContentPage/1100", {{"ContentPage", {"1100"}}}},
        {"kvt://KVTWebView.closeWithUrl/a/b", {{"CloseWithUrl", {"a", "b"}}}},
        {"kvt://KVTWebView.Shop/x", {}},               // the host has no Shop
        {"kvt://KVTWebView.SetTitle/x", {}},
        {"kvt://KVTWebView.Goto/x/ProgramGuide", {}},   // names the guide: not the host's
        {"kvt://KVTWebView.Goto/x/%2Fm%2FProgramGuide", {}},
    };
    for (const auto& c : cases) {
        host->received.clear();
        // False means that the web view does not load the address. That holds for a command nobody
        // takes as well, so a kvt: link never becomes a page load here.
        EXPECT_FALSE(web->simulateLinkClick(c.url)) << c.url;
        EXPECT_EQ(host->received, c.toHost) << c.url;
    }
    EXPECT_EQ(depth(AppDelegate::kWatchTab), 1u) << "no native guide on a tablet";
    // The idiom is shared device state, so it is switched for this one click and put back before
    // anything is checked.
    platform::Device::current().setIdiom(platform::Idiom::Phone);
    web->simulateLinkClick("kvt://KVTWebView.Goto/x/%2Fm%2FProgramGuide");
    platform::Device::current().setIdiom(platform::Idiom::Tablet);
    EXPECT_TRUE(top<ProgramGuideViewController>(AppDelegate::kWatchTab)) << "a phone opens the native guide";

    // The shared ones go to the router.
    web->simulateLinkClick("kvt://KVTWebView.Alert/From%20the%20block");
    EXPECT_EQ(alertTitles(), std::vector<std::string>{"From the block"});

    // A host that takes every command gets them all, the shared ones too.
    host->takesEverything = true;
    host->received.clear();
    web->simulateLinkClick("kvt://KVTWebView.Alert/x");
    ASSERT_EQ(host->received.size(), 1u);
    EXPECT_EQ(host->received[0].first, "perform:Alert");
    // Still the one alert from the click before: a command taken by the host is not run by the
    // router too.
    EXPECT_EQ(alertTitles().size(), 1u);

    // Commands from a frame or from another site's page are not taken.
    host->received.clear();
    // The host still takes everything at this point, so its empty list shows that these commands
    // were stopped before being offered to it.
    EXPECT_FALSE(web->simulateFrameRequest("kvt://KVTWebView.Alert/frame"));
    web->loadHTMLString("<p>x</p>", "https://www.evil.test/");
    // Lets the new page become the current one; otherwise the click could be judged by the page
    // before it.
    loop().runUntilIdle();
    EXPECT_FALSE(web->simulateLinkClick("kvt://KVTWebView.Alert/evil"));
    EXPECT_TRUE(host->received.empty());
    EXPECT_TRUE(web->simulateLinkClick("https://www.evil.test/next")) << "other pages load";
    // The allowed link may have started a load, which should not outlive the case.
    web->stopLoading();
}

} // namespace
} // namespace shelltest
