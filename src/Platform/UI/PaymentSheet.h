#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/DecimalNumber.h"
#include "Platform/Core/Value.h"
#include "Platform/UI/ViewController.h"

namespace platform {

// ---- Records the payment sheet hands over ------------------------------------

struct PostalAddress {
    std::string street; // lines separated by "\n"
    std::string city, state, postalCode, country, isoCountryCode;
};

struct PersonName {
    std::string givenName, familyName;
};

// A contact picked in the sheet (system 9.0 and later).
struct Contact {
    std::optional<PersonName> name;
    std::optional<PostalAddress> postalAddress;
    std::optional<std::string> phoneNumber;
    std::optional<std::string> emailAddress;
};

// An address-book person record (before system 9.0): lists of e-mails, phone
// numbers and addresses, each address keyed "Street", "City", "State", "ZIP",
// "Country".
struct AddressBookRecord {
    std::optional<std::string> firstName, lastName;
    std::vector<std::string> emails;
    std::vector<std::string> phones;
    std::vector<std::map<std::string, std::string>> addresses;

    // The record the platform makes of a contact.
    static AddressBookRecord fromContact(const Contact& contact);
};

struct PaymentMethod {
    std::optional<std::string> displayName, network;
};

struct PaymentToken {
    Bytes paymentData; // the encrypted payment data, itself JSON
    std::optional<std::string> paymentNetwork;
    std::optional<std::string> paymentInstrumentName;
    PaymentMethod paymentMethod;
    std::optional<std::string> transactionIdentifier;
};

// An authorized payment: contacts on 9.0 and later, address-book records before.
struct Payment {
    PaymentToken token;
    std::optional<Contact> billingContact, shippingContact;
    std::optional<AddressBookRecord> billingAddress, shippingAddress;
};

namespace PaymentNetwork {
inline constexpr const char* Amex = "AmEx";
inline constexpr const char* MasterCard = "MasterCard";
inline constexpr const char* Visa = "Visa";
inline constexpr const char* Discover = "Discover";
} // namespace PaymentNetwork

namespace MerchantCapability {
inline constexpr unsigned ThreeDS = 1, EMV = 2, Credit = 4, Debit = 8;
}

namespace AddressField {
inline constexpr unsigned None = 0, PostalAddress = 1, Phone = 2, Email = 4, Name = 8, All = 15;
}

enum class PaymentAuthorizationStatus {
    Success = 0,
    Failure = 1,
    InvalidBillingPostalAddress = 2,
    InvalidShippingPostalAddress = 3,
    InvalidShippingContact = 4,
};

struct PaymentSummaryItem {
    std::string label;
    DecimalNumber amount;
    bool operator==(const PaymentSummaryItem&) const = default;
};

struct ShippingMethod {
    std::string label, identifier, detail;
    DecimalNumber amount;
};

struct PaymentRequest {
    std::vector<PaymentSummaryItem> paymentSummaryItems;
    std::string merchantIdentifier;
    std::vector<std::string> supportedNetworks;
    unsigned merchantCapabilities = 0;
    std::string countryCode, currencyCode;
    unsigned requiredBillingAddressFields = AddressField::None;
    unsigned requiredShippingAddressFields = AddressField::None;
    std::vector<ShippingMethod> shippingMethods;
};

class PaymentAuthorizationViewController;

using ShippingCompletion = std::function<void(PaymentAuthorizationStatus, std::vector<ShippingMethod>,
                                              std::vector<PaymentSummaryItem>)>;
using AuthorizationCompletion = std::function<void(PaymentAuthorizationStatus)>;

class PaymentAuthorizationViewControllerDelegate {
public:
    virtual ~PaymentAuthorizationViewControllerDelegate() = default;
    virtual void paymentAuthorizationDidAuthorizePayment(PaymentAuthorizationViewController&, const Payment& payment,
                                                         AuthorizationCompletion completion) = 0;
    virtual void paymentAuthorizationDidFinish(PaymentAuthorizationViewController&) = 0;
    // Optional: false when not implemented.
    virtual bool paymentAuthorizationDidSelectShippingContact(PaymentAuthorizationViewController&, const Contact&,
                                                              ShippingCompletion completion) {
        return false;
    }
    virtual bool paymentAuthorizationDidSelectShippingAddress(PaymentAuthorizationViewController&,
                                                              const AddressBookRecord&, ShippingCompletion completion) {
        return false;
    }
};

// The system's payment sheet. It shows the request's items; the shopper
// (the host, here) picks a shipping contact, authorizes or cancels, and the
// delegate answers each step through its completion.
class PaymentAuthorizationViewController : public ViewController {
public:
    // None when the platform refuses the request: payments not possible, no
    // merchant, no items or no network in common.
    static std::shared_ptr<PaymentAuthorizationViewController> initWithPaymentRequest(const PaymentRequest& request);
    static bool canMakePayments();
    static bool canMakePaymentsUsingNetworks(const std::vector<std::string>& networks);

    // Host hooks: whether this device can pay, and with which networks.
    static void setCanMakePayments(bool can);
    static void setAvailableNetworks(std::vector<std::string> networks);
    static void resetHost();

    explicit PaymentAuthorizationViewController(PaymentRequest request);

    void setDelegate(std::weak_ptr<PaymentAuthorizationViewControllerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<PaymentAuthorizationViewControllerDelegate> delegate() const { return delegate_.lock(); }
    const PaymentRequest& request() const { return request_; }
    // The items shown now (the request's, then what shipping answers bring).
    const std::vector<PaymentSummaryItem>& summaryItems() const { return items_; }
    std::optional<PaymentAuthorizationStatus> lastStatus() const { return lastStatus_; }
    // Whether the sheet waits for the delegate's completion.
    bool isWaiting() const { return waiting_; }
    // Whether the last shipping pick was refused or failed: the sheet then
    // takes no payment until a later pick is accepted.
    bool shippingRefused() const { return shippingRefused_; }
    bool isFinished() const { return finished_; }
    // The shipping contact last picked on the sheet, none before the first
    // pick (a refused one included: it is what the sheet shows).
    const std::optional<Contact>& shippingContact() const { return shippingContact_; }

    // The shopper picks a shipping contact. On a system below 9.0 the
    // delegate hears it as an address-book record. False while waiting.
    bool simulateSelectShippingContact(const Contact& contact);
    // The shopper authorizes with this payment (its records are made from
    // its contacts on a system below 9.0). False while waiting, and after a
    // shipping pick that was refused or failed until another one succeeds.
    bool simulateAuthorize(Payment payment);
    // The shopper closes the sheet (cancel, or done after a success).
    bool simulateFinish();

    std::string screenNameForDump() const override;

private:
    PaymentRequest request_;
    std::vector<PaymentSummaryItem> items_;
    std::weak_ptr<PaymentAuthorizationViewControllerDelegate> delegate_;
    std::optional<PaymentAuthorizationStatus> lastStatus_;
    bool waiting_ = false;
    bool finished_ = false;
    bool shippingRefused_ = false;
    std::optional<Contact> shippingContact_;
};

const char* paymentStatusName(PaymentAuthorizationStatus status);

} // namespace platform
