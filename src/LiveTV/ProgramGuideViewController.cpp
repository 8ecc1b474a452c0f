/*
 * Shows one day's program guide for one of two channels, with the shows on the left, the selected
 * show's detail on the right and a channel menu that also lists reminders. A change of day or
 * channel goes through requestDay, whose answer fills mDataArray_ and selects a show; selectShow
 * then requests the detail, whose answer builds the carousels and airing rows. Day and detail
 * requests each have a counter, and an answer that does not carry the latest number is dropped. A
 * day request raises the overlay mBackgroundView_, and both menu buttons ignore presses while it
 * is visible. viewDidLoad has to run first, since the later steps use its views.
 */
#include "LiveTV/ProgramGuideViewController.h"

#include <algorithm>

#include "Analytics/CoreMetrics.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTImageView.h"
#include "Foundation/SmallViews.h"
#include "Foundation/URLConnection.h"
#include "Foundation/URLManager.h"
#include "LiveTV/LiveTVColors.h"
#include "LiveTV/LocalNotificationManager.h"
#include "LiveTV/SimpleProduct.h"
#include "LiveTV/WatchPageProgramGuideViewController.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/UI/Alerts.h"
#include "Platform/UI/LocalNotificationStore.h"
#include "Platform/UI/SystemServices.h"
#include "Shell/PushController.h"

using platform::Value;

namespace {

constexpr unsigned kArrowUp = 1;
// Tags by which cellForRow and colourCell find the parts of a reused show card. They must stay
// distinct within a cell, and the three text tags must stay on labels, because cellForRow casts
// those views without a check.
constexpr long kCardTag = 4096, kTimeTag = 4097, kHostTag = 4098, kCardTitleTag = 4099;

// A missing key, or a value textOf makes no text of, gives an empty string, so callers test for
// empty rather than nil.
std::string text(const Value& entry, const char* key) { return SimpleProduct::textOf(entry.objectOrNilForKey(key)).value_or(""); }

// Works byte by byte on its own copy of the string. The cast to unsigned char is needed because
// toupper is undefined for the negative values a signed char can hold.
std::string upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The channel menu's texts: black, white on a highlighted row; clear behind.
void menuTextColours(platform::Label& label) {
    label.setTextColor(platform::Color::black());
    label.setHighlightedTextColor(platform::Color::white());
    label.setBackgroundColor(platform::Color::clear());
}

// Both times must parse. If either is missing or unreadable the result is empty, so a card never
// shows half a range.
std::string showTime(const Value& entry) {
    auto start = Helpers::dateFromString(entry.objectOrNilForKey("StartTime").stringValue().value_or(""));
    auto end = Helpers::dateFromString(entry.objectOrNilForKey("EndTime").stringValue().value_or(""));
    return start && end ? Helpers::timeForStartDate(*start, *end) : "";
}

} // namespace

// ---- Channel menu ---------------------------------------------------------------------

ProgramGuideChannelMenuViewController::ProgramGuideChannelMenuViewController(long selectedRow)
    : TableViewController(platform::TableView::Style::Plain), mSelectedRow_(selectedRow) {
    // A snapshot taken when the menu is created. mSelectedStateList_ runs parallel to it, one flag
    // per reminder and all on at first; rows, switches and switchedOff use the same index in both,
    // so neither may be reordered or resized alone.
    reminders_ = platform::LocalNotificationStore::shared().scheduled();
    mSelectedStateList_.assign(reminders_.size(), true);
}

std::optional<std::string> ProgramGuideChannelMenuViewController::titleForHeader(platform::TableView&, long section) {
    return section == 0 ? "Channel" : "Reminders";
}

// Section 0 counts the channels; any other section number counts the reminders.
long ProgramGuideChannelMenuViewController::numberOfRows(platform::TableView&, long section) {
    return static_cast<long>(section == 0 ? mTableData_.size() : reminders_.size());
}

