// The search screen against the sample server: the suggestion window and the
// one request in flight, the suggestion lists, submitting, the grid and
// redirect answers, the recent searches, the debug code and the tags.
#include <gtest/gtest.h>

#include <functional>

#include "Browse/LayoutViewController.h"
#include "LiveTV/ProgramGuideViewController.h"
#include "Model/KVTSuggestiveSearch.h"
#include "Platform/Core/Configuration.h"
#include "Product/PDPViewController.h"
#include "SearchFixture.h"
#include "SharedSources/Features/ProductGrid/Grid/ProductCollectionViewController.h"
#include "Shell/AppDelegate.h"
#include "Shell/PopoverViewController.h"
#include "Shell/WebViewController.h"

namespace {

using platform::Value;
using searchtest::SearchTest;

// These tests drive the search screen the way a shopper does and check what comes of it on screen,
// at the sample server and in the stored list. A test opens the screen, types or submits text,
// lets the network answers in with drainNetwork(), and then reads the table, the request log, the
// alerts or the top page. Recent searches are written asynchronously, so settleHistory() has to
// run before stored() is read. The request log grows until it is cleared, so a test that counts
// requests after earlier ones clears it first or counts those too.
class SearchScreenTest : public SearchTest {
protected:
    // Counts from the last clearing of the request log, not from the opening of the screen.
    std::size_t suggestionRequests() { return targetsUnder("/api/search-suggestive/").size(); }
    // Collector tags that hold every piece.
    std::size_t tagsWith(const std::vector<std::string>& pieces) {
        // A tag adds one only if it contains all the pieces, in whatever order they stand. Callers
        // end a piece with "&" to pin the end of a value, so that "se=Silver%20Rings&" does not
        // match a longer term.
        std::size_t n = 0;
        for (const auto& tag : collectorTags())
            n += std::all_of(pieces.begin(), pieces.end(),
                             [&](const std::string& p) { return tag.find(p) != std::string::npos; });
        return n;
    }
};

TEST_F(SearchScreenTest, OpensActiveWithTheKeyboardUpAndAnEmptyRecentList) {
    auto screen = open();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->modalPresentationStyle(), platform::ModalPresentationStyle::OverFullScreen);
    EXPECT_TRUE(screen->searchController()->isActive());
    EXPECT_TRUE(screen->searchController()->searchBar()->isFirstResponder());
    EXPECT_EQ(platform::focusedField(), screen->searchController()->searchBar()->textField()) << "typed into by the steps";
    EXPECT_EQ(screen->tableView()->tableHeaderView(), screen->searchController()->searchBar());
    EXPECT_TRUE(screen->tableView()->isEditing());
    // Headers are compared with their leading blanks: one before "Recent Searches", two before
    // "Terms" and "Products".
    EXPECT_EQ(headers(*screen), std::vector<std::string>{" Recent Searches"});
    EXPECT_TRUE(rows(*screen).empty());

    screen->searchController()->searchBar()->cancelButton()->simulateTap();
    EXPECT_FALSE(searchIsOpen());
}

