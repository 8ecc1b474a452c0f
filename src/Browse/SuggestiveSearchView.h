#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Browse/SuggestionFeed.h"
#include "Platform/Core/Value.h"
#include "Platform/UI/SearchController.h"
#include "Platform/UI/TableView.h"

class KVTSuggestiveSearch;

class SearchViewDelegate {
public:
    virtual ~SearchViewDelegate() = default;
    virtual void searchWithNav(const std::string& nav, const std::string& term, const std::string& sort,
                               bool isSearchButtonClicked) = 0;
};

// A type-ahead list meant to sit under a search bar as the bar's delegate:
// suggestions from the API server (with the new-API debug switch) or from the
// browse server's feed, split into terms and products; a chosen one goes to
// the delegate as a search.
class SuggestiveSearchView : public platform::View,
                             public platform::SearchBarDelegate,
                             public platform::TableViewDataSource,
                             public platform::TableViewDelegate {
public:
    // One suggestion as either server sends it.
    struct Suggestion {
        std::string text;                       // "DisplayText" or the feed's "Name"
        std::optional<std::string> imageUrl;
        std::optional<std::string> searchQuery; // products of the API server
        bool fromFeed = false;
    };

    static std::shared_ptr<SuggestiveSearchView> initWithFrame(platform::Rect frame);
    explicit SuggestiveSearchView(platform::Rect frame);

    void setDelegate(std::weak_ptr<SearchViewDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<platform::TableView> mTableView() const { return mTableView_; }
    const std::vector<Suggestion>& mTermList() const { return mTermList_; }
    const std::vector<Suggestion>& mProductList() const { return mProductList_; }
    bool mConnectionIsPending() const { return mConnectionIsPending_; }

    void searchBarTextDidChange(platform::SearchBar& searchBar, const std::string& text) override;
    // The API server's answer.
    void requestDidFinishWithDictionary1(const platform::Value& dictionary);
    void updateSearchList1(const KVTSuggestiveSearch& suggestiveSearch);
    // The browse server's feed.
    void requestDidFinishWithDictionary(const platform::Value& dictionary);
    void updateSearchList(const std::vector<suggestionfeed::Item>& items);

    long numberOfSections(platform::TableView&) override;
    long numberOfRows(platform::TableView&, long section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    double heightForRow(platform::TableView&, const platform::IndexPath&) override;
    double heightForHeader(platform::TableView&, long section) override;
    std::shared_ptr<platform::View> viewForHeader(platform::TableView&, long section) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

    // The term a chosen row searches; nothing for a feed product without ":".
    std::optional<std::string> termForRow(const platform::IndexPath& ip) const;

private:
    void attachTable();
    const std::vector<Suggestion>* listInSection(long section) const;
    bool isTermSection(long section) const { return section == 0 && !mTermList_.empty(); }

    std::shared_ptr<platform::TableView> mTableView_;
    std::vector<Suggestion> mTermList_;
    std::vector<Suggestion> mProductList_;
    bool mConnectionIsPending_ = false;
    std::weak_ptr<SearchViewDelegate> delegate_;
};
