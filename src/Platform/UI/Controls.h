#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/UI/View.h"

namespace platform {

// Text measurement of the headless UI, the one rule every measurement uses
// (Label::sizeThatFits included): each character (UTF-8 code point) is half
// the font's point size wide, whatever the font's name; a line is 1.2 times
// the point size high. Deterministic, so line-count rules can be tested.
double textWidth(std::string_view text, const Font& font);
inline double lineHeight(const Font& font) { return font.size * 1.2; }

// The dots under a paged strip.
class PageControl : public Control {
public:
    using Control::Control;
    long numberOfPages() const { return pages_; }
    void setNumberOfPages(long n) { pages_ = n < 0 ? 0 : n; }
    long currentPage() const { return current_; }
    void setCurrentPage(long page) { current_ = page < 0 ? 0 : (pages_ > 0 && page >= pages_ ? pages_ - 1 : page); }
    std::optional<Color> pageIndicatorTintColor() const { return dotColor_; }
    void setPageIndicatorTintColor(std::optional<Color> c) { dotColor_ = c; }
    std::optional<Color> currentPageIndicatorTintColor() const { return currentDotColor_; }
    void setCurrentPageIndicatorTintColor(std::optional<Color> c) { currentDotColor_ = c; }
    std::string className() const override { return "PageControl"; }

private:
    long pages_ = 0;
    long current_ = 0;
    std::optional<Color> dotColor_, currentDotColor_;
};

// A bar filled to a fraction of its width in its tint colour.
class ProgressView : public View {
public:
    using View::View;
    double progress() const { return progress_; }
    // Kept between 0 and 1.
    void setProgress(double progress, bool animated = false);
    std::optional<Color> progressTintColor() const { return tint_; }
    void setProgressTintColor(std::optional<Color> c) { tint_ = c; }
    std::string className() const override { return "ProgressView"; }

private:
    double progress_ = 0;
    std::optional<Color> tint_;
};

// A layer that draws a gradient between its colours, top to bottom; kept as a
// record, nothing is drawn.
struct GradientLayer {
    Rect frame;
    std::vector<Color> colors;
};

// A view whose layer holds sublayers (gradients) under its subviews.
class LayerView : public View {
public:
    using View::View;
    void insertSublayer(GradientLayer layer, std::size_t index);
    const std::vector<GradientLayer>& sublayers() const { return sublayers_; }

private:
    std::vector<GradientLayer> sublayers_;
};

// A person swipes a scroll view by one page (direction +1 next, -1 previous):
// a drag half way (a pager turns on it) that ends with deceleration, the strip
// settles on the page boundary of its width, and the delegate hears each step
// as on the device. False when the strip cannot scroll or has nowhere to go.
bool simulatePageSwipe(ScrollView& scrollView, int direction);

} // namespace platform
