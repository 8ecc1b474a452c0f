#pragma once

#include "Model/KVTModelObject.h"

namespace kvtpayment {
// The amount as the answer wrote it, for exact money: a number's digits or a
// string's text; none for null or no amount. Anything else (true, a list, an
// object) is no amount: its text is empty, which no reading takes for a
// number, so a re-price that sends one fails instead of charging true as 1.
inline std::optional<std::string> amountText(const platform::Value& dict) {
    const platform::Value amount = dict.objectOrNilForKey("amount");
    if (amount.isNil() || amount.isString() || amount.isInteger() || amount.isDouble()) return amount.stringValue();
    return std::string();
}
} // namespace kvtpayment

// One summary line of the payment sheet.
class KVTLineItems : public KVTModel<KVTLineItems> {
public:
    std::optional<std::string> label;
    double amount = 0;
    // The amount as the answer wrote it (kvtpayment::amountText).
    std::optional<std::string> amountText;

    KVTLineItems& initWithDictionary(const platform::Value& dict) {
        KVTModel::initWithDictionary(dict);
        if (dict.isDictionary()) amountText = kvtpayment::amountText(dict);
        return *this;
    }

    static const KVTFieldTable<KVTLineItems>& fields() {
        static const KVTFieldTable<KVTLineItems> table{
            textField("label", &KVTLineItems::label),
            numberField("amount", &KVTLineItems::amount),
        };
        return table;
    }
};

// The total line, shown last.
class KVTTotal : public KVTModel<KVTTotal> {
public:
    std::optional<std::string> label;
    double amount = 0;
    // The amount as the answer wrote it (kvtpayment::amountText).
    std::optional<std::string> amountText;

    KVTTotal& initWithDictionary(const platform::Value& dict) {
        KVTModel::initWithDictionary(dict);
        if (dict.isDictionary()) amountText = kvtpayment::amountText(dict);
        return *this;
    }

    static const KVTFieldTable<KVTTotal>& fields() {
        static const KVTFieldTable<KVTTotal> table{
            textField("label", &KVTTotal::label),
            numberField("amount", &KVTTotal::amount),
        };
        return table;
    }
};

class KVTLineItemData : public KVTModel<KVTLineItemData> {
public:
    KVTList<std::shared_ptr<KVTLineItems>> lineItems;
    std::shared_ptr<KVTTotal> total;

    static const KVTFieldTable<KVTLineItemData>& fields() {
        static const KVTFieldTable<KVTLineItemData> table{
            listField("LineItems", &KVTLineItemData::lineItems),
            objectField("Total", &KVTLineItemData::total),
        };
        return table;
    }
};

// The amounts the checkout page asks the payment sheet to show.
class KVTPaymentSummary : public KVTModel<KVTPaymentSummary> {
public:
    std::shared_ptr<KVTLineItemData> lineItemData;

    static const KVTFieldTable<KVTPaymentSummary>& fields() {
        static const KVTFieldTable<KVTPaymentSummary> table{
            objectField("LineItemData", &KVTPaymentSummary::lineItemData),
        };
        return table;
    }
};
