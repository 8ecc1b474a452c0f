#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Value.h"
#include "Platform/UI/SearchController.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/ViewController.h"

class KVTPageLayout;
class KVTSuggestiveSearch;
class KVTSuggestions;

// The search screen, presented over the full screen from the search button
// of every navigation bar: the recent searches, type-ahead suggestions, and a
// search that opens a product grid or follows the server's redirect. It
// closes itself before it opens what it found.
class SearchHistoryViewController : public platform::ViewController,
                                    public platform::SearchResultsUpdating,
                                    public platform::SearchControllerDelegate,
                                    public platform::SearchBarDelegate,
                                    public platform::TableViewDataSource,
                                    public platform::TableViewDelegate {
public:
    SearchHistoryViewController() = default;
    ~SearchHistoryViewController() override;

    // The recent searches every search screen of the process shows, newest
    // first; replaced by the stored list whenever a screen loads.
    static std::vector<std::string>& recentSearches();

    // ---- Screen life ------------------------------------------------------------
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void loadData();
    void initSearchController();
    void closeSearch();
    // The shopper leaves the search (Cancel).
    void close() { closeSearch(); }

    // ---- Searching ------------------------------------------------------------------
    void search(const std::string& term, bool isSuggestiveSearch);
    void processForGrid(const std::shared_ptr<KVTPageLayout>& layout, const std::string& searchTerm,
                        const std::string& pageCatId, bool isSuggestiveSearch, bool isSearch);
    void handleSearchRedirect(const std::shared_ptr<KVTPageLayout>& layout, const std::string& searchTerm,
                              bool isSuggestiveSearch);
    void layoutOrGrid(const std::string& pageId, const std::string& searchTerm, bool isSuggestiveSearch,
                      bool isSearch);
    // The search text of the page-view tags: "suggested - T" for a suggestion.
    static std::string returnSe(bool isSuggestiveSearch, const std::string& searchTerm);

    // ---- Suggestions -----------------------------------------------------------------
    void suggestiveSearch(const std::string& text);
    void requestDidFinishWithDictionary(const platform::Value& dictionary);
    void requestDidFinish(const std::shared_ptr<KVTSuggestiveSearch>& suggestiveSearch);
    void updateSearchList(const KVTSuggestiveSearch& suggestiveSearch);

    void createActivityIndicatorView();
    void dismissActivityView();
    static void showDebugAlert();

    // ---- The search controller ------------------------------------------------------
    void updateSearchResultsForSearchController(platform::SearchController& searchController) override;
    void didPresentSearchController(platform::SearchController& searchController) override;
    void didDismissSearchController(platform::SearchController& searchController) override;
    void searchBarSearchButtonClicked(platform::SearchBar& searchBar) override;
    void searchBarCancelButtonClicked(platform::SearchBar& searchBar) override;

    // ---- The table -------------------------------------------------------------------
    long numberOfSections(platform::TableView&) override;
    long numberOfRows(platform::TableView&, long section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    bool canEditRow(platform::TableView&, const platform::IndexPath&) override;
    void commitEditingStyle(platform::TableView&, platform::TableViewCellEditingStyle,
                            const platform::IndexPath&) override;
    double heightForRow(platform::TableView&, const platform::IndexPath&) override;
    double heightForHeader(platform::TableView&, long section) override;
    std::shared_ptr<platform::View> viewForHeader(platform::TableView&, long section) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;
    void scrollViewWillBeginDragging(platform::ScrollView&) override;
    void suggestiveSearchSelection(platform::TableView& tableView, const platform::IndexPath& indexPath);

    // ---- State -------------------------------------------------------------------------
    bool connectionIsPending() const { return connectionIsPending_; }
    bool displayHistory() const { return displayHistory_; }
    // History mode: the search is inactive or the text was emptied. The
    // table keeps the mode of its last reload until the next one.
    bool showsHistory() const;
    bool tableShowsHistory() const { return tableShowsHistory_; }
    std::shared_ptr<platform::SearchController> searchController() const { return searchController_; }
    std::shared_ptr<platform::TableView> tableView() const { return tableView_.lock(); }
    std::shared_ptr<platform::View> activityView() const { return activityView_; }
    const std::optional<std::string>& searchTerm() const { return searchTerm_; }
    const std::vector<std::shared_ptr<KVTSuggestions>>& termList() const { return termList_; }
    const std::vector<std::shared_ptr<KVTSuggestions>>& productList() const { return productList_; }

private:
    // The list a suggestion section shows: terms first when there are any.
    const std::vector<std::shared_ptr<KVTSuggestions>>* suggestionsInSection(long section) const;
    bool isTermSection(long section) const { return section == 0 && !termList_.empty(); }
    // Removes the overlay, closes the screen, then runs the action.
    void closeThen(std::function<void()> action);
    // After an alert about the answer the shopper searches again or cancels.
    void searchAgain();
    void reloadTable();
    // The trimmed text in the bar when it is one to ask suggestions for.
    std::optional<std::string> textToSuggestFor() const;

    bool connectionIsPending_ = false;
    bool displayHistory_ = false;
    bool tableShowsHistory_ = true;
    std::shared_ptr<platform::SearchController> searchController_;
    std::weak_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::View> activityView_;
    std::optional<std::string> searchTerm_;
    std::vector<std::shared_ptr<KVTSuggestions>> termList_;
    std::vector<std::shared_ptr<KVTSuggestions>> productList_;
};
