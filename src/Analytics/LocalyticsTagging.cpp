/*
 * Moves data between the app and the marketing service in both directions. Outgoing, account
 * answers, inbox actions and page commands become profile fields, custom dimension 0 and tagged
 * events. Incoming, the service calls MainLoopDelegate, which posts to the main loop, where
 * tagEvent routes three known names to LocalyticsGTM. Dimension 0 reads "Hot" after a sign-in or
 * registration, "Cold" after a sign-out, and the account state's description after a status poll.
 * The web page opener is shared state behind its own mutex.
 */
#include "Analytics/LocalyticsTagging.h"

#include <cmath>
#include <limits>
#include <mutex>

#include <nlohmann/json.hpp>

#include "Account/AccountStatus.h"
#include "Analytics/AnalyticsText.h"
#include "Analytics/LocalyticsGTM.h"
#include "Foundation/KVTEnvironment.h"
#include "Model/KVTAccountStatus.h"
#include "Platform/Core/Configuration.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/ValueJson.h"

using analyticstext::equalsIgnoringCase;
using platform::Value;

namespace {

constexpr int kProfileScope = 1;
constexpr const char* kParseFailure = "Error - Catch Block Unable to parse the gap arguments";

platform::MarketingService& service() { return platform::MarketingService::shared(); }

// A static inside a function is built on first use, so the mutex and the opener are ready even if
// another file's static initialiser asks for them.
std::mutex& openerMutex() {
    static std::mutex m;
    return m;
}
std::function<void(const std::string&)>& opener() {
    static std::function<void(const std::string&)> f;
    return f;
}

void tag(const std::string& name, const Value& attributes, std::optional<std::int64_t> increase = std::nullopt) {
    if (attributes.isNil()) service().tagEvent(name, Value(), increase);
    else service().tagEvent(name, attributes, increase);
}

// The delegate the service calls on its own thread; the work moves to the
// main loop, where the hub's queue and the session state live.
class MainLoopDelegate : public platform::MarketingAnalyticsDelegate {
public:
    void tagEvent(const std::string& eventName, const Value& attributes,
                  std::optional<std::int64_t> customerValueIncrease) override {
        // Copied on the service's thread before posting, so the queued task does not share a
        // dictionary with the caller.
        Value attrs = attributes.deepCopy();
        platform::RunLoop::main().post([eventName, attrs, customerValueIncrease]() {
            LocalyticsTagging::tagEvent(eventName, attrs, customerValueIncrease);
        });
    }
};

// Whole cents of a decimal text: sign, digits, optional fraction; the rest is ignored.
std::optional<std::int64_t> centsFromText(std::string_view text) {
    // "12.345" gives whole 12 and fraction 3, 4, 5, so 1200 + 30 + 4 + 1 = 1235 cents. Trailing
    // text ends the scan: "12 USD" gives 1200.
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
    // The sign is held back and applied to the finished amount, which makes rounding go away from
    // zero: "-0.005" becomes 1 and then -1.
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Leaves room for the later whole * 100 plus at most 99 cents and 1 for rounding. Testing
    // after each digit also keeps whole * 10 from overflowing.
    constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 100 - 1;
    std::int64_t whole = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        digits = true;
        whole = whole * 10 + (text[i] - '0');
        if (whole > kLimit) return std::nullopt;
    }
    // Two places are cents and the third decides the rounding. Places not given stay 0, so "1.5"
    // is 150.
    int fraction[3] = {0, 0, 0};
    if (i < text.size() && text[i] == '.') {
        ++i;
        for (int k = 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++k) {
            digits = true;
            // Further digits are stepped over without effect: "1.2349" is 123 cents.
            if (k < 3) fraction[k] = text[i] - '0';
        }
    }
    // "5." and ".5" count as numbers, but "." or a text starting with a currency sign has no digit
    // and yields none.
    if (!digits) return std::nullopt;
    std::int64_t cents = whole * 100 + fraction[0] * 10 + fraction[1] + (fraction[2] >= 5 ? 1 : 0);
    return negative ? -cents : cents;
}

} // namespace

