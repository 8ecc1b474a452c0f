#include "Foundation/InterfaceHelper.h"

platform::Orientation InterfaceHelper::statusBarOrientation() {
    platform::Orientation o = platform::Device::current().orientation();
    if (platform::Device::isPortrait(o) || platform::Device::isLandscape(o)) return o;
    return platform::Orientation::Portrait;
}
