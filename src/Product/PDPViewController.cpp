/*
 * Puts a product page together from a web view, an image gallery and a footer, and supplies the
 * gallery's pictures. viewDidLoad starts the web page and fetches the record, whose completion
 * makes the footer, the photo list and the gallery. A photo in need of a picture calls its loader,
 * which leads through downloadImage, the body queue and bodyArrived to decodePicture; the result
 * is stored in the photo and shown from there. The gallery and the zoom screen are given the same
 * photo list, so a picture loaded for one serves the other.
 */
#include "Product/PDPViewController.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <vector>

#include "Foundation/KVTEnvironment.h"
#include "Foundation/KVTImageCache.h"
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
#include "Product/ProductThumNailViewController.h"
#include "Shell/PushController.h"
#include "Shell/WebViewController.h"

namespace {
constexpr double kFooterHeight = 44;
}

// A page waiting for a photo's body.
class PDPViewController::PhotoWaiter : public ImageRequestQueue::Waiter {
public:
    // The index is the photo's place in the page's list; bodyArrived uses it to find the fetch
    // this wait belongs to.
    PhotoWaiter(std::weak_ptr<PDPViewController> page, std::size_t index) : page(std::move(page)), index(index) {}
    // No body waits its turn here (see bodies()).
    bool inSight() const override { return false; }
    const std::weak_ptr<PDPViewController> page;
    const std::size_t index;
};

// One queue serves the product pages together, so an answer can carry several waiters for the same
// URL.
ImageRequestQueue& PDPViewController::bodies() {
    // Every body goes to the downloader at once: its workers bound how many
    // are on their way, first asked, first sent.
    static auto* queue = new std::shared_ptr<ImageRequestQueue>(ImageRequestQueue::make( // lives for the process
        std::numeric_limits<std::size_t>::max(),
        [](const std::string& url, std::shared_ptr<const std::atomic<bool>> cancel, ImageRequestQueue::Answer answer) {
            // Shared by the two callbacks below: the cache reader sets it, and the body callback
            // reads it so that a body that came from the cache counts as kept without being saved
            // again.
            auto fromCache = std::make_shared<std::atomic<bool>>(false);
            platform::ImageDownloader::shared().downloadBody(
                url,
                [url, cancel, fromCache, answer = std::move(answer)](std::optional<platform::Bytes> body) mutable {
                    // A download is kept, so that the other picture of the
                    // photo is decoded from it rather than downloaded again;
                    // one cancelled meanwhile is nobody's.
                    const bool kept =
                        body && (*fromCache || (!cancel->load() && KVTImageCache::saveImageWithURL(url, *body)));
                    // Stays without a dictionary when there is no body, which bodyAnswered reads
                    // as a failed download.
                    platform::Value answered;
                    if (body)
                        answered = platform::Value::dictionary(
                            {{"data", platform::Value(std::move(*body))}, {"kept", platform::Value(kept)}});
                    // Runs on a worker thread: the answer goes on by move, so
                    // that what it holds is let go of on the main loop.
                    platform::RunLoop::main().post(
                        [answer = std::move(answer), answered = std::move(answered)] { answer(answered); });
                },
                [url, fromCache]() -> std::optional<platform::Bytes> {
                    auto body = KVTImageCache::storedBodyForURL(url);
                    *fromCache = body.has_value();
                    return body;
                },
                cancel);
        },
        [](const ImageRequestQueue::Request&, const platform::Value& dictionary,
           const std::vector<ImageRequestQueue::Waiting>& waiters) { bodyAnswered(dictionary, waiters); }));
    return **queue;
}

std::size_t PDPViewController::bodiesAskedFor() { return bodies().requests(); }

