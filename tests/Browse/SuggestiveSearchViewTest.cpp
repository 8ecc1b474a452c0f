// The older suggestion list on its own: the browse server's feed and the API
// server's answer, what a chosen row hands its delegate, and the answers
// that hide it or change nothing.
#include <gtest/gtest.h>

#include "Browse/SuggestiveSearchView.h"
#include "Foundation/XMLReader.h"
#include "SearchFixture.h"

namespace {

using platform::Value;

// Writes each search as nav|term|sort|YES or NO, so one string comparison covers the four
// arguments and the vector shows how many searches were sent.
class Searcher : public SearchViewDelegate {
public:
    std::vector<std::string> calls;
    void searchWithNav(const std::string& nav, const std::string& term, const std::string& sort, bool clicked) override {
        calls.push_back(nav + "|" + term + "|" + sort + (clicked ? "|YES" : "|NO"));
    }
};

class SuggestiveSearchViewTest : public searchtest::SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        view = SuggestiveSearchView::initWithFrame({0, 0, 400, 600});
        searcher = std::make_shared<Searcher>();
        view->setDelegate(searcher);
    }
    // The view gets the text as an argument, so a throwaway search bar is enough. With the browse
    // feed this call starts a request, and drainNetwork() must run before the answer can be read.
    void typeInto(const std::string& text) {
        platform::SearchBar bar;
        view->searchBarTextDidChange(bar, text);
    }
    // Reads the headers and rows as they appear on screen, top to bottom, and leaves out other
    // items, so section titles and their rows are checked in one list.
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (const auto& item : platform::readView(view))
            if (item.kind == platform::ScreenItem::Kind::Row || item.kind == platform::ScreenItem::Kind::Header)
                out.push_back(item.text);
        return out;
    }
    // Goes through the real XML reader because the result's shape depends on the input: a single
    // item comes out as an element, several as a list.
    static Value feed(const std::string& items) {
        return XMLReader::dictionaryForXMLString("<SearchResponse><SuggestiveSearchItems>" + items +
                                                 "</SuggestiveSearchItems></SearchResponse>");
    }
    std::shared_ptr<SuggestiveSearchView> view;
    std::shared_ptr<Searcher> searcher;
};

TEST_F(SuggestiveSearchViewTest, TheBrowseFeedListsTermsAndProductsAndHandsOnTheChoice) {
    typeInto("sil");
    EXPECT_TRUE(view->mConnectionIsPending());
    // Typed before the network is drained, while the first request is still pending. The single
    // target below, for sil, shows that it was neither sent nor queued.
    typeInto("silv"); // dropped while the first is out
    drainNetwork();
    EXPECT_FALSE(view->mConnectionIsPending());
    auto sent = targetsUnder("/suggestive/");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.front().rfind("/suggestive/sil/10?", 0), 0u) << "with the application id: " << sent.front();
    EXPECT_FALSE(view->isHidden());
    auto shown = texts();
    ASSERT_GE(shown.size(), 4u);
    EXPECT_EQ(shown[0], "  Terms");
    EXPECT_EQ(shown[1], "Silver Rings");
    ASSERT_FALSE(view->mProductList().empty());
    const std::string name = view->mProductList().front().text;
    // A product's text is its number, a colon and a name. The part before the colon becomes the
    // search term below, so the test first makes sure there is one.
    ASSERT_NE(name.find(": "), std::string::npos);

    // Section 0 holds the terms and section 1 the products.
    view->mTableView()->simulateTapOnRow({0, 0});
    view->mTableView()->simulateTapOnRow({1, 0});
    EXPECT_EQ(searcher->calls, (std::vector<std::string>{"all|Silver Rings|default_sort/?tmp=npb|NO",
                                                          "all|" + name.substr(0, name.find(':')) +
                                                              "|default_sort/?tmp=npb|NO"}));
}

TEST_F(SuggestiveSearchViewTest, TheNewAPIAnswerIsUsedWithTheDebugSwitch) {
    // The switch is read from the user defaults, so it has to be set before typing starts a
    // request.
    platform::UserDefaults::standard().set("ShouldUseNewAPI", Value("YES"));
    typeInto("sil");
    drainNetwork();
    EXPECT_EQ(targetsUnder("/api/search-suggestive/"), std::vector<std::string>{"/api/search-suggestive/sil/"});
    ASSERT_FALSE(view->mProductList().empty());
    // With this answer a product carries its own search query, and that is sent in place of the
    // number cut from its text. The "?" makes a product without a query visible as a mismatch.
    const auto query = view->mProductList().front().searchQuery;
    view->mTableView()->simulateTapOnRow({1, 0});
    EXPECT_EQ(searcher->calls, std::vector<std::string>{"all|" + query.value_or("?") + "|default_sort/?tmp=npb|NO"});

    // No suggestions hide the list.
    view->requestDidFinishWithDictionary1(Value::dictionary({{"Suggestions", Value::array()}}));
    EXPECT_TRUE(view->isHidden());
}

TEST_F(SuggestiveSearchViewTest, FeedAnswersOfEveryShape) {
    // One item arrives as an element, not a list; "&" is written "and" for a term.
    view->requestDidFinishWithDictionary(feed("<SuggestiveSearchItem><Name>Pots &amp; Pans</Name><Type>C</Type>"
                                              "</SuggestiveSearchItem>"));
    EXPECT_FALSE(view->isHidden());
    // The row keeps the ampersand; it becomes "and" just in the term handed to the delegate.
    EXPECT_EQ(texts(), (std::vector<std::string>{"  Terms", "Pots & Pans"}));
    view->mTableView()->simulateTapOnRow({0, 0});
    EXPECT_EQ(searcher->calls, std::vector<std::string>{"all|Pots and Pans|default_sort/?tmp=npb|NO"});

    // A product without ":" in its name sends nothing; other types are dropped.
    view->requestDidFinishWithDictionary(feed("<SuggestiveSearchItem><Name>Plain Lamp</Name><Type>P</Type>"
                                              "</SuggestiveSearchItem><SuggestiveSearchItem><Name>Odd</Name>"
                                              "<Type>Z</Type></SuggestiveSearchItem>"));
    // With no terms there is no Terms section at all, so Products moves up to section 0 and the
    // tap below uses that.
    EXPECT_EQ(texts(), (std::vector<std::string>{"  Products", "Plain Lamp"}));
    view->mTableView()->simulateTapOnRow({0, 0});
    // Still the one call from Pots & Pans: the tap on Plain Lamp finds no colon and sends nothing.
    EXPECT_EQ(searcher->calls.size(), 1u);

    // No answer changes nothing; an answer without the list hides the view.
    view->requestDidFinishWithDictionary(Value());
    EXPECT_FALSE(view->isHidden());
    // Three ways for the list to be missing: an empty dictionary, the feed's envelope without
    // items, and a different root element.
    for (const Value& answer : {Value::dictionary({}), feed(""), XMLReader::dictionaryForXMLString("<Other/>")}) {
        // Shown again before each answer, or the second and third would pass because the first had
        // already hidden the view.
        view->setHidden(false);
        view->requestDidFinishWithDictionary(answer);
        EXPECT_TRUE(view->isHidden());
    }
}

} // namespace
