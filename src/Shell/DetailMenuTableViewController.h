#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/TableView.h"
#include "Platform/UI/ViewController.h"
#include "Shell/DDCategory.h"
#include "Shell/MenuCloseDelegate.h"

// One of the flat side-menu tabs ("Watch", "Arcade", "Community", "Blogs",
// "Help"): the links of the top-level entry of that name in the held
// navigation answer, read once when the view loads.
class DetailMenuTableViewController : public platform::ViewController,
                                      public platform::TableViewDataSource,
                                      public platform::TableViewDelegate {
public:
    DetailMenuTableViewController() = default;

    void loadView() override;
    void viewDidLoad() override;
    void initializeData();

    long numberOfRows(platform::TableView&, long section) override;
    double heightForRow(platform::TableView&, const platform::IndexPath&) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

    void styleTableView();
    void hideMenu();
    // The row's tag (its label when it has none, spaces kept) to the
    // collector and the data layer.
    void fireCoreMetrics(const std::shared_ptr<DDCategory>& row);

    // The rows, numbered (the screen dump).
    std::string screenNameForDump() const override;

    void setDelegate(std::weak_ptr<MenuCloseDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<MenuCloseDelegate> delegate() const { return delegate_.lock(); }
    const std::string& type() const { return type_; }
    void setType(std::string type) { type_ = std::move(type); }
    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    const std::vector<std::shared_ptr<DDCategory>>& mTableData() const { return mTableData_; }

private:
    std::weak_ptr<MenuCloseDelegate> delegate_;
    std::string type_;
    std::shared_ptr<platform::TableView> tableView_;
    std::vector<std::shared_ptr<DDCategory>> mTableData_;
};
