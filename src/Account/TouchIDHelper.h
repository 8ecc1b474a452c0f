#pragma once

#include <functional>

// What the app remembers of the device's fingerprint reader at start-up.
class TouchIDHelper {
public:
    TouchIDHelper() = delete;

    // At every launch: records in "TouchIDAvailable" whether the device has
    // Touch ID set up; without it, also forgets "TouchIDEnabled".
    static void touchIDCheck();
    // The recorded "TouchIDAvailable".
    static bool touchIDSupported();
    // Runs the device test, posts "TouchIDAvailable" with the result and returns it.
    static bool getTouchIDStatus();

    // The device test (biometric policy with an enrolled finger and a
    // passcode): the platform's fingerprint reader unless a test replaces it.
    static void setDeviceTest(std::function<bool()> test);
    static bool isDeviceTouchIdSetup();
};
