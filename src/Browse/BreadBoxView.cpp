/*
 * Shows a widget's links as a table with one section per group. setItem rebuilds both the table
 * and mSectionData_, and the table callbacks then answer from mSectionData_, so a section's number
 * depends on which groups had entries. A tap reports the link and then opens it through
 * PushController. The theme is read when a header is built, so a theme set later appears only once
 * headers are built again.
 */
#include "Browse/BreadBoxView.h"

#include "Analytics/CoreMetrics.h"
#include "Browse/BrowseText.h"
#include "Foundation/NSString+Helpers.h"
#include "Foundation/Settings.h"
#include "Foundation/UIKitCategories.h"
#include "Foundation/UIDevice+Info.h"
#include "Model/KVTFetch.h"
#include "Model/KVTPageLayout.h"
#include "Shell/PushController.h"
#include "Shell/SharedManager.h"

namespace {

// A list the model keeps as an array, or one entry sent alone.
std::vector<platform::Value> entriesOf(const platform::Value& raw) {
    if (raw.isArray()) {
        std::vector<platform::Value> out;
        // Entries that are not dictionaries are dropped, because rows read their fields by key.
        for (const auto& entry : raw.asArray())
            if (entry.isDictionary()) out.push_back(entry);
        return out;
    }
    // A lone dictionary counts as a list of one; other kinds of value give an empty list.
    if (raw.isDictionary()) return {raw};
    return {};
}

std::vector<platform::Value> entriesOf(const KVTList<platform::Value>& list) {
    std::vector<platform::Value> out;
    for (const auto& entry : list)
        if (entry.isDictionary()) out.push_back(entry);
    return out;
}

// A missing field reads as empty text, so callers need no check of their own.
std::string textOf(const platform::Value& entry, const char* key) {
    return entry.objectForKey(key).stringValue().value_or("");
}

} // namespace

void BreadBoxView::setTheme(const std::optional<std::string>& theme) { theme_ = browsetext::themeOrDefault(theme); }

std::string BreadBoxView::rowText(const platform::Value& entry) {
    std::string name = textOf(entry, "Name");
    // "Shoes" with a count of "12" shows as "Shoes (12)"; a missing or zero count shows the name
    // alone.
    platform::Value count = entry.objectForKey("ProductCount");
    if (count.isNilOrNull() || count.doubleValue() == 0) return name;
    return name + " (" + count.stringValue().value_or("") + ")";
}

// Can be called again for a reused view. A null item, or one without a widget, leaves an empty
// table.
void BreadBoxView::setItem(std::shared_ptr<KVTCells> item) {
    item_ = std::move(item);
    auto widget = item_ ? item_->widget : nullptr;
    bool hasDepartments = widget && !entriesOf(widget->departments).empty();
    // The brand section needs departments beside it and is left out for a widget titled
    // "Clearance".
    showShopByBrand_ = widget && widget->title != "Clearance" && hasDepartments;

    // The old table must leave the view first, or the new one would be stacked on top of it.
    if (mTableView_) mTableView_->removeFromSuperview();
    mTableView_ = std::make_shared<platform::TableView>(bounds());
    mTableView_->setClipsToBounds(true);
    // shared_from_this() needs a view already owned by a shared_ptr, so setItem cannot run from a
    // constructor.
    auto self = std::dynamic_pointer_cast<BreadBoxView>(shared_from_this());
    // The view owns the table, so the table gets weak pointers back; strong ones would form a
    // cycle and keep both alive.
    mTableView_->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    mTableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    mTableView_->setBackgroundColor(platform::Color::white());
    mTableView_->setScrollEnabled(UIDevice::isIPad());
    mTableView_->setSeparatorInset({});
    mTableView_->setSeparatorColor(platform::Color::clear());

    mSectionData_.clear();
    if (widget) {
        // A group without entries adds no section, which avoids a header with nothing under it.
        // The order of these blocks is the order on screen.
        if (auto items = entriesOf(widget->departments); !items.empty())
            mSectionData_.push_back({"Departments", "Departments", std::move(items)});
        if (auto items = entriesOf(widget->featuredLinks); !items.empty())
            mSectionData_.push_back({"FeaturedLinks", "Featuring", std::move(items)});
        if (auto items = entriesOf(widget->shopByLinks); !items.empty())
            mSectionData_.push_back({"ShopByLinks", "Popular Links", std::move(items)});
        // This section has no items, so it shows as a header without rows.
        if (showShopByBrand_ && !widget->brandGroups.empty())
            mSectionData_.push_back({"BrandGroups", "Shop By Brand  >", {}});
    }
    addSubview(mTableView_);
    // Reloaded only after mSectionData_ is complete, because the table takes its counts and rows
    // from it.
    mTableView_->reloadData();
}

