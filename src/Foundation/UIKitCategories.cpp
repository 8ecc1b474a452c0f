/*
 * Provides helpers for platform views and buttons, plus two that stand apart from the interface:
 * dictionaries attached to objects, and currency parsing. The view helpers change the view they
 * are given, while the button factories return new buttons built on one plain clear button. Only
 * the dictionary table keeps state between calls, and a mutex guards it.
 */
#include "Foundation/UIKitCategories.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include <unicode/numfmt.h>
#include <unicode/unistr.h>

using platform::Rect;

// ---- Frame arithmetic ---------------------------------------------------------

void KVTAddition::setFrameX(platform::View& v, double x) {
    // The setters here read the whole frame, change their own part and write it back, so the other
    // values survive and the view sees one frame change.
    Rect f = v.frame();
    f.x = x;
    v.setFrame(f);
}
void KVTAddition::setFrameY(platform::View& v, double y) {
    Rect f = v.frame();
    f.y = y;
    v.setFrame(f);
}
void KVTAddition::setFrameXY(platform::View& v, double x, double y) {
    Rect f = v.frame();
    f.x = x;
    f.y = y;
    v.setFrame(f);
}
void KVTAddition::setFrameWidth(platform::View& v, double w) {
    Rect f = v.frame();
    f.width = w;
    v.setFrame(f);
}
void KVTAddition::setFrameHeight(platform::View& v, double h) {
    Rect f = v.frame();
    f.height = h;
    v.setFrame(f);
}
void KVTAddition::setFrameWidthHeight(platform::View& v, double w, double h) {
    Rect f = v.frame();
    f.width = w;
    f.height = h;
    v.setFrame(f);
}

void KVTAddition::showLayoutBorder(platform::View& v) { showLayoutBorderWithColor(v, platform::Color::red_()); }

void KVTAddition::showLayoutBorderWithColor(platform::View& v, platform::Color c) {
    v.setBorderColor(c);
    v.setBorderWidth(1);
}

void KVTAddition::showBottomShadow(platform::View& v) {
    // The shadow falls outside the bounds, so clipping would cut it off.
    v.setClipsToBounds(false);
    v.setCornerRadius(2);
    v.setShadowOffset({0, 1});
    v.setShadowRadius(1);
    v.setShadowOpacity(0.5);
}

// ---- Buttons ------------------------------------------------------------------------

VerticalLayout::Insets VerticalLayout::insets(platform::Size image, platform::Size title, float padding) {
    // With a 20 x 20 image, a 40 x 10 title and padding 6 the total is 36. The image gets top -16
    // and right -40, the title left -20 and bottom -26. The negative side insets cancel the other
    // part's width, so both end up centred on one vertical axis.
    double total = padding + image.height + title.height;
    Insets out;
    out.image = {-(total - image.height), 0, 0, -title.width};
    out.title = {0, -image.width, -(total - title.height), 0};
    return out;
}

VerticalLayout::Insets VerticalLayout::centerVerticallyWithPadding(const platform::Button& button, float padding) {
    platform::Size image = button.image() ? button.image()->size() : platform::Size{};
    // A temporary label with the button's text and font measures the title. A button without an
    // image counts as having one of size zero.
    platform::Label title;
    title.setText(button.currentTitle());
    title.setFont(button.titleFont());
    return insets(image, title.sizeThatFits({}), padding);
}

namespace {
std::shared_ptr<platform::Button> imageButton(const std::string& normal, const std::string& highlighted) {
    auto b = KVTButton::button();
    b->setImage(platform::Image::named(normal), platform::ControlState::Normal);
    b->setImage(platform::Image::named(highlighted), platform::ControlState::Highlighted);
    // The normal image's name is recorded on the button; the highlighted one is not.
    b->setImageName(normal);
    return b;
}
} // namespace

std::shared_ptr<platform::Button> KVTButton::button() {
    auto b = std::make_shared<platform::Button>(platform::Button::Type::Custom);
    b->setBackgroundColor(platform::Color::clear());
    return b;
}

std::shared_ptr<platform::Button> KVTButton::facebookCircleButton() {
    return imageButton("home_action_btn_facebook_unselected.png", "home_action_btn_facebook_selected.png");
}
std::shared_ptr<platform::Button> KVTButton::twitterCircleButton() {
    return imageButton("home_action_btn_twitter_unselected.png", "home_action_btn_twitter_selected.png");
}
std::shared_ptr<platform::Button> KVTButton::favoriteCircleButton() {
    return imageButton("home_action_btn_favorite_unselected.png", "home_action_btn_favorite_down.png");
}
std::shared_ptr<platform::Button> KVTButton::bagCircleButton() {
    return imageButton("home_action_btn_bag_unselected.png", "home_action_btn_bag_selected.png");
}

// ---- Flip ----------------------------------------------------------------------------

void FlipAnimation::flipWithDuration(platform::View& view, double duration,
                                     const std::shared_ptr<platform::View>& toView) {
    // Without a superview or a replacement nothing happens, and the view stays where it is.
    auto parent = view.superview();
    if (!parent || !toView) return;
    // The view must already be owned by a shared_ptr. Holding strong references in the block keeps
    // all three views alive even when removal drops the superview's own reference.
    auto self = view.shared_from_this();
    platform::View::animate(duration, [parent, self, toView] {
        // The new view goes in first because the old one marks its position and must still be a
        // subview then.
        parent->insertSubviewAbove(toView, self);
        self->removeFromSuperview();
    });
}

// ---- Associated dictionary --------------------------------------------------------------

platform::Value AssociatedDictionary::associatedDictionary(const std::shared_ptr<const void>& object) {
    static std::mutex mutex;
    // Weak keys let the objects die normally. Ordering them by owner stays stable after expiry, so
    // a new object at a reused address does not inherit an old dictionary.
    static std::map<std::weak_ptr<const void>, platform::Value, std::owner_less<std::weak_ptr<const void>>> table;
    if (!object) return {};
    std::lock_guard<std::mutex> lock(mutex);
    // Forget the dictionaries of objects that are gone.
    for (auto it = table.begin(); it != table.end();) it = it->first.expired() ? table.erase(it) : std::next(it);
    // The lookup creates a missing entry, which starts as nil and becomes an empty dictionary
    // once.
    auto& slot = table[object];
    if (slot.isNil()) slot = platform::Value::dictionary();
    return slot;
}

// ---- Currency text ----------------------------------------------------------------------

std::optional<double> KVTNumberFormatter::stringToNumber(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    // A process without a regional locale (C/POSIX) reads text as the US device would.
    icu::Locale locale = icu::Locale::getDefault();
    if (std::string_view(locale.getCountry()).empty() || std::string_view(locale.getVariant()) == "POSIX")
        locale = icu::Locale::getUS();
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createCurrencyInstance(locale, status));
    if (U_FAILURE(status) || !format) return std::nullopt;
    icu::UnicodeString input = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::Formattable result;
    icu::ParsePosition position(0);
    format->parse(input, result, position);
    // The whole text must be used up: "$12.50 each" stops after the amount and is refused.
    // Position 0 means nothing was read, which also covers empty text.
    if (position.getIndex() == 0 || position.getIndex() != input.length()) return std::nullopt;
    UErrorCode numberStatus = U_ZERO_ERROR;
    // The parser may store a whole amount as an integer; getDouble converts it.
    double value = result.getDouble(numberStatus);
    if (U_FAILURE(numberStatus)) return std::nullopt;
    return value;
}
