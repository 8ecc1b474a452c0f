/*
 * Packs cells measured in grid units into frames on a square grid, once per orientation, and
 * serves those frames to a collection view. The constructor measures the screen, packs both lists
 * and then selects the wanted one; frameList_ and owners_ point at the selected pair.
 * prepareLayout copies the selected frames and measures their height, and the layout queries read
 * those results, so it has to run before them. A change of bounds width re-points the pair without
 * packing again.
 */
#include "Browse/WaterfallLayout.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Platform/Core/Device.h"

namespace {

struct FRect {
    float x, y, w, h;
};

// Overlap with a non-empty intersection: rectangles sharing an edge do not overlap.
bool overlaps(const FRect& a, const FRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

FRect toF(const platform::Rect& r) {
    return {static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width), static_cast<float>(r.height)};
}

// The fraction is dropped so that cells have whole-point sides: 320 points over 3 columns give
// 106, and the 2 points left over become side margins. With more columns than points the result is
// 0, which layoutFramesWithSizes treats as no room.
long cellSizeFor(float screenWidth, long columns) {
    if (columns <= 0) return 0;
    float size = screenWidth / static_cast<float>(columns);
    return static_cast<long>(size);
}

} // namespace

WaterfallLayout::WaterfallLayout(std::vector<platform::Size> sizeList, long numColumns, bool isPortrait)
    : numColumns_(numColumns) {
    platform::Rect screen = platform::Device::current().screenBounds();
    // The shorter side counts as the portrait width and the longer as the landscape width, however
    // the device is held now.
    mPortraitScreenWidth_ = static_cast<float>(std::min(screen.width, screen.height));
    mLandscapeScreenWidth_ = static_cast<float>(std::max(screen.width, screen.height));
    portraitCellSize_ = cellSizeFor(mPortraitScreenWidth_, numColumns_);
    landscapeCellSize_ = cellSizeFor(mLandscapeScreenWidth_, numColumns_);
    layoutFramesWithSizes(sizeList, true);
    layoutFramesWithSizes(sizeList, false);
    // Each packing pass leaves the pointers on its own list, so the requested orientation has to
    // be selected last.
    getFrameList(isPortrait);
}

const std::vector<platform::Rect>& WaterfallLayout::getFrameList(bool isPortrait) {
    frameList_ = isPortrait ? &mPortraitFrameList_ : &mLandscapeFrameList_;
    owners_ = isPortrait ? &mPortraitOwners_ : &mLandscapeOwners_;
    return *frameList_;
}

