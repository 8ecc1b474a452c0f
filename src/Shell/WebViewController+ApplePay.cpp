// The payment sheet run that the checkout page starts with its "ApplePay"
// command: the page's summary on the sheet, shipping re-priced by the API
// server, the authorized payment sent to it, and the outcome told to the page.
#include <cstdio>

#include "Foundation/UIDevice+Info.h"
#include "Platform/Core/Console.h"
#include "Platform/UI/Alerts.h"
#include "Product/ApplePayAPIClient.h"
#include "Product/KVTAddress.h"
#include "Product/PaymentSheetManager.h"
#include "Shell/AppCommand.h"
#include "Shell/WebViewController.h"

using platform::PaymentAuthorizationStatus;

// Starts one run of the sheet with fresh helpers and flags. A refused page leaves the state of an
// earlier run untouched and gets only a log line; a sheet that can't be made shows the user an
// alert.
void WebViewController::beginApplePay(const Arguments& arguments) {
    auto page = mWebView_ ? mWebView_->request() : std::nullopt;
    if (!page || !sitedomain::isSecureSiteURL(page->url)) {
        platform::Console::log("Ignored the ApplePay command of a page that is not the site's own over https");
        return;
    }
    // The run counts as cancelled until the server answers a payment, so closing the sheet early
    // tells the page ApplePayCancelled.
    appleCancelButtonPressed_ = true;
    applePaySucceeded_ = false;
    addressManager_ = std::make_shared<AddressManager>();
    paymentSheetManager_ = std::make_shared<PaymentSheetManager>();
    applePayAPIClient_ = std::make_shared<ApplePayAPIClient>();
    // Until an address is picked, the total from the page's own summary stands.
    shippingUnpriced_ = false;

    auto request = paymentSheetManager_->paymentRequest(arguments);
    if (!request) {
        handleError();
        return;
    }
    auto sheet = platform::PaymentAuthorizationViewController::initWithPaymentRequest(*request);
    if (!sheet) {
        platform::Console::log("Apple Pay returned a nil PKPaymentAuthorizationViewController");
        handleError();
        return;
    }
    // The sheet holds the controller weakly, and needs its delegate before it is presented.
    sheet->setDelegate(weakSelf<platform::PaymentAuthorizationViewControllerDelegate>());
    presentViewController(sheet, true);
}

namespace {

// A picked address that is no complete United States address is refused at
// once; any other is re-priced by the API server (the failure status when
// that fails or its answer cannot be charged).
template <class Post>
void repriceShipping(bool valid, Post post, std::weak_ptr<WebViewController> weak, bool& unpriced,
                     const platform::ShippingCompletion& completion) {
    if (!valid) {
        completion(PaymentAuthorizationStatus::InvalidShippingPostalAddress, {}, {});
        return;
    }
    // Set before the request goes out, so a payment authorized while the answer is pending is
    // refused. The reference points into the controller and is written only here, before post; the
    // later answer goes through the weak pointer.
    unpriced = true; // until the answer prices it
    post([weak, completion](ApplePayAPIClient::Repricing repriced) {
        // If the controller is gone, the note is skipped but the sheet still gets its answer.
        if (auto self = weak.lock()) self->noteShippingPriced(repriced.status == PaymentAuthorizationStatus::Success);
        completion(repriced.status, {}, std::move(repriced.items));
    });
}

} // namespace

bool WebViewController::paymentAuthorizationDidSelectShippingAddress(platform::PaymentAuthorizationViewController&,
                                                                     const platform::AddressBookRecord& record,
                                                                     platform::ShippingCompletion completion) {
    // The lambda captures this copy, so the client lasts even if a new run replaces the member. A
    // null client makes the address count as invalid, and then the lambda is never called.
    auto client = applePayAPIClient_;
    repriceShipping(addressManager_ && client && addressManager_->hasValidShippingAddressWithABRecord(record),
                    [client, record](auto done) { client->fetchTaxForAddressIOS8(record, done); },
                    self<WebViewController>(), shippingUnpriced_, completion);
    return true;
}

// The same path as for an address book record; only the validity check and the client's call
// differ.
bool WebViewController::paymentAuthorizationDidSelectShippingContact(platform::PaymentAuthorizationViewController&,
                                                                     const platform::Contact& contact,
                                                                     platform::ShippingCompletion completion) {
    auto client = applePayAPIClient_;
    repriceShipping(addressManager_ && client && addressManager_->hasValidShippingAddressWithPKContact(contact),
                    [client, contact](auto done) { client->fetchTaxForAddress(contact, done); },
                    self<WebViewController>(), shippingUnpriced_, completion);
    return true;
}

