/*
 * Turns what the payment sheet hands over into the API server's address and payment records, and
 * tests whether an address is complete enough to use. The system version decides the source:
 * address-book records below 9.0, contacts from 9.0 on. Both converters fill the same KVTAddress,
 * so the checks and the field tables need not know where it came from. KVTApplePay joins two such
 * addresses with the card details and the token's data.
 */
#include "Product/KVTAddress.h"

#include "Platform/Core/ValueJson.h"
#include "Foundation/UIDevice+Info.h"
#include "Platform/Core/Device.h"

namespace {

bool belowSystem9() { return UIDevice::iOSVersion() < 9.0; }

// An unset field and an empty one both count as missing.
bool filled(const std::optional<std::string>& s) { return s && !s->empty(); }

// Gives an unset value for an absent key, which keeps that field out of the record instead of
// sending it blank.
std::optional<std::string> part(const std::map<std::string, std::string>& address, const char* key) {
    auto it = address.find(key);
    return it == address.end() ? std::nullopt : std::optional<std::string>(it->second);
}

} // namespace

// The table is built once, on the first call, and shared by all addresses. Each key is the name
// the field has in the server's record, so changing one changes what is sent. The mask limits the
// fields to representing, archiving and copying.
const KVTFieldTable<KVTAddress>& KVTAddress::fields() {
    constexpr unsigned uses = KVTRepresent | KVTArchive | KVTCopy;
    static const KVTFieldTable<KVTAddress> table{
        textField("PhoneNumber", &KVTAddress::phoneNumber).only(uses),
        textField("Email", &KVTAddress::email).only(uses),
        textField("State", &KVTAddress::state).only(uses),
        flagField("MakeDefault", &KVTAddress::makeDefault).only(uses),
        textField("ZipCode", &KVTAddress::zipCode).only(uses),
        textField("FirstName", &KVTAddress::firstName).only(uses),
        textField("Type", &KVTAddress::type).only(uses),
        textField("LastName", &KVTAddress::lastName).only(uses),
        textField("AddressLine1", &KVTAddress::addressLine1).only(uses),
        textField("AddressLine2", &KVTAddress::addressLine2).only(uses),
        textField("City", &KVTAddress::city).only(uses),
        textField("Country", &KVTAddress::country).only(uses),
    };
    return table;
}

// Takes the first e-mail, phone and address of the record and ignores further ones. The street
// goes whole into addressLine1, while addressLine2 stays unset. Empty lists leave their fields
// unset, so the result is never null but may be blank.
std::shared_ptr<KVTAddress> KVTAddress::initWithABRecord(const platform::AddressBookRecord& record) {
    auto a = std::make_shared<KVTAddress>();
    a->firstName = record.firstName;
    a->lastName = record.lastName;
    // E-mail and phone are the shopper's own: never written to the console.
    if (!record.emails.empty()) a->email = record.emails.front();
    if (!record.phones.empty()) a->phoneNumber = record.phones.front();
    if (!record.addresses.empty()) {
        const auto& entry = record.addresses.front();
        a->addressLine1 = part(entry, "Street");
        a->city = part(entry, "City");
        a->state = part(entry, "State");
        a->zipCode = part(entry, "ZIP");
        a->country = part(entry, "Country");
    }
    return a;
}

std::shared_ptr<KVTAddress> KVTAddress::initWithPKContact(const platform::Contact& contact) {
    auto a = std::make_shared<KVTAddress>();
    if (contact.name) {
        a->lastName = contact.name->familyName;
        a->firstName = contact.name->givenName;
    }
    if (contact.postalAddress) {
        const auto& p = *contact.postalAddress;
        a->city = p.city;
        a->state = p.state;
        a->zipCode = p.postalCode;
        a->country = p.country;
        if (!p.street.empty()) {
            auto lineBreak = p.street.find('\n');
            if (lineBreak == std::string::npos) {
                a->addressLine1 = p.street;
                a->addressLine2 = "";
            } else {
                a->addressLine1 = p.street.substr(0, lineBreak);
                auto next = p.street.find('\n', lineBreak + 1);
                a->addressLine2 = p.street.substr(lineBreak + 1, next == std::string::npos ? std::string::npos
                                                                                           : next - lineBreak - 1);
            }
        }
    }
    a->phoneNumber = contact.phoneNumber;
    a->email = contact.emailAddress;
    return a;
}

// The country must match "United States" exactly, so "USA" or other capitals fail. No street is
// asked for: PassKit withholds the street and the name until the payment is authorized, and
// requiring them would turn down addresses just picked in the sheet.
bool KVTAddress::hasValidShippingAddress() const {
    return country && *country == "United States" && filled(city) && filled(state) && filled(zipCode);
}

