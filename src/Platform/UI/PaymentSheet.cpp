/*
 * Runs a payment sheet as a small state machine: the host plays the shopper, and the delegate
 * answers each step through a completion. Whether paying is possible comes from one process-wide
 * record behind a mutex, which the factory consults before it builds a sheet. A shipping pick or
 * an authorization raises waiting_ and its completion lowers it; meanwhile further picks and
 * payments are turned away, but finishing is still allowed and is final. The dump at the end
 * renders the current items and state as text.
 */
#include "Platform/UI/PaymentSheet.h"

#include <algorithm>
#include <mutex>

#include "Platform/Core/Device.h"

namespace platform {

namespace {

// Shared by all sheets in the process. canPay starts false, so the factory returns nullptr until
// setCanMakePayments(true) has been called.
struct Host {
    std::mutex mutex;
    bool canPay = false;
    std::vector<std::string> networks{PaymentNetwork::Amex, PaymentNetwork::MasterCard, PaymentNetwork::Visa,
                                      PaymentNetwork::Discover};
};

// Hands out the record without locking it; callers take the mutex before they touch its fields.
Host& host() {
    static Host h;
    return h;
}

// Compares as a number, since as text "10.2" would sort before "9.0". strtod stops at the second
// dot, so "8.4.1" reads as 8.4.
bool belowSystem9() { return std::strtod(Device::current().systemVersion().c_str(), nullptr) < 9.0; }

} // namespace

// Parts the contact lacks stay unset, and each list gets at most one entry. An address whose
// fields are all empty still adds an empty map, and isoCountryCode is not carried over.
AddressBookRecord AddressBookRecord::fromContact(const Contact& contact) {
    AddressBookRecord r;
    if (contact.name) {
        r.firstName = contact.name->givenName;
        r.lastName = contact.name->familyName;
    }
    if (contact.emailAddress) r.emails.push_back(*contact.emailAddress);
    if (contact.phoneNumber) r.phones.push_back(*contact.phoneNumber);
    if (contact.postalAddress) {
        const auto& a = *contact.postalAddress;
        std::map<std::string, std::string> entry;
        if (!a.street.empty()) entry["Street"] = a.street;
        if (!a.city.empty()) entry["City"] = a.city;
        if (!a.state.empty()) entry["State"] = a.state;
        if (!a.postalCode.empty()) entry["ZIP"] = a.postalCode;
        if (!a.country.empty()) entry["Country"] = a.country;
        r.addresses.push_back(entry);
    }
    return r;
}

bool PaymentAuthorizationViewController::canMakePayments() {
    std::lock_guard<std::mutex> lock(host().mutex);
    return host().canPay;
}

bool PaymentAuthorizationViewController::canMakePaymentsUsingNetworks(const std::vector<std::string>& networks) {
    std::lock_guard<std::mutex> lock(host().mutex);
    // Reads the flag directly: canMakePayments() would lock the same non-recursive mutex again.
    if (!host().canPay) return false;
    // One exact match is enough, and an empty list matches nothing.
    for (const auto& n : networks)
        if (std::find(host().networks.begin(), host().networks.end(), n) != host().networks.end()) return true;
    return false;
}

void PaymentAuthorizationViewController::setCanMakePayments(bool can) {
    std::lock_guard<std::mutex> lock(host().mutex);
    host().canPay = can;
}

void PaymentAuthorizationViewController::setAvailableNetworks(std::vector<std::string> networks) {
    std::lock_guard<std::mutex> lock(host().mutex);
    host().networks = std::move(networks);
}

void PaymentAuthorizationViewController::resetHost() {
    // Each setter locks for itself, so this method must not hold the mutex around them.
    setCanMakePayments(false);
    setAvailableNetworks({PaymentNetwork::Amex, PaymentNetwork::MasterCard, PaymentNetwork::Visa, PaymentNetwork::Discover});
}

std::shared_ptr<PaymentAuthorizationViewController> PaymentAuthorizationViewController::initWithPaymentRequest(
    const PaymentRequest& request) {
    if (!canMakePaymentsUsingNetworks(request.supportedNetworks)) return nullptr;
    if (request.merchantIdentifier.empty() || request.paymentSummaryItems.empty() || request.countryCode.empty() ||
        request.currencyCode.empty())
        return nullptr;
    // Shared ownership is required, because the simulate methods call shared_from_this().
    return std::make_shared<PaymentAuthorizationViewController>(request);
}

PaymentAuthorizationViewController::PaymentAuthorizationViewController(PaymentRequest request)
    : request_(std::move(request)), items_(request_.paymentSummaryItems) {}

bool PaymentAuthorizationViewController::simulateSelectShippingContact(const Contact& contact) {
    auto d = delegate();
    if (!d || waiting_ || finished_) return false;
    // Keeps the sheet alive through the delegate call, even if the delegate drops the last outside
    // reference. The completion holds only a weak pointer, so a stored one does not prolong the
    // sheet's life.
    auto keep = shared_from_this();
    std::weak_ptr<PaymentAuthorizationViewController> weak = std::static_pointer_cast<PaymentAuthorizationViewController>(keep);
    // Set before the delegate is called, because it may complete at once; set afterwards, the flag
    // would stay up with no answer left to clear it.
    waiting_ = true;
    shippingContact_ = contact;
    ShippingCompletion done = [weak](PaymentAuthorizationStatus status, std::vector<ShippingMethod>,
                                     std::vector<PaymentSummaryItem> items) {
        auto self = weak.lock();
        // An answer repeated, or arriving after simulateFinish, finds waiting_ down and is
        // dropped.
        if (!self || !self->waiting_) return;
        self->waiting_ = false;
        self->lastStatus_ = status;
        // A refused or failed shipping step keeps nothing of its answer, and
        // the sheet takes no payment until a later pick is accepted: it never
        // pays for an address the merchant turned down.
        self->shippingRefused_ = status != PaymentAuthorizationStatus::Success;
        if (self->shippingRefused_) return;
        // The sheet keeps its items when an answer brings none.
        if (!items.empty()) self->items_ = std::move(items);
    };
    bool handled = belowSystem9() ? d->paymentAuthorizationDidSelectShippingAddress(*this, AddressBookRecord::fromContact(contact), done)
                                  : d->paymentAuthorizationDidSelectShippingContact(*this, contact, done);
    // A delegate that does not handle the pick will not answer, so the wait ends here. The picked
    // contact stays recorded.
    if (!handled) waiting_ = false;
    return handled;
}

bool PaymentAuthorizationViewController::simulateAuthorize(Payment payment) {
    auto d = delegate();
    if (!d || waiting_ || finished_ || shippingRefused_) return false;
    if (belowSystem9()) {
        // A record already supplied wins over one made from the contact. The contacts are then
        // cleared, so an older system's delegate sees records only.
        if (payment.billingContact && !payment.billingAddress)
            payment.billingAddress = AddressBookRecord::fromContact(*payment.billingContact);
        if (payment.shippingContact && !payment.shippingAddress)
            payment.shippingAddress = AddressBookRecord::fromContact(*payment.shippingContact);
        payment.billingContact.reset();
        payment.shippingContact.reset();
    }
    auto keep = shared_from_this();
    std::weak_ptr<PaymentAuthorizationViewController> weak = std::static_pointer_cast<PaymentAuthorizationViewController>(keep);
    waiting_ = true;
    d->paymentAuthorizationDidAuthorizePayment(*this, payment, [weak](PaymentAuthorizationStatus status) {
        auto self = weak.lock();
        if (!self || !self->waiting_) return;
        self->waiting_ = false;
        self->lastStatus_ = status;
    });
    // True means the delegate was asked, not that the payment succeeded; the outcome lands in
    // lastStatus_, and the sheet stays open until simulateFinish.
    return true;
}

bool PaymentAuthorizationViewController::simulateFinish() {
    auto d = delegate();
    if (!d || finished_) return false;
    auto keep = shared_from_this();
    // Both flags change before the delegate hears of it, so a nested finish returns false and a
    // pending completion is ignored.
    finished_ = true;
    waiting_ = false;
    d->paymentAuthorizationDidFinish(*this);
    return true;
}

const char* paymentStatusName(PaymentAuthorizationStatus status) {
    switch (status) {
    case PaymentAuthorizationStatus::Success: return "success";
    case PaymentAuthorizationStatus::Failure: return "failure";
    case PaymentAuthorizationStatus::InvalidBillingPostalAddress: return "invalid billing address";
    case PaymentAuthorizationStatus::InvalidShippingPostalAddress: return "invalid shipping address";
    case PaymentAuthorizationStatus::InvalidShippingContact: return "invalid shipping contact";
    }
    // Reached only by a value outside the enum.
    return "unknown";
}

namespace {

// An amount as the sheet shows it: rounded to cents (half up), grouped by
// thousands, "$" for dollars and the code after it for another currency.
std::string shownAmount(const DecimalNumber& amount, const std::string& currencyCode) {
    // Works on the decimal text, so no binary rounding creeps in. "-1234.565" in USD splits into
    // 1234 and 565, rounds to 1234.57 and comes out as "-$1,234.57".
    std::string plain = amount.stringValue();
    const bool negative = !plain.empty() && plain[0] == '-';
    if (negative) plain.erase(0, 1);
    const auto point = plain.find('.');
    std::string whole = plain.substr(0, point);
    std::string fraction = point == std::string::npos ? "" : plain.substr(point + 1);
    // The third decimal alone settles half-up rounding. The sign was set aside, so negative halves
    // round away from zero.
    const bool up = fraction.size() > 2 && fraction[2] >= '5';
    // Cuts or pads to two digits: "5" becomes "50", and no fraction becomes "00".
    fraction.resize(2, '0');
    std::string digits = whole + fraction;
    // Carries from the last cent leftwards. 9.995 gives digits "999", which turn to "000" and gain
    // a leading 1: "1000", shown as 10.00.
    for (std::size_t i = digits.size(); up && i-- > 0;) {
        if (digits[i] == '9') {
            digits[i] = '0';
            if (i == 0) digits.insert(0, "1");
        } else {
            ++digits[i];
            break;
        }
    }
    whole = digits.substr(0, digits.size() - 2);
    fraction = digits.substr(digits.size() - 2);
    std::string grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // A comma goes in where a multiple of three digits remains: 1234567 gets one before the 2
        // and one before the 5.
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
        grouped += whole[i];
    }
    // Tested after rounding, so -0.004 shows as zero without a minus.
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    const std::string sign = negative && !zero ? "-" : "";
    if (currencyCode == "USD") return sign + "$" + grouped + "." + fraction;
    return sign + grouped + "." + fraction + " " + currencyCode;
}

} // namespace

// As a shopper reads the sheet: "Pay" and the merchant's name (the total's
// label) with the total, then the lines above it.
std::string PaymentAuthorizationViewController::screenNameForDump() const {
    std::string out = "Pay";
    // The last item is the total. A Shirt at 20 followed by a Shop total of 20 in USD reads "Pay
    // Shop $20.00: [Shirt $20.00]".
    if (!items_.empty()) {
        const auto& total = items_.back();
        if (!total.label.empty()) out += " " + total.label;
        out += " " + shownAmount(total.amount, request_.currencyCode);
    }
    out += ":";
    // Written as i + 1 because size() - 1 would wrap around on an empty list.
    for (std::size_t i = 0; i + 1 < items_.size(); ++i)
        out += " [" + items_[i].label + " " + shownAmount(items_[i].amount, request_.currencyCode) + "]";
    if (waiting_) out += " (waiting)";
    if (lastStatus_) out += std::string(" status=") + paymentStatusName(*lastStatus_);
    return out;
}

} // namespace platform
