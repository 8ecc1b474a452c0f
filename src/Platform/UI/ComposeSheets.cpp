/*
 * Keeps the pretend device settings that decide whether mail, text messages and social services
 * are available, and ends compose sheets on request. The settings sit in one process-wide Host
 * behind a mutex, so they are shared by all controllers and last until resetComposeSheets. The
 * simulateFinish methods report a result to the delegate or completion handler and do not touch
 * these settings.
 */
#include "Platform/UI/ComposeSheets.h"

#include <map>
#include <mutex>

namespace platform {

namespace {

struct Host {
    std::mutex mutex;
    bool mail = false, text = false, attachments = false, attachmentsFail = false;
    std::map<std::string, bool> services;
};

Host& host() {
    // Created on first use, which the language makes thread-safe. The members still need the
    // mutex, so callers lock it before they read or write them.
    static Host h;
    return h;
}

} // namespace

bool MailComposeViewController::canSendMail() {
    std::lock_guard<std::mutex> lock(host().mutex);
    return host().mail;
}

void MailComposeViewController::setCanSendMail(bool can) {
    std::lock_guard<std::mutex> lock(host().mutex);
    host().mail = can;
}

void MailComposeViewController::simulateFinish(MailComposeResult result) {
    // The delegate may let go of the sheet while handling the result, so the controller is held
    // until the callback returns. If the delegate is already gone, nothing is reported.
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->mailComposeControllerDidFinish(*this, result);
}

bool MessageComposeViewController::canSendText() {
    std::lock_guard<std::mutex> lock(host().mutex);
    return host().text;
}

bool MessageComposeViewController::canSendAttachments() {
    std::lock_guard<std::mutex> lock(host().mutex);
    return host().attachments;
}

void MessageComposeViewController::setCanSendText(bool can) {
    std::lock_guard<std::mutex> lock(host().mutex);
    host().text = can;
}

void MessageComposeViewController::setCanSendAttachments(bool can) {
    std::lock_guard<std::mutex> lock(host().mutex);
    host().attachments = can;
}

void MessageComposeViewController::setAttachmentsFail(bool fail) {
    std::lock_guard<std::mutex> lock(host().mutex);
    host().attachmentsFail = fail;
}

bool MessageComposeViewController::addAttachmentData(Bytes data, std::string typeIdentifier, std::string fileName) {
    {
        std::lock_guard<std::mutex> lock(host().mutex);
        // Empty data is refused even when attachments are allowed, and a refused attachment leaves
        // the list unchanged. The lock covers only the shared settings and is released before the
        // controller's own list is changed.
        if (host().attachmentsFail || !host().attachments || data.empty()) return false;
    }
    attachments_.push_back({std::move(data), std::move(typeIdentifier), std::move(fileName)});
    return true;
}

void MessageComposeViewController::simulateFinish(MessageComposeResult result) {
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->messageComposeViewControllerDidFinish(*this, result);
}

bool SocialComposeViewController::isAvailableForServiceType(const std::string& serviceType) {
    std::lock_guard<std::mutex> lock(host().mutex);
    // Looks up with find so that asking about an unknown service does not add an entry; such a
    // service counts as unavailable.
    auto it = host().services.find(serviceType);
    return it != host().services.end() && it->second;
}

void SocialComposeViewController::setAvailable(const std::string& serviceType, bool available) {
    std::lock_guard<std::mutex> lock(host().mutex);
    host().services[serviceType] = available;
}

std::shared_ptr<SocialComposeViewController> SocialComposeViewController::composeViewControllerForServiceType(
    const std::string& serviceType) {
    // Makes a controller whether or not the service is available, so callers check
    // isAvailableForServiceType themselves.
    return std::make_shared<SocialComposeViewController>(serviceType);
}

void SocialComposeViewController::simulateFinish(ComposeViewControllerResult result) {
    auto keep = shared_from_this();
    // The handler is not cleared afterwards, so a second call would run it again.
    if (completion_) completion_(result);
}

// Returns the settings to their starting state, with everything unavailable. Controllers that
// already exist keep their text and attachments.
void resetComposeSheets() {
    std::lock_guard<std::mutex> lock(host().mutex);
    host().mail = host().text = host().attachments = host().attachmentsFail = false;
    host().services.clear();
}

} // namespace platform
