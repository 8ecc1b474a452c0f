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
    table->reloadData();
    EXPECT_THROW(table->insertRows({{1, 0}}), InternalInconsistencyException) << "into a section that does not exist";
    EXPECT_THROW(table->moveRow({0, 0}, {1, 0}), InternalInconsistencyException) << "to a section that does not exist";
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
        bool lastRowInSight;
    };
    auto shorten = [](Rows& r) { r.sections[0].resize(10); };
    const std::vector<Case> cases = {
        {"taller bounds", [](TableView& t, Rows&) { t.setFrame({0, 0, 320, 400}); t.layoutIfNeeded(); },
         "90 more rows out of sight above", true},
        {"reloaded shorter", [&](TableView& t, Rows& r) { shorten(r); t.reloadData(); }, "7 more rows out of sight above", true},
        {"rows deleted", [&](TableView& t, Rows& r) {
             std::vector<IndexPath> gone;
             for (long i = 10; i < 100; ++i) gone.push_back({0, i});
             shorten(r);
             t.deleteRows(gone);
         }, "7 more rows out of sight above", true},
        // Nothing of the rows in sight: the note still says where they are.
        {"footer fills the sight", [](TableView& t, Rows&) {
             t.setTableFooterView(std::make_shared<View>(Rect{0, 0, 320, 500}));
             t.simulateScroll({0, t.contentSize().height - 100});
         },
         "100 more rows out of sight above", false},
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
        EXPECT_EQ(table->simulateTapOnRow({0, last}), c.lastRowInSight);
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

// A one-section list of `count` items as data source and delegate, for
// either kind of list; `onMake` runs whenever the list asks for a cell.
template <class List, class Cell>
struct Listing {
    long count = 0;
    Ledger<List, Cell> ledger;
    int missingAsked = 0, made = 0;
    std::function<void(List&, const IndexPath&)> onMake;
    // Runs once, the next time the list asks how many items there are.
    std::function<void(List&)> onCount;

    long counted(List& list) {
        if (auto f = std::exchange(onCount, nullptr)) f(list);
        return count;
    }

    std::shared_ptr<Cell> answer(List& list, const IndexPath& ip, std::shared_ptr<Cell> cell) {
        ++made;
        if (ip.section != 0 || ip.row >= count) ++missingAsked;
        cell->setAccessibilityLabel("item " + std::to_string(ip.row));
        if (onMake) onMake(list, ip);
        return cell;
    }
};

class RowListing : public TableViewDataSource, public TableViewDelegate, public Listing<TableView, TableViewCell> {
public:
    long numberOfRows(TableView& t, long) override { return counted(t); }
    std::shared_ptr<TableViewCell> cellForRow(TableView& t, const IndexPath& ip) override {
        auto cell = t.dequeueReusableCell("Row");
        return answer(t, ip, cell ? cell : std::make_shared<TableViewCell>(TableViewCell::Style::Default, "Row"));
    }
    void willDisplayCell(TableView& t, TableViewCell& c, const IndexPath& ip) override { ledger.show(t, c, ip); }
    void didEndDisplayingCell(TableView&, TableViewCell& c, const IndexPath&) override { ledger.end(c); }
};

class ItemListing : public CollectionViewDataSource, public CollectionViewDelegate,
                    public Listing<CollectionView, CollectionViewCell> {
public:
    long numberOfItems(CollectionView& cv, long) override { return counted(cv); }
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& cv, const IndexPath& ip) override {
        return answer(cv, ip, cv.dequeueReusableCell("Item", ip));
    }
    void willDisplayCell(CollectionView& cv, CollectionViewCell& c, const IndexPath& ip) override { ledger.show(cv, c, ip); }
    void didEndDisplayingCell(CollectionView&, CollectionViewCell& c, const IndexPath&) override { ledger.end(c); }
};

