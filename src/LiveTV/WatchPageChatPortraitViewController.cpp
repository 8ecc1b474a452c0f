/*
 * Loads a channel's products and shows them in a table, with the first two rows carrying a caption
 * above the product. Loading the view sends the first request, and the heartbeat notification
 * sends later ones while the list is on screen. An answer goes through
 * connectionDidFinishWithDictionary, which stores the products and reloads the table only when the
 * leading product has changed. cellForRow then builds or recycles a cell, hides its optional lines
 * and shows those that SimpleProduct selects. Views inside a cell are found by tag, so the
 * building half and the filling half of that method must agree on tags and types.
 */
#include "LiveTV/WatchPageChatPortraitViewController.h"

#include "Foundation/KVTImageCache.h"
#include "Foundation/SmallViews.h"
#include "Foundation/URLConnection.h"
#include "LiveTV/AltImageView.h"
#include "LiveTV/LiveTVColors.h"
#include "LiveTV/SimpleProduct.h"
#include "LiveTV/WatchPageLast15ViewController.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Queues.h"

using platform::Value;

namespace {
const platform::Color kHeaderBackground = platform::Color::rgba(0.95, 0.95, 0.95);
// This must differ from every value in the Tag enum, because the caption and the product view are
// both looked up from the same content view.
constexpr long kHeaderTag = 20;

// Gives null when no view has the tag or when the view is of another type. Most callers
// dereference the result at once, so each tag has to keep the view type it is created with.
template <class T>
std::shared_ptr<T> tagged(const std::shared_ptr<platform::View>& in, long tag) {
    return std::dynamic_pointer_cast<T>(in->viewWithTag(tag));
}

// The huge bounds keep the text from being wrapped or cut while it is measured, so the result is
// its natural width.
double textWidth(const platform::Label& label) { return label.sizeThatFits({1e6, 1e6}).width; }
} // namespace

std::shared_ptr<WatchPageChatPortraitViewController> WatchPageChatPortraitViewController::initWithFrame(
    platform::Rect frame, const std::optional<std::string>& channelName) {
    auto list = std::make_shared<WatchPageChatPortraitViewController>();
    list->mFrame_ = frame;
    list->mChannelName_ = channelName;
    return list;
}

WatchPageChatPortraitViewController::~WatchPageChatPortraitViewController() {
    // The observer block holds a plain this, so it must be gone before the object is.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void WatchPageChatPortraitViewController::loadView() { setView(std::make_shared<platform::View>(mFrame_)); }

void WatchPageChatPortraitViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    mTableView_ = std::make_shared<platform::TableView>(view()->bounds());
    // The table gets weak pointers because this controller owns the table; strong ones would keep
    // both alive for good.
    mTableView_->setDelegate(weakSelf<platform::TableViewDelegate>());
    mTableView_->setDataSource(weakSelf<platform::TableViewDataSource>());
    mTableView_->setBackgroundColor(platform::Color::white());
    mTableView_->setSeparatorInset({});
    view()->addSubview(mTableView_);
    fetchProducts();
}

void WatchPageChatPortraitViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    auto& center = platform::NotificationCenter::defaultCenter();
    // Removing first keeps a single registration even if the view appears twice without
    // disappearing in between. A second one would run the heartbeat handler twice per beat.
    center.removeObserver(this);
    center.addObserver(this, "HeartbeatTimerFired",
                       [this](const platform::Notification&) { respondToHeartbeatTimerFiredNotification(); });
}