std::optional<std::int64_t> LocalyticsTagging::centsFromAmount(const Value& amount) {
    if (amount.isString()) return centsFromText(amount.asString());
    if (amount.isInteger()) {
        const std::int64_t v = amount.integerValue();
        // Checked before multiplying, because signed overflow is undefined behaviour in C++.
        if (v > std::numeric_limits<std::int64_t>::max() / 100 || v < std::numeric_limits<std::int64_t>::min() / 100)
            return std::nullopt;
        return v * 100;
    }
    // Multiplying a double by 100 can land just under the half cent: 1.005 * 100 is
    // 100.49999999999999. Read from its text, 1.005 gives 100 + 1 = 101 cents.
    if (amount.isDouble()) {
        const double d = amount.doubleValue();
        if (!std::isfinite(d) || std::fabs(d) >= 1e15) return std::nullopt;
        // The shortest text of the number is the decimal amount it was written as.
        if (std::fabs(d) >= 1e-3) return centsFromText(platform::formatDouble(d));
        // Less than a tenth of a cent rounds to 0. Returning here also keeps exponent forms away
        // from centsFromText, which would read "1e-05" as 1 and return 100 cents.
        return 0;
    }
    return std::nullopt;
}

// A name other than these three is ignored, so the app's own events end here when the service
// echoes them.
void LocalyticsTagging::tagEvent(const std::string& eventName, const Value& attributes,
                                 std::optional<std::int64_t> /*customerValueIncrease*/) {
    if (eventName == platform::kMarketingInAppViewedEvent) LocalyticsGTM::inAppMessage(attributes);
    else if (eventName == platform::kMarketingPushOpenedEvent) LocalyticsGTM::pushNotication(attributes);
    else if (eventName == platform::kMarketingInboxMessageViewedEvent) LocalyticsGTM::inboxCallToActionButton(attributes);
}

std::string LocalyticsTagging::appKey() {
    // Only the exact text "PROD" selects a production key; another or an absent server string
    // selects the test key. Likewise, an idiom other than Phone counts as a tablet, so a
    // production tablet reads "serviceKeys.marketingTabletProd".
    const bool production = KVTEnvironment::getServerString() == std::optional<std::string>("PROD");
    const bool phone = platform::Device::current().idiom() == platform::Idiom::Phone;
    return platform::Configuration::shared().string(std::string("serviceKeys.marketing") +
                                                    (phone ? "Phone" : "Tablet") + (production ? "Prod" : "Test"));
}

void LocalyticsTagging::setIntegrationId(const Value& launchOptions) { service().autoIntegrate(appKey(), launchOptions); }

std::shared_ptr<platform::MarketingAnalyticsDelegate> LocalyticsTagging::analyticsDelegate() {
    // The shared pointer is allocated and not deleted, so the delegate survives static destruction
    // at exit, when the service's thread may still call it. Repeated calls return the same object.
    static auto* delegate = new std::shared_ptr<platform::MarketingAnalyticsDelegate>(std::make_shared<MainLoopDelegate>());
    return *delegate;
}

void LocalyticsTagging::startup() {
    AccountStatus().getAccountStatus([](std::shared_ptr<KVTAccountStatus> status) {
        if (!status) return;
        setLocaltyticsForAccountStatus(status->custStateDescription, status->custId, status->emailAddress,
                                       status->name);
    });
}

void LocalyticsTagging::setLocaltyticsForAccountStatus(const OptString& status, const OptString& custId,
                                                       const OptString& email, const OptString& name) {
    service().setCustomDimension(0, status);
    service().setCustomerId(custId);
    service().setCustomerEmail(email);
    // The account status has a single name, which goes into the first-name field; the last name is
    // left as it was.
    service().setCustomerFirstName(name);
}