// The two kinds of list, driven alike: a 320x100 table of 44-point rows, and
// a 320x480 grid of 100x100 items, three a line.
struct TableKind {
    using List = TableView;
    using Cell = TableViewCell;
    using Source = RowListing;
    static std::shared_ptr<List> make(const std::shared_ptr<Source>& source) {
        auto table = std::make_shared<TableView>(Rect{0, 0, 320, 100});
        table->setDataSource(source);
        table->setDelegate(source);
        return table;
    }
    static std::shared_ptr<Cell> cellAt(List& t, long i) { return t.cellForRow({0, i}); }
    static long count(List& t) { return t.numberOfSections() == 1 ? t.numberOfRows(0) : -1; }
    static std::vector<std::shared_ptr<Cell>> visible(List& t) { return t.visibleCells(); }
    static std::vector<IndexPath> visibleItems(List& t) { return t.indexPathsForVisibleRows(); }
    static void insert(List& t, const std::vector<IndexPath>& ips) { t.insertRows(ips); }
    static void remove(List& t, const std::vector<IndexPath>& ips) { t.deleteRows(ips); }
    static void reload(List& t, const std::vector<IndexPath>& ips) { t.reloadRows(ips); }
    static void select(List& t, long i, ScrollPosition p) { t.selectRow(IndexPath{0, i}, false, p); }
    static void scrollTo(List& t, long i) { t.scrollToRow({0, i}, ScrollPosition::Top, false); }
};

struct GridKind {
    using List = CollectionView;
    using Cell = CollectionViewCell;
    using Source = ItemListing;
    static std::shared_ptr<List> make(const std::shared_ptr<Source>& source) {
        auto flow = std::make_shared<CollectionViewFlowLayout>();
        flow->itemSize = {100, 100};
        auto cv = std::make_shared<CollectionView>(Rect{0, 0, 320, 480}, flow);
        cv->registerCell("Item", [] { return std::make_shared<CollectionViewCell>(); });
        cv->setDataSource(source);
        cv->setDelegate(source);
        return cv;
    }
    static std::shared_ptr<Cell> cellAt(List& cv, long i) { return cv.cellForItem({0, i}); }
    static long count(List& cv) { return cv.numberOfSections() == 1 ? cv.numberOfItems(0) : -1; }
    static std::vector<std::shared_ptr<Cell>> visible(List& cv) { return cv.visibleCells(); }
    static std::vector<IndexPath> visibleItems(List& cv) { return cv.indexPathsForVisibleItems(); }
    static void insert(List& cv, const std::vector<IndexPath>& ips) { cv.insertItems(ips); }
    static void remove(List& cv, const std::vector<IndexPath>& ips) { cv.deleteItems(ips); }
    static void reload(List& cv, const std::vector<IndexPath>& ips) { cv.reloadItems(ips); }
    static void select(List& cv, long i, ScrollPosition p) { cv.selectItem(IndexPath{0, i}, false, p); }
    static void scrollTo(List& cv, long i) { cv.scrollToItem({0, i}, ScrollPosition::Top, false); }
};

template <class Kind>
class ListsTest : public uitest::UITest {
protected:
    using List = typename Kind::List;
    using Cell = typename Kind::Cell;
    void SetUp() override {
        uitest::UITest::SetUp();
        source = std::make_shared<typename Kind::Source>();
        source->count = 100;
        list = Kind::make(source);
    }
    // The end of the content, where the list rests scrolled all the way down.
    double end() { return std::max(0.0, list->contentSize().height - list->bounds().height); }
    // What the delegate was told agrees with the list, and it was asked only
    // for items that exist.
    void expectPaired() {
        EXPECT_EQ(source->missingAsked, 0) << "asked only for items that exist";
        EXPECT_EQ(source->ledger.unpaired, 0);
        EXPECT_EQ(source->ledger.wrongPlace, 0) << "told with the item the cell is at";
        std::set<const Cell*> visible;
        for (const auto& c : Kind::visible(*list)) visible.insert(c.get());
        EXPECT_EQ(source->ledger.inSight(), visible);
    }
    // The items in sight are those the bounds show, each with its cell.
    void expectCellsInSight() {
        const auto shown = Kind::visibleItems(*list);
        ASSERT_FALSE(shown.empty());
        for (const auto& ip : shown) {
            auto cell = Kind::cellAt(*list, ip.row);
            ASSERT_TRUE(cell);
            EXPECT_EQ(cell->accessibilityLabel(), "item " + std::to_string(ip.row));
            EXPECT_TRUE(sectioned::overlaps(cell->frame(), list->bounds())) << ip.description();
        }
    }
    std::shared_ptr<typename Kind::Source> source;
    std::shared_ptr<List> list;
};

