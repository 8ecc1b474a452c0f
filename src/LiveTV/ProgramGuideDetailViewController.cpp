/*
 * Loads the detail of one show and lays it out as a scrolling page: people, upcoming airings with
 * reminder switches, products, and carousels of what is worn. With a schedule entry in hand,
 * viewDidLoad requests its detail at once; otherwise it first fetches the day's schedule and looks
 * for the show on air. layoutViewWithDict then refills the shared lists and rebuilds the views
 * from them. The product table and the switches later index those lists, so lists and views must
 * be renewed together. Selecting a product row pushes its web page.
 */
#include "LiveTV/ProgramGuideDetailViewController.h"

#include <algorithm>

#include "Analytics/CoreMetrics.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTImageView.h"
#include "Foundation/SmallViews.h"
#include "Foundation/URLConnection.h"
#include "Foundation/URLManager.h"
#include "LiveTV/LiveTVColors.h"
#include "LiveTV/LocalNotificationManager.h"
#include "LiveTV/ProgramGuideViewController.h"
#include "LiveTV/ShowDetailViews.h"
#include "LiveTV/SimpleProduct.h"
#include "LiveTV/WatchPageProgramGuideViewController.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/Numbers.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/Alerts.h"
#include "Platform/UI/NavigationController.h"
#include "Shell/AppDelegate.h"
#include "Shell/WebViewController.h"

using platform::Value;

namespace {

const platform::Color kGrey098 = platform::Color::rgba(0.98, 0.98, 0.98);
const platform::Color kLightGrey = platform::Color::rgba(0.9, 0.9, 0.9);
const platform::Color kBarBlue = livetv::rgb255(0, 125, 200);

std::string text(const Value& element) { return SimpleProduct::textOf(element).value_or(""); }

std::shared_ptr<platform::Label> addLabel(platform::View& parent, platform::Rect frame, const std::string& content,
                                          platform::Font font, platform::Color colour) {
    auto label = std::make_shared<platform::Label>(frame);
    label->setText(content);
    label->setFont(font);
    label->setTextColor(colour);
    label->setBackgroundColor(platform::Color::clear());
    parent.addSubview(label);
    return label;
}

// Nameless people are skipped before a separator is chosen, so no stray comma appears: "A", "" and
// "B" give "A, B". An empty result tells the caller to leave out the whole line.
std::string joinedNames(const std::vector<Value>& people) {
    std::string out;
    for (const auto& person : people) {
        auto name = person.objectOrNilForKey("Name").stringValue().value_or("");
        if (name.empty()) continue;
        out += (out.empty() ? "" : ", ") + name;
    }
    return out;
}

// The id goes into the path as it is, without escaping, so a caller has to check hasPlainProductId
// first, as carouselImageTappedWithDict does.
std::string productPageURL(const SimpleProduct& product) {
    return URLManager::sharedInstance().apiserver().value_or("") + "/products/slug/" + product.productId();
}

} // namespace

// ---- The carousel ---------------------------------------------------------------------

CarouselView::CarouselView(platform::Rect frame, const std::vector<Value>& list, const std::string& title,
                           platform::Color background, platform::Color text)
    : CarouselView(frame, Value::dictionary({{"Title", Value(title)}, {"ProductList", Value(Value::ArrayType(list))}}), background,
                   text) {}

CarouselView::CarouselView(platform::Rect frame, Value dict, platform::Color background, platform::Color text)
    : View(frame) {
    layoutViewWithDict(dict, background, text);
}

