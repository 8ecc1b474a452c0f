/*
 * Shows a channel's products as a horizontal strip of tappable tiles and keeps it up to date. The
 * factory only stores its arguments; loading the view adds the spinner and scroll view and sends
 * the first request, and heartbeats send later ones while the strip is visible. Each answer ends
 * in requestForUrl, which rebuilds all tiles unless the leading product is unchanged. Tiles know
 * their product only by index, so the stored list and the tiles have to be replaced together.
 */
#include "LiveTV/WatchPageLast15ViewController.h"

#include "Foundation/KVTImageView.h"
#include "Foundation/SmallViews.h"
#include "Foundation/URLConnection.h"
#include "Foundation/URLManager.h"
#include "LiveTV/ChannelIdentity.h"
#include "LiveTV/LiveTVColors.h"
#include "LiveTV/SimpleProduct.h"
#include "LiveTV/StripViews.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"

#include <cmath>

using platform::Value;

std::shared_ptr<WatchPageLast15ViewController> WatchPageLast15ViewController::initWithFrame(
    platform::Rect frame, const std::optional<std::string>& channelName, const std::string& numProducts) {
    auto strip = std::make_shared<WatchPageLast15ViewController>();
    strip->mFrame_ = frame;
    strip->mChannelName_ = channelName;
    strip->mNumProducts_ = numProducts;
    return strip;
}

WatchPageLast15ViewController::~WatchPageLast15ViewController() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// Builds server + "/catalog/roa/" + the channel's browse number + "/" + count. It keeps no state,
// so the portrait list uses it too, with a count of "16". If no server is known, the result is
// just the path.
std::string WatchPageLast15ViewController::feedURL(const std::optional<std::string>& channelName, const std::string& count) {
    return URLManager::sharedInstance().browseserver().value_or("") + "/catalog/roa/" +
           ChannelIdentity::of(channelName).browseNumber + "/" + count;
}

void WatchPageLast15ViewController::loadView() { setView(std::make_shared<platform::View>(mFrame_)); }

void WatchPageLast15ViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    auto views = livetv::addStripViews(*view(), mFrame_.width, mFrame_.height);
    mActivityIndicatorView_ = views.spinner;
    mScrollView_ = views.scrollView;
    fetchProducts();
}

void WatchPageLast15ViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    auto& center = platform::NotificationCenter::defaultCenter();
    // Clearing any earlier registration first means repeated appearances still leave one handler
    // per heartbeat.
    center.removeObserver(this);
    center.addObserver(this, "HeartbeatTimerFired",
                       [this](const platform::Notification&) { respondToHeartbeatTimerFiredNotification(); });
}

void WatchPageLast15ViewController::viewDidDisappear(bool animated) {
    ViewController::viewDidDisappear(animated);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void WatchPageLast15ViewController::fetchProducts() {
    // One request at a time: a slow server is not asked again meanwhile.
    if (pending_) return;
    pending_ = true;
    const std::string url = feedURL(mChannelName_, mNumProducts_);
    std::weak_ptr<WatchPageLast15ViewController> weak = self<WatchPageLast15ViewController>();
    URLConnection::getRequestForURL(url, [weak, url](const Value& answer) {
        if (auto strip = weak.lock()) strip->requestForUrl(url, answer);
    });
}

void WatchPageLast15ViewController::requestForUrl(const std::string&, const Value& answer) {
    pending_ = false;
    // The time is stored before the answer is checked, so a failed request also waits out the full
    // interval before the next one.
    mLastUpdate_ = platform::RunLoop::main().now();
    if (answer.isNil()) return;
    // The spinner stays through nil answers and goes at the first real one. Resetting the pointer
    // makes later answers skip this step.
    if (mActivityIndicatorView_) {
        mActivityIndicatorView_->removeFromSuperview();
        mActivityIndicatorView_.reset();
    }
    Value products = answer.objectOrNilForKey("Products");
    if (products.isDictionary()) {
        auto list = SimpleProduct::listIn(products);
        std::optional<std::string> first;
        if (!list.empty()) first = SimpleProduct(list.front()).productId();
        // The stored id must be present for the redraw to be skipped, so answers keep redrawing
        // until a product id is known. On a match the old list stays, in step with the tiles on
        // screen.
        if (mWebPID_ && mWebPID_ == first) return;
        mWebPID_ = first;
        mSimpleProductList_ = std::move(list);
    }
    ++draws_;
    // The loop runs over a copy because removing a view changes the parent's list of subviews.
    for (auto sub : std::vector<std::shared_ptr<platform::View>>(mScrollView_->subviews())) sub->removeFromSuperview();
    const double h = mFrame_.height;
    // Several products get 320 each, while a single one fills the strip. Three products give tiles
    // at 0, 320 and 640 and a content width of 960; each tile is 319 wide, which leaves a gap of 1
    // before the next.
    const double t = mSimpleProductList_.size() > 1 ? 320 : mFrame_.width;
    std::weak_ptr<WatchPageLast15ViewController> weak = self<WatchPageLast15ViewController>();
    for (std::size_t i = 0; i < mSimpleProductList_.size(); ++i) {
        SimpleProduct product(mSimpleProductList_[i]);
        auto tile = std::make_shared<platform::View>(platform::Rect{static_cast<double>(i) * t, 0, t - 1, h});
        tile->setBackgroundColor(platform::Color::white());
        tile->setTag(static_cast<long>(i));
        tile->setUserInteractionEnabled(true);
        tile->setAccessibilityLabel(product.displayName());
        // The handler captures the index and a weak pointer, so a tile does not keep the strip
        // alive.
        tile->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weak, i](platform::GestureRecognizer&) {
            if (auto strip = weak.lock()) strip->productTapped(i);
        }));
        mScrollView_->addSubview(tile);
        auto image = std::make_shared<KVTImageView>(platform::Rect{10, 7, 70, 70});
        tile->addSubview(image);
        image->setImageWithUrl(product.imageURL("pd150"));
        auto name = std::make_shared<VerticallyAlignedLabel>(platform::Rect{87, 15, t - 88, 36});
        name->setTextColor(livetv::kDarkGrey);
        name->setBackgroundColor(platform::Color::clear());
        name->setFont(platform::Font::systemFont(18));
        name->setText(product.displayName());
        tile->addSubview(name);
        auto price = std::make_shared<platform::Label>(platform::Rect{87, 56, t - 88, 18});
        price->setTextColor(platform::Color::black());
        price->setFont(platform::Font::boldSystemFont(18));
        price->setBackgroundColor(platform::Color::clear());
        price->setText(product.captionedPrice());
        tile->addSubview(price);
    }
    mScrollView_->setContentSize({static_cast<double>(mSimpleProductList_.size()) * t, h});
}

void WatchPageLast15ViewController::productTapped(std::size_t index) {
    // An index beyond the current list is ignored.
    if (index < mSimpleProductList_.size()) SimpleProduct(mSimpleProductList_[index]).open();
}

void WatchPageLast15ViewController::respondToHeartbeatTimerFiredNotification() {
    // Before the first answer the age counts as 0, so a heartbeat cannot send a request of its
    // own. Afterwards an age of 61 does and 60 does not.
    const double age = mLastUpdate_ ? platform::RunLoop::main().now() - *mLastUpdate_ : 0;
    if (std::abs(age) > 60.0) fetchProducts();
}