using ListKinds = ::testing::Types<TableKind, GridKind>;
TYPED_TEST_SUITE(ListsTest, ListKinds);

// Reloads, batches, and a delegate that changes the list while told: every
// cell's coming into sight is paired with its leaving.
TYPED_TEST(ListsTest, WhatTheDelegateIsToldStaysPairedWhenTheListChangesUnderIt) {
    using Kind = TypeParam;
    auto& list = *this->list;
    auto& source = *this->source;
    auto& ledger = source.ledger;
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"reloaded", [&] { list.reloadData(); list.reloadData(); }},
        {"batch in sight", [&] {
             list.performBatchUpdates([&] {
                 Kind::remove(list, {{0, 1}});
                 Kind::insert(list, {{0, 0}});
                 Kind::reload(list, {{0, 2}});
             });
         }},
        {"reload while told an item left", [&] {
             ledger.onEnd = [&] { source.count = 30; list.reloadData(); };
             list.simulateScroll({0, this->end()});
         }},
        {"reload while told an item came", [&] {
             ledger.onShow = [&] { source.count = 5; list.reloadData(); };
             list.simulateScroll({0, 0});
             source.count = 100;
             list.reloadData();
             ledger.onShow = [&] { source.count = 3; list.reloadData(); };
             list.simulateScroll({0, 1000});
         }},
        // The first of the deleted cells told it left reloads: the others
        // are no longer the list's, and are told they left all the same.
        {"reload while told the first of a batch's deleted items left", [&] {
             source.count = 100;
             list.reloadData();
             ledger.onEnd = [&] { list.reloadData(); };
             source.count = 96;
             Kind::remove(list, {{0, 0}, {0, 1}, {0, 2}, {0, 3}});
         }},
    };
    for (const auto& [name, run] : steps) {
        SCOPED_TRACE(name);
        run();
        this->expectPaired();
        EXPECT_FALSE(Kind::visible(list).empty());
    }
}

// A field being edited in the first item's cell, the list scrolled far down:
// the cell is given back, the field leaves the window and stops being
// edited, and its delegate changes the list while the list gives cells back.
TYPED_TEST(ListsTest, AFieldWhoseEditingEndsAsItsCellLeavesMayChangeTheList) {
    using Kind = TypeParam;
    struct FieldDelegate : TextFieldDelegate {
        std::function<void()> onEnd;
        int ended = 0;
        void textFieldDidEndEditing(TextField&) override {
            ++ended;
            if (onEnd) onEnd();
        }
    };
    auto& list = *this->list;
    auto& source = *this->source;
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"reloads", [&] { list.reloadData(); }},
        {"deletes items", [&] {
             source.count = 90;
             std::vector<IndexPath> gone;
             for (long i = 0; i < 10; ++i) gone.push_back({0, i});
             Kind::remove(list, gone);
         }},
        {"scrolls back", [&] { list.setContentOffset({0, 0}); }},
    };
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        source.count = 100;
        auto window = std::make_shared<Window>(Rect{0, 0, 320, 480});
        window->addSubview(this->list);
        list.reloadData();
        list.setContentOffset({0, 0});
        auto field = std::make_shared<TextField>(Rect{0, 0, 100, 30});
        auto fieldDelegate = std::make_shared<FieldDelegate>();
        fieldDelegate->onEnd = change;
        field->setDelegate(fieldDelegate);
        Kind::cellAt(list, 0)->addSubview(field);
        ASSERT_TRUE(field->becomeFirstResponder());
        list.simulateScroll({0, 60 * 44});
        EXPECT_EQ(fieldDelegate->ended, 1);
        EXPECT_FALSE(field->isFirstResponder());
        this->expectPaired();
        field->removeFromSuperview();
        this->list->removeFromSuperview();
    }
}

