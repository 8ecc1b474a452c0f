#pragma once

#include <functional>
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

// A tab of a watch-page bar: a button of the bar's height with its background
// image, named by its caption, and the caption's label inside it (kept in label).
inline std::shared_ptr<platform::Button> addBarTabButton(platform::View& bar, platform::Rect frame, const char* image,
                                                         const char* caption, platform::Rect captionFrame, int lines,
                                                         platform::Color captionColour,
                                                         std::shared_ptr<platform::Label>& label,
                                                         std::function<void()> press) {
    auto button = std::make_shared<platform::Button>(platform::Button::Type::Custom, frame);
    button->setBackgroundImage(platform::Image::named(image));
    button->setAccessibilityLabel(caption);
    button->addAction(platform::ControlEvent::TouchDown, [press = std::move(press)](platform::Control&) { press(); });
    bar.addSubview(button);
    label = std::make_shared<platform::Label>(captionFrame);
    label->setText(caption);
    label->setBackgroundColor(platform::Color::clear());
    label->setNumberOfLines(lines);
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setFont(platform::Font::boldSystemFont(14));
    label->setTextColor(captionColour);
    button->addSubview(label);
    return button;
}

} // namespace livetv
