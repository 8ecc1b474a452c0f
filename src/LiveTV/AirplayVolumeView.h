#pragma once

#include <memory>
#include <optional>

#include "Platform/UI/View.h"

// The one AirPlay route button of the app; it moves to the bar of the screen
// built last.
class AirplayVolumeView : public platform::View {
public:
    static std::shared_ptr<AirplayVolumeView> sharedInstance();
    explicit AirplayVolumeView(platform::Rect frame);

    std::optional<platform::Color> airplayIconColor() const { return iconColor_; }
    void setAirplayIconColor(platform::Color color) { iconColor_ = color; }

private:
    std::optional<platform::Color> iconColor_;
};
