/*
 * Runs a horizontal pager over a shared photo list, with newPhotoViewControllerForPhoto building
 * the pages for swipes, jumps and the first display alike. The current photo and index are not
 * stored: they are read back from the page the platform pager holds, then looked up in the list.
 * Two notification centres are in use: the pager's own carries new images to its pages, and the
 * default one announces navigation and dismissal. Subclasses supply the delegate, the notification
 * names and the reactions to a tap and a completed swipe.
 */
#include "Product/PhotosPagerViewController.h"

#include "Platform/UI/SystemServices.h"

// Compares pointers, not contents, so a copy of a photo is not found. If the same object stands in
// the list twice, the first position wins, and paging from the second place continues from the
// first.
std::optional<std::size_t> PhotosDataSource::indexOfPhoto(const std::shared_ptr<ProductGalleryPhoto>& photo) const {
    if (!photo) return std::nullopt;
    for (std::size_t i = 0; i < photos_->size(); ++i)
        if ((*photos_)[i] == photo) return i;
    return std::nullopt;
}

// The list is shared with the owner, so later changes to it show up in lookups here. A null list
// becomes an empty one in PhotosDataSource.
PhotosPagerViewController::PhotosPagerViewController(SharedGalleryPhotos photos,
                                                     std::shared_ptr<ProductGalleryPhoto> initialPhoto)
    : dataSource_(std::move(photos)), initialPhoto_(std::move(initialPhoto)),
      notificationCenter_(std::make_shared<platform::NotificationCenter>()) {
    // The handler holds a bare this, so the recognizer must not fire once the pager is destroyed.
    // The call is virtual and lands in the subclass.
    singleTap_ = std::make_shared<platform::TapGestureRecognizer>(
        [this](platform::GestureRecognizer& g) { didSingleTapWithGestureRecognizer(g); });
    pageViewController_ = std::make_shared<platform::PageViewController>(
        platform::PageViewController::TransitionStyle::Scroll,
        platform::PageViewController::NavigationOrientation::Horizontal, kInterPageSpacing);
}

// pageViewController() hands out shared ownership, so the platform pager may outlive this object
// and has to be detached from it first.
PhotosPagerViewController::~PhotosPagerViewController() {
    pageViewController_->setDataSource({});
    pageViewController_->setDelegate({});
    notificationCenter_->removeObserver(this);
}

void PhotosPagerViewController::viewWillAppear(bool animated) {
    platform::ViewController::viewWillAppear(animated);
    // Costs nothing while the picture is loaded or on its way: requestImage fetches again only
    // after letGoOfImage has cleared the request.
    if (auto photo = currentlyDisplayedPhoto()) photo->requestImage();
}

void PhotosPagerViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    pageViewController_->setDataSource(self<platform::PageViewControllerDataSource>());
    pageViewController_->setDelegate(self<platform::PageViewControllerDelegate>());
    // An initial photo that is null or not in the list gives way to the first one. With an empty
    // list that is null too, and the pager starts without a page.
    auto first = dataSource_.containsPhoto(initialPhoto_) ? initialPhoto_ : dataSource_.photoAtIndex(0);
    if (auto page = newPhotoViewControllerForPhoto(first))
        pageViewController_->setViewControllers({page}, platform::PageViewController::Direction::Forward, false);

    view()->setTintColor(platform::Color::black());
    view()->setBackgroundColor(platform::Color::white());
    pageViewController_->view()->setBackgroundColor(platform::Color::clear());
    pageViewController_->view()->addGestureRecognizer(singleTap_);
    addChildViewController(pageViewController_);
    view()->addSubview(pageViewController_->view());
    pageViewController_->didMoveToParentViewController(this);
}

void PhotosPagerViewController::viewWillLayoutSubviews() {
    platform::ViewController::viewWillLayoutSubviews();
    pageViewController_->view()->setFrame(view()->bounds());
}

