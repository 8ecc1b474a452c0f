/*
 * Declares a screen that is its own table's data source and delegate, answering both from one
 * vector of name and value pairs.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/TableView.h"
#include "Shell/RootViewController.h"

// The parsed server settings, one row per value, for the debug panel.
class SettingsTableViewController : public RootViewController,
                                    public platform::TableViewDataSource,
                                    public platform::TableViewDelegate {
public:
    // Both texts are ready for display: the name goes to the cell's main label, the link, which
    // holds the value, to its detail label.
    struct Row {
        std::string name;
        std::string link;
    };

    SettingsTableViewController() = default;

    void viewDidLoad() override;
    // Rebuilds the rows from the current settings without reloading the table.
    void populateData();
    long numberOfRows(platform::TableView&, long section) override;
    double heightForRow(platform::TableView&, const platform::IndexPath&) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;

    const std::vector<Row>& mTableData() const { return mTableData_; }
    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }

private:
    std::vector<Row> mTableData_;
    std::shared_ptr<platform::TableView> tableView_;
};
