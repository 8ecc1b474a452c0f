#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Core/Geometry.h"
#include "Platform/Core/Value.h"

namespace platform {

// A size in whole pixels.
struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

// A decoded bitmap: RGBA pixels (8 bits per channel, not premultiplied),
// with the scale that turns pixels into points.
class Image {
public:
    // A PNG or JPEG body; nullptr when the bytes do not decode.
    static std::shared_ptr<Image> fromData(const Bytes& data, double scale = 1.0);
    // The same, decoded no larger than it takes to cover `fit` pixels on both
    // sides: a far larger picture is shrunk by a whole factor while it is
    // read (averaging, never holding the full picture) and keeps its size in
    // points with a larger scale. An empty fit decodes at full size.
    static std::shared_ptr<Image> fromData(const Bytes& data, double scale, PixelSize fit);
    static std::shared_ptr<Image> fromFile(const std::string& path, double scale = 1.0);
    // A bundle image from the resources folder ("name", "name.png", "name@2x.png",
    // "name.jpg"); nullptr when the bundle has none.
    static std::shared_ptr<Image> named(const std::string& name);
    // Made from raw pixels (width * height * 4 bytes).
    static std::shared_ptr<Image> fromPixels(int pixelWidth, int pixelHeight, std::vector<std::uint8_t> rgba,
                                             double scale = 1.0);

    Size size() const { return {pixelWidth_ / scale_, pixelHeight_ / scale_}; }
    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }
    double scale() const { return scale_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    // What the pixels cost in memory.
    std::size_t byteCount() const { return pixels_.size(); }
    // Decoded with fewer pixels than stored (see fromData with a fit).
    bool isReduced() const { return reduced_; }
    // The bundle name it was loaded under, if any.
    const std::string& name() const { return name_; }

    // Drawn as is (never tinted by a bar) or as a template.
    enum class RenderingMode { Automatic, AlwaysOriginal, AlwaysTemplate };
    RenderingMode renderingMode() const { return renderingMode_; }
    std::shared_ptr<Image> withRenderingMode(RenderingMode mode) const;

    // PNG encoding of the pixels; empty on failure.
    Bytes pngData() const;
    // JPEG encoding at a quality from 0 to 1 (alpha dropped); empty on failure.
    Bytes jpegData(double quality) const;

private:
    // A bundle image read from its file, without the cache.
    static std::shared_ptr<Image> load(const std::string& name);

    int pixelWidth_ = 0;
    int pixelHeight_ = 0;
    double scale_ = 1.0;
    std::vector<std::uint8_t> pixels_;
    std::string name_;
    RenderingMode renderingMode_ = RenderingMode::Automatic;
    bool reduced_ = false;
};

} // namespace platform
