#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/ImageRequestQueue.h"
#include "Platform/UI/PictureSight.h"
#include "Platform/UI/ViewController.h"
#include "Product/PDPGalleryFooterView.h"
#include "Product/PDPGalleryViewController.h"
#include "Shell/WebViewControllerDelegate.h"

class PDPAltViewController;
class PDPApiClient;
class WebViewController;

// The tablet product page: the product's images above (or beside) the site's
// product page in a child web page screen, with a footer holding the page
// label and the video button. Made from the storyboard "PDP"; its term, type
// and slug are set before the view loads.
class PDPViewController : public platform::ViewController,
                          public PDPGalleryViewControllerDelegate,
                          public PDPGalleryFooterDelegate,
                          public WebViewControllerDelegate,
                          public platform::PictureHolder {
public:
    static constexpr const char* kImageRecipe = "rocs1200";
    static constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

    // The screen of the storyboard "PDP", identifier "PDPViewController".
    static std::shared_ptr<PDPViewController> instantiateFromStoryboard();
    // A page left stops waiting for its photos' bodies.
    ~PDPViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    // Makes the API client, shows the web page at once and asks for the record.
    void fetchProductDetail();
    void drawWebView(const std::string& url);
    void drawVideoButton(const std::optional<std::string>& title);
    void drawGallery();
    void drawEnsembleImage();
    void drawPDImageAsync();
    void sizeViews();

    // The gallery turns to the photo of that image name (any case).
    bool respondToPDVariantCommand(const platform::Value& dictionary) override;
    // The position of the first photo of that name (any case); kNotFound when none.
    std::size_t indexFromImageName(const std::string& imageName) const;

    // Gallery and footer callbacks.
    void onTapped(std::size_t index) override;
    void updatePageNumber(const std::optional<std::string>& pageNumber) override;
    void btnVideoTapped() override;

    const std::string& term() const { return term_; }
    void setTerm(std::string term) { term_ = std::move(term); }
    const std::string& productType() const { return productType_; }
    void setProductType(std::string type) { productType_ = std::move(type); }
    const std::string& slug() const { return slug_; }
    void setSlug(std::string slug) { slug_ = std::move(slug); }
    std::shared_ptr<PDPApiClient> pdpApiClient() const { return pdpApiClient_; }
    std::shared_ptr<WebViewController> webViewController() const { return webViewController_; }
    std::shared_ptr<PDPGalleryViewController> photosViewController() const { return photosViewController_; }
    std::shared_ptr<PDPAltViewController> pdpAltViewController() const { return pdpAltViewController_; }
    std::shared_ptr<PDPGalleryFooterView> footer() const { return footer_; }
    const SharedGalleryPhotos& photos() const { return photos_; }
    std::shared_ptr<platform::View> pdpImageView() const { return pdpImageView_; }
    std::shared_ptr<platform::View> footerUIView() const { return footerUIView_; }
    std::shared_ptr<platform::View> pdpWebView() const { return pdpWebView_; }

    std::string screenNameForDump() const override { return term_; }

    // The photos' pictures that nothing in sight shows go, those farthest
    // from the photo shown first (pages and thumbnails showing them let go
    // too); they are fetched again when their page or thumbnail comes into view.
    std::size_t letGoOfPicturesOutOfSight(const platform::PicturesInSight& inSight, std::size_t bytes) override;

    // The bodies of product pages' photos asked for and not come yet. One
    // download goes for each URL however many pages wait for it. A body no
    // page waits for any more (its pages left) is cancelled at the end of the
    // main loop's turn, giving its connection back, unless a page asks for it
    // again in that turn. A body that comes all the same is kept in the cache
    // only if it came whole and before the cancel.
    static std::size_t bodiesAskedFor();

private:
    class PhotoWaiter;
    static ImageRequestQueue& bodies();
    static void bodyAnswered(const platform::Value& dictionary, const std::vector<ImageRequestQueue::Waiting>& waiters);
    // Fetches photo `index`'s picture: its page's picture and its thumbnail
    // are decoded from one body, downloaded once and kept in the picture
    // cache; the completions fill the photo on the main loop.
    void downloadImage(const std::optional<std::string>& urlTemplate, std::size_t index, bool tellZoomScreen,
                       ProductGalleryPhoto::Picture which);
    // The photo's body came (none: the download failed): each picture asked
    // for meanwhile is decoded from it. `kept`: the cache holds a copy.
    void bodyArrived(std::size_t index, const ImageRequestQueue::Ticket& ticket,
                     std::shared_ptr<const platform::Bytes> body, bool kept);
    void decodePicture(std::size_t index, bool tellZoomScreen, const std::string& url,
                       const std::shared_ptr<const platform::Bytes>& body, ProductGalleryPhoto::Picture which);
    // Makes photo `index` download its pictures when they are first asked for.
    void setLoader(std::size_t index, const std::optional<std::string>& urlTemplate, bool tellZoomScreen);
    // How many pixels a gallery image needs at most, and a thumbnail of the zoom screen's strip.
    platform::PixelSize galleryPixels() const;
    platform::PixelSize thumbnailPixels() const;
    // Whether photo `index` shows now on a page (or its thumbnail in the strip) a shopper sees.
    bool photoInSight(std::size_t index, bool thumbnail) const;

    std::string term_, productType_, slug_;
    std::shared_ptr<PDPApiClient> pdpApiClient_;
    std::shared_ptr<WebViewController> webViewController_;
    std::shared_ptr<PDPGalleryViewController> photosViewController_;
    std::shared_ptr<PDPAltViewController> pdpAltViewController_;
    std::shared_ptr<PDPGalleryFooterView> footer_;
    std::shared_ptr<platform::View> pdpImageView_, footerUIView_, pdpWebView_;
    SharedGalleryPhotos photos_ = std::make_shared<ProductGalleryPhotos>();
    // The photos whose body is on its way: from where, the pictures asked of
    // it, whether the zoom screen hears of them, and the page's wait for it.
    struct Wanted {
        bool page = false, thumbnail = false;
    };
    struct Fetch {
        std::string url;
        Wanted wanted;
        bool tellZoomScreen = false;
        std::optional<ImageRequestQueue::Ticket> ticket;
    };
    std::map<std::size_t, Fetch> fetching_;
};