void PDPViewController::bodyAnswered(const platform::Value& dictionary,
                                     const std::vector<ImageRequestQueue::Waiting>& waiters) {
    auto body = dictionary.isDictionary() ? dictionary.objectForKey("data").dataPtr() : nullptr;
    const bool kept = body && dictionary.objectForKey("kept").boolValue();
    for (const auto& waiting : waiters) {
        // The cast holds because downloadImage puts nothing but PhotoWaiters into this queue.
        const auto& waiter = static_cast<const PhotoWaiter&>(*waiting.waiter);
        // A page that has gone is skipped, while the other waiters still get the body.
        if (auto page = waiter.page.lock()) page->bodyArrived(waiter.index, waiting.ticket, body, kept);
    }
}

PDPViewController::~PDPViewController() {
    // Takes back the requests still open, so the queue does not go on holding waits for a page
    // that is gone.
    for (const auto& [index, fetch] : fetching_)
        if (fetch.ticket) bodies().withdraw(*fetch.ticket);
}

std::shared_ptr<PDPViewController> PDPViewController::instantiateFromStoryboard() {
    // The maker is registered on first use; later calls find it in place.
    if (!platform::Storyboard::has("PDP", "PDPViewController"))
        platform::Storyboard::registerViewController("PDP", "PDPViewController",
                                                     [] { return std::make_shared<PDPViewController>(); });
    return platform::Storyboard::instantiateAs<PDPViewController>("PDP", "PDPViewController");
}

void PDPViewController::loadView() {
    auto bounds = platform::Device::current().screenBounds();
    auto root = std::make_shared<platform::View>(platform::Rect{0, 0, bounds.width, bounds.height});
    root->setBackgroundColor(platform::Color::white());
    // These three are empty containers without a frame. sizeViews places them, and the web view
    // and gallery are put inside theirs later.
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
    // Wide, for example 1024 by 768: images get 512 by 724 on the left, the footer the 44 below
    // them, and the web page the right half at full height.
    if (b.width > b.height) {
        const double half = b.width / 2;
        pdpImageView_->setFrame({0, 0, half, b.height - kFooterHeight});
        footerUIView_->setFrame({0, b.height - kFooterHeight, half, kFooterHeight});
        pdpWebView_->setFrame({half, 0, b.width - half, b.height});
    } else {
        // Narrow or square, for example 768 by 1024: images take 460.8, the footer the next 44,
        // and the web page the remaining 519.2.
        const double imageHeight = b.height * 0.45;
        pdpImageView_->setFrame({0, 0, b.width, imageHeight});
        footerUIView_->setFrame({0, imageHeight, b.width, kFooterHeight});
        pdpWebView_->setFrame({0, imageHeight + kFooterHeight, b.width, b.height - imageHeight - kFooterHeight});
    }
    if (webViewController_) webViewController_->view()->setFrame(pdpWebView_->bounds());
    if (photosViewController_) photosViewController_->view()->setFrame(pdpImageView_->bounds());
    // The footer is a subview of the screen's own view, not of footerUIView_, so it takes that
    // view's frame where the two above take bounds.
    if (footer_) footer_->setFrame(footerUIView_->frame());
}

void PDPViewController::fetchProductDetail() {
    pdpApiClient_ = PDPApiClient::initWithproductType(productType_, term_, slug_);
    // The web page does not wait for the record, so it loads even when the fetch brings nothing.
    drawWebView(pdpApiClient_->productDetailURL());
    std::weak_ptr<PDPViewController> weak = self<PDPViewController>();
    pdpApiClient_->fetchProductDetail([weak] {
        auto self = weak.lock();
        if (!self) return;
        // The footer has to be made before the gallery: the gallery sends its first page label
        // while its view loads, and updatePageNumber drops a label that finds no footer.
        self->drawVideoButton(self->pdpApiClient_->videoTitle());
        if (self->productType_ == "Ensemble") self->drawEnsembleImage();
        else self->drawPDImageAsync();
    });
}

