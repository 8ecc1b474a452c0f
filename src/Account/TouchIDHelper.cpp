/*
 * Wraps the fingerprint prompt and keeps two stored flags about it. At launch touchIDCheck() runs
 * the device test through getTouchIDStatus(), which also posts the result, and then updates the
 * flags. Afterwards touchIDSupported() and touchIDEnabled() read only the stored values and do not
 * ask the device again.
 */
#include "Account/TouchIDHelper.h"

#include <mutex>

#include "Platform/Core/Localization.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Security/Biometrics.h"

namespace {

constexpr const char* kAvailableKey = "TouchIDAvailable";
constexpr const char* kEnabledKey = "TouchIDEnabled";

// A local static is built on first use, so the lock exists even if it is needed during another
// file's static initialisation.
std::mutex& testMutex() {
    static std::mutex m;
    return m;
}

std::function<bool()>& testSlot() {
    static std::function<bool()> test;
    return test;
}

void evaluate(const std::string& fallbackTitle, std::function<void(const std::string&)> result) {
    using platform::Localization;
    platform::Biometrics::shared().evaluatePolicy(
        Localization::localizedString("UNLOCK_ACCESS_TO_LOCKED_FATURE"),
        [result = std::move(result)](bool success, platform::BiometricError) {
            std::string text = Localization::localizedString(success ? "EVALUATE_POLICY_SUCCESS"
                                                                     : "EVALUATE_POLICY_WITH_ERROR");
            // The callback and text are captured by copy because the posted task runs after this
            // reply handler may have returned.
            if (result) platform::RunLoop::main().post([result, text] { result(text); });
        },
        fallbackTitle);
}

} // namespace

bool TouchIDHelper::touchIDEnabled() { return platform::UserDefaults::standard().boolValue(kEnabledKey); }

void TouchIDHelper::evaluatePolicy(std::function<void(const std::string&)> result) { evaluate({}, std::move(result)); }

void TouchIDHelper::evaluatePolicy2(std::function<void(const std::string&)> result) {
    evaluate(platform::Localization::localizedString("TOUCH_ID_FALLBACK"), std::move(result));
}

void TouchIDHelper::setDeviceTest(std::function<bool()> test) {
    std::lock_guard<std::mutex> lock(testMutex());
    testSlot() = std::move(test);
}

bool TouchIDHelper::isDeviceTouchIdSetup() {
    // The test is copied under the lock and run outside it; a test that called setDeviceTest()
    // would otherwise deadlock.
    std::function<bool()> test;
    {
        std::lock_guard<std::mutex> lock(testMutex());
        test = testSlot();
    }
    return test ? test() : platform::Biometrics::shared().canEvaluatePolicy();
}

bool TouchIDHelper::getTouchIDStatus() {
    bool status = isDeviceTouchIdSetup();
    platform::UserDefaults::standard().synchronize();
    platform::Value info = platform::Value::dictionary();
    info.setObject(kAvailableKey, platform::Value(status));
    // touchIDCheck() has not updated the stored flag at this point, so observers should take the
    // value from the info dictionary.
    platform::NotificationCenter::defaultCenter().post(kAvailableKey, platform::Value(), info);
    return status;
}

void TouchIDHelper::touchIDCheck() {
    auto& defaults = platform::UserDefaults::standard();
    if (getTouchIDStatus()) {
        defaults.set(kAvailableKey, platform::Value(true));
    } else {
        if (defaults.boolValue(kAvailableKey)) defaults.remove(kAvailableKey);
        if (defaults.boolValue(kEnabledKey)) defaults.remove(kEnabledKey);
    }
    defaults.synchronize();
}

bool TouchIDHelper::touchIDSupported() { return platform::UserDefaults::standard().boolValue(kAvailableKey); }
