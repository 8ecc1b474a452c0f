/*
 * Runs a drill-down menu inside one flat table. displayedChildren_ lists the visible rows as
 * category indexes in text form, which lead into categories_, while structure_ gives the rows
 * below each category. At the root selectedCategorySection_ is -1; once a category is opened, it
 * is the row of that category's header, with the path to it above and its children below. A tap
 * goes through setArraysWithSelected, which opens a page, opens a level already held, or fetches
 * one first. Rows, header and table must change together, or the table's counts no longer agree
 * with its data source.
 */
#include "Shell/ShopMenuTableViewController.h"

#include <algorithm>

#include "Analytics/CoreMetrics.h"
#include "Analytics/MenuGTMTag.h"
#include "Foundation/CookieHelper.h"
#include "Foundation/NSString+Helpers.h"
#include "Foundation/UIColor+HexString.h"
#include "Foundation/UIDevice+Info.h"
#include "Foundation/UIKitCategories.h"
#include "Foundation/URLManager.h"
#include "Model/KVTDrillDown.h"
#include "Platform/Core/Console.h"
#include "Shell/DDTableViewCell.h"
#include "Shell/LinkHelper.h"
#include "Shell/MenuViewController.h"
#include "Shell/MenuViewHelper.h"
#include "Shell/PellixHelper.h"
#include "Shell/PushController.h"
#include "Shell/SharedManager.h"

using platform::IndexPath;
using platform::RowAnimation;

namespace {

constexpr double kVersionLabelHeight = 30;

// An absent text equals nothing, not even "". Case is ignored, so the spellings "TouchID" and
// "TouchId" used below find the same row.
bool sameText(const std::optional<std::string>& text, std::string_view other) {
    return text && isEqualIgnoringCase(*text, other);
}

bool hasText(const std::optional<std::string>& text) { return text && !text->empty(); }

// The debug and fingerprint rows are there but hidden until they may be shown.
bool hiddenRow(const DDCategory& row) {
    // heightForRow applies the same two tests to give these rows no height; the two places must
    // agree, or a hidden cell leaves a gap.
    return (sameText(row.identifier, "TouchID") && !MenuViewHelper::shouldshowSecuritySettings()) ||
           (sameText(row.identifier, "DEBUGVIEW") && !MenuViewHelper::shouldShowDebugPanel());
}

std::shared_ptr<ShopMenuTableViewController>& sharedMenu() {
    // Only the pointer's holder lives until the process ends; setShared with null still lets go of
    // the menu itself.
    static auto* menu = new std::shared_ptr<ShopMenuTableViewController>();
    return *menu;
}

// Text that is no number, or one too large for a long, becomes -1, which rowAtIndex answers with
// null.
long parseIndex(const std::string& text) {
    try {
        return std::stol(text);
    } catch (...) {
        return -1;
    }
}

} // namespace

std::shared_ptr<ShopMenuTableViewController> ShopMenuTableViewController::shared() { return sharedMenu(); }

void ShopMenuTableViewController::setShared(std::shared_ptr<ShopMenuTableViewController> menu) {
    sharedMenu() = std::move(menu);
}

// ---- Life cycle -------------------------------------------------------------

void ShopMenuTableViewController::loadView() {
    ViewController::loadView();
    auto root = view();
    const platform::Rect bounds = root->bounds();
    // The table leaves the bottom strip to the version label: in a view 600 high it takes 0 to 570
    // and the label 570 to 600. The masks keep that split when the view is resized, the table
    // growing and the label staying at the bottom.
    tableView_ = std::make_shared<platform::TableView>(
        platform::Rect{0, 0, bounds.width, bounds.height - kVersionLabelHeight});
    tableView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    tableView_->setDataSource(self<platform::TableViewDataSource>());
    tableView_->setDelegate(self<platform::TableViewDelegate>());
    root->addSubview(tableView_);
    versionLabel_ = std::make_shared<platform::Label>(
        platform::Rect{15, bounds.height - kVersionLabelHeight, bounds.width - 30, kVersionLabelHeight});
    versionLabel_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth |
                                       platform::Autoresizing::FlexibleTopMargin);
    root->addSubview(versionLabel_);
}

