/*
 * Builds the bottom bar of a video playlist: tab buttons around a strip of product tiles, with a
 * WATCH or SHOP menu that pops up from a tile. The bar keeps the whole product list but at most
 * one strip, limited to one product for ON AIR NOW or showing them all for PLAYLIST, and builds a
 * new one on a tab change or rotation. A tap opens the product directly when the strip shows just
 * one; otherwise the strip remembers the index and shows the menu. The menu reports the choice to
 * the strip, which asks the owning watch page to play the entry or opens the product.
 */
#include "LiveTV/WatchPageVOD.h"

#include "Foundation/Helpers.h"
#include "Foundation/KVTImageView.h"
#include "Foundation/SmallViews.h"
#include "LiveTV/LiveTVColors.h"
#include "LiveTV/SimpleProduct.h"
#include "LiveTV/StripViews.h"
#include "LiveTV/WatchViewController.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/UI/NavigationController.h"

using platform::Value;

namespace {
// Marks the label of the chosen tab. The grey below serves the other tabs and also the text of the
// tiles.
const platform::Color kSelected = platform::Color::rgba(0, 0.6392, 0.8784);
const platform::Color kOther = platform::Color::rgba(0.2, 0.2, 0.2);
// Shared by the bar, its buttons and its strips, so the tiles fill the bar from top to bottom.
constexpr double kBarHeight = 84;
constexpr unsigned kArrowDown = 2;
} // namespace

// ---- Menu -----------------------------------------------------------------------------

void WatchPageVODMenuViewController::viewDidLoad() {
    TableViewController::viewDidLoad();
    tableView()->setSeparatorInset({});
}

std::shared_ptr<platform::TableViewCell> WatchPageVODMenuViewController::cellForRow(platform::TableView& table,
                                                                                    const platform::IndexPath& ip) {
    auto cell = std::make_shared<platform::TableViewCell>(platform::TableViewCell::Style::Default, "Cell");
    cell->setSelectionStyle(platform::TableViewCell::SelectionStyle::Gray);
    cell->setAccessoryType(platform::TableViewCell::Accessory::DisclosureIndicator);
    auto label = std::make_shared<platform::Label>(platform::Rect{10, 0, table.frame().width, 44});
    label->setFont(platform::Font::boldSystemFont(18));
    label->setTextColor(livetv::kSystemDarkGray);
    label->setHighlightedTextColor(platform::Color::white());
    label->setBackgroundColor(platform::Color::clear());
    // Row 0 is WATCH and any other row SHOP. didSelectRow tests the row in the same way, so a new
    // order has to be made in both places.
    label->setText(ip.row == 0 ? "WATCH" : "SHOP");
    cell->contentView()->addSubview(label);
    return cell;
}

void WatchPageVODMenuViewController::didSelectRow(platform::TableView&, const platform::IndexPath& ip) {
    // The local keeps the strip alive until its handler returns. When the strip is already gone
    // the tap does nothing.
    auto d = delegate_.lock();
    if (!d) return;
    if (ip.row == 0) d->didSelectWatch();
    else d->didSelectShop();
}

// ---- List -----------------------------------------------------------------------------

std::shared_ptr<WatchPageVODViewController> WatchPageVODViewController::initWithFrame(platform::Rect frame, std::vector<Value> list,
                                                                                      long numProducts,
                                                                                      std::weak_ptr<WatchViewController> owner) {
    auto screen = std::make_shared<WatchPageVODViewController>();
    screen->mFrame_ = frame;
    screen->mSimpleProductList_ = std::move(list);
    // Caps the tile count at the list length, so a request for 1 with an empty list gives 0 tiles
    // and the tile loop can index without a check. The size is read from the member because the
    // parameter has been moved from.
    screen->mNumProducts_ = std::min<long>(numProducts, static_cast<long>(screen->mSimpleProductList_.size()));
    screen->owner_ = std::move(owner);
    return screen;
}

WatchPageVODViewController::~WatchPageVODViewController() {
    // The bar can replace this strip while its menu is open, so the popover is closed here and
    // does not outlive the tile it points to.
    if (mPopoverController_) mPopoverController_->dismiss(false);
}

void WatchPageVODViewController::loadView() { setView(std::make_shared<platform::View>(mFrame_)); }

void WatchPageVODViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    auto v = view();
    const double V = v->frame().width, H = v->frame().height;
    v->setBackgroundColor(platform::Color::white());
    mScrollView_ = std::make_shared<platform::ScrollView>(platform::Rect{0, 0, V, H});
    mScrollView_->setBackgroundColor(platform::Color::clear());
    v->addSubview(mScrollView_);
    // Several products get tiles 320 points apart, while a single one takes the whole strip. In a
    // 768-point bar the strip is 432 wide, so its only tile is 431.
    const double p = mNumProducts_ > 1 ? 320 : V;
    std::weak_ptr<WatchPageVODViewController> weak = self<WatchPageVODViewController>();
    for (long i = 0; i < mNumProducts_; ++i) {
        SimpleProduct product(mSimpleProductList_[static_cast<std::size_t>(i)]);
        auto tile = std::make_shared<platform::View>(platform::Rect{p * static_cast<double>(i), 0, p - 1, H});
        tile->setTag(i);
        tile->setBackgroundColor(platform::Color::white());
        tile->setAccessibilityLabel(product.displayName());
        // The strip owns this recognizer through its scroll view and tile, so the closure holds
        // the strip weakly to avoid a cycle.
        tile->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weak, i](platform::GestureRecognizer&) {
            if (auto list = weak.lock()) list->productTapped(i);
        }));
        mScrollView_->addSubview(tile);
        auto image = std::make_shared<KVTImageView>(platform::Rect{10, 7, 70, 70});
        tile->addSubview(image);
        image->setImageWithUrl(product.imageURL("pd150"));
        // The text starts 7 points past the picture, which ends at 80, and runs to the tile's
        // right edge: 319 - 87 = 232 in a 320-point slot.
        auto name = std::make_shared<VerticallyAlignedLabel>(platform::Rect{87, 15, (p - 1) - 87, 36});
        name->setTextColor(kOther);
        name->setBackgroundColor(platform::Color::clear());
        name->setText(product.displayName());
        tile->addSubview(name);
        auto price = std::make_shared<platform::Label>(platform::Rect{87, 56, (p - 1) - 87, 18});
        price->setTextColor(kOther);
        price->setBackgroundColor(platform::Color::clear());
        price->setText(product.captionedPrice());
        tile->addSubview(price);
    }
    // Five products give 1600 points, which scroll in a strip of 432.
    mScrollView_->setContentSize({p * static_cast<double>(mNumProducts_), H});
}

void WatchPageVODViewController::productTapped(long index) {
    if (index < 0 || index >= static_cast<long>(mSimpleProductList_.size())) return;
    // The menu appears only when the strip shows several entries. ON AIR NOW is built with a count
    // of 1, so even with ten products in the list its tile leads straight to the product.
    if (mSimpleProductList_.size() < 2 || mNumProducts_ < 2) {
        SimpleProduct(mSimpleProductList_[static_cast<std::size_t>(index)]).open();
        return;
    }
    // The menu's callbacks carry no index, so didSelectWatch and didSelectShop read it from here.
    mSelectedProductIndex_ = index;
    menu_ = std::make_shared<WatchPageVODMenuViewController>();
    menu_->setPreferredContentSize({320, 130});
    menu_->setDelegate(weakSelf<WatchPageVODMenuViewControllerDelegate>());
    mPopoverController_ = std::make_shared<platform::PopoverController>(platform::NavigationController::withRoot(menu_));
    mPopoverController_->setPopoverContentSize({320, 130});
    mPopoverController_->setDelegate(weakSelf<platform::PopoverControllerDelegate>());
    // Turns the tile's place in the scrolled content into strip coordinates: index 3 sits at 960,
    // and with an offset of 640 the anchor is at 320. The fixed 320 fits, as this line is reached
    // only with two or more tiles.
    const double x = 320.0 * static_cast<double>(index) - mScrollView_->contentOffset().x;
    mPopoverController_->presentFromRect({x, 0, 320, 130}, view(), kArrowDown, true);
}

void WatchPageVODViewController::didSelectWatch() {
    // The member is emptied before dismiss() runs, so the destructor finds nothing left to close.
    if (auto popover = std::move(mPopoverController_)) popover->dismiss(false);
    // The watch page that owns this playlist plays the entry.
    if (auto page = owner_.lock()) page->loadVideoForSimpleProductAtIndex(mSelectedProductIndex_);
}

