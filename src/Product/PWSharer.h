#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/UI/ComposeSheets.h"

// Posts a text, a URL and an image by e-mail, text message or a social
// service through the platform's compose sheets; warns when a channel is not
// set up, and confirms a finished social post with a toast.
class PWSharer : public platform::MailComposeViewControllerDelegate,
                 public platform::MessageComposeViewControllerDelegate,
                 public std::enable_shared_from_this<PWSharer> {
public:
    enum Channel : int { Email = 0, TextMessage = 1, Facebook = 2, Twitter = 3 };
    using OptString = std::optional<std::string>;
    using ImagePtr = std::shared_ptr<platform::Image>;

    static std::shared_ptr<PWSharer> defaultSharer();
    PWSharer();

    // Whether the network is reachable now.
    bool connected() const;
    // Where the toast shows: the set view, else the parent screen's view.
    std::shared_ptr<platform::View> toastView() const;
    void setToastView(std::shared_ptr<platform::View> view) { toastView_ = std::move(view); }
    void setParentViewController(std::weak_ptr<platform::ViewController> parent) { parent_ = std::move(parent); }
    std::shared_ptr<platform::ViewController> parentViewController() const { return parent_.lock(); }

    // Channels 0 to 3; any other number does nothing.
    void shareText(const OptString& text, const ImagePtr& image, int sharer);
    void shareText(const OptString& text, const OptString& url, const ImagePtr& image, int sharer);
    void shareURL(const OptString& url, int sharer);

    void shareViaSMS(const OptString& text, const ImagePtr& image, const OptString& url);
    void shareViaEmail(const OptString& text, const ImagePtr& image, const OptString& url);
    void shareOnFacebook(const OptString& text, const ImagePtr& image, const OptString& url);
    void shareOnTwitter(const OptString& text, const ImagePtr& image, const OptString& url);

    void showWarningForType(int sharer);
    OptString warningMessageForSharer(int sharer) const;
    OptString warningTitleForSharer(int sharer) const;
    void setWarningMessage(std::string message, int sharer) { warningMessages_[sharer] = std::move(message); }
    void setWarningTitle(std::string title, int sharer) { warningTitles_[sharer] = std::move(title); }

    void mailComposeControllerDidFinish(platform::MailComposeViewController& controller,
                                        platform::MailComposeResult result) override;
    void messageComposeViewControllerDidFinish(platform::MessageComposeViewController& controller,
                                               platform::MessageComposeResult result) override;

    // The number after a tweet's text (1 to 100000); replaceable in tests.
    static void setRandomSource(std::function<long()> source);

private:
    void alert(const std::string& title, const std::string& message) const;
    void present(const std::shared_ptr<platform::ViewController>& sheet) const;
    void confirmPost(const std::shared_ptr<platform::SocialComposeViewController>& sheet, bool twitter);

    std::shared_ptr<platform::View> toastView_;
    std::weak_ptr<platform::ViewController> parent_;
    std::map<int, std::string> warningTitles_, warningMessages_;
};