void PDPViewController::drawWebView(const std::string& url) {
    // Starts with an empty frame; sizeViews at the end gives it the size of its container.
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
    // No title, or the "" of an ensemble, leaves the button hidden; the strip is still needed for
    // the page label.
    footer_->setVideoButtonTitle(title);
}

void PDPViewController::drawGallery() {
    // Lets letGoOfPicturesOutOfSight be called on this screen when room for pictures is needed.
    // The weak pointer keeps the registration from holding the screen.
    platform::addPictureHolder(weakSelf<platform::PictureHolder>());
    photosViewController_ = PDPGalleryViewController::initWithPhotos(photos_, photos_->empty() ? nullptr : photos_->front(),
                                                                     weakSelf<PDPGalleryViewControllerDelegate>());
    addChildViewController(photosViewController_);
    photosViewController_->view()->setFrame(pdpImageView_->bounds());
    pdpImageView_->addSubview(photosViewController_->view());
}

void PDPViewController::downloadImage(const std::optional<std::string>& urlTemplate, std::size_t index,
                                      bool tellZoomScreen, ProductGalleryPhoto::Picture which) {
    // A photo without a URL starts no fetch and stays without a picture.
    if (!urlTemplate || urlTemplate->empty()) return;
    const std::string url = DecodeHelper::replaceRecipe(*urlTemplate, kImageRecipe);
    // One body for both pictures: a picture asked for while it is on its way waits for it.
    const auto [entry, first] = fetching_.try_emplace(index, Fetch{url, {}, tellZoomScreen, std::nullopt});
    // Set before the early return below, so a second request for the same photo adds its picture
    // to the fetch under way. If the page asks first and the strip next, one body is then decoded
    // twice, once for each size.
    auto& wanted = entry->second.wanted;
    (which == ProductGalleryPhoto::Picture::Page ? wanted.page : wanted.thumbnail) = true;
    if (!first) return;
    // Weak: a page left waits no more, and its waits end with it.
    entry->second.ticket =
        bodies().ask(url, url, std::nullopt, std::make_shared<PhotoWaiter>(weakSelf<PDPViewController>(), index));
}

void PDPViewController::bodyArrived(std::size_t index, const ImageRequestQueue::Ticket& ticket,
                                    std::shared_ptr<const platform::Bytes> body, bool kept) {
    const auto found = fetching_.find(index);
    // Only the answer to the current request counts. One whose fetch is gone, or was replaced by a
    // newer one with another ticket, is dropped.
    if (found == fetching_.end() || found->second.ticket != ticket) return;
    // The entry leaves the map before anything else happens, so a photo that failed can be asked
    // for again and starts a new fetch.
    const auto fetch = fetching_.extract(found);
    const std::string url = fetch.mapped().url;
    const bool tellZoomScreen = fetch.mapped().tellZoomScreen;
    auto wanted = fetch.mapped().wanted;
    // The index is checked too, since photos_ may by now be another, shorter list.
    if (!body || index >= photos_->size()) return; // a failed download leaves the photo so
    auto photo = (*photos_)[index];
    // A body the cache could not keep gives the thumbnail now: the strip
    // never downloads it a second time.
    if (!kept && !wanted.thumbnail && !photo->thumbnail()) {
        photo->thumbnailOnItsWay();
        wanted.thumbnail = true;
    }
    // Both decodes read the same body; they differ in the pixel size asked for and in where the
    // result is stored.
    if (wanted.page) decodePicture(index, tellZoomScreen, url, body, ProductGalleryPhoto::Picture::Page);
    if (wanted.thumbnail) decodePicture(index, tellZoomScreen, url, body, ProductGalleryPhoto::Picture::Thumbnail);
}

