#pragma once

#include <memory>
#include <numbers>

#include "Platform/UI/TableView.h"

// A table that scrolls sideways: given a data source of its own, it turns a
// quarter turn counter-clockwise, answers as its own data source by passing
// every call on to that source, and turns each cell's content a quarter turn back.
class HorizontalTableView : public platform::TableView, public platform::TableViewDataSource {
public:
    using platform::TableView::TableView;

    static constexpr double kQuarterTurn = std::numbers::pi / 2;

    void setTableViewDataSource(std::weak_ptr<platform::TableViewDataSource> source);
    std::shared_ptr<platform::TableViewDataSource> tableViewDataSource() const { return source_.lock(); }

    long numberOfSections(platform::TableView&) override;
    long numberOfRows(platform::TableView&, long section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<std::string> titleForHeader(platform::TableView&, long section) override;
    std::optional<std::string> titleForFooter(platform::TableView&, long section) override;
    std::vector<std::string> sectionIndexTitles(platform::TableView&) override;
    long sectionForSectionIndexTitle(platform::TableView&, const std::string& title, long index) override;
    bool canEditRow(platform::TableView&, const platform::IndexPath&) override;

    std::string className() const override { return "HorizontalTableView"; }

private:
    std::weak_ptr<platform::TableViewDataSource> source_;
};
