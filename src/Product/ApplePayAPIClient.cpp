/*
 * Converts the payment sheet's addresses and payments into API server records, posts them and
 * reports back through completions. Both address calls build a KVTAddress and meet in postAddress,
 * which turns the answer into summary items or a failure. The final call posts a KVTApplePay
 * record and hands on the raw answer. The callbacks capture the completion and not the client, so
 * the client need not outlive its request.
 */
#include "Product/ApplePayAPIClient.h"

#include "Foundation/KVTNetworkingManager.h"
#include "Platform/Core/Console.h"
#include "Product/KVTAddress.h"
#include "Product/PaymentSheetManager.h"

// A non-empty completion runs once per answer, with items only when the status is Success.
void ApplePayAPIClient::postAddress(const platform::Value& address, ItemsCompletion completion) const {
    KVTNetworkingManager::postWithJSON(
        "api/applepay-change-shipping", address,
        [completion](const std::optional<KVTURLResponse>&, const platform::Value& answer, const std::optional<KVTError>& error) {
            if (!completion) return;
            // Without a new price for the address the sheet must not keep the
            // old one: the shopper would approve an amount never quoted for it.
            if (error) {
                completion({platform::PaymentAuthorizationStatus::Failure, {}});
                return;
            }
            // The reader gives an empty result for an answer it can't price, and that ends as a
            // Failure just like a failed request.
            auto items = PaymentSheetManager().createKVTPaymentSummaryWithJSON(answer);
            if (!items) {
                platform::Console::log("Error - Unable to read the shipping summary");
                completion({platform::PaymentAuthorizationStatus::Failure, {}});
                return;
            }
            completion({platform::PaymentAuthorizationStatus::Success, std::move(*items)});
        });
}

void ApplePayAPIClient::fetchTaxForAddressIOS8(const platform::AddressBookRecord& record, ItemsCompletion completion) const {
    postAddress(KVTAddress::initWithABRecord(record)->dictionaryRepresentation(), std::move(completion));
}

void ApplePayAPIClient::fetchTaxForAddress(const platform::Contact& contact, ItemsCompletion completion) const {
    postAddress(KVTAddress::initWithPKContact(contact)->dictionaryRepresentation(), std::move(completion));
}

// The payment is passed by address but read in full during this call, so no pointer to it remains
// in the returned value.
platform::Value ApplePayAPIClient::parametersForPaymentToken(const platform::Payment& payment) const {
    return KVTApplePay::initWithPKPayment(&payment)->dictionaryRepresentation();
}

void ApplePayAPIClient::applePayComplete(const platform::Payment& payment, AnswerCompletion completion) const {
    KVTNetworkingManager::postWithJSON(
        "api/applepay-complete", parametersForPaymentToken(payment),
        [completion](const std::optional<KVTURLResponse>&, const platform::Value& answer, const std::optional<KVTError>& error) {
            if (completion) completion(error ? platform::Value() : answer);
        });
}
