#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/UI/IndexPath.h"
#include "Platform/UI/SectionedCells.h"
#include "Platform/UI/View.h"
#include "Platform/UI/ViewController.h"

namespace platform {

enum class TableViewCellEditingStyle { None, Delete, Insert };

class TableViewCell : public View {
public:
    enum class Style { Default, Value1, Value2, Subtitle };
    enum class Accessory { None, DisclosureIndicator, DetailDisclosureButton, Checkmark, DetailButton };
    enum class SelectionStyle { None, Blue, Gray, Default };

    explicit TableViewCell(Style style = Style::Default, std::string reuseIdentifier = "");

    Style style() const { return style_; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    std::shared_ptr<View> contentView() const { return contentView_; }
    std::shared_ptr<Label> textLabel() const { return textLabel_; }
    // None for the default style, as on the platform.
    std::shared_ptr<Label> detailTextLabel() const { return detailTextLabel_; }
    std::shared_ptr<ImageView> imageView() const { return imageView_; }
    Accessory accessoryType() const { return accessory_; }
    void setAccessoryType(Accessory a) { accessory_ = a; }
    std::shared_ptr<View> accessoryView() const { return accessoryView_; }
    void setAccessoryView(std::shared_ptr<View> v) { accessoryView_ = std::move(v); }
    SelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(SelectionStyle s) { selectionStyle_ = s; }
    std::shared_ptr<View> backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<View> v) { backgroundView_ = std::move(v); }
    std::shared_ptr<View> selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(std::shared_ptr<View> v) { selectedBackgroundView_ = std::move(v); }
    EdgeInsets separatorInset() const { return separatorInset_; }
    void setSeparatorInset(EdgeInsets i) { separatorInset_ = i; }
    // The delete control the table shows beside the row while it is editing;
    // none otherwise.
    std::shared_ptr<Button> editingControl() const { return editingControl_; }
    void setEditingControl(std::shared_ptr<Button> b) { editingControl_ = std::move(b); }

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated = false) { selected_ = selected; }
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated = false) { highlighted_ = highlighted; }
    virtual void prepareForReuse() {}

private:
    Style style_;
    std::string reuseIdentifier_;
    std::shared_ptr<View> contentView_;
    std::shared_ptr<Label> textLabel_;
    std::shared_ptr<Label> detailTextLabel_;
    std::shared_ptr<ImageView> imageView_;
    Accessory accessory_ = Accessory::None;
    std::shared_ptr<View> accessoryView_;
    SelectionStyle selectionStyle_ = SelectionStyle::Default;
    std::shared_ptr<View> backgroundView_;
    std::shared_ptr<View> selectedBackgroundView_;
    std::shared_ptr<Button> editingControl_;
    EdgeInsets separatorInset_;
    bool selected_ = false;
    bool highlighted_ = false;
};

class TableView;

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual long numberOfSections(TableView&) { return 1; }
    virtual long numberOfRows(TableView&, long section) = 0;
    virtual std::shared_ptr<TableViewCell> cellForRow(TableView&, const IndexPath&) = 0;
    virtual std::optional<std::string> titleForHeader(TableView&, long section) { return std::nullopt; }
    virtual std::optional<std::string> titleForFooter(TableView&, long section) { return std::nullopt; }
    virtual std::vector<std::string> sectionIndexTitles(TableView&) { return {}; }
    virtual long sectionForSectionIndexTitle(TableView&, const std::string& title, long index) { return index; }
    virtual bool canEditRow(TableView&, const IndexPath&) { return false; }
    // A person confirmed the row's editing control (a delete).
    virtual void commitEditingStyle(TableView&, TableViewCellEditingStyle, const IndexPath&) {}
};

