#pragma once

#include <string_view>

#include "Model/KVTModelObject.h"

// The card of an authorised payment, sent to the site as its representation.
// Built from what the payment sheet reports, not from an answer dictionary.
class KVTCardDetails : public KVTModel<KVTCardDetails> {
public:
    std::optional<std::string> network;
    std::optional<std::string> paymentName;

    // The token's payment network, and the card's name: the payment method's
    // display name on system 9.0 and later, the instrument name before.
    static std::shared_ptr<KVTCardDetails> initWithPKPaymentToken(std::optional<std::string> paymentNetwork,
                                                                  std::optional<std::string> methodDisplayName,
                                                                  std::optional<std::string> instrumentName,
                                                                  std::string_view systemVersion);
    static std::shared_ptr<KVTCardDetails> initWithPKPaymentIOS9(std::optional<std::string> paymentNetwork,
                                                                 std::optional<std::string> methodDisplayName);
    static std::shared_ptr<KVTCardDetails> initWithPKPaymentIOS8(std::optional<std::string> paymentNetwork,
                                                                 std::optional<std::string> instrumentName);

    static const KVTFieldTable<KVTCardDetails>& fields() {
        static const KVTFieldTable<KVTCardDetails> table{
            textField("Network", &KVTCardDetails::network).only(KVTRepresent | KVTArchive | KVTCopy),
            textField("PaymentName", &KVTCardDetails::paymentName).only(KVTRepresent | KVTArchive | KVTCopy),
        };
        return table;
    }
};
