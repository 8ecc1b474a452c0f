/*
 * Declares a table screen that is its own data source and delegate: the row count and the cells
 * come from one list of entries filled when the view loads. A switch reports back through
 * switchChanged, which updates both the entry and the notification store.
 */
#pragma once

#include <memory>
#include <vector>

#include "Platform/Core/Geometry.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/TableView.h"
#include "Shell/RootViewController.h"

// The list of the shopper's show reminders, each with a switch. The list is
// taken when the view loads; a switch schedules or cancels its reminder again.
class ManageShowRemindersViewController : public RootViewController,
                                          public platform::TableViewDataSource,
                                          public platform::TableViewDelegate {
public:
    static std::shared_ptr<ManageShowRemindersViewController> initWithFrame(platform::Rect frame);
    platform::Rect mFrame() const { return mFrame_; }

    void loadView() override;
    void viewDidLoad() override;
    long numberOfRows(platform::TableView&, long) override { return static_cast<long>(mLocalNotifications_.size()); }
    double heightForRow(platform::TableView&, const platform::IndexPath&) override { return 60; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& ip) override { table.deselectRow(ip, false); }
    void switchChanged(std::size_t row, bool on);

    // Keeps the whole notification and not just its identity, so that a cancelled reminder can be
    // scheduled again unchanged. The flag is the state the row's switch shows.
    struct Entry {
        platform::LocalNotification notification;
        bool enabled = true;
    };
    const std::vector<Entry>& mLocalNotifications() const { return mLocalNotifications_; }
    std::shared_ptr<platform::TableView> mTableView() const { return mTableView_; }

    // "Tue Dec 15, 9 - 10 PM on KVT".
    static std::string detailText(const platform::Value& info);

private:
    platform::Rect mFrame_;
    std::shared_ptr<platform::TableView> mTableView_;
    // The row number is the index into this list, so removing or reordering entries would make the
    // switches of cells already drawn act on the wrong reminder.
    std::vector<Entry> mLocalNotifications_;
};
