/*
 * Turns a payment summary into the item list of an Apple Pay sheet, by two routes. paymentRequest
 * starts from argument strings, parses the second into a summary and adds the merchant settings to
 * its items. createKVTPaymentSummaryWithJSON starts from a parsed tree and gives no list at all
 * when an amount in it cannot be charged. Both put the total last, because the sheet shows its
 * last item as the grand total.
 */
#include "Product/PaymentSheetManager.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>

#include "Foundation/KVTJSON.h"
#include "Platform/Core/Console.h"
#include "Product/ApplePayConstants.h"

namespace {

// Whether the text is one JSON scalar (a fragment that is no object).
bool isJsonScalar(const std::string& text) {
    auto start = text.find_first_not_of(" \t\r\n");
    // Blank text, objects and arrays are answered without parsing.
    if (start == std::string::npos || text[start] == '{' || text[start] == '[') return false;
    // The false turns exceptions off, so bad text comes back as a discarded value: "null" or "12"
    // pass, "abc" does not.
    return !nlohmann::json::parse(text, nullptr, false).is_discarded();
}

} // namespace

// Null stands for each failure: fewer than two arguments, text that does not parse, or an
// exception on the way. The first argument is not read.
std::shared_ptr<KVTPaymentSummary> PaymentSheetManager::createKVTPaymentSummaryWithGapArguments(
    const std::vector<std::string>& arguments) const {
    if (arguments.size() < 2) return nullptr;
    try {
        const std::string& text = arguments[1];
        // Scalars as their literal text, so amounts stay exact.
        platform::Value tree = KVTJSONValue(text);
        // A nil tree alone does not prove bad text, since the scalar "null" is valid JSON; such
        // text goes on to the model.
        if (tree.isNil() && !isJsonScalar(text)) {
            platform::Console::log("Error - Unable to parse the gap arguments");
            return nullptr;
        }
        return KVTPaymentSummary::modelObjectWithDictionary(tree);
    } catch (const std::exception&) {
        platform::Console::log("Error - Catch Block Unable to parse the gap arguments");
        return nullptr;
    }
}

// An absent amount gives a default DecimalNumber. No sign or range is checked here, unlike in
// chargeableAmount.
platform::DecimalNumber PaymentSheetManager::amountOf(const std::optional<std::string>& amountText) {
    return amountText ? platform::DecimalNumber::leading(*amountText) : platform::DecimalNumber();
}

platform::PaymentSummaryItem PaymentSheetManager::paymentSummaryItemWithLabel(const std::optional<std::string>& label,
                                                                              const platform::DecimalNumber& amount) const {
    return platform::PaymentSummaryItem{label.value_or(""), amount};
}

// Null lines are skipped, but a total item is added in every case; without line item data the list
// is that one item, with an empty label and a default amount.
std::vector<platform::PaymentSummaryItem> PaymentSheetManager::createPKPaymentSummaryItems(
    const KVTPaymentSummary& summary) const {
    std::vector<platform::PaymentSummaryItem> items;
    const auto& data = summary.lineItemData;
    if (data)
        for (const auto& line : data->lineItems)
            if (line) items.push_back(paymentSummaryItemWithLabel(line->label, amountOf(line->amountText)));
    auto total = data ? data->total : nullptr;
    items.push_back(paymentSummaryItemWithLabel(total ? total->label : std::nullopt,
                                                total ? amountOf(total->amountText) : platform::DecimalNumber()));
    return items;
}