TEST_F(SearchScreenTest, OnlyTextsOfThreeTo29CharactersAskAndOneRequestIsInFlight) {
    auto screen = open();
    type(*screen, "si");
    drainNetwork();
    // The count is taken after the drain, so a request that was merely queued would show up here
    // too.
    EXPECT_EQ(suggestionRequests(), 0u) << "two letters ask nothing";

    // The third letter asks; the keystrokes until its answer wait for it,
    // and then the text in the field is asked for.
    type(*screen, "l");
    // This has to be checked before the network is drained, because the answer clears the flag.
    // The "k" typed next therefore arrives while the request for "sil" is still out.
    EXPECT_TRUE(screen->connectionIsPending());
    type(*screen, "k");
    drainNetwork();
    EXPECT_FALSE(screen->connectionIsPending());
    // One drain covers both requests: the answer for "sil" finds "silk" in the field and sets off
    // the second. Comparing the whole list proves the order and that nothing else was asked.
    ASSERT_EQ(targetsUnder("/api/search-suggestive/"),
              (std::vector<std::string>{"/api/search-suggestive/sil/", "/api/search-suggestive/silk/"}));
    EXPECT_EQ(headers(*screen), (std::vector<std::string>{"  Terms", "  Products"}));
    auto shown = rows(*screen);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), "Silk Blouses") << "what the field says, not the first text asked";

    // Emptying the text brings the recent searches back.
    erase(*screen, 4);
    // Deleting four letters passes through "sil", which is long enough to ask again. The drain
    // lets such an answer in, and the checks below show that it does not push the recent searches
    // out of an emptied field.
    drainNetwork();
    EXPECT_TRUE(screen->displayHistory());
    EXPECT_EQ(headers(*screen), std::vector<std::string>{" Recent Searches"});

    // Blanks at the ends do not count.
    sampleServer().clearRequestLog();
    // Without its blanks the text grows as "", "", "c", "co", "cot", "cot". The "t" brings it to
    // three characters and asks; the tab leaves the trimmed text as it was, so just one request is
    // expected.
    type(*screen, "  cot\t");
    drainNetwork();
    EXPECT_EQ(targetsUnder("/api/search-suggestive/"), std::vector<std::string>{"/api/search-suggestive/cot/"});
    EXPECT_EQ(rows(*screen).front(), "Cotton Sheets");

    // Pasted text of 30 characters asks nothing and keeps the list; 29 ask.
    auto controller = screen->searchController();
    // The text is set in one go, as a paste would, and the update is called by hand. The longer
    // text comes first, so that its silence is not hidden behind the request of the shorter one.
    for (std::size_t length : {30u, 29u}) {
        controller->searchBar()->setText(std::string(length, 'x'));
        screen->updateSearchResultsForSearchController(*controller);
        drainNetwork();
    }
    // The log was not cleared since "cot", so the two requests are that one and the one for 29
    // characters.
    EXPECT_EQ(suggestionRequests(), 2u);
    EXPECT_EQ(targetsUnder("/api/search-suggestive/").back(), "/api/search-suggestive/" + std::string(29, 'x') + "/");
    // The 29 characters did ask, but the list from "cot" is still there: an answer that suggests
    // nothing does not empty the table.
    EXPECT_EQ(rows(*screen).front(), "Cotton Sheets");
}

// Texts that ask nothing leave the recent searches on screen, under their own
// header and with Delete buttons that delete.
TEST_F(SearchScreenTest, TheTableShowsWhatItShowedUntilItsNextReload) {
    // Each added term goes to the front, so adding vases, quilts, rings lists rings first. They
    // are added before the screen opens because the list is read in then.
    for (const char* term : {"vases", "quilts", "rings"}) MenuViewHelper::addToSearchHistory(std::string(term));
    auto screen = open();
    ASSERT_EQ(rows(*screen), (std::vector<std::string>{"rings", "quilts", "vases"}));
    // "zz" is too short to ask. "zzqqxx" is long enough, yet the recent searches must stay for it
    // as well, since no suggestions replace them.
    for (const char* typed : {"zz", "zzqqxx"}) {
        SCOPED_TRACE(typed);
        // Six deletes empty the field whatever the pass before left in it: nothing on the first
        // pass, "zz" on the second.
        erase(*screen, 6);
        type(*screen, typed);
        drainNetwork();
        // The mode follows the text at once, while the table keeps its rows until it reloads.
        // Header, row height and the Delete button must follow what the table shows, not the mode.
        EXPECT_FALSE(screen->showsHistory()) << "suggestion mode";
        EXPECT_EQ(headers(*screen), std::vector<std::string>{" Recent Searches"});
        ASSERT_FALSE(rows(*screen).empty());
        EXPECT_EQ(screen->tableView()->rectForRow({0, 0}).height, 44);
        ASSERT_TRUE(screen->tableView()->cellForRow({0, 0})->editingControl());
        // Each pass deletes the top row: rings on the first, quilts on the second, which leaves
        // vases for the checks after the loop.
        screen->tableView()->cellForRow({0, 0})->editingControl()->simulateTap();
        EXPECT_EQ(headers(*screen), std::vector<std::string>{" Recent Searches"});
    }
    EXPECT_EQ(rows(*screen), std::vector<std::string>{"vases"});
    settleHistory();
    EXPECT_EQ(stored(), std::vector<std::string>{"vases"});

    // A tap on a recent search shown so searches it, not a suggestion.
    screen->tableView()->simulateTapOnRow({0, 0});
    drainNetwork();
    // rfind with position 0 tests for a prefix. The "?" in it makes sure that the term ends there.
    EXPECT_EQ(targetsUnder("/api/search/").front().rfind("/api/search/vases?", 0), 0u);
}

