/*
 * Fetches today's schedule of a channel once when the strip's view loads and lays it out as a row
 * of tiles scrolled to the show on air. The answer fills mTVScheduleList_, and tile positions, tap
 * indexes and the on-air index all refer to that list. A tap builds a popover for the entry, which
 * makes a second request for the show's products and lists them in a table. Choosing a product
 * first asks the strip, as delegate, to close the popover and then opens the product. Both
 * requests hold their screen weakly, so an answer that arrives after the screen is gone is
 * dropped.
 */
#include "LiveTV/WatchPageProgramGuideViewController.h"

#include "Foundation/Helpers.h"
#include "Foundation/KVTImageView.h"
#include "Foundation/SmallViews.h"
#include "Foundation/URLConnection.h"
#include "Foundation/URLManager.h"
#include "LiveTV/ChannelIdentity.h"
#include "LiveTV/LiveTVColors.h"
#include "LiveTV/SimpleProduct.h"
#include "LiveTV/StripViews.h"
#include "Platform/Core/Console.h"

using platform::Value;

namespace {

// Distance between the left edges of neighbouring tiles. The tile frames, the content width, the
// scroll offset and the popover anchor all multiply it, so they stay in step when it changes.
constexpr double kTile = 320;
constexpr double kPopoverWidth = 320, kPopoverHeight = 370;

// The addresses and the on-air choice take their time from the main run loop, so they follow one
// clock.
Helpers::Date now() { return platform::RunLoop::main().wallNow(); }

// Missing text becomes an empty string, so the result can go straight into a label or the path
// code below.
std::string textOf(const Value& entry, const char* key) { return SimpleProduct::textOf(entry.objectOrNilForKey(key)).value_or(""); }

} // namespace

namespace watchguide {

Value hostOf(const Value& entry) {
    Value host = entry.objectOrNilForKey("Host");
    // The first element is returned whatever its type, so callers still test isDictionary() before
    // reading from it. An empty list gives nil.
    if (host.isArray()) return host.count() ? host.objectAtIndex(0) : Value();
    return host.isDictionary() ? host : Value();
}

std::string hostImageName(const Value& host) {
    std::string path = textOf(host, "ThumbnailPath");
    // For "img/hosts/h12.jpg" the last slash is at index 9, so "h12.jpg" remains and the loop
    // below leaves "h12". A path without a slash is kept whole.
    if (auto slash = path.rfind('/'); slash != std::string::npos) path = path.substr(slash + 1);
    // Every ".jpg" goes, as the picture's name is looked up without it.
    for (auto at = path.find(".jpg"); at != std::string::npos; at = path.find(".jpg", at)) path.erase(at, 4);
    return path;
}

std::string hostLine(const Value& host) {
    // Anything but a dictionary gives an empty line, so a show without a host leaves its label
    // blank.
    if (!host.isDictionary()) return "";
    return "with host " + host.objectOrNilForKey("Name").stringValue().value_or("");
}

// Zone and date are read from the clock on each call, so the address has to be built when the
// request is made and not kept over midnight.
std::string dayScheduleURL(const std::optional<std::string>& channelName) {
    return URLManager::sharedInstance().browseserver().value_or("") + "/show/HostWearing/" +
           ChannelIdentity::of(channelName).browseNumber + "/" + Helpers::returnTimeZoneAbbrevationFromDate(now()) +
           "/" + Helpers::stringFromDate(now(), "yyyy-MM-dd") + "/0/23";
}

std::string showDetailURL(const std::optional<std::string>& channelName, const Value& entry) {
    // The start time supplies only the last path part, and "0" takes its place when the text does
    // not parse. The date part is today's, not the entry's, in line with a strip that asks for
    // today's schedule.
    auto start = Helpers::dateFromString(entry.objectOrNilForKey("StartTime").stringValue().value_or(""));
    return URLManager::sharedInstance().browseserver().value_or("") + "/show/Detail/" +
           ChannelIdentity::of(channelName).browseNumber + "/" + Helpers::returnTimeZoneAbbrevationFromDate(now()) +
           "/" + Helpers::stringFromDate(now(), "yyyy-MM-dd") + "/" + (start ? Helpers::hourForStartDate(*start) : "0");
}

} // namespace watchguide

// ---- Strip ----------------------------------------------------------------------------

std::shared_ptr<WatchPageProgramGuideViewController> WatchPageProgramGuideViewController::initWithFrame(
    platform::Rect frame, const std::optional<std::string>& channelName) {
    // Only stores the inputs. The views and the request wait for viewDidLoad.
    auto strip = std::make_shared<WatchPageProgramGuideViewController>();
    strip->mFrame_ = frame;
    strip->mChannelName_ = channelName;
    return strip;
}

