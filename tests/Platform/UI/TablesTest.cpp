#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "Platform/UI/CollectionView.h"
#include "Platform/UI/FrontScreen.h"
#include "Platform/UI/TableView.h"
#include "UITestSupport.h"

using namespace platform;

namespace {

// Rows are strings; the data source is the list itself.
class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    std::vector<std::vector<std::string>> sections{{"a", "b", "c", "d"}};
    std::vector<std::string> calls;
    std::optional<IndexPath> redirect;
    int made = 0;

    long numberOfSections(TableView&) override { return static_cast<long>(sections.size()); }
    long numberOfRows(TableView&, long s) override { return static_cast<long>(sections[static_cast<std::size_t>(s)].size()); }
    std::shared_ptr<TableViewCell> cellForRow(TableView& t, const IndexPath& ip) override {
        ++made;
        auto cell = t.dequeueReusableCell("Cell");
        if (!cell) cell = std::make_shared<TableViewCell>(TableViewCell::Style::Subtitle, "Cell");
        cell->textLabel()->setText(sections[static_cast<std::size_t>(ip.section)][static_cast<std::size_t>(ip.row)]);
        cell->detailTextLabel()->setText("detail");
        return cell;
    }
    std::optional<IndexPath> willSelectRow(TableView&, const IndexPath& ip) override {
        calls.push_back("willSelect" + ip.description());
        return redirect ? redirect : std::optional<IndexPath>(ip);
    }
    void didSelectRow(TableView&, const IndexPath& ip) override { calls.push_back("didSelect" + ip.description()); }
    std::optional<IndexPath> willDeselectRow(TableView&, const IndexPath& ip) override {
        calls.push_back("willDeselect" + ip.description());
        return ip;
    }
    void didDeselectRow(TableView&, const IndexPath& ip) override { calls.push_back("didDeselect" + ip.description()); }
};

class TablesTest : public uitest::UITest {
protected:
    void SetUp() override {
        uitest::UITest::SetUp();
        rows = std::make_shared<Rows>();
        table = std::make_shared<TableView>(Rect{0, 0, 320, 100});
        table->setDataSource(rows);
        table->setDelegate(rows);
    }
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (long r = 0; r < table->numberOfRows(0); ++r) out.push_back(table->cellForRow({0, r})->textLabel()->text());
        return out;
    }
    std::shared_ptr<Rows> rows;
    std::shared_ptr<TableView> table;
};

TEST_F(TablesTest, RowsAreMadeAroundTheBoundsOnlyAndReusedAsTheyLeave) {
    table->reloadData();
    EXPECT_EQ(texts(), (std::vector<std::string>{"a", "b", "c", "d"})) << "the row just below the bounds is made ahead";
    EXPECT_EQ(table->cellForRow({0, 3})->detailTextLabel()->text(), "detail");
    EXPECT_EQ(table->indexPathsForVisibleRows().size(), 3u) << "100 points show rows at 0, 44 and 88";
    EXPECT_EQ(table->contentSize().height, 4 * 44);
    EXPECT_EQ(table->cellForRow({0, 9}), nullptr);

    rows->sections[0].clear();
    for (int i = 0; i < 3000; ++i) rows->sections[0].push_back("row " + std::to_string(i));
    const long views = View::liveCount();
    rows->made = 0;
    table->reloadData();
    EXPECT_EQ(table->contentSize().height, 3000 * 44) << "every row has its place";
    EXPECT_EQ(table->rectForRow({0, 2999}), (Rect{0, 2999 * 44, 320, 44}));
    EXPECT_EQ(table->visibleCells().size(), 3u);
    EXPECT_EQ(table->cellForRow({0, 9}), nullptr) << "nothing is made further down";
    EXPECT_LE(rows->made, 8);
    // Down a screen at a time to the end, as a finger would, then back up.
    for (double y = 0; y < table->contentSize().height; y += 100) table->simulateScroll({0, y});
    EXPECT_EQ(table->cellForRow({0, 2999})->textLabel()->text(), "row 2999");
    table->simulateScroll({0, 0});
    EXPECT_EQ(table->cellForRow({0, 0})->textLabel()->text(), "row 0");
    EXPECT_EQ(table->cellForRow({0, 2999}), nullptr);
    EXPECT_LE(View::liveCount() - views, 60) << "cells that leave sight are reused, not piled up";
}