// Builds a new cell on each call instead of reusing one, so a switch's action can hold on to the
// row it was made for. Channel rows return early; the remaining code fills a reminder row from the
// userInfo stored with the notification.
std::shared_ptr<platform::TableViewCell> ProgramGuideChannelMenuViewController::cellForRow(platform::TableView& table,
                                                                                           const platform::IndexPath& ip) {
    const double M = view()->frame().width;
    const auto row = static_cast<std::size_t>(ip.row);
    if (ip.section == 0) {
        auto cell = std::make_shared<platform::TableViewCell>(platform::TableViewCell::Style::Default, "Cell1");
        auto image = std::make_shared<platform::ImageView>(platform::Rect{0, 0, 60, 60});
        image->setImage(platform::Image::named(row == 0 ? "kvtPlaceholder.png" : "kvt2Placeholder.png"));
        image->setTag(1);
        cell->contentView()->addSubview(image);
        auto label = std::make_shared<platform::Label>(platform::Rect{60, 0, 100, 60});
        label->setTag(2);
        label->setFont(platform::Font::systemFont(20));
        menuTextColours(*label);
        label->setTextAlignment(platform::TextAlignment::Center);
        label->setText(mTableData_[row]);
        cell->contentView()->addSubview(label);
        // The mark shows the row given to the constructor. A tap in didSelectRow does not move it,
        // because the tap is passed on to the delegate instead.
        cell->setAccessoryType(ip.row == mSelectedRow_ ? platform::TableViewCell::Accessory::Checkmark
                                                        : platform::TableViewCell::Accessory::None);
        return cell;
    }
    auto cell = std::make_shared<platform::TableViewCell>(platform::TableViewCell::Style::Default, "Cell2");
    // Fields read from this dictionary fall back to an empty string, so an incomplete reminder
    // still gets a row and a working switch.
    const Value& info = reminders_[row].userInfo;
    auto image = std::make_shared<KVTImageView>(platform::Rect{4, 4, 52, 52});
    image->setTag(12);
    cell->contentView()->addSubview(image);
    image->setImageNamed(info.objectOrNilForKey("HostImageName").stringValue().value_or(""));
    // With a table 350 wide the switch starts at 256, and the time label below runs from 70 to
    // 246, which leaves 10 points between them. The title can be wider because it ends at height
    // 24, above the switch's top at 30.
    auto toggle = std::make_shared<platform::Switch>(platform::Rect{M - 94, 30, 94, 27});
    toggle->setTag(4);
    // Read from the menu's own flags and not from the notification store, so a switch turned off
    // is still off when its cell is built again.
    toggle->setOn(mSelectedStateList_[row]);
    // The cell ends up in this controller's own view tree, so a strong pointer in the action would
    // keep the menu alive for good.
    std::weak_ptr<ProgramGuideChannelMenuViewController> weak = self<ProgramGuideChannelMenuViewController>();
    toggle->addAction(platform::ControlEvent::ValueChanged, [weak, row](platform::Control& c) {
        if (auto menu = weak.lock()) menu->switchChanged(row, static_cast<platform::Switch&>(c).isOn());
    });
    cell->contentView()->addSubview(toggle);
    auto title = std::make_shared<platform::Label>(platform::Rect{70, 4, M - 80, 20});
    title->setTag(13);
    title->setFont(platform::Font::systemFont(14));
    menuTextColours(*title);
    title->setText(info.objectOrNilForKey("Title").stringValue().value_or(""));
    cell->contentView()->addSubview(title);
    auto when = std::make_shared<platform::Label>(platform::Rect{70, 32, M - 174, 20});
    when->setTag(11);
    when->setFont(platform::Font::systemFont(14));
    menuTextColours(*when);
    // The start has to be stored as a number here, unlike the text times of a schedule entry.
    // Anything else leaves the time line blank.
    Value start = info.objectOrNilForKey("StartTime");
    when->setText(start.isNumber() ? UpcomingShowsView::returnFormattedDateForPGDetailPage(
                                         start.doubleValue(), info.objectOrNilForKey("Range").stringValue().value_or(""))
                                   : "");
    cell->contentView()->addSubview(when);
    // Comes last because it joins the texts of the two labels, which must already be set. The
    // switch has no caption that would tell one reminder from another.
    toggle->setAccessibilityLabel("Remind me: " + title->text() + " " + when->text());
    return cell;
}

// Only records the choice. The guide reads the result through switchedOff when the menu closes, so
// turning a reminder off and on again before that leaves it scheduled. A row beyond the list is
// ignored.
void ProgramGuideChannelMenuViewController::switchChanged(std::size_t row, bool on) {
    if (row < mSelectedStateList_.size()) mSelectedStateList_[row] = on;
}

// The highlight is taken off at once. Only channel rows are reported to the delegate; a tap on a
// reminder row does nothing more, as its switch does the work.
void ProgramGuideChannelMenuViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& ip) {
    table.deselectRow(ip, false);
    if (ip.section == 0)
        if (auto d = delegate_.lock()) d->didSelectChannel(ip.row);
}

// Returns copies in the order of the snapshot, so the result stays valid after the menu itself is
// released.
std::vector<platform::LocalNotification> ProgramGuideChannelMenuViewController::switchedOff() const {
    std::vector<platform::LocalNotification> out;
    for (std::size_t i = 0; i < reminders_.size(); ++i)
        if (!mSelectedStateList_[i]) out.push_back(reminders_[i]);
    return out;
}

// ---- Guide ----------------------------------------------------------------------------

std::shared_ptr<ProgramGuideViewController> ProgramGuideViewController::initWithFrame(platform::Rect, bool) {
    // Both arguments are ignored; loadView takes the size from the screen.
    return std::make_shared<ProgramGuideViewController>();
}

// The rotation observer captures a bare this, so it has to be removed here. A rotation after
// destruction would otherwise call into a freed object.
ProgramGuideViewController::~ProgramGuideViewController() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

// Gives thirteen days in rising order with now at index 6: index 0 is six days earlier and index
// 12 six days later. mDateIndex_ and mSelectedDateIndex_ are positions in this list, so a
// different range would change what they mean.
std::vector<ProgramGuideViewController::Date> ProgramGuideViewController::pickerDays(Date now) {
    std::vector<Date> days;
    for (long k = -6; k <= 6; ++k) days.push_back(Helpers::dateByAddingDays(now, k));
    return days;
}

// The zone abbreviation is asked for the day being shown, not for the present moment. Without a
// browse server the result is just the path, beginning with /show.
std::string ProgramGuideViewController::dayScheduleURL(const std::string& channel, Date day) {
    return URLManager::sharedInstance().browseserver().value_or("") + "/show/HostWearing/" + channel + "/" +
           Helpers::returnTimeZoneAbbrevationFromDate(day) + "/" + Helpers::stringFromDate(day, "yyyy-MM-dd") + "/0/23/";
}

// Date and hour come from the entry's own start, which need not lie on the day passed in. If the
// start cannot be read, that day and hour "0" are used. The zone is taken from the passed day in
// both cases.
std::string ProgramGuideViewController::showDetailURL(const std::string& channel, Date day, const Value& entry) {
    auto start = Helpers::dateFromString(entry.objectOrNilForKey("StartTime").stringValue().value_or(""));
    return URLManager::sharedInstance().browseserver().value_or("") + "/show/Detail/" + channel + "/" +
           Helpers::returnTimeZoneAbbrevationFromDate(day) + "/" + Helpers::stringFromDate(start.value_or(day), "yyyy-MM-dd") +
           "/" + (start ? Helpers::hourForStartDate(*start) : "0");
}

