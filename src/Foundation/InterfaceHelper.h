#pragma once

#include "Platform/Core/Device.h"

class InterfaceHelper {
public:
    InterfaceHelper() = delete;
    // The interface orientation. The headless screen turns with the device in
    // portrait and landscape and stays upright otherwise, as its bounds do.
    static platform::Orientation statusBarOrientation();
};
