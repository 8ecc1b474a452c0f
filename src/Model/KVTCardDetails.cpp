/*
 * Builds the card record from plain values. The token entry picks one of two builders by system
 * version, and the two differ only in which text becomes the payment name.
 */
#include "Model/KVTCardDetails.h"

std::shared_ptr<KVTCardDetails> KVTCardDetails::initWithPKPaymentToken(std::optional<std::string> paymentNetwork,
                                                                       std::optional<std::string> methodDisplayName,
                                                                       std::optional<std::string> instrumentName,
                                                                       std::string_view systemVersion) {
    // Versions compare as numbers because as text "10.2" would sort before "9.0". So "8.4" takes
    // the instrument name, while "9.0" and "10.2" take the display name. The name not chosen is
    // dropped, even when the chosen one is missing.
    if (platform::leadingDouble(systemVersion) < 9.0)
        return initWithPKPaymentIOS8(std::move(paymentNetwork), std::move(instrumentName));
    return initWithPKPaymentIOS9(std::move(paymentNetwork), std::move(methodDisplayName));
}

std::shared_ptr<KVTCardDetails> KVTCardDetails::initWithPKPaymentIOS9(std::optional<std::string> paymentNetwork,
                                                                      std::optional<std::string> methodDisplayName) {
    auto card = std::make_shared<KVTCardDetails>();
    card->network = std::move(paymentNetwork);
    card->paymentName = std::move(methodDisplayName);
    return card;
}

std::shared_ptr<KVTCardDetails> KVTCardDetails::initWithPKPaymentIOS8(std::optional<std::string> paymentNetwork,
                                                                      std::optional<std::string> instrumentName) {
    auto card = std::make_shared<KVTCardDetails>();
    card->network = std::move(paymentNetwork);
    card->paymentName = std::move(instrumentName);
    return card;
}
