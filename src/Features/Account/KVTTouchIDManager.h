#pragma once

#include <functional>

#include "Platform/Security/Biometrics.h"

// Wraps the device's fingerprint check; both outcomes arrive later on the
// main run loop, never inside the call.
class KVTTouchIDManager {
public:
    using Failure = std::function<void(platform::BiometricError)>;

    void authenticateUserWithSuccess(std::function<void()> success, Failure failure);
    // The biometric policy can be evaluated: a reader, an enrolled finger, a passcode.
    static bool isDeviceTouchIdSetup();
};

// The console line for a failed fingerprint check.
const char* touchIDFailureLine(platform::BiometricError error);