TEST_F(TablesTest, BatchUpdatesRejectACountMismatch) {
    table->reloadData();
    rows->sections[0].push_back("e");
    // Nothing inserted although the data source has one row more.
    EXPECT_THROW(table->performBatchUpdates([] {}), std::exception) << "a batch that changes nothing still checks the counts";
    table->reloadData();
    rows->sections[0].push_back("f");
    EXPECT_THROW(table->deleteRows({{0, 0}}), InternalInconsistencyException);
    table->reloadData();
    EXPECT_THROW(table->deleteRows({{0, 42}}), InternalInconsistencyException) << "a row that never existed";
}

TEST_F(TablesTest, BatchUpdatesKeepTheMovedCellAndFetchOnlyNewRows) {
    table->reloadData();
    auto cellA = table->cellForRow({0, 0});
    auto cellC = table->cellForRow({0, 2});
    int madeBefore = rows->made;
    // a b c d -> c a x d (delete b, move c to the top, insert x)
    rows->sections[0] = {"c", "a", "x", "d"};
    table->performBatchUpdates([&] {
        table->deleteRows({{0, 1}});
        table->moveRow({0, 2}, {0, 0});
        table->insertRows({{0, 2}});
    });
    EXPECT_EQ(rows->made - madeBefore, 1) << "only the inserted row is made";
    EXPECT_EQ(table->cellForRow({0, 0}), cellC);
    EXPECT_EQ(table->cellForRow({0, 1}), cellA);
    EXPECT_EQ(texts(), (std::vector<std::string>{"c", "a", "x", "d"}));
}

TEST_F(TablesTest, SectionChangesAreCheckedToo) {
    table->reloadData();
    rows->sections.push_back({"s1"});
    table->insertSections({1});
    EXPECT_EQ(table->numberOfSections(), 2);
    table->scrollToRow({1, 0}, ScrollPosition::Bottom, false);
    EXPECT_EQ(table->cellForRow({1, 0})->textLabel()->text(), "s1");
    rows->sections.pop_back();
    rows->sections.pop_back();
    EXPECT_THROW(table->deleteSections({0}), InternalInconsistencyException);
}

TEST_F(TablesTest, APersonsTapRunsWillAndDidInThePlatformsOrder) {
    table->reloadData();
    table->selectRow(IndexPath{0, 1}, false);
    EXPECT_TRUE(rows->calls.empty()) << "selection from code tells no delegate";
    EXPECT_TRUE(table->cellForRow({0, 1})->isSelected());

    EXPECT_TRUE(table->simulateTapOnRow({0, 2}));
    EXPECT_EQ(rows->calls, (std::vector<std::string>{"willSelect{0, 2}", "willDeselect{0, 1}", "didDeselect{0, 1}",
                                                     "didSelect{0, 2}"}));
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 2}));
    EXPECT_FALSE(table->cellForRow({0, 1})->isSelected());

    rows->calls.clear();
    rows->redirect = IndexPath{0, 3};
    table->simulateTapOnRow({0, 0});
    EXPECT_EQ(rows->calls.back(), "didSelect{0, 3}") << "will-select may redirect";
}

TEST_F(TablesTest, ScrollingToARowIsRecordedAndMovesTheOffset) {
    table->reloadData();
    table->scrollToRow({0, 3}, ScrollPosition::Top, true);
    ASSERT_EQ(table->scrollRecords().size(), 1u);
    EXPECT_TRUE(table->scrollRecords()[0].animated);
    EXPECT_EQ(table->contentOffset().y, 4 * 44 - 100) << "clamped to the end of the content";
}

