/*
 * Lays out rows in sections, keeps a frame for each row, and has cells made only for rows near the
 * visible bounds. The geometry lives here in rowFrames_ and headerFrames_, while cells_ holds the
 * live cells, the reuse pool, the counts and the selection, and works through hooks such as
 * makeCell, placeCell and cellsInReach. layoutCells rebuilds the geometry and then updates the
 * cells; scrolling only updates the cells against the stored frames. Queries call ensureLoaded
 * first, so the data source is read on first need.
 */
#include "Platform/UI/TableView.h"

#include "Platform/UI/SectionedCells.h"

#include <algorithm>

#include "Platform/Core/Device.h"

namespace platform {

// The 320 by 44 frames are only starting sizes: placeCell later gives the cell and its content
// view the row's own frame.
TableViewCell::TableViewCell(Style style, std::string reuseIdentifier)
    : View(Rect{0, 0, 320, 44}), style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {
    contentView_ = std::make_shared<View>(Rect{0, 0, 320, 44});
    contentView_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    textLabel_ = std::make_shared<Label>(Rect{15, 0, 290, 44});
    imageView_ = std::make_shared<ImageView>();
    if (style != Style::Default) detailTextLabel_ = std::make_shared<Label>(Rect{15, 22, 290, 22});
}

// ---------------------------------------------------------------------------

TableView::TableView(Rect frame, Style style) : ScrollView(frame), style_(style) {
    // Grouped tables leave a gap of 10 after each section unless the delegate or
    // setSectionFooterHeight says otherwise.
    if (style == Style::Grouped) footerHeight_ = 10;
}

// One object serves as both table and scroll delegate, so both links are set together; an expired
// pointer clears the scroll delegate too.
void TableView::setDelegate(std::weak_ptr<TableViewDelegate> d) {
    delegate_ = d;
    setScrollViewDelegate(std::weak_ptr<ScrollViewDelegate>(d.lock()));
}

void TableView::setTableHeaderView(std::shared_ptr<View> v) {
    if (headerView_) headerView_->removeFromSuperview();
    headerView_ = std::move(v);
    if (headerView_) addSubview(headerView_);
    // Positions below the header depend on its height, so the whole table is laid out again;
    // before the first load there are no counts to lay out.
    if (cells_.loaded()) layoutCells();
}

void TableView::setTableFooterView(std::shared_ptr<View> v) {
    if (footerView_) footerView_->removeFromSuperview();
    footerView_ = std::move(v);
    if (footerView_) addSubview(footerView_);
    if (cells_.loaded()) layoutCells();
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& identifier) {
    return cells_.dequeue(identifier);
}

// Unlike the overload without an index path, which may return null, this one throws when no cell
// can be had.
std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& identifier, const IndexPath&) {
    auto cell = dequeueReusableCell(identifier);
    if (!cell)
        throw InternalInconsistencyException("unable to dequeue a cell with identifier " + identifier +
                                             " - must register a nib or a class for the identifier");
    return cell;
}

std::shared_ptr<TableViewCell> TableView::makeCell(const IndexPath& ip) {
    auto ds = dataSource_.lock();
    auto cell = ds ? ds->cellForRow(*this, ip) : nullptr;
    if (!cell)
        throw InternalInconsistencyException("UITableView dataSource must return a cell from cellForRow at " + ip.description());
    // A cell taken from the reuse pool may still carry the control of its former row, so it is set
    // or cleared here for the new one.
    updateEditingControl(cell, ip);
    return cell;
}

void TableView::updateEditingControl(const std::shared_ptr<TableViewCell>& cell, const IndexPath& ip) {
    auto ds = dataSource_.lock();
    auto d = delegate_.lock();
    // The questions run in order: canEditRow is asked only while editing, and the style only for a
    // row that can be edited. Without a delegate the style counts as Delete.
    bool deletes = editing_ && ds && ds->canEditRow(*this, ip) &&
                   (d ? d->editingStyleForRow(*this, ip) : TableViewCellEditingStyle::Delete) ==
                       TableViewCellEditingStyle::Delete;
    if (!deletes) {
        cell->setEditingControl(nullptr);
        return;
    }
    auto control = std::make_shared<Button>(Button::Type::System, Rect{0, 0, 82, cell->frame().height});
    control->setTitle("Delete");
    // The cell owns the button and the button owns the action, so a strong pointer to the cell
    // here would be a cycle that never frees it.
    std::weak_ptr<TableView> weakTable = std::static_pointer_cast<TableView>(shared_from_this());
    std::weak_ptr<TableViewCell> weakCell = cell;
    control->addAction(ControlEvent::TouchUpInside, [weakTable, weakCell](Control&) {
        auto table = weakTable.lock();
        auto row = weakCell.lock();
        // The row is looked up at tap time rather than captured, because batch updates can move
        // the cell to another index path after the button was made.
        auto at = table && row ? table->indexPathForCell(*row) : std::nullopt;
        if (at) table->simulateDeleteRow(*at);
    });
    cell->setEditingControl(control);
}

