// The page-layout screen against the sample server: the widgets of the home
// page and of storefronts, the frame-to-cell match, refreshing, rotation, the
// rate-the-app prompt and the commands of its HTML blocks.
#include <gtest/gtest.h>

#include "BrowseFixture.h"
#include "Foundation/URLManager.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/SystemServices.h"
#include "SharedSources/Features/ProductGrid/Grid/ProductCollectionViewController.h"
#include "Shell/AppDelegate.h"
#include "Shell/PushController.h"
#include "Shell/WebViewController.h"

namespace browsetest {
namespace {

using platform::Rect;
using platform::Value;

// Drives the page-layout screen against the sample server and checks what ends up on it. A test
// takes the home page, or builds a page from JSON, then reads its items, their frames and the
// widgets inside them. Navigation is read from the stack of tab 0, and fetches from the server's
// request log. Because fetching and drawing run on the loop, a test must drain the network or
// settle the pages before it reads a result. Tests of work in progress look before that drain.
// User defaults, the server address and the orientation are shared state, which tests set or
// restore themselves.
class LayoutScreenTest : public BrowseTest {};

TEST_F(LayoutScreenTest, HomeShowsEveryWidgetKindInItsOwnFrame) {
    auto page = home();
    ASSERT_TRUE(page->mCollectionView());
    const long items = itemCount(*page);
    // Cells without a size get no item, as the frame test below shows, so equal counts mean the
    // home page lost none of its cells.
    ASSERT_EQ(static_cast<std::size_t>(items), page->pageLayout()->layout->cells.size()) << "no size skipped";

    // The hero block (3 x 2) and the bread box beside it (1 x 2), 192 points a unit.
    EXPECT_EQ(cell(*page, 0)->frame(), (Rect{0, 0, 576, 384}));
    auto hero = widgetAs<SimpleWebView>(*page, 0);
    ASSERT_TRUE(hero);
    EXPECT_EQ(hero->mURL().value_or(""), sampleServer().apiBase() + "/content/browse/home-hero");
    EXPECT_EQ(cell(*page, 1)->frame(), (Rect{576, 0, 192, 384}));
    auto box = widgetAs<BreadBoxView>(*page, 1);
    ASSERT_TRUE(box);
    ASSERT_FALSE(box->mSectionData().empty());
    EXPECT_EQ(box->mSectionData().front().title, "Departments");
    // rfind with position 0 is a prefix test. The row text must start with "Jewelry (", while the
    // rest of it is left open.
    EXPECT_EQ(box->mTableView()->cellForRow({0, 0})->textLabel()->text().rfind("Jewelry (", 0), 0u);

    // The two flags pick the view class expected for a widget type. With neither set, as for
    // CountdownClock, the tile is expected to stay blank.
    struct Kind {
        const char* type;
        bool horizontal, vertical;
    };
    for (const Kind& kind : {Kind{"ProductCardCarouselPrice", true, false}, Kind{"ProductCardCarouselRating", true, false},
                             Kind{"ProductCardCarouselTagLine", true, false},
                             Kind{"ProductCardCarouselPriceVert", false, true},
                             Kind{"ProductCardCarouselRatingVert", false, true},
                             Kind{"ProductCardCarouselTagLineVert", false, true}, Kind{"CountdownClock", false, false}}) {
        SCOPED_TRACE(kind.type);
        long item = itemOfType(*page, kind.type);
        // Stops before a negative item number could be used as an index in the lines below.
        ASSERT_GE(item, 0);
        auto widget = page->cellModelForItem(item)->widget;
        if (kind.horizontal) {
            auto carousel = widgetAs<ProductCarouselView>(*page, item);
            ASSERT_TRUE(carousel);
            EXPECT_EQ(carousel->header(), widget->title);
            EXPECT_EQ(carousel->carouselType(), widget->type);
            // The carousel must hold the very cell model of its item. A carousel filled from a
            // neighbouring cell would fail here even if its type were right.
            EXPECT_EQ(carousel->cellsData(), page->cellModelForItem(item));
        } else if (kind.vertical) {
            auto carousel = widgetAs<VerticleCarouselView>(*page, item);
            ASSERT_TRUE(carousel);
            EXPECT_EQ(carousel->header(), widget->title);
            // The vertical carousel reports to the page itself, so the page has to be its
            // delegate.
            EXPECT_EQ(carousel->delegate(), page);
        } else {
            EXPECT_FALSE(shownWidget(*page, item)) << "an empty white tile";
            EXPECT_EQ(cell(*page, item)->contentView()->backgroundColor(), platform::Color::white());
        }
    }
    // Every strip the shop sends is one the page draws: no empty box between them.
    for (long i = 0; i < items; ++i) {
        auto widget = page->cellModelForItem(i)->widget;
        // The check goes by the products a widget carries, not by a list of known types, so a
        // product strip of a new type that the page cannot draw fails here too.
        if (widget && !widget->products.empty()) {
            EXPECT_TRUE(shownWidget(*page, i)) << widget->title.value_or("") << " (" << widget->type.value_or("") << ")";
        }
    }
    // The other block is made once its tile has come into sight.
    long last = -1;
    for (long i = 0; i < items; ++i)
        if (page->cellModelForItem(i)->widget && page->cellModelForItem(i)->widget->type == "BlankHtml") last = i;
    // Item 0 is the hero, so the last HTML block has to be a later item for there to be a second
    // one.
    ASSERT_GT(last, 0);
    // This lookup has to come before the count below, because the second block joins
    // simpleWebViews once its tile has been shown.
    ASSERT_TRUE(widgetAs<SimpleWebView>(*page, last));
    EXPECT_EQ(page->simpleWebViews().size(), 2u);
}

TEST_F(LayoutScreenTest, BreadBoxRowsOpenStorefrontsAndGridsThroughTheFacade) {
    loadInitPage();
    auto box = widgetAs<BreadBoxView>(*home(), 1);
    ASSERT_TRUE(box);
    // "Jewelry" is a department: its storefront, a page with a bread box of its own.
    ASSERT_TRUE(box->mTableView()->simulateTapOnRow({0, 0}));
    // The tap starts a fetch, so the top of the stack means something only after the pages have
    // settled.
    ASSERT_TRUE(settlePages());
    auto storefront = top<LayoutViewController>(0);
    ASSERT_TRUE(storefront);
    EXPECT_EQ(storefront->navigationItem().title(), "Jewelry");
    // The bread box is found by its type here, since a storefront need not place it where the home
    // page does.
    auto inner = widgetAs<BreadBoxView>(*storefront, itemOfType(*storefront, "BreadBox"));
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->mSectionData().front().items.size(), 3u) << "its categories";
    EXPECT_GE(collectorTagsWith("Breadbox"), 1u);

