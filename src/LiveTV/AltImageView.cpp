/*
 * Shows a product's main image and its alternates as square pages in a horizontal paging scroll
 * view, with a row of dots when the frame is taller than wide. Loading rebuilds pages and dots
 * from scratch; alternate pages hold a placeholder until they are reached, by swipe or by
 * rotation, and both routes meet in pageReached. Rotation is a chain of main run loop timers in
 * which autoRotateImage and updateImageView schedule each other until the count in mNumRotations_
 * is zero.
 */
#include "LiveTV/AltImageView.h"

#include <cmath>

#include "Foundation/Helpers.h"
#include "Foundation/KVTImageView.h"
#include "LiveTV/LiveTVColors.h"
#include "LiveTV/SimpleProduct.h"

using platform::Value;

namespace {
const platform::Color kDotBlue = livetv::rgb255(0, 125, 202);

// Every '$' is removed from the finished address, wherever it stands.
std::string altImageURL(const Value& color, const std::string& recipe) {
    auto url = color.objectOrNilForKey("ImageUrl").stringOrNil();
    std::string out = Helpers::imageWithUrl(url, recipe);
    out.erase(std::remove(out.begin(), out.end(), '$'), out.end());
    return out;
}
} // namespace

DotView::DotView(platform::Rect frame, double size, platform::Color color) : View(frame), mSize_(size), mColor_(color) {
    setBackgroundColor(platform::Color::clear());
}

// Forgets an earlier border colour, unlike the overload that sets both.
void DotView::setColor(platform::Color color) {
    mColor_ = color;
    mBorderColor_.reset();
    setNeedsDisplay();
}

void DotView::setColor(platform::Color color, platform::Color borderColor) {
    mColor_ = color;
    mBorderColor_ = borderColor;
    setNeedsDisplay();
}

// The width is rounded down, 375.5 to 375, so that page offsets, its multiples, stay whole and
// divide back to exact page indices.
AltImageView::AltImageView(platform::Rect frame)
    : View(platform::Rect{frame.x, frame.y, std::floor(frame.width), frame.height}) {}

AltImageView::~AltImageView() { pendingStep_.cancel(); }

void AltImageView::loadImagesWithDict(const Value& product, const std::string& recipe, bool autoRotate) {
    // A load without rotation also ends one still running from an earlier load.
    if (!autoRotate) {
        mNumRotations_ = 0;
        pendingStep_.cancel();
    }
    mRecipe_ = recipe;
    mDict_ = product;
    if (mDotRootView_) mDotRootView_->removeFromSuperview();
    mDotRootView_.reset();
    dots_.clear();
    if (mScrollView_) mScrollView_->removeFromSuperview();
    pages_.clear();
    const double w = frame().width;
    mScrollView_ = std::make_shared<platform::ScrollView>(platform::Rect{0, 0, w, w});
    // shared_from_this needs a shared_ptr that already owns the view, so loading cannot happen in
    // a constructor.
    mScrollView_->setScrollViewDelegate(std::dynamic_pointer_cast<platform::ScrollViewDelegate>(shared_from_this()));
    mScrollView_->setPagingEnabled(true);
    mScrollView_->setBackgroundColor(platform::Color::white());
    addSubview(mScrollView_);

    SimpleProduct p(product);
    auto main = std::make_shared<KVTImageView>(platform::Rect{0, 0, w, w});
    mScrollView_->addSubview(main);
    if (p.hasImageURL()) main->setImageWithUrl(p.imageURL(recipe, true));
    else main->setImageNamed(p.imageNameForRecipe(recipe));
    pages_.push_back(main);

    alternates_ = p.alternateImages(recipe);
    const std::size_t n = alternates_.size();
    for (std::size_t k = 1; k <= n; ++k) {
        auto page = std::make_shared<KVTImageView>(platform::Rect{static_cast<double>(k) * w, 0, w, w});
        page->setDict(product);
        page->setImage(platform::Image::named("imageComingSoon"));
        mScrollView_->addSubview(page);
        pages_.push_back(page);
    }
    mScrollView_->setContentOffset({0, 0});
    mScrollView_->setContentSize({static_cast<double>(n + 1) * w, w});
    if (n >= 1 && frame().height > frame().width) {
        mDotRootView_ = std::make_shared<platform::View>(platform::Rect{0, w, w, 16});
        mDotRootView_->setBackgroundColor(platform::Color::white());
        addSubview(mDotRootView_);
        for (std::size_t k = 0; k <= n; ++k) {
            auto dot = std::make_shared<DotView>(platform::Rect{16.0 * static_cast<double>(k), 4, 8, 8}, 8,
                                                 k == 0 ? kDotBlue : livetv::kSystemLightGray);
            mDotRootView_->addSubview(dot);
            dots_.push_back(dot);
        }
        // Dots are 8 wide and 16 apart, with no gap after the last: three dots take 16 * 3 - 8 =
        // 40, and the row is centred by that length.
        const double L = 16.0 * static_cast<double>(n + 1) - 8;
        mDotRootView_->setFrame({w / 2 - L / 2, w, L, 16});
    }
    if (n >= 1 && autoRotate) {
        // One step per page, so the last step wraps round to the main image: with two alternates
        // the count is 3 and the pages shown are 1, 2, 0.
        mNumRotations_ = static_cast<long>(n + 1);
        pendingStep_.cancel();
        // The timer holds the view weakly, so a waiting step does not keep it alive.
        std::weak_ptr<View> weak = weak_from_this();
        pendingStep_ = platform::RunLoop::main().postAfter(1.4, [weak] {
            if (auto self = std::static_pointer_cast<AltImageView>(weak.lock())) self->autoRotateImage();
        });
    }
}

