/*
 * Declares compose sheets for mail, text messages and social services that gather content in
 * memory and send nothing themselves. Calling code first asks the static availability methods,
 * then fills a controller and sets a delegate or completion handler. simulateFinish stands in for
 * the person and delivers the result. Availability is shared across the process, while the content
 * belongs to each controller and can be read back through its getters.
 */
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Value.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ViewController.h"

namespace platform {

// Used by both mail and text messages, which is why the type field can hold either form.
struct ComposeAttachment {
    Bytes data;
    std::string type; // MIME type or type identifier
    std::string fileName;
};

// ---- Mail --------------------------------------------------------------------

enum class MailComposeResult { Cancelled, Saved, Sent, Failed };
class MailComposeViewController;

class MailComposeViewControllerDelegate {
public:
    virtual ~MailComposeViewControllerDelegate() = default;
    // The empty body makes overriding optional. The sheet is passed by reference, so an
    // implementation that wants to keep it needs its own shared pointer.
    virtual void mailComposeControllerDidFinish(MailComposeViewController&, MailComposeResult result) {}
};

// The mail sheet; the host decides whether mail is set up and how a sheet ends.
class MailComposeViewController : public ViewController {
public:
    // False until setCanSendMail(true) is called, and again after resetComposeSheets.
    static bool canSendMail();
    static void setCanSendMail(bool can);

    void setSubject(std::string subject) { subject_ = std::move(subject); }
    const std::string& subject() const { return subject_; }
    void setMessageBody(std::string body, bool isHTML) { body_ = std::move(body); html_ = isHTML; }
    const std::string& messageBody() const { return body_; }
    // Takes any data, even empty, and has no way to report failure, unlike the text message
    // version, which checks the host settings first.
    void addAttachmentData(Bytes data, std::string mimeType, std::string fileName) {
        attachments_.push_back({std::move(data), std::move(mimeType), std::move(fileName)});
    }
    const std::vector<ComposeAttachment>& attachments() const { return attachments_; }
    // Held weakly: once the delegate is destroyed, simulateFinish reports to no one.
    void setMailComposeDelegate(std::weak_ptr<MailComposeViewControllerDelegate> d) { delegate_ = std::move(d); }

    // The person sends, saves or cancels.
    void simulateFinish(MailComposeResult result);
    // Includes the body, so a screen dump changes along with the message text.
    std::string screenNameForDump() const override { return "Mail: " + body_; }

private:
    std::string subject_, body_;
    bool html_ = false;
    std::vector<ComposeAttachment> attachments_;
    std::weak_ptr<MailComposeViewControllerDelegate> delegate_;
};

// ---- Text messages ---------------------------------------------------------------

enum class MessageComposeResult { Cancelled, Sent, Failed };
class MessageComposeViewController;

class MessageComposeViewControllerDelegate {
public:
    virtual ~MessageComposeViewControllerDelegate() = default;
    virtual void messageComposeViewControllerDidFinish(MessageComposeViewController&, MessageComposeResult result) {}
};

// The text message sheet. Sending text and sending attachments are separate settings, so a host
// can allow text while addAttachmentData still fails.
class MessageComposeViewController : public ViewController {
public:
    static bool canSendText();
    static bool canSendAttachments();
    static void setCanSendText(bool can);
    static void setCanSendAttachments(bool can);
    // The next attachments fail to attach (host hook).
    static void setAttachmentsFail(bool fail);

    void setBody(std::string body) { body_ = std::move(body); }
    const std::string& body() const { return body_; }
    // False when the attachment could not be added.
    bool addAttachmentData(Bytes data, std::string typeIdentifier, std::string fileName);
    // Holds only the attachments that were accepted, in the order they were added.
    const std::vector<ComposeAttachment>& attachments() const { return attachments_; }
    void setMessageComposeDelegate(std::weak_ptr<MessageComposeViewControllerDelegate> d) { delegate_ = std::move(d); }

    void simulateFinish(MessageComposeResult result);
    std::string screenNameForDump() const override { return "Message: " + body_; }

private:
    std::string body_;
    std::vector<ComposeAttachment> attachments_;
    std::weak_ptr<MessageComposeViewControllerDelegate> delegate_;
};

// ---- Social services -----------------------------------------------------------------

inline constexpr const char* kServiceTypeFacebook = "com.apple.social.facebook";
inline constexpr const char* kServiceTypeTwitter = "com.apple.social.twitter";

enum class ComposeViewControllerResult { Cancelled, Done };

// A sheet for one service, fixed at construction. It reports through a completion handler instead
// of a delegate.
class SocialComposeViewController : public ViewController {
public:
    static bool isAvailableForServiceType(const std::string& serviceType);
    static void setAvailable(const std::string& serviceType, bool available);
    // The identifier is not checked, so a service marked unavailable still yields a sheet.
    static std::shared_ptr<SocialComposeViewController> composeViewControllerForServiceType(const std::string& serviceType);

    explicit SocialComposeViewController(std::string serviceType) : serviceType_(std::move(serviceType)) {}
    const std::string& serviceType() const { return serviceType_; }
    // Replaces earlier text and accepts any value, so the result is true each time.
    bool setInitialText(std::string text) { text_ = std::move(text); return true; }
    const std::string& initialText() const { return text_; }
    bool addImage(std::shared_ptr<Image> image) { if (image) images_.push_back(std::move(image)); return image != nullptr; }
    const std::vector<std::shared_ptr<Image>>& images() const { return images_; }
    // Appends without checking the format or looking for duplicates.
    bool addURL(std::string url) { urls_.push_back(std::move(url)); return true; }
    const std::vector<std::string>& urls() const { return urls_; }
    // The sheet owns the handler, so a handler that captures a shared pointer to the same sheet
    // keeps it alive until the handler is replaced. An empty handler is allowed, and
    // simulateFinish then does nothing.
    void setCompletionHandler(std::function<void(ComposeViewControllerResult)> handler) { completion_ = std::move(handler); }

    // The person posts or cancels.
    void simulateFinish(ComposeViewControllerResult result);
    std::string screenNameForDump() const override { return serviceType_ + ": " + text_; }

private:
    std::string serviceType_, text_;
    std::vector<std::shared_ptr<Image>> images_;
    std::vector<std::string> urls_;
    std::function<void(ComposeViewControllerResult)> completion_;
};

// Call it between tests, because the settings outlive the controllers and would carry over into
// the next one.
void resetComposeSheets();

} // namespace platform
