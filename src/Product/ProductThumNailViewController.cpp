/*
 * Shows the shared photo list as a horizontal strip of thumbnails and reports selections to a
 * weakly held delegate. A cell about to be displayed makes its photo request the thumbnail; once
 * that has arrived, updatePhotoAtIndexPath reloads the item and cellForItem puts the picture in.
 * thumbnailLetGoOf is the way back, blanking a cell whose photo dropped its picture. The photos,
 * selected page and delegate should be set before the view loads, because viewDidLoad makes the
 * first selection and the setters redraw nothing.
 */
#include "Product/ProductThumNailViewController.h"

#include "Foundation/UIColor+HexString.h"
#include "Platform/Core/Device.h"

namespace {
constexpr const char* kCellIdentifier = "ThumbNailCollectionViewCell";
}

ThumbNailCollectionViewCell::ThumbNailCollectionViewCell(platform::Rect frame) : platform::CollectionViewCell(frame) {
    productImageView_ = std::make_shared<platform::ImageView>(platform::Rect{0, 0, frame.width, frame.height});
    productImageView_->setContentMode(platform::ContentMode::ScaleAspectFit);
    contentView()->addSubview(productImageView_);
    selectedBackgroundView_ = std::make_shared<platform::View>(platform::Rect{0, 0, frame.width, frame.height});
    // The bar is wider than the cell: 145 by 4 for the default frame of 100.
    auto bar = std::make_shared<platform::View>(platform::Rect{0, 0, frame.width + 45, 4});
    bar->setBackgroundColor(UIColor::colorWithHexString("#00a3e0"));
    selectedBackgroundView_->addSubview(bar);
    selectedBackgroundView_->setHidden(true);
    // Index 0 places the background beneath the cell's other subviews, so the thumbnail is drawn
    // over the bar.
    insertSubview(selectedBackgroundView_, 0);
}

// Cells are reused, so a null photo or one without a thumbnail has to clear what the cell showed
// before.
void ThumbNailCollectionViewCell::setUp(const std::shared_ptr<ProductGalleryPhoto>& photo) {
    // The photo's picture at the thumbnail's size.
    productImageView_->setImage(photo ? photo->thumbnail() : nullptr);
    productImageView_->setAccessibilityLabel(photo ? photo->imageName().value_or("") : "");
}

void ThumbNailCollectionViewCell::setSelected(bool selected) {
    platform::CollectionViewCell::setSelected(selected);
    selectedBackgroundView_->setHidden(!selected);
}

std::shared_ptr<ProductThumNailViewController> ProductThumNailViewController::instantiateFromStoryboard() {
    // The factory is registered on first use; later calls find it and go straight to making a new
    // controller.
    if (!platform::Storyboard::has("ProductThumbnail", "ProductThumNailViewController"))
        platform::Storyboard::registerViewController("ProductThumbnail", "ProductThumNailViewController",
                                                     [] { return std::make_shared<ProductThumNailViewController>(); });
    return platform::Storyboard::instantiateAs<ProductThumNailViewController>("ProductThumbnail",
                                                                              "ProductThumNailViewController");
}

void ProductThumNailViewController::loadView() {
    // The storyboard's scene is a strip one thumbnail high: until its screen
    // lays it out, only the thumbnails of a strip count as in view.
    auto bounds = platform::Device::current().screenBounds();
    // The height equals kThumbnailSide, as does the side of the cell's default frame; the three
    // have to change together.
    setView(std::make_shared<platform::View>(platform::Rect{0, 0, bounds.width, 100}));
}

void ProductThumNailViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    flowLayout_ = std::make_shared<platform::CollectionViewFlowLayout>();
    flowLayout_->scrollDirection = platform::CollectionViewFlowLayout::ScrollDirection::Horizontal;
    // With no spacing, insets or header, thumbnail n starts at n * 100 points: the fourth, index
    // 3, at 300.
    flowLayout_->minimumInteritemSpacing = 0;
    flowLayout_->minimumLineSpacing = 0;
    flowLayout_->sectionInset = {};
    flowLayout_->headerReferenceSize = {};
    collectionView_ = std::make_shared<platform::CollectionView>(view()->bounds(), flowLayout_);
    collectionView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    collectionView_->registerCell(kCellIdentifier, [] { return std::make_shared<ThumbNailCollectionViewCell>(); });
    // This controller owns the collection view, so it is handed over weakly to avoid a cycle of
    // ownership.
    collectionView_->setDataSource(weakSelf<platform::CollectionViewDataSource>());
    collectionView_->setDelegate(weakSelf<platform::CollectionViewDelegate>());
    view()->addSubview(collectionView_);
    collectionView_->reloadData();
    const auto ip = platform::IndexPath::forItem(static_cast<long>(pageNumberSelected_), 0);
    // A page outside the list selects nothing: page 5 of 3 photos leaves the strip without a
    // selection and the delegate uncalled.
    if (photos_ && pageNumberSelected_ < photos_->size()) {
        collectionView_->selectItem(ip, false, platform::ScrollPosition::None);
        // This direct call tells the delegate of the starting selection, so a delegate set later
        // misses it.
        didSelectItem(*collectionView_, ip);
    }
}

void ProductThumNailViewController::viewWillLayoutSubviews() {
    platform::ViewController::viewWillLayoutSubviews();
    collectionView_->setFrame(view()->bounds());
}

void ProductThumNailViewController::updatePhotoAtIndexPath(long index, const SharedGalleryPhotos& photos) {
    // The list is taken over before the checks, so it is kept even when the view is not loaded yet
    // or the index is out of range. In that case no item is reloaded.
    photos_ = photos;
    if (!collectionView_ || index < 0 || !photos_ || static_cast<std::size_t>(index) >= photos_->size()) return;
    collectionView_->reloadItems({platform::IndexPath::forItem(index, 0)});
}

// Call this after the photo's letGoOfThumbnail: setUp reads the thumbnail afresh, and would put
// the old picture back if it were still there. An item without a cell needs nothing, since
// cellForItem will read the photo's state when it makes one.
void ProductThumNailViewController::thumbnailLetGoOf(long index) {
    if (!collectionView_ || index < 0 || !photos_ || static_cast<std::size_t>(index) >= photos_->size()) return;
    const auto ip = platform::IndexPath::forItem(index, 0);
    if (auto cell = std::dynamic_pointer_cast<ThumbNailCollectionViewCell>(collectionView_->cellForItem(ip)))
        cell->setUp((*photos_)[static_cast<std::size_t>(index)]);
}

long ProductThumNailViewController::numberOfItems(platform::CollectionView&, long) {
    return photos_ ? static_cast<long>(photos_->size()) : 0;
}

std::shared_ptr<platform::CollectionViewCell> ProductThumNailViewController::cellForItem(platform::CollectionView& cv,
                                                                                         const platform::IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<ThumbNailCollectionViewCell>(cv.dequeueReusableCell(kCellIdentifier, ip));
    if (!cell) return cv.dequeueReusableCell(kCellIdentifier, ip);
    // At the screen's own scale, or a bitmap made at 1x blurs on a sharper screen.
    cell->setRasterized(platform::Device::current().scale());
    const auto row = static_cast<std::size_t>(ip.item());
    // A row beyond the list gets an empty cell rather than a reused cell's old picture.
    cell->setUp(photos_ && row < photos_->size() ? (*photos_)[row] : nullptr);
    return cell;
}

void ProductThumNailViewController::willDisplayCell(platform::CollectionView&, platform::CollectionViewCell&,
                                                   const platform::IndexPath& ip) {
    // A thumbnail's picture is fetched when it comes into view.
    const auto row = static_cast<std::size_t>(ip.item());
    // Scrolling back and forth does not fetch twice, since the photo ignores requests until its
    // thumbnail is let go of. The list must hold no null entries, as the photo is used here
    // without a check.
    if (photos_ && row < photos_->size()) (*photos_)[row]->requestThumbnail();
}

void ProductThumNailViewController::didSelectItem(platform::CollectionView&, const platform::IndexPath& ip) {
    // The item number alone identifies the photo, as the strip uses just section 0. If the
    // delegate is gone, the selection goes unreported.
    if (auto d = delegate_.lock()) d->didSelectAtIndexPath(ip.item());
}