    // A category of it is a grid: the grid screen takes over.
    ASSERT_TRUE(inner->mTableView()->simulateTapOnRow({0, 0}));
    settlePages();
    // The cast tells the two outcomes apart: a storefront would leave a LayoutViewController on
    // top, a category has to leave the product grid.
    EXPECT_TRUE(top<ProductCollectionViewController>(0));
}

// Checks that items and cells stay matched when cells are dropped. Of the four cells, the one of
// width 0 and the one of height 0.5 get no item, which leaves two. Item 0 is then cell 1 and item
// 1 is cell 2, so using the item number directly as a cell index would show the wrong widget.
TEST_F(LayoutScreenTest, AFrameShowsTheWidgetOfItsOwnSize) {
    const std::string json = R"({"Layout": {"TaxonomyName": "Tiles", "GridWidth": 4, "PageTheme": "#C90807", "Cells": [
        {"Width": 0, "Height": 1, "Widget": {"Type": "BreadBox", "Title": "Hidden"}},
        {"Width": 1, "Height": 1, "Widget": {"Type": "Mystery"}},
        {"Width": 2, "Height": 1, "Widget": {"Type": "BreadBox", "Title": "Shown",
            "FeaturedLinks": [{"Name": "Candles", "Link": "id:2210"}]}},
        {"Width": 1, "Height": 0.5, "Widget": {"Type": "BreadBox", "Title": "Too short"}}]}})";
    auto page = showPage(pageFromJson(json, "id.77"), "id.77");
    ASSERT_EQ(itemCount(*page), 2);
    EXPECT_EQ(page->cellModelForItem(0)->widget->type, "Mystery");
    // A widget of unknown type still takes up its item and its frame; it just has no view.
    EXPECT_FALSE(shownWidget(*page, 0));
    // With a grid of 4 units on 768 points a unit is 192. The Mystery tile covers 0 to 192, so the
    // box starts at 192 and is 2 x 192 = 384 wide.
    EXPECT_EQ(cell(*page, 1)->frame(), (Rect{192, 0, 384, 192}));
    auto box = widgetAs<BreadBoxView>(*page, 1);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->item()->widget->title, "Shown") << "the last widget is not lost";
    // The theme belongs to the layout, not to the cell, so the page has to hand it down to the
    // box.
    EXPECT_EQ(box->theme(), "#C90807");
    EXPECT_EQ(page->navigationItem().title(), "Tiles");
}

