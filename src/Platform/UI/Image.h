#pragma once

#include <cstdint>
#include <memory>
#include <optional>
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
    // The same, decoded at about the size of `fit` pixels: a larger picture
    // is shrunk by a whole factor while it is read (averaging, never holding
    // the full picture) and keeps its size in points with a larger scale. An
    // empty fit decodes at full size.
    static std::shared_ptr<Image> fromData(const Bytes& data, double scale, PixelSize fit);
    // The same; `roomNeeded` is set to the bytes the decode asked for when it
    // failed only for want of room in the decoded budget (pictures let go of
    // would make it), else to 0. Such a refusal is left to the caller to report.
    static std::shared_ptr<Image> fromData(const Bytes& data, double scale, PixelSize fit, std::size_t* roomNeeded);
    // The stored size of a PNG or JPEG whose header the decoder takes (read
    // without decoding the pixels); none for anything else.
    static std::optional<PixelSize> readStoredSize(const Bytes& data);
    // The whole factor a stored picture is shrunk by for a fit: the largest
    // that still covers the fit on both sides, raised where needed so that
    // the long side stays within twice the fit's longer side (a long, thin
    // picture). 1 when no fit is asked or the picture is no larger.
    static int reductionFactor(PixelSize stored, PixelSize fit);

    // Every picture decoded from bytes counts its pixels against one budget
    // for as long as it lives, wherever it is held. A decode that would pass
    // the budget first lets the memory cache drop the pictures only it holds,
    // then fails (nullptr) if there is still no room.
    static constexpr std::size_t kDefaultDecodedBudget = 128u * 1024 * 1024;
    static std::size_t decodedBytes();
    static std::size_t decodedBudget();
    // Tests set a smaller one; 0 restores the default.
    static void setDecodedBudget(std::size_t bytes);
    // The large working buffers of decodes under way (an interlaced PNG's
    // block sums, a progressive JPEG's coefficients) stay within a bound of
    // their own: a decode waits until the others leave room for its buffers
    // (alone, it may take more).
    static constexpr std::size_t kDefaultWorkingBudget = 64u * 1024 * 1024;
    static std::size_t workingBytes();
    // Tests set a smaller one; 0 restores the default.
    static void setWorkingBudget(std::size_t bytes);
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
    bool isReduced() const { return reduction_ > 1; }
    // The factor it was shrunk by while decoded, and the stored picture's size.
    int reduction() const { return reduction_; }
    PixelSize storedSize() const { return stored_; }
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
    int reduction_ = 1;
    PixelSize stored_;
    // The pixels' share of the decoded budget: given back when the picture
    // goes, taken again by a copy.
    class BudgetShare {
    public:
        BudgetShare() = default;
        explicit BudgetShare(std::size_t bytes) : bytes_(bytes) {}
        BudgetShare(const BudgetShare& other);
        BudgetShare& operator=(const BudgetShare& other);
        ~BudgetShare();

    private:
        std::size_t bytes_ = 0;
    };
    BudgetShare share_;
};

} // namespace platform