void AltImageView::scrollViewDidEndDecelerating(platform::ScrollView&) { pageReached(true); }

void AltImageView::pageReached(bool bySwipe) {
    // A swipe ends the rotation: a step already scheduled still fires, but finds zero and returns.
    if (bySwipe) mNumRotations_ = 0;
    if (!mScrollView_) return;
    const double width = mScrollView_->frame().width;
    if (width <= 0) return;
    const auto k = static_cast<std::size_t>(std::max(0.0, std::floor(mScrollView_->contentOffset().x / width)));
    // Page 0 is the main image, loaded at the start, so page k takes alternate k - 1.
    if (k >= 1 && k <= alternates_.size() && k < pages_.size()) {
        const Value& entry = alternates_[k - 1];
        if (entry.objectOrNilForKey("ImageUrl").stringOrNil()) pages_[k]->setImageWithUrl(altImageURL(entry, mRecipe_));
        else pages_[k]->setImageNamed(entry.objectOrNilForKey("ImageName").stringValue().value_or("") + "?" + mRecipe_);
    }
    for (std::size_t d = 0; d < dots_.size(); ++d) dots_[d]->setColor(d == k ? kDotBlue : livetv::kSystemLightGray);
}

void AltImageView::autoRotateImage() {
    if (mNumRotations_ == 0 || !mScrollView_) return;
    const double w = frame().width;
    double x = mScrollView_->contentOffset().x + w;
    // With three pages of 320 the content is 960 wide: from offset 640 the next would be 960, so
    // it returns to 0.
    if (x >= mScrollView_->contentSize().width) x = 0;
    mScrollView_->setContentOffset({x, 0}, true);
    std::weak_ptr<View> weak = weak_from_this();
    // The scroll is animated, so the page is worked out from the offset 0.6 seconds later, not at
    // once.
    pendingStep_ = platform::RunLoop::main().postAfter(0.6, [weak] {
        if (auto self = std::static_pointer_cast<AltImageView>(weak.lock())) self->updateImageView();
    });
}

void AltImageView::updateImageView() {
    if (mNumRotations_ == 0) return;
    pageReached(false);
    --mNumRotations_;
    if (mNumRotations_ > 0) {
        std::weak_ptr<View> weak = weak_from_this();
        pendingStep_ = platform::RunLoop::main().postAfter(1.4, [weak] {
            if (auto self = std::static_pointer_cast<AltImageView>(weak.lock())) self->autoRotateImage();
        });
    }
}