void ShopMenuTableViewController::viewDidLoad() {
    sharedManager_ = &SharedManager::sharedInstance();
    // Registers the cell class, so it has to come before the first reload.
    styleTableView();
    initializeShopData();
    tableView_->reloadData();
}

void ShopMenuTableViewController::viewWillAppear(bool) {
    if (!categories_ || categories_->empty()) {
        // A tree built since the view loaded is taken as it is; only without
        // one is the held answer built.
        if (MenuViewData::sharedInstance().categories()->empty()) MenuViewData::sharedInstance().initializeSlideMenu();
        initializeShopData();
        tableView_->reloadData();
        return;
    }
    // The order matters: taking a newer tree puts the menu back at its root, which would undo the
    // Pellix level if that had been opened first.
    resyncWithMenuData();
    refreshMenu();
}

bool ShopMenuTableViewController::resyncWithMenuData() {
    auto& data = MenuViewData::sharedInstance();
    // Compares the list pointers, not their contents: a rebuilt tree is known by its new list. An
    // empty new list is not taken, so the menu goes on showing the rows it has.
    if (data.categories() == categories_ || data.categories()->empty()) return false;
    initializeShopData();
    if (tableView_) tableView_->reloadData();
    return true;
}

// Takes the list and the structure in one go, because the indexes in the structure are only valid
// for the list they were built with. The menu is then at its root with no header, and the caller
// must reload the table.
void ShopMenuTableViewController::initializeShopData() {
    auto& data = MenuViewData::sharedInstance();
    categories_ = data.categories();
    structure_ = data.structure();
    selectedCategorySection_ = -1;
    displayedChildren_ = levelList(MenuViewData::kRootLevelKey);
    rootChildren_ = displayedChildren_;
}

void ShopMenuTableViewController::styleTableView() {
    tableView_->setSeparatorStyle(platform::TableView::SeparatorStyle::SingleLine);
    tableView_->setSeparatorColor(UIColor::colorWithHexString("#e6e6e6"));
    tableView_->registerCell(DDTableViewCell::kReuseIdentifier, [] { return std::make_shared<DDTableViewCell>(); });
    tableView_->setBackgroundColor(platform::Color::white());
    tableView_->setTableFooterView(std::make_shared<platform::View>());
    tableView_->setSeparatorInset({0, 3, 0, 11});
    versionLabel_->setText(MenuViewHelper::versionLabel());
}

// ---- Table -------------------------------------------------------------------

std::shared_ptr<DDCategory> ShopMenuTableViewController::rowAtIndex(long categoryIndex) const {
    // Covers the -1 of an unreadable index and an index past the end, so callers have only null to
    // test for.
    if (!categories_ || categoryIndex < 0 || static_cast<std::size_t>(categoryIndex) >= categories_->size())
        return nullptr;
    return (*categories_)[static_cast<std::size_t>(categoryIndex)];
}

// Returns a copy, so the rows on display can be cut and extended without touching the tree. No
// tree, an unknown key and a level without a list all give an empty result.
std::vector<std::string> ShopMenuTableViewController::levelList(const std::string& key) const {
    if (!structure_) return {};
    auto it = structure_->find(key);
    if (it == structure_->end() || !it->second.forwardIndex) return {};
    return *it->second.forwardIndex;
}

// Translates a table row into a category index: with displayedChildren_ holding "4" and "9", row 1
// gives 9. A row outside the list gives 0, which is also a real index, so a caller that must tell
// the two apart checks the range itself, as doTableUpdates does.
long ShopMenuTableViewController::getCategoryIndexFrom(long row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= displayedChildren_.size()) return 0;
    return parseIndex(displayedChildren_[static_cast<std::size_t>(row)]);
}

long ShopMenuTableViewController::numberOfRows(platform::TableView&, long) {
    return static_cast<long>(displayedChildren_.size());
}