void ProgramGuideViewController::loadView() {
    setView(std::make_shared<platform::View>(platform::Device::current().screenBounds()));
}

// Makes a holder with the button, its caption, a down arrow and, if asked for, a line at the left.
// The caller gets the holder and finds the button by tag 1 and the caption by tag 10, so both tags
// belong to the contract.
std::shared_ptr<platform::View> ProgramGuideViewController::createMenuButtonWithText(
    const std::string& caption, bool separator, void (ProgramGuideViewController::*action)()) {
    auto label = std::make_shared<platform::Label>();
    label->setTag(10);
    label->setText(caption);
    label->setBackgroundColor(platform::Color::clear());
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setFont(platform::Font::systemFont(16));
    label->setTextColor(livetv::kDarkGrey);
    // The huge width lets the caption be measured on one line. The extra 30 points make room for
    // margins and the arrow: a caption 100 wide gives w = 130, a button from 1 to 130, an arrow
    // from 125 to 135 and a holder 140 wide.
    const double w = static_cast<float>(label->sizeThatFits({1e6, 44}).width + 30);
    label->setFrame({0, 0, w - 1, 44});
    auto button = std::make_shared<platform::Button>(platform::Button::Type::Custom, platform::Rect{1, 0, w - 1, 44});
    button->setTag(1);
    button->setAccessibilityLabel(caption);
    button->addSubview(label);
    // The guide holds this button, so the action must not hold the guide strongly in return.
    std::weak_ptr<ProgramGuideViewController> weak = self<ProgramGuideViewController>();
    // Fires as the finger lands, not when it lifts.
    button->addAction(platform::ControlEvent::TouchDown, [weak, action](platform::Control&) {
        if (auto guide = weak.lock()) ((*guide).*action)();
    });
    auto holder = std::make_shared<platform::View>(platform::Rect{0, 0, w + 10, 44});
    holder->addSubview(button);
    if (separator) {
        // Fills the one point at the left that the button leaves free by starting at x = 1.
        auto line = std::make_shared<platform::View>(platform::Rect{0, 1, 1, 42});
        line->setBackgroundColor(livetv::kSystemDarkGray);
        holder->addSubview(line);
    }
    auto arrow = std::make_shared<DownArrowView>(platform::Rect{w - 5, 17, 10, 10}, platform::Color::rgba(0.8, 0.8, 0.8));
    // The arrow lies on top of the button's last five points. With interaction off, touches there
    // pass through to the button.
    arrow->setUserInteractionEnabled(false);
    holder->addSubview(arrow);
    return holder;
}

void ProgramGuideViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    setScreenName("Program Guide");
    auto root = view();
    root->setBackgroundColor(livetv::kSystemDarkGray);
    // Set before showDay and requestDay, which both read it.
    mDate_ = platform::RunLoop::main().wallNow();
    CoreMetrics::throwPageViewTagForPageID(std::string("Program Guide"), std::string("KVTTV"), std::nullopt, std::nullopt);
    const double W = root->frame().width, H = root->frame().height;

    mNavigationBar_ = std::make_shared<platform::NavigationBar>(platform::Rect{0, 0, W, 44});
    mNavigationBar_->setBackgroundImageName("whiteColor");
    root->addSubview(mNavigationBar_);
    // The long caption is there to be measured. showDay replaces the words below but leaves the
    // frame alone, so the width fixed here has to be enough for the day names that follow.
    auto day = createMenuButtonWithText("WEDNESDAY, SEPTEMBER 31", true, &ProgramGuideViewController::dateButtonPressed);
    auto channel = createMenuButtonWithText("CHANNEL", true, &ProgramGuideViewController::channelButtonPressed);
    const double d = day->frame().width, c = channel->frame().width;
    day->setFrame({0, 0, d, 44});
    channel->setFrame({d, 0, c, 44});
    // The holder is exactly as wide as both buttons and ends at the right edge. Holders of 250 and
    // 130 in a bar 1024 wide put it at 644.
    mRightBarButtonView_ = std::make_shared<platform::View>(platform::Rect{W - d - c, 0, d + c, 44});
    mRightBarButtonView_->addSubview(day);
    mRightBarButtonView_->addSubview(channel);
    mNavigationBar_->addSubview(mRightBarButtonView_);
    // These casts are unchecked and rely on the tags set in createMenuButtonWithText.
    mDateButton_ = std::static_pointer_cast<platform::Button>(day->viewWithTag(1));
    mChannelButton_ = std::static_pointer_cast<platform::Button>(channel->viewWithTag(1));
    dateLabel_ = std::static_pointer_cast<platform::Label>(mDateButton_->viewWithTag(10));
    showDay();

    mTitleLabel_ = std::make_shared<platform::Label>(platform::Rect{8, 0, W, 44});
    mTitleLabel_->setBackgroundColor(platform::Color::clear());
    mTitleLabel_->setTextColor(livetv::kDarkGrey);
    mTitleLabel_->setText("Watch / Program Guide / KVT");
    mNavigationBar_->addSubview(mTitleLabel_);

    mDateView_ = std::make_shared<platform::View>(platform::Rect{0, 44, 384, H - 44 - 110});
    mDateView_->setBackgroundColor(livetv::kHeaderGrey);
    root->addSubview(mDateView_);

    // The pane takes what the 384-point list leaves, 640 points on a screen 1024 wide. Later
    // layout reads this width back from the pane's frame.
    mDetailView_ = std::make_shared<platform::ScrollView>(platform::Rect{384, 44, W - 384, H - 44});
    mDetailView_->setBackgroundColor(livetv::kHeaderGrey);
    root->addSubview(mDetailView_);
    const double D = mDetailView_->frame().width;
    auto calendar = std::make_shared<platform::View>(platform::Rect{8, 14, 64, 70});
    calendar->setBackgroundColor(platform::Color::white());
    calendar->setCornerRadius(5);
    calendar->setClipsToBounds(true);
    mDetailView_->addSubview(calendar);
    auto makeLabel = [](platform::Rect frame, platform::Font font, platform::Color colour,
                        platform::TextAlignment align = platform::TextAlignment::Left) {
        auto l = std::make_shared<platform::Label>(frame);
        l->setBackgroundColor(platform::Color::clear());
        l->setFont(font);
        l->setTextColor(colour);
        l->setTextAlignment(align);
        return l;
    };
    mDetailCalendarMonth_ = makeLabel({0, 3, 64, 28}, platform::Font::boldSystemFont(20), livetv::kSystemDarkGray,
                                      platform::TextAlignment::Center);
    mDetailCalendarDay_ = makeLabel({0, 28, 64, 42}, platform::Font::boldSystemFont(40), livetv::kSystemDarkGray,
                                    platform::TextAlignment::Center);
    mDetailCalendarMonth_->setText(upper(Helpers::stringFromDate(mDate_, "MMM")));
    mDetailCalendarDay_->setText(Helpers::stringFromDate(mDate_, "d"));
    calendar->addSubview(mDetailCalendarMonth_);
    calendar->addSubview(mDetailCalendarDay_);
    mHostImageView_ = std::make_shared<KVTImageView>(platform::Rect{86, 14, 44, 44});
    mHostImageView_->setImage(platform::Image::named("imageComingSoon"));
    mDetailView_->addSubview(mHostImageView_);
    mDetailTime_ = makeLabel({144, 14, 100, 10}, platform::Font::boldSystemFont(12), livetv::kBlue);
    mDetailTitle_ = std::make_shared<VerticallyAlignedLabel>(platform::Rect{144, 24, D - 144, 50});
    mDetailTitle_->setBackgroundColor(platform::Color::clear());
    mDetailTitle_->setFont(platform::Font::boldSystemFont(20));
    mDetailTitle_->setTextColor(livetv::kDarkGrey);
    mDetailTitle_->setNumberOfLines(2);
    mDetailHost_ = makeLabel({144, 74, 230, 20}, platform::Font::systemFont(14), livetv::kSystemDarkGray);
    for (const auto& v : {mDetailTime_, mDetailTitle_, mDetailHost_}) mDetailView_->addSubview(v);
    mDetailSeparator_ = std::make_shared<platform::View>(platform::Rect{8, 109, D - 20, 1});
    mDetailSeparator_->setBackgroundColor(platform::Color::rgba(0.9, 0.9, 0.9));
    mDetailView_->addSubview(mDetailSeparator_);
    // Starts hidden and without a frame. createDetailViewForDict places it below the last carousel
    // and shows it if the show has airings.
    mShowTimesTitle_ = std::make_shared<platform::View>();
    mShowTimesTitle_->setHidden(true);
    mShowTimesLabel_ = makeLabel({}, platform::Font::boldSystemFont(14), livetv::kDarkGrey);
    mShowTimesLabel_->setText("SHOW TIMES");
    mRemindMeLabel_ = makeLabel({}, platform::Font::boldSystemFont(14), livetv::kDarkGrey);
    mRemindMeLabel_->setText("REMIND ME");
    mShowTimesSeparator_ = std::make_shared<platform::View>();
    mShowTimesSeparator_->setBackgroundColor(platform::Color::rgba(0.95, 0.95, 0.95));
    mShowTimesTitle_->addSubview(mShowTimesLabel_);
    mShowTimesTitle_->addSubview(mRemindMeLabel_);
    mShowTimesTitle_->addSubview(mShowTimesSeparator_);
    mDetailView_->addSubview(mShowTimesTitle_);

    // Added to the root after the bar and both panes so that it covers them. The table made later
    // goes inside mDateView_ and therefore stays beneath it.
    mBackgroundView_ = std::make_shared<platform::View>(root->bounds());
    mBackgroundView_->setBackgroundColor(livetv::kSystemDarkGray);
    auto spinner = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorView::Style::WhiteLarge,
                                                                     platform::Rect{W / 2 - 40, H / 2 - 40, 80, 80});
    spinner->startAnimating();
    mBackgroundView_->addSubview(spinner);
    root->addSubview(mBackgroundView_);
    // Fully opaque the first time, as there is nothing to show yet. Later requests use 0.5, so the
    // previous guide stays visible behind the spinner.
    requestDay(1.0);
    platform::NotificationCenter::defaultCenter().addObserver(this, platform::kOrientationDidChangeNotification,
                                                              [this](const platform::Notification&) { handleRotation(); });
}

// Needs mDate_, the button and its label, so it can run only after viewDidLoad has looked them up.
// Call it after every change of mDate_, since nothing else updates the caption.
void ProgramGuideViewController::showDay() {
    const std::string day = upper(Helpers::stringFromDate(mDate_, "EEEE, MMMM d"));
    dateLabel_->setText(day);
    // The button reads as the day it shows.
    mDateButton_->setAccessibilityLabel(day);
}