class Items : public CollectionViewDataSource, public CollectionViewDelegate {
public:
    long count = 5;
    long inSight = 0; // told in, less told out
    long numberOfItems(CollectionView&, long) override { return count; }
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& cv, const IndexPath& ip) override {
        auto cell = cv.dequeueReusableCell("Item", ip);
        cell->setAccessibilityLabel("item " + std::to_string(ip.item()));
        return cell;
    }
    void willDisplayCell(CollectionView&, CollectionViewCell&, const IndexPath&) override { ++inSight; }
    void didEndDisplayingCell(CollectionView&, CollectionViewCell&, const IndexPath&) override { --inSight; }
};

// A 320x480 grid of 100x100 items, its data source and delegate `items`.
std::shared_ptr<CollectionView> gridOf(const std::shared_ptr<Items>& items,
                                       std::shared_ptr<CollectionViewFlowLayout> flow = nullptr) {
    if (!flow) flow = std::make_shared<CollectionViewFlowLayout>();
    flow->itemSize = {100, 100};
    auto cv = std::make_shared<CollectionView>(Rect{0, 0, 320, 480}, flow);
    cv->registerCell("Item", [] { return std::make_shared<CollectionViewCell>(); });
    cv->setDataSource(items);
    cv->setDelegate(items);
    return cv;
}

// Every item in its own full-width row: a stand-in for a custom layout.
class StackLayout : public CollectionViewLayout {
public:
    Size collectionViewContentSize(CollectionView& cv) override { return {cv.frame().width, 30.0 * cv.numberOfItems(0)}; }
    Rect frameForItem(CollectionView& cv, const IndexPath& ip) override { return {0, 30.0 * ip.item(), cv.frame().width, 30}; }
};

TEST_F(TablesTest, ACollectionTakesItsFramesFromThePluggedLayout) {
    auto items = std::make_shared<Items>();
    auto flow = std::make_shared<CollectionViewFlowLayout>();
    flow->itemSize = {100, 100};
    flow->minimumInteritemSpacing = 10;
    auto cv = std::make_shared<CollectionView>(Rect{0, 0, 320, 480}, flow);
    cv->registerCell("Item", [] { return std::make_shared<CollectionViewCell>(); });
    cv->setDataSource(items);
    cv->setDelegate(items);
    cv->reloadData();
    EXPECT_EQ(cv->frameForItem({0, 2}).x, 220);
    EXPECT_EQ(cv->frameForItem({0, 3}).y, 110) << "the fourth item wraps to the second line";

    cv->setCollectionViewLayout(std::make_shared<StackLayout>());
    EXPECT_EQ(cv->frameForItem({0, 3}), (Rect{0, 90, 320, 30}));
    EXPECT_EQ(cv->contentSize().height, 150);

    items->count = 6;
    EXPECT_THROW(cv->deleteItems({{0, 0}}), InternalInconsistencyException);
    cv->reloadData();
    auto moved = cv->cellForItem({0, 5});
    cv->moveItem({0, 5}, {0, 0});
    EXPECT_EQ(cv->cellForItem({0, 0}), moved);
    EXPECT_THROW(cv->dequeueReusableCell("Unknown", {0, 0}), InternalInconsistencyException);
}