namespace {

// Any 18-digit number fits in 64 bits, and so does 10 to the power 18, the largest value the loop
// in isChargeableTotal can reach.
constexpr int kMaxAmountDigits = 18;

// An amount the sheet can charge: written as a plain number (blanks around
// it allowed), not negative, and within 18 digits before and after the point.
std::optional<platform::DecimalNumber> chargeableAmount(const std::string& text) {
    auto start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) return std::nullopt;
    auto end = text.find_last_not_of(" \t\r\n");
    auto amount = platform::DecimalNumber::parse(std::string_view(text).substr(start, end + 1 - start));
    // Negative amounts leave here, so the digit count below never includes a minus sign.
    if (!amount || amount->mantissa() < 0) return std::nullopt;
    int digits = static_cast<int>(std::to_string(amount->mantissa()).size());
    // A positive exponent adds digits before the point, a negative one moves them behind it.
    // Mantissa 1250 with exponent -2 gives 2 whole and 2 fraction digits; 5 with exponent 3 gives
    // 4 and 0; 5 with exponent -3 gives 0 and 3.
    int whole = std::max(0, digits + amount->exponent());
    int fraction = std::max(0, -amount->exponent());
    if (whole + fraction > kMaxAmountDigits) return std::nullopt;
    return amount;
}

// A total the shopper can be charged: at least one cent (the sheet shows a
// smaller one as $0.00).
bool isChargeableTotal(const platform::DecimalNumber& total) {
    if (total.mantissa() <= 0) return false;
    // A positive mantissa with at most two decimals is worth 0.01 or more.
    if (total.exponent() >= -2) return true;
    // One cent is written at the total's own scale and compared as an integer, without rounding.
    // For 0.005, as 5 with exponent -3, shift is 1 and cent is 10, so it is refused; 10 with the
    // same exponent passes.
    const int shift = -2 - total.exponent();
    if (shift > kMaxAmountDigits) return false;
    std::int64_t cent = 1;
    for (int i = 0; i < shift; ++i) cent *= 10;
    return total.mantissa() >= cent;
}

} // namespace

std::optional<std::vector<platform::PaymentSummaryItem>> PaymentSheetManager::createKVTPaymentSummaryWithJSON(
    const platform::Value& json) const {
    auto summary = KVTPaymentSummary::modelObjectWithDictionary(json);
    const auto& data = summary->lineItemData;
    const auto total = data ? data->total : nullptr;
    std::optional<platform::DecimalNumber> totalAmount;
    if (total && total->amountText) totalAmount = chargeableAmount(*total->amountText);
    // Passing this test also proves that data and total are not null, which the code below relies
    // on.
    if (!totalAmount || !isChargeableTotal(*totalAmount)) return std::nullopt;
    std::vector<platform::PaymentSummaryItem> items;
    for (const auto& line : data->lineItems) {
        if (!line) continue;
        // A line with no amount text keeps this default and stays in the list; text that cannot be
        // charged refuses the whole list.
        platform::DecimalNumber amount;
        if (line->amountText) {
            auto checked = chargeableAmount(*line->amountText);
            if (!checked) return std::nullopt;
            amount = *checked;
        }
        items.push_back(paymentSummaryItemWithLabel(line->label, amount));
    }
    items.push_back(paymentSummaryItemWithLabel(total->label, *totalAmount));
    return items;
}

// Only the items come from the arguments; merchant, networks, country, currency and required
// address fields come from ApplePayConstants. Gives nullopt when the summary cannot be read.
std::optional<platform::PaymentRequest> PaymentSheetManager::paymentRequest(const std::vector<std::string>& arguments) const {
    auto summary = createKVTPaymentSummaryWithGapArguments(arguments);
    if (!summary) return std::nullopt;
    platform::PaymentRequest request;
    request.paymentSummaryItems = createPKPaymentSummaryItems(*summary);
    request.merchantIdentifier = ApplePayConstants::merchantId();
    request.supportedNetworks = ApplePayConstants::supportedNetwork();
    request.merchantCapabilities = ApplePayConstants::capability();
    request.countryCode = ApplePayConstants::countryCode();
    request.currencyCode = ApplePayConstants::currencyCode();
    request.requiredBillingAddressFields = ApplePayConstants::requiredBilling();
    request.requiredShippingAddressFields = ApplePayConstants::requiredShipping();
    return request;
}
