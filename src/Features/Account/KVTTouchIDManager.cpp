/*
 * Runs the fingerprint check and reports the result through one of two blocks. The device is
 * tested first; if it can't do the check, the failure block gets the reason by the same main-loop
 * route a real reply takes. The blocks hold all that is needed, so the manager object may be gone
 * before the answer comes.
 */
#include "Features/Account/KVTTouchIDManager.h"

#include "Account/TouchIDHelper.h"
#include "Platform/Core/RunLoop.h"

void KVTTouchIDManager::authenticateUserWithSuccess(std::function<void()> success, Failure failure) {
    // The reply comes on a worker thread; the blocks go on to the main loop by
    // move, so that what they hold is let go of there.
    auto onMain = [success, failure](bool ok, platform::BiometricError error) mutable {
        // The blocks are moved out of the lambda here, so it is good for a single call.
        platform::RunLoop::main().post([success = std::move(success), failure = std::move(failure), ok, error] {
            if (ok) {
                if (success) success();
            } else if (failure) {
                failure(error);
            }
        });
    };
    if (!isDeviceTouchIdSetup()) {
        // This value stands if the query below gives no reason of its own. A more exact one, such
        // as NotEnrolled, replaces it and reaches the failure block.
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
    // Takes in the errors not listed, NotAvailable among them.
    default: return "Authentication failed";
    }
}
