#include "Product/PDPViewController.h"

#include "Foundation/NSString+Helpers.h"
#include "Model/KVTProductDetail.h"
#include "Product/PDPApiClient.h"
#include "Shell/WebViewController.h"

std::shared_ptr<PDPViewController> PDPViewController::instantiateFromStoryboard() {
    if (!platform::Storyboard::has("PDP", "PDPViewController"))
        platform::Storyboard::registerViewController("PDP", "PDPViewController",
                                                     [] { return std::make_shared<PDPViewController>(); });
    return platform::Storyboard::instantiateAs<PDPViewController>("PDP", "PDPViewController");
}

void PDPViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    auto bounds = view()->bounds();
    // The image area above, the web area below.
    pdpImageView_ = std::make_shared<platform::View>(platform::Rect{0, 0, bounds.width, bounds.height * 0.4});
    pdpWebView_ = std::make_shared<platform::View>(
        platform::Rect{0, bounds.height * 0.4, bounds.width, bounds.height * 0.6});
    view()->addSubview(pdpImageView_);
    view()->addSubview(pdpWebView_);
    fetchProductDetail();
}

void PDPViewController::viewDidLayoutSubviews() {
    platform::ViewController::viewDidLayoutSubviews();
    if (webViewController_ && pdpWebView_) webViewController_->view()->setFrame(pdpWebView_->bounds());
}

void PDPViewController::fetchProductDetail() {
    pdpApiClient_ = PDPApiClient::initWithproductType(productType_, term_, slug_);
    drawWebView(pdpApiClient_->productDetailURL());
    std::weak_ptr<PDPViewController> weak = self<PDPViewController>();
    pdpApiClient_->fetchProductDetail([weak] {
        if (auto self = weak.lock()) self->drawGallery();
    });
}

void PDPViewController::drawWebView(const std::string& url) {
    webViewController_ = WebViewController::initWithFrame({}, url);
    webViewController_->setDelegate(weakSelf<WebViewControllerDelegate>());
    addChildViewController(webViewController_);
    pdpWebView_->addSubview(webViewController_->view());
}

void PDPViewController::drawGallery() {
    photos_.clear();
    currentPhoto_ = 0;
    if (auto detail = pdpApiClient_->productDetail())
        for (const auto& image : detail->images)
            photos_.push_back(image ? image->name.value_or("") : "");
}

std::size_t PDPViewController::indexFromImageName(const std::string& imageName) const {
    for (std::size_t i = 0; i < photos_.size(); ++i)
        if (isEqualIgnoringCase(photos_[i], imageName)) return i;
    return static_cast<std::size_t>(-1);
}

bool PDPViewController::respondToPDVariantCommand(const platform::Value& dictionary) {
    std::size_t index = indexFromImageName(dictionary.objectOrNilForKey("imageName").stringValue().value_or(""));
    if (index < photos_.size()) currentPhoto_ = index;
    return true;
}
