/*
 * Sends a text, a URL and an image to one of four compose sheets and shows that sheet over the
 * parent screen. The shorter share calls all end in the four-argument shareText, which picks the
 * channel's method by number; that method fills a sheet and hands it to present. Mail and message
 * sheets report back through the delegate methods at the end, social sheets through the handler
 * that confirmPost installs. The parent is held weakly and has to be set before sharing, since
 * present does nothing without one. The sharer must itself be owned by a shared_ptr, because the
 * sheets get weak_from_this().
 */
#include "Product/PWSharer.h"

#include <random>

#include "Foundation/UIDevice+Info.h"
#include "Platform/UI/Alerts.h"
#include "Platform/UI/SystemServices.h"
#include "Platform/UI/Toast.h"

namespace {

// One source for the whole program, made at the first call and empty until setRandomSource fills
// it; randomNumber tests for that.
std::function<long()>& randomSource() {
    static std::function<long()> source;
    return source;
}

// A source that was set wins, and its number is used as it comes, without being held to 1 to
// 100000. Otherwise one engine, seeded once, serves every call.
long randomNumber() {
    if (randomSource()) return randomSource()();
    static std::mt19937 engine{std::random_device{}()};
    return std::uniform_int_distribution<long>(1, 100000)(engine);
}

} // namespace

// Made at the first call and then shared, so a parent, toast view or warning text set here holds
// for all callers.
std::shared_ptr<PWSharer> PWSharer::defaultSharer() {
    static std::shared_ptr<PWSharer> sharer = std::make_shared<PWSharer>();
    return sharer;
}

// An empty function brings the built-in generator back.
void PWSharer::setRandomSource(std::function<long()> source) { randomSource() = std::move(source); }

// Email gets no entry, as shareViaEmail words its own alert; looking it up gives nullopt until a
// setter adds one.
PWSharer::PWSharer() {
    warningTitles_[TextMessage] = "Messaging not Available";
    warningMessages_[TextMessage] = "You can not send text message on this device.";
    warningTitles_[Facebook] = "Facebook account not ready";
    warningMessages_[Facebook] = "Please setup your Facebook account on this device in order to post to Facebook.";
    warningTitles_[Twitter] = "Twitter account not ready";
    warningMessages_[Twitter] = "Please setup your Twitter account on this device in order to post to Twitter.";
}

bool PWSharer::connected() const { return platform::Reachability::status() != platform::NetworkStatus::NotReachable; }

// Null when no view was set and the parent is gone, so callers must test the result.
std::shared_ptr<platform::View> PWSharer::toastView() const {
    if (toastView_) return toastView_;
    auto parent = parentViewController();
    return parent ? parent->view() : nullptr;
}

void PWSharer::shareText(const OptString& text, const ImagePtr& image, int sharer) { shareText(text, std::nullopt, image, sharer); }

void PWSharer::shareURL(const OptString& url, int sharer) { shareText(std::nullopt, url, nullptr, sharer); }

void PWSharer::shareText(const OptString& text, const OptString& url, const ImagePtr& image, int sharer) {
    switch (sharer) {
    case Email: shareViaEmail(text, image, url); break;
    case TextMessage: shareViaSMS(text, image, url); break;
    case Facebook: shareOnFacebook(text, image, url); break;
    case Twitter: shareOnTwitter(text, image, url); break;
    default: break;
    }
}

// The empty delegate means nobody is told when the alert closes; it only informs.
void PWSharer::alert(const std::string& title, const std::string& message) const {
    auto view = std::make_shared<platform::AlertView>(title, message, std::weak_ptr<platform::AlertViewDelegate>(),
                                                      std::string("OK"));
    view->show();
}

// The locked pointer keeps the parent alive during the call. With no parent the sheet is dropped
// without a message.
void PWSharer::present(const std::shared_ptr<platform::ViewController>& sheet) const {
    if (auto parent = parentViewController()) parent->presentViewController(sheet, true);
}

void PWSharer::shareViaSMS(const OptString& text, const ImagePtr& image, const OptString& url) {
    std::string body = text.value_or("");
    if (url) body += " " + *url;
    if (!platform::MessageComposeViewController::canSendText()) {
        showWarningForType(TextMessage);
        return;
    }
    auto sheet = std::make_shared<platform::MessageComposeViewController>();
    sheet->setMessageComposeDelegate(weak_from_this());
    // Attachments are tried from iOS 7.0 on; below that the image is left out and the text goes
    // alone.
    if (UIDevice::iOSVersion() >= 7.0) {
        if (!platform::MessageComposeViewController::canSendAttachments()) {
            alert("Can not send attachment", "You can not send attachment to the message on this device.");
            return;
        }
        // Without an image the && stops before attaching. A failed attachment returns before
        // present, so no sheet appears without its photo.
        if (image && !sheet->addAttachmentData(image->jpegData(0.7), "public.jpeg", "Photo.jpeg")) {
            alert("Can not attach the photo", "Error happened while trying to attach the photo to the message.");
            return;
        }
    }
    sheet->setBody(text || url ? body : std::string());
    present(sheet);
}

