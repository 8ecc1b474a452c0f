#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "Platform/Core/Geometry.h"

namespace platform {


enum class Idiom { Phone, Tablet };
enum class Orientation { Unknown, Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, FaceUp, FaceDown };

// The device the app runs on: a tablet in portrait by default.
class Device {
public:
    static Device& current();

    Idiom idiom() const;
    void setIdiom(Idiom idiom);
    bool isTablet() const { return idiom() == Idiom::Tablet; }

    std::string systemVersion() const;
    void setSystemVersion(std::string version);
    std::string model() const;
    std::string name() const;
    // The short model name people know the device by: "iPad" or "iPhone" by
    // its idiom unless one was set (tests set "iPhone 4").
    std::string modelName() const;
    void setModelName(std::optional<std::string> name);

    // Main screen bounds in points: 768 x 1024 on a tablet in portrait,
    // swapped in landscape.
    Rect screenBounds() const;
    double scale() const;
    void setScale(double scale);

    Orientation orientation() const;
    // Changes the orientation and posts "UIDeviceOrientationDidChangeNotification".
    void setOrientation(Orientation orientation);
    static bool isLandscape(Orientation o) { return o == Orientation::LandscapeLeft || o == Orientation::LandscapeRight; }
    static bool isPortrait(Orientation o) { return o == Orientation::Portrait || o == Orientation::PortraitUpsideDown; }

    // Identifier for vendor (stable per data root is not required; per process).
    std::string identifierForVendor() const;

    // The browser's "navigator.userAgent"; the web view stand-in answers it.
    std::string userAgent() const;
    void setUserAgent(std::string ua);

    // The SIM's cellular provider; none on a device without one (the default).
    struct Carrier {
        std::string carrierName, mobileCountryCode, mobileNetworkCode;
    };
    std::optional<Carrier> subscriberCellularProvider() const;
    void setSubscriberCellularProvider(std::optional<Carrier> carrier);

    // Back to the defaults (tests).
    void reset();

private:
    Device();
    mutable std::mutex mutex_;
    Idiom idiom_;
    std::string systemVersion_;
    double scale_;
    Orientation orientation_;
    std::string userAgent_;
    std::string vendorId_;
    std::optional<Carrier> carrier_;
    std::optional<std::string> modelName_;
};

inline constexpr const char* kOrientationDidChangeNotification = "UIDeviceOrientationDidChangeNotification";

// Bundle values of the build.
struct Bundle {
    static std::string shortVersion();  // "CFBundleShortVersionString"
    static std::string version();       // "CFBundleVersion"
    static std::string identifier();
    static std::string displayName();
    // Lets tests pretend a different build is installed.
    static void overrideVersion(const std::string& version);
    static void clearOverrides();
};

} // namespace platform