// Asks for the current channel and day, so callers change those first. The counter goes up before
// the request is sent and the callback carries its own number: after two quick changes numbered 4
// and 5, the answer to 4 is dropped even if it arrives last.
void ProgramGuideViewController::requestDay(double overlayAlpha) {
    mBackgroundView_->setAlpha(overlayAlpha);
    mBackgroundView_->setHidden(false);
    const unsigned token = ++dayRequest_;
    std::weak_ptr<ProgramGuideViewController> weak = self<ProgramGuideViewController>();
    URLConnection::getRequestForURL(dayScheduleURL(mChannel_, mDate_), [weak, token](const Value& answer) {
        if (auto guide = weak.lock()) guide->pgConnection(answer, token);
    });
}

void ProgramGuideViewController::showFailureAlert() { showGuideFailureAlert("iPad"); }

// Takes in a day's answer: it rebuilds the list, then hands the chosen row to selectShow, which
// starts the detail request.
void ProgramGuideViewController::pgConnection(const Value& answer, unsigned request) {
    // Only the latest day request counts.
    if (request != dayRequest_) return;
    if (answer.isNil()) {
        showFailureAlert();
        return;
    }
    // The overlay goes as soon as the day's answer is in. The detail request that follows does not
    // raise it again, so the menus can be used while the detail loads.
    mBackgroundView_->setHidden(true);
    mDataArray_.clear();
    // An answer without a usable guide counts as an empty day. List items that are not
    // dictionaries are left out, so later code can read every entry by key.
    Value guide = answer.objectOrNilForKey("ProgramGuide");
    if (guide.isDictionary())
        for (const auto& e : SimpleProduct::asList(guide.objectOrNilForKey("TVSchedule")))
            if (e.isDictionary()) mDataArray_.push_back(e);
    // Worked out on the filtered list, because the result is used as a row of that list.
    std::size_t current = WatchPageProgramGuideViewController::onAirIndexOf(mDataArray_, platform::RunLoop::main().wallNow());
    // The table is made with the first answer and kept from then on. Until then the pointer is
    // null, which is why selectShow and handleRotation test it.
    if (!mTableView_) {
        mTableView_ = std::make_shared<platform::TableView>(mDateView_->bounds());
        mTableView_->setDataSource(weakSelf<platform::TableViewDataSource>());
        mTableView_->setDelegate(weakSelf<platform::TableViewDelegate>());
        mTableView_->setBackgroundColor(livetv::kHeaderGrey);
        mTableView_->setSeparatorStyle(platform::TableView::SeparatorStyle::None);
        auto footer = std::make_shared<platform::View>(platform::Rect{0, 0, mDateView_->frame().width, 8});
        footer->setBackgroundColor(livetv::kHeaderGrey);
        mTableView_->setTableFooterView(footer);
        mDateView_->addSubview(mTableView_);
    }
    // Must come before the selection, so that the cells selectShow colours belong to the new list.
    mTableView_->reloadData();
    // Raising detailRequest_ makes a detail answer still on its way out of date; otherwise the
    // previous day's show could fill the emptied pane.
    if (mDataArray_.empty()) {
        // An empty day: nothing to select, and the pane shows no show.
        ++detailRequest_;
        mSelectedRow_ = 0;
        mDetailTime_->setText("");
        mDetailTitle_->setText("");
        mDetailHost_->setText("");
        clearDetail();
        return;
    }
    // Scrolls without animation and before selecting, so the row is already in place when
    // selectShow asks the table for its cell.
    mTableView_->scrollToRow({0, static_cast<long>(current)}, platform::ScrollPosition::Top, false);
    selectShow(static_cast<long>(current));
}

// Recolours a card in place, with no reload: a blue card with white text when selected, a white
// card with blue time and grey text otherwise. A null cell is skipped, so callers can pass on
// whatever the table returns.
void ProgramGuideViewController::colourCell(const std::shared_ptr<platform::TableViewCell>& cell, bool selected) {
    if (!cell) return;
    auto content = cell->contentView();
    if (auto card = content->viewWithTag(kCardTag)) card->setBackgroundColor(selected ? livetv::kBlue : platform::Color::white());
    auto set = [&](long tag, platform::Color colour) {
        if (auto l = std::dynamic_pointer_cast<platform::Label>(content->viewWithTag(tag))) l->setTextColor(colour);
    };
    set(kTimeTag, selected ? platform::Color::white() : livetv::kBlue);
    set(kCardTitleTag, selected ? platform::Color::white() : livetv::kSystemDarkGray);
    set(kHostTag, selected ? platform::Color::white() : livetv::kSystemDarkGray);
}