// Building a page also starts downloads. For index 4 of 5 photos it requests 4 and 3, while
// photoAtIndex(5) gives null and is skipped. A photo outside the list still gets a page, but no
// neighbours are requested.
std::shared_ptr<platform::PhotoViewController> PhotosPagerViewController::newPhotoViewControllerForPhoto(
    const std::shared_ptr<ProductGalleryPhoto>& photo) {
    if (!photo) return nullptr;
    // The page's image, and its neighbours' so that a swipe finds them ready.
    photo->requestImage();
    if (auto index = dataSource_.indexOfPhoto(photo)) {
        // The index is unsigned, so 0 - 1 would wrap round to a huge number.
        if (*index > 0)
            if (auto before = dataSource_.photoAtIndex(*index - 1)) before->requestImage();
        if (auto after = dataSource_.photoAtIndex(*index + 1)) after->requestImage();
    }
    auto d = pagerDelegate();
    std::shared_ptr<platform::View> loading = d ? d->loadingViewForPhoto(*this, photo) : nullptr;
    // Pages share the pager's own centre, which is where updateImageForPhoto posts.
    auto page = std::make_shared<platform::PhotoViewController>(photo, loading, notificationCenter_);
    page->setDelegate(weakSelf<platform::PhotoViewControllerDelegate>());
    if (d)
        if (auto zoom = d->maximumZoomScaleForPhoto(*this, photo)) page->setMaximumZoomScale(*zoom);
    return page;
}

std::shared_ptr<platform::PhotoViewController> PhotosPagerViewController::currentPhotoViewController() const {
    const auto& pages = pageViewController_->viewControllers();
    return pages.empty() ? nullptr : std::dynamic_pointer_cast<platform::PhotoViewController>(pages.front());
}

std::shared_ptr<ProductGalleryPhoto> PhotosPagerViewController::currentlyDisplayedPhoto() const {
    auto page = currentPhotoViewController();
    return page ? std::dynamic_pointer_cast<ProductGalleryPhoto>(page->photo()) : nullptr;
}

std::optional<std::size_t> PhotosPagerViewController::currentIndex() const {
    return dataSource_.indexOfPhoto(currentlyDisplayedPhoto());
}

std::shared_ptr<platform::View> PhotosPagerViewController::referenceViewForCurrentPhoto() {
    auto d = pagerDelegate();
    auto photo = currentlyDisplayedPhoto();
    return d && photo ? d->referenceViewForPhoto(*this, photo) : nullptr;
}

void PhotosPagerViewController::setCurrentlyDisplayedViewController(
    const std::shared_ptr<platform::PhotoViewController>& page, bool animated) {
    if (!page) return;
    pageViewController_->setViewControllers({page}, platform::PageViewController::Direction::Forward, animated);
}

// Does not call didNavigateToPhoto itself, so a caller that wants the delegate and observers told
// must see to that separately.
void PhotosPagerViewController::goToPage(std::size_t index) {
    auto photo = dataSource_.photoAtIndex(index);
    if (!photo) return;
    setCurrentlyDisplayedViewController(newPhotoViewControllerForPhoto(photo), false);
}

void PhotosPagerViewController::displayPhoto(const std::shared_ptr<ProductGalleryPhoto>& photo, bool animated) {
    if (!dataSource_.containsPhoto(photo)) return;
    setCurrentlyDisplayedViewController(newPhotoViewControllerForPhoto(photo), animated);
}

// The photo's address goes along as the notification's object and tells which photo has changed.
void PhotosPagerViewController::updateImageForPhoto(const std::shared_ptr<ProductGalleryPhoto>& photo) {
    notificationCenter_->post(platform::kPhotoImageUpdatedNotification, platform::Value(), platform::Value(),
                              photo.get());
}

// The delegate hears of a photo only if the list holds it, since it is given the index. The
// notification is posted either way.
void PhotosPagerViewController::didNavigateToPhoto(const std::shared_ptr<ProductGalleryPhoto>& photo) {
    auto index = dataSource_.indexOfPhoto(photo);
    if (auto d = pagerDelegate(); d && index) d->photosViewControllerDidNavigateToPhoto(*this, photo, *index);
    platform::NotificationCenter::defaultCenter().post(didNavigateNotificationName(), platform::Value(),
                                                       platform::Value(), this);
}

std::shared_ptr<platform::ViewController> PhotosPagerViewController::viewControllerBefore(
    platform::PageViewController&, platform::ViewController& page) {
    // The neighbour is worked out from the page passed in, not from the page on show. A foreign
    // page or a photo missing from the list yields no neighbour.
    auto photoPage = dynamic_cast<platform::PhotoViewController*>(&page);
    auto index = photoPage ? dataSource_.indexOfPhoto(std::dynamic_pointer_cast<ProductGalleryPhoto>(photoPage->photo()))
                           : std::nullopt;
    if (!index || *index == 0) return nullptr;
    return newPhotoViewControllerForPhoto(dataSource_.photoAtIndex(*index - 1));
}