void WatchPageProgramGuideViewController::loadView() { setView(std::make_shared<platform::View>(mFrame_)); }

void WatchPageProgramGuideViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    auto views = livetv::addStripViews(*view(), mFrame_.width, mFrame_.height);
    mActivityIndicatorView_ = views.spinner;
    mScrollView_ = views.scrollView;
    // The same string goes to the request and into the callback, so a failure log names the
    // address that was asked.
    const std::string url = watchguide::dayScheduleURL(mChannelName_);
    std::weak_ptr<WatchPageProgramGuideViewController> weak = self<WatchPageProgramGuideViewController>();
    URLConnection::getRequestForURL(url, [weak, url](const Value& answer) {
        if (auto strip = weak.lock()) strip->requestForUrl(url, answer);
    });
}

// Entries with a time that does not parse are passed over. With shows from 9 to 10, 10 to 11 and
// 11 to 12, a moment of 10:30 returns 1, while 13:00 matches nothing and gives 0, which starts the
// strip at its first tile.
std::size_t WatchPageProgramGuideViewController::onAirIndexOf(const std::vector<Value>& schedule,
                                                              std::chrono::system_clock::time_point moment) {
    for (std::size_t i = 0; i < schedule.size(); ++i) {
        auto start = Helpers::dateFromString(schedule[i].objectOrNilForKey("StartTime").stringValue().value_or(""));
        auto end = Helpers::dateFromString(schedule[i].objectOrNilForKey("EndTime").stringValue().value_or(""));
        if (start && end && Helpers::date(moment, *start, *end)) return i;
    }
    // An empty schedule ends here too, so a result of 0 does not prove that an element 0 exists.
    return 0;
}

void WatchPageProgramGuideViewController::requestForUrl(const std::string& url, const Value& answer) {
    // Nil stands for a failed request, and the list and tiles are left as they are.
    if (answer.isNil()) {
        platform::Console::log("WatchPageProgramGuideViewConttoller: Connection Failed. " + url);
        return;
    }
    if (mActivityIndicatorView_) {
        mActivityIndicatorView_->removeFromSuperview();
        mActivityIndicatorView_.reset();
    }
    Value guide = answer.objectOrNilForKey("ProgramGuide");
    // Without a ProgramGuide dictionary the list keeps its content. On the first answer that means
    // an empty list, no tiles and a content width of 0.
    if (guide.isDictionary()) {
        mTVScheduleList_.clear();
        // Entries that are not dictionaries are dropped, so the code below can look up keys on
        // each one. Indexes therefore count this filtered list, not the server's.
        for (const auto& e : SimpleProduct::asList(guide.objectOrNilForKey("TVSchedule")))
            if (e.isDictionary()) mTVScheduleList_.push_back(e);
    }
    // Set before the tiles are built, because the loop picks the blue or grey text colour by
    // comparing i with it, and the final scroll offset needs it as well.
    onAir_ = onAirIndexOf(mTVScheduleList_, now());
    const double H = mFrame_.height;
    std::weak_ptr<WatchPageProgramGuideViewController> weak = self<WatchPageProgramGuideViewController>();
    for (std::size_t i = 0; i < mTVScheduleList_.size(); ++i) {
        const Value& entry = mTVScheduleList_[i];
        // Tile 2 starts at 640 and is 319 wide, so it ends at 959 and one point of background
        // separates it from tile 3 at 960.
        auto tile = std::make_shared<platform::View>(platform::Rect{kTile * static_cast<double>(i), 0, kTile - 1, H});
        tile->setTag(static_cast<long>(i));
        tile->setBackgroundColor(platform::Color::white());
        tile->setUserInteractionEnabled(true);
        tile->setAccessibilityLabel(textOf(entry, "Title"));
        // The strip owns the scroll view, which holds the tile and its recognizer, so a strong
        // capture here would form a cycle. The index is captured instead of the entry, and
        // showTapped checks it against the list at the time of the tap.
        tile->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weak, i](platform::GestureRecognizer&) {
            if (auto strip = weak.lock()) strip->showTapped(i);
        }));
        mScrollView_->addSubview(tile);
        auto picture = std::make_shared<KVTImageView>(platform::Rect{10, 7, 70, 70});
        tile->addSubview(picture);
        Value host = watchguide::hostOf(entry);
        if (host.isDictionary()) picture->setImageNamed(watchguide::hostImageName(host));
        else picture->setImage(platform::Image::named(ChannelIdentity::isMain(mChannelName_) ? "kvtPlaceholder" : "kvt2Placeholder"));
        const platform::Color colour = i == onAir_ ? platform::Color::rgba(0, 0.6392, 0.8784) : platform::Color::rgba(0.2, 0.2, 0.2);
        // Places centred text to the right of the picture. The strip height H moves the left edge
        // and shrinks the width by the same amount: at 84 the label starts at 89 and is 226 wide,
        // ending at 315 inside the 319-point tile. It captures tile and colour by reference, so it
        // is only valid within this pass of the loop.
        auto label = [&](double y, double height, int lines, double size, const std::string& text) {
            auto l = std::make_shared<platform::Label>(platform::Rect{H + 5, y, 310 - H, height});
            l->setBackgroundColor(platform::Color::clear());
            l->setTextAlignment(platform::TextAlignment::Center);
            l->setNumberOfLines(lines);
            l->setFont(platform::Font::boldSystemFont(size));
            l->setTextColor(colour);
            l->setText(text);
            tile->addSubview(l);
        };
        auto start = Helpers::dateFromString(entry.objectOrNilForKey("StartTime").stringValue().value_or(""));
        auto end = Helpers::dateFromString(entry.objectOrNilForKey("EndTime").stringValue().value_or(""));
        // Both times must parse, or the line stays empty. The three labels stack without overlap,
        // from 5 to 23, 23 to 59 and 61 to 79.
        label(5, 18, 1, 16, start && end ? Helpers::timeForStartDate(*start, *end) : "");
        label(23, 36, 2, 14, textOf(entry, "Title"));
        label(61, 18, 1, 14, watchguide::hostLine(host));
    }
    // Seven shows give a width of 2240. With the fourth on air, index 3, the offset below is 960
    // and that tile stands at the left edge.
    mScrollView_->setContentSize({kTile * static_cast<double>(mTVScheduleList_.size()), view()->frame().height});
    mScrollView_->setContentOffset({kTile * static_cast<double>(onAir_), 0});
}

