/*
 * Pushes grid-filter events that differ only in action and label. The two methods taking a text
 * send it lower-cased as the label; the others use fixed words. No state is kept, so calls may
 * come in any order.
 */
#pragma once

#include <optional>
#include <string>

// Data-layer events of the product grid's sort and filter screens.
class SortFilterGTMTag {
public:
    SortFilterGTMTag() = delete;
    static void buttonFilterOnProductGrid();
    static void buttonClearAll();
    static void buttonApply();
    static void buttonCancel();
    static void filterSelected(const std::optional<std::string>& filterName);
    static void filterDone();
    static void filterCancel();
    static void buttonFilterDone();
    static void sortCancel();
    static void buttonSortTag(const std::optional<std::string>& sortTitle);
    static void buttonSortCancel();
};