void CarouselView::layoutViewWithDict(const Value& dict, platform::Color background, platform::Color textColour) {
    // The list is copied before the loop because removeFromSuperview changes the view's own list
    // of subviews, which must not happen while it is being walked.
    for (auto sub : std::vector<std::shared_ptr<platform::View>>(subviews())) sub->removeFromSuperview();
    dict_ = dict;
    products_.clear();
    // Entries that are not dictionaries are dropped, so an image's index refers to products_ and
    // may differ from the position in "ProductList".
    for (const auto& p : dict.objectOrNilForKey("ProductList").asArray())
        if (p.isDictionary()) products_.push_back(p);
    const double W = frame().width, H = frame().height;
    setBackgroundColor(background);
    setCornerRadius(9);
    setClipsToBounds(true);

    auto header = std::make_shared<platform::Button>(platform::Button::Type::Custom, platform::Rect{0, 0, W, 30});
    const std::string title = Helpers::decodeSpecialCharacters(dict.objectOrNilForKey("Title").stringValue().value_or(""));
    header->setAccessibilityLabel(title);
    std::weak_ptr<View> weak = weak_from_this();
    header->addAction(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = std::static_pointer_cast<CarouselView>(weak.lock())) self->carouselHeaderTapped();
    });
    addSubview(header);
    const Value size = dict.objectOrNilForKey("TitleFontSize");
    // The size may come as a number or as a string; a missing, zero or negative one falls back to
    // 14 points.
    const double points = size.isNumber() || size.isString() ? size.doubleValue() : 0;
    titleLabel_ = addLabel(*header, {8, 0, W - 40, 30}, title, platform::Font::boldSystemFont(points > 0 ? points : 14),
                           textColour);
    auto chevron = std::make_shared<platform::ImageView>(platform::Rect{W - 24, 8, 14, 14});
    chevron->setImage(platform::Image::named("chevronRight"));
    header->addSubview(chevron);

    // Cleared first because the button is made only when the debug setting is on. Otherwise a new
    // layout with the setting off would still hold the button of the previous one.
    debugButton_.reset();
    auto app = AppDelegate::sharedInstance();
    if (app && app->mShouldShowCMSDebugButtons()) {
        debugButton_ = std::make_shared<platform::Button>(platform::Button::Type::Custom, platform::Rect{W - 100, 0, 70, 30});
        debugButton_->setTitle(dict.objectOrNilForKey("BriefNumber").stringValue().value_or(""));
        debugButton_->setTitleColor(textColour);
        addSubview(debugButton_);
    }

    scroll_ = std::make_shared<platform::ScrollView>(platform::Rect{0, 30, W, std::max(0.0, H - 30)});
    scroll_->setBackgroundColor(kLightGrey);
    addSubview(scroll_);
    // Images are squares that fill the space under the 30-point header, less 4 points above and
    // below. A height of 130 gives 130 - 30 - 8 = 92, so images start at x = 4, 100 and 196. After
    // the last image x already includes the closing gap and serves as the content width. The max
    // keeps a very low frame from giving a negative size.
    const double side = std::max(0.0, H - 30 - 8);
    double x = 4;
    for (std::size_t i = 0; i < products_.size(); ++i) {
        SimpleProduct product(products_[i]);
        auto image = std::make_shared<KVTImageView>(platform::Rect{x, 4, side, side});
        image->setAccessibilityLabel(product.decodedDisplayName());
        image->setUserInteractionEnabled(true);
        image->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weak, i](platform::GestureRecognizer&) {
            if (auto self = std::static_pointer_cast<CarouselView>(weak.lock())) self->productImageTapped(i);
        }));
        scroll_->addSubview(image);
        image->setImageWithUrl(product.imageURL("pd200"));
        x += side + 4;
    }
    scroll_->setContentSize({x, scroll_->frame().height});
}

void CarouselView::productImageTapped(std::size_t index) {
    if (index >= products_.size()) return;
    if (auto d = delegate_.lock()) d->carouselImageTappedWithDict(products_[index]);
}

void CarouselView::carouselHeaderTapped() {
    if (auto d = delegate_.lock()) d->carouselHeaderTappedWithDict(dict_);
}

// ---- The screen -----------------------------------------------------------------------

std::shared_ptr<ProgramGuideDetailViewController> ProgramGuideDetailViewController::init() {
    const platform::Rect screen = platform::Device::current().screenBounds();
    return initWithFrame({0, 0, screen.width, screen.height - 113});
}

