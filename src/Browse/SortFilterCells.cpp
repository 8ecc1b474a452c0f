/*
 * Fills the rows of the filter panel and of its pickers. The constructors set the look that rows
 * share, and a setup method then writes the state of one row, so a cell can be handed from row to
 * row. Picker rows show their state as a checkmark, while panel rows show it as text under the
 * title. Nothing here changes the sort or the filters: the cells only read what they are given.
 */
#include "Browse/SortFilterCells.h"

#include "Foundation/ImageHelper.h"
#include "Foundation/UIColor+HexString.h"
#include "Foundation/UIKitCategories.h"
#include "Model/KVTListOfFilters.h"
#include "Platform/Core/Device.h"
#include "Shell/DDCategory.h"

using Accessory = platform::TableViewCell::Accessory;

SortFilterSelectTableViewCell::SortFilterSelectTableViewCell(std::string reuseIdentifier)
    : platform::TableViewCell(Style::Subtitle, std::move(reuseIdentifier)) {
    textLabel()->setTextColor(UIColor::KVTTextLabelColor());
    textLabel()->setFont(Avalon::avalonBookFontWithSize(16));
    if (auto detail = detailTextLabel()) {
        detail->setTextColor(UIColor::KVTBlueColor());
        detail->setNumberOfLines(0);
        detail->setFont(Avalon::avalonDemiFontWithSize(detail->font().size));
    }
}

void SortFilterSelectTableViewCell::setupSort(const std::string& title, const KVTSortData& selectedSort) {
    // The sort is matched by its title. With no sort chosen the optional is empty and equals no
    // title, so the row gets no checkmark.
    setAccessoryType(selectedSort.sSelectedTitle == title ? Accessory::Checkmark : Accessory::None);
    textLabel()->setText(title);
}

void SortFilterSelectTableViewCell::setupMultiSelect(const KVTFilterItem& value) {
    textLabel()->setText(value.name.value_or(""));
    setAccessoryType(value.selected ? Accessory::Checkmark : Accessory::None);
}

void SortFilterSelectTableViewCell::setupDepartment(const DDCategory& row) {
    // Both branches set the accessory, colour and font, because a reused cell would otherwise keep
    // the blue bold look of a selected department.
    if (row.isSelected) {
        setAccessoryType(Accessory::Checkmark);
        textLabel()->setTextColor(UIColor::KVTBlueColor());
        textLabel()->setFont(Avalon::avalonBoldFontWithSize(16));
    } else {
        setAccessoryType(Accessory::None);
        textLabel()->setTextColor(UIColor::KVTTextLabelColor());
        textLabel()->setFont(Avalon::avalonBookFontWithSize(16));
    }
    const std::string name = row.displayName.value_or("");
    // The indent is part of the text itself: "Shoes" is shown as two spaces and "Shoes".
    textLabel()->setText(row.indent ? "  " + name : name);
}

void SortFilterSelectTableViewCell::setupColorSelect(const KVTFilterItem& value) {
    textLabel()->setText(value.name.value_or(""));
    setAccessoryType(value.selected ? Accessory::Checkmark : Accessory::None);
    // Stays null when the value has no image that decodes. The placeholder is then set instead, so
    // a reused cell does not keep the swatch of an earlier row.
    std::shared_ptr<platform::Image> swatch;
    if (auto decoded = ImageHelper::decodeBase64ToImage(value.image.value_or("")))
        swatch = ImageHelper::sizeImageWithHeight(30, decoded);
    imageView()->setImage(swatch ? swatch : platform::Image::named("imageComingSoon"));
}

SortFilterTableViewCell::SortFilterTableViewCell(std::string reuseIdentifier)
    : platform::TableViewCell(Style::Default, std::move(reuseIdentifier)) {
    contentView()->setBackgroundColor(platform::Color::clear());
    titleLabel = std::make_shared<platform::Label>(platform::Rect{15, 10, 290, 20});
    titleLabel->setTextColor(UIColor::KVTTextLabelColor());
    titleLabel->setFont(Avalon::avalonBookFontWithSize(16));
    bodyLabel = std::make_shared<platform::Label>(platform::Rect{15, 32, 290, 18});
    bodyLabel->setNumberOfLines(0);
    bodyLabel->setTextColor(UIColor::KVTBlueColor());
    bodyLabel->setFont(Avalon::avalonDemiFontWithSize(14));
    for (const auto& l : {titleLabel, bodyLabel}) {
        l->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
        contentView()->addSubview(l);
    }
}

void SortFilterTableViewCell::setup(const platform::IndexPath& ip, const KVTSortData& sortData,
                                    const KVTListOfFilters& filters,
                                    const std::optional<std::string>& selectedDepartmentName) {
    setAccessoryType(Accessory::DisclosureIndicator);
    // The sort row returns before ip.row is used, since only rows of the other section are indexes
    // into the filter list.
    if (ip.section == 0) {
        titleLabel->setText("Sort");
        setAccessibilityLabel("Sort");
        bodyLabel->setText(sortData.sSelectedTitle.value_or(""));
        return;
    }
    auto group = filters.filters.at(static_cast<std::size_t>(ip.row));
    if (!group) return;
    // The row goes by its group's name; the chosen values follow it.
    titleLabel->setText(group->filterName.value_or(""));
    setAccessibilityLabel(group->filterName.value_or(""));
    // Departments show the name passed in by the panel, which can be a whole path, while other
    // groups list their own selected values.
    bodyLabel->setText(group->filterName == "Departments" ? selectedDepartmentName.value_or("")
                                                          : group->selectedFilterNames());
}