// Starts from a layout whose cell list is empty, which makes the page ask the server by its term.
// One term is answered with four cells, the other with none, and both must end the drawing without
// asking again.
TEST_F(LayoutScreenTest, APageWithoutCellsIsFetchedOnceAndDrawnEvenEmpty) {
    struct Case {
        const char* term;
        std::size_t cells;
    };
    for (const Case& c : {Case{"id.2000", 4}, Case{"no-such-page", 0}}) {
        SCOPED_TRACE(c.term);
        const std::string path = std::string("/api/page-layout/") + c.term;
        auto page = showPage(pageFromJson(R"({"Layout": {"Cells": []}})", c.term), c.term);
        // A missing layout is accepted only where no cells are expected. In that case the next
        // line counts it as zero cells instead of reading through a null pointer.
        ASSERT_TRUE(page->pageLayout()->layout || c.cells == 0);
        std::size_t cells = page->pageLayout()->layout ? page->pageLayout()->layout->cells.size() : 0;
        EXPECT_EQ(cells, c.cells);
        EXPECT_EQ(itemCount(*page), static_cast<long>(c.cells));
        EXPECT_FALSE(page->isDrawing());
        // Once by its term, an empty answer included: no second look.
        loop().advanceBy(5.0);
        // Time has moved on by five seconds before this drain, so a delayed second request would
        // have been sent and would show up in the count.
        drainNetwork();
        auto asked = sampleServer().requestsTo(path);
        ASSERT_EQ(asked.size(), 1u);
        // The target is searched for the sort text exactly as written, slash and second question
        // mark included.
        EXPECT_NE(asked[0].value("target", "").find("sort=default_sort/?tmp=npb"), std::string::npos) << asked[0].dump();
    }
}

TEST_F(LayoutScreenTest, RefreshFollowsPullsNotificationsAndTheShopTab) {
    auto page = home();
    auto drawn = page->mCollectionView();
    // Counts are compared with the number taken here, because the home page was already fetched
    // when it was first drawn. The three later steps expect one more fetch apiece.
    auto countHomeFetches = [&] { return sampleServer().requestsTo("/api/page-layout/Home").size(); };
    std::size_t before = countHomeFetches();

    // The home page has not changed: the tags go, nothing is redrawn.
    platform::NotificationCenter::defaultCenter().post("DidSelectHomeOnTabBar");
    drainNetwork();
    // The collection view is replaced by a redraw, so the same pointer means the page was left as
    // it was.
    EXPECT_EQ(page->mCollectionView(), drawn);
    EXPECT_EQ(countHomeFetches(), before + 1) << "one look for a change";

    // While a drawing is under way nothing runs.
    page->callPageLayoutWithTerm("Home");
    // Posted before the network is drained, while the fetch started above is still open. The
    // notification must add no request of its own, so the count goes up by one and not by two.
    platform::NotificationCenter::defaultCenter().post(platform::kApplicationDidBecomeActiveNotification);
    drainNetwork();
    EXPECT_EQ(countHomeFetches(), before + 2);
    EXPECT_NE(page->mCollectionView(), drawn) << "redrawn by the fetch itself";

    // A pull fetches and draws anew, every HTML block loaded again.
    auto blocks = page->simpleWebViews();
    // The blocks were copied into a local map beforehand, so the old views can still be compared
    // with the new ones after the page has replaced its own.
    ASSERT_TRUE(page->refreshControl()->simulatePull());
    // Checked before the network is drained: the spinner stops as soon as the pull is taken, not
    // when the answer arrives.
    EXPECT_FALSE(page->refreshControl()->isRefreshing()) << "ends at once";
    drainNetwork();
    EXPECT_EQ(countHomeFetches(), before + 3);
    ASSERT_FALSE(page->simpleWebViews().empty());
    EXPECT_NE(page->simpleWebViews().begin()->second, blocks.begin()->second);

    // A pull whose answer never comes keeps the page as drawn.
    auto kept = page->mCollectionView();
    URLManager::sharedInstance().setApiserver(std::string("https://127.0.0.1:1"));
    ASSERT_TRUE(page->refreshControl()->simulatePull());
    // A failed fetch also has to end the drawing state. If it stayed set, later notifications and
    // turns would be ignored, as the other steps show for a drawing under way.
    ASSERT_TRUE(waitFor([&] { return !page->isDrawing(); }));
    drainNetwork();
    EXPECT_EQ(page->mCollectionView(), kept);
    // Items and layout must still agree after the failure. Clearing the layout while keeping the
    // old view would break this.
    EXPECT_EQ(itemCount(*page), static_cast<long>(page->pageLayout()->layout->cells.size()));
    EXPECT_FALSE(page->refreshControl()->isRefreshing());

    // Another page ignores the notifications.
    URLManager::sharedInstance().setApiserver(sampleServer().apiBase());
    // The server address has to be back in place by now, as this page starts without cells and
    // must be fetched.
    auto storefront = showPage(pageFromJson(R"({"Layout": {"Cells": []}})", "id.2000"), "id.2000");
    auto its = storefront->mCollectionView();
    platform::NotificationCenter::defaultCenter().post(platform::kReachabilityChangedNotification);
    drainNetwork();
    EXPECT_EQ(storefront->mCollectionView(), its);
}