TEST_F(TablesTest, AGridOfThirtyThousandMakesCellsAroundWhatIsInSightOnly) {
    auto items = std::make_shared<Items>();
    items->count = 30000;
    auto cv = gridOf(items);
    const long views = View::liveCount();
    cv->reloadData();
    // Three a line, 110 points a line: lines at 0, 110, 220, 330 and 440 show.
    EXPECT_EQ(cv->contentSize().height, 10000 * 110 - 10);
    EXPECT_EQ(cv->indexPathsForVisibleItems().size(), 15u);
    EXPECT_EQ(items->inSight, 15);
    EXPECT_EQ(cv->cellForItem({0, 29999}), nullptr);
    EXPECT_EQ(cv->frameForItem({0, 29999}), (Rect{220, 9999 * 110, 100, 100}));
    EXPECT_EQ(platform::readView(cv).back().text, "29985 more cells out of sight below");

    cv->selectItem(IndexPath{0, 29999}, false);
    EXPECT_FALSE(cv->simulateTapOnItem({0, 29999})) << "a finger reaches only what is in sight";
    cv->scrollToItem({0, 29999}, ScrollPosition::Bottom, false);
    auto last = cv->cellForItem({0, 29999});
    ASSERT_TRUE(last);
    EXPECT_EQ(last->accessibilityLabel(), "item 29999");
    EXPECT_TRUE(last->isSelected()) << "chosen out of sight, shown once made";
    EXPECT_EQ(cv->cellForItem({0, 0}), nullptr);
    EXPECT_EQ(items->inSight, static_cast<long>(cv->indexPathsForVisibleItems().size()));
    EXPECT_NE(platform::readView(cv).back().text.find("more cells out of sight above"), std::string::npos);
    // Half a screen back up: the cells made above lie before those kept, as a
    // walk of the views (the first strip of a page) expects.
    cv->simulateScroll({0, cv->contentOffset().y - 240});
    std::vector<long> order;
    for (const auto& v : cv->subviews())
        if (auto c = std::dynamic_pointer_cast<CollectionViewCell>(v)) order.push_back(cv->indexPathForCell(*c)->item());
    EXPECT_GT(order.size(), 15u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    cv->scrollToItem({0, 29999}, ScrollPosition::Bottom, false);

    // An item taken away far above: the cells in sight move up one place, kept.
    items->count = 29999;
    cv->deleteItems({{0, 0}});
    EXPECT_EQ(cv->cellForItem({0, 29998}), last);
    EXPECT_TRUE(last->isSelected());
    EXPECT_TRUE(cv->simulateTapOnItem({0, 29998}));
    EXPECT_LE(View::liveCount() - views, 200) << "a screenful of cells and their content views";
}

// The note a list's reading ends with (where the rest of it is), if any.
std::string outOfSightNote(const std::shared_ptr<View>& list) {
    const auto items = platform::readView(list);
    return !items.empty() && items.back().kind == ScreenItem::Kind::Note ? items.back().text : std::string();
}

// Scrolled to its end, then its content or bounds shrink under it: the list
// comes back to its new end, with rows in sight to read and tap.
TEST_F(TablesTest, AListAtItsEndThatShrinksComesBackToItsNewEnd) {
    struct Case {
        const char* name;
        std::function<void(TableView&, Rows&)> change;
        const char* note;
    };
    auto shorten = [](Rows& r) { r.sections[0].resize(10); };
    const std::vector<Case> cases = {
        {"taller bounds", [](TableView& t, Rows&) { t.setFrame({0, 0, 320, 400}); t.layoutIfNeeded(); },
         "90 more rows out of sight above"},
        {"reloaded shorter", [&](TableView& t, Rows& r) { shorten(r); t.reloadData(); }, "7 more rows out of sight above"},
        {"rows deleted", [&](TableView& t, Rows& r) {
             std::vector<IndexPath> gone;
             for (long i = 10; i < 100; ++i) gone.push_back({0, i});
             shorten(r);
             t.deleteRows(gone);
         }, "7 more rows out of sight above"},
        // Nothing of the rows in sight: the note still says where they are.
        {"footer fills the sight", [](TableView& t, Rows&) {
             t.setTableFooterView(std::make_shared<View>(Rect{0, 0, 320, 500}));
             t.simulateScroll({0, t.contentSize().height - 100});
         },
         "100 more rows out of sight above"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rows->sections = {{}};
        for (int i = 0; i < 100; ++i) rows->sections[0].push_back("row " + std::to_string(i));
        table->setFrame({0, 0, 320, 100});
        table->setTableFooterView(nullptr);
        table->reloadData();
        table->simulateScroll({0, table->contentSize().height - 100});
        c.change(*table, *rows);
        const Rect b = table->bounds();
        EXPECT_EQ(b.y, std::max(0.0, table->contentSize().height - b.height)) << "rests at the new end";
        EXPECT_EQ(outOfSightNote(table), c.note);
        const long last = table->numberOfRows(0) - 1;
        EXPECT_EQ(table->simulateTapOnRow({0, last}), std::string(c.name) != "footer fills the sight");
    }
}

TEST_F(TablesTest, AGridAtItsEndThatTurnsOrShrinksComesBackToItsNewEnd) {
    struct Case {
        const char* name;
        std::function<void(CollectionView&, Items&, CollectionViewFlowLayout&)> change;
        std::size_t inSight;
        const char* note;
    };
    const std::vector<Case> cases = {
        // Four a line instead of three: 25 lines, the last three in sight.
        {"turned", [](CollectionView& cv, Items&, CollectionViewFlowLayout&) { cv.setFrame({0, 0, 480, 320}); cv.layoutIfNeeded(); },
         12, "88 more cells out of sight above"},
        {"reloaded shorter", [](CollectionView& cv, Items& items, CollectionViewFlowLayout&) { items.count = 10; cv.reloadData(); }, 10, ""},
        {"items deleted", [](CollectionView& cv, Items& items, CollectionViewFlowLayout&) {
             std::vector<IndexPath> gone;
             for (long i = 10; i < 100; ++i) gone.push_back({0, i});
             items.count = 10;
             cv.deleteItems(gone);
         }, 10, ""},
        {"inset fills the sight", [](CollectionView& cv, Items&, CollectionViewFlowLayout& flow) {
             flow.sectionInset.bottom = 1000;
             cv.invalidateLayout();
             cv.simulateScroll({0, cv.contentSize().height - cv.bounds().height});
         }, 0, "100 more cells out of sight above"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto items = std::make_shared<Items>();
        items->count = 100;
        auto flow = std::make_shared<CollectionViewFlowLayout>();
        auto cv = gridOf(items, flow);
        cv->reloadData();
        cv->simulateScroll({0, cv->contentSize().height - 480});
        c.change(*cv, *items, *flow);
        const Rect b = cv->bounds();
        EXPECT_EQ(b.y, std::max(0.0, cv->contentSize().height - b.height)) << "rests at the new end";
        EXPECT_EQ(cv->indexPathsForVisibleItems().size(), c.inSight);
        EXPECT_EQ(outOfSightNote(cv), c.note);
        if (c.inSight) {
            EXPECT_TRUE(cv->simulateTapOnItem({0, items->count - 1}));
        }
    }
}

// What a delegate is told, cell by cell: each cell is told it came into sight
// once before it is told it left, and the rows it is made for exist. What the
// delegate does when told (reload, say) is up to the test.
template <class List, class Cell>
struct Ledger {
    std::map<const Cell*, int> shown;
    int unpaired = 0, wrongPlace = 0;
    std::function<void()> onShow, onEnd;

    void show(List& list, Cell& c, const IndexPath& ip) {
        if (++shown[&c] != 1) ++unpaired;
        if (list.indexPathForCell(c) != ip) ++wrongPlace;
        if (auto f = std::exchange(onShow, nullptr)) f();
    }
    void end(Cell& c) {
        if (--shown[&c] != 0) ++unpaired;
        if (auto f = std::exchange(onEnd, nullptr)) f();
    }
    // The cells told in and not out are those in sight.
    std::set<const Cell*> inSight() const {
        std::set<const Cell*> out;
        for (const auto& [c, n] : shown)
            if (n > 0) out.insert(c);
        return out;
    }
};

class LedgerRows : public Rows {
public:
    Ledger<TableView, TableViewCell> ledger;
    int missingAsked = 0;
    std::shared_ptr<TableViewCell> cellForRow(TableView& t, const IndexPath& ip) override {
        if (ip.section >= static_cast<long>(sections.size()) || ip.row >= static_cast<long>(sections[static_cast<std::size_t>(ip.section)].size())) {
            ++missingAsked;
            return std::make_shared<TableViewCell>();
        }
        return Rows::cellForRow(t, ip);
    }
    void willDisplayCell(TableView& t, TableViewCell& c, const IndexPath& ip) override { ledger.show(t, c, ip); }
    void didEndDisplayingCell(TableView&, TableViewCell& c, const IndexPath&) override { ledger.end(c); }
};

std::set<const TableViewCell*> cellsOf(const std::vector<std::shared_ptr<TableViewCell>>& cells) {
    std::set<const TableViewCell*> out;
    for (const auto& c : cells) out.insert(c.get());
    return out;
}

// Reloads, batches, and a delegate that reloads while told: the data source
// is asked only for rows that exist, and every cell's coming into sight is
// paired with its leaving.
TEST_F(TablesTest, WhatTheDelegateIsToldStaysPairedWhenTheListChangesUnderIt) {
    auto ledgerRows = std::make_shared<LedgerRows>();
    auto& ledger = ledgerRows->ledger;
    auto& data = ledgerRows->sections;
    table->setDataSource(ledgerRows);
    table->setDelegate(ledgerRows);
    auto fill = [&](int n) {
        data = {{}};
        for (int i = 0; i < n; ++i) data[0].push_back("row " + std::to_string(i));
    };
    struct Step {
        const char* name;
        std::function<void()> run;
    };
    const std::vector<Step> steps = {
        {"reloaded", [&] { fill(100); table->reloadData(); table->reloadData(); }},
        {"batch in sight", [&] {
             data[0].erase(data[0].begin() + 1);
             data[0].insert(data[0].begin(), "new");
             table->performBatchUpdates([&] {
                 table->deleteRows({{0, 1}});
                 table->insertRows({{0, 0}});
                 table->reloadRows({{0, 2}});
             });
         }},
        {"reload while told a row left", [&] {
             ledger.onEnd = [&] { fill(30); table->reloadData(); };
             table->simulateScroll({0, 2000});
         }},
        {"reload while told a row came", [&] {
             ledger.onShow = [&] { fill(5); table->reloadData(); };
             table->simulateScroll({0, 0});
             fill(100);
             table->reloadData();
             ledger.onShow = [&] { fill(3); table->reloadData(); };
             table->simulateScroll({0, 1000});
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.run();
        EXPECT_EQ(ledgerRows->missingAsked, 0) << "asked only for rows that exist";
        EXPECT_EQ(ledger.unpaired, 0);
        EXPECT_EQ(ledger.wrongPlace, 0) << "told with the row the cell is at";
        EXPECT_EQ(ledger.inSight(), cellsOf(table->visibleCells()));
        EXPECT_FALSE(table->visibleCells().empty());
    }
}

TEST_F(TablesTest, WhatAGridsDelegateIsToldStaysPairedWhenTheGridChangesUnderIt) {
    struct LedgerItems : Items {
        Ledger<CollectionView, CollectionViewCell> ledger;
        int missingAsked = 0;
        std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& cv, const IndexPath& ip) override {
            if (ip.item() >= count) ++missingAsked;
            return Items::cellForItem(cv, ip);
        }
        void willDisplayCell(CollectionView& cv, CollectionViewCell& c, const IndexPath& ip) override { ledger.show(cv, c, ip); }
        void didEndDisplayingCell(CollectionView&, CollectionViewCell& c, const IndexPath&) override { ledger.end(c); }
    };
    auto items = std::make_shared<LedgerItems>();
    items->count = 300;
    auto cv = gridOf(items);
    auto& ledger = items->ledger;
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"reloaded", [&] { cv->reloadData(); cv->reloadData(); }},
        {"batch in sight", [&] { cv->performBatchUpdates([&] { cv->deleteItems({{0, 1}}); cv->insertItems({{0, 0}}); }); }},
        {"reload while told an item left", [&] {
             ledger.onEnd = [&] { items->count = 40; cv->reloadData(); };
             cv->simulateScroll({0, 5000});
         }},
        {"reload while told an item came", [&] {
             ledger.onShow = [&] { items->count = 2; cv->reloadData(); };
             cv->simulateScroll({0, 0});
         }},
    };
    for (const auto& [name, run] : steps) {
        SCOPED_TRACE(name);
        run();
        EXPECT_EQ(items->missingAsked, 0) << "asked only for items that exist";
        EXPECT_EQ(ledger.unpaired, 0);
        EXPECT_EQ(ledger.wrongPlace, 0) << "told with the item the cell is at";
        std::set<const CollectionViewCell*> visible;
        for (const auto& c : cv->visibleCells()) visible.insert(c.get());
        EXPECT_EQ(ledger.inSight(), visible);
        EXPECT_FALSE(visible.empty());
    }
}

} // namespace