std::shared_ptr<ProgramGuideDetailViewController> ProgramGuideDetailViewController::initWithFrame(platform::Rect frame) {
    // The empty title and the nil entry both carry meaning: the first selects the "Shop The Show"
    // heading and page tag, the second makes viewDidLoad look up the show on air.
    return initWithFrame(frame, "1", platform::RunLoop::main().wallNow(), Value(), "");
}

std::shared_ptr<ProgramGuideDetailViewController> ProgramGuideDetailViewController::initWithFrame(
    platform::Rect frame, const std::string& channel, Date date, const Value& tvScheduleDict, const std::string& title) {
    auto screen = std::make_shared<ProgramGuideDetailViewController>();
    screen->mFrame_ = frame;
    screen->mChannel_ = channel;
    screen->mDate_ = date;
    screen->mTVScheduleDict_ = tvScheduleDict;
    screen->mTitle_ = title;
    return screen;
}

// The time zone and the date come from the given day, but the hour comes from the entry's own
// start. An unreadable start gives "0" as the hour, so the path keeps its channel, zone, date and
// hour segments.
std::string ProgramGuideDetailViewController::detailURL(const std::string& channel, Date day, const Value& entry) {
    auto start = Helpers::dateFromString(entry.objectOrNilForKey("StartTime").stringValue().value_or(""));
    return URLManager::sharedInstance().browseserver().value_or("") + "/show/detail/" + channel + "/" +
           Helpers::returnTimeZoneAbbrevationFromDate(day) + "/" + Helpers::stringFromDate(day, "yyyy-MM-dd") + "/" +
           (start ? Helpers::hourForStartDate(*start) : "0");
}

void ProgramGuideDetailViewController::loadView() { setView(std::make_shared<platform::View>(mFrame_)); }

void ProgramGuideDetailViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    setScreenName("iPhone:" + className());
    if (mTitle_.empty())
        CoreMetrics::throwPageViewTagForPageID(std::string("Shop The Show"), std::string("KVTTV"), std::nullopt, std::nullopt);
    const platform::Rect bounds = view()->bounds();
    mBackgroundView_ = std::make_shared<platform::View>(bounds);
    mBackgroundView_->setBackgroundColor(kLightGrey);
    mActivityIndicatorView_ = std::make_shared<platform::ActivityIndicatorView>(
        platform::ActivityIndicatorView::Style::Gray, platform::Rect{bounds.width / 2 - 15, bounds.height / 2 - 15, 30, 30});
    mActivityIndicatorView_->startAnimating();
    mBackgroundView_->addSubview(mActivityIndicatorView_);
    view()->addSubview(mBackgroundView_);

    // A known entry makes the schedule request unnecessary. The return matters: without it the
    // schedule answer would also arrive and could replace this show with the one on air.
    if (mTVScheduleDict_.isDictionary()) {
        requestDetail(mTVScheduleDict_);
        return;
    }
    // The answer can arrive after the screen has been closed. The weak pointer lets the screen go
    // in the meantime, and the callback then does nothing.
    std::weak_ptr<ProgramGuideDetailViewController> weak = self<ProgramGuideDetailViewController>();
    URLConnection::getRequestForURL(ProgramGuideViewController::dayScheduleURL(mChannel_, mDate_), [weak](const Value& answer) {
        if (auto self = weak.lock()) self->requestForScheduleConnection(answer);
    });
}

void ProgramGuideDetailViewController::viewWillAppear(bool animated) {
    RootViewController::viewWillAppear(animated);
    if (navigationItem().titleView()) return;
    auto label = std::make_shared<platform::Label>(platform::Rect{0, 0, 200, 44});
    label->setText(mTitle_.empty() ? "Shop The Show" : "Program Guide");
    label->setFont(platform::Font::boldSystemFont(16));
    label->setTextColor(livetv::kDarkGrey);
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setBackgroundColor(platform::Color::clear());
    navigationItem().setTitleView(label);
}

void ProgramGuideDetailViewController::requestDetail(const Value& entry) {
    std::weak_ptr<ProgramGuideDetailViewController> weak = self<ProgramGuideDetailViewController>();
    URLConnection::getRequestForURL(detailURL(mChannel_, mDate_, entry), [weak](const Value& answer) {
        if (auto self = weak.lock()) self->requestForDetailConnection(answer);
    });
}