double ShopMenuTableViewController::heightForRow(platform::TableView&, const IndexPath& ip) {
    auto row = rowAtIndex(getCategoryIndexFrom(ip.row));
    if (!row) return DDTableViewCell::kRowHeight;
    if (sameText(row->linkType, "Bar")) return 10.0;
    if (sameText(row->identifier, "DEBUGVIEW"))
        return MenuViewHelper::shouldShowDebugPanel() ? DDTableViewCell::kRowHeight : 0;
    if (sameText(row->identifier, "TouchId"))
        return MenuViewHelper::shouldshowSecuritySettings() ? DDTableViewCell::kRowHeight : 0;
    return DDTableViewCell::kRowHeight;
}

std::shared_ptr<platform::TableViewCell> ShopMenuTableViewController::cellForRow(platform::TableView& table,
                                                                                 const IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<DDTableViewCell>(table.dequeueReusableCell(DDTableViewCell::kReuseIdentifier, ip));
    if (!cell) cell = std::make_shared<DDTableViewCell>();
    cell->setSelectionStyle(platform::TableViewCell::SelectionStyle::None);
    auto row = rowAtIndex(getCategoryIndexFrom(ip.row));
    // The table needs a cell for each row it counts, so a row without a category is drawn from an
    // empty one.
    if (!row) row = std::make_shared<DDCategory>();
    // Set on each pass, true or false, because a reused cell still carries the state of its former
    // row.
    cell->setHidden(hiddenRow(*row));
    // Changes the category's name, so it must run before setCell puts that name in the cell.
    setSignInValue(*row);
    setCell(*cell, row, ip.row);
    return cell;
}

// Writes into the category object of the tree, not into a copy. The cookie is read each time the
// row is drawn, so the text follows the sign-in state at that moment.
void ShopMenuTableViewController::setSignInValue(DDCategory& row) {
    if (!sameText(row.identifier, "SignIn")) return;
    row.displayName = CookieHelper::signedIn() ? "Sign Out" : "Sign In";
}

void ShopMenuTableViewController::setCell(DDTableViewCell& cell, const std::shared_ptr<DDCategory>& row, long tableRow) {
    cell.setContent(row);
    if (sameText(row->linkType, "Bar")) {
        cell.contentView()->setBackgroundColor(UIColor::colorWithHexString(row->colorHex.value_or("")));
        return;
    }
    const long s = static_cast<long>(selectedCategorySection_);
    // With the header at row 2, rows 0 to 2 get the look of the opened path and row 3 onward keeps
    // what setContent gave it. At the root no row is changed.
    if (s == -1 || tableRow > s) return;
    // The opened path and the header.
    cell.title()->setTextColor(UIColor::colorWithHexString("#00a3e0"));
    cell.title()->setFont(Avalon::avalonBoldFontWithSize(16));
    cell.contentView()->setBackgroundColor(platform::Color::white());
    cell.blueBarView()->setHidden(false);
    if (tableRow == s) cell.seeallLabel()->setHidden(true);
}

void ShopMenuTableViewController::didSelectRow(platform::TableView&, const IndexPath& ip) {
    setArraysWithSelected(ip.row);
}

// ---- Choosing a row ------------------------------------------------------------

void ShopMenuTableViewController::setArraysWithSelected(long tableRow) {
    const long c = getCategoryIndexFrom(tableRow);
    auto row = rowAtIndex(c);
    if (!row) return;
    // Cleared on each tap, so that only a tap on an open header asks for the store front.
    row->showStoreFront = false;
    const bool isHeader = tableRow == static_cast<long>(selectedCategorySection_);

    if (sameText(row->identifier, "DebugView") || sameText(row->identifier, "TouchId")) {
        loadController(c, false);
        fireCoreMetrics(c);
        hideMenu();
    } else if (sameText(row->rootName, "Featured")) {
        loadController(c, true);
        fireCoreMetrics(c);
        hideMenu();
    } else if (doesStringContainViewEqualAll(row->link) && doesStringContainSeeAll(row->cmTag)) {
        // Needs both marks, "?view=all" in the link and "-_-SeeAll" in the tag; a row with just
        // one of them is treated like any other.
        loadController(c, true);
        fireCoreMetricsForSeeAll(c);
        hideMenu();
    } else if (row->doesChildExist && row->isChildFetched && isHeader) {
        // A tap on the open header shows that category's own page. Without a link there is nothing
        // to show, and the menu stays open with no tag sent.
        if (!hasText(row->link)) return;
        row->showStoreFront = true;
        loadController(c, true);
        fireCoreMetrics(c);
        hideMenu();
    } else if (row->doesChildExist && row->isChildFetched) {
        // Opens a level already held. The menu stays on screen, and because of the false only an
        // iPad loads the category's page as well.
        if (hasText(row->link)) loadController(c, false);
        doTableUpdates(tableRow);
    } else if (row->doesChildExist) {
        // The rows below are not here yet; the answer's handler goes on from this point.
        fetchNextLevel(tableRow);
    } else {
        // A row without children is the end of the path. Rows whose fetch brought nothing also
        // come here on later taps, since fetchNextLevel clears their child flag.
        loadController(c, true);
        fireCoreMetrics(c);
        hideMenu();
    }
}

