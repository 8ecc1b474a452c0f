/*
 * Builds the parts of a show's detail page: a row of product cards, a line for an upcoming airing
 * with a reminder switch, and the dictionary that describes a reminder. An airing line reads its
 * text from such a dictionary and hands the same dictionary to LocalNotificationManager to look
 * up, schedule or cancel the reminder. Flipping the switch runs through switchShowReminder, whose
 * answer is the position the switch must end in. Taps on cards go to a weakly held delegate.
 */
#include "LiveTV/ShowDetailViews.h"

#include <chrono>

#include "Foundation/Helpers.h"
#include "Foundation/KVTImageView.h"
#include "Foundation/SmallViews.h"
#include "LiveTV/LiveTVColors.h"
#include "LiveTV/LocalNotificationManager.h"
#include "LiveTV/SimpleProduct.h"
#include "LiveTV/WatchPageProgramGuideViewController.h"
#include "Platform/Core/Numbers.h"
#include "Platform/UI/Alerts.h"
#include "Platform/UI/SystemServices.h"

using platform::Value;

namespace {

// Gives no value when the text does not parse, so callers can leave the key out; a stored 0 would
// read as the epoch itself. A date 90 seconds after the epoch gives 90.0.
std::optional<double> secondsOf(const Value& text) {
    auto date = Helpers::dateFromString(text.stringValue().value_or(""));
    if (!date) return std::nullopt;
    return std::chrono::duration<double>(date->time_since_epoch()).count();
}
} // namespace

// Keys without a usable value are left out, not stored as null or zero, so readers must test for
// them, as build() does with StartTime.
Value reminderDictionaryFor(const Value& airing, const std::string& channelName, const Value& firstHost) {
    Value d = Value::dictionary();
    d.setObject("ChannelName", channelName);
    d.setObject("LiveVideoURL", "LiveVideoURL");
    if (auto s = secondsOf(airing.objectOrNilForKey("StartTime"))) d.setObject("StartTime", *s);
    if (auto e = secondsOf(airing.objectOrNilForKey("EndTime"))) d.setObject("EndTime", *e);
    if (auto r = SimpleProduct::textOf(airing.objectOrNilForKey("Range"))) d.setObject("Range", *r);
    if (auto t = SimpleProduct::textOf(airing.objectOrNilForKey("Title"))) d.setObject("Title", *t);
    if (firstHost.isDictionary()) {
        if (auto n = firstHost.objectOrNilForKey("Name").stringOrNil()) d.setObject("HostName", *n);
        // The path is only tested for presence; the stored name is worked out by hostImageName
        // from the whole host entry.
        if (SimpleProduct::textOf(firstHost.objectOrNilForKey("ThumbnailPath")))
            d.setObject("HostImageName", watchguide::hostImageName(firstHost));
    }
    return d;
}

