/*
 * Turns typed text into a request, the answer into a term list and a product list, and a tapped
 * row into a search for the delegate. One of two request and answer paths is chosen per request by
 * the debug value, and both fill the same two lists and reload the table. The table methods read
 * those lists through listInSection and isTermSection, so section numbers depend on which lists
 * are empty. One pending flag keeps a second request from starting before the first is answered.
 */
#include "Browse/SuggestiveSearchView.h"

#include "Browse/SuggestionCell.h"
#include "Foundation/URLConnection.h"
#include "Foundation/URLManager.h"
#include "Model/KVTFetch.h"
#include "Model/KVTFetchURLs.h"
#include "Model/KVTSuggestiveSearch.h"
#include "Shell/PushController.h"

using platform::IndexPath;
using platform::Value;
using namespace suggestioncell;

namespace {

constexpr const char* kCell = "Cell";

} // namespace

// Attaching is a separate step because shared_from_this needs a shared_ptr that already owns the
// view, which is not yet so inside the constructor. A view made with the public constructor alone
// has a table that is neither added nor connected.
std::shared_ptr<SuggestiveSearchView> SuggestiveSearchView::initWithFrame(platform::Rect frame) {
    auto view = std::make_shared<SuggestiveSearchView>(frame);
    view->attachTable();
    return view;
}

SuggestiveSearchView::SuggestiveSearchView(platform::Rect frame) : View(frame) {
    mTableView_ = std::make_shared<platform::TableView>(bounds());
    mTableView_->setSeparatorInset({});
}

void SuggestiveSearchView::attachTable() {
    auto self = std::static_pointer_cast<SuggestiveSearchView>(shared_from_this());
    addSubview(mTableView_);
    // The view owns the table, so the table gets weak pointers back; strong ones would form a
    // cycle that keeps both alive.
    mTableView_->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    mTableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
}

// ---- Asking -------------------------------------------------------------------------------------

void SuggestiveSearchView::searchBarTextDidChange(platform::SearchBar&, const std::string& text) {
    if (mConnectionIsPending_) return;
    const bool newAPI = PushController::getDebugValue();
    std::optional<std::string> url;
    if (newAPI) {
        url = kvtfetch::suggestiveSearchURL(text);
    } else if (auto segment = kvtfetch::pathSegment(text)) {
        url = URLManager::sharedInstance().browseserver().value_or("(null)") + "/suggestive/" + *segment + "/10";
    }
    // A text that cannot be one path segment ("." or "..") asks nothing.
    if (!url) return;
    // Set before the request starts, so that a callback run within the call would still clear it
    // last.
    mConnectionIsPending_ = true;
    std::weak_ptr<SuggestiveSearchView> weak = std::static_pointer_cast<SuggestiveSearchView>(shared_from_this());
    // The newAPI value is captured with the request, so the answer is read in the format that was
    // asked for even if the switch changes meanwhile. The weak pointer lets the view go away while
    // the request is out.
    URLConnection::getRequestForURL(*url, [weak, newAPI](const Value& answer) {
        auto view = weak.lock();
        if (!view) return;
        if (newAPI) view->requestDidFinishWithDictionary1(answer);
        else view->requestDidFinishWithDictionary(answer);
        view->mConnectionIsPending_ = false;
    });
}

// ---- Answers ---------------------------------------------------------------------------------------

void SuggestiveSearchView::requestDidFinishWithDictionary1(const Value& dictionary) {
    auto answer = KVTSuggestiveSearch::modelObjectWithDictionary(dictionary);
    // An answer without suggestions only hides the view; the lists and the table keep their
    // earlier rows until a later answer replaces them.
    if (answer->suggestions.empty()) {
        setHidden(true);
        return;
    }
    setHidden(false);
    updateSearchList1(*answer);
}

void SuggestiveSearchView::updateSearchList1(const KVTSuggestiveSearch& suggestiveSearch) {
    mTermList_.clear();
    mProductList_.clear();
    for (const auto& s : suggestiveSearch.suggestions) {
        // Null entries and entries without a type are dropped here, and types other than "C" and
        // "P" just below.
        if (!s || !s->type) continue;
        Suggestion item{s->displayText.value_or(""), s->imageUrl, s->searchQuery, false};
        if (*s->type == "C") mTermList_.push_back(std::move(item));
        else if (*s->type == "P") mProductList_.push_back(std::move(item));
    }
    mTableView_->reloadData();
}