void ShopMenuTableViewController::loadController(long categoryIndex, bool displayPage) {
    auto row = rowAtIndex(categoryIndex);
    if (!row) return;
    // An iPad follows the link whatever displayPage says, so opening a level changes the page too.
    // Elsewhere a page opens only when the caller asks for it.
    if (UIDevice::isIPad()) {
        LinkHelper::processLinkWithModel(row);
        return;
    }
    if (!displayPage) return;
    platform::Console::log("category = " + row->description());
    LinkHelper::processLinkWithModel(row);
}

void ShopMenuTableViewController::hideMenu() {
    if (auto d = delegate()) d->hideMenu();
}

bool ShopMenuTableViewController::doesStringContainViewEqualAll(const std::optional<std::string>& text) {
    return text && myContainsString(*text, "?view=all");
}

bool ShopMenuTableViewController::doesStringContainSeeAll(const std::optional<std::string>& text) {
    return text && myContainsString(*text, "-_-SeeAll");
}

// ---- Tags ------------------------------------------------------------------------

std::string ShopMenuTableViewController::returnCMTag(long categoryIndex) const {
    auto row = rowAtIndex(categoryIndex);
    std::string tag;
    if (row && hasText(row->cmTag)) {
        tag = *row->cmTag;
    } else {
        // Builds a tag from the name when the category has none: "Home Decor" gives
        // "Menu-_-Shop-_-HomeDecor" once the spaces are gone, and "HeaderLinks" gives
        // "Menu-_-Header-_-HeaderLinks". A missing category or name still gives a tag, ending in
        // "(null)".
        std::string label = row && row->displayName ? *row->displayName : "(null)";
        tag = "Menu-_-" + std::string(isEqualIgnoringCase(label, "HeaderLinks") ? "Header" : "Shop") + "-_-" + label;
    }
    // Applies to tags that came with the category as well as to built ones.
    std::erase(tag, ' ');
    return tag;
}

void ShopMenuTableViewController::fireCoreMetrics(long categoryIndex) {
    const std::string tag = returnCMTag(categoryIndex);
    CoreMetrics::sendManualLinkClickTag(std::string("Menu"), URLManager::sharedInstance().apiserver(),
                                        std::string("Menu"), "cm_sp=" + tag, "cm_re=" + tag, std::nullopt);
    MenuGTMTag::trackMenu(tag);
}

void ShopMenuTableViewController::fireCoreMetricsForSeeAll(long categoryIndex) {
    // Only the two Core Metrics parameters get the ":SeeAll" ending; the tag manager gets the bare
    // tag through a call of its own.
    const std::string tag = returnCMTag(categoryIndex);
    CoreMetrics::sendManualLinkClickTag(std::string("Menu"), URLManager::sharedInstance().apiserver(),
                                        std::string("Menu"), "cm_sp=" + tag + ":SeeAll", "cm_re=" + tag + ":SeeAll",
                                        std::nullopt);
    MenuGTMTag::trackMenuSeeAll(tag);
}

// ---- Levels ------------------------------------------------------------------------

