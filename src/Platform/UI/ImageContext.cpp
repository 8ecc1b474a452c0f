/*
 * Draws rectangles and images in software into a float buffer of premultiplied RGBA and hands the
 * result out as an 8-bit image. Each drawing call maps a user rectangle through the current state
 * to a range of pixels, then blends them one by one, with the state's clip scaling what each
 * receives. Images are averaged over the area a pixel covers, so shrinking uses the source pixels
 * in between. A context whose size was refused keeps zero pixel dimensions: drawing then changes
 * nothing and export gives null.
 */
#include "Platform/UI/ImageContext.h"

#include <algorithm>
#include <cmath>

#include "Platform/Core/Device.h"

namespace platform {

namespace {

// Refuse absurd bitmaps (a hostile size could ask for gigabytes).
constexpr long long kMaxContextPixels = 64LL * 1024 * 1024;

// Area-weighted average of the source pixels under [u0,u1) x [v0,v1) (source
// pixel units), premultiplied.
void sampleBox(const Image& image, double u0, double u1, double v0, double v1, float out[4]) {
    // Stays transparent black when the box misses the image or has almost no area.
    out[0] = out[1] = out[2] = out[3] = 0;
    int w = image.pixelWidth(), h = image.pixelHeight();
    // A flipped transform or a negative rectangle size gives reversed edges; the overlaps below
    // need them in order.
    if (u1 < u0) std::swap(u0, u1);
    if (v1 < v0) std::swap(v0, v1);
    u0 = std::clamp(u0, 0.0, double(w));
    u1 = std::clamp(u1, 0.0, double(w));
    v0 = std::clamp(v0, 0.0, double(h));
    v1 = std::clamp(v1, 0.0, double(h));
    if (u1 - u0 < 1e-9 || v1 - v0 < 1e-9) return;
    const auto& px = image.pixels();
    double total = 0;
    double acc[4] = {0, 0, 0, 0};
    for (int y = int(std::floor(v0)); y < int(std::ceil(v1)) && y < h; ++y) {
        double wy = std::min(v1, y + 1.0) - std::max(v0, double(y));
        if (wy <= 0) continue;
        for (int x = int(std::floor(u0)); x < int(std::ceil(u1)) && x < w; ++x) {
            double wx = std::min(u1, x + 1.0) - std::max(u0, double(x));
            if (wx <= 0) continue;
            double weight = wx * wy;
            const std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
            // Colour is weighted by alpha so that transparent pixels do not bleed theirs: half
            // opaque red and half transparent green average to (0.5, 0, 0, 0.5).
            double a = p[3] / 255.0;
            acc[0] += weight * p[0] / 255.0 * a;
            acc[1] += weight * p[1] / 255.0 * a;
            acc[2] += weight * p[2] / 255.0 * a;
            acc[3] += weight * a;
            total += weight;
        }
    }
    // The divisor is the weight found inside the image, not the box's area, so a box hanging over
    // the edge does not fade.
    if (total <= 0) return;
    for (int i = 0; i < 4; ++i) out[i] = static_cast<float>(acc[i] / total);
}

} // namespace

ImageContext::ImageContext(Size size, bool opaque, double scale) : size_(size), opaque_(opaque) {
    scale_ = scale > 0 ? scale : Device::current().scale();
    if (!(scale_ > 0) || !std::isfinite(scale_)) scale_ = 1;
    double w = size.width * scale_, h = size.height * scale_;
    // The negated test also catches NaN. Returning here leaves pw_ at 0, which the other methods
    // test to recognise an empty context.
    if (!(w >= 1 && h >= 1) || !std::isfinite(w) || !std::isfinite(h) || w * h > double(kMaxContextPixels)) return;
    // A partly covered last pixel counts as a whole one (99.9 gives 100), while the small
    // allowance keeps rounding noise from adding another (100.0000001 gives 100).
    pw_ = static_cast<int>(std::ceil(w - 1e-6));
    ph_ = static_cast<int>(std::ceil(h - 1e-6));
    pixels_.assign(static_cast<std::size_t>(pw_) * ph_ * 4, 0.0f);
    if (opaque_)
        for (std::size_t i = 3; i < pixels_.size(); i += 4) pixels_[i] = 1.0f; // opaque black
    state_.sx = state_.sy = scale_;
}

// Brings back transform and clip together; a call with no matching save is ignored.
void ImageContext::restoreGState() {
    if (stack_.empty()) return;
    state_ = stack_.back();
    stack_.pop_back();
}

// The move is in user units, so it is multiplied by the scale in force: at scale 2, moving by 10
// adds 20 device pixels.
void ImageContext::translate(double tx, double ty) {
    state_.tx += tx * state_.sx;
    state_.ty += ty * state_.sy;
}

void ImageContext::scaleBy(double sx, double sy) {
    state_.sx *= sx;
    state_.sy *= sy;
}

// Edges from 0.4 to 2.6 give x0 = 0 and x1 = 3, the pixels with centres 0.5, 1.5 and 2.5. The
// range is half-open, so rectangles sharing an edge neither overlap nor leave a gap. The outputs
// may be unset when this returns false.
bool ImageContext::deviceBounds(Rect rect, int& x0, int& y0, int& x1, int& y1) const {
    if (pw_ == 0) return false;
    double ax = rect.x * state_.sx + state_.tx, bx = (rect.x + rect.width) * state_.sx + state_.tx;
    double ay = rect.y * state_.sy + state_.ty, by = (rect.y + rect.height) * state_.sy + state_.ty;
    if (!std::isfinite(ax) || !std::isfinite(bx) || !std::isfinite(ay) || !std::isfinite(by)) return false;
    // Pixels whose centres lie inside.
    x0 = std::max(0, static_cast<int>(std::ceil(std::min(ax, bx) - 0.5)));
    x1 = std::min(pw_, static_cast<int>(std::ceil(std::max(ax, bx) - 0.5)));
    y0 = std::max(0, static_cast<int>(std::ceil(std::min(ay, by) - 0.5)));
    y1 = std::min(ph_, static_cast<int>(std::ceil(std::max(ay, by) - 0.5)));
    return x0 < x1 && y0 < y1;
}

// Source-over for a premultiplied source. The coordinates must lie within the bitmap, as
// deviceBounds ensures; nothing is checked here.
void ImageContext::blend(int x, int y, const float src[4], float coverage) {
    if (state_.clip) coverage *= (*state_.clip)[static_cast<std::size_t>(y) * pw_ + x];
    if (coverage <= 0) return;
    float* d = &pixels_[(static_cast<std::size_t>(y) * pw_ + x) * 4];
    float a = src[3] * coverage;
    for (int i = 0; i < 3; ++i) d[i] = src[i] * coverage + d[i] * (1 - a);
    d[3] = a + d[3] * (1 - a);
    if (opaque_) d[3] = 1.0f;
}

void ImageContext::fillRect(Rect rect, Color color) {
    int x0, y0, x1, y1;
    if (!deviceBounds(rect, x0, y0, x1, y1)) return;
    float a = static_cast<float>(std::clamp(color.alpha, 0.0, 1.0));
    // Colour is multiplied by alpha here because blend expects premultiplied input.
    float src[4] = {static_cast<float>(std::clamp(color.red, 0.0, 1.0)) * a,
                    static_cast<float>(std::clamp(color.green, 0.0, 1.0)) * a,
                    static_cast<float>(std::clamp(color.blue, 0.0, 1.0)) * a, a};
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) blend(x, y, src, 1.0f);
}

