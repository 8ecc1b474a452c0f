/*
 * Answers each question from the current device's properties at the time of the call, caching
 * nothing; only the orientation comes from the interface helper, so it follows the screen layout.
 */
#include "Foundation/UIDevice+Info.h"

#include "Foundation/InterfaceHelper.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/Value.h"

bool UIDevice::isIPad() { return platform::Device::current().idiom() == platform::Idiom::Tablet; }

bool UIDevice::isIPhone() { return platform::Device::current().idiom() == platform::Idiom::Phone; }

double UIDevice::iOSVersion() { return platform::leadingDouble(platform::Device::current().systemVersion()); }

bool UIDevice::isPortrait() { return platform::Device::isPortrait(InterfaceHelper::statusBarOrientation()); }

bool UIDevice::hasRetinaDisplay() { return platform::Device::current().scale() == 2.0; }