void ShopMenuTableViewController::fetchNextLevel(long tableRow) {
    const long c = getCategoryIndexFrom(tableRow);
    auto row = rowAtIndex(c);
    if (!row) return;
    PushController::startSpinner();
    // Blocks taps until the answer is in, so a second row cannot start another fetch or move the
    // rows meanwhile.
    view()->setUserInteractionEnabled(false);
    fetching_ = true;
    // Remembered to tell on arrival whether index c still belongs to the same tree.
    const std::uint64_t generation = MenuViewData::sharedInstance().buildGeneration();
    // The pending request does not keep the menu alive.
    std::weak_ptr<ShopMenuTableViewController> weak = self<ShopMenuTableViewController>();
    KVTDrillDown::fetchDrillDown(row->link, [weak, generation, c, row](std::shared_ptr<KVTDrillDown> answer,
                                                                       bool answered) {
        // Comes before the test for a living menu, because the spinner has to go even when the
        // menu is gone.
        PushController::stopSpinner();
        auto self = weak.lock();
        if (!self) return;
        self->fetching_ = false;
        self->view()->setUserInteractionEnabled(true);
        auto& data = MenuViewData::sharedInstance();
        // Rows of an older tree: the answer has no place in the newer one.
        if (generation != data.buildGeneration()) {
            self->resyncWithMenuData();
            return;
        }
        // A failed fetch is a level without rows: the row opens its page.
        const bool hasRows = answered && answer && data.populateNextCategories(*answer, c);
        // Remembers the outcome: a row that brought no children is handled as an end row from the
        // next tap on.
        row->setdoesChildExist(hasRows);
        if (!hasRows) {
            self->loadController(c, true);
            self->hideMenu();
            self->fireCoreMetrics(c);
            return;
        }
        // The category's page is for the iPad only here; elsewhere this call does nothing and just
        // the level opens.
        self->loadController(c, false);
        // The row may have moved (the menu was reset meanwhile) or gone.
        const std::string key = MenuViewData::levelKey(c);
        auto it = std::find(self->displayedChildren_.begin(), self->displayedChildren_.end(), key);
        if (it != self->displayedChildren_.end())
            self->doTableUpdates(static_cast<long>(it - self->displayedChildren_.begin()));
    });
}

// Both ends are included, and an end before the start gives no paths: 1 to 3 gives three, 1 to 0
// none.
std::vector<IndexPath> ShopMenuTableViewController::indexPathArray(long start, long end) {
    std::vector<IndexPath> paths;
    for (long r = start; r <= end; ++r) paths.push_back(getIndexPath(r));
    return paths;
}

void ShopMenuTableViewController::tableViewAction(Action action, const std::vector<IndexPath>& paths,
                                                  RowAnimation animation) {
    // Levels without rows and bases at the edge of the list lead to empty ranges, which are
    // dropped here so callers need no test.
    if (paths.empty()) return;
    if (action == Action::Insert) tableView_->insertRows(paths, animation);
    else if (action == Action::Delete) tableView_->deleteRows(paths, animation);
}

void ShopMenuTableViewController::tableview(long base, long from, RowAnimation above, long to, RowAnimation below,
                                            Action action) {
    // Acts on each row of the range except the base, which is left for a move: base 2 in 0 to 5
    // touches rows 0 and 1 with one animation and 3 to 5 with the other.
    tableViewAction(action, indexPathArray(from, base - 1), above);
    tableViewAction(action, indexPathArray(base + 1, to), below);
}

void ShopMenuTableViewController::tableViewBased(long base, RowAnimation above, RowAnimation below, Action action) {
    // Takes its range from displayedChildren_ as it is now, so a delete must be called before the
    // list changes and an insert after.
    tableview(base, 0, above, static_cast<long>(displayedChildren_.size()) - 1, below, action);
}