TEST_F(SearchScreenTest, SuggestionSectionsRowsAndAnswersThatChangeNothing) {
    auto screen = open();
    type(*screen, "sil");
    drainNetwork();
    auto table = screen->tableView();
    EXPECT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(table->rectForRow({0, 0}).height, 44);
    EXPECT_EQ(table->rectForRow({1, 0}).height, 83);
    auto product = table->cellForRow({1, 0});
    EXPECT_TRUE(product->contentView()->viewWithTag(1)->isHidden());
    EXPECT_FALSE(product->contentView()->viewWithTag(3)->isHidden());

    // An answer with nothing suggested, and no answer, leave the lists.
    const auto before = rows(*screen);
    // The answers are handed straight to the screen to fix their exact shape: a dictionary with an
    // empty list, a null value, and text where a dictionary is expected.
    screen->requestDidFinishWithDictionary(Value::dictionary({{"Query", Value("x")}, {"Suggestions", Value::array()}}));
    screen->requestDidFinishWithDictionary(Value());
    screen->requestDidFinishWithDictionary(Value("<html>error</html>"));
    EXPECT_EQ(rows(*screen), before);

    // Products only: one section headed "  Products" with tall rows; other types are dropped.
    auto item = [](const char* type, const char* text) {
        return Value::dictionary({{"Type", Value(type)}, {"DisplayText", Value(text)}, {"SearchQuery", Value("K100002")}});
    };
    // The server is bypassed again. The entry of type "X" must vanish without leaving a row, and
    // "&amp;" must be shown as "&".
    screen->requestDidFinishWithDictionary(Value::dictionary(
        {{"Suggestions", Value::array({item("P", "Luxe &amp; Linen Quilt"), item("X", "Dropped")})}}));
    EXPECT_EQ(headers(*screen), std::vector<std::string>{"  Products"});
    EXPECT_EQ(rows(*screen), std::vector<std::string>{"Luxe & Linen Quilt"});
    // Section 0 held terms before, with rows of 44, and now holds products, with rows of 83. The
    // height depends on what a section holds, not on its index.
    EXPECT_EQ(table->rectForRow({0, 0}).height, 83);
}

TEST_F(SearchScreenTest, ASubmittedTermOpensTheGridAndIsRecorded) {
    auto screen = open();
    submit(*screen, "  sterling rings ");
    EXPECT_FALSE(searchIsOpen());
    auto grid = top<ProductCollectionViewController>(0);
    ASSERT_TRUE(grid);
    EXPECT_TRUE(grid->isSearch());
    // The blanks at the ends are gone and the inner one is sent as %20. The whole target is
    // compared, so the paging and sort values are pinned as well.
    EXPECT_EQ(targetsUnder("/api/search/").front(),
              "/api/search/sterling%20rings?store=&skip=0&take=36&sort=default_Sort");
    settleHistory();
    EXPECT_EQ(stored(), std::vector<std::string>{"sterling rings"});
}

TEST_F(SearchScreenTest, GridAnswersWithoutProductsKeepTheScreenWithAnAlert) {
    auto screen = open();
    submit(*screen, "discontinued");
    EXPECT_TRUE(searchIsOpen());
    EXPECT_FALSE(screen->activityView()) << "the overlay is gone";
    EXPECT_FALSE(platform::Application::shared().isNetworkActivityIndicatorVisible());
    EXPECT_EQ(lastAlertMessage(), "No products found");
    dismissAlerts();
    EXPECT_TRUE(screen->searchController()->searchBar()->showsCancelButton()) << "Cancel stays";
    EXPECT_EQ(headers(*screen), std::vector<std::string>{" Recent Searches"});

    // The shopper can search again: a no-results grid shows the best sellers.
    submit(*screen, "zzqx");
    // "zzqx" finds nothing either, but its answer opens a grid and closes the screen, unlike
    // "discontinued", which keeps the screen open with an alert.
    EXPECT_FALSE(searchIsOpen());
    EXPECT_TRUE(top<ProductCollectionViewController>(0));
}