// The list is moved into mProductList_, so the body must read the member; the parameter no longer
// holds the products.
ProgramGuideCarouselView::ProgramGuideCarouselView(platform::Rect frame, const std::string& title, std::vector<Value> list)
    : View(frame), mProductList_(std::move(list)), title_(title) {
    const double W = frame.width, H = frame.height;
    setBackgroundColor(livetv::kHeaderGrey);
    auto label = std::make_shared<platform::Label>(platform::Rect{0, 0, W, 40});
    label->setText(title);
    label->setTextColor(livetv::kDarkGrey);
    label->setFont(platform::Font::boldSystemFont(14));
    label->setBackgroundColor(platform::Color::clear());
    addSubview(label);
    // S is the height below the title and c the card width. With H = 300, S is 260 and c is 200:
    // the image ends at 180, the name at 216, the price at 234 and the rating at 252, inside the
    // 260 high card.
    const double S = H - 40, c = S - 60;
    scroll_ = std::make_shared<platform::ScrollView>(platform::Rect{0, 40, W, S});
    scroll_->setBackgroundColor(livetv::kHeaderGrey);
    addSubview(scroll_);
    double x = 0;
    for (std::size_t i = 0; i < mProductList_.size(); ++i) {
        SimpleProduct p(mProductList_[i]);
        auto card = std::make_shared<platform::View>(platform::Rect{x, 0, c, S});
        card->setTag(4096 + static_cast<long>(i));
        card->setBackgroundColor(platform::Color::white());
        card->setCornerRadius(9);
        card->setClipsToBounds(true);
        card->setAccessibilityLabel(p.displayName());
        // weak_from_this() is still empty inside a constructor, so the handler captures the raw
        // pointer. The cards belong to this view's scroll view and must not be kept beyond the
        // view's life.
        ProgramGuideCarouselView* self = this;
        card->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>(
            [self, i](platform::GestureRecognizer&) { self->productTapped(i); }));
        scroll_->addSubview(card);
        auto image = std::make_shared<KVTImageView>(platform::Rect{20, 20, c - 40, c - 40});
        card->addSubview(image);
        image->setImageWithUrl(p.imageURL("pd300"));
        auto name = std::make_shared<VerticallyAlignedLabel>(platform::Rect{20, c - 20, c - 40, 36});
        name->setNumberOfLines(2);
        name->setFont(platform::Font::systemFont(14));
        name->setTextColor(livetv::kSystemDarkGray);
        name->setText(p.displayName());
        card->addSubview(name);
        auto price = std::make_shared<platform::Label>(platform::Rect{20, c + 16, c - 40, 18});
        price->setFont(platform::Font::boldSystemFont(14));
        price->setTextColor(livetv::kSystemDarkGray);
        price->setText(p.plainPrice());
        card->addSubview(price);
        // A product without a rating gets neither stars nor review count; the card keeps its size
        // and the strip stays blank.
        if (p.rating() > 0) {
            auto stars = std::make_shared<RatingView>(platform::Rect{20, c + 34, 70, 18});
            stars->setRating(static_cast<float>(p.rating()));
            card->addSubview(stars);
            auto count = std::make_shared<platform::Label>(platform::Rect{90, c + 34, 50, 18});
            count->setFont(platform::Font::systemFont(14));
            count->setTextColor(livetv::kSystemDarkGray);
            count->setText(p.reviewCountText());
            card->addSubview(count);
        }
        x += c + 8;
    }
    // With c = 200, three cards start at 0, 208 and 416 and x ends at 624, including the gap after
    // the last card. An empty list gives width 0.
    scroll_->setContentSize({x, S});
}

// Passes on the original entry, not the SimpleProduct made for the card. An index past the end, or
// a delegate that is gone, makes the tap do nothing.
void ProgramGuideCarouselView::productTapped(std::size_t index) {
    if (index >= mProductList_.size()) return;
    if (auto d = delegate_.lock()) d->loadSimpleProductForDict(mProductList_[index]);
}

// Only stores the dictionary. The subviews wait for build(), because its weak_from_this() needs a
// shared_ptr that already owns the row.
UpcomingShowsView::UpcomingShowsView(platform::Rect frame, Value dictionary) : View(frame), mDictionary_(std::move(dictionary)) {}

// A start on Tuesday 5 March gives "Tue, Mar 5", three spaces and the range. If the seconds cannot
// be turned into a date, the range stands alone.
std::string UpcomingShowsView::returnFormattedDateForPGDetailPage(double startSeconds, const std::string& range) {
    auto date = platform::dateFromEpochSeconds(startSeconds);
    return (date ? Helpers::stringFromDate(*date, "EEE, MMM d") + "   " : std::string()) +
           LocalNotificationManager::displayRange(range);
}

