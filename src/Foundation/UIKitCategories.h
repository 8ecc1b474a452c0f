#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Core/Geometry.h"
#include "Platform/Core/Value.h"
#include "Platform/UI/View.h"

// Frame arithmetic and debugging looks on any view.
struct KVTAddition {
    KVTAddition() = delete;
    static double width(const platform::View& v) { return v.bounds().width; }
    static double height(const platform::View& v) { return v.bounds().height; }
    static double top(const platform::View& v) { return v.frame().y; }
    static double bottom(const platform::View& v) { return v.frame().y + v.frame().height; }
    static double left(const platform::View& v) { return v.frame().x; }
    static double right(const platform::View& v) { return v.frame().x + v.frame().width; }
    static void setFrameX(platform::View& v, double x);
    static void setFrameY(platform::View& v, double y);
    static void setFrameXY(platform::View& v, double x, double y);
    static void setFrameWidth(platform::View& v, double w);
    static void setFrameHeight(platform::View& v, double h);
    static void setFrameWidthHeight(platform::View& v, double w, double h);
    static void showLayoutBorder(platform::View& v);
    static void showLayoutBorderWithColor(platform::View& v, platform::Color c);
    // Not clipping, corner radius 2, a shadow 1 point below, radius 1, opacity 0.5.
    static void showBottomShadow(platform::View& v);
};

// Image above the title. The button stand-in has no separate image and title
// insets, so the insets are returned for the caller to apply.
struct VerticalLayout {
    VerticalLayout() = delete;
    struct Insets {
        platform::EdgeInsets image;
        platform::EdgeInsets title;
    };
    static Insets centerVerticallyWithPadding(const platform::Button& button, float padding);
    static Insets centerVertically(const platform::Button& button) { return centerVerticallyWithPadding(button, 6); }
    // From the image's size and the title's size.
    static Insets insets(platform::Size image, platform::Size title, float padding);
};

struct KVTButton {
    KVTButton() = delete;
    // A custom button with a clear background.
    static std::shared_ptr<platform::Button> button();
    static std::shared_ptr<platform::Button> facebookCircleButton();
    static std::shared_ptr<platform::Button> twitterCircleButton();
    static std::shared_ptr<platform::Button> favoriteCircleButton();
    static std::shared_ptr<platform::Button> bagCircleButton();
};

struct FlipAnimation {
    FlipAnimation() = delete;
    // Replaces the view in its superview by the other one within an animation of the duration.
    static void flipWithDuration(platform::View& view, double duration, const std::shared_ptr<platform::View>& toView);
    static void flipHorizontallyTo(platform::View& view, const std::shared_ptr<platform::View>& toView) {
        flipWithDuration(view, 1.0, toView);
    }
};

// The switch the platform asks before it shows a popover on a phone: NO,
// popover controllers stay enabled there.
struct PopoverControllerIPhone {
    PopoverControllerIPhone() = delete;
    static bool _popoversDisabled() { return false; }
};

// The app's typeface.
struct Avalon {
    Avalon() = delete;
    static platform::Font avalonBookFontWithSize(double size) { return platform::Font::named("Avalon-Book", size); }
    static platform::Font avalonMediumFontWithSize(double size) { return platform::Font::named("Avalon-Medium", size); }
    static platform::Font avalonBoldFontWithSize(double size) { return platform::Font::named("Avalon-Bold", size); }
    static platform::Font avalonDemiFontWithSize(double size) { return platform::Font::named("Avalon-Demi", size); }
    static platform::Font avalonFontWithSize(double size) { return platform::Font::named("Avalon-Regular", size); }
};

// A mutable dictionary attached to any shared object for its life.
struct AssociatedDictionary {
    AssociatedDictionary() = delete;
    // The same dictionary on every call for one live object.
    static platform::Value associatedDictionary(const std::shared_ptr<const void>& object);
};

struct KVTNumberFormatter {
    KVTNumberFormatter() = delete;
    // A number read from currency text in the device's locale; nullopt when it does not read.
    static std::optional<double> stringToNumber(std::string_view text);
};
