#pragma once

#include "Model/KVTModelObject.h"

// One summary line of the payment sheet.
class KVTLineItems : public KVTModel<KVTLineItems> {
public:
    std::optional<std::string> label;
    double amount = 0;
    // The amount as the answer wrote it, for exact money.
    std::optional<std::string> amountText;

    KVTLineItems& initWithDictionary(const platform::Value& dict) {
        KVTModel::initWithDictionary(dict);
        if (dict.isDictionary()) amountText = dict.objectOrNilForKey("amount").stringValue();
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
    // The amount as the answer wrote it, for exact money.
    std::optional<std::string> amountText;

    KVTTotal& initWithDictionary(const platform::Value& dict) {
        KVTModel::initWithDictionary(dict);
        if (dict.isDictionary()) amountText = dict.objectOrNilForKey("amount").stringValue();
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