void PDPViewController::decodePicture(std::size_t index, bool tellZoomScreen, const std::string& url,
                                      const std::shared_ptr<const platform::Bytes>& body,
                                      ProductGalleryPhoto::Picture which) {
    const bool thumbnail = which == ProductGalleryPhoto::Picture::Thumbnail;
    // Strong on purpose, unlike the wait for the body: once decoding has begun, the screen stays
    // until the result is stored.
    auto self = this->self<PDPViewController>();
    // Holds the list the decode was asked for, so a picture cannot land in a list that has
    // replaced it meanwhile.
    auto photos = photos_;
    // Only a picture in sight has others out of sight make room for it; one
    // fetched ahead waits until it is shown. Both ask on the main loop.
    std::weak_ptr<PDPViewController> weak = self;
    // Set when the decoder asks whether the picture is in sight, which it does only when room is
    // short. A missing image can then be told apart: with the flag set the body may be good and
    // stays in the cache, without it the body did not decode and its entry is removed.
    auto lackedRoom = std::make_shared<bool>(false);
    auto inSight = [weak, index, thumbnail, lackedRoom] {
        *lackedRoom = true;
        auto screen = weak.lock();
        return screen && screen->photoInSight(index, thumbnail);
    };
    platform::ImageDownloader::shared().decodeImage(
        body, thumbnail ? thumbnailPixels() : galleryPixels(),
        [self, photos, index, tellZoomScreen, thumbnail, lackedRoom, url](std::shared_ptr<platform::Image> image) mutable {
            // Screen and list are moved on rather than copied, so the decoder's callback does not
            // keep a hold that could end up being the last one away from the main loop.
            platform::RunLoop::main().post([self = std::move(self), photos = std::move(photos), index, tellZoomScreen,
                                            thumbnail, image, lackedRoom, url] {
                if (index >= photos->size()) return;
                auto photo = (*photos)[index];
                if (!image) {
                    // A picture that found no room, or a body that does not
                    // decode (not kept), is fetched again the next time it is
                    // asked for.
                    if (!*lackedRoom) KVTImageCache::removeEntry(KVTImageCache::keyForURL(url));
                    if (thumbnail) photo->letGoOfThumbnail();
                    else photo->letGoOfImage();
                    return;
                }
                if (thumbnail) {
                    photo->setThumbnail(image);
                } else {
                    // The picture is stored before the pagers are told, since they are handed the
                    // photo and not the image.
                    photo->setImage(image);
                    if (self->photosViewController_) self->photosViewController_->updateImageForPhoto(photo);
                    // A page of the zoom screen that was made before its picture came (or
                    // after it was let go of) shows it as it comes.
                    if (self->pdpAltViewController_)
                        if (auto zoom = self->pdpAltViewController_->photosViewController()) zoom->updateImageForPhoto(photo);
                }
                // A thumbnail is passed on in any case. A page's picture is passed on only with
                // tellZoomScreen, which drawPDImageAsync sets and drawEnsembleImage does not.
                if ((tellZoomScreen || thumbnail) && self->pdpAltViewController_)
                    self->pdpAltViewController_->updatePhotoAtIndexPath(static_cast<long>(index), photos);
            });
        },
        std::move(inSight));
}

// Answers for one picture of a photo, as a thumbnail may be hidden while the page's picture is
// shown, or the other way round.
bool PDPViewController::photoInSight(std::size_t index, bool thumbnail) const {
    if (thumbnail) {
        auto strip = pdpAltViewController_ ? pdpAltViewController_->productThumbnailViewController() : nullptr;
        // Tested first so that the question alone does not load the strip's view.
        if (!strip || !strip->isViewLoaded()) return false;
        auto cell = strip->thumbNailCollectionView()->cellForItem(platform::IndexPath::forItem(static_cast<long>(index), 0));
        // A thumbnail without a cell at the moment counts as out of sight.
        return cell && platform::isInSight(*cell);
    }
    // The same picture serves the gallery and the zoom screen, so being shown by either one is
    // enough. Only the current page counts; its neighbours do not.
    const std::shared_ptr<PhotosPagerViewController> pagers[] = {
        photosViewController_, pdpAltViewController_ ? pdpAltViewController_->photosViewController() : nullptr};
    for (const auto& pager : pagers)
        if (pager && pager->isViewLoaded() && pager->currentIndex() == index && platform::isInSight(*pager->view()))
            return true;
    return false;
}

