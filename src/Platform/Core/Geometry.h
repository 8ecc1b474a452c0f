/*
 * Plain value types for layout and colour, in doubles, whose defaulted equality compares field by
 * field with no tolerance, so 0.1 + 0.2 does not equal 0.3 here.
 */
#pragma once

namespace platform {

struct Point {
    double x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
    Point origin() const { return {x, y}; }
    Size size() const { return {width, height}; }
};

struct EdgeInsets {
    double top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const EdgeInsets&) const = default;
};

// An RGBA colour, components 0..1.
struct Color {
    // A default Color is opaque black, because alpha alone starts at 1; clear() is the same black
    // with alpha 0.
    double red = 0, green = 0, blue = 0, alpha = 1;
    bool operator==(const Color&) const = default;
    // Components are stored as given, without clamping to 0..1.
    static Color rgba(double r, double g, double b, double a = 1) { return Color{r, g, b, a}; }
    static Color red_() { return Color{1, 0, 0, 1}; }
    static Color white() { return Color{1, 1, 1, 1}; }
    static Color black() { return Color{0, 0, 0, 1}; }
    static Color clear() { return Color{0, 0, 0, 0}; }
};

} // namespace platform