void PWSharer::shareViaEmail(const OptString& text, const ImagePtr& image, const OptString& url) {
    if (url && !platform::MailComposeViewController::canSendMail()) {
        alert("Email Not Available", "You can not send email message on this device. Please set up the email account first.");
        return;
    }
    auto sheet = std::make_shared<platform::MailComposeViewController>();
    sheet->setMailComposeDelegate(weak_from_this());
    std::string body = text.value_or("");
    // The blank goes in only after a text: "Hi" and "u" give "Hi u", while "u" alone stays "u".
    if (url) body += (body.empty() ? "" : " ") + *url;
    sheet->setMessageBody(body, false);
    if (image) sheet->addAttachmentData(image->jpegData(0.7), "image/jpeg", "Photo");
    present(sheet);
}

void PWSharer::shareOnFacebook(const OptString& text, const ImagePtr& image, const OptString& url) {
    if (!platform::SocialComposeViewController::isAvailableForServiceType(platform::kServiceTypeFacebook)) {
        showWarningForType(Facebook);
        return;
    }
    auto sheet = platform::SocialComposeViewController::composeViewControllerForServiceType(platform::kServiceTypeFacebook);
    sheet->setInitialText(text.value_or(""));
    sheet->addImage(image);
    if (url) sheet->addURL(*url);
    // The handler has to be in place before the sheet shows, or an early finish would go unheard.
    confirmPost(sheet, false);
    present(sheet);
}

void PWSharer::shareOnTwitter(const OptString& text, const ImagePtr& image, const OptString& url) {
    if (!platform::SocialComposeViewController::isAvailableForServiceType(platform::kServiceTypeTwitter)) {
        showWarningForType(Twitter);
        return;
    }
    auto sheet = platform::SocialComposeViewController::composeViewControllerForServiceType(platform::kServiceTypeTwitter);
    std::string initial;
    // With the number 42, the text "Hi" becomes "...Hi 42", and a URL without text gives "... 42".
    // The URL itself is not part of this string but is added to the sheet below. With neither, the
    // text stays empty and no number is drawn.
    if (text || url) initial = "..." + text.value_or("") + " " + std::to_string(randomNumber());
    sheet->setInitialText(initial);
    sheet->addImage(image);
    if (url) sheet->addURL(*url);
    confirmPost(sheet, true);
    present(sheet);
}

// The handler holds the sharer weakly, so an open sheet does not keep it alive; if it has gone by
// then, the handler does nothing.
void PWSharer::confirmPost(const std::shared_ptr<platform::SocialComposeViewController>& sheet, bool twitter) {
    std::weak_ptr<PWSharer> weak = weak_from_this();
    std::weak_ptr<platform::SocialComposeViewController> weakSheet = sheet;
    sheet->setCompletionHandler([weak, weakSheet, twitter](platform::ComposeViewControllerResult result) {
        auto self = weak.lock();
        if (!self || result != platform::ComposeViewControllerResult::Done) return;
        // Reachability is asked when the sheet finishes, not when it opened; offline, the toast is
        // left out.
        if (self->connected())
            if (auto view = self->toastView()) platform::Toast::show("Shared successfully", view);
        // Below iOS 7.0 a finished Twitter sheet is closed here through the parent that presented
        // it.
        if (twitter && UIDevice::iOSVersion() < 7.0)
            if (auto parent = self->parentViewController()) parent->dismissViewController(true);
    });
}

// A channel with no entry still raises an alert, with empty strings in place of the missing texts.
void PWSharer::showWarningForType(int sharer) {
    alert(warningTitleForSharer(sharer).value_or(""), warningMessageForSharer(sharer).value_or(""));
}

// Uses find because operator[] would insert an empty entry and cannot be called in a const method.
PWSharer::OptString PWSharer::warningMessageForSharer(int sharer) const {
    auto it = warningMessages_.find(sharer);
    return it == warningMessages_.end() ? std::nullopt : OptString(it->second);
}

// Titles and messages sit in separate maps, so a channel may have one without the other.
PWSharer::OptString PWSharer::warningTitleForSharer(int sharer) const {
    auto it = warningTitles_.find(sharer);
    return it == warningTitles_.end() ? std::nullopt : OptString(it->second);
}

// The result is not looked at: sent, saved, cancelled or failed, the sheet just closes, with no
// toast.
void PWSharer::mailComposeControllerDidFinish(platform::MailComposeViewController& controller, platform::MailComposeResult) {
    controller.dismissViewController(true);
}

void PWSharer::messageComposeViewControllerDidFinish(platform::MessageComposeViewController& controller,
                                                     platform::MessageComposeResult) {
    controller.dismissViewController(true);
}
