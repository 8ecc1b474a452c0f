#include "Product/PDPViewController.h"

#include "Foundation/KVTEnvironment.h"
#include "Foundation/NSString+Helpers.h"
#include "Model/KVTEnsemble.h"
#include "Model/KVTProductDetail.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/ImageDownloader.h"
#include "Platform/UI/ImageMemoryCache.h"
#include "Platform/UI/NavigationController.h"
#include "Product/PDPAltViewController.h"
#include "Product/PDPApiClient.h"
#include "Shell/PushController.h"
#include "Shell/WebViewController.h"

namespace {
constexpr double kFooterHeight = 44;
}

std::shared_ptr<PDPViewController> PDPViewController::instantiateFromStoryboard() {
    if (!platform::Storyboard::has("PDP", "PDPViewController"))
        platform::Storyboard::registerViewController("PDP", "PDPViewController",
                                                     [] { return std::make_shared<PDPViewController>(); });
    return platform::Storyboard::instantiateAs<PDPViewController>("PDP", "PDPViewController");
}

void PDPViewController::loadView() {
    auto bounds = platform::Device::current().screenBounds();
    auto root = std::make_shared<platform::View>(platform::Rect{0, 0, bounds.width, bounds.height});
    root->setBackgroundColor(platform::Color::white());
    pdpImageView_ = std::make_shared<platform::View>();
    footerUIView_ = std::make_shared<platform::View>();
    pdpWebView_ = std::make_shared<platform::View>();
    root->addSubview(pdpImageView_);
    root->addSubview(footerUIView_);
    root->addSubview(pdpWebView_);
    setView(root);
}

void PDPViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    fetchProductDetail();
}

void PDPViewController::viewDidLayoutSubviews() {
    platform::ViewController::viewDidLayoutSubviews();
    sizeViews();
}

void PDPViewController::sizeViews() {
    // The storyboard's areas: images over the page while the screen is
    // narrow, images beside it while wide.
    auto b = view()->bounds();
    if (b.width > b.height) {
        const double half = b.width / 2;
        pdpImageView_->setFrame({0, 0, half, b.height - kFooterHeight});
        footerUIView_->setFrame({0, b.height - kFooterHeight, half, kFooterHeight});
        pdpWebView_->setFrame({half, 0, b.width - half, b.height});
    } else {
        const double imageHeight = b.height * 0.45;
        pdpImageView_->setFrame({0, 0, b.width, imageHeight});
        footerUIView_->setFrame({0, imageHeight, b.width, kFooterHeight});
        pdpWebView_->setFrame({0, imageHeight + kFooterHeight, b.width, b.height - imageHeight - kFooterHeight});
    }
    if (webViewController_) webViewController_->view()->setFrame(pdpWebView_->bounds());
    if (photosViewController_) photosViewController_->view()->setFrame(pdpImageView_->bounds());
    if (footer_) footer_->setFrame(footerUIView_->frame());
}

void PDPViewController::fetchProductDetail() {
    pdpApiClient_ = PDPApiClient::initWithproductType(productType_, term_, slug_);
    drawWebView(pdpApiClient_->productDetailURL());
    std::weak_ptr<PDPViewController> weak = self<PDPViewController>();
    pdpApiClient_->fetchProductDetail([weak] {
        auto self = weak.lock();
        if (!self) return;
        self->drawVideoButton(self->pdpApiClient_->videoTitle());
        if (self->productType_ == "Ensemble") self->drawEnsembleImage();
        else self->drawPDImageAsync();
    });
}

void PDPViewController::drawWebView(const std::string& url) {
    webViewController_ = WebViewController::initWithFrame({}, url);
    webViewController_->setDelegate(weakSelf<WebViewControllerDelegate>());
    addChildViewController(webViewController_);
    pdpWebView_->addSubview(webViewController_->view());
    sizeViews();
}

void PDPViewController::drawVideoButton(const std::optional<std::string>& title) {
    footer_ = PDPGalleryFooterView::initWithFrame(footerUIView_->frame());
    if (!footer_) return;
    footer_->setDelegate(weakSelf<PDPGalleryFooterDelegate>());
    view()->addSubview(footer_);
    footer_->setVideoButtonTitle(title);
}

void PDPViewController::drawGallery() {
    photosViewController_ = PDPGalleryViewController::initWithPhotos(photos_, photos_->empty() ? nullptr : photos_->front(),
                                                                     weakSelf<PDPGalleryViewControllerDelegate>());
    addChildViewController(photosViewController_);
    photosViewController_->view()->setFrame(pdpImageView_->bounds());
    pdpImageView_->addSubview(photosViewController_->view());
}