TEST_F(LayoutScreenTest, RotationSwitchesToTheOtherFrameList) {
    auto page = home();
    EXPECT_EQ(cell(*page, 0)->frame(), (Rect{0, 0, 576, 384}));
    // Portrait is 768 points wide and landscape 1024, both split into 4 units of 192 or 256
    // points. The hero of 3 x 2 units goes from 576 x 384 to 768 x 512, and the box beside it
    // moves from x = 576 to x = 768.
    platform::Device::current().setOrientation(platform::Orientation::LandscapeLeft);
    // The new frames are in place once the loop has run, so reading them straight after the turn
    // would be too early.
    loop().runUntilIdle();
    EXPECT_EQ(cell(*page, 0)->frame(), (Rect{0, 0, 768, 512}));
    EXPECT_EQ(cell(*page, 1)->frame(), (Rect{768, 0, 256, 512}));
    platform::Device::current().setOrientation(platform::Orientation::Portrait);
    loop().runUntilIdle();
    EXPECT_EQ(cell(*page, 1)->frame(), (Rect{576, 0, 192, 384}));

    // While a drawing is under way a turn changes nothing.
    page->callPageLayoutWithTerm("Home");
    platform::Device::current().setOrientation(platform::Orientation::LandscapeRight);
    // Taken after the turn but before the loop runs, so it is the layout object from before any
    // reaction to the turn.
    auto before = page->mWaterfallLayout();
    // Makes sure the fetch is still open. Without that, the unchanged layout below would prove
    // nothing about turns during a drawing.
    ASSERT_TRUE(page->isDrawing());
    loop().runUntilIdle();
    EXPECT_EQ(page->mWaterfallLayout(), before);
    drainNetwork();
    EXPECT_EQ(cell(*page, 0)->frame(), (Rect{0, 0, 768, 512})) << "the drawing that follows uses the new orientation";
}