// The subviews are made once per cell and found by tag when it is reused. Texts, frames and
// colours are set on every call, because a reused cell still carries those of the show it
// displayed before.
std::shared_ptr<platform::TableViewCell> ProgramGuideViewController::cellForRow(platform::TableView& table,
                                                                                const platform::IndexPath& ip) {
    const double listW = mDateView_->frame().width;
    auto cell = table.dequeueReusableCell("ProgramGuideCell");
    if (!cell) {
        cell = std::make_shared<platform::TableViewCell>(platform::TableViewCell::Style::Default, "ProgramGuideCell");
        cell->setSelectionStyle(platform::TableViewCell::SelectionStyle::None);
        auto content = cell->contentView();
        content->setBackgroundColor(livetv::kHeaderGrey);
        content->setFrame({0, 0, listW, 120});
        auto card = std::make_shared<platform::View>(platform::Rect{8, 8, listW - 16, 112});
        card->setTag(kCardTag);
        card->setCornerRadius(9);
        card->setClipsToBounds(true);
        content->addSubview(card);
        // The labels get no frame here; it depends on the entry and is set further down for new
        // and reused cells alike.
        auto add = [&](long tag, platform::Font font, int lines) {
            auto l = std::make_shared<platform::Label>();
            l->setTag(tag);
            l->setFont(font);
            l->setNumberOfLines(lines);
            l->setBackgroundColor(platform::Color::clear());
            card->addSubview(l);
        };
        add(kTimeTag, platform::Font::boldSystemFont(18), 1);
        add(kCardTitleTag, platform::Font::boldSystemFont(18), 2);
        add(kHostTag, platform::Font::systemFont(18), 1);
    }
    const Value& entry = mDataArray_[static_cast<std::size_t>(ip.row)];
    auto content = cell->contentView();
    auto time = std::static_pointer_cast<platform::Label>(content->viewWithTag(kTimeTag));
    time->setFrame({0, 0, 120, 120});
    time->setTextAlignment(platform::TextAlignment::Center);
    time->setText(showTime(entry));
    auto title = std::static_pointer_cast<platform::Label>(content->viewWithTag(kCardTitleTag));
    const std::string titleText = text(entry, "Title");
    // The list names an untitled show this way, while selectShow leaves the detail title empty.
    title->setText(titleText.empty() ? "Show Info Coming Soon" : titleText);
    auto host = std::static_pointer_cast<platform::Label>(content->viewWithTag(kHostTag));
    Value h = watchguide::hostOf(entry);
    host->setText(h.isDictionary() ? h.objectOrNilForKey("Name").stringValue().value_or("") : "");
    // A title of two lines pushes the host line down.
    const double twoLines = title->sizeThatFits({listW - 150, 50}).height;
    if (twoLines > 22) {
        title->setFrame({120, 24, listW - 150, 50});
        host->setFrame({120, 74, listW - 150, 25});
    } else {
        title->setFrame({120, 33, listW - 150, 25});
        host->setFrame({120, 58, listW - 150, 25});
    }
    // Colours follow the row and not the cell, so the blue card stays with the selected show while
    // scrolling.
    colourCell(cell, ip.row == mSelectedRow_);
    return cell;
}

void ProgramGuideViewController::didSelectRow(platform::TableView&, const platform::IndexPath& ip) { selectShow(ip.row); }

// The one way to select a show, used by taps, new days and rotation. A row outside the list is
// ignored, so the call does nothing on an empty day.
void ProgramGuideViewController::selectShow(long row) {
    if (row < 0 || static_cast<std::size_t>(row) >= mDataArray_.size()) return;
    // The old row is cleared before mSelectedRow_ is overwritten and the new one coloured after
    // it. The order also matters when both are the same row, which must end up blue.
    if (mTableView_) colourCell(mTableView_->cellForRow({0, mSelectedRow_}), false);
    mSelectedRow_ = row;
    if (mTableView_) colourCell(mTableView_->cellForRow({0, row}), true);
    mDetailCalendarMonth_->setText(upper(Helpers::stringFromDate(mDate_, "MMM")));
    mDetailCalendarDay_->setText(Helpers::stringFromDate(mDate_, "d"));
    const Value& entry = mDataArray_[static_cast<std::size_t>(row)];
    Value host = watchguide::hostOf(entry);
    // A show without a host dictionary gets the picture of its channel instead. One of the two
    // must always be set, or the previous show's host would stay on view.
    if (host.isDictionary()) std::static_pointer_cast<KVTImageView>(mHostImageView_)->setImageNamed(watchguide::hostImageName(host));
    else mHostImageView_->setImage(platform::Image::named(mChannel_ == "1" ? "kvtPlaceholder" : "kvt2Placeholder"));
    mDetailTime_->setText(showTime(entry));
    mDetailTitle_->setText(text(entry, "Title"));
    mDetailHost_->setText(watchguide::hostLine(host));
    // Works like the counter in requestDay. Tapping a second show before the first detail has
    // arrived leaves only the second one's answer valid.
    const unsigned token = ++detailRequest_;
    std::weak_ptr<ProgramGuideViewController> weak = self<ProgramGuideViewController>();
    URLConnection::getRequestForURL(showDetailURL(mChannel_, mDate_, entry), [weak, token](const Value& answer) {
        if (auto guide = weak.lock()) guide->pgDetailConnection(answer, token);
    });
}

// Fills the pane below its header; the header texts were already set by selectShow, so they appear
// before this answer does.
void ProgramGuideViewController::pgDetailConnection(const Value& answer, unsigned request) {
    if (request != detailRequest_) return;
    if (answer.isNil()) {
        showFailureAlert();
        return;
    }
    mBackgroundView_->setHidden(true);
    createDetailViewForDict(answer);
}

// The rows are not kept in a list of their own. They are found by type among the pane's subviews,
// so the result always matches what clearDetail and createDetailViewForDict left there. Before
// viewDidLoad it is empty.
std::vector<std::shared_ptr<UpcomingShowsView>> ProgramGuideViewController::upcomingRows() const {
    std::vector<std::shared_ptr<UpcomingShowsView>> out;
    if (mDetailView_)
        for (const auto& v : mDetailView_->subviews())
            if (auto row = std::dynamic_pointer_cast<UpcomingShowsView>(v)) out.push_back(row);
    return out;
}

std::vector<std::shared_ptr<ProgramGuideCarouselView>> ProgramGuideViewController::carousels() const {
    std::vector<std::shared_ptr<ProgramGuideCarouselView>> out;
    if (mDetailView_)
        for (const auto& v : mDetailView_->subviews())
            if (auto c = std::dynamic_pointer_cast<ProgramGuideCarouselView>(v)) out.push_back(c);
    return out;
}