void WatchPageProgramGuideViewController::showTapped(std::size_t index) {
    if (index >= mTVScheduleList_.size()) return;
    auto popover = WatchPageProgramGuidePopoverViewController::initWithTVScheduleDict(mTVScheduleList_[index], mChannelName_);
    // The delegate is weak because the strip already owns the popover through mPopoverController_.
    popover->setDelegate(weakSelf<WatchPageProgramGuidePopoverViewControllerDelegate>());
    popover->setPreferredContentSize({kPopoverWidth, kPopoverHeight});
    popover->view()->setBackgroundColor(platform::Color::white());
    mPopoverController_ = std::make_shared<platform::PopoverController>(popover);
    mPopoverController_->setPopoverContentSize({kPopoverWidth, kPopoverHeight});
    mPopoverController_->setDelegate(weakSelf<platform::PopoverControllerDelegate>());
    // The anchor is given in the strip's own coordinates, so the scroll offset is taken off. Tile
    // 4 starts at 1280, and with the strip scrolled to 960 the popover points at x = 320.
    const double x = kTile * static_cast<double>(index) - mScrollView_->contentOffset().x;
    mPopoverController_->presentFromRect({x, 0, kPopoverWidth, kPopoverHeight}, view(), 0xF, true);
}

void WatchPageProgramGuideViewController::shouldDismissWatchPageProgramGuidePopoverViewController() {
    // Moving the pointer out empties the member before dismiss() runs, so a second call finds
    // nothing to close. The local keeps the controller alive until the call returns.
    if (auto popover = std::move(mPopoverController_)) popover->dismiss(false);
}

void WatchPageProgramGuideViewController::popoverControllerDidDismissPopover(platform::PopoverController&) {
    // Lets go of the closed popover at once, so its screen and product list are not held until the
    // next tap.
    mPopoverController_.reset();
}

// ---- Popover --------------------------------------------------------------------------

std::shared_ptr<WatchPageProgramGuidePopoverViewController> WatchPageProgramGuidePopoverViewController::initWithTVScheduleDict(
    const Value& entry, const std::optional<std::string>& channelName) {
    auto popover = std::make_shared<WatchPageProgramGuidePopoverViewController>();
    popover->mTVScheduleDict_ = entry;
    popover->mChannelName_ = channelName;
    return popover;
}

void WatchPageProgramGuidePopoverViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    const double W = kPopoverWidth, Ht = kPopoverHeight;
    auto v = view();
    Value host = watchguide::hostOf(mTVScheduleDict_);
    auto picture = std::make_shared<KVTImageView>(platform::Rect{10, 10, 44, 44});
    v->addSubview(picture);
    if (host.isDictionary()) picture->setImageNamed(watchguide::hostImageName(host));
    else picture->setImage(platform::Image::named("imageComingSoon"));
    // Returns the label so that the section heading can replace the default text and background
    // colours.
    auto label = [&](platform::Rect frame, platform::Font font, const std::string& text) {
        auto l = std::make_shared<platform::Label>(frame);
        l->setTextColor(livetv::kSystemDarkGray);
        l->setBackgroundColor(platform::Color::clear());
        l->setTextAlignment(platform::TextAlignment::Left);
        l->setFont(font);
        l->setText(text);
        v->addSubview(l);
        return l;
    };
    // The 74 is the left edge of 64 plus a right margin of 10, so the text is 246 wide and ends at
    // 310.
    label({64, 10, W - 74, 20}, platform::Font::boldSystemFont(18), textOf(mTVScheduleDict_, "Title"));
    label({64, 30, W - 74, 20}, platform::Font::systemFont(14), watchguide::hostLine(host));
    auto section = label({0, 64, W, 20}, platform::Font::boldSystemFont(14), "  PRODUCTS IN SHOW");
    section->setTextColor(platform::Color::white());
    section->setBackgroundColor(platform::Color::rgba(0.7922, 0.7922, 0.7922));
    // The heading bar ends at 84 and the table starts 10 points below it. Its height is 370 - 94 =
    // 276, room for two rows of 100 and part of a third.
    mTableView_ = std::make_shared<platform::TableView>(platform::Rect{0, 94, W, Ht - 94});
    // Both roles are weak, as this screen owns the table. Until the answer arrives mProductList_
    // is empty and the table has no rows.
    mTableView_->setDelegate(weakSelf<platform::TableViewDelegate>());
    mTableView_->setDataSource(weakSelf<platform::TableViewDataSource>());
    mTableView_->setBackgroundColor(platform::Color::white());
    v->addSubview(mTableView_);
    const std::string url = watchguide::showDetailURL(mChannelName_, mTVScheduleDict_);
    std::weak_ptr<WatchPageProgramGuidePopoverViewController> weak = self<WatchPageProgramGuidePopoverViewController>();
    URLConnection::getRequestForURL(url, [weak, url](const Value& answer) {
        if (auto popover = weak.lock()) popover->requestForUrl(url, answer);
    });
}

void WatchPageProgramGuidePopoverViewController::requestForUrl(const std::string& url, const Value& answer) {
    if (answer.isNil()) {
        platform::Console::log("WatchPageProgramGuidePopoverViewController: connection failed : " + url);
        return;
    }
    auto groups = SimpleProduct::asList(answer.objectOrNilForKey("ProgramGuide").objectOrNilForKey("Products"));
    if (groups.empty()) return;
    // Only the first group is shown. The list has to be replaced before reloadData(), because the
    // row count and the cells are read from it.
    mProductList_ = SimpleProduct::listIn(groups.front());
    mTableView_->reloadData();
}

std::shared_ptr<platform::TableViewCell> WatchPageProgramGuidePopoverViewController::cellForRow(platform::TableView& table,
                                                                                                const platform::IndexPath& ip) {
    // A new cell is built on each call, so no subviews of an earlier row need clearing.
    auto cell = std::make_shared<platform::TableViewCell>(platform::TableViewCell::Style::Default, "Cell");
    cell->setSelectionStyle(platform::TableViewCell::SelectionStyle::Gray);
    cell->contentView()->setBackgroundColor(platform::Color::white());
    const double W = kPopoverWidth;
    // The row must be below numberOfRows(), as this lookup makes no range check of its own.
    SimpleProduct product(mProductList_[static_cast<std::size_t>(ip.row)]);
    auto image = std::make_shared<KVTImageView>(platform::Rect{5, 5, 90, 90});
    cell->contentView()->addSubview(image);
    image->setImageWithUrl(product.imageURL("pd200"));
    auto name = std::make_shared<VerticallyAlignedLabel>(platform::Rect{100, 15, W - 105, 50});
    name->setNumberOfLines(2);
    name->setTextColor(livetv::kSystemDarkGray);
    name->setFont(platform::Font::systemFont(14));
    name->setText(product.displayName());
    cell->contentView()->addSubview(name);
    auto price = std::make_shared<VerticallyAlignedLabel>(platform::Rect{100, 65, W - 105, 20});
    price->setTextColor(livetv::kSystemDarkGray);
    price->setFont(platform::Font::boldSystemFont(14));
    price->setText(product.plainPrice());
    cell->contentView()->addSubview(price);
    return cell;
}

void WatchPageProgramGuidePopoverViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& ip) {
    table.deselectRow(ip, false);
    if (static_cast<std::size_t>(ip.row) >= mProductList_.size()) return;
    // Built before the popover closes. The delegate call drops the strip's reference to the
    // controller that holds this screen, so nothing after it may read mProductList_ or another
    // member.
    SimpleProduct product(mProductList_[static_cast<std::size_t>(ip.row)]);
    if (auto d = delegate_.lock()) d->shouldDismissWatchPageProgramGuidePopoverViewController();
    product.open();
}
