/*
 * Builds the account screens' views by frame arithmetic and moves the focus between their text
 * fields. A Column keeps a running vertical position; each call creates a view there, adds it to
 * the root and advances the position by the view's height plus a gap, so the order of calls is the
 * order on screen. Frames are fixed when created, which is why hiding a view leaves its place
 * empty.
 */
#include "Features/Account/KVTViews.h"

#include <algorithm>

namespace kvtviews {

namespace {
constexpr double kMargin = 40;
constexpr double kRow = 44;
constexpr double kGap = 8;
} // namespace

// The width is taken once: a root 320 wide gives 320 - 80 = 240, and one narrower than 280 gets
// the minimum of 200. The root is held by reference, so it must outlive the column.
Column::Column(platform::View& root, double top)
    : root_(root), y_(top), width_(std::max(200.0, root.bounds().width - 2 * kMargin)) {}

std::shared_ptr<platform::Label> Column::label(const std::string& text) {
    auto l = std::make_shared<platform::Label>(platform::Rect{kMargin, y_, width_, 24});
    l->setText(text);
    // Zero lifts the line limit, but the frame stays 24 high and the next view starts 32 below
    // this one's top whatever the text length.
    l->setNumberOfLines(0);
    root_.addSubview(l);
    y_ += 24 + kGap;
    return l;
}

std::shared_ptr<platform::TextField> Column::textField(const std::string& placeholder, long tag, bool secure,
                                                       platform::KeyboardType keyboard) {
    auto f = std::make_shared<platform::TextField>(platform::Rect{kMargin, y_, width_, kRow});
    f->setPlaceholder(placeholder);
    f->setTag(tag);
    f->setSecureTextEntry(secure);
    f->setKeyboardType(keyboard);
    f->setAutocorrection(false);
    root_.addSubview(f);
    y_ += kRow + kGap;
    return f;
}

std::shared_ptr<platform::Button> Column::button(const std::string& title, std::function<void()> action) {
    auto b = std::make_shared<platform::Button>(platform::Button::Type::System, platform::Rect{kMargin, y_, width_, kRow});
    b->setTitle(title);
    if (action) b->addAction(platform::ControlEvent::TouchUpInside, [action](platform::Control&) { action(); });
    root_.addSubview(b);
    y_ += kRow + kGap;
    return b;
}

// The caption is a separate label, so the switch also carries the text for accessibility. A caller
// that may hide the row needs captionOut to reach the label.
std::shared_ptr<platform::Switch> Column::switchRow(const std::string& caption, std::function<void()> action,
                                                    std::shared_ptr<platform::Label>* captionOut) {
    auto s = std::make_shared<platform::Switch>(platform::Rect{kMargin, y_, 51, 31});
    s->setAccessibilityLabel(caption);
    if (action) s->addAction(platform::ControlEvent::ValueChanged, [action](platform::Control&) { action(); });
    // Starts 60 to the right of the switch's left edge, leaving 9 beside its width of 51. In a
    // 240-wide column the caption gets 180.
    auto l = std::make_shared<platform::Label>(platform::Rect{kMargin + 60, y_, width_ - 60, 31});
    l->setText(caption);
    root_.addSubview(s);
    root_.addSubview(l);
    if (captionOut) *captionOut = l;
    y_ += 31 + kGap;
    return s;
}

std::array<std::shared_ptr<platform::View>, 3> Column::bars() {
    std::array<std::shared_ptr<platform::View>, 3> out;
    // Two gaps are taken off before dividing: a 240-wide column gives (240 - 16) / 3, about 74.7
    // each, and the third bar ends at the column's right edge.
    const double width = (width_ - 2 * kGap) / 3;
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = std::make_shared<platform::View>(platform::Rect{kMargin + i * (width + kGap), y_, width, 6});
        root_.addSubview(out[i]);
    }
    y_ += 6 + kGap;
    return out;
}

std::shared_ptr<platform::ProgressView> Column::progressBar() {
    auto bar = std::make_shared<platform::ProgressView>(platform::Rect{kMargin, y_, width_, 2});
    root_.addSubview(bar);
    y_ += 2 + kGap;
    return bar;
}

// With an e-mail field tagged 1 and a password field tagged 2, return in the first focuses the
// second; in the second it finds no tag 3 and closes the keyboard. A field without a superview
// closes it too.
bool moveToNextField(platform::TextField& field) {
    auto parent = field.superview();
    std::shared_ptr<platform::View> next;
    if (parent)
        for (const auto& v : parent->subviews())
            if (v->tag() == field.tag() + 1 && v.get() != &field) {
                next = v;
                break;
            }
    // The cast gives null both when no view was found and when the view with that tag is no text
    // field, so both cases end editing.
    if (auto nextField = std::dynamic_pointer_cast<platform::TextField>(next)) nextField->becomeFirstResponder();
    else field.resignFirstResponder();
    return false;
}

} // namespace kvtviews