void WatchPageChatPortraitViewController::viewDidDisappear(bool animated) {
    ViewController::viewDidDisappear(animated);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// The flag goes up before the request is sent and comes down only in
// connectionDidFinishWithDictionary, so every answer has to pass through there or no further
// request is made. The callback holds the list weakly, so an answer that arrives after the list is
// destroyed is ignored.
void WatchPageChatPortraitViewController::fetchProducts() {
    if (pending_) return;
    pending_ = true;
    std::weak_ptr<WatchPageChatPortraitViewController> weak = self<WatchPageChatPortraitViewController>();
    URLConnection::getRequestForURL(WatchPageLast15ViewController::feedURL(mChannelName_, "16"), [weak](const Value& answer) {
        if (auto list = weak.lock()) list->connectionDidFinishWithDictionary(answer);
    });
}

void WatchPageChatPortraitViewController::connectionDidFinishWithDictionary(const Value& answer) {
    pending_ = false;
    // A failed answer waits its 60 s too, so a failing server is not asked every second.
    mLastUpdate_ = platform::RunLoop::main().now();
    // A nil answer, or one without a "Products" dictionary, leaves the earlier rows and the stored
    // product id as they were.
    if (answer.isNil()) return;
    Value products = answer.objectOrNilForKey("Products");
    if (!products.isDictionary()) return;
    mProductList_ = SimpleProduct::listIn(products);
    std::optional<std::string> first;
    if (!mProductList_.empty()) first = SimpleProduct(mProductList_.front()).productId();
    // Only the leading product's id is compared. An empty first answer also ends here, since two
    // empty optionals are equal.
    if (first == mWebPid_) return;
    mWebPid_ = first;
    for (const auto& p : mProductList_) {
        const std::string url = SimpleProduct(p).imageURL("pd300");
        if (url.empty() || KVTImageCache::imageWithUrlIsCached(url)) continue;
        // The URL is captured by value because the loop's string is gone by the time the block
        // runs. The fetch goes to a global queue so that it does not hold up the answer handler.
        platform::globalQueue().async([url] { KVTImageCache::sharedInstance().fetchImageWithURL(url); });
    }
    mTableView_->reloadData();
}

std::shared_ptr<platform::TableViewCell> WatchPageChatPortraitViewController::cellForRow(platform::TableView& table,
                                                                                         const platform::IndexPath& ip) {
    // Captioned and plain rows use separate identifiers because their subviews differ, and a
    // recycled cell keeps the subviews it was built with.
    const bool header = ip.row < 2;
    const std::string identifier = header ? "HeaderTableViewCell" : "ListTableViewCell";
    const double W = table.frame().width;
    auto cell = table.dequeueReusableCell(identifier);
    if (!cell) {
        cell = std::make_shared<platform::TableViewCell>(platform::TableViewCell::Style::Subtitle, identifier);
        cell->setSelectionStyle(platform::TableViewCell::SelectionStyle::None);
        auto content = cell->contentView();
        content->setFrame({0, 0, W, 120});
        if (header) {
            auto label = std::make_shared<platform::Label>(platform::Rect{0, 0, view()->frame().width, 30});
            label->setBackgroundColor(kHeaderBackground);
            label->setTextColor(platform::Color::black());
            label->setTag(kHeaderTag);
            content->addSubview(label);
        }
        // In the first two rows the product starts below the 30-high caption, so 30 + 120 fills
        // the 150 that heightForRow returns; other rows need just the 120.
        auto productView = std::make_shared<DictView>(platform::Rect{0, header ? 30.0 : 0.0, W, 120});
        productView->setBackgroundColor(platform::Color::white());
        productView->setTag(kProduct);
        // The tap handler reads the dictionary from the view at tap time, so a recycled cell opens
        // the product it shows now and not the one it was built for. The view reference is weak
        // because the view owns the recogniser, which owns the handler.
        std::weak_ptr<WatchPageChatPortraitViewController> weak = self<WatchPageChatPortraitViewController>();
        std::weak_ptr<DictView> weakView = productView;
        productView->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weak, weakView](platform::GestureRecognizer&) {
            auto list = weak.lock();
            auto v = weakView.lock();
            if (list && v) list->productTapped(v->dict());
        }));
        content->addSubview(productView);
        auto image = std::make_shared<AltImageView>(platform::Rect{0, 0, 120, 120});
        image->setTag(kImage);
        productView->addSubview(image);
        auto addLabel = [&](std::shared_ptr<platform::Label> l, long tag, platform::Rect frame, platform::Font font, platform::Color colour) {
            l->setFrame(frame);
            l->setTag(tag);
            l->setFont(font);
            l->setTextColor(colour);
            l->setTextAlignment(platform::TextAlignment::Left);
            l->setBackgroundColor(platform::Color::clear());
            productView->addSubview(l);
        };
        // The text starts at 130, right of the 120-wide image, and stops 10 short of the edge:
        // with W = 320 it is 180 wide and ends at 310.
        const double tw = W - 140;
        addLabel(std::make_shared<VerticallyAlignedLabel>(), kName, {130, 20, tw, 20}, platform::Font::boldSystemFont(16), livetv::kDarkGrey);
        // The price, sale and compared-price labels start from the same frame. Either the price is
        // shown alone, or the other two are shown and moved apart further down.
        addLabel(std::make_shared<platform::Label>(), kPrice, {130, 40, tw, 20}, platform::Font::boldSystemFont(14), livetv::kDarkGrey);
        addLabel(std::make_shared<platform::Label>(), kSale, {130, 40, tw, 20}, platform::Font::boldSystemFont(14), livetv::kRed);
        addLabel(std::make_shared<platform::Label>(), kWas, {130, 40, tw, 20}, platform::Font::boldSystemFont(14), livetv::kDarkGrey);
        auto strike = std::make_shared<platform::View>(platform::Rect{130, 40, tw, 1});
        strike->setBackgroundColor(livetv::kDarkGrey);
        strike->setTag(kStrike);
        productView->addSubview(strike);
        addLabel(std::make_shared<platform::Label>(), kInstalment, {130, 60, tw, 20}, platform::Font::boldSystemFont(14), livetv::kDarkGrey);
        auto stars = std::make_shared<RatingView>(platform::Rect{130, 60, tw, 20});
        stars->setTag(kStars);
        productView->addSubview(stars);
        addLabel(std::make_shared<platform::Label>(), kReviews, {200, 60, tw, 20}, platform::Font::systemFont(14), livetv::kDarkGrey);
        addLabel(std::make_shared<platform::Label>(), kBadge, {130, 80, tw, 20}, platform::Font::boldSystemFont(14), livetv::kDarkGrey);
    }
    auto content = cell->contentView();
    if (auto label = tagged<platform::Label>(content, kHeaderTag)) label->setText(ip.row == 0 ? " On Air Now" : " Items Recently Aired");
    auto productView = tagged<DictView>(content, kProduct);
    // A recycled cell may still show the last product's lines, so every optional view is hidden
    // here and only the ones this product needs are shown again.
    for (long tag : {kPrice, kSale, kWas, kStrike, kInstalment, kBadge, kStars, kReviews})
        if (auto v = productView->viewWithTag(tag)) v->setHidden(true);
    auto price = tagged<platform::Label>(productView, kPrice);
    price->setTextColor(livetv::kDarkGrey);
    tagged<platform::Label>(productView, kInstalment)->setTextColor(livetv::kDarkGrey);
    const Value& dict = mProductList_[static_cast<std::size_t>(ip.row)];
    SimpleProduct product(dict);
    productView->setDict(dict);
    tagged<AltImageView>(productView, kImage)->loadImagesWithDict(dict, "pd300", false);
    tagged<platform::Label>(productView, kName)->setText(product.decodedDisplayName());

    auto line = product.priceLine();
    if (line.kind == SimpleProduct::PriceLine::Kind::ReducedPrice) {
        auto sale = tagged<platform::Label>(productView, kSale);
        auto was = tagged<platform::Label>(productView, kWas);
        auto strike = productView->viewWithTag(kStrike);
        sale->setText(line.text);
        // Line 6 strikes the compared price; the text says so too, so that it reads struck.
        platform::TextAttributes struck;
        struck.strikethroughStyle = 1;
        was->setAttributedText(platform::AttributedString(line.compareAt, struck));
        was->setFrame(sale->frame());
        auto f = was->frame();
        // Both texts must be set before this point, since the layout depends on their measured
        // widths. With a sale text 50 wide, the compared price starts at 130 + 50 + 4 = 184; if
        // that is 45 wide, the strike line runs from 184 to 229 at y = 40 + 20 / 2 = 50.
        was->setFrame({sale->frame().x + textWidth(*sale) + 4, f.y, textWidth(*was), f.height});
        strike->setFrame({was->frame().x, was->frame().y + was->frame().height / 2, was->frame().width, 1});
        for (auto v : std::initializer_list<std::shared_ptr<platform::View>>{sale, was, strike}) v->setHidden(false);
    } else {
        price->setText(line.text);
        price->setTextColor(line.red ? livetv::kRed : livetv::kDarkGrey);
        price->setHidden(false);
    }
    // Stars and instalment text occupy the same line at y = 60, so at most one of them may be
    // shown.
    switch (product.thirdLine()) {
    case SimpleProduct::ThirdLine::Stars: {
        auto stars = tagged<RatingView>(productView, kStars);
        stars->setRating(static_cast<float>(product.rating()));
        stars->setHidden(false);
        auto reviews = tagged<platform::Label>(productView, kReviews);
        reviews->setText(product.reviewCountText());
        reviews->setHidden(false);
        break;
    }
    case SimpleProduct::ThirdLine::Instalment: {
        auto instalment = tagged<platform::Label>(productView, kInstalment);
        instalment->setText(product.instalmentText().value_or(""));
        instalment->setHidden(false);
        break;
    }
    case SimpleProduct::ThirdLine::None: break;
    }
    if (auto badge = product.badge()) {
        auto label = tagged<platform::Label>(productView, kBadge);
        label->setText(badge->text);
        label->setTextColor(badge->red ? livetv::kRed : livetv::kDarkGrey);
        label->setHidden(false);
    }
    return cell;
}

void WatchPageChatPortraitViewController::productTapped(const Value& product) { SimpleProduct(product).open(); }

void WatchPageChatPortraitViewController::respondToHeartbeatTimerFiredNotification() {
    // Without a time stamp no answer has come in yet, and the request sent by viewDidLoad is still
    // the one to wait for.
    if (!mLastUpdate_) return;
    // The absolute value also triggers a request when the clock reads more than 60 s earlier than
    // the stored time. An age of exactly 60 does not trigger one.
    if (std::abs(platform::RunLoop::main().now() - *mLastUpdate_) > 60.0) fetchProducts();
}
