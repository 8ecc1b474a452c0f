/*
 * Fetches video thumbnails and runs a screen that shows one default video large and the others in
 * a grid. The controller hands the default video to its view once, in setup(), while the grid asks
 * for the others by index as it needs cells. Thumbnails start as a placeholder and are swapped on
 * the main loop when the download ends. A tap on the large view comes back through a delegate and
 * a tap on a cell through didSelectItem(); both end in play(), which reports the tap and then
 * opens the video.
 */
#include "Product/ProductVideosViewController.h"

#include "Foundation/InterfaceHelper.h"
#include "Foundation/KVTEnvironment.h"
#include "Model/KVTProductDetail.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/ImageDownloader.h"
#include "Product/PDPApiClient.h"
#include "Shell/PushController.h"

namespace {
constexpr const char* kCellIdentifier = "AlternateVideoCollectionViewCell";
}

void loadVideoThumbnail(const std::shared_ptr<platform::ImageView>& imageView, const std::optional<std::string>& url,
                        std::function<void()> onLoaded) {
    // Set before the URL is checked, so a video without a thumbnail keeps it and a reused cell
    // drops the picture of its former video at once.
    imageView->setImage(platform::Image::named("placeholder"));
    if (!url || url->empty()) return;
    std::string full = DecodeHelper::preFixURL(*url);
    // When the decoder gives nothing back, the prefixed address is used as it is.
    if (auto decoded = DecodeHelper::decodeURLString(full, "prodthum", "prodfull")) full = *decoded;
    // A download can outlast the view; the weak pointer keeps it from holding the view, and a
    // result for a vanished view is dropped.
    std::weak_ptr<platform::ImageView> weak = imageView;
    platform::ImageDownloader::shared().downloadImage(
        full, platform::ImageDownloader::Priority::Default,
        [weak, onLoaded](std::shared_ptr<platform::Image> image) mutable {
            // Runs on a download thread: `onLoaded` goes on by move, so that
            // what it holds is let go of on the main loop.
            platform::RunLoop::main().post([weak, onLoaded = std::move(onLoaded), image] {
                if (!image) return; // the placeholder stays
                auto view = weak.lock();
                if (!view) return;
                view->setImage(image);
                // Runs after the picture is in place, so a layout asked for here sees the new
                // image. A failed download does not get this far, and an empty callback is
                // allowed.
                if (onLoaded) onLoaded();
            });
        });
}

// ---- The default video -----------------------------------------------------------

DefaultVideoImageView::DefaultVideoImageView(platform::Rect frame) : platform::View(frame) {
    defaultImageView_ = std::make_shared<platform::ImageView>(platform::Rect{0, 0, frame.width, frame.height});
    defaultImageView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    defaultImageView_->setContentMode(platform::ContentMode::ScaleAspectFit);
    // Pinned to the lower edge: in a 300-point frame the label starts at 260 and ends at 288, and
    // the flexible top margin keeps those 12 points below it when the view grows.
    defaultDurationLabel_ = std::make_shared<platform::Label>(platform::Rect{12, frame.height - 40, 200, 28});
    defaultDurationLabel_->setAutoresizingMask(platform::Autoresizing::FlexibleTopMargin);
    addSubview(defaultImageView_);
    addSubview(defaultDurationLabel_);
}

std::shared_ptr<DefaultVideoImageView> DefaultVideoImageView::make(platform::Rect frame) {
    auto view = std::make_shared<DefaultVideoImageView>(frame);
    view->awakeFromNib();
    return view;
}

// Once the view is owned: a recognizer added from the constructor would have no view.
void DefaultVideoImageView::awakeFromNib() {
    std::weak_ptr<DefaultVideoImageView> weak = std::static_pointer_cast<DefaultVideoImageView>(shared_from_this());
    // The view owns the recognizer and the recognizer owns this closure, so a strong pointer to
    // the view would form a cycle.
    tap_ = std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
        if (auto view = weak.lock()) view->videoTapped();
    });
    addGestureRecognizer(tap_);
}

void DefaultVideoImageView::setUp(const std::optional<std::string>& label, const std::optional<std::string>& imageURL) {
    // A label of "2:31" becomes " 2:31 "; a missing one reads " (null) ".
    defaultDurationLabel_->setText(" " + label.value_or("(null)") + " ");
    auto self = std::static_pointer_cast<DefaultVideoImageView>(shared_from_this());
    std::weak_ptr<DefaultVideoImageView> weak = self;
    loadVideoThumbnail(defaultImageView_, imageURL, [weak] {
        if (auto v = weak.lock()) v->setNeedsLayout();
    });
}

void DefaultVideoImageView::videoTapped() {
    // The delegate is held weakly, so a tap after it is gone does nothing.
    if (auto d = delegate_.lock()) d->videoTapped();
}

// ---- A grid cell -----------------------------------------------------------------------

AlternateVideoCollectionViewCell::AlternateVideoCollectionViewCell(platform::Rect frame)
    : platform::CollectionViewCell(frame) {
    uiImageView_ = std::make_shared<platform::ImageView>(platform::Rect{0, 0, frame.width, frame.height});
    uiImageView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    videoLabel_ = std::make_shared<platform::Label>(platform::Rect{8, 8, frame.width - 16, 24});
    durationLabel_ = std::make_shared<platform::Label>(platform::Rect{8, frame.height - 32, frame.width - 16, 24});
    durationLabel_->setAutoresizingMask(platform::Autoresizing::FlexibleTopMargin);
    // Added first so that both labels are drawn over the picture.
    contentView()->addSubview(uiImageView_);
    contentView()->addSubview(videoLabel_);
    contentView()->addSubview(durationLabel_);
}