void PDPViewController::drawPDImageAsync() {
    auto detail = pdpApiClient_ ? pdpApiClient_->productDetail() : nullptr;
    auto list = std::make_shared<ProductGalleryPhotos>();
    if (detail)
        for (const auto& entry : detail->images) {
            // An empty entry still gets a photo, without a name, so that indexes in the photo list
            // and in the record's images stay the same.
            auto photo = std::make_shared<ProductGalleryPhoto>();
            if (entry) photo->setImageName(entry->name);
            list->push_back(photo);
        }
    photos_ = list;
    // Without images, or without a record, no gallery is made. This also guards the loop below,
    // which reads detail without a test: a list that is not empty means there was a record.
    if (photos_->empty()) return;
    // Each image is downloaded when its page or thumbnail first comes into view.
    for (std::size_t i = 0; i < detail->images.size(); ++i) {
        auto entry = detail->images.at(i);
        // The loaders have to be in place before drawGallery, because loading the gallery's view
        // can already ask for the first picture.
        setLoader(i, entry ? entry->url : std::nullopt, true);
    }
    drawGallery();
}

void PDPViewController::drawEnsembleImage() {
    // An ensemble has exactly one photo, made even when the fetch failed; its loader then has no
    // URL and downloads nothing.
    photos_ = std::make_shared<ProductGalleryPhotos>(ProductGalleryPhotos{std::make_shared<ProductGalleryPhoto>()});
    auto ensemble = pdpApiClient_ ? pdpApiClient_->ensembleDetail() : nullptr;
    setLoader(0, ensemble ? ensemble->defaultImageUrl : std::nullopt, false);
    drawGallery();
}

// Gives the photo the means to fetch itself. The URL template and index are fixed here; which of
// the two pictures is wanted comes with each call, so the same loader serves again after a picture
// was let go of.
void PDPViewController::setLoader(std::size_t index, const std::optional<std::string>& urlTemplate,
                                  bool tellZoomScreen) {
    // Weak: the photo list belongs to this screen.
    std::weak_ptr<PDPViewController> weak = self<PDPViewController>();
    (*photos_)[index]->setImageLoader([weak, urlTemplate, index, tellZoomScreen](ProductGalleryPhoto::Picture which) {
        if (auto screen = weak.lock()) screen->downloadImage(urlTemplate, index, tellZoomScreen, which);
    });
}

platform::PixelSize PDPViewController::galleryPixels() const {
    // The zoom screen shows the same images, as large as the screen.
    return platform::pixelsToShow({});
}

// Thumbnails are decoded at the side of the strip's cells, not at the size of a page.
platform::PixelSize PDPViewController::thumbnailPixels() const {
    const double side = ProductThumNailViewController::kThumbnailSide;
    return platform::pixelsToShow({side, side});
}

