/*
 * Answers two questions about the device: which way the interface stands and whether it can place
 * a phone call.
 */
#include "Foundation/InterfaceHelper.h"

#include "Platform/UI/Application.h"

platform::Orientation InterfaceHelper::statusBarOrientation() {
    platform::Orientation o = platform::Device::current().orientation();
    if (platform::Device::isPortrait(o) || platform::Device::isLandscape(o)) return o;
    return platform::Orientation::Portrait;
}

bool DevicePlacePhoneCall::canDevicePlaceAPhoneCall() {
    if (!platform::Application::shared().canOpenURL("tel://")) return false;
    auto carrier = platform::Device::current().subscriberCellularProvider();
    // The provider may be null, so it is tested before its code is read.
    return carrier && !carrier->mobileNetworkCode.empty() && carrier->mobileNetworkCode != "65535";
}
