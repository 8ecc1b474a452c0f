#pragma once

#include <functional>
#include <string>
#include <vector>

// The fixed payment settings of the web checkout's native payment sheet and
// the test whether this device can pay with them.
class ApplePayConstants {
public:
    ApplePayConstants() = delete;

    // Amex, MasterCard and Visa; Discover too from system version 9.0 on.
    static std::vector<std::string> supportedNetwork();
    // Whether the payment sheet can pay with one of the supported networks.
    // No side effect; never fails.
    static bool isApplePayAllowed();

    // How the platform answers "can make payments using these networks"; this
    // platform has no payment sheet, so without one nothing can be paid.
    static void setPaymentAbilityCheck(std::function<bool(const std::vector<std::string>&)> check);
};
