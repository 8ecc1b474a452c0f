#pragma once

#include <memory>
#include <string>

#include "Platform/Core/Value.h"
#include "Platform/UI/TableView.h"

class WatchPageChannelMenuViewControllerDelegate {
public:
    virtual ~WatchPageChannelMenuViewControllerDelegate() = default;
    // A live channel row was picked ("KVT" or "KVT2").
    virtual void shouldSelectChannelNamed(const std::optional<std::string>& name) = 0;
    // A department row was picked: its title and navigation value.
    virtual void shouldSelectStoreNamed(const std::string& title, const std::string& nav) = 0;
};

// The CHANNEL menu: "Live TV" (both channels) and "Departments" (the shop's
// departments of the side menu). It only reports the pick.
class WatchPageChannelMenuViewController : public platform::TableViewController {
public:
    WatchPageChannelMenuViewController() : TableViewController(platform::TableView::Style::Plain) {}

    void setDelegate(std::weak_ptr<WatchPageChannelMenuViewControllerDelegate> d) { delegate_ = std::move(d); }
    const platform::Value& mLiveArray() const { return mLiveArray_; }
    const platform::Value& mDepartmentsArray() const { return mDepartmentsArray_; }

    // A department row's title and navigation value: the side menu's "Name" and "Link".
    static std::string departmentTitle(const platform::Value& entry);
    static std::string departmentNav(const platform::Value& entry);

    void viewDidLoad() override;
    long numberOfSections(platform::TableView&) override { return 2; }
    long numberOfRows(platform::TableView&, long section) override;
    double heightForHeader(platform::TableView&, long) override { return 30; }
    std::shared_ptr<platform::View> viewForHeader(platform::TableView&, long section) override;
    double heightForRow(platform::TableView&, const platform::IndexPath&) override { return 44; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

private:
    std::weak_ptr<WatchPageChannelMenuViewControllerDelegate> delegate_;
    platform::Value mLiveArray_;
    platform::Value mDepartmentsArray_;
};