// Gives up decoded pictures nobody sees until at least the wanted number of bytes is free, and
// returns how many were. That can be less when the candidates run out, or more because pictures go
// whole: with 3 MB each and 5 MB wanted, two go and 6 MB is returned.
std::size_t PDPViewController::letGoOfPicturesOutOfSight(const platform::PicturesInSight& inSight, std::size_t bytes) {
    if (!photos_) return 0;
    auto zoom = pdpAltViewController_ ? pdpAltViewController_->photosViewController() : nullptr;
    auto strip = pdpAltViewController_ ? pdpAltViewController_->productThumbnailViewController() : nullptr;
    // The photo the shopper is at: the zoom screen's while it is up, else the gallery's.
    std::size_t at = 0;
    // pdpAltViewController_ can still be set after the zoom screen was left, so the window tells
    // whether it is really up.
    if (zoom && zoom->isViewLoaded() && zoom->view()->window()) at = zoom->currentIndex().value_or(0);
    else if (photosViewController_) at = photosViewController_->currentIndex().value_or(0);
    struct Candidate {
        std::size_t distance;
        bool thumbnail;
        std::size_t index;
    };
    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < photos_->size(); ++i) {
        const auto& photo = (*photos_)[i];
        // The larger index comes first in the subtraction because the type is unsigned and would
        // wrap below zero.
        const std::size_t distance = i > at ? i - at : at - i;
        if (const auto image = photo->image(); image && !inSight.count(image.get())) candidates.push_back({distance, false, i});
        if (const auto thumbnail = photo->thumbnail(); thumbnail && !inSight.count(thumbnail.get()))
            candidates.push_back({distance, true, i});
    }
    // Farthest first; at one distance, the page's picture before the thumbnail.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.distance != b.distance) return a.distance > b.distance;
        if (a.thumbnail != b.thumbnail) return !a.thumbnail;
        return a.index < b.index;
    });
    std::size_t letGo = 0;
    for (const auto& c : candidates) {
        if (letGo >= bytes) break;
        const auto& photo = (*photos_)[c.index];
        if (c.thumbnail) {
            // The size is read first, as the photo has no thumbnail to ask once it was let go of.
            letGo += photo->thumbnail()->byteCount();
            photo->letGoOfThumbnail();
            if (strip) strip->thumbnailLetGoOf(static_cast<long>(c.index));
        } else {
            letGo += photo->image()->byteCount();
            photo->letGoOfImage();
            // Both pagers are told after the photo has lost its picture, so that a page made for
            // it does not go on showing, and holding, the old one.
            if (photosViewController_) photosViewController_->updateImageForPhoto(photo);
            if (zoom) zoom->updateImageForPhoto(photo);
        }
    }
    return letGo;
}

// Case does not matter, and the first of several equal names wins. Photos without a name never
// match.
std::size_t PDPViewController::indexFromImageName(const std::string& imageName) const {
    for (std::size_t i = 0; i < photos_->size(); ++i) {
        const auto& name = (*photos_)[i]->imageName();
        if (name && isEqualIgnoringCase(*name, imageName)) return i;
    }
    return kNotFound;
}

bool PDPViewController::respondToPDVariantCommand(const platform::Value& dictionary) {
    auto name = dictionary.objectOrNilForKey("imageName").stringValue();
    // A name that is not in the list gives kNotFound, which the gallery's goToPage turns away, so
    // the shown page stays. The command counts as handled in any case, also before the gallery
    // exists.
    if (photosViewController_ && name) photosViewController_->goToPage(indexFromImageName(*name));
    return true;
}

void PDPViewController::onTapped(std::size_t index) {
    if (pdpApiClient_) pdpApiClient_->btnZoomPDPageGTM();
    // Each tap makes a new zoom screen on the same photo list, so pictures already decoded are
    // there at once. The member is what decodePicture and photoInSight use to reach that screen.
    pdpAltViewController_ = PDPAltViewController::initWithPhotos(photos_);
    if (!pdpAltViewController_) return;
    if (auto nav = navigationController()) nav->pushViewController(pdpAltViewController_, true);
    // Comes after the push, and also runs when there is no navigation controller to push on.
    pdpAltViewController_->didTapAtIndex(static_cast<long>(index));
}

void PDPViewController::updatePageNumber(const std::optional<std::string>& pageNumber) {
    // Before the footer is made, or when its nib gave none, the label goes nowhere.
    if (footer_) footer_->setTitle(pageNumber);
}

void PDPViewController::btnVideoTapped() {
    if (pdpApiClient_) pdpApiClient_->btnVideoTappedOnPDPageGTM();
    // The videos screen gets this page's client, and with it the record already loaded.
    PushController::displayProductVideos(pdpApiClient_);
}
