#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Value.h"
#include "Platform/UI/View.h"

class KVTImageView;

// A page dot.
class DotView : public platform::View {
public:
    DotView(platform::Rect frame, double size, platform::Color color);
    void setColor(platform::Color color);
    void setColor(platform::Color color, platform::Color borderColor);
    platform::Color mColor() const { return mColor_; }
    std::optional<platform::Color> mBorderColor() const { return mBorderColor_; }
    double mSize() const { return mSize_; }

private:
    double mSize_;
    platform::Color mColor_;
    std::optional<platform::Color> mBorderColor_;
};

// A product image that swipes through the product's alternate images, with
// page dots under it when it is taller than wide; it can show each image once
// by itself, 2 s apart.
class AltImageView : public platform::View, public platform::ScrollViewDelegate {
public:
    explicit AltImageView(platform::Rect frame);
    ~AltImageView() override;

    void loadImagesWithDict(const platform::Value& product, const std::string& recipe, bool autoRotate);
    void loadImagesWithModel() {}
    // A swipe ended on a page (nil: the auto-advance moved it).
    void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;
    void pageReached(bool bySwipe);
    void updateImageView();
    void autoRotateImage();

    std::shared_ptr<platform::ScrollView> mScrollView() const { return mScrollView_; }
    std::shared_ptr<platform::View> mDotRootView() const { return mDotRootView_; }
    long mNumRotations() const { return mNumRotations_; }
    const platform::Value& mDict() const { return mDict_; }
    std::size_t pageCount() const { return pages_.size(); }
    std::shared_ptr<KVTImageView> page(std::size_t k) const { return k < pages_.size() ? pages_[k] : nullptr; }
    const std::vector<std::shared_ptr<DotView>>& dots() const { return dots_; }
    std::string className() const override { return "AltImageView"; }

private:
    std::shared_ptr<platform::View> mDotRootView_;
    long mNumRotations_ = 0;
    std::shared_ptr<platform::ScrollView> mScrollView_;
    platform::Value mDict_;
    std::string mRecipe_;
    std::vector<platform::Value> alternates_;
    std::vector<std::shared_ptr<KVTImageView>> pages_;
    std::vector<std::shared_ptr<DotView>> dots_;
    platform::Cancelable pendingStep_;
};