void TableView::setEditing(bool editing, bool) {
    if (editing == editing_) return;
    editing_ = editing;
    if (!cells_.loaded()) return;
    // Only cells that exist now need changing; those made later get their control in makeCell.
    for (const auto& [ip, cell] : cells_.live()) updateEditingControl(cell, ip);
}

void TableView::ensureLoaded() {
    // Without a data source the table stays unloaded, so one set later is still read at the next
    // query.
    if (!cells_.loaded() && dataSource_.lock()) reloadData();
}

void TableView::reloadData() { cells_.reload(*this); }

std::optional<long> TableView::sectionsFromDataSource() {
    auto ds = dataSource_.lock();
    // No value means there is no data source, which differs from a data source reporting zero
    // sections; a negative count becomes 0.
    if (!ds) return std::nullopt;
    return std::max(0L, ds->numberOfSections(*this));
}

long TableView::itemsFromDataSource(long section) {
    auto ds = dataSource_.lock();
    return ds ? ds->numberOfRows(*this, section) : 0;
}

void TableView::tellDisplay(bool shown, TableViewCell& cell, const IndexPath& ip) {
    auto d = delegate_.lock();
    if (!d) return;
    if (shown) d->willDisplayCell(*this, cell, ip);
    else d->didEndDisplayingCell(*this, cell, ip);
}

long TableView::numberOfSections() {
    ensureLoaded();
    return cells_.sectionCount();
}

long TableView::numberOfRows(long section) {
    ensureLoaded();
    return cells_.itemCount(section);
}