void ProgramGuideDetailViewController::failed() {
    if (mActivityIndicatorView_) mActivityIndicatorView_->removeFromSuperview();
    showGuideFailureAlert("iPhone");
}

// A nil answer counts as a failed request and raises the alert. An answer without usable shows is
// not a failure: it ends in the layout with only the channel's bar.
void ProgramGuideDetailViewController::requestForScheduleConnection(const Value& answer) {
    if (answer.isNil()) {
        failed();
        return;
    }
    std::vector<Value> schedule;
    for (const auto& e : SimpleProduct::asList(answer.objectOrNilForKey("ProgramGuide").objectOrNilForKey("TVSchedule")))
        if (e.isDictionary()) schedule.push_back(e);
    const auto now = platform::RunLoop::main().wallNow();
    const std::size_t index = WatchPageProgramGuideViewController::onAirIndexOf(schedule, now);
    // The index falls back to the first show; only a show on air now is asked for.
    if (index < schedule.size()) {
        auto start = Helpers::dateFromString(schedule[index].objectOrNilForKey("StartTime").stringValue().value_or(""));
        auto end = Helpers::dateFromString(schedule[index].objectOrNilForKey("EndTime").stringValue().value_or(""));
        if (start && end && Helpers::date(now, *start, *end)) {
            // The entry is kept because layoutViewWithDict takes the title from it when the detail
            // answer has no schedule dictionary of its own.
            mTVScheduleDict_ = schedule[index];
            requestDetail(mTVScheduleDict_);
            return;
        }
    }
    // Nothing on air: the channel's bar alone.
    layoutViewWithDict(Value());
}

void ProgramGuideDetailViewController::requestForDetailConnection(const Value& answer) {
    if (answer.isNil()) {
        failed();
        return;
    }
    layoutViewWithDict(answer);
}

// Builds the dictionary afresh from the airing, the channel and the first host, so drawing a
// switch and acting on it later start from the same list entry. An index past the end gives a nil
// value.
Value ProgramGuideDetailViewController::reminderFor(std::size_t airing) const {
    if (airing >= mTVScheduleUpComingList_.size()) return Value();
    return reminderDictionaryFor(mTVScheduleUpComingList_[airing], channelName(), firstHost_);
}

// The scroll view must exist before this is called, since the carousel is added to it. The height
// of 130 has to match the step by which layoutViewWithDict moves y after each carousel.
std::shared_ptr<CarouselView> ProgramGuideDetailViewController::createCarouselViewWithList(const std::vector<Value>& list,
                                                                                           const std::string& title,
                                                                                           double y, platform::Color color) {
    auto carousel = std::make_shared<CarouselView>(platform::Rect{4, y, view()->frame().width - 8, 130}, list, title, color,
                                                   livetv::kDarkGrey);
    carousel->setDelegate(weakSelf<CarouselViewDelegate>());
    mScrollView_->addSubview(carousel);
    return carousel;
}