std::shared_ptr<platform::ViewController> PhotosPagerViewController::viewControllerAfter(platform::PageViewController&,
                                                                                         platform::ViewController& page) {
    auto photoPage = dynamic_cast<platform::PhotoViewController*>(&page);
    auto index = photoPage ? dataSource_.indexOfPhoto(std::dynamic_pointer_cast<ProductGalleryPhoto>(photoPage->photo()))
                           : std::nullopt;
    if (!index) return nullptr;
    // The end of the list needs no check here: after index 2 of 3 photos, photoAtIndex(3) is null,
    // and so is the page made from it.
    return newPhotoViewControllerForPhoto(dataSource_.photoAtIndex(*index + 1));
}

void PhotosPagerViewController::didFinishAnimating(platform::PageViewController&, bool,
                                                   const std::vector<std::shared_ptr<platform::ViewController>>&,
                                                   bool completed) {
    // A swipe that springs back to the old page has changed nothing, so subclasses are not told.
    if (!completed) return;
    didCompleteSwipe();
}

void PhotosPagerViewController::photoViewControllerDidLongPress(platform::PhotoViewController& page,
                                                                platform::GestureRecognizer& recognizer) {
    // Cleared before the delegate is asked, so canPerformAction refuses to copy while the answer
    // is pending.
    shouldHandleLongPress_ = false;
    auto d = pagerDelegate();
    auto photo = std::dynamic_pointer_cast<ProductGalleryPhoto>(page.photo());
    std::optional<bool> handled = d ? d->handleLongPressForPhoto(*this, photo, recognizer) : std::nullopt;
    // No delegate, no answer and false all lead to the copy menu; only true suppresses it. The
    // flag is settled before the menu is shown because canPerformAction reads it.
    shouldHandleLongPress_ = handled ? !*handled : true;
    if (!shouldHandleLongPress_) return;
    auto& menu = platform::EditMenu::shared();
    platform::Point at = recognizer.locationInView();
    menu.setTargetRect({at.x, at.y, 0, 0}, page.view());
    menu.setMenuVisible(true, weakSelf<platform::EditMenuTarget>(), true);
}

bool PhotosPagerViewController::canPerformAction(const std::string& action) {
    if (action != "copy:" || !shouldHandleLongPress_) return false;
    auto photo = currentlyDisplayedPhoto();
    return photo && photo->image();
}

void PhotosPagerViewController::performAction(const std::string& action) {
    if (action == "copy:") copy();
}

void PhotosPagerViewController::copy() {
    auto photo = currentlyDisplayedPhoto();
    // The image is checked again because it may have been let go of since canPerformAction
    // approved the action.
    if (photo && photo->image()) platform::Pasteboard::general().setImage(photo->image());
}

void PhotosPagerViewController::dismissViewControllerAnimated(bool animated, bool userInitiated,
                                                              std::function<void()> completion) {
    // With another controller presented on top, the call is passed on and the pager's own
    // will-dismiss and did-dismiss notices are left out.
    if (presentedViewController()) {
        dismissViewController(animated, std::move(completion));
        return;
    }
    auto d = pagerDelegate();
    if (userInitiated && d) d->photosViewControllerWillDismiss(*this);
    auto& center = platform::NotificationCenter::defaultCenter();
    center.post(willDismissNotificationName(), platform::Value(), platform::Value(), this);
    // The callback holds the pager weakly so as not to keep it alive. If the pager is gone by
    // then, the did-dismiss notices are skipped, but the caller's completion still runs. The
    // delegate is told only of dismissals the user started, the default centre of both kinds.
    std::weak_ptr<PhotosPagerViewController> weak = self<PhotosPagerViewController>();
    dismissViewController(animated, [weak, userInitiated, completion] {
        auto self = weak.lock();
        if (self) {
            auto delegate = self->pagerDelegate();
            if (userInitiated && delegate) delegate->photosViewControllerDidDismiss(*self);
            platform::NotificationCenter::defaultCenter().post(self->didDismissNotificationName(), platform::Value(),
                                                               platform::Value(), self.get());
        }
        if (completion) completion();
    });
}

std::string PhotosPagerViewController::screenNameForDump() const {
    auto photo = currentlyDisplayedPhoto();
    if (!photo) return {};
    // A photo named "shoe" without its image reads "shoe (loading)"; one without a name reads
    // "image (loading)".
    std::string text = photo->imageName().value_or("image");
    return text + (photo->image() ? "" : " (loading)");
}
