/*
 * Declares a grouped table with ready-made cells, the controller that feeds it, and the one-row
 * page with a server's details. The list controller acts as data source and delegate of its table
 * and hands its two name fields to setup for each cell.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/Core/Value.h"
#include "Platform/UI/TableView.h"

// The environment list's table: the current environment alone in section 0,
// the five others in section 1.
class EnvironmentTableView : public platform::TableView {
public:
    explicit EnvironmentTableView(platform::Rect frame);
    // The same row gets the same cell object back, so a later call also changes the text of a cell
    // handed out earlier.
    std::shared_ptr<platform::TableViewCell> setup(const platform::IndexPath& ip,
                                                   const std::vector<std::string>& availableServer,
                                                   const std::string& selectedServer);

    // Made in the constructor and dereferenced by setup without a check, so it must not be set to
    // null.
    std::shared_ptr<platform::TableViewCell> selectedEnvironmentLabel;
    // setup reads indexes 0 to 5, so at least six entries have to stay in place.
    std::vector<std::shared_ptr<platform::TableViewCell>> availableEnvironmentLabels; // 1 to 6
};

// Which of the six server environments the app talks to, and the switch to
// another with a tap.
class EnvironmentTableViewController : public platform::TableViewController {
public:
    EnvironmentTableViewController() = default;

    void loadView() override;
    void viewDidLoad() override;
    long numberOfSections(platform::TableView&) override { return 2; }
    long numberOfRows(platform::TableView&, long section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    // The current environment does not react to touch; didSelectRow tests the section again by
    // itself.
    bool shouldHighlightRow(platform::TableView&, const platform::IndexPath& ip) override { return ip.section == 1; }
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;
    void accessoryButtonTapped(platform::TableView&, const platform::IndexPath&) override;
    // Refreshes the two fields only; the table needs a reload afterwards.
    void getServerArray();
    void showDetail(const std::string& name);

    // Null until loadView has run.
    std::shared_ptr<EnvironmentTableView> environmentTableView() const { return environmentTableView_; }
    const std::vector<std::string>& availableServerArray() const { return availableServerArray_; }
    const std::string& selectedServer() const { return selectedServer_; }

private:
    std::shared_ptr<EnvironmentTableView> environmentTableView_;
    std::vector<std::string> availableServerArray_;
    std::string selectedServer_;
};

// The two base URLs of one environment.
class EnvironmentDetailViewController : public platform::TableViewController {
public:
    EnvironmentDetailViewController() = default;

    void viewDidLoad() override;
    long numberOfRows(platform::TableView&, long) override { return 1; }
    // The single row carries all details in one label, so it is much taller than a list row.
    double heightForRow(platform::TableView&, const platform::IndexPath&) override { return 200; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    bool shouldHighlightRow(platform::TableView&, const platform::IndexPath&) override { return false; }
    void getServerDetails();

    const std::string& serverToDisplay() const { return serverToDisplay_; }
    // Has to be called before the view loads. A later change shows only after getServerDetails and
    // a reload.
    void setServerToDisplay(std::string name) { serverToDisplay_ = std::move(name); }
    const platform::Value& serverDetails() const { return serverDetails_; }

private:
    std::string serverToDisplay_;
    platform::Value serverDetails_;
};
