#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "Platform/Core/Value.h"
#include "Platform/UI/PaymentSheet.h"

// The API server's two payment calls.
class ApplePayAPIClient {
public:
    // What a re-pricing gives the sheet: the items, or a failure (no items)
    // when the request failed or its answer holds no chargeable summary.
    struct Repricing {
        platform::PaymentAuthorizationStatus status = platform::PaymentAuthorizationStatus::Success;
        std::vector<platform::PaymentSummaryItem> items;
    };
    using ItemsCompletion = std::function<void(Repricing)>;
    // The answer, or nil when the request failed.
    using AnswerCompletion = std::function<void(const platform::Value&)>;

    // POSTs the picked address; the completion gets the re-pricing.
    void fetchTaxForAddressIOS8(const platform::AddressBookRecord& record, ItemsCompletion completion) const;
    void fetchTaxForAddress(const platform::Contact& contact, ItemsCompletion completion) const;
    // POSTs the payment record.
    void applePayComplete(const platform::Payment& payment, AnswerCompletion completion) const;
    platform::Value parametersForPaymentToken(const platform::Payment& payment) const;

private:
    void postAddress(const platform::Value& address, ItemsCompletion completion) const;
};
