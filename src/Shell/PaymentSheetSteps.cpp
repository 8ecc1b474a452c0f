#include "Shell/PaymentSheetSteps.h"

#include "Platform/UI/FrontScreen.h"
#include "Platform/UI/PaymentSheet.h"

namespace paymentsteps {

namespace {

// Sample shoppers: an address in Pennsylvania, one in New York, one in Canada.
platform::Contact sampleContact(const std::string& which) {
    platform::Contact c;
    c.name = platform::PersonName{"Sam", "Shopper"};
    c.phoneNumber = "610-555-0100";
    c.emailAddress = "sam.shopper@example.test";
    if (which == "canada")
        c.postalAddress = platform::PostalAddress{"1 Queen St", "Toronto", "ON", "M5H 2N2", "Canada", "CA"};
    else if (which == "ny")
        c.postalAddress = platform::PostalAddress{"5 Park Ave\nFloor 2", "New York", "NY", "10016", "United States", "US"};
    else
        c.postalAddress = platform::PostalAddress{"12 Main St\nApt 4", "West Chester", "PA", "19380", "United States", "US"};
    return c;
}

} // namespace

std::shared_ptr<platform::PaymentAuthorizationViewController> frontSheet() {
    // Only the sheet on show: one left up in a tab or under a screen that is
    // not in front takes no step until its screen is back.
    return std::dynamic_pointer_cast<platform::PaymentAuthorizationViewController>(platform::frontScreen());
}

std::optional<std::string> run(const std::vector<std::string>& arguments) {
    auto sheet = frontSheet();
    if (!sheet) return std::string("no payment sheet in front");
    const std::string action = arguments.empty() ? "" : arguments[0];
    const std::string option = arguments.size() > 1 ? arguments[1] : "";
    if (action == "contact") {
        if (!sheet->simulateSelectShippingContact(sampleContact(option))) return std::string("the sheet is busy");
        return std::nullopt;
    }
    if (action == "authorize") {
        platform::Payment payment;
        // The sheet pays for and ships to the contact picked on it last;
        // before any pick, to the shopper's own.
        const platform::Contact contact = sheet->shippingContact().value_or(sampleContact("us"));
        payment.billingContact = contact;
        payment.shippingContact = contact;
        payment.token.paymentNetwork = "Visa";
        payment.token.paymentMethod.displayName = option == "declined" ? "Declined Visa 0002" : "Visa 4242";
        payment.token.paymentInstrumentName = payment.token.paymentMethod.displayName;
        const std::string data = R"({"version":"EC_v1","data":"c2FtcGxlIHBheW1lbnQ=","signature":"c2FtcGxl"})";
        payment.token.paymentData.assign(data.begin(), data.end());
        if (!sheet->simulateAuthorize(payment))
            return std::string(sheet->shippingRefused() ? "the sheet takes no payment until a shipping contact is accepted"
                                                        : "the sheet is busy");
        return std::nullopt;
    }
    if (action == "close") {
        sheet->simulateFinish();
        return std::nullopt;
    }
    return std::string("use: ") + kUsage;
}

} // namespace paymentsteps
