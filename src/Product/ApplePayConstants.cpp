/*
 * Decides which card networks the payment sheet accepts and connects that decision to the
 * networking layer. The device test asks the sheet about the list built here.
 */
#include "Product/ApplePayConstants.h"

#include "Foundation/KVTNetworkingManager.h"
#include "Foundation/UIDevice+Info.h"
#include "Platform/Core/Configuration.h"
#include "Platform/UI/PaymentSheet.h"

std::vector<std::string> ApplePayConstants::supportedNetwork() {
    std::vector<std::string> networks{platform::PaymentNetwork::Amex, platform::PaymentNetwork::MasterCard,
                                      platform::PaymentNetwork::Visa};
    // System 8.4 gets three networks, 9.0 gets four.
    if (UIDevice::iOSVersion() >= 9.0) networks.push_back(platform::PaymentNetwork::Discover);
    return networks;
}

bool ApplePayConstants::isApplePayAllowed() {
    return platform::PaymentAuthorizationViewController::canMakePaymentsUsingNetworks(supportedNetwork());
}

std::string ApplePayConstants::merchantId() {
    return platform::Configuration::shared().string("payments.merchantIdentifier");
}

void ApplePayConstants::installPaymentHook() {
    auto& config = platform::Configuration::shared();
    // Without this key the sheet keeps its own setting.
    if (!config.value("payments.deviceCanPay").isNil())
        platform::PaymentAuthorizationViewController::setCanMakePayments(config.boolean("payments.deviceCanPay"));
    // Installs the test itself, not its present result, so it is evaluated anew whenever it is
    // called.
    KVTNetworkingManager::setApplePayAllowedCheck([] { return isApplePayAllowed(); });
}
