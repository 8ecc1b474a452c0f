#pragma once

#include <memory>
#include <optional>

#include "Platform/UI/MediaPlayer.h"

// The one AirPlay route button of the app (the route view without its volume
// slider); it moves to the bar of the screen built last.
class AirplayVolumeView : public platform::VolumeView {
public:
    static std::shared_ptr<AirplayVolumeView> sharedInstance();
    explicit AirplayVolumeView(platform::Rect frame);

    std::optional<platform::Color> airplayIconColor() const { return iconColor_; }
    // The "airplay" image tinted with the colour becomes the route button's image.
    void setAirplayIconColor(platform::Color color);

private:
    std::optional<platform::Color> iconColor_;
};
