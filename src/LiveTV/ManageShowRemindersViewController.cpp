/*
 * Shows a snapshot of the scheduled reminders and lets each switch cancel or reschedule its own.
 * viewDidLoad copies the store's list into entries, cellForRow draws them into reused cells, and a
 * switch calls switchChanged with its row. Entries stay in the list when switched off, so row
 * numbers remain valid and the kept notification can be scheduled again. When the store refuses a
 * change, the entry and the visible switch go back together.
 */
#include "LiveTV/ManageShowRemindersViewController.h"

#include <chrono>

#include "Foundation/Helpers.h"
#include "Foundation/KVTImageView.h"
#include "LiveTV/LiveTVColors.h"
#include "LiveTV/LocalNotificationManager.h"
#include "Platform/Core/Numbers.h"
#include "Platform/UI/LocalNotificationStore.h"

using platform::Value;

namespace {
// Tags by which cellForRow finds the subviews of a reused cell again. Each must stay tied to one
// kind of view, because the lookups cast to that type without checking.
constexpr long kImageTag = 1, kTitleTag = 2, kDetailTag = 3, kSwitchTag = 4;
} // namespace

// The frame is only stored here; loadView builds the view from it later, so it has to be set
// before the view is first loaded.
std::shared_ptr<ManageShowRemindersViewController> ManageShowRemindersViewController::initWithFrame(platform::Rect frame) {
    auto screen = std::make_shared<ManageShowRemindersViewController>();
    screen->mFrame_ = frame;
    return screen;
}

std::string ManageShowRemindersViewController::detailText(const Value& info) {
    Value start = info.objectOrNilForKey("StartTime");
    std::string day;
    // A missing or unusable start leaves the day empty, and the range and channel are still shown.
    if (auto date = start.isNumber() ? platform::dateFromEpochSeconds(start.doubleValue()) : std::nullopt)
        day = Helpers::stringFromDate(*date, "EEE MMM d");
    return day + ", " + LocalNotificationManager::displayRange(info.objectOrNilForKey("Range").stringValue().value_or("")) +
           " on " + info.objectOrNilForKey("ChannelName").stringValue().value_or("");
}

void ManageShowRemindersViewController::loadView() { setView(std::make_shared<platform::View>(mFrame_)); }

void ManageShowRemindersViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    setScreenName("iPhone:ManageShowRemindersViewController");
    auto v = view();
    v->setBackgroundColor(livetv::kSystemLightGray);
    // The copy is taken before the table gets its data source, so the row count is already right
    // when the table first asks. Entries start enabled because they come from the list of
    // scheduled reminders.
    for (const auto& n : platform::LocalNotificationStore::shared().scheduled()) mLocalNotifications_.push_back({n, true});
    const double W = v->frame().width, H = v->frame().height;
    auto header = std::make_shared<platform::View>(platform::Rect{0, 0, W, 30});
    header->setBackgroundColor(platform::Color::rgba(0.85, 0.85, 0.85));
    auto title = std::make_shared<platform::Label>(platform::Rect{10, 0, W, 30});
    title->setBackgroundColor(platform::Color::clear());
    title->setFont(platform::Font::systemFont(15));
    title->setText("My Show Reminders");
    header->addSubview(title);
    v->addSubview(header);
    mTableView_ = std::make_shared<platform::TableView>(platform::Rect{0, 30, W, H - 30});
    mTableView_->setDataSource(weakSelf<platform::TableViewDataSource>());
    mTableView_->setDelegate(weakSelf<platform::TableViewDelegate>());
    mTableView_->setSeparatorInset({});
    v->addSubview(mTableView_);
}