void WaterfallLayout::layoutFramesWithSizes(const std::vector<platform::Size>& sizes, bool isPortrait) {
    getFrameList(isPortrait);
    auto& list = *frameList_;
    auto& owners = *owners_;
    list.clear();
    owners.clear();
    const float S = isPortrait ? mPortraitScreenWidth_ : mLandscapeScreenWidth_;
    const float c = static_cast<float>(isPortrait ? portraitCellSize_ : landscapeCellSize_);
    const float n = static_cast<float>(numColumns_);
    // No columns, or more columns than points: no widget has a place.
    if (numColumns_ <= 0 || c <= 0) return;
    // The unused width is split in two: for 320 points and 3 columns of 106, m is 1 and X is 319.
    const float m = (S - n * c) * 0.5f;
    const float X = S - m;
    // T is the height where a search starts, U the width units used since T last moved, and B the
    // smallest bottom edge placed in that time. With 3 columns of side 106, a 2x2 cell and then a
    // 1x1 leave B at 106; T becomes 106, and another 1x1 lands under the small one, beside the big
    // one.
    float T = 0, U = 0, B = FLT_MAX;
    std::vector<FRect> placed;
    for (std::size_t index = 0; index < sizes.size(); ++index) {
        const float w = static_cast<float>(sizes[index].width);
        const float h = static_cast<float>(sizes[index].height);
        // A size that is not a number would never fill its row.
        if (!std::isfinite(w) || !std::isfinite(h)) continue;
        // A width above n would fit in no column, and the search below would never find a place
        // for it.
        if (w < 1 || h < 1 || w > n) continue;
        const float W = w * c, H = h * c;
        if (!std::isfinite(W) || !std::isfinite(H)) continue;
        float y = T, px = m;
        for (;;) {
            // Per column, the lowest bottom of the frames that block it; a row
            // where every column is blocked can be passed down to the first row
            // that lies below one column's blockers, with the same result.
            float nearestFree = FLT_MAX;
            bool found = false;
            for (float x = m; x + W <= X; x += c) {
                FRect candidate{x, y, W, H};
                float blockedUntil = -FLT_MAX;
                for (const auto& f : placed)
                    if (overlaps(candidate, f)) blockedUntil = std::max(blockedUntil, f.y + f.h);
                if (blockedUntil == -FLT_MAX) {
                    px = x;
                    found = true;
                    break;
                }
                nearestFree = std::min(nearestFree, blockedUntil);
            }
            if (found) break;
            float next = y + c;
            if (nearestFree > next) {
                // Moving in whole cells keeps y on the rows of a one-cell walk: from y 0 with side
                // 106 and nearestFree 318, three steps give 318 at once.
                float steps = std::ceil((nearestFree - y) / c);
                next = y + steps * c;
                if (!(next > y)) next = nearestFree; // float steps no longer move y
            }
            y = next;
        }
        B = std::min(B, y + H);
        float used = U + w;
        if (used < n) {
            U = used;
        } else {
            T = B;
            U = 0;
            B = FLT_MAX;
        }
        FRect frame{px, y, W, H};
        placed.push_back(frame);
        list.push_back({frame.x, frame.y, frame.w, frame.h});
        owners.push_back(index);
    }
}

bool WaterfallLayout::layoutIntersectsWith(platform::Rect rect) const {
    FRect r = toF(rect);
    return std::any_of(frameList_->begin(), frameList_->end(), [&](const platform::Rect& f) { return overlaps(r, toF(f)); });
}

void WaterfallLayout::prepareLayout(platform::CollectionView& collectionView) {
    hasSection_ = collectionView.numberOfSections() >= 1;
    boundsWidth_ = collectionView.bounds().width;
    if (!hasSection_) return;
    mAttributeList_.clear();
    mMaxY_ = 0;
    long items = collectionView.numberOfItems(0);
    // The item count has to equal the number of frames, not of sizes: five sizes with one skipped
    // give four frames, and a count of five leaves the list empty and the height 0.
    if (items < 1 || static_cast<std::size_t>(items) != frameList_->size()) return;
    for (const auto& f : *frameList_) {
        mAttributeList_.push_back(f);
        mMaxY_ = std::max(mMaxY_, static_cast<float>(f.y + f.height));
    }
}

platform::Size WaterfallLayout::collectionViewContentSize(platform::CollectionView& collectionView) {
    if (!hasSection_) return {};
    return {collectionView.bounds().width, mMaxY_};
}

platform::Rect WaterfallLayout::frameForItem(platform::CollectionView&, const platform::IndexPath& indexPath) {
    if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= mAttributeList_.size()) return {};
    return mAttributeList_[static_cast<std::size_t>(indexPath.row)];
}

std::vector<platform::LayoutAttributes> WaterfallLayout::layoutAttributesForElementsInRect(platform::CollectionView&,
                                                                                          platform::Rect rect) {
    std::vector<platform::LayoutAttributes> out;
    for (std::size_t i = 0; i < mAttributeList_.size(); ++i) {
        const auto& f = mAttributeList_[i];
        if (f.x < rect.x + rect.width && rect.x < f.x + f.width && f.y < rect.y + rect.height && rect.y < f.y + f.height)
            out.push_back({{0, static_cast<long>(i)}, f});
    }
    return out;
}

// A wider view selects landscape and a narrower one portrait. The attribute list keeps its frames
// until the next prepareLayout.
bool WaterfallLayout::shouldInvalidateLayoutForBoundsChange(platform::Rect newBounds) {
    if (newBounds.width == boundsWidth_) return false;
    getFrameList(!(newBounds.width > boundsWidth_));
    boundsWidth_ = newBounds.width;
    return false;
}