bool KVTAddress::hasValidBillingAddress() const {
    return country && *country == "United States" && filled(addressLine1) && filled(city) && filled(state) &&
           filled(zipCode);
}

bool KVTAddress::hasValidName() const { return filled(lastName) && filled(firstName); }

// ---- The payment record ------------------------------------------------------------

const KVTFieldTable<KVTApplePay>& KVTApplePay::fields() {
    constexpr unsigned uses = KVTRepresent | KVTArchive | KVTCopy;
    // The token's data is a free-form value, neither text nor a model object, so its field is put
    // together by hand. Nil data is left out of both the record and the archive.
    KVTField<KVTApplePay> data;
    data.key = "PaymentData";
    data.uses = uses;
    data.represent = [](const KVTApplePay& o, platform::Dictionary& d) {
        if (!o.paymentData.isNil()) d.set("PaymentData", o.paymentData);
    };
    data.encode = [](const KVTApplePay& o, KVTCoder& c) {
        if (!o.paymentData.isNil()) c.encodeObject(o.paymentData, "PaymentData");
    };
    data.decode = [](KVTApplePay& o, const KVTCoder& c) { o.paymentData = c.decodeObjectForKey("PaymentData"); };
    // A deep copy keeps the two records from sharing nested data.
    data.copy = [](const KVTApplePay& from, KVTApplePay& to) { to.paymentData = from.paymentData.deepCopy(); };
    static const KVTFieldTable<KVTApplePay> table{
        objectField("BillingAddress", &KVTApplePay::billingAddress).only(uses),
        textField("DeviceToken", &KVTApplePay::deviceToken).only(uses),
        textField("EmailAddress", &KVTApplePay::emailAddress).only(uses),
        data,
        objectField("ShippingAddress", &KVTApplePay::shippingAddress).only(uses),
        objectField("CardDetails", &KVTApplePay::cardDetails).only(uses),
    };
    return table;
}

// A payment without the requested address gives a blank KVTAddress, not null. Callers therefore
// use the result unchecked, and a missing address simply fails their tests.
std::shared_ptr<KVTAddress> paymentAddress(const platform::Payment& payment, bool billing) {
    if (belowSystem9()) {
        const auto& record = billing ? payment.billingAddress : payment.shippingAddress;
        return KVTAddress::initWithABRecord(record.value_or(platform::AddressBookRecord{}));
    }
    const auto& contact = billing ? payment.billingContact : payment.shippingContact;
    return KVTAddress::initWithPKContact(contact.value_or(platform::Contact{}));
}

std::shared_ptr<KVTApplePay> KVTApplePay::initWithPKPayment(const platform::Payment* payment) {
    auto record = std::make_shared<KVTApplePay>();
    if (!payment) return record;
    record->billingAddress = paymentAddress(*payment, true);
    record->shippingAddress = paymentAddress(*payment, false);
    // The record's e-mail comes from the shipping side, so it stays unset when the payment brings
    // no shipping e-mail, even if the billing address has one.
    record->emailAddress = record->shippingAddress->email;
    const auto& token = payment->token;
    record->cardDetails = KVTCardDetails::initWithPKPaymentToken(token.paymentNetwork, token.paymentMethod.displayName,
                                                                 token.paymentInstrumentName,
                                                                 platform::Device::current().systemVersion());
    // The encrypted data is itself JSON, sent as parsed; left out when it is not.
    const std::string text(token.paymentData.begin(), token.paymentData.end());
    // With exceptions turned off, unreadable text gives a discarded value instead of throwing.
    // That value, like a JSON null, leaves paymentData nil, and the rest of the record is still
    // returned.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_discarded() && !json.is_null()) record->paymentData = platform::fromJson(json);
    return record;
}

// ---- Checks ------------------------------------------------------------------------------

bool AddressManager::hasValidShippingAddressWithPKContact(const platform::Contact& contact) const {
    return KVTAddress::initWithPKContact(contact)->hasValidShippingAddress();
}

bool AddressManager::hasValidShippingAddressWithABRecord(const platform::AddressBookRecord& record) const {
    return KVTAddress::initWithABRecord(record)->hasValidShippingAddress();
}

// Runs on the authorized payment and uses the same conversion as the record that is sent, so the
// test sees the same address values as the server.
bool AddressManager::hasValidBillingAddress(const platform::Payment& payment) const {
    auto address = paymentAddress(payment, true);
    return address->hasValidBillingAddress() && address->hasValidName();
}

bool AddressManager::hasValidShippingAddressAfterTouchId(const platform::Payment& payment) const {
    auto address = paymentAddress(payment, false);
    return address->hasValidShippingAddress() && address->hasValidName();
}
