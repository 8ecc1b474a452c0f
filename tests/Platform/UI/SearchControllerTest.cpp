// The search bar and search controller stand-ins, and table editing with the
// delete control, as a person drives them and a screen reader sees them.
#include <gtest/gtest.h>

#include "Platform/UI/FrontScreen.h"
#include "Platform/UI/SearchController.h"
#include "Platform/UI/TableView.h"
#include "UITestSupport.h"

using namespace platform;

namespace {

// One object takes all three roles, so calls from the bar and from the controller land in a single
// list and the tests can check their order across both.
class Listener : public SearchResultsUpdating, public SearchControllerDelegate, public SearchBarDelegate {
public:
    std::vector<std::string> calls;
    void updateSearchResultsForSearchController(SearchController& c) override {
        // Text and active state are read at the moment of the call: an empty bar that is searching
        // gives "update(,active)", and an inactive one gives "update()".
        calls.push_back("update(" + c.searchBar()->text() + (c.isActive() ? ",active)" : ")"));
    }
    void willPresentSearchController(SearchController&) override { calls.push_back("willPresent"); }
    void didPresentSearchController(SearchController&) override { calls.push_back("didPresent"); }
    void willDismissSearchController(SearchController&) override { calls.push_back("willDismiss"); }
    void didDismissSearchController(SearchController&) override { calls.push_back("didDismiss"); }
    void searchBarTextDidChange(SearchBar&, const std::string& text) override { calls.push_back("change(" + text + ")"); }
    void searchBarSearchButtonClicked(SearchBar& bar) override { calls.push_back("search(" + bar.text() + ")"); }
    void searchBarCancelButtonClicked(SearchBar&) override { calls.push_back("cancel"); }
};

class SearchControllerTest : public uitest::UITest {
protected:
    void SetUp() override {
        uitest::UITest::SetUp();
        listener = std::make_shared<Listener>();
        controller = std::make_shared<SearchController>();
        controller->setSearchResultsUpdater(listener);
        controller->setDelegate(listener);
        controller->searchBar()->setDelegate(listener);
    }
    // Flattens what a screen reader would find into "kind text" strings, in reading order, so one
    // comparison covers which elements show, their labels and their order.
    std::vector<std::string> items(const std::shared_ptr<View>& view) {
        std::vector<std::string> out;
        for (const auto& item : readView(view)) out.push_back(std::string(kindName(item.kind)) + " " + item.text);
        return out;
    }
    std::shared_ptr<Listener> listener;
    std::shared_ptr<SearchController> controller;
};

TEST_F(SearchControllerTest, ATapIntoTheBarStartsSearchingAndEveryKeystrokeIsHeard) {
    auto bar = controller->searchBar();
    EXPECT_EQ(items(bar), std::vector<std::string>{"field Search"}) << "Cancel shows only while searching";
    // Only the field is touched here; the controller must become active through its bar, with no
    // call to setActive.
    ASSERT_TRUE(bar->textField()->simulateBeginEditing());
    EXPECT_TRUE(controller->isActive());
    EXPECT_TRUE(bar->isFirstResponder());
    EXPECT_EQ(items(bar), (std::vector<std::string>{"field Search", "button Cancel"}));

    // Typing arrives one character at a time, so "ab" gives two rounds, and in each the bar's
    // delegate hears the change before the results updater does.
    bar->textField()->simulateTyping("ab");
    bar->textField()->simulateReturn();
    bar->cancelButton()->simulateTap();
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"willPresent", "update(,active)", "didPresent", "change(a)",
                                                         "update(a,active)", "change(ab)", "update(ab,active)",
                                                         "search(ab)", "cancel"}));
}

TEST_F(SearchControllerTest, BecomingInactiveEndsEditingAndEmptiesTheText) {
    controller->setActive(true);
    auto bar = controller->searchBar();
    bar->becomeFirstResponder();
    bar->setText("rings");
    // Drops the calls made by presenting and by setText, so the list below holds only what
    // dismissing causes.
    listener->calls.clear();
    // The update falls between willDismiss and didDismiss and records "update()", so by then the
    // text is already empty and the controller already inactive.
    controller->setActive(false);
    EXPECT_FALSE(bar->isFirstResponder());
    EXPECT_EQ(bar->text(), "");
    EXPECT_FALSE(bar->showsCancelButton());
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"willDismiss", "update()", "didDismiss"}));
    controller->setActive(false);
    EXPECT_EQ(listener->calls.size(), 3u) << "no change, no calls";
}

