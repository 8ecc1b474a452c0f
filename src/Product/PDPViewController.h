#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/ViewController.h"
#include "Shell/WebViewControllerDelegate.h"

class PDPApiClient;
class WebViewController;

// The tablet product page: the product's images above the site's product page
// in a child web page screen. Made from the storyboard "PDP"; its term, type
// and slug are set before the view loads.
class PDPViewController : public platform::ViewController, public WebViewControllerDelegate {
public:
    // The screen of the storyboard "PDP", identifier "PDPViewController".
    static std::shared_ptr<PDPViewController> instantiateFromStoryboard();

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    // Makes the API client, shows the web page at once and asks for the record.
    void fetchProductDetail();
    void drawWebView(const std::string& url);
    // The gallery turns to the photo of that image name (any case).
    bool respondToPDVariantCommand(const platform::Value& dictionary) override;
    // The position of the photo of that name; npos when there is none.
    std::size_t indexFromImageName(const std::string& imageName) const;

    const std::string& term() const { return term_; }
    void setTerm(std::string term) { term_ = std::move(term); }
    const std::string& productType() const { return productType_; }
    void setProductType(std::string type) { productType_ = std::move(type); }
    const std::string& slug() const { return slug_; }
    void setSlug(std::string slug) { slug_ = std::move(slug); }
    std::shared_ptr<PDPApiClient> pdpApiClient() const { return pdpApiClient_; }
    std::shared_ptr<WebViewController> webViewController() const { return webViewController_; }
    // Image names of the gallery pages, and the page shown.
    const std::vector<std::string>& photos() const { return photos_; }
    std::size_t currentPhoto() const { return currentPhoto_; }

    std::string screenNameForDump() const override { return term_; }

private:
    void drawGallery();

    std::string term_, productType_, slug_;
    std::shared_ptr<PDPApiClient> pdpApiClient_;
    std::shared_ptr<WebViewController> webViewController_;
    std::shared_ptr<platform::View> pdpImageView_, pdpWebView_;
    std::vector<std::string> photos_;
    std::size_t currentPhoto_ = 0;
};