// Takes away the parts built per show and leaves the fixed ones: calendar, host picture, labels
// and separator.
void ProgramGuideViewController::clearDetail() {
    // Loops over a copy, because removing a view changes the list of subviews being read.
    for (auto v : std::vector<std::shared_ptr<platform::View>>(mDetailView_->subviews()))
        if (std::dynamic_pointer_cast<UpcomingShowsView>(v) || std::dynamic_pointer_cast<ProgramGuideCarouselView>(v))
            v->removeFromSuperview();
    mShowTimesTitle_->setHidden(true);
    // The separator ends at 109 + 1 = 110, and 8 points of margin make 118, the same height an
    // answer without products or airings leads to.
    mDetailView_->setContentSize({mDetailView_->frame().width, 118});
}

// Stacks the parts downwards with y as the running top edge. Two carousels take it from 110 to
// 710; the airing title sits at 715 and ends at 745; two airing rows move y on to 823, and the
// content height becomes 831.
void ProgramGuideViewController::createDetailViewForDict(const Value& answer) {
    const double D = mDetailView_->frame().width;
    clearDetail();
    Value P = answer.objectOrNilForKey("ProgramGuide");
    Value schedule = P.objectOrNilForKey("TVSchedule");
    double y = static_cast<float>(mDetailSeparator_->frame().y + 1);
    // Captures y by reference so that each carousel moves the next one down. An empty product list
    // adds neither a view nor a gap.
    auto carousel = [&](const std::string& title, const std::vector<Value>& products) {
        if (products.empty()) return;
        auto view = std::make_shared<ProgramGuideCarouselView>(platform::Rect{8, y, D - 8, 300}, title, products);
        view->setDelegate(weakSelf<ProgramGuideCarouselViewDelegate>());
        mDetailView_->addSubview(view);
        y += 300;
    };
    // Each product group gets a carousel of its own, so this title can appear more than once.
    for (const auto& group : SimpleProduct::asList(P.objectOrNilForKey("Products"))) carousel("PRODUCTS IN SHOW", SimpleProduct::listIn(group));
    if (schedule.isDictionary()) {
        // People and sets keep their products under the same key, which is why one helper serves
        // all four lists below. Without a schedule dictionary the four are left out, but the
        // airings still follow.
        auto wearing = [](const Value& person) { return SimpleProduct::listIn(person.objectOrNilForKey("CurrentWearing")); };
        for (const auto& host : SimpleProduct::asList(schedule.objectOrNilForKey("Host")))
            carousel("WHAT " + upper(host.objectOrNilForKey("Name").stringValue().value_or("")) + " IS WEARING", wearing(host));
        for (const auto& guest : SimpleProduct::asList(schedule.objectOrNilForKey("Guest")))
            carousel("WHAT " + upper(guest.objectOrNilForKey("Name").stringValue().value_or("")) + " IS WEARING", wearing(guest));
        for (const auto& model : SimpleProduct::asList(schedule.objectOrNilForKey("Model"))) carousel("WHAT THE MODEL IS WEARING", wearing(model));
        for (const auto& set : SimpleProduct::asList(schedule.objectOrNilForKey("TVSet"))) carousel("ITEMS ON SET", wearing(set));
    }
    auto airings = SimpleProduct::asList(P.objectOrNilForKey("TVScheduleUpComing"));
    if (!airings.empty()) {
        mShowTimesTitle_->setHidden(false);
        mShowTimesTitle_->setFrame({8, y + 5, D - 8, 30});
        const double T = mShowTimesTitle_->frame().width;
        mShowTimesLabel_->setFrame({0, 0, T, 30});
        mRemindMeLabel_->setFrame({T - 98, 0, T, 30});
        mShowTimesSeparator_->setFrame({0, 29, T - 8, 1});
        y += 5 + 30;
        // The reminders of all airings share the host found in this show's schedule; without a
        // schedule it is a nil value.
        Value firstHost = schedule.isDictionary() ? watchguide::hostOf(schedule) : Value();
        for (const auto& airing : airings) {
            // Rows are 40 high but advance by 39, so neighbours overlap by one point. Changing one
            // number without the other would open a gap or hide more of a row.
            auto row = std::make_shared<UpcomingShowsView>(platform::Rect{8, y, D - 16, 40},
                                                           reminderDictionaryFor(airing, mChannelName_, firstHost));
            row->build();
            mDetailView_->addSubview(row);
            y += 39;
        }
    }
    mDetailView_->setContentSize({D, y + 8});
}

void ProgramGuideViewController::loadSimpleProductForDict(const Value& product) { SimpleProduct(product).open(); }

// Does nothing while the overlay is up, so the channel cannot be changed from here during a day
// request.
void ProgramGuideViewController::channelButtonPressed() {
    if (!mBackgroundView_->isHidden()) return;
    // A fresh menu on each opening, so its reminders and switches reflect what is scheduled at
    // that moment.
    mProgramGuideChannelMenuViewController_ = std::make_shared<ProgramGuideChannelMenuViewController>(mChannelName_ == "KVT" ? 0 : 1);
    mProgramGuideChannelMenuViewController_->setDelegate(weakSelf<ProgramGuideChannelMenuViewControllerDelegate>());
    mChannelPopoverController_ = std::make_shared<platform::PopoverController>(
        platform::NavigationController::withRoot(mProgramGuideChannelMenuViewController_));
    mChannelPopoverController_->setPopoverContentSize({350, 380});
    mChannelPopoverController_->setDelegate(weakSelf<platform::PopoverControllerDelegate>());
    // The anchor reaches down to -336 + 380 = 44, the lower edge of the navigation bar. If the
    // content height changes, the offset has to change with it.
    mChannelPopoverController_->presentFromRect({view()->frame().width - 240, -336, 350, 380}, view(), kArrowUp, true);
}

