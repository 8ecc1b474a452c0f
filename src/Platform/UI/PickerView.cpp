/*
 * Answers a wheel's questions by asking its weakly held data source and delegate anew each time; a
 * missing one yields zero rows or an empty title.
 */
#include "Platform/UI/PickerView.h"

namespace platform {

long PickerView::numberOfComponents() {
    auto ds = dataSource_.lock();
    return ds ? ds->numberOfComponents(*this) : 0;
}

long PickerView::numberOfRows(long component) {
    auto ds = dataSource_.lock();
    return ds ? ds->numberOfRows(*this, component) : 0;
}

std::string PickerView::titleForRow(long row, long component) {
    auto d = delegate_.lock();
    return d ? d->titleForRow(*this, row, component) : std::string();
}

bool PickerView::simulateSelectRow(long row, long component) {
    // With three rows, 0 to 2 pass; without a data source, none does.
    if (row < 0 || row >= numberOfRows(component) || !receivesTouches()) return false;
    selected_ = row;
    if (auto d = delegate_.lock()) d->didSelectRow(*this, row, component);
    return true;
}

} // namespace platform