void ShopMenuTableViewController::doTableUpdates(long tableRow) {
    const long s = static_cast<long>(selectedCategorySection_);
    const long count = static_cast<long>(displayedChildren_.size());
    // The header is already open, and a row outside the list would be read as category 0, so both
    // stop here.
    if (tableRow == s || tableRow < 0 || tableRow >= count || !tableView_) return;
    const long c = getCategoryIndexFrom(tableRow);
    // The key has two uses: it finds the children in structure_, and it stands in
    // displayedChildren_ as the header's own row, so it must parse back to c.
    const std::string key = MenuViewData::levelKey(c);
    const std::vector<std::string> forward = levelList(key);
    const long f = static_cast<long>(forward.size());

    // The header cell slides to its new place showing the opened category.
    const long movedFrom = s == -1 ? tableRow : s;
    // Fetched before the update starts, while the old row numbers still hold; null when the table
    // has no such cell at that row.
    auto moved = std::dynamic_pointer_cast<DDTableViewCell>(tableView_->cellForRow(getIndexPath(movedFrom)));
    long header = 0;
    tableView_->beginUpdates();
    if (s == -1) {
        // From the root: deletes use old row numbers, inserts new ones. Tapping row 2 of 4 with
        // two children deletes 0, 1 and 3, inserts 1 and 2 and moves 2 to 0, so 4 - 3 + 2 = 3
        // rows, the length of the new list.
        tableViewBased(tableRow, RowAnimation::Bottom, RowAnimation::Fade, Action::Delete);
        displayedChildren_.assign(1, key);
        displayedChildren_.insert(displayedChildren_.end(), forward.begin(), forward.end());
        header = 0;
        tableViewAction(Action::Insert, indexPathArray(1, f), RowAnimation::Fade);
        tableView_->moveRow(getIndexPath(tableRow), getIndexPath(0));
    } else if (tableRow > s) {
        // One level deeper: the path down to the old header stays and the rest goes. With the
        // header at 0, four rows and three children under the tapped one, rows 1 to 3 are deleted,
        // leaving one; four inserts make five.
        tableViewAction(Action::Delete, indexPathArray(s + 1, count - 1), RowAnimation::None);
        displayedChildren_.resize(static_cast<std::size_t>(s + 1));
        displayedChildren_.push_back(key);
        displayedChildren_.insert(displayedChildren_.end(), forward.begin(), forward.end());
        header = s + 1;
        auto inserted = indexPathArray(s + 2, s + 1 + f);
        // The old header's cell slides down to become the new header, so a new cell is put in at
        // its former row to show the category that is now part of the path.
        inserted.insert(inserted.begin(), getIndexPath(s));
        tableViewAction(Action::Insert, inserted, RowAnimation::Fade);
        tableView_->moveRow(getIndexPath(s), getIndexPath(s + 1));
    } else {
        // Back up to a category on the path. The old header's row is left out of the deletes
        // because its cell is the one that moves: header at 2, row 0 tapped, five rows, so 0, 1, 3
        // and 4 are deleted and 2 moves to 0.
        auto deleted = indexPathArray(tableRow, count - 1);
        std::erase(deleted, getIndexPath(s));
        tableViewAction(Action::Delete, deleted, RowAnimation::None);
        displayedChildren_.resize(static_cast<std::size_t>(tableRow));
        displayedChildren_.push_back(key);
        displayedChildren_.insert(displayedChildren_.end(), forward.begin(), forward.end());
        header = tableRow;
        tableViewAction(Action::Insert, indexPathArray(tableRow + 1, tableRow + f), RowAnimation::Fade);
        tableView_->moveRow(getIndexPath(s), getIndexPath(tableRow));
    }
    // Set before the update is closed, so that cells drawn from then on are styled for the new
    // header.
    selectedCategorySection_ = header;
    tableView_->endUpdates();
    // A moved cell keeps its old content, so it is filled by hand with the opened category.
    if (moved) setCell(*moved, rowAtIndex(c), header);
    tableView_->scrollToRow(getIndexPath(0), platform::ScrollPosition::Top, false);
}

