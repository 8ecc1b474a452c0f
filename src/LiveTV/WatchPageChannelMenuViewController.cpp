/*
 * Fills a two-section menu table and passes the chosen row on to a delegate. Both arrays are built
 * once in viewDidLoad, and the row count, the cell text and the selection all read them by the
 * same section and row, so an entry's position is its identity. Section 0 always means live
 * channels and the other section means departments, a rule that every callback here repeats.
 */
#include "LiveTV/WatchPageChannelMenuViewController.h"

#include "LiveTV/LiveTVColors.h"
#include "Shell/MenuViewHelper.h"

using platform::Value;

namespace {
// The tag is how cellForRow finds the label again in a recycled cell, so the creating and the
// reusing branch must agree on it.
constexpr long kLabelTag = 1;
} // namespace

// An entry with no string under "Name" gives an empty title, so its row still appears, just
// without text.
std::string WatchPageChannelMenuViewController::departmentTitle(const Value& entry) {
    return entry.objectOrNilForKey("Name").stringValue().value_or("");
}

std::string WatchPageChannelMenuViewController::departmentNav(const Value& entry) {
    return entry.objectOrNilForKey("Link").stringValue().value_or("");
}

void WatchPageChannelMenuViewController::viewDidLoad() {
    TableViewController::viewDidLoad();
    tableView()->setSeparatorInset({});
    mLiveArray_ = Value::array({Value::dictionary({{"title", "KVT Live"}, {"nav", "KVT"}}),
                                Value::dictionary({{"title", "KVT2 Live"}, {"nav", "KVT2"}})});
    // The departments are read once, when the view loads, so a later change to the side menu does
    // not reach a menu that is already loaded. A result that is not an array is replaced by a
    // default Value.
    Value departments = MenuViewHelper::getSubMenu("Shop");
    mDepartmentsArray_ = departments.isArray() ? departments : Value();
}

long WatchPageChannelMenuViewController::numberOfRows(platform::TableView&, long section) {
    return static_cast<long>(section == 0 ? mLiveArray_.count() : mDepartmentsArray_.count());
}

std::shared_ptr<platform::View> WatchPageChannelMenuViewController::viewForHeader(platform::TableView&, long section) {
    const double width = view()->frame().width;
    auto header = std::make_shared<platform::View>(platform::Rect{0, 0, width, 30});
    header->setBackgroundColor(livetv::kHeaderGrey);
    auto label = std::make_shared<platform::Label>(platform::Rect{10, 0, width - 10, 28});
    label->setBackgroundColor(platform::Color::clear());
    label->setTextColor(livetv::kDarkGrey);
    label->setFont(platform::Font::boldSystemFont(20));
    label->setText(section == 0 ? "Live TV" : "Departments");
    header->addSubview(label);
    return header;
}

std::shared_ptr<platform::TableViewCell> WatchPageChannelMenuViewController::cellForRow(platform::TableView& table,
                                                                                        const platform::IndexPath& ip) {
    // Both sections share one reuse identifier, so a cell that showed a department may come back
    // for a channel. That works because the text is set again below on every call, while fonts and
    // colours are set only at creation.
    auto cell = table.dequeueReusableCell("Cell");
    std::shared_ptr<platform::Label> label;
    if (!cell) {
        cell = std::make_shared<platform::TableViewCell>(platform::TableViewCell::Style::Value1, "Cell");
        cell->setSelectionStyle(platform::TableViewCell::SelectionStyle::Gray);
        cell->setAccessoryType(platform::TableViewCell::Accessory::DisclosureIndicator);
        label = std::make_shared<platform::Label>(platform::Rect{10, 0, cell->contentView()->frame().width, 44});
        label->setBackgroundColor(platform::Color::clear());
        label->setTextColor(livetv::kSystemDarkGray);
        label->setFont(platform::Font::boldSystemFont(16));
        label->setTag(kLabelTag);
        cell->contentView()->addSubview(label);
    } else {
        label = std::dynamic_pointer_cast<platform::Label>(cell->contentView()->viewWithTag(kLabelTag));
    }
    if (label) {
        const auto row = static_cast<std::size_t>(ip.row);
        label->setText(ip.section == 0 ? mLiveArray_.objectAtIndex(row).objectOrNilForKey("title").asString()
                                       : departmentTitle(mDepartmentsArray_.objectAtIndex(row)));
    }
    return cell;
}

void WatchPageChannelMenuViewController::didSelectRow(platform::TableView&, const platform::IndexPath& ip) {
    // The delegate is held weakly, so a pick made after it has gone is dropped. The local shared
    // pointer keeps it alive for the length of the call.
    auto d = delegate_.lock();
    if (!d) return;
    const auto row = static_cast<std::size_t>(ip.row);
    if (ip.section == 0) {
        // The channel is reported by its "nav" value and not by the title shown: section 0, row 1
        // displays "KVT2 Live" but reports "KVT2".
        d->shouldSelectChannelNamed(mLiveArray_.objectAtIndex(row).objectOrNilForKey("nav").stringValue());
    } else {
        Value entry = mDepartmentsArray_.objectAtIndex(row);
        d->shouldSelectStoreNamed(departmentTitle(entry), departmentNav(entry));
    }
}