// The screen left for another tab and come back to is the search screen again
// whatever it showed: active with Cancel and the keyboard, an empty field over
// the recent searches. Away, its list follows its emptied field.
TEST_F(SearchScreenTest, LeftForAnotherTabAndComeBackToItIsActiveAndWhole) {
    MenuViewHelper::addToSearchHistory(std::string("rings"));
    struct Case {
        const char* name;
        std::function<void(SearchHistoryViewController&)> before;
    } cases[] = {
        {"suggestions listed", [&](SearchHistoryViewController& s) { type(s, "sil"); drainNetwork(); }},
        {"two letters typed", [&](SearchHistoryViewController& s) { type(s, "si"); }},
        {"after No products found", [&](SearchHistoryViewController& s) { submit(s, "discontinued"); dismissAlerts(); type(s, "sil"); drainNetwork(); }},
    };
    // Every case ends by cancelling the screen, so the next one opens a new screen over the same
    // stored "rings".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = open();
        ASSERT_TRUE(screen);
        c.before(*screen);
        // The bar is held across the tab changes, so the later checks look at this same bar and
        // not at a replacement.
        auto bar = screen->searchController()->searchBar();
        ASSERT_TRUE(tabs().simulateTabTap(AppDelegate::kWatchTab));
        loop().runUntilIdle();
        EXPECT_FALSE(screen->searchController()->isActive());
        EXPECT_EQ(bar->text(), "");
        EXPECT_EQ(headers(*screen), std::vector<std::string>{" Recent Searches"}) << "the list follows the empty field";

        ASSERT_TRUE(tabs().simulateTabTap(AppDelegate::kShopTab));
        loop().runUntilIdle();
        // The pointers are compared: coming back must show the same screen object, not a newly
        // opened one.
        ASSERT_EQ(selected()->presentedViewController(), screen);
        EXPECT_TRUE(screen->searchController()->isActive());
        EXPECT_TRUE(bar->showsCancelButton());
        EXPECT_TRUE(bar->isFirstResponder());
        EXPECT_EQ(bar->text(), "");
        EXPECT_EQ(headers(*screen), std::vector<std::string>{" Recent Searches"});
        // This holds after the "discontinued" case too: the term that found no products has not
        // joined the list on screen.
        EXPECT_EQ(rows(*screen), std::vector<std::string>{"rings"});

        // It goes on as a freshly opened screen does.
        type(*screen, "cot");
        drainNetwork();
        EXPECT_EQ(rows(*screen).front(), "Cotton Sheets");
        bar->cancelButton()->simulateTap();
        EXPECT_FALSE(searchIsOpen());
    }
}

