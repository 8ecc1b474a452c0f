/*
 * Decides whether a freshly fetched page counts as changed against the shown one. It compares the
 * layout ids, then the cell counts, then the cells pair by pair in order, and stops at the first
 * difference, so two swapped widgets of different types are a change. The helpers turn a null
 * page, cell, widget or link into an absent value, which spares the comparison its null tests.
 */
#include "Model/KVTPageLayout.h"

namespace {

// Absent on the shown side always counts as a difference.
bool differs(const std::optional<std::string>& shown, const std::optional<std::string>& fresh) {
    return !shown || shown != fresh;
}

const KVTList<std::shared_ptr<KVTCells>>& cellsOf(const std::shared_ptr<KVTPageLayout>& page) {
    static const KVTList<std::shared_ptr<KVTCells>> none;
    return page && page->layout ? page->layout->cells : none;
}

std::optional<std::string> widgetType(const std::shared_ptr<KVTCells>& cell) {
    return cell && cell->widget ? cell->widget->type : std::nullopt;
}

std::optional<std::string> webBlockUri(const std::shared_ptr<KVTCells>& cell) {
    return cell && cell->widget && cell->widget->link ? cell->widget->link->uri : std::nullopt;
}

} // namespace

bool KVTPageLayout::comparePageLayouts(const std::shared_ptr<KVTPageLayout>& shown,
                                       const std::shared_ptr<KVTPageLayout>& newPageLayout) {
    auto layoutId = [](const std::shared_ptr<KVTPageLayout>& page) {
        return page && page->layout ? page->layout->layoutIdentifier : std::nullopt;
    };
    if (differs(layoutId(shown), layoutId(newPageLayout))) return true;
    const auto& shownCells = cellsOf(shown);
    const auto& newCells = cellsOf(newPageLayout);
    if (shownCells.size() != newCells.size()) return true;
    for (std::size_t i = 0; i < shownCells.size(); ++i) {
        auto type = widgetType(shownCells[i]);
        if (differs(type, widgetType(newCells[i]))) return true;
        // Reading *type is allowed here because differs has already returned true for an absent
        // shown type.
        if (*type == "BlankHtml" && differs(webBlockUri(shownCells[i]), webBlockUri(newCells[i]))) return true;
    }
    return false;
}
