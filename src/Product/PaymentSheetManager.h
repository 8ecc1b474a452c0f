#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Model/KVTPaymentSummary.h"
#include "Platform/UI/PaymentSheet.h"

// Turns the checkout page's payment summary into the payment sheet's request.
class PaymentSheetManager {
public:
    // The request for the "ApplePay" command's arguments; none when they hold no summary.
    std::optional<platform::PaymentRequest> paymentRequest(const std::vector<std::string>& arguments) const;
    // The summary in the second argument; none when it is missing or not JSON.
    std::shared_ptr<KVTPaymentSummary> createKVTPaymentSummaryWithGapArguments(const std::vector<std::string>& arguments) const;
    // The items of a change-shipping answer; none when it holds no usable
    // summary: no readable total, a total below one cent, a negative amount,
    // or an amount that does not fit 18 digits (a line without an amount reads 0).
    std::optional<std::vector<platform::PaymentSummaryItem>> createKVTPaymentSummaryWithJSON(const platform::Value& json) const;
    // One item per line, in order, then the total.
    std::vector<platform::PaymentSummaryItem> createPKPaymentSummaryItems(const KVTPaymentSummary& summary) const;
    platform::PaymentSummaryItem paymentSummaryItemWithLabel(const std::optional<std::string>& label,
                                                             const platform::DecimalNumber& amount) const;
    // The exact amount of a line: its text as written, zero when absent.
    static platform::DecimalNumber amountOf(const std::optional<std::string>& amountText);
};
