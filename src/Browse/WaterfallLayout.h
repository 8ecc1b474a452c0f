#pragma once

#include <cstddef>
#include <vector>

#include "Platform/UI/CollectionView.h"

// The page screen's grid: cell sizes in grid units become frames by a
// first-fit packing on a square grid centred on the screen. Both orientations
// are packed once, at creation; rotation only switches the list shown.
class WaterfallLayout : public platform::CollectionViewLayout {
public:
    // Sizes are (width, height) in grid units, one per page cell in order.
    WaterfallLayout(std::vector<platform::Size> sizeList, long numColumns, bool isPortrait);

    // Shows the list of that orientation and returns it.
    const std::vector<platform::Rect>& getFrameList(bool isPortrait);
    // Packs one orientation's list.
    void layoutFramesWithSizes(const std::vector<platform::Size>& sizes, bool isPortrait);
    // The rectangle overlaps a frame of the shown list (a shared edge does not count).
    bool layoutIntersectsWith(platform::Rect rect) const;

    long numColumns() const { return numColumns_; }
    const std::vector<platform::Rect>& frameList() const { return *frameList_; }
    long portraitCellSize() const { return portraitCellSize_; }
    long landscapeCellSize() const { return landscapeCellSize_; }
    // For frame i, the index of the size that produced it: a skipped size has
    // no frame, so frames and cells are matched through this map, never by
    // position.
    const std::vector<std::size_t>& frameOwners() const { return *owners_; }

    // The collection view's layout protocol.
    void prepareLayout(platform::CollectionView& collectionView) override;
    platform::Size collectionViewContentSize(platform::CollectionView& collectionView) override;
    platform::Rect frameForItem(platform::CollectionView&, const platform::IndexPath& indexPath) override;
    std::vector<platform::LayoutAttributes> layoutAttributesForElementsInRect(platform::CollectionView&,
                                                                             platform::Rect rect) override;
    bool shouldInvalidateLayoutForBoundsChange(platform::Rect newBounds) override;

private:
    float mMaxY_ = 0;
    float mPortraitScreenWidth_ = 0;
    float mLandscapeScreenWidth_ = 0;
    std::vector<platform::Rect> mAttributeList_;
    std::vector<platform::Rect> mPortraitFrameList_;
    std::vector<platform::Rect> mLandscapeFrameList_;
    std::vector<std::size_t> mPortraitOwners_;
    std::vector<std::size_t> mLandscapeOwners_;
    std::vector<std::size_t>* owners_ = &mPortraitOwners_;
    long numColumns_ = 0;
    std::vector<platform::Rect>* frameList_ = &mPortraitFrameList_;
    long portraitCellSize_ = 0;
    long landscapeCellSize_ = 0;
    bool hasSection_ = false;
    double boundsWidth_ = 0;
};