long BreadBoxView::numberOfSections(platform::TableView&) { return static_cast<long>(mSectionData_.size()); }

long BreadBoxView::numberOfRows(platform::TableView&, long section) {
    // The sign is tested before the cast, since a negative section would turn into a huge unsigned
    // index.
    if (section < 0 || static_cast<std::size_t>(section) >= mSectionData_.size()) return 0;
    return static_cast<long>(mSectionData_[static_cast<std::size_t>(section)].items.size());
}

std::shared_ptr<platform::View> BreadBoxView::viewForHeader(platform::TableView& tableView, long section) {
    if (section < 0 || static_cast<std::size_t>(section) >= mSectionData_.size()) return nullptr;
    double width = tableView.bounds().width;
    auto header = std::make_shared<platform::View>(platform::Rect{0, 0, width, 44});
    header->setBackgroundColor(browsetext::themeColor(theme_));
    // Inset by 10 on both sides: a table 320 wide gets a label 300 wide.
    auto label = std::make_shared<platform::Label>(platform::Rect{10, 0, width - 20, 44});
    label->setBackgroundColor(platform::Color::clear());
    label->setFont(Avalon::avalonBoldFontWithSize(16));
    label->setTextColor(platform::Color::white());
    // Upper case is for display only; the stored title keeps its case for the click report.
    label->setText(browsetext::upper(mSectionData_[static_cast<std::size_t>(section)].title));
    label->setTextAlignment(UIDevice::isIPad() ? platform::TextAlignment::Left : platform::TextAlignment::Center);
    header->addSubview(label);
    return header;
}

std::optional<std::string> BreadBoxView::titleForHeader(platform::TableView&, long section) {
    if (section < 0 || static_cast<std::size_t>(section) >= mSectionData_.size()) return std::nullopt;
    return mSectionData_[static_cast<std::size_t>(section)].title;
}

std::shared_ptr<platform::TableViewCell> BreadBoxView::cellForRow(platform::TableView& tableView,
                                                                  const platform::IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCell("Cell");
    if (!cell) cell = std::make_shared<platform::TableViewCell>(platform::TableViewCell::Style::Value1, "Cell");
    // at() throws on a bad index instead of reading past the end; the counts from numberOfSections
    // and numberOfRows keep the table's requests in range.
    const auto& entry = mSectionData_.at(static_cast<std::size_t>(indexPath.section)).items.at(
        static_cast<std::size_t>(indexPath.row));
    // Text, font and background are set on each pass, because a dequeued cell still shows its
    // previous row.
    cell->textLabel()->setText(rowText(entry));
    cell->textLabel()->setFont(Avalon::avalonMediumFontWithSize(UIDevice::isIPad() ? 13 : 12));
    cell->setBackgroundColor(platform::Color::white());
    return cell;
}

void BreadBoxView::didSelectRow(platform::TableView& tableView, const platform::IndexPath& indexPath) {
    // The cast makes a negative index huge, so this one comparison rejects it as well.
    if (static_cast<std::size_t>(indexPath.section) >= mSectionData_.size()) return;
    const Section& section = mSectionData_[static_cast<std::size_t>(indexPath.section)];
    if (static_cast<std::size_t>(indexPath.row) >= section.items.size()) return;
    const platform::Value entry = section.items[static_cast<std::size_t>(indexPath.row)];
    std::string link = textOf(entry, "Link");
    std::string name = textOf(entry, "Name");
    const auto& settings = Settings::sharedInstance();
    // With the setting on, a link that matches a listed id, ignoring case, raises the menu flag.
    // This comes before layoutOrGrid, so the flag is set by the time the link opens. One match is
    // enough, and a missing list counts as empty.
    if (settings.pellixExperienceEnabled())
        for (const auto& id : settings.pellixTaxonomyIds().value_or(std::vector<std::string>{}))
            if (isEqualIgnoringCase(link, id)) {
                SharedManager::sharedInstance().setShowPellixMenu(true);
                break;
            }
    tableView.deselectRow(indexPath, false);
    // Reported before the link is opened, with the section's title showing which group was tapped.
    CoreMetrics::throwManualLinkClickTagForPageID("Breadbox", kvtfetch::apiServer(), name, name, section.title, link);
    PushController::layoutOrGrid(link);
}
