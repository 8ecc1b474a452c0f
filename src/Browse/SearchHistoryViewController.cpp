/*
 * Runs one search from typed text to an opened page. Typing goes through
 * updateSearchResultsForSearchController to at most one suggestion request at a time, whose answer
 * fills two lists, terms and products, that the table shows as sections. A submitted text, a
 * tapped suggestion or a tapped recent search ends in search(), which covers the screen with a
 * busy overlay and passes the answer to processForGrid or handleSearchRedirect. Both take the
 * overlay away and then either close the screen and open the result, or show an alert and
 * reactivate the search. The table callbacks read tableShowsHistory_, a mode fixed at each
 * reloadTable(), so a change of mode or lists needs a reload to take effect.
 */
#include "Browse/SearchHistoryViewController.h"

#include "Analytics/CoreMetrics.h"
#include "Browse/LayoutViewController.h"
#include "Browse/SuggestionCell.h"
#include "Foundation/URLEscaping.h"
#include "Model/KVTPageLayout.h"
#include "Model/KVTSuggestiveSearch.h"
#include "Model/KVTWidget.h"
#include "Platform/Core/Device.h"
#include "Platform/UI/Alerts.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/NavigationController.h"
#include "Shell/LinkHelper.h"
#include "Shell/MenuViewHelper.h"
#include "Shell/PellixHelper.h"
#include "Shell/PushController.h"

using platform::Color;
using platform::IndexPath;
using platform::Rect;

