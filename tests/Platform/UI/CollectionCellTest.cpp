#include <gtest/gtest.h>

#include "Platform/UI/CollectionView.h"

namespace {

using namespace platform;

// A control inside a cell's content view reaches the collection: touches and
// coordinates follow the superview chain up through the cell.
TEST(CollectionCellTest, TheContentViewBelongsToItsCell) {
    auto cv = std::make_shared<CollectionView>(Rect{0, 0, 100, 100}, nullptr);
    cv->registerCell("Item", [] { return std::make_shared<CollectionViewCell>(Rect{0, 0, 50, 50}); });
    auto cell = cv->dequeueReusableCell("Item", {0, 0});
    auto button = std::make_shared<Button>();
    cell->contentView()->addSubview(button);
    EXPECT_EQ(cell->contentView()->superview(), cell);
    EXPECT_TRUE(button->isDescendantOf(*cell));
    EXPECT_EQ(std::count(cell->subviews().begin(), cell->subviews().end(), cell->contentView()), 1);
    cell->setHidden(true);
    EXPECT_FALSE(button->receivesTouches());
}

} // namespace