void LocalyticsTagging::tagInboxViewed() { service().tagEvent("Viewed Inbox"); }

void LocalyticsTagging::tagInboxMessageClicked(const OptString& messageName, const OptString& campaignId) {
    Value attributes = Value::dictionary();
    // An absent id or name is left out of the attributes instead of being sent as an empty entry.
    if (campaignId) attributes.setObject("ID", *campaignId);
    if (messageName) attributes.setObject("Name", *messageName);
    service().tagEvent("Inbox Listing Viewed", attributes);
}

void LocalyticsTagging::tagPushInboxMessageClicked(const OptString& title) {
    Value attributes = Value::dictionary();
    if (title) attributes.setObject("Title", *title);
    service().tagEvent("Push To Inbox Message Viewed", attributes);
}

// Argument 0 is the command name and the rest depends on it. Sign-in commands carry the customer
// id, e-mail and first name at 2, 3 and 4. "GoTo" carries the event to tag at 1, its JSON at 2 and
// the page to open at 3. Other commands carry their JSON at 1.
void LocalyticsTagging::tagCustomEvent(const std::vector<std::string>& arguments) {
    auto& mk = service();
    const std::string name = arguments.empty() ? "" : arguments[0];
    std::string text = arguments.size() > 1 ? arguments[1] : "";
    if (name == "GoTo") {
        if (arguments.size() < 3) {
            platform::Console::log(kParseFailure);
            return;
        }
        text = arguments[2];
    }

    // Handled before the JSON step because these arguments are plain texts read by position.
    if (equalsIgnoringCase(name, "registered") || equalsIgnoringCase(name, "logged in")) {
        if (arguments.size() >= 4) mk.setCustomerEmail(arguments[3]);
        if (arguments.size() >= 5) mk.setCustomerFirstName(arguments[4]);
        // The id is the minimum: with fewer than three arguments nothing is set or tagged. E-mail
        // and first name are optional extras and are already on the profile when the event is
        // tagged.
        if (arguments.size() >= 3) {
            mk.setCustomDimension(0, "Hot");
            mk.setCustomerId(arguments[2]);
            mk.tagEvent(arguments[0]);
            // A returning shopper's login must not overwrite the creation date, so only a
            // registration sets it.
            if (equalsIgnoringCase(name, "registered"))
                mk.setProfileAttribute("Account Created Date", platform::RunLoop::main().wallNow(), kProfileScope);
        }
        return;
    }

    Value attributes;
    auto json = platform::parseJson(text);
    // Text that does not parse leaves the attributes nil, and the event is still tagged without
    // them.
    if (!json.is_discarded()) attributes = platform::fromJson(json);
    // Attributes are read by name: anything but an object drops the event.
    if (!attributes.isNil() && !attributes.isDictionary()) {
        platform::Console::log(kParseFailure);
        return;
    }

    if (equalsIgnoringCase(name, "Completed Checkout")) {
        const std::int64_t count = attributes.objectForKey("Total Item Count").integerValue();
        const Value subtotal = attributes.objectForKey("Subtotal");
        if (count >= 1) mk.incrementProfileAttribute("Total Items Purchased", count, kProfileScope);
        // A subtotal whose integer value is below 1 still tags the event, but the purchase total
        // stays unchanged and no customer value is sent.
        if (subtotal.integerValue() < 1) {
            tag(name, attributes);
            return;
        }
        mk.incrementProfileAttribute("Total Value of Purchases", subtotal.integerValue(), kProfileScope);
        // The profile total above grows by the subtotal's integer value, while the event's
        // customer value is in cents: "49.99" is sent as 4999.
        tag(name, attributes, centsFromAmount(subtotal));
    } else if (equalsIgnoringCase(name, "product viewed") || equalsIgnoringCase(name, "ts product viewed")) {
        // These attributes hold just the latest product, so each view overwrites the one before.
        mk.setProfileAttribute("Last Product Browsed", attributes.objectForKey("Name"), kProfileScope);
        mk.setProfileAttribute("Last Storefront Browsed", attributes.objectForKey("Storefront"), kProfileScope);
        mk.setProfileAttribute("Last Category Browsed", attributes.objectForKey("Category"), kProfileScope);
        tag(name, attributes);
    } else if (equalsIgnoringCase(name, "GOTO")) {
        // Without a page argument the command ends before its event is tagged.
        if (arguments.size() < 4) return;
        tag(arguments[1], attributes);
        // The opener is copied under the lock and called after it is released. Calling it while
        // locked would deadlock if it installed a new opener, as the mutex is not recursive.
        std::function<void(const std::string&)> open;
        {
            std::lock_guard<std::mutex> lock(openerMutex());
            open = opener();
        }
        // With no opener installed the event has still been tagged; only the page does not open.
        if (open) open(arguments[3]);
    } else {
        tag(name, attributes);
    }
}