std::shared_ptr<platform::TableViewCell> ManageShowRemindersViewController::cellForRow(platform::TableView& table,
                                                                                       const platform::IndexPath& ip) {
    const double W = view()->frame().width;
    auto cell = table.dequeueReusableCell("Cell");
    // Subviews are built once per cell. Whatever depends on the row is set after this block, for
    // new and reused cells alike; otherwise a reused cell would still show an earlier row.
    if (!cell) {
        cell = std::make_shared<platform::TableViewCell>(platform::TableViewCell::Style::Default, "Cell");
        cell->setSelectionStyle(platform::TableViewCell::SelectionStyle::None);
        auto content = cell->contentView();
        auto image = std::make_shared<KVTImageView>(platform::Rect{4, 4, 52, 52});
        image->setTag(kImageTag);
        content->addSubview(image);
        auto title = std::make_shared<platform::Label>(platform::Rect{66, 3, W - 132, 34});
        title->setTag(kTitleTag);
        title->setNumberOfLines(2);
        title->setFont(platform::Font::systemFont(14));
        title->setTextColor(platform::Color::rgba(0.2, 0.2, 0.2));
        title->setBackgroundColor(platform::Color::clear());
        content->addSubview(title);
        auto detail = std::make_shared<platform::Label>(platform::Rect{66, 37, W - 132, 20});
        detail->setTag(kDetailTag);
        detail->setFont(platform::Font::systemFont(12));
        detail->setTextColor(platform::Color::rgba(0, 0.4667, 0.7843));
        detail->setBackgroundColor(platform::Color::clear());
        content->addSubview(detail);
        auto toggle = std::make_shared<platform::Switch>(platform::Rect{W - 60, 15, 50, 30});
        toggle->setTag(kSwitchTag);
        content->addSubview(toggle);
    }
    const auto row = static_cast<std::size_t>(ip.row);
    // The row needs no range check here, because numberOfRows takes its count from this same list
    // and the list does not shrink.
    const Value& info = mLocalNotifications_[row].notification.userInfo;
    auto content = cell->contentView();
    std::static_pointer_cast<KVTImageView>(content->viewWithTag(kImageTag))
        ->setImageNamed(info.objectOrNilForKey("HostImageName").stringValue().value_or(""));
    const std::string title = info.objectOrNilForKey("Title").stringValue().value_or(""), detail = detailText(info);
    std::static_pointer_cast<platform::Label>(content->viewWithTag(kTitleTag))->setText(title);
    std::static_pointer_cast<platform::Label>(content->viewWithTag(kDetailTag))->setText(detail);
    auto toggle = std::static_pointer_cast<platform::Switch>(content->viewWithTag(kSwitchTag));
    toggle->setAccessibilityLabel("Remind me: " + title + " " + detail);
    toggle->setOn(mLocalNotifications_[row].enabled);
    // A reused cell's switch acts for the row it shows now.
    toggle->removeAllActions();
    // The screen is held weakly, since a strong pointer would let a switch inside the screen's own
    // table keep the screen alive. The row is captured by value and becomes the index that
    // switchChanged uses.
    std::weak_ptr<ManageShowRemindersViewController> weak = self<ManageShowRemindersViewController>();
    toggle->addAction(platform::ControlEvent::ValueChanged, [weak, row](platform::Control& c) {
        if (auto screen = weak.lock()) screen->switchChanged(row, static_cast<platform::Switch&>(c).isOn());
    });
    return cell;
}

void ManageShowRemindersViewController::switchChanged(std::size_t row, bool on) {
    if (row >= mLocalNotifications_.size()) return;
    auto& entry = mLocalNotifications_[row];
    entry.enabled = on;
    auto& store = platform::LocalNotificationStore::shared();
    // Puts the entry and the switch into one state. The entry is set even when the table has no
    // cell for the row, so cellForRow draws the right state once the row is shown again.
    auto showSwitch = [&](bool state) {
        entry.enabled = state;
        if (auto cell = mTableView_->cellForRow({0, static_cast<long>(row)}))
            std::static_pointer_cast<platform::Switch>(cell->contentView()->viewWithTag(kSwitchTag))->setOn(state);
    };
    if (!on) {
        if (!store.cancel(entry.notification)) {
            showSwitch(true);
            LocalNotificationManager::showNotKeptAlert();
        }
        return;
    }
    // A reminder whose show has started is not scheduled again.
    const double now = std::chrono::duration<double>(platform::RunLoop::main().wallNow().time_since_epoch()).count();
    // Both times are in seconds. A fire date equal to now already counts as started, and a
    // notification without a fire date passes on to be scheduled.
    if (entry.notification.fireDate && *entry.notification.fireDate <= now) {
        showSwitch(false);
        return;
    }
    if (!store.schedule(entry.notification)) {
        showSwitch(false);
        LocalNotificationManager::showNotKeptAlert();
    }
}