// A data source that changes the list while asked how many items it holds,
// in a batch or a reload: the list ends up holding what the data source does.
// Only a batch that does not add up to what the list holds is refused.
TYPED_TEST(ListsTest, ADataSourceMayChangeTheListWhileAskedForItsCounts) {
    using Kind = TypeParam;
    using List = typename Kind::List;
    auto& list = *this->list;
    auto& source = *this->source;
    // Two items taken from the end, told in a batch of their own.
    auto shorten = [&source](List& l) {
        source.count -= 2;
        Kind::remove(l, {{0, source.count}, {0, source.count + 1}});
    };
    auto reloadAt = [&source](long count) {
        return [&source, count](List& l) {
            source.count = count;
            l.reloadData();
        };
    };
    struct Case {
        const char* name;
        std::function<void()> change;
        bool refused;
    };
    const std::vector<Case> cases = {
        // The reload made while asked stands, as it does for a reload: the
        // batch, told against the counts it replaced, goes with them.
        {"a batch, reloaded", [&] {
             source.onCount = reloadAt(50);
             source.count += 1;
             Kind::insert(list, {{0, 0}});
         }, false},
        {"a batch, reloaded with what the batch told", [&] {
             source.onCount = reloadAt(101);
             source.count += 1;
             Kind::insert(list, {{0, 0}});
         }, false},
        // The inner batch takes away items 100 and 101 of a list that holds
        // 100: it does not add up, and the outer batch is refused with it.
        {"a batch, changed in a batch", [&] {
             source.onCount = shorten;
             source.count += 1;
             Kind::insert(list, {{0, 0}});
         }, true},
        {"a reload, changed in a batch", [&] {
             source.onCount = shorten;
             list.reloadData();
         }, false},
        {"a reload, reloaded", [&] {
             source.onCount = reloadAt(50);
             list.reloadData();
         }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        source.count = 100;
        list.reloadData();
        if (c.refused) {
            EXPECT_THROW(c.change(), InternalInconsistencyException);
            list.reloadData();
        } else {
            EXPECT_NO_THROW(c.change());
        }
        EXPECT_EQ(Kind::count(list), source.count);
        this->expectPaired();
    }
}

// A data source that moves the list or changes it whenever it is asked for a
// cell: the pass that made the cell ends, and the cells in sight are those
// of where the list rests.
TYPED_TEST(ListsTest, APassEndsWhateverTheDataSourceDoesWhileACellIsMade) {
    using Kind = TypeParam;
    using List = typename Kind::List;
    struct Case {
        const char* name;
        std::function<void(List&, const IndexPath&)> onMake;
        bool settles; // the cells in sight follow where the list rests
    };
    const std::vector<Case> cases = {
        {"sets the same offset", [](List& l, const IndexPath&) { l.setContentOffset(l.contentOffset()); }, true},
        {"scrolls to the top", [](List& l, const IndexPath&) { l.setContentOffset({0, 0}); }, true},
        {"scrolls to the item made", [](List& l, const IndexPath& ip) { Kind::scrollTo(l, ip.row); }, false},
        {"selects with a scroll", [](List& l, const IndexPath& ip) { Kind::select(l, ip.row, ScrollPosition::Middle); }, false},
        {"reloads", [](List& l, const IndexPath&) { l.reloadData(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = std::make_shared<typename Kind::Source>();
        source->count = 100;
        auto list = Kind::make(source);
        source->onMake = c.onMake;
        list->reloadData();
        list->simulateScroll({0, 2000});
        source->onMake = nullptr;
        EXPECT_LE(list->contentOffset().y, std::max(0.0, list->contentSize().height - list->bounds().height));
        this->list = list;
        this->source = source;
        this->expectPaired();
        if (c.settles) {
            this->expectCellsInSight();
        }
    }
}

} // namespace
