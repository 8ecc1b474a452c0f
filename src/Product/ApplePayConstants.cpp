#include "Product/ApplePayConstants.h"

#include <mutex>

#include "Foundation/UIDevice+Info.h"

namespace {

std::mutex& checkMutex() {
    static std::mutex m;
    return m;
}

std::function<bool(const std::vector<std::string>&)>& checkSlot() {
    static std::function<bool(const std::vector<std::string>&)> check;
    return check;
}

} // namespace

std::vector<std::string> ApplePayConstants::supportedNetwork() {
    std::vector<std::string> networks{"Amex", "MasterCard", "Visa"};
    if (UIDevice::iOSVersion() >= 9.0) networks.push_back("Discover");
    return networks;
}

bool ApplePayConstants::isApplePayAllowed() {
    std::function<bool(const std::vector<std::string>&)> check;
    {
        std::lock_guard<std::mutex> lock(checkMutex());
        check = checkSlot();
    }
    return check ? check(supportedNetwork()) : false;
}

void ApplePayConstants::setPaymentAbilityCheck(std::function<bool(const std::vector<std::string>&)> check) {
    std::lock_guard<std::mutex> lock(checkMutex());
    checkSlot() = std::move(check);
}