// Call once, after a shared_ptr owns the row; a second call would add another label, line and
// switch on top of the first.
void UpcomingShowsView::build() {
    const double W = frame().width, H = frame().height;
    label_ = std::make_shared<platform::Label>(platform::Rect{0, 0, W, H});
    label_->setBackgroundColor(platform::Color::clear());
    label_->setFont(platform::Font::boldSystemFont(18));
    label_->setTextColor(livetv::kSystemDarkGray);
    Value start = mDictionary_.objectOrNilForKey("StartTime");
    // StartTime is missing when the airing's date did not parse; the line then shows the range
    // without a day.
    label_->setText(start.isNumber() ? returnFormattedDateForPGDetailPage(
                                           start.doubleValue(), mDictionary_.objectOrNilForKey("Range").stringValue().value_or(""))
                                     : LocalNotificationManager::displayRange(
                                           mDictionary_.objectOrNilForKey("Range").stringValue().value_or("")));
    addSubview(label_);
    auto line = std::make_shared<platform::View>(platform::Rect{0, H - 1, W, 1});
    line->setBackgroundColor(platform::Color::rgba(0.95, 0.95, 0.95));
    line->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleRightMargin);
    addSubview(line);
    switch_ = std::make_shared<platform::Switch>(platform::Rect{W - 90, (H - 27) / 2, 94, 27});
    switch_->setTag(1);
    // Named by what it does and for which airing, so a person or a script can tap it by name.
    switch_->setAccessibilityLabel("Remind me: " + label_->text());
    switch_->setAutoresizingMask(platform::Autoresizing::FlexibleLeftMargin);
    // Set before the handler is attached, so showing the stored state cannot run switchChanged.
    switch_->setOn(LocalNotificationManager::showIsScheduled(mDictionary_));
    // The row owns the switch and the switch owns the handler, so a strong pointer here would keep
    // the row alive for good.
    std::weak_ptr<View> weak = weak_from_this();
    switch_->addAction(platform::ControlEvent::ValueChanged, [weak](platform::Control& c) {
        if (auto self = std::static_pointer_cast<UpcomingShowsView>(weak.lock()))
            self->switchChanged(static_cast<platform::Switch&>(c).isOn());
    });
    // Added after the label, which covers the whole row, so the switch lies above it.
    addSubview(switch_);
}

// Returns the position the switch should show, not success: a failed cancellation returns true
// because the reminder still stands.
bool switchShowReminder(const Value& reminder, bool on) {
    if (!on) {
        if (LocalNotificationManager::cancelLocalNotification(reminder)) return false;
        LocalNotificationManager::showNotKeptAlert();
        return true;
    }
    // Checked before scheduling, so a clash leaves the existing reminder as it is and adds
    // nothing.
    if (LocalNotificationManager::showIsScheduledOnAnotherChannel(reminder)) {
        auto alert = std::make_shared<platform::AlertView>(
            "Alert!", "You have a show scheduled on another channel at this time slot already.",
            std::weak_ptr<platform::AlertViewDelegate>(), "Ok");
        alert->show();
        return false;
    }
    // Without a start time or a channel nothing is scheduled, and the switch says so.
    if (LocalNotificationManager::scheduleLocalNotification(reminder)) return true;
    // A reminder without identity just falls back to off; the alert is for one that could be
    // identified but was not scheduled.
    if (LocalNotificationManager::hasIdentity(reminder)) LocalNotificationManager::showNotKeptAlert();
    return false;
}

// Moves the switch only when the outcome differs from the request: turned on during a clash, stays
// is false and the switch goes back to off.
void UpcomingShowsView::switchChanged(bool on) {
    const bool stays = switchShowReminder(mDictionary_, on);
    if (stays != on) switch_->setOn(stays);
}

// Reads the state afresh from the manager, so changes made elsewhere show up here. Before build()
// there is no switch and nothing happens.
void UpcomingShowsView::notificationsChanged() {
    if (switch_) switch_->setOn(LocalNotificationManager::showIsScheduled(mDictionary_));
}

// Reachability is read when the alert is made, not when the request failed, and any failure while
// a network is reachable is worded as a timeout. The device name appears only in the offline text.
void showGuideFailureAlert(const std::string& deviceName) {
    const bool offline = platform::Reachability::status() == platform::NetworkStatus::NotReachable;
    auto alert = std::make_shared<platform::AlertView>(
        offline ? "Connection Error!" : "Connection Timeout!",
        offline ? "KVT " + deviceName +
                      " application requires an active internet connection.  Please check your network settings and try "
                      "launching the app again."
                : std::string("The network request timed out.  Please try again."),
        std::weak_ptr<platform::AlertViewDelegate>(), "OK");
    alert->show();
}