// Ends the channel menu in two cases: with a row when a channel was tapped, and with -1 when the
// popover was dismissed without a choice. Both apply the reminder switches; only the first loads a
// new day.
void ProgramGuideViewController::didSelectChannel(long row) {
    if (row >= 0) {
        // Row 0 is channel "1"; any other row is channel "4". Number and name must change
        // together, since the number goes into the URLs and the name into the title and the
        // reminders.
        mChannel_ = row == 0 ? "1" : "4";
        mChannelName_ = row == 0 ? "KVT" : "KVT2";
        mTitleLabel_->setText("Watch / Program Guide / " + mChannelName_);
        requestDay(0.5);
    }
    // Reminders switched off in the menu go, found by their identity.
    if (mProgramGuideChannelMenuViewController_) {
        bool kept = true;
        for (const auto& off : mProgramGuideChannelMenuViewController_->switchedOff()) {
            // The cancel call stands left of the &&, so it runs for every reminder even after an
            // earlier one has failed. The other way round, the first failure would skip the rest.
            kept = LocalNotificationManager::cancelLocalNotification(off.userInfo) && kept;
            for (const auto& r : upcomingRows()) r->notificationsChanged();
        }
        // Failures are gathered into a single alert after the loop, not one per reminder.
        if (!kept) LocalNotificationManager::showNotKeptAlert();
    }
    // The member is emptied before dismiss runs, so code reached during the dismissal no longer
    // finds a stored popover.
    if (auto popover = std::move(mChannelPopoverController_)) popover->dismiss(true);
    // Released only now, because the loop above still needed its switches.
    mProgramGuideChannelMenuViewController_.reset();
}

// Opens the day picker, and like the channel button ignores presses while the overlay is up.
void ProgramGuideViewController::dateButtonPressed() {
    if (!mBackgroundView_->isHidden()) return;
    // Rebuilt on each opening, because the range is counted from the current day.
    mDatesData_ = pickerDays(platform::RunLoop::main().wallNow());
    auto holder = std::make_shared<platform::ViewController>();
    holder->setView(std::make_shared<platform::View>(platform::Rect{0, 0, 250, 252}));
    picker_ = std::make_shared<platform::PickerView>(platform::Rect{0, 0, 250, 252});
    picker_->setDataSource(weakSelf<platform::PickerViewDataSource>());
    picker_->setDelegate(weakSelf<platform::PickerViewDelegate>());
    picker_->setShowsSelectionIndicator(true);
    picker_->selectRow(mDateIndex_);
    // Starts equal to the day in use, so closing the picker without turning it requests nothing.
    mSelectedDateIndex_ = mDateIndex_;
    holder->view()->addSubview(picker_);
    mDatePopoverController_ = std::make_shared<platform::PopoverController>(platform::NavigationController::withRoot(holder));
    mDatePopoverController_->setPopoverContentSize({250, 252});
    mDatePopoverController_->setDelegate(weakSelf<platform::PopoverControllerDelegate>());
    // The same rule as for the channel menu: -208 + 252 = 44, the lower edge of the bar.
    mDatePopoverController_->presentFromRect({view()->frame().width - 370, -208, 250, 252}, view(), kArrowUp, true);
}

// Today is recognised by comparing the formatted texts, so the time of day plays no part. A row
// outside the list, such as after the days were cleared, gives an empty title.
std::string ProgramGuideViewController::titleForRow(platform::PickerView&, long row, long) {
    if (row < 0 || static_cast<std::size_t>(row) >= mDatesData_.size()) return "";
    const std::string t = Helpers::stringFromDate(mDatesData_[static_cast<std::size_t>(row)], "MMMM d, yyyy");
    return t == Helpers::stringFromDate(platform::RunLoop::main().wallNow(), "MMMM d, yyyy") ? t + " (Today)" : t;
}

// Tells the two popovers apart by address. The picked day takes effect here, on dismissal, so
// turning the wheel past several days costs one request at most.
void ProgramGuideViewController::popoverControllerDidDismissPopover(platform::PopoverController& popover) {
    if (mDatePopoverController_ && &popover == mDatePopoverController_.get()) {
        // Moving from index 6 to 8 makes mDate_ two days after the day the picker was opened. The
        // cast turns a negative index into a huge number, so the one comparison rejects both ends.
        if (mSelectedDateIndex_ != mDateIndex_ && static_cast<std::size_t>(mSelectedDateIndex_) < mDatesData_.size()) {
            mDate_ = mDatesData_[static_cast<std::size_t>(mSelectedDateIndex_)];
            mDateIndex_ = mSelectedDateIndex_;
            showDay();
            requestDay(0.5);
        }
        // The days and the picker are needed only while the popover is open; the next opening
        // makes new ones.
        mDatesData_.clear();
        mDatePopoverController_.reset();
        picker_.reset();
        return;
    }
    didSelectChannel(-1);
}

// Lays the guide out again for the screen's new bounds. The list pane is sized before the reload
// because cellForRow takes its card and title widths from it.
void ProgramGuideViewController::handleRotation() {
    view()->setFrame(platform::Device::current().screenBounds());
    const double W = view()->frame().width, H = view()->frame().height;
    mDateView_->setFrame({0, 44, 384, H - 44});
    if (mTableView_) mTableView_->setFrame(mDateView_->bounds());
    mNavigationBar_->setFrame({0, 0, W, 44});
    // The button group keeps its width and is only moved back to the right edge.
    const double rw = mRightBarButtonView_->frame().width;
    mRightBarButtonView_->setFrame({W - rw, 0, rw, 44});
    if (mTableView_) mTableView_->reloadData();
    // Colours the selected row again after the reload and sends a new detail request, which also
    // makes an earlier one out of date.
    selectShow(mSelectedRow_);
}
