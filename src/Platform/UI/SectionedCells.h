#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "Platform/UI/IndexPath.h"

namespace platform::sectioned {

// The materialised cells of a table or collection, one vector per section.
template <class Cell>
using Sections = std::vector<std::vector<std::shared_ptr<Cell>>>;

template <class Cell>
long sectionCount(const Sections<Cell>& cells) {
    return static_cast<long>(cells.size());
}

template <class Cell>
long itemCount(const Sections<Cell>& cells, long section) {
    if (section < 0 || section >= static_cast<long>(cells.size())) return 0;
    return static_cast<long>(cells[static_cast<std::size_t>(section)].size());
}

template <class Cell>
std::shared_ptr<Cell> cellAt(const Sections<Cell>& cells, const IndexPath& ip) {
    if (ip.row < 0 || ip.row >= itemCount(cells, ip.section)) return nullptr;
    return cells[static_cast<std::size_t>(ip.section)][static_cast<std::size_t>(ip.row)];
}

template <class Cell>
std::optional<IndexPath> indexOf(const Sections<Cell>& cells, const Cell& cell) {
    for (std::size_t s = 0; s < cells.size(); ++s)
        for (std::size_t i = 0; i < cells[s].size(); ++i)
            if (cells[s][i].get() == &cell) return IndexPath{static_cast<long>(s), static_cast<long>(i)};
    return std::nullopt;
}

} // namespace platform::sectioned
