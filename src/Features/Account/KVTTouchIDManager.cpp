#include "Features/Account/KVTTouchIDManager.h"

#include "Account/TouchIDHelper.h"
#include "Platform/Core/RunLoop.h"

void KVTTouchIDManager::authenticateUserWithSuccess(std::function<void()> success, Failure failure) {
    auto onMain = [success, failure](bool ok, platform::BiometricError error) {
        platform::RunLoop::main().post([success, failure, ok, error] {
            if (ok) {
                if (success) success();
            } else if (failure) {
                failure(error);
            }
        });
    };
    if (!isDeviceTouchIdSetup()) {
        platform::BiometricError error = platform::BiometricError::NotAvailable;
        platform::Biometrics::shared().canEvaluatePolicy(&error);
        onMain(false, error);
        return;
    }
    platform::Biometrics::shared().evaluatePolicy("Sign in using your fingerprint", onMain);
}

bool KVTTouchIDManager::isDeviceTouchIdSetup() { return TouchIDHelper::isDeviceTouchIdSetup(); }

const char* touchIDFailureLine(platform::BiometricError error) {
    switch (error) {
    case platform::BiometricError::UserCancel: return "Authentication cancelled by the user";
    case platform::BiometricError::UserFallback: return "User wants to use a password";
    case platform::BiometricError::SystemCancel: return "Authentication cancelled by the system";
    case platform::BiometricError::PasscodeNotSet: return "Passcode not set";
    case platform::BiometricError::NotEnrolled: return "TouchID not enrolled";
    default: return "Authentication failed";
    }
}