TEST_F(LayoutScreenTest, RatePromptTable) {
    auto& defaults = platform::UserDefaults::standard();
    const double day = 86400;
    // The stored check times are offsets from the loop's own wall clock, so the table does not
    // depend on the machine's clock.
    const double now = std::chrono::duration<double>(loop().wallNow().time_since_epoch()).count();
    struct Case {
        const char* name;
        Value eligible, lastCheck, remindDays;
        bool shown;
    };
    // The prompt needs "yes" as its first condition. Without an earlier check it then shows at
    // once. With one, remind days must be stored too: a check 400 days old without them shows
    // nothing. With 7 remind days, a check 8 days old shows the prompt and one of 7 days does not
    // yet.
    const Case cases[] = {
        {"never asked", Value(), Value(), Value(), false},
        {"declined", Value("no"), Value(), Value(), false},
        {"eligible, never reminded", Value("yes"), Value(), Value(), true},
        {"reminded, no remind days", Value("yes"), Value(now - 400 * day), Value(), false},
        {"reminded, days passed", Value("yes"), Value(now - 8 * day), Value(7), true},
        {"reminded, days not passed", Value("yes"), Value(now - 7 * day), Value(7), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::AlertCenter::shared().clear();
        defaults.set("RevewPromptEligible01232014", c.eligible);
        defaults.set("RateThisAppLastCheck", c.lastCheck);
        defaults.set("ReviewRemindDays", c.remindDays);
        // This call applies the conditions, whereas showRateThisApp in the second half puts up the
        // alert whatever is stored.
        home()->rateThisApp();
        EXPECT_EQ(alertTitles().size(), c.shown ? 1u : 0u);
        dismissAlerts();
    }

    // The action is the text looked for in the event tags. It can differ from the button title:
    // "No, Thanks" is tagged without its comma.
    struct Button {
        const char* title;
        const char* action;
        Value eligibleAfter;
        bool checked, storeOpened;
    };
    // Rating and declining both store "no", which ends the prompting. Reminding later keeps "yes"
    // and stores a check time, from which the remind days count. Rating alone opens the store.
    const Button buttons[] = {
        {"Rate KVT", "Rate KVT", Value("no"), false, true},
        {"Remind me later", "Remind me later", Value("yes"), true, false},
        {"No, Thanks", "No Thanks", Value("no"), false, false},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.title);
        defaults.set("RevewPromptEligible01232014", Value("yes"));
        // Removed for each button, so that a check time found after the tap was written by that
        // tap.
        defaults.remove("RateThisAppLastCheck");
        // Opened addresses pile up over the loop, so the test compares with the count from before
        // the tap.
        std::size_t opened = platform::Application::shared().openedURLs().size();
        platform::AlertCenter::shared().clear();
        home()->showRateThisApp();
        auto alert = platform::AlertCenter::shared().top();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->buttonTitles(), (std::vector<std::string>{"Rate KVT", "Remind me later", "No, Thanks"}));
        EXPECT_EQ(alert->alertMessage(),
                  "Do you use our app all the time and love it?\nWe\u2019d love to hear what you think.\nThanks for your help!");
        auto titles = alert->buttonTitles();
        // The alert is tapped by position, so the title is turned into its index: "Remind me
        // later" is button 1.
        long index = std::find(titles.begin(), titles.end(), std::string(b.title)) - titles.begin();
        platform::AlertCenter::shared().tapButton(index);
        EXPECT_EQ(defaults.object("RevewPromptEligible01232014"), b.eligibleAfter);
        EXPECT_EQ(!defaults.object("RateThisAppLastCheck").isNil(), b.checked);
        const auto& urls = platform::Application::shared().openedURLs();
        EXPECT_EQ(urls.size(), opened + (b.storeOpened ? 1 : 0));
        if (b.storeOpened) {
            EXPECT_EQ(urls.back().rfind("itms-apps://", 0), 0u);
        }
        auto events = pushesWith("event");
        bool tagged = false;
        for (const auto& e : events)
            if (e.description().find(b.action) != std::string::npos) tagged = true;
        EXPECT_TRUE(tagged) << b.action;
    }
}