// Each redirect kind goes where the shopper expects, after the screen closed.
TEST_F(SearchScreenTest, EveryRedirectKindOpensItsPage) {
    // The expected web addresses are built from the server's own base, which is asked for at run
    // time.
    const std::string api = sampleServer().apiBase();
    struct Case {
        const char* term;
        std::size_t tab;
        // Gets the top controller of the expected tab's navigation stack and tells whether it is
        // the right page.
        std::function<bool(const std::shared_ptr<platform::ViewController>&)> opened;
    };
    // A product page sits inside a container, as its first child. The container and its children
    // are checked before the child is read, so a wrong page fails the test instead of crashing it.
    auto pdp = [](const char* type, const char* term) {
        return [type, term](const std::shared_ptr<platform::ViewController>& vc) {
            auto container = std::dynamic_pointer_cast<iPadOrientationContainerViewController>(vc);
            if (!container || container->childViewControllers().empty()) return false;
            auto page = std::dynamic_pointer_cast<PDPViewController>(container->childViewControllers().front());
            return page && page->productType() == type && page->term() == term;
        };
    };
    // The address is captured by value because the callers pass a temporary string that is gone by
    // the time the check runs.
    auto web = [](std::string url) {
        return [url](const std::shared_ptr<platform::ViewController>& vc) {
            auto page = std::dynamic_pointer_cast<WebViewController>(vc);
            return page && page->mURL() == url;
        };
    };
    auto pageOf = [](std::string id) {
        return [id](const std::shared_ptr<platform::ViewController>& vc) {
            auto page = std::dynamic_pointer_cast<LayoutViewController>(vc);
            return page && page->nav() == id;
        };
    };
    // The argument is a null pointer that only carries a type. It is never dereferenced; decltype
    // reads the class from it for the cast.
    auto is = [](auto* kind) {
        return [](const std::shared_ptr<platform::ViewController>& vc) {
            return std::dynamic_pointer_cast<std::remove_pointer_t<decltype(kind)>>(vc) != nullptr;
        };
    };
    // The "account" entry accepts any page, so for it the tab index is what counts.
    const std::vector<Case> cases = {
        {"todays special", 0, pdp("SpecialProduct", "todays-special")},
        {"help", 0, web(api + "/content/about-kvt")},
        {"account", 4, [](const auto&) { return true; }},
        {"guide", 1, is(static_cast<ProgramGuideViewController*>(nullptr))},
        {"K100003", 0, pdp("Simple", "K100003")},
        {"outfit", 0, pdp("Ensemble", "7001")},
        {"jewelry", 0, pageOf("id:1000")},
        {"rings", 0, is(static_cast<ProductCollectionViewController*>(nullptr))},
        {"shop jewelry", 0, pageOf("ID.1000")},
        {"gift guide", 0, web(api + "/Article/slug/gift-guide")},
        {"home", 0, pageOf("home")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term);
        // The pass before may have left another tab selected or a page pushed, so each pass starts
        // at the root of tab 0 before opening the screen.
        tabs().setSelectedIndex(0);
        nav(0)->popToRootViewController(false);
        auto screen = open();
        submit(*screen, c.term);
        EXPECT_FALSE(searchIsOpen());
        EXPECT_EQ(tabs().selectedIndex(), c.tab);
        EXPECT_TRUE(c.opened(nav(c.tab)->topViewController()));
        EXPECT_TRUE(alertTitles().empty());
        // Lets the opened page finish its own requests before the next pass starts.
        drainNetwork();
    }
}

TEST_F(SearchScreenTest, UnknownRedirectsAndEmptyAnswersShowNoProductFound) {
    for (const auto& [term, title] : std::vector<std::pair<std::string, std::string>>{{"gift card", "GiftCard"},
                                                                                        {"nothing", ""}}) {
        SCOPED_TRACE(term);
        // The titles are compared as a whole list with one entry, so alerts from the pass before
        // must not be in it.
        platform::AlertCenter::shared().clear();
        auto screen = open();
        submit(*screen, term);
        EXPECT_TRUE(searchIsOpen());
        EXPECT_EQ(alertTitles(), std::vector<std::string>{title});
        EXPECT_EQ(lastAlertMessage(), "No Product Found");
        EXPECT_EQ(screen->searchTerm(), term);
        EXPECT_FALSE(screen->activityView());
        dismissAlerts();
        ASSERT_TRUE(screen->searchController()->searchBar()->showsCancelButton());
        screen->searchController()->searchBar()->cancelButton()->simulateTap();
        EXPECT_FALSE(searchIsOpen());
    }
}