// Checks run from billing address to shipping address to price, and only then is the payment sent.
// Each path calls completion once, with the status for the sheet.
void WebViewController::paymentAuthorizationDidAuthorizePayment(platform::PaymentAuthorizationViewController&,
                                                                const platform::Payment& payment,
                                                                platform::AuthorizationCompletion completion) {
    // Reset for each attempt, as a sheet may authorize again after a failure. If the server
    // declines the first try and the second fails the billing check, closing the sheet then
    // reports a cancellation, not the earlier error.
    applePaySucceeded_ = false;
    appleCancelButtonPressed_ = true;
    if (!addressManager_ || !addressManager_->hasValidBillingAddress(payment)) {
        completion(PaymentAuthorizationStatus::InvalidBillingPostalAddress);
        return;
    }
    if (!addressManager_->hasValidShippingAddressAfterTouchId(payment)) {
        completion(PaymentAuthorizationStatus::InvalidShippingPostalAddress);
        return;
    }
    // The sheet's total was never quoted for the picked address.
    if (shippingUnpriced_) {
        platform::Console::log("Apple Pay refused: the shipping address has no price");
        completion(PaymentAuthorizationStatus::Failure);
        return;
    }
    std::weak_ptr<WebViewController> weak = self<WebViewController>();
    // The weak pointer keeps a pending request from holding the controller; completion is captured
    // by value so it can be called without it.
    applePayAPIClient_->applePayComplete(payment, [weak, completion](const platform::Value& answer) {
        auto self = weak.lock();
        if (!self) {
            completion(PaymentAuthorizationStatus::Failure);
            return;
        }
        self->applePaySucceeded_ = false;
        // Once the server call has come back, even with nil, the page is to hear of success or
        // error, no longer of a cancellation.
        self->appleCancelButtonPressed_ = false;
        if (answer.isNil()) {
            completion(PaymentAuthorizationStatus::Failure);
            return;
        }
        if (answer.objectOrNilForKey("success").boolValue()) {
            platform::Console::log("1- status ");
            // The flag is set before completion, because the sheet may finish as a result and the
            // finish path reads it.
            self->applePaySucceeded_ = true;
            completion(PaymentAuthorizationStatus::Success);
            return;
        }
        platform::Console::log("0- status ");
        platform::Console::log("0- status faliur  ");
        self->appleErrorMessage_ = answer.objectOrNilForKey("message").stringValue();
        completion(PaymentAuthorizationStatus::Failure);
    });
}

// Runs for every ending of the sheet. The page is told only after the dismissal, and not at all if
// the controller is gone by then.
void WebViewController::paymentAuthorizationDidFinish(platform::PaymentAuthorizationViewController& sheet) {
    std::weak_ptr<WebViewController> weak = self<WebViewController>();
    sheet.dismissViewController(true, [weak] {
        if (auto self = weak.lock()) self->handlePayProviderResponseWithJavaScript();
    });
}

// Builds the call with the message as a quoted script string, so that no character in it can end
// the string early: say "hi" becomes window.ApplePayError("say \"hi\"");. UTF-8 bytes that need no
// escape pass through unchanged.
std::string WebViewController::applePayErrorScript(const std::string& message) {
    std::string out = "window.ApplePayError(\"";
    for (std::size_t i = 0; i < message.size(); ++i) {
        // Where char is signed, bytes from 0x80 up would be negative, pass the control character
        // test below and never equal 0xE2.
        const unsigned char c = static_cast<unsigned char>(message[i]);
        switch (c) {
        // Inside the switch, continue moves on to the next byte of the loop, past the tests below.
        case '"': out += "\\\""; continue;
        case '\\': out += "\\\\"; continue;
        case '\n': out += "\\n"; continue;
        case '\r': out += "\\r"; continue;
        case '\t': out += "\\t"; continue;
        default: break;
        }
        if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else if (c == 0xE2 && i + 2 < message.size() && static_cast<unsigned char>(message[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(message[i + 2]) == 0xA8 || static_cast<unsigned char>(message[i + 2]) == 0xA9)) {
            // The line and paragraph separators end a script line.
            out += static_cast<unsigned char>(message[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            // The separator is three bytes long; this skips two and the loop's own step the third.
            i += 2;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\");";
}

// Sends the page one of three calls: cancelled, complete or error. Cancelled is tested first, and
// returns early because the flags already have their resting values.
void WebViewController::handlePayProviderResponseWithJavaScript() {
    if (!mWebView_) return;
    auto tell = [this](const std::string& script) {
        // Script and page count are kept together for screenNameForDump, which uses the count to
        // tell whether the same page is still shown.
        lastPaymentScript_ = script;
        lastPaymentScriptPage_ = mWebView_->pageCount();
        mWebView_->stringByEvaluatingJavaScript(script);
    };
    if (appleCancelButtonPressed_) {
        tell("window.ApplePayCancelled();");
        return;
    }
    if (applePaySucceeded_) {
        tell("window.ApplePayComplete();");
    } else {
        tell(applePayErrorScript(appleErrorMessage_.value_or("")));
        // Cleared once told, so it isn't repeated for a later error.
        appleErrorMessage_ = std::string();
    }
    // Back to the resting state, in which a sheet closed without a server answer reads as
    // cancelled.
    appleCancelButtonPressed_ = true;
    applePaySucceeded_ = false;
}

// Only the user is told; no script goes to the page, as no sheet was shown.
void WebViewController::handleError() { showAlert("Sorry, apple pay is not available at this time"); }

void WebViewController::showAlert(const std::string& message) {
    auto alert = std::make_shared<platform::AlertView>("", message, std::weak_ptr<platform::AlertViewDelegate>(),
                                                       std::string("OK"));
    alert->show();
}

// Adds the last payment script while its page is still current: one sent at page count 3 is listed
// at 3 and gone at 4.
std::string WebViewController::screenNameForDump() const {
    std::string name = RootViewController::screenNameForDump();
    // Said to one page, it is not news on the pages after it.
    if (lastPaymentScript_ && mWebView_ && mWebView_->pageCount() == lastPaymentScriptPage_)
        name += (name.empty() ? "" : " ") + std::string("told the page: ") + *lastPaymentScript_;
    return name;
}