void ShopMenuTableViewController::resetMenu() {
    // A first row of category 0 is taken to mean the menu is at its root already.
    if (!tableView_ || displayedChildren_.empty() || getCategoryIndexFrom(0) == 0) return;
    const long s = static_cast<long>(selectedCategorySection_);
    const std::vector<std::string> root = levelList(MenuViewData::kRootLevelKey);
    // The animation below needs a header to slide and root rows to slide it to; without them the
    // menu is rebuilt and reloaded at once.
    if (s < 0 || s >= static_cast<long>(displayedChildren_.size()) || root.empty()) {
        initializeShopData();
        tableView_->reloadData();
        return;
    }
    auto moved = std::dynamic_pointer_cast<DDTableViewCell>(tableView_->cellForRow(getIndexPath(s)));
    tableView_->beginUpdates();
    selectedCategorySection_ = -1;
    // Uses the old list, so it must precede the assignment below. With the header at 1 of four
    // rows and five root rows, 0, 2 and 3 are deleted, 1 to 4 inserted and 1 moved to 0: 4 - 3 + 4
    // = 5.
    tableViewBased(s, RowAnimation::Top, RowAnimation::Fade, Action::Delete);
    displayedChildren_ = root;
    tableViewBased(0, RowAnimation::Top, RowAnimation::Top, Action::Insert);
    tableView_->moveRow(getIndexPath(s), getIndexPath(0));
    tableView_->endUpdates();
    // The former header's cell now stands for the first root row; with no header set, setCell
    // leaves out the path's look.
    if (moved) setCell(*moved, rowAtIndex(getCategoryIndexFrom(0)), 0);
}

// ---- Pellix ----------------------------------------------------------------------------

void ShopMenuTableViewController::refreshMenu() { refreshMenuForPellix(); }

bool ShopMenuTableViewController::isShowingPellixMenu() const {
    const auto vitamins = MenuViewData::sharedInstance().vitaminsandsupplementCategoryIndex();
    // A negative index means there is no such category to look for. Otherwise its key counts
    // wherever it stands among the rows, as header, path or child.
    if (vitamins < 0) return false;
    const std::string key = MenuViewData::levelKey(static_cast<long>(vitamins));
    return std::find(displayedChildren_.begin(), displayedChildren_.end(), key) != displayedChildren_.end();
}

void ShopMenuTableViewController::refreshMenuForPellix() {
    // Does nothing while that category is already among the rows, so calling this on each
    // appearance does not throw the shopper back from a deeper level.
    if (!PellixHelper::showPellix() || isShowingPellixMenu() || !structure_) return;
    if (!structure_->count(MenuViewData::kPellixLevelKey)) return;
    auto entry = levelList(MenuViewData::kPellixLevelKey);
    // Row 1 is about to become the header, so the level needs at least two entries: the path's
    // first row and the header.
    if (entry.size() < 2) return;
    displayedChildren_ = std::move(entry);
    selectedCategorySection_ = 1;
    if (tableView_) tableView_->reloadData();
}

std::string ShopMenuTableViewController::screenNameForDump() const {
    // Dividers and hidden rows say nothing to a shopper.
    auto listed = [this](long r) {
        auto row = rowAtIndex(getCategoryIndexFrom(r));
        return row && !sameText(row->linkType, "Bar") && !hiddenRow(*row);
    };
    // Only for rows that listed has accepted, because the category is used here without a test for
    // null. The open header is put in brackets.
    auto label = [this](long r) {
        std::string text = rowAtIndex(getCategoryIndexFrom(r))->displayName.value_or("");
        return static_cast<std::int64_t>(r) == selectedCategorySection_ ? "[" + text + "]" : text;
    };
    return MenuViewController::rowsInSightForDump(tableView_.get(), static_cast<long>(displayedChildren_.size()), listed, label);
}

void ShopMenuTableViewController::refreshMenuForSignInStatus(bool signedIn, const IndexPath& indexPath) {
    auto row = rowAtIndex(getCategoryIndexFrom(indexPath.row));
    if (!row || !tableView_) return;
    // Only a row now showing the opposite text is changed; other rows, and one already right, are
    // not even reloaded. For the sign-in row the reload sets the text once more from the cookie,
    // so the cookie has the last word.
    if (signedIn && row->displayName == "Sign In") row->displayName = "Sign Out";
    else if (!signedIn && row->displayName == "Sign Out") row->displayName = "Sign In";
    else return;
    tableView_->reloadRows({indexPath}, RowAnimation::None);
}
