#pragma once

#include <optional>
#include <string>

// The advertising partner's tracking pixel: one GET with the device's
// advertising identifier after each start, nothing when ad tracking is limited.
class DrawbridgeHelper {
public:
    DrawbridgeHelper() = default;

    void trackDrawbridgePixel();
    // The pixel address, or none when ad tracking is limited.
    std::optional<std::string> identifierForAdvertising() const;
};