void WatchPageVODViewController::didSelectShop() {
    // The menu goes first and without animation, so it is not left above the product opened next.
    if (auto popover = std::move(mPopoverController_)) popover->dismiss(false);
    if (mSelectedProductIndex_ < static_cast<long>(mSimpleProductList_.size()))
        SimpleProduct(mSimpleProductList_[static_cast<std::size_t>(mSelectedProductIndex_)]).open();
}

// ---- Bar ------------------------------------------------------------------------------

std::shared_ptr<WatchPageVODBottomBarViewController> WatchPageVODBottomBarViewController::initWithSimpleProductList(
    std::vector<Value> list, double yOffset, std::weak_ptr<WatchViewController> owner) {
    auto bar = std::make_shared<WatchPageVODBottomBarViewController>();
    bar->mSimpleProductList_ = std::move(list);
    bar->mYOffset_ = yOffset;
    bar->owner_ = std::move(owner);
    // The observer holds a raw pointer, which is valid only because the destructor removes it. A
    // rotation reported before the view exists is ignored by the handler's isViewLoaded() test.
    WatchPageVODBottomBarViewController* raw = bar.get();
    platform::NotificationCenter::defaultCenter().addObserver(
        raw, platform::kOrientationDidChangeNotification,
        [raw](const platform::Notification&) { raw->respondToDeviceOrientationDidChangeNotification(); });
    return bar;
}

WatchPageVODBottomBarViewController::~WatchPageVODBottomBarViewController() {
    // Must name the same pointer that was registered. Without this the next rotation would call
    // into a destroyed bar.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void WatchPageVODBottomBarViewController::loadView() {
    // Recorded together with the width chosen from it, so the rotation handler can tell whether
    // the bar has to change size.
    mIsPortrait_ = Helpers::isPortrait(platform::Device::current().orientation());
    setView(std::make_shared<platform::View>(platform::Rect{0, mYOffset_, mIsPortrait_ ? 768.0 : 1024.0, kBarHeight}));
}

std::shared_ptr<platform::Button> WatchPageVODBottomBarViewController::button(
    double x, const char* image, const char* caption, platform::Rect captionFrame, int lines, std::shared_ptr<platform::Label>& label,
    void (WatchPageVODBottomBarViewController::*press)()) {
    std::weak_ptr<WatchPageVODBottomBarViewController> weak = self<WatchPageVODBottomBarViewController>();
    // Each button is 119 wide while the tabs are spaced 112 apart, so it reaches 7 points into its
    // right-hand neighbour. The stacking order therefore matters when a strip is added.
    return livetv::addBarTabButton(*view(), {x, 0, 119, kBarHeight}, image, caption, captionFrame, lines, kOther, label,
                                   [weak, press] {
                                       if (auto bar = weak.lock()) ((*bar).*press)();
                                   });
}

std::shared_ptr<WatchPageVODViewController> WatchPageVODBottomBarViewController::makeList(double x, long count) {
    // The 336 is three tabs of 112, which leaves the strip 688 points in landscape and 432 in
    // portrait. The whole list is passed whatever the count, which limits only the tiles. The new
    // view lands above the existing buttons, so the tab handlers raise some of them again.
    const double W = view()->frame().width;
    auto list = WatchPageVODViewController::initWithFrame({x, 0, W - 336, kBarHeight}, mSimpleProductList_, count, owner_);
    view()->addSubview(list->view());
    return list;
}

void WatchPageVODBottomBarViewController::select(const std::shared_ptr<platform::Label>& label) {
    // Both labels must exist by now, so viewDidLoad calls this after making the buttons. The guide
    // label is not touched and keeps its colour.
    for (const auto& l : {mOnAirNowLabel_, mLast15Label_}) l->setTextColor(l == label ? kSelected : kOther);
}

void WatchPageVODBottomBarViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    const double W = view()->frame().width;
    // Added first so that it lies beneath the buttons and the strip, and kept as a member because
    // a rotation resizes it.
    mBackgroundView_ = std::make_shared<platform::View>(view()->bounds());
    mBackgroundView_->setBackgroundColor(platform::Color::white());
    view()->addSubview(mBackgroundView_);
    mOnAirNowButton_ = button(0, "watchButton", "ON AIR NOW", {0, 5, 112, 79}, 1, mOnAirNowLabel_,
                              &WatchPageVODBottomBarViewController::onAirNowButtonPressed);
    // The right-hand tabs are measured from the right edge: in a 1024-point bar PLAYLIST starts at
    // 800 and PROGRAM GUIDE at 912.
    mLast15Button_ = button(W - 224, "watchButton2", "PLAYLIST", {0, 20, 112, 64}, 2, mLast15Label_,
                            &WatchPageVODBottomBarViewController::last15ButtonPressed);
    mGuideButton_ = button(W - 112, "watchButton2", "PROGRAM GUIDE", {0, 20, 112, 64}, 2, mGuideLabel_,
                           &WatchPageVODBottomBarViewController::guideButtonPressed);
    select(mOnAirNowLabel_);
    // Fills the gap between the first two tabs, in landscape from 112 to 112 + 688 = 800.
    mOnAirNowViewController_ = makeList(112, 1);
}

void WatchPageVODBottomBarViewController::onAirNowButtonPressed() {
    const double W = view()->frame().width;
    // The bar's view holds the strip's view as a subview, so releasing the controller alone would
    // leave the old tiles on screen.
    if (mLast15ViewController_) mLast15ViewController_->view()->removeFromSuperview();
    mLast15ViewController_.reset();
    select(mOnAirNowLabel_);
    // PLAYLIST returns from the left to its place beside PROGRAM GUIDE, which frees the middle for
    // the strip at 112.
    mLast15Button_->setFrame({W - 224, 0, 119, kBarHeight});
    mGuideButton_->setFrame({W - 112, 0, 119, kBarHeight});
    if (!mOnAirNowViewController_) {
        mOnAirNowViewController_ = makeList(112, 1);
        // The new strip starts at 112 and would otherwise cover the last 7 points of the ON AIR
        // NOW button.
        view()->bringSubviewToFront(mOnAirNowButton_);
        view()->bringSubviewToFront(mGuideButton_);
    }
}

void WatchPageVODBottomBarViewController::last15ButtonPressed() {
    const double W = view()->frame().width;
    if (mOnAirNowViewController_) mOnAirNowViewController_->view()->removeFromSuperview();
    mOnAirNowViewController_.reset();
    select(mLast15Label_);
    // PLAYLIST moves next to ON AIR NOW and the strip follows at 224. In landscape it ends at 224
    // + 688 = 912, where PROGRAM GUIDE begins.
    mLast15Button_->setFrame({112, 0, 119, kBarHeight});
    mGuideButton_->setFrame({W - 112, 0, 119, kBarHeight});
    // Pressing the chosen tab again keeps the strip, and with it the scroll position.
    if (!mLast15ViewController_) {
        mLast15ViewController_ = makeList(224, static_cast<long>(mSimpleProductList_.size()));
        view()->bringSubviewToFront(mLast15Button_);
    }
}

void WatchPageVODBottomBarViewController::moveTo(double yOffset) {
    // Stored even without a view, because loadView and the rotation handler place the bar from it.
    mYOffset_ = yOffset;
    if (!isViewLoaded()) return;
    platform::Rect frame = view()->frame();
    frame.y = yOffset;
    view()->setFrame(frame);
}

void WatchPageVODBottomBarViewController::respondToDeviceOrientationDidChangeNotification() {
    const bool portrait = Helpers::isPortrait(platform::Device::current().orientation());
    // A turn between the two landscape sides changes nothing here. The view test is needed because
    // the code below uses views that exist only after loading.
    if (portrait == mIsPortrait_ || !isViewLoaded()) return;
    mIsPortrait_ = portrait;
    // The new width has to be set first, as the tab handlers and makeList read it from the view's
    // frame.
    view()->setFrame({0, mYOffset_, portrait ? 768.0 : 1024.0, kBarHeight});
    mBackgroundView_->setFrame(view()->bounds());
    // Strips are not resized. The current one is dropped and its tab's handler run again, which
    // finds no strip and builds one for the new width; if the old one were kept, the handler would
    // leave it in place. Scrolling starts over.
    if (mLast15ViewController_) {
        mLast15ViewController_->view()->removeFromSuperview();
        mLast15ViewController_.reset();
        last15ButtonPressed();
    } else {
        if (mOnAirNowViewController_) mOnAirNowViewController_->view()->removeFromSuperview();
        mOnAirNowViewController_.reset();
        onAirNowButtonPressed();
    }
}
