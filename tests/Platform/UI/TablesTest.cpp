#include <gtest/gtest.h>

#include "Platform/UI/CollectionView.h"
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

TEST_F(TablesTest, ReloadMaterialisesEveryRowButOnlyTheBoundsAreVisible) {
    table->reloadData();
    EXPECT_EQ(rows->made, 4);
    EXPECT_EQ(texts(), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(table->cellForRow({0, 3})->detailTextLabel()->text(), "detail");
    EXPECT_EQ(table->indexPathsForVisibleRows().size(), 3u) << "100 points show rows at 0, 44 and 88";
    EXPECT_EQ(table->contentSize().height, 4 * 44);
    EXPECT_EQ(table->cellForRow({0, 9}), nullptr);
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
    long numberOfItems(CollectionView&, long) override { return count; }
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& cv, const IndexPath& ip) override {
        return cv.dequeueReusableCell("Item", ip);
    }
};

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

} // namespace