// Can run more than once: the old scroll view is taken out and the switches and table are dropped
// before the lists behind them are refilled. The page is then built from the top down with y as
// the running offset. Each section adds its own height to y, and an empty section adds nothing, so
// no gap is left for it.
void ProgramGuideDetailViewController::layoutViewWithDict(const Value& answer) {
    if (mActivityIndicatorView_) mActivityIndicatorView_->removeFromSuperview();
    if (mBackgroundView_) mBackgroundView_->setHidden(true);
    if (mScrollView_) mScrollView_->removeFromSuperview();
    switches_.clear();
    productTable_.reset();

    // The answer read as the guide's detail pane reads it: single elements become lists.
    const Value P = answer.objectOrNilForKey("ProgramGuide");
    const Value schedule = P.objectOrNilForKey("TVSchedule");
    mSimpleProductList_.clear();
    // The products of all groups are flattened into one list, so the table's row numbers run on
    // from one group to the next.
    for (const auto& group : SimpleProduct::asList(P.objectOrNilForKey("Products")))
        for (const auto& p : SimpleProduct::listIn(group)) mSimpleProductList_.push_back(p);
    auto groups = [&](const char* key) {
        return schedule.isDictionary() ? SimpleProduct::asList(schedule.objectOrNilForKey(key)) : std::vector<Value>();
    };
    mHostProductList_ = groups("Host");
    mGuestProductList_ = groups("Guest");
    mModelProductList_ = groups("Model");
    mTVSetProductList_ = groups("TVSet");
    mTVScheduleUpComingList_.clear();
    for (const auto& a : SimpleProduct::asList(P.objectOrNilForKey("TVScheduleUpComing")))
        if (a.isDictionary()) mTVScheduleUpComingList_.push_back(a);
    // Has to be set before the upcoming airings are laid out, because reminderFor puts this host
    // into each reminder.
    firstHost_ = mHostProductList_.empty() ? Value() : mHostProductList_.front();

    const double W = view()->frame().width;
    mScrollView_ = std::make_shared<platform::ScrollView>(view()->bounds());
    mScrollView_->setBackgroundColor(platform::Color::white());
    view()->addSubview(mScrollView_);
    auto& scroll = *mScrollView_;

    auto bar = std::make_shared<platform::View>(platform::Rect{0, 0, W, 36});
    bar->setBackgroundColor(kBarBlue);
    addLabel(*bar, {8, 0, W - 16, 36}, channelName(), platform::Font::systemFont(15), platform::Color::white());
    scroll.addSubview(bar);
    // The bar's 36 points and a gap of 8 put the first content at 44. Without a "ProgramGuide"
    // dictionary that is also the full content height.
    double y = 36 + 8;

    // The schedule in the answer takes precedence; the entry that led to the request stands in
    // only when the answer has none.
    const Value show = schedule.isDictionary() ? schedule : mTVScheduleDict_;
    if (!P.isDictionary()) {
        scroll.setContentSize({W, y});
        return;
    }
    addLabel(scroll, {8, y, W - 16, 24}, text(show.objectOrNilForKey("Title")), platform::Font::boldSystemFont(18), livetv::kDarkGrey);
    y += 28;
    // A line without names is skipped and y stays put. With the title at 44, y moves to 72; hosts
    // are drawn there, guests at 92, and y ends at 112. With no hosts, the guests take the place
    // at 72.
    for (const auto& [caption, people] : {std::pair<const char*, const std::vector<Value>*>{"Hosts: ", &mHostProductList_},
                                          {"Guest: ", &mGuestProductList_}}) {
        const std::string names = joinedNames(*people);
        if (names.empty()) continue;
        addLabel(scroll, {8, y, W - 16, 20}, caption + names, platform::Font::systemFont(14), livetv::kDarkGrey);
        y += 20;
    }

    if (!mTVScheduleUpComingList_.empty()) {
        y += 8;
        addLabel(scroll, {8, y, W - 16, 30}, "Upcoming Shows", platform::Font::boldSystemFont(16), livetv::kDarkGrey);
        addLabel(scroll, {W - 100, y, 92, 30}, "Remind Me", platform::Font::systemFont(14), livetv::kDarkGrey);
        y += 30;
        for (std::size_t i = 0; i < mTVScheduleUpComingList_.size(); ++i) {
            const Value reminder = reminderFor(i);
            const Value start = reminder.objectOrNilForKey("StartTime");
            // This shortened range stands alone only when the start gives no date. With a date,
            // the row is replaced by the day, two spaces and the range as it was received.
            std::string row = LocalNotificationManager::displayRange(reminder.objectOrNilForKey("Range").stringValue().value_or(""));
            if (auto date = start.isNumber() ? platform::dateFromEpochSeconds(start.doubleValue()) : std::nullopt)
                row = Helpers::stringFromDate(*date, "EEE, MMM d") + "  " +
                      reminder.objectOrNilForKey("Range").stringValue().value_or("");
            addLabel(scroll, {8, y, W - 110, 40}, row, platform::Font::systemFont(14), livetv::kDarkGrey);
            // The offset of 6.5 centres the 27-point switch in its 40-point row: (40 - 27) / 2.
            auto toggle = std::make_shared<platform::Switch>(platform::Rect{W - 90, y + 6.5, 79, 27});
            toggle->setTag(static_cast<long>(i));
            // Named by what it does and for which airing, so a person or a script can tap it by name.
            toggle->setAccessibilityLabel("Remind me: " + row);
            toggle->setOn(LocalNotificationManager::showIsScheduled(reminder));
            std::weak_ptr<ProgramGuideDetailViewController> weak = self<ProgramGuideDetailViewController>();
            toggle->addAction(platform::ControlEvent::ValueChanged, [weak, i](platform::Control& c) {
                if (auto self = weak.lock()) self->switchChanged(i, static_cast<platform::Switch&>(c).isOn());
            });
            scroll.addSubview(toggle);
            // One switch is added per airing, in order, so the same index means the same airing in
            // switches_ and in mTVScheduleUpComingList_. switchChanged depends on this.
            switches_.push_back(toggle);
            y += 40;
        }
    }

    if (!mSimpleProductList_.empty()) {
        y += 8;
        // 30 points for the heading row and 120 per product, so three products take 390. The table
        // does not scroll by itself, so it must be tall enough for its rows; the outer scroll view
        // does the moving.
        const double height = 30 + 120.0 * static_cast<double>(mSimpleProductList_.size());
        productTable_ = std::make_shared<platform::TableView>(platform::Rect{0, y, W, height});
        productTable_->setScrollEnabled(false);
        productTable_->setDataSource(weakSelf<platform::TableViewDataSource>());
        productTable_->setDelegate(weakSelf<platform::TableViewDelegate>());
        scroll.addSubview(productTable_);
        productTable_->reloadData();
        y += height;
    }

    auto wearing = [](const Value& group) { return SimpleProduct::listIn(group.objectOrNilForKey("CurrentWearing")); };
    // Adds one carousel per group, moving y by a gap of 8 and the carousel's 130 points. A group
    // with nothing in "CurrentWearing" is passed over without a gap. The title comes from a
    // function because hosts and guests are titled by name, while models and the set have fixed
    // titles.
    auto carousels = [&](const std::vector<Value>& groupsOf, auto titleOf) {
        for (const auto& group : groupsOf) {
            auto products = wearing(group);
            if (products.empty()) continue;
            y += 8;
            createCarouselViewWithList(products, titleOf(group), y, kGrey098);
            y += 130;
        }
    };
    auto named = [](const Value& person) {
        return "What " + person.objectOrNilForKey("Name").stringValue().value_or("") + " is wearing";
    };
    carousels(mHostProductList_, named);
    carousels(mGuestProductList_, named);
    carousels(mModelProductList_, [](const Value&) { return std::string("What the model is wearing"); });
    carousels(mTVSetProductList_, [](const Value&) { return std::string("Items On The Set"); });
    scroll.setContentSize({W, y + 8});
}