class TableViewDelegate : public ScrollViewDelegate {
public:
    // Negative: the table's own rowHeight / section heights.
    virtual double heightForRow(TableView&, const IndexPath&) { return -1; }
    virtual double heightForHeader(TableView&, long section) { return -1; }
    virtual double heightForFooter(TableView&, long section) { return -1; }
    virtual std::shared_ptr<View> viewForHeader(TableView&, long section) { return nullptr; }
    virtual std::shared_ptr<View> viewForFooter(TableView&, long section) { return nullptr; }
    virtual bool shouldHighlightRow(TableView&, const IndexPath&) { return true; }
    // May redirect the selection or refuse it (nullopt).
    virtual std::optional<IndexPath> willSelectRow(TableView&, const IndexPath& ip) { return ip; }
    virtual void didSelectRow(TableView&, const IndexPath&) {}
    virtual std::optional<IndexPath> willDeselectRow(TableView&, const IndexPath& ip) { return ip; }
    virtual void didDeselectRow(TableView&, const IndexPath&) {}
    virtual void willDisplayCell(TableView&, TableViewCell&, const IndexPath&) {}
    virtual void didEndDisplayingCell(TableView&, TableViewCell&, const IndexPath&) {}
    virtual void accessoryButtonTapped(TableView&, const IndexPath&) {}
    // For a row that can be edited.
    virtual TableViewCellEditingStyle editingStyleForRow(TableView&, const IndexPath&) {
        return TableViewCellEditingStyle::Delete;
    }
};

enum class ScrollPosition { None, Top, Middle, Bottom };
enum class RowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic };

struct ScrollRecord {
    IndexPath indexPath;
    ScrollPosition position;
    bool animated;
};

// A list of rows. Every row has its frame once the data is loaded, but a cell
// is made only for a row in sight (or just beside it), as it comes into
// sight, and given back for reuse once it is well out of it; the rows on
// screen are the ones inside the bounds.
class TableView : public ScrollView {
public:
    enum class Style { Plain, Grouped };
    enum class SeparatorStyle { None, SingleLine, SingleLineEtched };

    explicit TableView(Rect frame = {}, Style style = Style::Plain);
    Style style() const { return style_; }

    void setDataSource(std::weak_ptr<TableViewDataSource> ds) { dataSource_ = std::move(ds); }
    std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDelegate(std::weak_ptr<TableViewDelegate> d);
    std::shared_ptr<TableViewDelegate> delegate() const { return delegate_.lock(); }

    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double h) { rowHeight_ = h; }
    double sectionHeaderHeight() const { return headerHeight_; }
    void setSectionHeaderHeight(double h) { headerHeight_ = h; }
    double sectionFooterHeight() const { return footerHeight_; }
    void setSectionFooterHeight(double h) { footerHeight_ = h; }
    SeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(SeparatorStyle s) { separatorStyle_ = s; }
    std::optional<Color> separatorColor() const { return separatorColor_; }
    void setSeparatorColor(std::optional<Color> c) { separatorColor_ = c; }
    EdgeInsets separatorInset() const { return separatorInset_; }
    void setSeparatorInset(EdgeInsets i) { separatorInset_ = i; }
    std::shared_ptr<View> tableHeaderView() const { return headerView_; }
    void setTableHeaderView(std::shared_ptr<View> v);
    std::shared_ptr<View> tableFooterView() const { return footerView_; }
    void setTableFooterView(std::shared_ptr<View> v);
    std::shared_ptr<View> backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<View> v) { backgroundView_ = std::move(v); }
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool a) { allowsSelection_ = a; }
    bool allowsMultipleSelection() const { return allowsMultiple_; }
    void setAllowsMultipleSelection(bool a) { allowsMultiple_ = a; }
    // Editing: every row the data source lets be edited shows its delete
    // control (a "Delete" button beside the row's content).
    bool isEditing() const { return editing_; }
    void setEditing(bool editing, bool animated = false);
    bool allowsSelectionDuringEditing() const { return allowsSelectionDuringEditing_; }
    void setAllowsSelectionDuringEditing(bool a) { allowsSelectionDuringEditing_ = a; }

    // Cells: a registered factory per reuse identifier, and the reuse pool.
    void registerCell(const std::string& identifier, std::function<std::shared_ptr<TableViewCell>()> factory) {
        cells_.registerFactory(identifier, std::move(factory));
    }
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& identifier);
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& identifier, const IndexPath&);

    // Asks the data source for its counts again, and for the rows in sight.
    void reloadData();
    int reloadCount() const { return cells_.reloadCount(); }
    long numberOfSections();
    long numberOfRows(long section);
    // Null for a row out of sight (past the few made beside it), as on the platform.
    std::shared_ptr<TableViewCell> cellForRow(const IndexPath& ip);
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell);
    std::vector<std::shared_ptr<TableViewCell>> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleRows();
    Rect rectForRow(const IndexPath& ip);
    // Where a section's header lies (no height when it has none).
    Rect rectForHeader(long section);
    std::optional<std::string> headerTitle(long section);

    // Batch updates, checked against the data source like the platform does
    // (InternalInconsistencyException on a mismatch). A call outside a batch
    // is a batch of its own.
    void beginUpdates();
    void endUpdates();
    void performBatchUpdates(const std::function<void()>& updates);
    void insertRows(const std::vector<IndexPath>& ips, RowAnimation a = RowAnimation::Automatic);
    void deleteRows(const std::vector<IndexPath>& ips, RowAnimation a = RowAnimation::Automatic);
    void reloadRows(const std::vector<IndexPath>& ips, RowAnimation a = RowAnimation::Automatic);
    void moveRow(const IndexPath& from, const IndexPath& to);
    void insertSections(const std::vector<long>& sections, RowAnimation a = RowAnimation::Automatic);
    void deleteSections(const std::vector<long>& sections, RowAnimation a = RowAnimation::Automatic);
    void reloadSections(const std::vector<long>& sections, RowAnimation a = RowAnimation::Automatic);

    // Selection from code: no delegate calls.
    void selectRow(const std::optional<IndexPath>& ip, bool animated, ScrollPosition position = ScrollPosition::None);
    void deselectRow(const IndexPath& ip, bool animated);
    std::optional<IndexPath> indexPathForSelectedRow() const;
    std::vector<IndexPath> indexPathsForSelectedRows() const { return {cells_.selected.begin(), cells_.selected.end()}; }

    void scrollToRow(const IndexPath& ip, ScrollPosition position, bool animated);
    const std::vector<ScrollRecord>& scrollRecords() const { return scrolls_; }

    // Test face: a person taps a row (highlight, will-select, deselecting the
    // previous row with its will/did, select, did-select) or its accessory.
    bool simulateTapOnRow(const IndexPath& ip);
    bool simulateAccessoryTap(const IndexPath& ip);
    // A person touches a title of the section index: the list scrolls to the
    // data source's section for it, and stays where it is for -1. False for a
    // title the index does not show.
    bool simulateSectionIndexTap(const std::string& title);
    // A person deletes the row through its editing control.
    bool simulateDeleteRow(const IndexPath& ip);

    void layoutSubviews() override;

