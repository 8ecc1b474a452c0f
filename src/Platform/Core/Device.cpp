/*
 * Keeps the settings of one process-wide device behind a mutex and hands out copies, so a reader
 * never sees a half-written string. Screen size and model are worked out from the idiom and
 * orientation at each reading. Setters just store, except that a change of orientation is also
 * posted to the notification center. The bundle values are separate, with a mutex and a version
 * override of their own.
 */
#include "Platform/Core/Device.h"

#include <random>

#include "Platform/Core/NotificationCenter.h"

namespace platform {

namespace {
const char* kDefaultUserAgent =
    "Mozilla/5.0 (Tablet; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148";

// Builds 32 random hex digits in groups of 8, 4, 4, 4 and 12, which makes 36 characters with the
// dashes.
std::string makeVendorId() {
    std::random_device rd;
    std::mt19937_64 gen(rd());
    std::uniform_int_distribution<int> dist(0, 15);
    const char* hex = "0123456789ABCDEF";
    std::string out;
    for (int i = 0; i < 32; ++i) {
        if (i == 8 || i == 12 || i == 16 || i == 20) out += '-';
        out += hex[dist(gen)];
    }
    return out;
}

std::mutex& bundleMutex() {
    static std::mutex m;
    return m;
}
std::string& versionOverride() {
    static std::string v;
    return v;
}
} // namespace

Device& Device::current() {
    static Device* device = new Device(); // lives for the process
    return *device;
}

// The identifier is made here and not in reset, so it stays the same for the whole process. The
// other plain fields have no initial values of their own and get them from reset.
Device::Device() : vendorId_(makeVendorId()) { reset(); }

// Writes the fields directly, so a return to portrait posts no notification. The vendor identifier
// and the bundle's version override are left alone.
void Device::reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    idiom_ = Idiom::Tablet;
    systemVersion_ = "9.3";
    scale_ = 2.0;
    orientation_ = Orientation::Portrait;
    userAgent_ = kDefaultUserAgent;
    carrier_.reset();
    modelName_.reset();
}

std::optional<Device::Carrier> Device::subscriberCellularProvider() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return carrier_;
}

void Device::setSubscriberCellularProvider(std::optional<Carrier> carrier) {
    std::lock_guard<std::mutex> lock(mutex_);
    carrier_ = std::move(carrier);
}

Idiom Device::idiom() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return idiom_;
}
// Screen bounds, model and an unset model name follow at their next reading; the user agent and
// the scale stay as they are.
void Device::setIdiom(Idiom idiom) {
    std::lock_guard<std::mutex> lock(mutex_);
    idiom_ = idiom;
}
std::string Device::systemVersion() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return systemVersion_;
}
void Device::setSystemVersion(std::string version) {
    std::lock_guard<std::mutex> lock(mutex_);
    systemVersion_ = std::move(version);
}
// Takes the lock through idiom(), so neither this nor name() may be called with mutex_ held.
std::string Device::model() const { return isTablet() ? "Tablet" : "Phone"; }
std::string Device::name() const { return "KVT " + model(); }
std::string Device::modelName() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (modelName_) return *modelName_;
    // Reads the field itself, because isTablet() would lock the same non-recursive mutex again.
    return idiom_ == Idiom::Tablet ? "iPad" : "iPhone";
}
void Device::setModelName(std::optional<std::string> name) {
    std::lock_guard<std::mutex> lock(mutex_);
    modelName_ = std::move(name);
}

Rect Device::screenBounds() const {
    std::lock_guard<std::mutex> lock(mutex_);
    double w = idiom_ == Idiom::Tablet ? 768 : 375;
    double h = idiom_ == Idiom::Tablet ? 1024 : 667;
    // A phone in landscape is 667 x 375. Lying flat or unknown is not landscape, so those keep the
    // portrait size.
    if (isLandscape(orientation_)) std::swap(w, h);
    return Rect{0, 0, w, h};
}
double Device::scale() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return scale_;
}
void Device::setScale(double scale) {
    std::lock_guard<std::mutex> lock(mutex_);
    scale_ = scale;
}
Orientation Device::orientation() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return orientation_;
}
void Device::setOrientation(Orientation orientation) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        orientation_ = orientation;
    }
    // Posted after the lock is released, so an observer can call the getters here without a
    // deadlock. It is posted even when the orientation is the one already set.
    NotificationCenter::defaultCenter().post(kOrientationDidChangeNotification, Value(), Value(), this);
}
std::string Device::identifierForVendor() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return vendorId_;
}
std::string Device::userAgent() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return userAgent_;
}
void Device::setUserAgent(std::string ua) {
    std::lock_guard<std::mutex> lock(mutex_);
    userAgent_ = std::move(ua);
}

std::string Bundle::shortVersion() { return KVT_BUNDLE_SHORT_VERSION; }
std::string Bundle::version() {
    std::lock_guard<std::mutex> lock(bundleMutex());
    // An empty override counts as none. The string is copied under the lock, since overrideVersion
    // may replace it at any time.
    return versionOverride().empty() ? std::string(KVT_BUNDLE_VERSION) : versionOverride();
}
std::string Bundle::identifier() { return KVT_BUNDLE_IDENTIFIER; }
std::string Bundle::displayName() { return "KVT"; }
void Bundle::overrideVersion(const std::string& version) {
    std::lock_guard<std::mutex> lock(bundleMutex());
    versionOverride() = version;
}
void Bundle::clearOverrides() { overrideVersion(""); }

} // namespace platform
