/*
 * Keeps the product page's image pager and its page label in step. Loading the view, goToPage and
 * a finished swipe each lead to updatePageNumber, which picks a label, remembers it for
 * screenNameForDump and sends it to the delegate. Taps go to the same delegate, which is held
 * weakly, so without one the label is still worked out but sent to nobody.
 */
#include "Product/PDPGalleryViewController.h"

#include "Platform/Core/Localization.h"

namespace {

// Fills each "%lu" of a format, in order; other text is kept as it is.
std::string fillCounts(const std::string& format, std::size_t first, std::size_t second) {
    std::string out;
    std::size_t used = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        // With 2 and 5, "%lu of %lu" gives "2 of 5"; a third "%lu" would be copied as text.
        if (format.compare(i, 3, "%lu") == 0 && used < 2) {
            out += std::to_string(used++ == 0 ? first : second);
            // Together with the loop's own step this passes the three characters of the mark.
            i += 2;
        } else {
            out += format[i];
        }
    }
    return out;
}

} // namespace

std::shared_ptr<PDPGalleryViewController> PDPGalleryViewController::initWithPhotos(
    SharedGalleryPhotos photos, std::shared_ptr<ProductGalleryPhoto> initialPhoto,
    std::weak_ptr<PDPGalleryViewControllerDelegate> delegate) {
    auto gallery = std::make_shared<PDPGalleryViewController>(std::move(photos), std::move(initialPhoto));
    gallery->setDelegate(std::move(delegate));
    return gallery;
}

PDPGalleryViewController::PDPGalleryViewController(SharedGalleryPhotos photos,
                                                   std::shared_ptr<ProductGalleryPhoto> initialPhoto)
    : PhotosPagerViewController(std::move(photos), std::move(initialPhoto)) {}

void PDPGalleryViewController::viewDidLoad() {
    PhotosPagerViewController::viewDidLoad();
    // A tap anywhere on the images opens the zoom screen.
    pageViewController()->view()->setAccessibilityLabel("Product images");
    updatePageNumber();
}

void PDPGalleryViewController::updatePageNumber() {
    auto d = delegate();
    const std::size_t total = dataSource().numberOfPhotos();
    auto index = currentIndex();
    std::optional<std::string> label;
    if (d)
        if (auto photo = currentlyDisplayedPhoto())
            label = d->titleForPhoto(*this, photo, index.value_or(0), total);
    // A title from the delegate wins. The count is made only for two or more photos, so a single
    // photo has no label.
    if (!label && total >= 2) {
        // Indexes start at 0 and labels at 1: index 1 of 3 photos gives "2 of 3". A missing or too
        // large index shows as 1.
        const std::size_t shown = index && *index < total ? *index + 1 : 1;
        label = fillCounts(platform::Localization::localizedString("%lu of %lu", ""), shown, total);
    }
    lastLabel_ = label;
    if (d) d->updatePageNumber(label);
}

std::string PDPGalleryViewController::screenNameForDump() const {
    std::string name = PhotosPagerViewController::screenNameForDump();
    return lastLabel_ ? name + " " + *lastLabel_ : name;
}

void PDPGalleryViewController::goToPage(std::size_t index) {
    // An index without a photo leaves both the page and the label as they are.
    if (!dataSource().photoAtIndex(index)) return;
    PhotosPagerViewController::goToPage(index);
    updatePageNumber();
}

void PDPGalleryViewController::didSingleTapWithGestureRecognizer(platform::GestureRecognizer&) {
    if (auto d = delegate()) d->onTapped(currentIndex().value_or(0));
}

void PDPGalleryViewController::didCompleteSwipe() {
    updatePageNumber();
    didNavigateToPhoto(currentlyDisplayedPhoto());
}