void SuggestiveSearchView::requestDidFinishWithDictionary(const Value& dictionary) {
    // A nil answer changes neither the rows nor the visibility.
    if (dictionary.isNil()) return;
    auto items = suggestionfeed::itemsOf(dictionary);
    // Hiding depends on whether an item list was found, not on its length: an empty array shows
    // the view and clears both lists.
    setHidden(!items);
    if (items) updateSearchList(*items);
}

void SuggestiveSearchView::updateSearchList(const std::vector<suggestionfeed::Item>& items) {
    mTermList_.clear();
    mProductList_.clear();
    for (const auto& item : items) {
        // The true marks a feed item, which has no search query of its own; termForRow then takes
        // the term from the name.
        Suggestion s{item.name, item.imageUrl, std::nullopt, true};
        if (item.type == "C") mTermList_.push_back(std::move(s));
        else if (item.type == "P") mProductList_.push_back(std::move(s));
    }
    mTableView_->reloadData();
}

// ---- The table ----------------------------------------------------------------------------------------

const std::vector<SuggestiveSearchView::Suggestion>* SuggestiveSearchView::listInSection(long section) const {
    // Terms come first when there are any, and products move up when there are none. With 3 terms
    // and 4 products, section 0 is terms and section 1 products; with 0 terms and 4 products,
    // section 0 is products and section 1 gives nullptr.
    if (section == 0) return mTermList_.empty() ? (mProductList_.empty() ? nullptr : &mProductList_) : &mTermList_;
    if (section == 1 && !mTermList_.empty() && !mProductList_.empty()) return &mProductList_;
    return nullptr;
}

long SuggestiveSearchView::numberOfSections(platform::TableView&) {
    // Must agree with listInSection: one section per list that is not empty.
    return (mTermList_.empty() ? 0 : 1) + (mProductList_.empty() ? 0 : 1);
}

long SuggestiveSearchView::numberOfRows(platform::TableView&, long section) {
    const auto* list = listInSection(section);
    return list ? static_cast<long>(list->size()) : 0;
}

double SuggestiveSearchView::heightForHeader(platform::TableView&, long) { return kHeaderHeight; }

std::shared_ptr<platform::View> SuggestiveSearchView::viewForHeader(platform::TableView&, long section) {
    return headerLabel(bounds().width, isTermSection(section) ? "  Terms" : "  Products");
}

double SuggestiveSearchView::heightForRow(platform::TableView&, const IndexPath& ip) {
    return isTermSection(ip.section) ? kTermRowHeight : kProductRowHeight;
}

std::shared_ptr<platform::TableViewCell> SuggestiveSearchView::cellForRow(platform::TableView& table,
                                                                        const IndexPath& ip) {
    auto cell = dequeue(table, kCell, platform::TableViewCell::Style::Value1);
    const bool isTerm = isTermSection(ip.section);
    // Done before the range check because a reused cell may still show the subviews of the other
    // kind.
    showKind(*cell, isTerm);
    const auto* list = listInSection(ip.section);
    if (!list || ip.row < 0 || static_cast<std::size_t>(ip.row) >= list->size()) return cell;
    const auto& s = (*list)[static_cast<std::size_t>(ip.row)];
    if (isTerm) showTerm(*cell, s.text);
    else showProduct(*cell, s.text, s.imageUrl);
    return cell;
}

std::optional<std::string> SuggestiveSearchView::termForRow(const IndexPath& ip) const {
    const auto* list = listInSection(ip.section);
    if (!list || ip.row < 0 || static_cast<std::size_t>(ip.row) >= list->size()) return std::nullopt;
    const auto& s = (*list)[static_cast<std::size_t>(ip.row)];
    if (isTermSection(ip.section)) return searchableTerm(s.text);
    if (!s.fromFeed) return s.searchQuery.value_or("");
    // A feed product's name starts with the term, up to its first ":".
    const auto colon = s.text.find(':');
    if (colon == std::string::npos) return std::nullopt;
    // "boots: Ankle boot" has its colon at 5, so the term is "boots".
    return s.text.substr(0, colon);
}

void SuggestiveSearchView::didSelectRow(platform::TableView&, const IndexPath& ip) {
    auto term = termForRow(ip);
    auto d = delegate_.lock();
    if (term && d) d->searchWithNav("all", *term, "default_sort/?tmp=npb", false);
}
