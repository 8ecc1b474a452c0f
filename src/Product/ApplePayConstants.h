#pragma once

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
    static bool isApplePayAllowed();
    // The merchant identifier registered for the app (configuration
    // "payments.merchantIdentifier").
    static std::string merchantId();
    static std::string countryCode() { return "US"; }
    static std::string currencyCode() { return "USD"; }
    // 3-D Secure.
    static unsigned capability() { return 1; }
    // Postal address, phone, e-mail and name.
    static unsigned requiredBilling() { return 15; }
    // Postal address, phone and e-mail.
    static unsigned requiredShipping() { return 7; }

    // At start-up: every request advertises "ApplePay" while the sheet can
    // pay; the configuration's "payments.deviceCanPay" says whether this
    // device's sheet can.
    static void installPaymentHook();
};
