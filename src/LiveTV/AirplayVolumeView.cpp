/*
 * Builds the shared route view on first use and keeps it for the life of the process.
 */
#include "LiveTV/AirplayVolumeView.h"

#include "Foundation/ImageHelper.h"

std::shared_ptr<AirplayVolumeView> AirplayVolumeView::sharedInstance() {
    // The heap-held pointer is never deleted, so static destruction at exit leaves the view alone.
    static auto* instance = new std::shared_ptr<AirplayVolumeView>([] {
        auto view = std::make_shared<AirplayVolumeView>(platform::Rect{10, 10, 24, 24});
        view->setShowsVolumeSlider(false);
        view->setAlpha(0.0);
        return view;
    }());
    return *instance;
}

AirplayVolumeView::AirplayVolumeView(platform::Rect frame) : VolumeView(frame) {}

void AirplayVolumeView::setAirplayIconColor(platform::Color color) {
    iconColor_ = color;
    if (auto image = platform::Image::named("airplay"))
        setRouteButtonImage(UIImageOverlay::applyOverlayWithColor(*image, color, 0));
}