void PDPViewController::downloadImage(const std::optional<std::string>& urlTemplate, std::size_t index,
                                      bool tellZoomScreen) {
    if (!urlTemplate || urlTemplate->empty()) return;
    const std::string url = DecodeHelper::replaceRecipe(*urlTemplate, kImageRecipe);
    // The completion keeps the screen (and with it the photo list) alive
    // until it has run on the main loop.
    auto self = this->self<PDPViewController>();
    auto photos = photos_;
    platform::ImageDownloader::shared().downloadImage(
        url, platform::ImageDownloader::Priority::High, galleryPixels(),
        [self, photos, index, tellZoomScreen](std::shared_ptr<platform::Image> image) mutable {
            // Runs on a download thread: the screen goes on by move, so that
            // it is let go of on the main loop.
            platform::RunLoop::main().post([self = std::move(self), photos = std::move(photos), index, tellZoomScreen, image] {
                if (index >= photos->size()) return;
                auto photo = (*photos)[index];
                photo->setImage(image);
                if (self->photosViewController_) self->photosViewController_->updateImageForPhoto(photo);
                if (tellZoomScreen && self->pdpAltViewController_)
                    self->pdpAltViewController_->updatePhotoAtIndexPath(static_cast<long>(index), photos);
            });
        });
}

void PDPViewController::drawPDImageAsync() {
    auto detail = pdpApiClient_ ? pdpApiClient_->productDetail() : nullptr;
    auto list = std::make_shared<ProductGalleryPhotos>();
    if (detail)
        for (const auto& entry : detail->images) {
            auto photo = std::make_shared<ProductGalleryPhoto>();
            if (entry) photo->setImageName(entry->name);
            list->push_back(photo);
        }
    photos_ = list;
    if (photos_->empty()) return;
    // Each image is downloaded when its page or thumbnail first comes into view.
    for (std::size_t i = 0; i < detail->images.size(); ++i) {
        auto entry = detail->images.at(i);
        setLoader(i, entry ? entry->url : std::nullopt, true);
    }
    drawGallery();
}

void PDPViewController::drawEnsembleImage() {
    photos_ = std::make_shared<ProductGalleryPhotos>(ProductGalleryPhotos{std::make_shared<ProductGalleryPhoto>()});
    auto ensemble = pdpApiClient_ ? pdpApiClient_->ensembleDetail() : nullptr;
    setLoader(0, ensemble ? ensemble->defaultImageUrl : std::nullopt, false);
    drawGallery();
}

void PDPViewController::setLoader(std::size_t index, const std::optional<std::string>& urlTemplate,
                                  bool tellZoomScreen) {
    // Weak: the photo list belongs to this screen.
    std::weak_ptr<PDPViewController> weak = self<PDPViewController>();
    (*photos_)[index]->setImageLoader([weak, urlTemplate, index, tellZoomScreen] {
        if (auto screen = weak.lock()) screen->downloadImage(urlTemplate, index, tellZoomScreen);
    });
}

platform::PixelSize PDPViewController::galleryPixels() const {
    // The zoom screen shows the same images, as large as the screen.
    return platform::pixelsToShow({});
}

std::size_t PDPViewController::indexFromImageName(const std::string& imageName) const {
    for (std::size_t i = 0; i < photos_->size(); ++i) {
        const auto& name = (*photos_)[i]->imageName();
        if (name && isEqualIgnoringCase(*name, imageName)) return i;
    }
    return kNotFound;
}

bool PDPViewController::respondToPDVariantCommand(const platform::Value& dictionary) {
    auto name = dictionary.objectOrNilForKey("imageName").stringValue();
    if (photosViewController_ && name) photosViewController_->goToPage(indexFromImageName(*name));
    return true;
}

void PDPViewController::onTapped(std::size_t index) {
    if (pdpApiClient_) pdpApiClient_->btnZoomPDPageGTM();
    pdpAltViewController_ = PDPAltViewController::initWithPhotos(photos_);
    if (!pdpAltViewController_) return;
    if (auto nav = navigationController()) nav->pushViewController(pdpAltViewController_, true);
    pdpAltViewController_->didTapAtIndex(static_cast<long>(index));
}

void PDPViewController::updatePageNumber(const std::optional<std::string>& pageNumber) {
    if (footer_) footer_->setTitle(pageNumber);
}

void PDPViewController::btnVideoTapped() {
    if (pdpApiClient_) pdpApiClient_->btnVideoTappedOnPDPageGTM();
    PushController::displayProductVideos(pdpApiClient_);
}
