#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Model/KVTCardDetails.h"
#include "Model/KVTModelObject.h"
#include "Platform/UI/PaymentSheet.h"

// One address picked in the payment sheet, with the name, phone and e-mail
// that came with it, as the API server's address record. Unset fields are
// left out of the record; "MakeDefault" is always there.
class KVTAddress : public KVTModel<KVTAddress> {
public:
    bool makeDefault = false;
    std::optional<std::string> phoneNumber, email, state, zipCode, firstName, type, lastName, addressLine1,
        addressLine2, city, country;

    // From an address-book record (systems before 9.0).
    static std::shared_ptr<KVTAddress> initWithABRecord(const platform::AddressBookRecord& record);
    // From a contact (9.0 and later).
    static std::shared_ptr<KVTAddress> initWithPKContact(const platform::Contact& contact);

    // A United States address with street, city, state and ZIP code.
    bool hasValidBillingAddress() const;
    // A United States address with city, state and ZIP code.
    bool hasValidShippingAddress() const;
    // First and last name.
    bool hasValidName() const;

    static const KVTFieldTable<KVTAddress>& fields();
};

// The authorized payment as the API server's payment record.
class KVTApplePay : public KVTModel<KVTApplePay> {
public:
    std::shared_ptr<KVTAddress> billingAddress;
    std::optional<std::string> deviceToken;
    platform::Value paymentData; // the token's data, parsed
    std::shared_ptr<KVTAddress> shippingAddress;
    std::shared_ptr<KVTCardDetails> cardDetails;
    std::optional<std::string> emailAddress;

    // For no payment, an empty record.
    static std::shared_ptr<KVTApplePay> initWithPKPayment(const platform::Payment* payment);

    static const KVTFieldTable<KVTApplePay>& fields();
};

// The address checks the payment sheet's callbacks ask for.
class AddressManager {
public:
    bool hasValidShippingAddressWithPKContact(const platform::Contact& contact) const;
    bool hasValidShippingAddressWithABRecord(const platform::AddressBookRecord& record) const;
    // Billing test and name test on the payment's billing contact.
    bool hasValidBillingAddress(const platform::Payment& payment) const;
    // Shipping test and name test on the payment's shipping contact.
    bool hasValidShippingAddressAfterTouchId(const platform::Payment& payment) const;
};

// The billing or shipping address of a payment, as the system version hands it over.
std::shared_ptr<KVTAddress> paymentAddress(const platform::Payment& payment, bool billing);
