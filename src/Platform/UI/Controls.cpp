/*
 * Measures text by code points and a font's point size, clamps values on the way in, and plays a
 * one-page swipe. The swipe moves the scroll view in two steps and calls the delegate around them,
 * looking it up anew each time because a callback may replace it.
 */
#include "Platform/UI/Controls.h"

#include <algorithm>
#include <cmath>

namespace platform {

double textWidth(std::string_view text, const Font& font) {
    double width = 0;
    for (char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) continue; // UTF-8 continuation
        width += font.size * 0.5;
    }
    return width;
}

// NaN is caught first, since std::clamp cannot bring it into range.
void ProgressView::setProgress(double progress, bool) {
    progress_ = std::isnan(progress) ? 0 : std::clamp(progress, 0.0, 1.0);
}

void LayerView::insertSublayer(GradientLayer layer, std::size_t index) {
    sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(std::min(index, sublayers_.size())), std::move(layer));
}

bool simulatePageSwipe(ScrollView& scrollView, int direction) {
    if (!scrollView.isScrollEnabled() || !scrollView.receivesTouches()) return false;
    double page = scrollView.bounds().width;
    if (page <= 0 || direction == 0) return false;
    double maxX = std::max(0.0, scrollView.contentSize().width - page);
    double from = scrollView.contentOffset().x;
    // A pager rounds to the nearest page first: with page 320 and offset 330, floor(1.53) is 1, so
    // next aims at 640 and previous at 0.
    double target = scrollView.isPagingEnabled() ? (std::floor(from / page + 0.5) + (direction > 0 ? 1 : -1)) * page
                                                 : from + (direction > 0 ? page : -page);
    target = std::clamp(target, 0.0, maxX);
    if (target == from) return false;
    auto keep = scrollView.shared_from_this();
    // The finger drags the strip half way, lets go, and the strip glides on.
    if (auto d = scrollView.scrollViewDelegate()) d->scrollViewWillBeginDragging(scrollView);
    scrollView.dragTo({from + (target - from) / 2, scrollView.contentOffset().y});
    if (auto d = scrollView.scrollViewDelegate()) d->scrollViewDidEndDragging(scrollView, true);
    scrollView.setContentOffset({target, scrollView.contentOffset().y});
    if (auto d = scrollView.scrollViewDelegate()) d->scrollViewDidEndDecelerating(scrollView);
    return true;
}

} // namespace platform