std::shared_ptr<TableViewCell> TableView::cellForRow(const IndexPath& ip) {
    ensureLoaded();
    return cells_.at(ip);
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) {
    ensureLoaded();
    return cells_.indexOf(cell);
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() {
    ensureLoaded();
    return {cells_.displayed().begin(), cells_.displayed().end()};
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() {
    ensureLoaded();
    return cells_.displayedCells();
}

Rect TableView::rectForRow(const IndexPath& ip) {
    ensureLoaded();
    // The frames are sized by the last layoutCells while the counts belong to cells_, so both are
    // checked; an unknown row gives an empty Rect.
    if (!cells_.holds(ip) || ip.section >= static_cast<long>(rowFrames_.size())) return {};
    const auto& frames = rowFrames_[static_cast<std::size_t>(ip.section)];
    return ip.row < static_cast<long>(frames.size()) ? frames[static_cast<std::size_t>(ip.row)] : Rect{};
}

Rect TableView::rectForHeader(long section) {
    ensureLoaded();
    return section >= 0 && section < static_cast<long>(headerFrames_.size()) ? headerFrames_[static_cast<std::size_t>(section)] : Rect{};
}

std::optional<std::string> TableView::headerTitle(long section) {
    auto ds = dataSource_.lock();
    return ds ? ds->titleForHeader(*this, section) : std::nullopt;
}

double TableView::heightOfRow(const IndexPath& ip) {
    auto d = delegate_.lock();
    double h = d ? d->heightForRow(*this, ip) : -1;
    // Zero is a real height and is kept; only a negative answer falls back to rowHeight_.
    return h < 0 ? rowHeight_ : h;
}

// Walks down the table with a running y, giving each header, row and footer its place. With a
// table header 50 high and one titled section of two default rows, the section header lies at 50
// (height 22), the rows at 72 and 116, and the content ends at 160.
void TableView::layoutCells() {
    auto keep = shared_from_this();
    auto d = delegate_.lock();
    auto ds = dataSource_.lock();
    double width = frame().width;
    double y = 0;
    if (headerView_) {
        Rect f = headerView_->frame();
        headerView_->setFrame({0, 0, width, f.height});
        y += f.height;
    }
    rowFrames_.clear();
    // The delegate is asked for header views again below and may return different ones, so the old
    // ones leave the table first.
    for (auto& h : sectionHeaders_)
        if (h) h->removeFromSuperview();
    const long sections = cells_.sectionCount();
    sectionHeaders_.assign(static_cast<std::size_t>(sections), nullptr);
    rowFrames_.resize(static_cast<std::size_t>(sections));
    headerFrames_.assign(static_cast<std::size_t>(sections), Rect{});
    for (long section = 0; section < sections; ++section) {
        std::shared_ptr<View> header = d ? d->viewForHeader(*this, section) : nullptr;
        bool titled = ds && ds->titleForHeader(*this, section).has_value();
        double hh = d ? d->heightForHeader(*this, section) : -1;
        // Without a height from the delegate, a section gets headerHeight_ if it has a header view
        // or a title or the table is grouped, and no space otherwise.
        if (hh < 0) hh = (header || titled || style_ == Style::Grouped) ? headerHeight_ : 0;
        headerFrames_[static_cast<std::size_t>(section)] = {0, y, width, hh};
        if (header) {
            header->setFrame({0, y, width, hh});
            addSubview(header);
            sectionHeaders_[static_cast<std::size_t>(section)] = header;
        }
        y += hh;
        auto& frames = rowFrames_[static_cast<std::size_t>(section)];
        const long rows = cells_.itemCount(section);
        frames.reserve(static_cast<std::size_t>(rows));
        for (long r = 0; r < rows; ++r) {
            // A negative height from the delegate would take rows back up.
            double h = std::max(0.0, heightOfRow({section, r}));
            frames.push_back({0, y, width, h});
            y += h;
        }
        double fh = d ? d->heightForFooter(*this, section) : -1;
        y += fh < 0 ? footerHeight_ : fh;
    }
    if (footerView_) {
        Rect f = footerView_->frame();
        footerView_->setFrame({0, y, width, f.height});
        y += f.height;
    }
    setContentSize({width, y});
    // Comes last because cellsInReach reads the frames filled in above.
    cells_.update(*this);
}

// Collects two sets: near holds rows within the bounds plus a margin, and now holds those that
// overlap the bounds themselves. With bounds from y 100 to 300 and rows of 44 starting at 0, now
// gets rows 2 (88 to 132) to 6 (264 to 308); row 1 ends at 88 and row 7 starts at 308.
void TableView::cellsInReach(std::map<IndexPath, Rect>& near, std::set<IndexPath>& now) {
    const Rect b = bounds();
    // A table without size shows nothing, so it asks for no cells at all.
    if (b.width <= 0 || b.height <= 0) return;
    const Rect reach = sectioned::withMargin(b);
    // Rows stack down the table: the ones meeting a band are a run.
    for (std::size_t s = 0; s < rowFrames_.size(); ++s) {
        const auto& frames = rowFrames_[s];
        // Binary search for the first row that ends below the top of the band. It needs row
        // bottoms that never decrease, which holds because layoutCells clamps heights to zero or
        // more.
        auto first = std::partition_point(frames.begin(), frames.end(), [&](const Rect& f) { return f.y + f.height <= reach.y; });
        for (auto it = first; it != frames.end() && it->y < reach.y + reach.height; ++it) {
            IndexPath ip{static_cast<long>(s), static_cast<long>(it - frames.begin())};
            near[ip] = *it;
            if (it->y + it->height > b.y && it->y < b.y + b.height) now.insert(ip);
        }
    }
}

void TableView::placeCell(TableViewCell& cell, const IndexPath& ip, const Rect& frame) {
    cell.setFrame(frame);
    cell.contentView()->setFrame({0, 0, frame.width, frame.height});
    // The selection is kept by index path, not in the cell, so a reused or newly made cell takes
    // its state from the set each time it is placed.
    cell.setSelected(cells_.selected.count(ip) > 0);
}

void TableView::layoutSubviews() {
    // A new size changes the width of each frame, so the geometry is rebuilt rather than just the
    // cells; this asks the delegate for heights and headers again.
    if (cells_.loaded()) layoutCells();
}

void TableView::didScroll() {
    // Frames do not depend on the offset, so only the cells are updated, and that happens before
    // the base class handles the scroll.
    if (cells_.loaded()) cells_.update(*this);
    ScrollView::didScroll();
}

// ---------------------------------------------------------------------------
// Batch updates

void TableView::beginUpdates() { cells_.beginUpdates(*this); }
void TableView::endUpdates() { cells_.endUpdates(*this); }

void TableView::performBatchUpdates(const std::function<void()>& updates) {
    cells_.batch(*this, [&] {
        // An empty function is allowed and makes a batch without changes.
        if (updates) updates();
    });
}

// Each of these calls passes a pointer to the BatchUpdate list that its index paths or sections
// belong to, and leaves the animation unused.
void TableView::insertRows(const std::vector<IndexPath>& ips, RowAnimation) { cells_.change(*this, &BatchUpdate::inserted, ips); }
void TableView::deleteRows(const std::vector<IndexPath>& ips, RowAnimation) { cells_.change(*this, &BatchUpdate::deleted, ips); }
void TableView::reloadRows(const std::vector<IndexPath>& ips, RowAnimation) { cells_.change(*this, &BatchUpdate::reloaded, ips); }
void TableView::moveRow(const IndexPath& from, const IndexPath& to) { cells_.change(*this, &BatchUpdate::moves, {{from, to}}); }
void TableView::insertSections(const std::vector<long>& s, RowAnimation) { cells_.change(*this, &BatchUpdate::insertedSections, s); }
void TableView::deleteSections(const std::vector<long>& s, RowAnimation) { cells_.change(*this, &BatchUpdate::deletedSections, s); }
void TableView::reloadSections(const std::vector<long>& s, RowAnimation) { cells_.change(*this, &BatchUpdate::reloadedSections, s); }

// ---------------------------------------------------------------------------
// Selection and scrolling

void TableView::selectRow(const std::optional<IndexPath>& ip, bool animated, ScrollPosition position) {
    ensureLoaded();
    if (!ip) {
        // Loops over a copy, because deselectRow erases from the set being walked.
        for (const auto& s : std::set<IndexPath>(cells_.selected)) deselectRow(s, animated);
        return;
    }
    // A row out of sight is selected too; its cell shows it once made.
    if (!cells_.holds(*ip) || !allowsSelection_) return;
    // In single selection the others go first; the requested row is skipped so that its cell is
    // not switched off and on again.
    if (!allowsMultiple_)
        for (const auto& s : std::set<IndexPath>(cells_.selected))
            if (s != *ip) deselectRow(s, animated);
    cells_.selected.insert(*ip);
    if (auto cell = cells_.at(*ip)) cell->setSelected(true, animated);
    if (position != ScrollPosition::None) scrollToRow(*ip, position, animated);
}

void TableView::deselectRow(const IndexPath& ip, bool animated) {
    // The set is changed even when the row has no cell, so a row out of sight loses its selection
    // too.
    cells_.selected.erase(ip);
    if (auto cell = cells_.at(ip)) cell->setSelected(false, animated);
}

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
    if (cells_.selected.empty()) return std::nullopt;
    // With several rows selected, this is the first in the set's order, not the one chosen last.
    return *cells_.selected.begin();
}

void TableView::scrollToRow(const IndexPath& ip, ScrollPosition position, bool animated) {
    ensureLoaded();
    // Recorded before the row is checked, so scrollRecords() also lists requests for rows that do
    // not exist.
    scrolls_.push_back({ip, position, animated});
    if (!cells_.holds(ip)) return;
    Rect f = rectForRow(ip);
    Rect b = bounds();
    double y = b.y;
    switch (position) {
    case ScrollPosition::Top: y = f.y; break;
    // For a row at 440 with height 44 in bounds 400 high, Middle gives 440 + 22 - 200 = 262, and
    // Bottom gives 440 + 44 - 400 = 84.
    case ScrollPosition::Middle: y = f.y + f.height / 2 - b.height / 2; break;
    case ScrollPosition::Bottom: y = f.y + f.height - b.height; break;
    case ScrollPosition::None:
        // Moves only as far as needed: a row above the bounds goes to the top edge, one below to
        // the bottom edge, and a fully visible row leaves the offset alone.
        if (f.y < b.y) y = f.y;
        else if (f.y + f.height > b.y + b.height) y = f.y + f.height - b.height;
        break;
    }
    // Content shorter than the bounds would give a negative limit, and std::clamp requires its
    // upper bound not to be below its lower one.
    double maxY = std::max(0.0, contentSize().height - b.height);
    setContentOffset({b.x, std::clamp(y, 0.0, maxY)}, animated);
}

bool TableView::simulateTapOnRow(const IndexPath& ip) {
    ensureLoaded();
    auto keep = shared_from_this();
    // A finger reaches only a row in sight.
    auto cell = cells_.displayed().count(ip) ? cells_.at(ip) : nullptr;
    if (!cell || !receivesTouches() || !allowsSelection_) return false;
    if (editing_ && !allowsSelectionDuringEditing_) return false;
    auto d = delegate_.lock();
    if (d && !d->shouldHighlightRow(*this, ip)) return false;
    std::optional<IndexPath> target = ip;
    // With multiple selection, a tap on a selected row turns it off. The delegate may refuse with
    // nullopt or name another row to deselect.
    if (allowsMultiple_ && cells_.selected.count(ip)) {
        auto de = d ? d->willDeselectRow(*this, ip) : std::optional<IndexPath>(ip);
        if (!de) return false;
        deselectRow(*de, false);
        if (d) d->didDeselectRow(*this, *de);
        return true;
    }
    if (d) target = d->willSelectRow(*this, ip);
    // The delegate may have redirected the tap to a row the table does not have, so the target is
    // checked again.
    if (!target || !cells_.holds(*target)) return false;
    if (!allowsMultiple_) {
        for (const auto& old : std::set<IndexPath>(cells_.selected)) {
            if (old == *target) continue;
            auto de = d ? d->willDeselectRow(*this, old) : std::optional<IndexPath>(old);
            // A refusal keeps the old row selected beside the new one, even in single selection.
            if (!de) continue;
            deselectRow(*de, false);
            if (d) d->didDeselectRow(*this, *de);
        }
    }
    cells_.selected.insert(*target);
    if (auto c = cells_.at(*target)) c->setSelected(true, false);
    if (d) d->didSelectRow(*this, *target);
    return true;
}

bool TableView::simulateSectionIndexTap(const std::string& title) {
    auto ds = dataSource();
    if (!ds) return false;
    const auto titles = ds->sectionIndexTitles(*this);
    auto it = std::find(titles.begin(), titles.end(), title);
    if (it == titles.end()) return false;
    const long section = ds->sectionForSectionIndexTitle(*this, title, static_cast<long>(it - titles.begin()));
    // A section outside the table, such as -1, scrolls nowhere, yet the tap still counts because
    // the title was found.
    if (section >= 0 && section < numberOfSections()) scrollToRow({section, 0}, ScrollPosition::Top, false);
    return true;
}

bool TableView::simulateAccessoryTap(const IndexPath& ip) {
    ensureLoaded();
    auto cell = cells_.displayed().count(ip) ? cells_.at(ip) : nullptr;
    if (!cell || !receivesTouches()) return false;
    auto a = cell->accessoryType();
    // Only the two accessory types with a button can be tapped; the others just decorate the row.
    if (a != TableViewCell::Accessory::DetailDisclosureButton && a != TableViewCell::Accessory::DetailButton) return false;
    if (auto d = delegate_.lock()) d->accessoryButtonTapped(*this, ip);
    return true;
}

bool TableView::simulateDeleteRow(const IndexPath& ip) {
    auto keep = shared_from_this();
    ensureLoaded();
    auto cell = cells_.displayed().count(ip) ? cells_.at(ip) : nullptr;
    auto ds = dataSource_.lock();
    if (!cell || !cell->editingControl() || !ds || !receivesTouches()) return false;
    // The table removes nothing itself: the data source has to change its data and then report it,
    // for example through deleteRows.
    ds->commitEditingStyle(*this, TableViewCellEditingStyle::Delete, ip);
    return true;
}

// ---------------------------------------------------------------------------

std::shared_ptr<TableView> TableViewController::tableView() {
    // Null when a subclass has installed a view that is not a table; viewWillAppear checks for
    // that.
    return std::dynamic_pointer_cast<TableView>(view());
}

void TableViewController::loadView() {
    auto table = std::make_shared<TableView>(Device::current().screenBounds(), style_);
    table->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    setView(table);
    // The table holds both links weakly, so the screen can own the table without a cycle.
    table->setDataSource(self<TableViewDataSource>());
    table->setDelegate(self<TableViewDelegate>());
}

void TableViewController::viewWillAppear(bool animated) {
    auto table = tableView();
    if (!table) return;
    if (!loadedOnce_) {
        // The data is loaded on the first appearance only; later ones keep the rows and just clear
        // the selection if asked to.
        loadedOnce_ = true;
        table->reloadData();
    }
    if (clearsSelection_)
        for (const auto& ip : table->indexPathsForSelectedRows()) table->deselectRow(ip, animated);
}

std::shared_ptr<TableViewCell> TableViewController::cellForRow(TableView&, const IndexPath&) {
    // A blank cell rather than null, because makeCell throws on null. It is used when a subclass
    // reports rows but does not override this method.
    return std::make_shared<TableViewCell>();
}

} // namespace platform
