#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Platform/UI/View.h"

class PDPGalleryFooterDelegate {
public:
    virtual ~PDPGalleryFooterDelegate() = default;
    virtual void btnVideoTapped() {}
};

// The strip under the product gallery: the page label ("2 of 5") and the
// video button. Loaded from the nib "PDPGalleryFooterView".
class PDPGalleryFooterView : public platform::View {
public:
    using platform::View::View;
    // The nib's view with the frame; none when the nib does not hold a footer.
    static std::shared_ptr<PDPGalleryFooterView> initWithFrame(platform::Rect frame);

    // The label's text.
    void setTitle(const std::optional<std::string>& title);
    // A title shows the button with it; none or "" hides it (keeping the old title).
    void setVideoButtonTitle(const std::optional<std::string>& title);
    void btnVideoTapped();

    std::shared_ptr<platform::Label> pageNumberUILabel() const { return pageNumberUILabel_; }
    std::shared_ptr<platform::Button> videoUIButton() const { return videoUIButton_; }
    void setDelegate(std::weak_ptr<PDPGalleryFooterDelegate> d) { delegate_ = std::move(d); }

    // The nib's contents: the label, the button and its action.
    static std::shared_ptr<platform::View> makeFromNib();

private:
    std::shared_ptr<platform::Label> pageNumberUILabel_;
    std::shared_ptr<platform::Button> videoUIButton_;
    std::weak_ptr<PDPGalleryFooterDelegate> delegate_;
};