TEST_F(SearchControllerTest, TheBarOutlivesNeitherItsControllerNorItsDelegate) {
    auto bar = controller->searchBar();
    // The test gives up its handles on both and keeps only the bar. Editing, typing and return are
    // the events that reached the listener in the first test, and here the bar must get through
    // them alone and still take the text.
    controller.reset();
    listener.reset();
    bar->textField()->simulateBeginEditing();
    bar->textField()->simulateTyping("x");
    bar->textField()->simulateReturn();
    EXPECT_EQ(bar->text(), "x");
}

// ---- Table editing ---------------------------------------------------------------------

class Editable : public TableViewDataSource, public TableViewDelegate {
public:
    std::vector<std::string> rows{"one", "two", "three"};
    std::vector<std::string> selected;
    long numberOfRows(TableView&, long) override { return static_cast<long>(rows.size()); }
    std::shared_ptr<TableViewCell> cellForRow(TableView&, const IndexPath& ip) override {
        auto cell = std::make_shared<TableViewCell>();
        // The row is used as an index unchecked, so the table must ask only for rows below the
        // count it was last given.
        cell->textLabel()->setText(rows[static_cast<std::size_t>(ip.row)]);
        return cell;
    }
    // The rule goes by position, not by text: once a row above is deleted, "three" sits at row 1
    // and can be edited.
    bool canEditRow(TableView&, const IndexPath& ip) override { return ip.row != 2; }
    // The row leaves the data before the reload, because the reload counts the rows again and
    // makes cells from what is left.
    void commitEditingStyle(TableView& table, TableViewCellEditingStyle style, const IndexPath& ip) override {
        if (style != TableViewCellEditingStyle::Delete) return;
        rows.erase(rows.begin() + ip.row);
        table.reloadData();
    }
    // Keeps the row's text rather than its index, so a later delete cannot change what was
    // recorded.
    void didSelectRow(TableView&, const IndexPath& ip) override { selected.push_back(rows[static_cast<std::size_t>(ip.row)]); }
};

TEST_F(SearchControllerTest, EditableRowsShowADeleteControlThatCommitsTheDelete) {
    auto data = std::make_shared<Editable>();
    auto table = std::make_shared<TableView>(Rect{0, 0, 320, 400});
    table->setDataSource(data);
    table->setDelegate(data);
    table->reloadData();
    EXPECT_FALSE(table->cellForRow({0, 0})->editingControl());
    EXPECT_FALSE(table->simulateDeleteRow({0, 0}));

    // No reload follows: cells already on show must gain their controls from this call.
    table->setEditing(true);
    EXPECT_TRUE(table->cellForRow({0, 0})->editingControl());
    EXPECT_FALSE(table->cellForRow({0, 2})->editingControl()) << "a row that cannot be edited";
    EXPECT_EQ(items(table), (std::vector<std::string>{"row one", "button Delete", "row two", "button Delete",
                                                      "row three"}));
    EXPECT_FALSE(table->simulateTapOnRow({0, 0})) << "no selection while editing unless allowed";
    table->setAllowsSelectionDuringEditing(true);
    EXPECT_TRUE(table->simulateTapOnRow({0, 0}));
    // A single entry also shows that the refused tap above never reached the delegate.
    EXPECT_EQ(data->selected, std::vector<std::string>{"one"});

    // A tap on the second row's control deletes that row, wherever it has moved.
    auto control = table->cellForRow({0, 1})->editingControl();
    // Runs through commitEditingStyle, so "two" moves from row 1 to row 0 and the reload fetches
    // new cells while the table is still editing.
    ASSERT_TRUE(table->simulateDeleteRow({0, 0}));
    EXPECT_EQ(data->rows, (std::vector<std::string>{"two", "three"}));
    EXPECT_TRUE(table->cellForRow({0, 0})->editingControl()) << "rows made while editing get the control";
    table->cellForRow({0, 0})->editingControl()->simulateTap();
    EXPECT_EQ(data->rows, std::vector<std::string>{"three"});
    (void)control;
}

} // namespace