void ImageContext::drawImage(const Image& image, Rect rect) {
    int x0, y0, x1, y1;
    // A zero scale needs no test of its own: it yields an empty pixel range, so the divisions
    // below are not reached.
    if (!deviceBounds(rect, x0, y0, x1, y1) || rect.width == 0 || rect.height == 0) return;
    // Device pixel -> user point -> source pixel.
    double iw = image.pixelWidth(), ih = image.pixelHeight();
    auto toU = [&](double dx) { return ((dx - state_.tx) / state_.sx - rect.x) / rect.width * iw; };
    auto toV = [&](double dy) { return ((dy - state_.ty) / state_.sy - rect.y) / rect.height * ih; };
    float src[4];
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            sampleBox(image, toU(x), toU(x + 1), toV(y), toV(y + 1), src);
            blend(x, y, src, 1.0f);
        }
}

// Builds a fresh coverage map, zero outside the rectangle. A rectangle that covers no pixel
// therefore blocks all drawing until an earlier state is restored.
void ImageContext::clipToMask(Rect rect, const Image& mask) {
    if (pw_ == 0) return;
    auto clip = std::make_shared<std::vector<float>>(static_cast<std::size_t>(pw_) * ph_, 0.0f);
    int x0, y0, x1, y1;
    if (rect.width != 0 && rect.height != 0 && deviceBounds(rect, x0, y0, x1, y1)) {
        double iw = mask.pixelWidth(), ih = mask.pixelHeight();
        auto toU = [&](double dx) { return ((dx - state_.tx) / state_.sx - rect.x) / rect.width * iw; };
        // First row at the rectangle's maximum y.
        auto toV = [&](double dy) { return (1 - ((dy - state_.ty) / state_.sy - rect.y) / rect.height) * ih; };
        float sample[4];
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                sampleBox(mask, toU(x), toU(x + 1), toV(y), toV(y + 1), sample);
                (*clip)[static_cast<std::size_t>(y) * pw_ + x] = sample[3];
            }
    }
    // Clips only narrow: coverage 0.5 under an earlier 0.5 becomes 0.25.
    if (state_.clip)
        for (std::size_t i = 0; i < clip->size(); ++i) (*clip)[i] *= (*state_.clip)[i];
    // Saved states share the old map by pointer, so it is replaced, not edited; restoring brings
    // it back intact.
    state_.clip = std::move(clip);
}

// Divides the alpha back out, since Image holds colour that is not premultiplied: red 0.25 at
// alpha 0.5 becomes 0.5, stored as 128. Fully transparent pixels become black instead of dividing
// by zero.
std::shared_ptr<Image> ImageContext::image() const {
    if (pw_ == 0) return nullptr;
    std::vector<std::uint8_t> rgba(pixels_.size());
    for (std::size_t i = 0; i < pixels_.size(); i += 4) {
        float a = std::clamp(pixels_[i + 3], 0.0f, 1.0f);
        for (int c = 0; c < 3; ++c) {
            float v = a > 0 ? std::clamp(pixels_[i + c] / a, 0.0f, 1.0f) : 0.0f;
            rgba[i + c] = static_cast<std::uint8_t>(std::lround(v * 255));
        }
        rgba[i + 3] = static_cast<std::uint8_t>(std::lround(a * 255));
    }
    return Image::fromPixels(pw_, ph_, std::move(rgba), scale_);
}

} // namespace platform
