#pragma once

#include <memory>

#include "Platform/UI/View.h"

namespace livetv {

// A strip of the watch page's bar: white, a small white spinner in the middle
// until the first answer, and a clear scroll view for its tiles.
struct StripViews {
    std::shared_ptr<platform::ActivityIndicatorView> spinner;
    std::shared_ptr<platform::ScrollView> scrollView;
};

inline StripViews addStripViews(platform::View& strip, double w, double h) {
    StripViews out;
    strip.setBackgroundColor(platform::Color::white());
    out.spinner = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorView::Style::White,
                                                                     platform::Rect{w / 2 - 15, h / 2 - 15, 30, 30});
    out.spinner->startAnimating();
    strip.addSubview(out.spinner);
    out.scrollView = std::make_shared<platform::ScrollView>(platform::Rect{0, 0, w, h});
    out.scrollView->setBackgroundColor(platform::Color::clear());
    strip.addSubview(out.scrollView);
    return out;
}

} // namespace livetv
