#pragma once

#include "Platform/Core/Device.h"

class InterfaceHelper {
public:
    InterfaceHelper() = delete;
    // The interface orientation. The headless screen turns with the device in
    // portrait and landscape and stays upright otherwise, as its bounds do.
    static platform::Orientation statusBarOrientation();
};

class DevicePlacePhoneCall {
public:
    DevicePlacePhoneCall() = delete;
    // "tel://" opens and the SIM's provider reports a real mobile network
    // code (not empty, not "65535", which a device without service reports).
    static bool canDevicePlaceAPhoneCall();
};
