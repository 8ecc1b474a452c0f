#pragma once

// A search bar (a text field with a Cancel button) and the search controller
// that owns one: it is active while a person searches, tells its results
// updater of every change of the text, and its delegate of presentation.
//
// A person taps into the bar's field (which activates the controller), types
// into it, presses the return key (the search button) or taps Cancel; a
// screen reader sees the field and, while shown, the Cancel button.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/UI/View.h"
#include "Platform/UI/ViewController.h"

namespace platform {

class SearchBar;

class SearchBarDelegate {
public:
    virtual ~SearchBarDelegate() = default;
    virtual bool searchBarShouldBeginEditing(SearchBar&) { return true; }
    virtual void searchBarTextDidBeginEditing(SearchBar&) {}
    virtual void searchBarTextDidEndEditing(SearchBar&) {}
    // Every change a person makes to the text.
    virtual void searchBarTextDidChange(SearchBar&, const std::string& text) {}
    virtual void searchBarSearchButtonClicked(SearchBar&) {}
    virtual void searchBarCancelButtonClicked(SearchBar&) {}
};

enum class SearchBarStyle { Default, Prominent, Minimal };

class SearchBar : public View {
public:
    // A bar with its field and Cancel button laid in (a view takes subviews
    // only once it is shared).
    static std::shared_ptr<SearchBar> create(Rect frame = {0, 0, 320, 44});
    explicit SearchBar(Rect frame = {0, 0, 320, 44});
    ~SearchBar() override;

    // Setting the text from code tells no one.
    const std::string& text() const;
    void setText(std::string text);
    const std::string& placeholder() const;
    void setPlaceholder(std::string text);
    SearchBarStyle searchBarStyle() const { return style_; }
    void setSearchBarStyle(SearchBarStyle s) { style_ = s; }
    std::optional<Color> barTintColor() const { return barTint_; }
    void setBarTintColor(std::optional<Color> c) { barTint_ = c; }
    // The title colour of the bar's buttons (Cancel) for the normal state.
    std::optional<Color> cancelTitleColor() const;
    void setCancelTitleColor(Color c);
    bool showsCancelButton() const;
    void setShowsCancelButton(bool shows, bool animated = false);

    void setDelegate(std::weak_ptr<SearchBarDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<SearchBarDelegate> delegate() const { return delegate_.lock(); }

    // The keyboard: up while the bar's field is the first responder.
    bool isFirstResponder() const;
    bool becomeFirstResponder();
    bool resignFirstResponder();

    std::shared_ptr<TextField> textField() const { return field_; }
    std::shared_ptr<Button> cancelButton() const { return cancel_; }

    // What the owning search controller hears (besides the delegate).
    std::function<void()> onBeginEditing;
    std::function<void()> onTextChange;

    std::string className() const override { return "SearchBar"; }

private:
    std::shared_ptr<TextField> field_;
    std::shared_ptr<Button> cancel_;
    std::shared_ptr<TextFieldDelegate> forwarder_; // the field's delegate, held here
    std::weak_ptr<SearchBarDelegate> delegate_;
    SearchBarStyle style_ = SearchBarStyle::Default;
    std::optional<Color> barTint_;
};

class SearchController;

class SearchResultsUpdating {
public:
    virtual ~SearchResultsUpdating() = default;
    virtual void updateSearchResultsForSearchController(SearchController&) = 0;
};

class SearchControllerDelegate {
public:
    virtual ~SearchControllerDelegate() = default;
    virtual void willPresentSearchController(SearchController&) {}
    virtual void didPresentSearchController(SearchController&) {}
    virtual void willDismissSearchController(SearchController&) {}
    virtual void didDismissSearchController(SearchController&) {}
};

class SearchController : public std::enable_shared_from_this<SearchController> {
public:
    // With no results controller the results show in the searching screen.
    explicit SearchController(std::shared_ptr<ViewController> searchResultsController = nullptr);
    ~SearchController();
    SearchController(const SearchController&) = delete;
    SearchController& operator=(const SearchController&) = delete;

    std::shared_ptr<SearchBar> searchBar() const { return bar_; }
    std::shared_ptr<ViewController> searchResultsController() const { return results_; }

    // Becoming active shows the Cancel button; becoming inactive hides it,
    // ends editing and empties the text. The results updater hears both.
    bool isActive() const { return active_; }
    void setActive(bool active);

    void setSearchResultsUpdater(std::weak_ptr<SearchResultsUpdating> u) { updater_ = std::move(u); }
    std::shared_ptr<SearchResultsUpdating> searchResultsUpdater() const { return updater_.lock(); }
    void setDelegate(std::weak_ptr<SearchControllerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<SearchControllerDelegate> delegate() const { return delegate_.lock(); }

    bool hidesNavigationBarDuringPresentation() const { return hidesNavigationBar_; }
    void setHidesNavigationBarDuringPresentation(bool h) { hidesNavigationBar_ = h; }
    bool dimsBackgroundDuringPresentation() const { return dimsBackground_; }
    void setDimsBackgroundDuringPresentation(bool d) { dimsBackground_ = d; }

private:
    void updateResults();

    std::shared_ptr<SearchBar> bar_;
    std::shared_ptr<ViewController> results_;
    std::weak_ptr<SearchResultsUpdating> updater_;
    std::weak_ptr<SearchControllerDelegate> delegate_;
    bool active_ = false;
    bool hidesNavigationBar_ = true;
    bool dimsBackground_ = true;
};

} // namespace platform
