#include "LiveTV/AirplayVolumeView.h"

std::shared_ptr<AirplayVolumeView> AirplayVolumeView::sharedInstance() {
    static auto* instance = new std::shared_ptr<AirplayVolumeView>(std::make_shared<AirplayVolumeView>(platform::Rect{0, 0, 44, 44}));
    return *instance;
}

AirplayVolumeView::AirplayVolumeView(platform::Rect frame) : View(frame) {}