TEST_F(LayoutScreenTest, HtmlBlockCommandTable) {
    loadInitPage();
    auto page = home();
    auto hero = widgetAs<SimpleWebView>(*page, 0);
    ASSERT_TRUE(hero);
    ASSERT_TRUE(waitFor([&] { return !hero->mWebView()->isLoading(); }));
    const std::string api = sampleServer().apiBase();

    // From the hero page: Goto fills its template as plain text.
    EXPECT_FALSE(hero->mWebView()->simulateLinkClick("kvt://KVTWebView.Goto/kitchen-guide/%25%40%2Fcontent%2Fbrowse%2F%25%40%3Fq%3D50%2525"));
    auto web = top<WebViewController>(0);
    ASSERT_TRUE(web);
    // Decoding the link once gives the template "%@/content/browse/%@?q=50%25". The two %@ take
    // the server address and "kitchen-guide". The %25 that remains must be neither decoded a
    // second time nor read as a format mark.
    EXPECT_EQ(web->mURL().value_or(""), api + "/content/browse/kitchen-guide?q=50%25");
    // The cases below count the depth of this stack, so it has to be back at its root first.
    nav(0)->popToRootViewController(false);

    struct Case {
        const char* name;
        std::function<void()> send;
        std::function<void()> check;
    };
    auto& defaults = platform::UserDefaults::standard();
    // The cases run in order on the same page and the same stack. One that pushes a screen pops it
    // again in its check, so the next starts from a depth of 1.
    const Case cases[] = {
        {"Goto with one argument does nothing", [&] { page->Goto({"only"}); },
         [&] { EXPECT_EQ(depth(0), 1u); }},
        {"GotoNoGap pushes a web screen with frames", [&] { page->GotoNoGap({api + "/content/about-kvt"}); },
         [&] {
             auto pushed = top<WebViewController>(0);
             ASSERT_TRUE(pushed);
             EXPECT_EQ(pushed->mURL().value_or(""), api + "/content/about-kvt");
             nav(0)->popToRootViewController(false);
         }},
        {"GotoExtBrowser hands only web addresses out",
         [&] {
             page->GotoExtBrowser({"file:///etc/passwd"});
             page->GotoExtBrowser({"https://www.kvt.test/help"});
         },
         [&] { EXPECT_EQ(platform::Application::shared().openedURLs().back(), "https://www.kvt.test/help"); }},
        {"ReviewPrompt marks the shopper eligible once",
         [&] {
             // The key is removed first because the command writes "yes" only where no answer is
             // stored; the case after this one shows a stored "no" surviving.
             defaults.remove("RevewPromptEligible01232014");
             page->ReviewPrompt({""});
         },
         [&] { EXPECT_EQ(defaults.object("RevewPromptEligible01232014"), Value("yes")); }},
        {"ReviewPrompt keeps a decline",
         [&] {
             defaults.set("RevewPromptEligible01232014", Value("no"));
             page->ReviewPrompt({""});
         },
         [&] { EXPECT_EQ(defaults.object("RevewPromptEligible01232014"), Value("no")); }},
        {"PopOverWithUrl without right buttons does nothing",
         [&] {
             page->setMShouldShowRightBarButton(false);
             page->PopOverWithUrl({api + "/content/about-kvt"});
         },
         [&] { EXPECT_TRUE(platform::Popup::visiblePopups().empty()); }},
        {"ContentPage opens the page of its id", [&] { page->ContentPage({"2000", "Home-_-Hero-_-ShopHome"}); },
         [&] {
             settlePages();
             auto opened = top<LayoutViewController>(0);
             ASSERT_TRUE(opened);
             // The home page is a LayoutViewController as well, so the cast alone would succeed if
             // nothing had been pushed.
             EXPECT_NE(opened, page);
             EXPECT_EQ(opened->navigationItem().title(), "Home");
             EXPECT_GE(collectorTagsWith("ContentPage"), 1u);
             nav(0)->popToRootViewController(false);
         }},
        {"PopToRoot pops the stack",
         [&] {
             // Brings the stack to a depth of 2, so that a depth of 1 afterwards is the work of
             // the command.
             nav(0)->pushViewController(WebViewController::initWithURL(api + "/content/about-kvt"), false);
             page->PopToRoot({""});
         },
         [&] { EXPECT_EQ(depth(0), 1u); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.send();
        c.check();
    }

    // The same command from a page of another site is ignored.
    auto foreign = SimpleWebView::initWithFrame({0, 0, 100, 100});
    // Both web views have the same page as delegate, so what differs between the two clicks is the
    // site their content came from.
    foreign->setDelegate(std::weak_ptr<SimpleWebViewDelegate>(page));
    foreign->loadURL(std::string("https://elsewhere.example/promo"));
    // An answer left over from the cases would hide a write, and would also keep the hero's own
    // command from storing "yes" further down.
    defaults.remove("RevewPromptEligible01232014");
    EXPECT_FALSE(foreign->mWebView()->simulateLinkClick("kvt://KVTWebView.ReviewPrompt/"));
    EXPECT_TRUE(defaults.object("RevewPromptEligible01232014").isNil());
    // The click returns false for the ignored command and for the obeyed one alike, so the stored
    // value is what tells them apart.
    EXPECT_FALSE(hero->mWebView()->simulateLinkClick("kvt://KVTWebView.ReviewPrompt/"));
    EXPECT_EQ(defaults.object("RevewPromptEligible01232014"), Value("yes")) << "the site's own page is heard";
}

} // namespace
} // namespace browsetest
