// The payment sheet run of the web checkout: summary, request, shipping and
// authorization against the sample server, and the outcome told to the page.
#include "Foundation/UIDevice+Info.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/ValueJson.h"
#include "Platform/Net/CookieStore.h"
#include "Platform/UI/Alerts.h"
#include "Product/ApplePayConstants.h"
#include "Product/PaymentSheetManager.h"
#include "ProductFixture.h"
#include "Shell/WebViewController.h"

namespace {

using platform::DecimalNumber;
using platform::PaymentAuthorizationStatus;
using platform::PaymentSummaryItem;

// The parse result is used unchecked, so the text must be a valid decimal; it is meant for
// literals in the tables here.
DecimalNumber money(const char* text) { return *DecimalNumber::parse(text); }

// Fewer than two arguments give no summary and say nothing, while unreadable JSON gives none and
// logs one line. Valid JSON always gives a summary here: "5" and "{}" become a lone total of 0.
// LineItems may be one object or an array; the 7 among the entries is skipped, a missing or null
// amount counts as 0, and the text "none" yields no lines. The total comes last.
TEST(PaymentSummaryTest, ArgumentsToItems) {
    PaymentSheetManager manager;
    struct Case {
        std::vector<std::string> arguments;
        std::optional<std::vector<PaymentSummaryItem>> items; // none: no summary
        std::size_t consoleLines;
    } cases[] = {
        {{}, std::nullopt, 0},
        {{"x"}, std::nullopt, 0},
        {{"x", "not json"}, std::nullopt, 1},
        {{"x", "{\"LineItemData\":"}, std::nullopt, 1},
        {{"x", "5"}, std::vector<PaymentSummaryItem>{{"", money("0")}}, 0},
        {{"x", "{}"}, std::vector<PaymentSummaryItem>{{"", money("0")}}, 0},
        {{"x", R"({"LineItemData":{"LineItems":{"label":"Subtotal","amount":"12.50"},"Total":{"label":"KVT","amount":12.5}}})"},
         std::vector<PaymentSummaryItem>{{"Subtotal", money("12.5")}, {"KVT", money("12.5")}}, 0},
        {{"x", R"({"LineItemData":{"LineItems":[{"label":"A","amount":56.85},7,{"label":"B"},{"label":"C","amount":null}],"Total":{"label":"T","amount":"56.850"}}})"},
         std::vector<PaymentSummaryItem>{{"A", money("56.85")}, {"B", money("0")}, {"C", money("0")}, {"T", money("56.85")}}, 0},
        {{"x", R"({"LineItemData":{"LineItems":"none","Total":{"label":"T","amount":"abc"}}})"},
         std::vector<PaymentSummaryItem>{{"T", money("0")}}, 0},
    };
    for (const auto& c : cases) {
        // A new capture for each case, so the line count starts from nothing.
        platform::ConsoleCapture console;
        auto summary = manager.createKVTPaymentSummaryWithGapArguments(c.arguments);
        EXPECT_EQ(summary != nullptr, c.items.has_value()) << testing::PrintToString(c.arguments);
        // The check above does not stop the test, so this guards against using a summary that was
        // not made.
        if (summary && c.items) {
            EXPECT_EQ(manager.createPKPaymentSummaryItems(*summary), *c.items);
        }
        EXPECT_EQ(console.lines().size(), c.consoleLines);
        if (c.consoleLines) {
            EXPECT_EQ(console.lines()[0], "Error - Unable to parse the gap arguments");
        }
    }
}

// Amounts must not pass through binary floating point on their way to the sheet, whether they
// arrive as JSON text or as numbers already read.
TEST(PaymentSummaryTest, AmountsAreExactDecimals) {
    PaymentSheetManager manager;
    auto summary = manager.createKVTPaymentSummaryWithGapArguments(
        {"x", R"({"LineItemData":{"LineItems":[{"label":"a","amount":0.1},{"label":"b","amount":"0.2"}],"Total":{"label":"t","amount":56.85}}})"});
    auto items = manager.createPKPaymentSummaryItems(*summary);
    ASSERT_EQ(items.size(), 3u);
    // In binary doubles 0.1 + 0.2 gives 0.30000000000000004; exactly "0.3" shows that decimals
    // were kept from the JSON text onwards.
    EXPECT_EQ(items[0].amount.adding(items[1].amount)->stringValue(), "0.3");
    EXPECT_EQ(items[2].amount.stringValue(), "56.85");
    // Mantissa and exponent: 5685 times ten to the power of -2 is 56.85.
    EXPECT_EQ(items[2].amount, DecimalNumber(5685, -2));

    // An answer read with numbers as numbers keeps them too.
    auto answer = manager.createKVTPaymentSummaryWithJSON(platform::Value::dictionary(
        {{"LineItemData", platform::Value::dictionary({{"Total", platform::Value::dictionary({{"label", "t"}, {"amount", 68.21}})}})}}));
    ASSERT_TRUE(answer);
    // With no line items the total is the only entry, and being last it is found with back().
    EXPECT_EQ(answer->back().amount.stringValue(), "68.21");
    EXPECT_FALSE(manager.createKVTPaymentSummaryWithJSON(platform::Value()));

    // The number at the front is read and the rest ignored, so "7abc" is 7, while text with no
    // number in front is 0. Values out of range, such as 22 digits or an exponent of 999, also
    // become 0 and not a rounded or cut amount.
    struct Text {
        const char* in;
        const char* out;
    } texts[] = {{"12.50", "12.5"}, {" -3", "-3"}, {"1.5e2", "150"}, {"0.000", "0"}, {"7abc", "7"}, {".5", "0.5"},
                 {"abc", "0"}, {"1234567890123456789012", "0"}, {"1e999", "0"}};
    for (const auto& t : texts) EXPECT_EQ(PaymentSheetManager::amountOf(std::string(t.in)).stringValue(), t.out) << t.in;
}

TEST(PaymentSummaryTest, ARepricedAnswerWithoutAChargeableTotalIsRefused) {
    PaymentSheetManager manager;
    struct Case {
        const char* answer;
        std::optional<std::vector<PaymentSummaryItem>> items; // none: refused
    } cases[] = {
        {"{}", std::nullopt},
        {"[]", std::nullopt},
        {"\"68.21\"", std::nullopt},
        {"68.21", std::nullopt},
        {R"({"LineItemData":{"LineItems":[{"label":"Tax","amount":5.04}]}})", std::nullopt},
        {R"({"LineItemData":{"Total":{"label":"T"}}})", std::nullopt},
        {R"({"LineItemData":{"Total":{"label":"T","amount":"abc"}}})", std::nullopt},
        {R"({"LineItemData":{"Total":{"label":"T","amount":-1}}})", std::nullopt},
        {R"({"LineItemData":{"LineItems":{"label":"Credit","amount":"-5"},"Total":{"label":"T","amount":1}}})", std::nullopt},
        {R"({"LineItemData":{"Total":{"label":"T","amount":"1234567890123456789"}}})", std::nullopt},
        {R"({"LineItemData":{"Total":{"label":"T","amount":12345678901234567890123}}})", std::nullopt},
        {R"({"LineItemData":{"Total":{"label":"T","amount":1e300}}})", std::nullopt},
        {R"({"LineItemData":{"Total":{"label":"T","amount":"0.0000000000000000001"}}})", std::nullopt},
        // Only a number or a numeric string is an amount: true is not $1.00.
        {R"({"LineItemData":{"Total":{"label":"T","amount":true}}})", std::nullopt},
        {R"({"LineItemData":{"Total":{"label":"T","amount":[5]}}})", std::nullopt},
        {R"({"LineItemData":{"LineItems":[{"label":"Tax","amount":false}],"Total":{"label":"T","amount":5}}})", std::nullopt},
        {R"({"LineItemData":{"LineItems":[{"label":"Tax","amount":{}}],"Total":{"label":"T","amount":5}}})", std::nullopt},
        {R"({"LineItemData":{"LineItems":[{"label":"Tax"},{"label":"Ship","amount":"5.04"}],"Total":{"label":"T","amount":" 123456789012345678 "}}})",
         std::vector<PaymentSummaryItem>{{"Tax", money("0")}, {"Ship", money("5.04")}, {"T", money("123456789012345678")}}},
        // A total that reads as $0.00 is no price, whatever its lines add up to.
        {R"({"LineItemData":{"LineItems":[{"label":"Sub","amount":56.85}],"Total":{"label":"T","amount":0}}})", std::nullopt},
        {R"({"LineItemData":{"Total":{"label":"T","amount":"0.001"}}})", std::nullopt},
        {R"({"LineItemData":{"Total":{"label":"T","amount":"0.0099"}}})", std::nullopt},
        {R"({"LineItemData":{"Total":{"label":"T","amount":"-0"}}})", std::nullopt},
        {R"({"LineItemData":{"Total":{"label":"T","amount":-0.0}}})", std::nullopt},
        {R"({"LineItemData":{"Total":{"amount":"0.01"}}})", std::vector<PaymentSummaryItem>{{"", money("0.01")}}},
        {R"({"LineItemData":{"Total":{"amount":"0.010000"}}})", std::vector<PaymentSummaryItem>{{"", money("0.01")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        auto json = platform::parseJson(c.answer);
        // Each case must be valid JSON, so that a refusal below comes from the summary rules and
        // not from the parser.
        ASSERT_FALSE(json.is_discarded());
        // Both sides are optional, so one comparison covers refused answers as well as the items
        // of accepted ones.
        EXPECT_EQ(manager.createKVTPaymentSummaryWithJSON(platform::fromJson(json)), c.items);
    }
}

// Runs the checkout in the order a shopper would: checkout() loads the page, pay() follows its
// button and hands back the sheet, the sheet's simulate calls pick a contact, authorize or close,
// and settle() waits for the answer. scripts() then shows what the page was told.
class ApplePayTest : public producttest::ProductTest {
protected:
    void SetUp() override {
        ProductTest::SetUp();
        // Static and left false by the test of failures before the sheet, so it is set again for
        // each test; without it no sheet is presented.
        platform::PaymentAuthorizationViewController::setCanMakePayments(true);
    }

    // The sample checkout page in a web screen, loaded.
    std::shared_ptr<WebViewController> checkout(const std::string& url = "") {
        // An empty address means the sample server's express checkout page.
        auto screen = WebViewController::initWithURL(url.empty() ? sampleServer().apiBase() + "/checkout/express" : url);
        nav_ = platform::NavigationController::withRoot(screen);
        screen->loadViewIfNeeded();
        // Waiting for the request alone would be too early: pay() looks its button up among the
        // page's links, which exist only once the page has been read.
        EXPECT_TRUE(waitFor([&] { return screen->mWebView()->request() && !screen->mWebView()->pageLinks().empty(); }));
        return screen;
    }

    // Gives null when the button is not found or no sheet came up, so callers assert on the result
    // before they use it.
    std::shared_ptr<platform::PaymentAuthorizationViewController> pay(const std::shared_ptr<WebViewController>& screen) {
        const auto& links = screen->mWebView()->pageLinks();
        // The button is found by its text, so the test does not depend on where it stands on the
        // page.
        for (std::size_t i = 0; i < links.size(); ++i)
            if (links[i].text == "Buy with the payment sheet") screen->mWebView()->followLink(i);
        return std::dynamic_pointer_cast<platform::PaymentAuthorizationViewController>(screen->presentedViewController());
    }

    // The sheet waits from the moment a contact or payment is handed over until the screen
    // answers. False means that no answer came in time.
    bool settle(const std::shared_ptr<platform::PaymentAuthorizationViewController>& sheet) {
        return waitFor([&] { return !sheet->isWaiting(); });
    }

    // The street holds two lines, which the server receives as two separate fields. Only the
    // country name follows the argument; the code stays "US", so a test with "Canada" shows that
    // the name alone is enough to be refused.
    static platform::Contact contact(const std::string& country = "United States", const std::string& state = "PA",
                                     const std::string& given = "Ada") {
        platform::Contact c;
        c.name = platform::PersonName{given, "Lovelace"};
        c.postalAddress = platform::PostalAddress{"12 Main St\nApt 4", "West Chester", state, "19380", country, "US"};
        c.phoneNumber = "610-555-0100";
        c.emailAddress = "ada@example.test";
        return c;
    }

    // Only the card name and the billing contact vary, and shipping is always the default contact.
    // The card name matters because the sample server declines "Declined Card".
    static platform::Payment payment(const std::string& card = "Visa 1234", platform::Contact billing = contact()) {
        platform::Payment p;
        p.billingContact = std::move(billing);
        p.shippingContact = contact();
        p.token.paymentNetwork = "Visa";
        p.token.paymentMethod.displayName = card;
        // The token data has to be JSON text, because the record sent to the server holds it as a
        // nested object and not as a string.
        std::string data = R"({"version":"EC_v1","data":"c2FtcGxl"})";
        p.token.paymentData.assign(data.begin(), data.end());
        return p;
    }

    // Keeps only the scripts of the payment run, in order, so other scripts the screen evaluates
    // do not disturb the comparison.
    std::vector<std::string> scripts(const std::shared_ptr<WebViewController>& screen) {
        std::vector<std::string> out;
        for (const auto& s : screen->mWebView()->evaluatedScripts())
            if (s.find("ApplePay") != std::string::npos) out.push_back(s);
        return out;
    }
};

TEST_F(ApplePayTest, TheRequestCarriesThePageSummaryAndTheFixedSettings) {
    auto screen = checkout();
    auto sheet = pay(screen);
    ASSERT_TRUE(sheet);
    const auto& request = sheet->request();
    // The lines add up to the total: 139.90 + 7.95 + 8.39 = 156.24. The total stands last and
    // bears the name of the payee.
    EXPECT_EQ(request.paymentSummaryItems,
              (std::vector<PaymentSummaryItem>{{"Subtotal", money("139.9")}, {"Shipping & Handling", money("7.95")},
                                               {"Tax", money("8.39")}, {"KVT", money("156.24")}}));
    EXPECT_EQ(request.merchantIdentifier, "merchant.test.kvt.tablet");
    EXPECT_EQ(request.countryCode, "US");
    EXPECT_EQ(request.currencyCode, "USD");
    EXPECT_EQ(request.merchantCapabilities, 1u);
    EXPECT_EQ(request.requiredBillingAddressFields, 15u);
    EXPECT_EQ(request.requiredShippingAddressFields, 7u);
    EXPECT_EQ(request.supportedNetworks, (std::vector<std::string>{"AmEx", "MasterCard", "Visa", "Discover"}));
    // The list of networks depends on the system version, with Discover missing on 8.4. It is read
    // from the constants directly, since the request above was built before the change.
    platform::Device::current().setSystemVersion("8.4");
    EXPECT_EQ(ApplePayConstants::supportedNetwork(), (std::vector<std::string>{"AmEx", "MasterCard", "Visa"}));
}

TEST_F(ApplePayTest, ShippingIsRepricedOnlyForAUnitedStatesAddress) {
    auto screen = checkout();
    auto sheet = pay(screen);
    ASSERT_TRUE(sheet);
    // Drops what was logged while the checkout loaded, so the counts below belong to the contact
    // picks.
    sampleServer().clearRequestLog();
    // The pick itself is taken, hence true, but the address is turned down on the device: no
    // request reaches the server.
    ASSERT_TRUE(sheet->simulateSelectShippingContact(contact("Canada")));
    EXPECT_EQ(sheet->lastStatus(), PaymentAuthorizationStatus::InvalidShippingPostalAddress);
    EXPECT_TRUE(sampleServer().requestsTo("/api/applepay-change-shipping").empty());

    ASSERT_TRUE(sheet->simulateSelectShippingContact(contact("United States", "NY")));
    ASSERT_TRUE(settle(sheet));
    EXPECT_EQ(sheet->lastStatus(), PaymentAuthorizationStatus::Success);
    // Must hold before the items are read by index below.
    ASSERT_EQ(sheet->summaryItems().size(), 4u);
    EXPECT_EQ(sheet->summaryItems()[2].amount, money("12.42"));
    // Only the tax changes for New York: 139.90 + 7.95 + 12.42 = 160.27.
    EXPECT_EQ(sheet->summaryItems()[3].amount, money("160.27"));
    auto posts = sampleServer().requestsTo("/api/applepay-change-shipping");
    // One post for two picks, the one from the United States address.
    ASSERT_EQ(posts.size(), 1u);
    auto body = nlohmann::json::parse(posts[0].value("body", "{}"), nullptr, false);
    // The part of the street after its line break arrives as the second address line.
    EXPECT_EQ(body.value("AddressLine2", ""), "Apt 4");
    // The fallback is true, so a missing field fails this check just as a wrong one does.
    EXPECT_EQ(body.value("MakeDefault", true), false);

    // Before system 9 the same pick arrives as an address-book record.
    platform::Device::current().setSystemVersion("8.4");
    ASSERT_TRUE(sheet->simulateSelectShippingContact(contact("United States", "PA")));
    ASSERT_TRUE(settle(sheet));
    // Back in Pennsylvania the tax is 8.39 again and the total returns to 156.24, which shows that
    // the older form of the contact was read correctly.
    EXPECT_EQ(sheet->summaryItems()[3].amount, money("156.24"));
}

// A failed re-pricing must leave the sheet showing its old total yet unable to pay, because that
// total was not quoted for the new address.
TEST_F(ApplePayTest, AShippingAnswerThatCannotBeChargedFailsTheStepAndKeepsNothing) {
    auto screen = checkout();
    auto sheet = pay(screen);
    ASSERT_TRUE(sheet);
    // A copy, so it still holds the first prices after the sheet has been through all the
    // failures.
    const auto shown = sheet->summaryItems();
    sampleServer().clearRequestLog();
    // Answers that cannot be charged, then re-pricings that fail outright: the
    // sheet must not keep a total the site never quoted for the address.
    for (const char* shape : {"object", "array", "string", "number", "no-total", "negative", "too-long", "zero", "tiny",
                              "minus-zero", "boolean", "server-error", "garbage", "too-deep", "too-large"}) {
        SCOPED_TRACE(shape);
        // Moves the API base under a test path, so the usual re-pricing request is answered in the
        // shape named here.
        URLManager::sharedInstance().setApiserver(sampleServer().apiBase() + "/test/reprice/" + shape);
        ASSERT_TRUE(sheet->simulateSelectShippingContact(contact()));
        ASSERT_TRUE(settle(sheet));
        EXPECT_EQ(sheet->lastStatus(), PaymentAuthorizationStatus::Failure);
        // The old items stay on view in full; no part of a bad answer is taken over.
        EXPECT_EQ(sheet->summaryItems(), shown);
        // The sheet itself declines to start a payment while its last pick has no price.
        EXPECT_FALSE(sheet->simulateAuthorize(payment()));
        // Should a sheet pay anyway, the screen sends nothing for an unpriced address.
        std::optional<PaymentAuthorizationStatus> refused;
        // Goes past the sheet and calls the screen directly, to show that the screen checks for a
        // price on its own. The answer has to come before the call returns, as the next line reads
        // it without waiting.
        screen->paymentAuthorizationDidAuthorizePayment(*sheet, payment(), [&](auto status) { refused = status; });
        EXPECT_EQ(refused, PaymentAuthorizationStatus::Failure);
    }
    // The log was cleared before the loop, so this covers both the sheet and the direct calls for
    // each shape.
    EXPECT_TRUE(sampleServer().requestsTo("/api/applepay-complete").empty());
    // A usable answer makes the sheet take the payment again.
    URLManager::sharedInstance().setApiserver(sampleServer().apiBase());
    // The same contact as in the failures, so only the server's answer has changed. The failed
    // state must not outlast a good price.
    ASSERT_TRUE(sheet->simulateSelectShippingContact(contact()));
    ASSERT_TRUE(settle(sheet));
    EXPECT_EQ(sheet->lastStatus(), PaymentAuthorizationStatus::Success);
    EXPECT_TRUE(sheet->simulateAuthorize(payment()));
    ASSERT_TRUE(settle(sheet));
    // Exactly one, the payment made after the good price.
    EXPECT_EQ(sampleServer().requestsTo("/api/applepay-complete").size(), 1u);
}

// A failed price is not a failed payment: no card was tried, so the page hears of a cancellation
// and not of an error.
TEST_F(ApplePayTest, ASheetLeftAtAnUnpricedAddressIsReportedAsCancelled) {
    auto screen = checkout();
    auto sheet = pay(screen);
    ASSERT_TRUE(sheet);
    URLManager::sharedInstance().setApiserver(sampleServer().apiBase() + "/test/reprice/server-error");
    ASSERT_TRUE(sheet->simulateSelectShippingContact(contact()));
    ASSERT_TRUE(settle(sheet));
    // Refused by the sheet, so closing it below finds no payment made and no card error to pass
    // on.
    EXPECT_FALSE(sheet->simulateAuthorize(payment()));
    ASSERT_TRUE(sheet->simulateFinish());
    EXPECT_EQ(scripts(screen), std::vector<std::string>{"window.ApplePayCancelled();"});
    EXPECT_TRUE(sampleServer().requestsTo("/api/applepay-complete").empty());
}

// Each case plays its steps, closes the sheet and expects one script. A declined card leads to the
// error script although the sheet is closed without paying, while a billing contact without a
// given name counts as a plain cancellation. The declined message contains quotes and a line
// break, which appear escaped in the script.
TEST_F(ApplePayTest, OutcomesReachThePage) {
    struct Case {
        const char* name;
        std::function<void(platform::PaymentAuthorizationViewController&)> steps;
        std::vector<PaymentAuthorizationStatus> statuses;
        std::string script;
    } cases[] = {
        {"closed at once", [](auto&) {}, {}, "window.ApplePayCancelled();"},
        {"billing name missing",
         [](auto& s) { s.simulateAuthorize(payment("Visa 1234", contact("United States", "PA", ""))); },
         {PaymentAuthorizationStatus::InvalidBillingPostalAddress}, "window.ApplePayCancelled();"},
        {"accepted", [](auto& s) { s.simulateAuthorize(payment()); }, {PaymentAuthorizationStatus::Success},
         "window.ApplePayComplete();"},
        {"refused then cancelled", [](auto& s) { s.simulateAuthorize(payment("Declined Card")); },
         {PaymentAuthorizationStatus::Failure},
         "window.ApplePayError(\"Your card \\\"Declined Card\\\" was declined.\\nPlease try another card.\");"},
    };
    for (const auto& c : cases) {
        // Each case a new guest: a payment taken empties the guest's bag.
        platform::CookieStore::shared().deleteAll();
        auto screen = checkout();
        auto sheet = pay(screen);
        ASSERT_TRUE(sheet) << c.name;
        c.steps(*sheet);
        // A sheet closed at once has nothing outstanding, so this returns straight away for the
        // first case.
        ASSERT_TRUE(settle(sheet));
        // Only the last status is compared; an empty list means that no answer was expected from
        // the screen.
        if (!c.statuses.empty()) {
            EXPECT_EQ(sheet->lastStatus(), c.statuses.back()) << c.name;
        }
        ASSERT_TRUE(sheet->simulateFinish());
        EXPECT_FALSE(screen->presentedViewController()) << c.name;
        // The whole list is compared, so a second message, such as a cancellation after a success,
        // would fail here.
        EXPECT_EQ(scripts(screen), std::vector<std::string>{c.script}) << c.name;
        // These are the same after each outcome, even an accepted payment: once the page has been
        // told, the screen is back at its starting values and ready for another sheet.
        EXPECT_TRUE(screen->appleCancelButtonPressed());
        EXPECT_FALSE(screen->applePaySucceeded());
    }
}

TEST_F(ApplePayTest, ThePaymentRecordGoesToTheServerAndNothingPersonalToTheConsole) {
    // Set up before the page loads, so that it catches anything written during the whole run.
    platform::ConsoleCapture console;
    auto screen = checkout();
    auto sheet = pay(screen);
    ASSERT_TRUE(sheet);
    // The contact is priced first, as in a real run, so both the shipping and the payment step
    // have a chance to write to the console.
    sheet->simulateSelectShippingContact(contact());
    ASSERT_TRUE(settle(sheet));
    sheet->simulateAuthorize(payment());
    ASSERT_TRUE(settle(sheet));
    auto posts = sampleServer().requestsTo("/api/applepay-complete");
    ASSERT_EQ(posts.size(), 1u);
    auto body = nlohmann::json::parse(posts[0].value("body", "{}"), nullptr, false);
    EXPECT_EQ(body["EmailAddress"], "ada@example.test");
    // Reading a field inside PaymentData shows that the token was sent as an object and not as
    // quoted text.
    EXPECT_EQ(body["PaymentData"]["version"], "EC_v1");
    EXPECT_EQ(body["CardDetails"], (nlohmann::json{{"Network", "Visa"}, {"PaymentName", "Visa 1234"}}));
    EXPECT_EQ(body["BillingAddress"]["AddressLine1"], "12 Main St");
    // The field must be absent, not merely empty.
    EXPECT_FALSE(body.contains("DeviceToken"));
    for (const auto& line : console.lines())
        for (const char* secret : {"ada@example.test", "610-555-0100", "Lovelace", "Ada", "EC_v1", "Visa 1234"})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
}

TEST_F(ApplePayTest, FailuresBeforeTheSheet) {
    // A page that is not the site's own over https starts nothing.
    for (const std::string& url : {std::string("https://elsewhere.example/checkout"),
                                   sampleServer().url("www.kvt.test", "/checkout/express", false)}) {
        auto screen = WebViewController::initWithURL(url);
        nav_ = platform::NavigationController::withRoot(screen);
        screen->loadViewIfNeeded();
        // Starts after the page load, so the counts below come from the payment command alone.
        platform::ConsoleCapture console;
        screen->beginApplePay({"x", "{}"});
        EXPECT_FALSE(screen->presentedViewController()) << url;
        EXPECT_EQ(console.countContaining("Ignored the ApplePay command"), 1u) << url;
        // The command stops at the check of the page address, before the code that reports payment
        // problems is reached.
        EXPECT_EQ(console.countContaining("apple pay"), 0u);
    }

    // A page the screen does accept, so the cases below fail for their arguments or for the device
    // and not for the address.
    auto screen = checkout();
    struct Case {
        std::vector<std::string> arguments;
        bool canPay;
        const char* console;
    } cases[] = {
        {{"x"}, true, nullptr},
        {{"x", "]["}, true, "Error - Unable to parse the gap arguments"},
        {{"x", "{}"}, false, "Apple Pay returned a nil PKPaymentAuthorizationViewController"},
    };
    // Each failure shows the same alert and presents nothing; only the console tells them apart.
    // Too few arguments leave no console line at all.
    for (const auto& c : cases) {
        // The last case leaves this false; the fixture turns it on again before the next test.
        platform::PaymentAuthorizationViewController::setCanMakePayments(c.canPay);
        // The alert history is shared, so it is emptied for each case to make a count of one mean
        // this case's alert.
        platform::AlertCenter::shared().clear();
        platform::ConsoleCapture console;
        screen->beginApplePay(c.arguments);
        EXPECT_FALSE(screen->presentedViewController());
        ASSERT_EQ(platform::AlertCenter::shared().history().size(), 1u);
        EXPECT_EQ(platform::AlertCenter::shared().history()[0].message, "Sorry, apple pay is not available at this time");
        // A case with no console text searches for a control character that no message contains,
        // so the expected count is 0.
        EXPECT_EQ(console.countContaining(c.console ? c.console : "\x01"), c.console ? 1u : 0u);
    }
}

// The message comes from outside and is placed in a double-quoted script string, so whatever could
// end that string or break its line must be escaped. That covers quotes, backslashes and control
// characters, as well as U+2028 and U+2029, which older JavaScript treats as line ends within a
// string. Other UTF-8 text goes through unchanged, and a single quote or ");" needs no escape
// between double quotes.
TEST(ApplePayScriptTest, TheErrorMessageIsOneScriptString) {
    struct Case {
        std::string message;
        std::string script;
    } cases[] = {
        {"", "window.ApplePayError(\"\");"},
        {"Card \"X\" declined\nTry again", "window.ApplePayError(\"Card \\\"X\\\" declined\\nTry again\");"},
        {"a\\b\r\t\x01", "window.ApplePayError(\"a\\\\b\\r\\t\\u0001\");"},
        {"line\xE2\x80\xA8next\xE2\x80\xA9", "window.ApplePayError(\"line\\u2028next\\u2029\");"},
        {"caf\xC3\xA9 ');alert(1);//", "window.ApplePayError(\"caf\xC3\xA9 ');alert(1);//\");"},
    };
    for (const auto& c : cases) EXPECT_EQ(WebViewController::applePayErrorScript(c.message), c.script);
}

} // namespace
