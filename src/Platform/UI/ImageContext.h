#pragma once

#include <memory>
#include <vector>

#include "Platform/Core/Geometry.h"
#include "Platform/UI/Image.h"

namespace platform {

// An off-screen bitmap to draw into, in points with the origin at the top
// left (y down), rendered at a scale. Transforms are axis-aligned (moves and
// scales, including flips). Drawing blends source-over and honours the clip.
class ImageContext {
public:
    // A scale of 0 means the main screen's scale. An empty size gives a
    // context that draws nothing and yields no image.
    ImageContext(Size size, bool opaque, double scale);

    Size size() const { return size_; }
    double scale() const { return scale_; }
    int pixelWidth() const { return pw_; }
    int pixelHeight() const { return ph_; }

    void saveGState() { stack_.push_back(state_); }
    void restoreGState();
    void translate(double tx, double ty);
    void scaleBy(double sx, double sy);

    // Draws the image upright into the rectangle (as an image draws itself).
    void drawImage(const Image& image, Rect rect);
    // Limits further drawing to where the mask's alpha is opaque. The mask is
    // placed the way the bitmap layer places images: its first row at the
    // rectangle's maximum y in user space, so a flipped transform shows it upright.
    void clipToMask(Rect rect, const Image& mask);
    void fillRect(Rect rect, Color color);

    // The bitmap as an image at the context's scale; null for an empty context.
    std::shared_ptr<Image> image() const;

private:
    struct State {
        double sx = 1, sy = 1, tx = 0, ty = 0; // user -> device pixels
        std::shared_ptr<std::vector<float>> clip; // per-pixel coverage; null: everything
    };
    // Device pixel rectangle covered by a user rectangle (clamped to the bitmap).
    bool deviceBounds(Rect rect, int& x0, int& y0, int& x1, int& y1) const;
    void blend(int x, int y, const float src[4], float coverage);

    Size size_;
    double scale_ = 1;
    bool opaque_ = false;
    int pw_ = 0, ph_ = 0;
    std::vector<float> pixels_; // premultiplied RGBA, 0..1
    State state_;
    std::vector<State> stack_;
};

} // namespace platform