// Terms that hold URL syntax stay one path segment, after "&" became "and".
TEST_F(SearchScreenTest, HostileTermsLeaveThePathAndQueryIntact) {
    // Slash, question mark, hash and percent sign are escaped, while "=" stays. In the last case
    // the typed "%2F" becomes "%252F", so decoding once gives back the typed text and not a slash.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"rings/../../api/settings", "/api/search/rings%2F..%2F..%2Fapi%2Fsettings?store="},
        {"a?store=x&take=1#frag", "/api/search/a%3Fstore=xandtake=1%23frag?store="},
        {"100%2F off", "/api/search/100%252F%20off?store="},
    };
    for (const auto& [term, start] : cases) {
        SCOPED_TRACE(term);
        sampleServer().clearRequestLog();
        auto screen = open();
        submit(*screen, term);
        auto sent = targetsUnder("/api/search/");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent.front().rfind(start, 0), 0u) << sent.front();
        dismissAlerts();
        // Depending on the answer, a term either opened a page or left the screen up, so both ways
        // are undone before the next pass.
        if (searchIsOpen()) screen->closeSearch();
        nav(0)->popToRootViewController(false);
    }

    // The suggestion request as well.
    sampleServer().clearRequestLog();
    auto screen = open();
    type(*screen, "a/b?c#d");
    drainNetwork();
    // "a/b" already has three characters and asks; the keys after it wait, and the full text
    // follows. The length is counted on the text as typed, not on its escaped form.
    EXPECT_EQ(targetsUnder("/api/search-suggestive/"),
              (std::vector<std::string>{"/api/search-suggestive/a%2Fb/", "/api/search-suggestive/a%2Fb%3Fc%23d/"}));
}

TEST_F(SearchScreenTest, AmpersandsAreSentAsAndButRecordedAndTaggedAsTyped) {
    loadInitPage(); // the collector's tags need the visitor cookie
    auto screen = open();
    submit(*screen, "copper & skillets");
    EXPECT_EQ(targetsUnder("/api/search/").front().rfind("/api/search/copper%20and%20skillets?", 0), 0u);
    settleHistory();
    // Only the request carries "and"; the stored term keeps its "&", so the list shows what the
    // shopper typed.
    EXPECT_EQ(stored(), std::vector<std::string>{"copper & skillets"});
    // The catalogue holds no product with "and" in it: an unsuccessful search, tagged with the term as typed.
    EXPECT_EQ(tagsWith({"pi=TABLETAPP%7CUnsuccessful%20Search&", "cg=search&", "se=copper%20%26%20skillets&", "sr=0"}),
              1u);
}

TEST_F(SearchScreenTest, ChosenSuggestionsSearchTheirTextOrQueryAndAreTaggedAsSuggested) {
    loadInitPage();
    auto screen = open();
    type(*screen, "sil");
    drainNetwork();
    // A term row searches its text.
    screen->tableView()->simulateTapOnRow({0, 0});
    drainNetwork();
    // The first row for "sil" is "Silver Rings". Its full text is searched, not the three letters
    // in the field.
    EXPECT_EQ(targetsUnder("/api/search/").back().rfind("/api/search/Silver%20Rings?", 0), 0u);
    EXPECT_FALSE(searchIsOpen());
    EXPECT_EQ(tagsWith({"pi=TABLETAPP%7CSearch%20Successful&", "cg=search&", "se=Silver%20Rings&"}), 1u)
        << "a successful search is tagged with the term alone";

    // A product row searches its query; an unsuccessful one is tagged "suggested".
    nav(0)->popToRootViewController(false);
    screen = open();
    // The display text and the query differ on purpose, so the checks can tell which of the two
    // was searched, tagged and stored.
    auto answer = Value::dictionary({{"Suggestions", Value::array({Value::dictionary(
                                                          {{"Type", Value("P")},
                                                           {"DisplayText", Value("Gone")},
                                                           {"SearchQuery", Value("zzqx")}})})}});
    // Typing puts the screen in suggestion mode, and draining first makes sure that no answer from
    // the server arrives later and replaces the handmade one.
    type(*screen, "zzq");
    drainNetwork();
    screen->requestDidFinishWithDictionary(answer);
    screen->tableView()->simulateTapOnRow({0, 0});
    drainNetwork();
    EXPECT_EQ(tagsWith({"pi=TABLETAPP%7CUnsuccessful%20Search&", "cg=search&", "se=suggested%20-%20zzqx&", "sr=0"}),
              1u);
    settleHistory();
    // The stored term is the bare query, without the "suggested - " that its tag carries, and it
    // stands before the older search.
    EXPECT_EQ(stored(), (std::vector<std::string>{"zzqx", "Silver Rings"}));
}