// Collected from the scroll view's children in the order they were added, so there is no second
// list to keep in step when the page is laid out again.
std::vector<std::shared_ptr<CarouselView>> ProgramGuideDetailViewController::carousels() const {
    std::vector<std::shared_ptr<CarouselView>> out;
    if (mScrollView_)
        for (const auto& v : mScrollView_->subviews())
            if (auto c = std::dynamic_pointer_cast<CarouselView>(v)) out.push_back(c);
    return out;
}

// The result of switchShowReminder is taken as the state the switch must end in. If it differs
// from what was just chosen, for example on was asked for and false came back, the switch is moved
// back; otherwise it is not touched.
void ProgramGuideDetailViewController::switchChanged(std::size_t airing, bool on) {
    if (airing >= switches_.size()) return;
    const bool stays = switchShowReminder(reminderFor(airing), on);
    if (stays != on) switches_[airing]->setOn(stays);
}

// The extra row is the heading, so two products make three rows and product 0 sits in row 1. With
// no products the heading goes too.
long ProgramGuideDetailViewController::numberOfRows(platform::TableView&, long) {
    return mSimpleProductList_.empty() ? 0 : static_cast<long>(mSimpleProductList_.size()) + 1;
}

std::shared_ptr<platform::TableViewCell> ProgramGuideDetailViewController::cellForRow(platform::TableView& table,
                                                                                      const platform::IndexPath& ip) {
    const double W = table.frame().width;
    if (ip.row == 0) {
        auto cell = std::make_shared<platform::TableViewCell>(platform::TableViewCell::Style::Default, "HeaderTableViewCell");
        cell->setSelectionStyle(platform::TableViewCell::SelectionStyle::None);
        cell->setBackgroundColor(kLightGrey);
        addLabel(*cell->contentView(), {8, 0, W - 16, 30}, "Products In Show", platform::Font::boldSystemFont(14), livetv::kDarkGrey);
        return cell;
    }
    // A fresh cell is made for each request instead of reusing one. Products differ in which
    // labels they need, and a new cell cannot carry leftovers from another row.
    auto cell = std::make_shared<platform::TableViewCell>(platform::TableViewCell::Style::Default, "ListTableViewCell");
    const std::size_t index = static_cast<std::size_t>(ip.row - 1);
    if (index >= mSimpleProductList_.size()) return cell;
    SimpleProduct product(mSimpleProductList_[index]);
    auto& content = *cell->contentView();
    auto image = std::make_shared<KVTImageView>(platform::Rect{8, 10, 100, 100});
    content.addSubview(image);
    image->setImageWithUrl(product.imageURL("pd300"));
    const double x = 116, w = W - x - 8;
    auto name = addLabel(content, {x, 8, w, 36}, product.decodedDisplayName(), platform::Font::systemFont(14), livetv::kDarkGrey);
    name->setNumberOfLines(2);
    const auto price = product.priceLine();
    // Both prices share one label and therefore one colour. The two separating spaces are added
    // only when there is a price to compare with.
    addLabel(content, {x, 46, w, 18}, price.text + (price.compareAt.empty() ? "" : "  " + price.compareAt),
             platform::Font::boldSystemFont(14), price.red ? livetv::kRed : livetv::kDarkGrey);
    // The optional parts stack without holes: instalments and rating each move the offset by 18
    // only when present. The badge therefore lands at 66 with neither, at 84 with one and at 102
    // with both.
    double line = 66;
    if (auto instalments = product.instalmentText()) {
        addLabel(content, {x, line, w, 18}, *instalments, platform::Font::systemFont(14), livetv::kDarkGrey);
        line += 18;
    }
    if (product.rating() > 0) {
        auto stars = std::make_shared<RatingView>(platform::Rect{x, line, 70, 18});
        stars->setRating(static_cast<float>(product.rating()));
        content.addSubview(stars);
        addLabel(content, {x + 74, line, 60, 18}, product.reviewCountText(), platform::Font::systemFont(14), livetv::kDarkGrey);
        line += 18;
    }
    if (auto badge = product.badge())
        addLabel(content, {x, line, w, 18}, badge->text, platform::Font::boldSystemFont(14), badge->red ? livetv::kRed : livetv::kDarkGrey);
    return cell;
}

// Row 0 is the heading and does nothing when selected. A product row is shifted down by one to get
// its list index, then opens through the same method that serves as the carousel delegate's image
// callback.
void ProgramGuideDetailViewController::didSelectRow(platform::TableView&, const platform::IndexPath& ip) {
    if (ip.row >= 1 && static_cast<std::size_t>(ip.row - 1) < mSimpleProductList_.size())
        carouselImageTappedWithDict(mSimpleProductList_[static_cast<std::size_t>(ip.row - 1)]);
}

void ProgramGuideDetailViewController::carouselImageTappedWithDict(const Value& product) {
    SimpleProduct p(product);
    // Only an id that stays one path segment opens a page.
    auto nav = navigationController();
    if (!nav || !p.hasPlainProductId()) return;
    const platform::Rect frame = view()->frame();
    nav->pushViewController(WebViewController::initWithFrameP(frame, frame, productPageURL(p)), true);
}