namespace {
// Shared by both sign-in entry points, which differ in the event name. The event is tagged last,
// when the profile already identifies the shopper.
void signIn(const LocalyticsTagging::OptString& customerId, const LocalyticsTagging::OptString& email,
            const LocalyticsTagging::OptString& firstName, const LocalyticsTagging::OptString& lastName,
            const char* event) {
    auto& mk = service();
    mk.setCustomerId(customerId);
    mk.setCustomDimension(0, "Hot");
    mk.setCustomerEmail(email);
    mk.setCustomerFirstName(firstName);
    mk.setCustomerLastName(lastName);
    mk.tagEvent(event);
}
} // namespace

void LocalyticsTagging::setSignIn(const AccountData& data) {
    // The older screens' event name; the account module's is in lower case.
    if (data.success) signIn(data.customerId, data.customerEmail, data.firstName, data.lastName, "Logged In");
}

void LocalyticsTagging::setSignInWithData(bool success, const OptString& customerId, const OptString& userEmail,
                                          const OptString& firstName, const OptString& lastName) {
    if (success) signIn(customerId, userEmail, firstName, lastName, "logged in");
}

void LocalyticsTagging::setCreateAccount(const AccountData& data) {
    // A failed answer leaves the current profile and dimension untouched.
    if (!data.success) return;
    auto& mk = service();
    mk.setCustomerId(data.customerId);
    mk.setCustomerEmail(data.customerEmail);
    mk.setCustomerFullName(data.firstName);
    mk.setCustomerLastName(data.lastName);
    mk.setCustomDimension(0, "Hot");
    mk.tagEvent("Registered");
}

// Takes the same steps as setCreateAccount, but tags its event in lower case.
void LocalyticsTagging::setCreateAccountWithData(bool success, const OptString& customerId, const OptString& userEmail,
                                                 const OptString& firstName, const OptString& lastName) {
    if (!success) return;
    auto& mk = service();
    mk.setCustomerId(customerId);
    mk.setCustomerEmail(userEmail);
    mk.setCustomerFullName(firstName);
    mk.setCustomerLastName(lastName);
    mk.setCustomDimension(0, "Hot");
    mk.tagEvent("registered");
}

void LocalyticsTagging::setSignOut() {
    auto& mk = service();
    // Tagged before the identity is cleared, so the event still belongs to the shopper who is
    // leaving.
    mk.tagEvent("Logged Out");
    mk.setCustomerId(std::nullopt);
    mk.setCustomerEmail(std::nullopt);
    mk.setCustomerFullName(std::nullopt);
    mk.setCustomDimension(0, "Cold");
}

// Replaces the previous opener. An empty function turns page opening off, because tagCustomEvent
// tests the opener before calling it.
void LocalyticsTagging::setWebPageOpener(std::function<void(const std::string&)> open) {
    std::lock_guard<std::mutex> lock(openerMutex());
    opener() = std::move(open);
}
