#pragma once

#include <functional>
#include <string>

// What the app remembers of the device's fingerprint reader at start-up.
class TouchIDHelper {
public:

    // At every launch: records in "TouchIDAvailable" whether the device has
    // Touch ID set up; without it, also forgets "TouchIDEnabled".
    static void touchIDCheck();
    // The recorded "TouchIDAvailable".
    static bool touchIDSupported();
    // Runs the device test, posts "TouchIDAvailable" with the result and returns it.
    static bool getTouchIDStatus();

    // The stored "TouchIDEnabled"; NO when absent.
    static bool touchIDEnabled();

    // A fingerprint check whose reply only makes a result text, handed to
    // `result` on the main loop when given. The second also names the
    // prompt's password button.
    void evaluatePolicy(std::function<void(const std::string&)> result = {});
    void evaluatePolicy2(std::function<void(const std::string&)> result = {});

    // The device test (biometric policy with an enrolled finger and a
    // passcode): the platform's fingerprint reader unless a test replaces it.
    static void setDeviceTest(std::function<bool()> test);
    static bool isDeviceTouchIdSetup();
};