TEST_F(SearchScreenTest, RecentSearchesNewestFirstAtMost12AndChosenOnesKeepTheirPlace) {
    // The thirteenth term pushes out "term 1", which leaves "term 13" down to "term 2". Adding
    // "term 5" again moves it to the front and does not make a second entry.
    for (int i = 1; i <= 13; ++i) MenuViewHelper::addToSearchHistory("term " + std::to_string(i));
    MenuViewHelper::addToSearchHistory(std::string("term 5"));
    auto screen = open();
    auto shown = rows(*screen);
    ASSERT_EQ(shown.size(), 12u);
    EXPECT_EQ(shown[0], "term 5");
    EXPECT_EQ(shown[1], "term 13");
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "term 5"), 1);

    // Choosing one searches it without moving it.
    screen->tableView()->simulateTapOnRow({0, 3});
    drainNetwork();
    settleHistory();
    // The list runs 5, 13, 12, 11, so row 3 is "term 11". It is still at index 3 after being
    // chosen, where a typed search would have moved to the front.
    EXPECT_EQ(stored().at(3), "term 11");
    EXPECT_EQ(targetsUnder("/api/search/").front().rfind("/api/search/term%2011?", 0), 0u);
}

TEST_F(SearchScreenTest, DeletingARecentSearchRemovesItFromTheStoredListOnly) {
    MenuViewHelper::addToSearchHistory(std::string("vases"));
    auto screen = open();
    ASSERT_EQ(rows(*screen).size(), 1u);
    // A search recorded meanwhile (by another screen) is not overwritten by the delete.
    MenuViewHelper::addToSearchHistory(std::string("quilts"));
    // The stored list is now quilts, vases, while the screen still shows vases alone. Row 0 on
    // screen is index 1 in the store, so the delete has to go by the term and not by the row
    // number.
    ASSERT_TRUE(screen->tableView()->simulateDeleteRow({0, 0}));
    EXPECT_TRUE(rows(*screen).empty());
    settleHistory();
    EXPECT_EQ(stored(), std::vector<std::string>{"quilts"});

    // Deleting the only one leaves an empty stored list.
    screen->closeSearch();
    // Opening again reads the stored list anew, so the row is now "quilts".
    screen = open();
    ASSERT_EQ(rows(*screen).size(), 1u);
    screen->tableView()->simulateDeleteRow({0, 0});
    settleHistory();
    // The key must still hold an array after the last delete, not lose its value.
    EXPECT_TRUE(platform::UserDefaults::standard().object("SearchHistory").isArray());
    EXPECT_TRUE(stored().empty());
}

TEST_F(SearchScreenTest, BlankTermsAreNotRecordedAndSearchAsEmpty) {
    auto screen = open();
    submit(*screen, " \t ");
    settleHistory();
    EXPECT_TRUE(stored().empty());
    auto sent = targetsUnder("/api/search/");
    ASSERT_EQ(sent.size(), 1u);
    // The trimmed term is empty, so the "?" follows the slash directly. The request is still sent,
    // once.
    EXPECT_EQ(sent.front().rfind("/api/search/?store=", 0), 0u);
}

TEST_F(SearchScreenTest, TheDebugCodeOpensTheDebugPanelAndIsNotRecorded) {
    // The test sets its own code before submitting, so it does not depend on the configured one.
    platform::Configuration::shared().set("debugPanelAccessCode", Value("Q7k2Xp9d"));
    auto screen = open();
    submit(*screen, "Q7k2Xp9d");
    EXPECT_FALSE(searchIsOpen());
    EXPECT_EQ(lastAlertMessage(), "Please reload app after change");
    EXPECT_EQ(top<platform::ViewController>(0)->storyboardIdentifier(), "AppSettingsViewController");
    settleHistory();
    EXPECT_TRUE(stored().empty());
    // The code is caught before any search is sent, so it never reaches the server as a term.
    EXPECT_TRUE(targetsUnder("/api/search/").empty());
}

TEST_F(SearchScreenTest, ReturnSeMarksSuggestedSearches) {
    // This is the text that appears escaped as "suggested%20-%20" in the collector's tags.
    EXPECT_EQ(SearchHistoryViewController::returnSe(true, "rings"), "suggested - rings");
    EXPECT_EQ(SearchHistoryViewController::returnSe(false, "rings"), "rings");
}

} // namespace
