/*
 * Relays the table's data source calls to a source it holds only weakly. Each call locks that
 * source afresh, so one that has been destroyed leads to an empty or default answer instead of a
 * dangling access. setTableViewDataSource has to come first, with a live source, since it turns
 * the table and installs it as its own data source.
 */
#include "Foundation/HorizontalTableView.h"

void HorizontalTableView::setTableViewDataSource(std::weak_ptr<platform::TableViewDataSource> source) {
    source_ = std::move(source);
    // An expired source is still stored, but the rotation and data source stay as an earlier call
    // left them.
    if (source_.expired()) return;
    setRotation(-kQuarterTurn);
    // shared_from_this needs the table to be owned by a shared_ptr already, so this cannot run
    // from a constructor.
    setDataSource(std::static_pointer_cast<HorizontalTableView>(shared_from_this()));
}

long HorizontalTableView::numberOfSections(platform::TableView& table) {
    auto source = source_.lock();
    return source ? source->numberOfSections(table) : 0;
}

long HorizontalTableView::numberOfRows(platform::TableView& table, long section) {
    auto source = source_.lock();
    return source ? source->numberOfRows(table, section) : 0;
}

std::shared_ptr<platform::TableViewCell> HorizontalTableView::cellForRow(platform::TableView& table,
                                                                         const platform::IndexPath& indexPath) {
    auto source = source_.lock();
    auto cell = source ? source->cellForRow(table, indexPath) : nullptr;
    if (cell && cell->contentView()) cell->contentView()->setRotation(kQuarterTurn);
    return cell;
}

std::optional<std::string> HorizontalTableView::titleForHeader(platform::TableView& table, long section) {
    auto source = source_.lock();
    return source ? source->titleForHeader(table, section) : std::nullopt;
}

std::optional<std::string> HorizontalTableView::titleForFooter(platform::TableView& table, long section) {
    auto source = source_.lock();
    return source ? source->titleForFooter(table, section) : std::nullopt;
}

std::vector<std::string> HorizontalTableView::sectionIndexTitles(platform::TableView& table) {
    auto source = source_.lock();
    return source ? source->sectionIndexTitles(table) : std::vector<std::string>{};
}

long HorizontalTableView::sectionForSectionIndexTitle(platform::TableView& table, const std::string& title,
                                                      long index) {
    auto source = source_.lock();
    // Without a source the index doubles as the section number: 2 gives 2.
    return source ? source->sectionForSectionIndexTitle(table, title, index) : index;
}

bool HorizontalTableView::canEditRow(platform::TableView& table, const platform::IndexPath& indexPath) {
    auto source = source_.lock();
    return source && source->canEditRow(table, indexPath);
}