// Every field is written on each call, with empty text where a value or the whole video is
// missing, because a reused cell still holds what it showed before.
void AlternateVideoCollectionViewCell::setUp(const std::shared_ptr<KVTVideos>& video) {
    videoLabel_->setText(video && video->videoLabel ? *video->videoLabel : "");
    durationLabel_->setText(video && video->label ? *video->label : "");
    std::weak_ptr<platform::View> weak = shared_from_this();
    loadVideoThumbnail(uiImageView_, video ? video->thumbNailUrl : std::nullopt, [weak] {
        if (auto v = weak.lock()) v->setNeedsLayout();
    });
}

// ---- The screen ----------------------------------------------------------------------------

std::shared_ptr<ProductVideosViewController> ProductVideosViewController::instantiateFromStoryboard() {
    if (!platform::Storyboard::has("ProductVideos", "ProductVideosViewController"))
        platform::Storyboard::registerViewController("ProductVideos", "ProductVideosViewController",
                                                     [] { return std::make_shared<ProductVideosViewController>(); });
    return platform::Storyboard::instantiateAs<ProductVideosViewController>("ProductVideos",
                                                                             "ProductVideosViewController");
}

void ProductVideosViewController::loadView() {
    // The storyboard: the default video over the top half, the grid below.
    auto bounds = platform::Device::current().screenBounds();
    auto root = std::make_shared<platform::View>(platform::Rect{0, 0, bounds.width, bounds.height});
    root->setBackgroundColor(platform::Color::white());
    const double top = bounds.height * 0.5;
    defaultVideoImageView_ = DefaultVideoImageView::make(platform::Rect{0, 0, bounds.width, top});
    defaultVideoImageView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    flowLayout_ = std::make_shared<platform::CollectionViewFlowLayout>();
    collectionView_ = std::make_shared<platform::CollectionView>(platform::Rect{0, top, bounds.width, bounds.height - top},
                                                                 flowLayout_);
    collectionView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    root->addSubview(defaultVideoImageView_);
    root->addSubview(collectionView_);
    setView(root);
}

void ProductVideosViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    collectionView_->setDataSource(weakSelf<platform::CollectionViewDataSource>());
    collectionView_->setDelegate(weakSelf<platform::CollectionViewDelegate>());
    setup();
}

void ProductVideosViewController::setup() {
    defaultVideoImageView_->setDelegate(weakSelf<VideoImageViewDelegate>());
    defaultVideoImageView_->setUp(defaultVideo_ ? defaultVideo_->label : std::nullopt,
                                  defaultVideo_ ? defaultVideo_->thumbNailUrl : std::nullopt);
    // cellForItem() dequeues by this identifier, so the class has to be registered before the grid
    // asks for its first cell.
    collectionView_->registerCell(kCellIdentifier, [] { return std::make_shared<AlternateVideoCollectionViewCell>(); });
}

long ProductVideosViewController::numberOfItems(platform::CollectionView&, long) {
    return static_cast<long>(alternateVideos_.size());
}

std::shared_ptr<platform::CollectionViewCell> ProductVideosViewController::cellForItem(platform::CollectionView& cv,
                                                                                       const platform::IndexPath& ip) {
    auto cell = cv.dequeueReusableCell(kCellIdentifier, ip);
    if (auto video = std::dynamic_pointer_cast<AlternateVideoCollectionViewCell>(cell)) {
        video->setShouldRasterize(true);
        const auto i = static_cast<std::size_t>(ip.item());
        // An index past the end gives an empty cell with the placeholder instead of a read outside
        // the vector.
        video->setUp(i < alternateVideos_.size() ? alternateVideos_[i] : nullptr);
    }
    return cell;
}

// A scale of 2 passes as well as a scale of 3.
bool ProductVideosViewController::isResoultion3X() { return platform::Device::current().scale() > 1.9; }

std::optional<platform::Size> ProductVideosViewController::sizeForItem(platform::CollectionView& cv,
                                                                       const platform::IndexPath&) {
    const auto orientation = InterfaceHelper::statusBarOrientation();
    const bool portrait = orientation == platform::Orientation::Portrait ||
                          orientation == platform::Orientation::PortraitUpsideDown;
    // An orientation other than the two portrait ones gets a single wide column.
    const double columns = portrait ? 2 : 1;
    const double margin = isResoultion3X() ? 37 : 25;
    // Each cell gives up the margin from its share of the width. In portrait, 768 points at scale
    // 2 give 768 / 2 - 37 = 347 wide and 173.5 high; in landscape, 1024 points give 1024 - 37 =
    // 987 by 493.5.
    const double width = cv.bounds().width / columns - margin;
    return platform::Size{width, width * 0.5};
}

// A missing video is ignored, a missing client only skips the report, and a missing address is
// passed on as an empty string.
void ProductVideosViewController::play(const std::shared_ptr<KVTVideos>& video) {
    if (!video) return;
    if (pdpApiClient_) pdpApiClient_->btnVideoTappedOnAltPDPageGTM(video->analyticCat);
    PushController::VideoViewController(video->iosUrl.value_or(""));
}

void ProductVideosViewController::videoTapped() { play(defaultVideo_); }

void ProductVideosViewController::didSelectItem(platform::CollectionView&, const platform::IndexPath& ip) {
    const auto i = static_cast<std::size_t>(ip.item());
    // The cast turns a negative index into a huge one, so this single test rejects both ends of
    // the range.
    if (i < alternateVideos_.size()) play(alternateVideos_[i]);
}