namespace {

using namespace suggestioncell;

// Separate identifiers keep plain history cells and suggestion cells in different reuse pools, so
// a recycled cell has the layout its row expects.
constexpr const char* kHistoryCell = "Cell";
constexpr const char* kSuggestionCell = "Cell1";
// Texts shorter or longer than this never reach the server.
constexpr std::size_t kMinSuggestionLength = 3;
// Both limits are inclusive and apply to the trimmed text: 3 and 29 units are asked for, 2 and 30
// are not.
constexpr std::size_t kMaxSuggestionLength = 29;

// Trims the blanks (spaces and tabs) at both ends.
std::string trimmedOfBlanks(const std::string& text) {
    // Text that is empty or all blanks has no first non-blank, and substr with npos as its start
    // would throw, so it returns early.
    auto begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return {};
    // This search cannot fail, since a non-blank was just found. For "  red hat " begin is 2 and
    // end is 8, so 7 characters are kept, the inner blank included.
    auto end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

// The length as the platform's strings count it (UTF-16 code units).
std::size_t textLength(const std::string& text) {
    // Counts from the lead bytes of UTF-8 without decoding the characters.
    std::size_t n = 0;
    for (unsigned char c : text) {
        // Bytes of the form 10xxxxxx continue a character whose lead byte was already counted.
        if ((c & 0xC0) == 0x80) continue;
        // A lead byte from 0xF0 up starts a four-byte character, which UTF-16 stores as a pair of
        // units. One ASCII letter, one two-byte accented letter and one four-byte emoji are 7
        // bytes here and count as 1 + 1 + 2 = 4.
        n += c >= 0xF0 ? 2 : 1;
    }
    return n;
}

// No blanks are added: "salt & pepper" becomes "salt and pepper", but "salt&pepper" becomes
// "saltandpepper". Only the request for the grid uses this form; the history and the page-view
// tags keep the term as entered.
std::string withoutAmpersands(const std::string& text) { return urltext::replaceAll(text, "&", "and"); }

// The member pointer lets one helper read whichever text field the caller names. A null suggestion
// and an unset field both give an empty string.
std::string textOf(const std::shared_ptr<KVTSuggestions>& suggestion, std::optional<std::string> KVTSuggestions::*field) {
    return suggestion && (*suggestion).*field ? *((*suggestion).*field) : std::string();
}

} // namespace

// activityView_ is set only between createActivityIndicatorView and dismissActivityView, so it
// also tells whether this screen still has the indicator switched on.
SearchHistoryViewController::~SearchHistoryViewController() {
    // A screen that goes away while its search runs leaves no indicator on.
    if (activityView_) platform::Application::shared().setNetworkActivityIndicatorVisible(false);
}

// Callers get the live list, not a copy, and change it in place. References to its elements hold
// only until the list is next assigned or erased from, so copy a term before changing the list.
std::vector<std::string>& SearchHistoryViewController::recentSearches() {
    static std::vector<std::string> list;
    return list;
}

// ---- Screen life ------------------------------------------------------------------------

void SearchHistoryViewController::loadView() {
    // The screen's nib: one table over the whole view.
    auto bounds = platform::Device::current().screenBounds();
    auto root = std::make_shared<platform::View>(bounds);
    auto table = std::make_shared<platform::TableView>(Rect{0, 0, bounds.width, bounds.height});
    table->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    root->addSubview(table);
    setView(root);
    table->setDataSource(self<platform::TableViewDataSource>());
    table->setDelegate(self<platform::TableViewDelegate>());
    // Kept as a weak pointer because the view tree owns the table. tableView() therefore returns
    // null before loadView and once the view is gone, which is why its callers test it.
    tableView_ = table;
}

void SearchHistoryViewController::viewDidLoad() {
    loadData();
    initSearchController();
    // initSearchController must have run by now, because it creates the search controller whose
    // bar becomes the table's header.
    if (auto table = tableView()) table->setTableHeaderView(searchController_->searchBar());
}

void SearchHistoryViewController::loadData() {
    // The stored list is read after every update already asked for.
    std::weak_ptr<SearchHistoryViewController> weak = self<SearchHistoryViewController>();
    // The list belongs to the process, so the stored searches are taken over even when this screen
    // is already gone; only the reload needs the screen. A fetch that yields no list leaves the
    // current one, while an empty list replaces it.
    MenuViewHelper::fetchSearchHistory([weak](std::optional<std::vector<std::string>> stored) {
        if (stored) recentSearches() = std::move(*stored);
        if (auto screen = weak.lock()) screen->reloadTable();
    });
    auto table = tableView();
    if (!table) return;
    table->setBackgroundColor(Color::white());
    // The table stays in editing mode for its whole life to offer the delete controls. Without
    // this setting, taps on rows would not select them in that mode.
    table->setAllowsSelectionDuringEditing(true);
    table->setEditing(true, false);
}

void SearchHistoryViewController::initSearchController() {
    searchController_ = std::make_shared<platform::SearchController>();
    // The updater is told of each text change as well as of activation, so
    // updateSearchResultsForSearchController has to cope with both.
    searchController_->setSearchResultsUpdater(self<platform::SearchResultsUpdating>());
    searchController_->setDelegate(self<platform::SearchControllerDelegate>());
    auto bar = searchController_->searchBar();
    bar->setDelegate(self<platform::SearchBarDelegate>());
    bar->setSearchBarStyle(platform::SearchBarStyle::Prominent);
    searchController_->setHidesNavigationBarDuringPresentation(true);
    // The suggestions appear in this same table and not in a separate results screen, so dimming
    // would cover the very rows to be tapped.
    searchController_->setDimsBackgroundDuringPresentation(false);
    // Colour components run from 0 to 1, hence the division by 255.0; whole-number division would
    // turn 125 / 255 into 0.
    bar->setBarTintColor(Color::rgba(0, 125 / 255.0, 202 / 255.0));
    bar->setCancelTitleColor(Color::white());
    if (auto table = tableView()) bar->setFrame({0, 0, table->bounds().width, 44});
}

// Activation waits until the screen has appeared, because the search controller is itself
// presented from a visible view. Focus follows in didPresentSearchController.
void SearchHistoryViewController::viewDidAppear(bool) { searchController_->setActive(true); }

void SearchHistoryViewController::viewDidDisappear(bool) {
    if (searchController_) searchController_->setActive(false);
}

void SearchHistoryViewController::didPresentSearchController(platform::SearchController& searchController) {
    // Activating the controller only starts its presentation; the keyboard is asked for once the
    // bar is in place.
    searchController.searchBar()->becomeFirstResponder();
}

void SearchHistoryViewController::didDismissSearchController(platform::SearchController&) {
    // The field is empty now: the list follows it, also while the screen is away.
    reloadTable();
}

void SearchHistoryViewController::scrollViewWillBeginDragging(platform::ScrollView&) {
    // Puts the keyboard away while the search stays active, so the suggestions being scrolled do
    // not give way to the history.
    if (searchController_) searchController_->searchBar()->resignFirstResponder();
}

void SearchHistoryViewController::searchBarCancelButtonClicked(platform::SearchBar&) { closeSearch(); }

void SearchHistoryViewController::closeSearch() { dismissViewController(false); }

void SearchHistoryViewController::reloadTable() {
    // The rows, headers, deletes and taps belong to the mode of the last
    // reload until the next one, as the table shows them.
    tableShowsHistory_ = showsHistory();
    if (auto table = tableView()) table->reloadData();
}

// ---- Typing and suggestions -------------------------------------------------------------

std::optional<std::string> SearchHistoryViewController::textToSuggestFor() const {
    // An inactive search gives no text even if the bar still holds some, which also stops the
    // follow-up request after an answer that arrives late.
    if (!searchController_ || !searchController_->isActive()) return std::nullopt;
    std::string text = trimmedOfBlanks(searchController_->searchBar()->text());
    const std::size_t length = textLength(text);
    if (length < kMinSuggestionLength || length > kMaxSuggestionLength) return std::nullopt;
    return text;
}

void SearchHistoryViewController::updateSearchResultsForSearchController(platform::SearchController& searchController) {
    // Cleared on every update and set again only for an empty text. A text that is too short or
    // too long, such as "re", takes neither branch below: nothing is reloaded and the table keeps
    // the rows it had, be they history or earlier suggestions.
    displayHistory_ = false;
    if (!searchController.isActive()) return;
    if (auto text = textToSuggestFor()) {
        suggestiveSearch(*text);
    } else if (trimmedOfBlanks(searchController.searchBar()->text()).empty()) {
        displayHistory_ = true;
        reloadTable();
    }
}

void SearchHistoryViewController::suggestiveSearch(const std::string& text) {
    // One request at a time: what is typed meanwhile waits for its answer.
    if (connectionIsPending_) return;
    // Set before the fetch starts, so that an answer delivered within the call itself can clear
    // it. Set afterwards, it would stay true and block later requests.
    connectionIsPending_ = true;
    std::weak_ptr<SearchHistoryViewController> weak = self<SearchHistoryViewController>();
    // The weak pointer lets the screen close while a request runs; its answer is then dropped.
    KVTSuggestiveSearch::fetchSuggestiveSearch(text, [weak, text](std::shared_ptr<KVTSuggestiveSearch> answer, bool) {
        auto screen = weak.lock();
        if (!screen) return;
        // The answer is shown even when the text has moved on, and the flag is cleared before
        // asking again, or the guard at the top would turn the new request away. If "red" was
        // asked for and the field now holds "red shoes", the rows for "red" appear first and "red
        // shoes" is requested next; texts typed in between are skipped. An unchanged text is not
        // asked for twice, even after a failed answer.
        screen->requestDidFinish(answer);
        screen->connectionIsPending_ = false;
        // The answer was for an older text: ask for the one in the field now.
        if (auto now = screen->textToSuggestFor(); now && *now != text) screen->suggestiveSearch(*now);
    });
}

void SearchHistoryViewController::requestDidFinishWithDictionary(const platform::Value& dictionary) {
    // A nil dictionary counts as no answer; any other goes through the same handling as a fetched
    // one.
    if (dictionary.isNil()) return;
    requestDidFinish(KVTSuggestiveSearch::modelObjectWithDictionary(dictionary));
}

void SearchHistoryViewController::requestDidFinish(const std::shared_ptr<KVTSuggestiveSearch>& suggestiveSearch) {
    // No answer, or one without suggestions, leaves the lists shown before.
    if (!suggestiveSearch || suggestiveSearch->suggestions.empty()) return;
    updateSearchList(*suggestiveSearch);
}

void SearchHistoryViewController::updateSearchList(const KVTSuggestiveSearch& suggestiveSearch) {
    // Both lists are rebuilt from scratch, so pointers from suggestionsInSection must not be kept
    // across this call. The reload at the end brings the table's sections back in step with them.
    termList_.clear();
    productList_.clear();
    for (const auto& suggestion : suggestiveSearch.suggestions) {
        if (!suggestion || !suggestion->type) continue;
        // Type "C" goes to the terms and "P" to the products, each in the order of the answer;
        // other types are left out. If the field was emptied while the request ran,
        // displayHistory_ is true and the reload still shows the recent searches.
        if (*suggestion->type == "C") termList_.push_back(suggestion);
        else if (*suggestion->type == "P") productList_.push_back(suggestion);
    }
    reloadTable();
}

// ---- Submitting and choosing --------------------------------------------------------------

void SearchHistoryViewController::searchBarSearchButtonClicked(platform::SearchBar& searchBar) {
    const std::string term = trimmedOfBlanks(searchBar.text());
    // A term accepted here opens the debug view instead of searching, and is neither added to the
    // history nor sent to the server.
    if (MenuViewHelper::isValidCode(term)) {
        searchController_->setActive(false);
        // The action captures nothing from the screen and uses static calls only, so it does not
        // depend on the screen outliving its dismissal.
        dismissViewController(false, [] {
            showDebugAlert();
            PushController::debugView();
        });
        return;
    }
    MenuViewHelper::addToSearchHistory(term);
    search(term, false);
}

void SearchHistoryViewController::didSelectRow(platform::TableView& table, const IndexPath& ip) {
    table.deselectRow(ip, true);
    // The tap is read in the mode the table was last drawn in, not the current one, so it refers
    // to the row that was visible.
    if (!tableShowsHistory_) {
        suggestiveSearchSelection(table, ip);
        return;
    }
    const auto& list = recentSearches();
    // The shared list can change without a reload of this table, so the row is checked against its
    // present size.
    if (ip.section != 0 || ip.row < 0 || static_cast<std::size_t>(ip.row) >= list.size()) return;
    // A recent search keeps its place in the list.
    search(list[static_cast<std::size_t>(ip.row)], false);
}

void SearchHistoryViewController::suggestiveSearchSelection(platform::TableView&, const IndexPath& ip) {
    // Null means that the section has no list, for example section 1 when only products were
    // found.
    const auto* list = suggestionsInSection(ip.section);
    if (!list || ip.row < 0 || static_cast<std::size_t>(ip.row) >= list->size()) return;
    const auto& suggestion = (*list)[static_cast<std::size_t>(ip.row)];
    // A term row is searched by the text it displays, passed through searchableTerm, while a
    // product row has its own query, which may differ from its display text.
    const std::string term = isTermSection(ip.section) ? searchableTerm(textOf(suggestion, &KVTSuggestions::displayText))
                                                       : textOf(suggestion, &KVTSuggestions::searchQuery);
    search(term, true);
    MenuViewHelper::addToSearchHistory(term);
}

// ---- Searching --------------------------------------------------------------------------------

std::string SearchHistoryViewController::returnSe(bool isSuggestiveSearch, const std::string& searchTerm) {
    return isSuggestiveSearch ? "suggested - " + searchTerm : searchTerm;
}

void SearchHistoryViewController::search(const std::string& term, bool isSuggestiveSearch) {
    // The overlay goes up before the request, and each way of handling the answer has to take it
    // down through dismissActivityView.
    createActivityIndicatorView();
    // Once the search is inactive showsHistory() is true, so the reload that follows switches the
    // table to history; the other order would reload the old suggestions.
    searchController_->setActive(false);
    // The recent searches show under the overlay.
    reloadTable();
    // The screen stays alive until its answer is handled.
    auto screen = self<SearchHistoryViewController>();
    KVTPageLayout::fetchSearchGrid(withoutAmpersands(term), "", std::string(),
                                   [screen, term, isSuggestiveSearch](std::shared_ptr<KVTPageLayout> layout, bool) {
                                       if (layout->isSearchGrid())
                                           screen->processForGrid(layout, term, "search", isSuggestiveSearch, true);
                                       else
                                           screen->handleSearchRedirect(layout, term, isSuggestiveSearch);
                                   });
}

void SearchHistoryViewController::processForGrid(const std::shared_ptr<KVTPageLayout>& layout,
                                                 const std::string& searchTerm, const std::string& pageCatId,
                                                 bool isSuggestiveSearch, bool isSearch) {
    // Done before the outcome is known, since the overlay has to go whether the screen closes or
    // stays for another try.
    dismissActivityView();
    // Only a grid with neither a banner nor a product counts as empty. One with a banner and 0
    // products still opens.
    if (!layout->getBannerWidget() && layout->getProductCount() < 1) {
        PushController::showAlert();
        searchAgain();
    } else {
        // The grid is opened from the completion, after this screen has closed, and the action
        // holds the layout itself and not the screen.
        dismissViewController(false, [layout, isSearch] {
            PushController::loadProductGridModel(layout, "", isSearch, false);
        });
    }
    // The tag follows the widget type and not the branch taken above: a "NoResultsGrid" with a
    // banner opens its grid and is tagged as unsuccessful with a count of "0".
    if (layout->isWidgetType("NoResultsGrid"))
        CoreMetrics::throwPageViewTagForPageID("Unsuccessful Search", pageCatId, std::nullopt, std::nullopt,
                                               std::nullopt, returnSe(isSuggestiveSearch, searchTerm), "0");
    else
        CoreMetrics::throwPageViewTagForPageID("Search Successful", pageCatId, std::nullopt, std::nullopt,
                                               std::nullopt, searchTerm, std::to_string(layout->getProductCount()));
}

// The action runs as the completion of the dismissal, so the next screen is opened only after this
// one has closed. It should hold its own copies of what it needs, as the callers' lambdas do.
void SearchHistoryViewController::closeThen(std::function<void()> action) {
    dismissActivityView();
    dismissViewController(false, std::move(action));
}

void SearchHistoryViewController::handleSearchRedirect(const std::shared_ptr<KVTPageLayout>& layout,
                                                       const std::string& searchTerm, bool isSuggestiveSearch) {
    searchTerm_ = searchTerm;
    // A missing layout, widget or type all end as an empty kind, which matches none of the cases
    // below and falls through to the alert.
    auto widget = layout ? layout->getSearchRedirectWidget() : nullptr;
    const std::optional<std::string> type = widget ? widget->redirectType : std::nullopt;
    const std::string key = widget ? widget->redirectKey.value_or("") : "";
    const std::string url = widget ? widget->redirectUrl.value_or("") : "";
    const std::string kind = type.value_or("");

    if (kind == "TodaysSpecial") return closeThen([] { PushController::productDetail("SpecialProduct", "todays-special", "slug"); });
    // The web page screen applies its own rule for app commands to the address.
    if (kind == "Unknown") return closeThen([url] { PushController::loadWebViewController(url); });
    if (kind == "MyAccount") return closeThen([] { PushController::AccountViewController(); });
    if (kind == "KvtProgramGuide") return closeThen([] { PushController::ProgramGuide(); });
    // The key from the redirect is used as a slug; products and ensembles differ only in the first
    // argument.
    if (kind == "Product") return closeThen([key] { PushController::productDetail("Simple", key, "slug"); });
    if (kind == "Ensemble") return closeThen([key] { PushController::productDetail("Ensemble", key, "slug"); });
    // This case, "Content" and "Homepage" need a second fetch, so they leave the overlay up;
    // layoutOrGrid removes it when the page arrives.
    if (kind == "Taxonomy") return layoutOrGrid(key, searchTerm, isSuggestiveSearch, false);
    // Content pages take a prefixed page id: key "123" is fetched as "ID.123", whereas a taxonomy
    // key is used as it stands.
    if (kind == "Content") return layoutOrGrid("ID." + key, searchTerm, isSuggestiveSearch, false);
    if (kind == "Article") return closeThen([key] { LinkHelper::handleArticleParam(key); });
    if (kind == "Homepage") return layoutOrGrid("home", searchTerm, isSuggestiveSearch, false);

    // Reached for a kind not listed above, which becomes the alert's title, or for none, which
    // leaves the title empty. The screen stays open and the search is made active again.
    auto alert = std::make_shared<platform::AlertView>(kind, "No Product Found",
                                                       std::weak_ptr<platform::AlertViewDelegate>(), "OK");
    alert->show();
    dismissActivityView();
    searchAgain();
}

void SearchHistoryViewController::searchAgain() {
    // The screen stays as it opened, Cancel included.
    if (searchController_) searchController_->setActive(true);
}

void SearchHistoryViewController::layoutOrGrid(const std::string& pageId, const std::string& searchTerm,
                                               bool isSuggestiveSearch, bool isSearch) {
    PellixHelper::shouldShowPellixExperience(pageId);
    // Held strongly by the callback, so the screen and its overlay last until this second answer
    // is handled.
    auto screen = self<SearchHistoryViewController>();
    KVTPageLayout::fetchPageLayout(
        pageId, std::string("default_Sort"), false,
        [screen, pageId, searchTerm, isSuggestiveSearch, isSearch](std::shared_ptr<KVTPageLayout> layout, bool) {
            // A redirect may itself lead to a product grid, which then gets the same empty check
            // and tags as a direct search, under the category "search redirect".
            if (layout->layout && layout->layout->layoutIdentifier == "DefaultGrid") {
                screen->processForGrid(layout, searchTerm, "search redirect", isSuggestiveSearch, isSearch);
                return;
            }
            CoreMetrics::throwPageViewTagForPageID(searchTerm, pageId, std::nullopt, std::nullopt, std::nullopt,
                                                   returnSe(isSuggestiveSearch, searchTerm), "10000");
            // The navigation controller is looked up only after the screen has closed. If there is
            // none, nothing is pushed and the search is closed all the same.
            screen->closeThen([layout, pageId] {
                if (auto nav = PushController::getNavigationController())
                    nav->pushViewController(std::make_shared<LayoutViewController>(layout, pageId, true), false);
            });
        });
}

// ---- The busy overlay ----------------------------------------------------------------------------

void SearchHistoryViewController::createActivityIndicatorView() {
    platform::Application::shared().setNetworkActivityIndicatorVisible(true);
    // A second search before the first is answered replaces the overlay; otherwise the old one
    // would stay on screen with nothing left pointing to it.
    if (activityView_) activityView_->removeFromSuperview();
    const Rect bounds = view()->bounds();
    activityView_ = std::make_shared<platform::View>(bounds);
    activityView_->setBackgroundColor(Color::black());
    // The alpha applies to the whole overlay, so the spinner added to it is half transparent too.
    activityView_->setAlpha(0.5);
    // Half of the 30-point side is taken off the middle: in a view 320 wide the spinner starts at
    // 145 and ends at 175, centred on 160.
    auto spinner = std::make_shared<platform::ActivityIndicatorView>(
        platform::ActivityIndicatorView::Style::WhiteLarge,
        Rect{bounds.width / 2 - 15, bounds.height / 2 - 15, 30, 30});
    spinner->startAnimating();
    activityView_->addSubview(spinner);
    view()->addSubview(activityView_);
}

void SearchHistoryViewController::dismissActivityView() {
    platform::Application::shared().setNetworkActivityIndicatorVisible(false);
    if (activityView_) activityView_->removeFromSuperview();
    // Cleared so that the destructor does not switch off an indicator this screen no longer uses.
    // Calling this method without an overlay does no harm to the view.
    activityView_ = nullptr;
}

// Static because it is called after the screen has been dismissed and needs nothing from it.
void SearchHistoryViewController::showDebugAlert() {
    auto alert = std::make_shared<platform::AlertView>("", "Please reload app after change",
                                                       std::weak_ptr<platform::AlertViewDelegate>(), "OK");
    alert->show();
}

// ---- The table -------------------------------------------------------------------------------------

bool SearchHistoryViewController::showsHistory() const {
    // Tells what the next reload will show; the table callbacks use tableShowsHistory_ instead.
    // Before the search controller exists the answer is history, which suits a first load.
    return !searchController_ || !searchController_->isActive() || displayHistory_;
}

const std::vector<std::shared_ptr<KVTSuggestions>>* SearchHistoryViewController::suggestionsInSection(long section) const {
    // Empty lists get no section, so the products move up when there are no terms. With 2 terms
    // and 4 products, section 0 is terms and section 1 products; with 0 and 4, section 0 is
    // products and section 1 is null.
    if (section == 0) return termList_.empty() ? (productList_.empty() ? nullptr : &productList_) : &termList_;
    if (section == 1 && !termList_.empty() && !productList_.empty()) return &productList_;
    return nullptr;
}

long SearchHistoryViewController::numberOfSections(platform::TableView&) {
    if (tableShowsHistory_) return 1;
    // Must agree with suggestionsInSection: 0, 1 or 2 sections, one for each list that has
    // entries.
    return (termList_.empty() ? 0 : 1) + (productList_.empty() ? 0 : 1);
}

long SearchHistoryViewController::numberOfRows(platform::TableView&, long section) {
    // History keeps its one section even with no entries, so its header still shows above an empty
    // list.
    if (tableShowsHistory_) return static_cast<long>(recentSearches().size());
    const auto* list = suggestionsInSection(section);
    return list ? static_cast<long>(list->size()) : 0;
}

double SearchHistoryViewController::heightForHeader(platform::TableView&, long) { return kHeaderHeight; }

std::shared_ptr<platform::View> SearchHistoryViewController::viewForHeader(platform::TableView& table, long section) {
    const double width = view()->bounds().width;
    (void)table;
    if (tableShowsHistory_) {
        auto holder = std::make_shared<platform::View>(Rect{0, 0, width, 44});
        holder->setBackgroundColor(Color::rgba(0.5, 0.5, 0.5));
        holder->addSubview(headerLabel(width, " Recent Searches"));
        return holder;
    }
    // Whatever is not the term section is headed as products, including section 0 when there are
    // no terms.
    return headerLabel(width, isTermSection(section) ? "  Terms" : "  Products");
}

double SearchHistoryViewController::heightForRow(platform::TableView&, const IndexPath& ip) {
    if (tableShowsHistory_ || isTermSection(ip.section)) return kTermRowHeight;
    return kProductRowHeight;
}

std::shared_ptr<platform::TableViewCell> SearchHistoryViewController::cellForRow(platform::TableView& table,
                                                                               const IndexPath& ip) {
    if (tableShowsHistory_) {
        auto cell = table.dequeueReusableCell(kHistoryCell);
        // The new cell carries the same identifier it was looked up by, so it can be handed out
        // again once it scrolls away.
        if (!cell) cell = std::make_shared<platform::TableViewCell>(platform::TableViewCell::Style::Default, kHistoryCell);
        cell->setBackgroundColor(Color::clear());
        cell->setSelectionStyle(platform::TableViewCell::SelectionStyle::Gray);
        const auto& list = recentSearches();
        if (ip.row >= 0 && static_cast<std::size_t>(ip.row) < list.size())
            cell->textLabel()->setText(list[static_cast<std::size_t>(ip.row)]);
        return cell;
    }

    auto cell = dequeue(table, kSuggestionCell, platform::TableViewCell::Style::Value1);
    const bool isTerm = isTermSection(ip.section);
    // Term and product rows share one reuse identifier, so a recycled cell may last have shown the
    // other kind; the kind is set before any early return.
    showKind(*cell, isTerm);
    const auto* list = suggestionsInSection(ip.section);
    if (!list || ip.row < 0 || static_cast<std::size_t>(ip.row) >= list->size()) return cell;
    const auto& suggestion = (*list)[static_cast<std::size_t>(ip.row)];
    // textOf copes with a null suggestion, but the product branch reads imageUrl directly and
    // therefore needs its own test.
    if (isTerm) showTerm(*cell, textOf(suggestion, &KVTSuggestions::displayText));
    else if (suggestion) showProduct(*cell, textOf(suggestion, &KVTSuggestions::displayText), suggestion->imageUrl);
    return cell;
}

// With the table always in editing mode, this decides which rows offer deletion: recent searches
// do, suggestions do not.
bool SearchHistoryViewController::canEditRow(platform::TableView&, const IndexPath&) { return tableShowsHistory_; }

void SearchHistoryViewController::commitEditingStyle(platform::TableView&, platform::TableViewCellEditingStyle,
                                                     const IndexPath& ip) {
    auto& list = recentSearches();
    if (!tableShowsHistory_ || ip.row < 0 || static_cast<std::size_t>(ip.row) >= list.size()) return;
    // Copied, not referenced, because the erase below destroys the element and the stored list
    // still needs the term.
    const std::string term = list[static_cast<std::size_t>(ip.row)];
    // Erased by position, so an equal term elsewhere in the list stays. The table is then reloaded
    // directly and not through reloadTable(), which would work out the mode again and could switch
    // to suggestions if a text such as "re" is in the field.
    list.erase(list.begin() + ip.row);
    // The rest of the recent searches stay, whatever was typed meanwhile.
    if (auto table = tableView()) table->reloadData();
    // The stored list loses exactly this entry, after any update already asked for.
    MenuViewHelper::removeFromSearchHistory(term);
}