protected:
    void didScroll() override;

private:
    template <class>
    friend class sectioned::Cells;
    void ensureLoaded();
    void updateEditingControl(const std::shared_ptr<TableViewCell>& cell, const IndexPath& ip);
    double heightOfRow(const IndexPath& ip);
    // What the shared cell routine asks of a table.
    std::optional<long> sectionsFromDataSource();
    long itemsFromDataSource(long section);
    std::shared_ptr<TableViewCell> makeCell(const IndexPath& ip);
    void placeCell(TableViewCell& cell, const IndexPath& ip, const Rect& frame);
    void tellDisplay(bool shown, TableViewCell& cell, const IndexPath& ip);
    void cellsInReach(std::map<IndexPath, Rect>& near, std::set<IndexPath>& now);
    // Rows' frames and the content size, then the cells.
    void layoutCells();

    Style style_;
    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> delegate_;
    double rowHeight_ = 44, headerHeight_ = 22, footerHeight_ = 0;
    SeparatorStyle separatorStyle_ = SeparatorStyle::SingleLine;
    std::optional<Color> separatorColor_;
    EdgeInsets separatorInset_;
    std::shared_ptr<View> headerView_, footerView_, backgroundView_;
    bool allowsSelection_ = true, allowsMultiple_ = false;
    bool editing_ = false, allowsSelectionDuringEditing_ = false;
    sectioned::Cells<TableViewCell> cells_{"rows"};
    std::vector<std::shared_ptr<View>> sectionHeaders_;
    // Per section, the rows' frames, top to bottom, and its header's.
    std::vector<std::vector<Rect>> rowFrames_;
    std::vector<Rect> headerFrames_;
    std::vector<ScrollRecord> scrolls_;
};

// A screen whose view is a table, with itself as data source and delegate.
class TableViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
public:
    explicit TableViewController(TableView::Style style = TableView::Style::Plain) : style_(style) {}
    std::shared_ptr<TableView> tableView();
    bool clearsSelectionOnViewWillAppear() const { return clearsSelection_; }
    void setClearsSelectionOnViewWillAppear(bool c) { clearsSelection_ = c; }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    long numberOfRows(TableView&, long) override { return 0; }
    std::shared_ptr<TableViewCell> cellForRow(TableView&, const IndexPath&) override;

private:
    TableView::Style style_;
    bool clearsSelection_ = true;
    bool loadedOnce_ = false;
};

} // namespace platform
