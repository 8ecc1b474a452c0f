#pragma once

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "Platform/Core/Geometry.h"
#include "Platform/UI/IndexPath.h"
#include "Platform/UI/View.h"

namespace platform::sectioned {

// What a table or collection holds: how many items each section has, as its
// data source last said, and the cells made for the items in or near sight.
// Items further away have no cell.
template <class Cell>
struct Cells {
    std::vector<long> counts;
    std::map<IndexPath, std::shared_ptr<Cell>> live;

    long sectionCount() const { return static_cast<long>(counts.size()); }
    long itemCount(long section) const {
        if (section < 0 || section >= sectionCount()) return 0;
        return counts[static_cast<std::size_t>(section)];
    }
    bool holds(const IndexPath& ip) const { return ip.row >= 0 && ip.row < itemCount(ip.section); }
    std::shared_ptr<Cell> at(const IndexPath& ip) const {
        auto it = live.find(ip);
        return it == live.end() ? nullptr : it->second;
    }
    std::optional<IndexPath> indexOf(const Cell& cell) const {
        for (const auto& [ip, c] : live)
            if (c.get() == &cell) return ip;
        return std::nullopt;
    }
};

// Whether two rectangles share more than an edge.
inline bool overlaps(const Rect& a, const Rect& b) {
    return a.x + a.width > b.x && a.x < b.x + b.width && a.y + a.height > b.y && a.y < b.y + b.height;
}

// The rectangle grown by half its size on every side: cells are made a little
// before they come into sight and given back a little after they leave it.
inline Rect withMargin(const Rect& r) { return {r.x - r.width / 2, r.y - r.height / 2, r.width * 2, r.height * 2}; }

// Lays the cells, given in item order, among the list's subviews in that
// order: cells come and go in any order, but a walk of the subviews (the
// first strip of a page, say) must meet them as a person reads them.
template <class Cell>
void placeInItemOrder(View& list, const std::vector<std::shared_ptr<Cell>>& ordered) {
    const auto& subviews = list.subviews();
    auto indexOf = [&](const std::shared_ptr<Cell>& cell) {
        return static_cast<std::size_t>(std::find(subviews.begin(), subviews.end(), cell) - subviews.begin());
    };
    std::shared_ptr<Cell> previous;
    std::size_t previousAt = 0;
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        const auto& cell = ordered[i];
        std::size_t at = indexOf(cell);
        if (at == subviews.size() || (previous && at < previousAt)) {
            if (previous) {
                list.insertSubviewAbove(cell, previous);
            } else {
                // Before every later cell already there.
                std::size_t first = subviews.size();
                for (std::size_t j = i + 1; j < ordered.size(); ++j) first = std::min(first, indexOf(ordered[j]));
                if (first < subviews.size()) list.insertSubview(cell, first);
                else list.addSubview(cell);
            }
            at = indexOf(cell);
        }
        previous = cell;
        previousAt = at;
    }
}

// Brings a list's cells in line with what is near sight (`near`, with their
// frames) and in it (`now`): cells that left sight are told so while still
// there, those no longer near are given back, those that came near are made,
// every near one is placed (frame, selection) among the subviews in item
// order, and those newly in sight are told last. The delegate (if any) is
// told as cells come into and leave sight.
template <class List, class Cell, class Delegate, class GiveBack, class Make, class Place>
void refresh(List& list, Cells<Cell>& cells, std::set<IndexPath>& displayed, const std::map<IndexPath, Rect>& near,
             const std::set<IndexPath>& now, const std::shared_ptr<Delegate>& delegate, GiveBack giveBack, Make make,
             Place place) {
    auto tell = [&](bool shown, Cell& c, const IndexPath& ip) {
        if (!delegate) return;
        if (shown) delegate->willDisplayCell(list, c, ip);
        else delegate->didEndDisplayingCell(list, c, ip);
    };
    // A delegate may reload the list while told: what it walks stays here.
    const auto previous = std::exchange(displayed, now);
    for (const auto& ip : previous)
        if (!now.count(ip))
            if (auto c = cells.at(ip)) tell(false, *c, ip);
    for (auto it = cells.live.begin(); it != cells.live.end();) {
        if (near.count(it->first)) {
            ++it;
            continue;
        }
        auto cell = std::move(it->second);
        it = cells.live.erase(it);
        giveBack(cell);
    }
    std::vector<std::shared_ptr<Cell>> ordered;
    for (const auto& [ip, f] : near) {
        auto cell = cells.at(ip);
        if (!cell) {
            cell = make(ip);
            cells.live[ip] = cell;
        }
        ordered.push_back(cell);
        place(*cell, ip, f);
    }
    placeInItemOrder(list, ordered);
    for (const auto& ip : now)
        if (!previous.count(ip))
            if (auto c = cells.at(ip)) tell(true, *c, ip);
}

// Runs `pass` again for as long as it was asked for while it ran: a delegate
// that scrolls or reloads while being told gets a pass once it returns.
template <class Pass>
void passUntilSettled(bool& running, bool& stale, Pass pass) {
    if (running) {
        stale = true;
        return;
    }
    running = true;
    struct Done {
        bool& running;
        ~Done() { running = false; }
    } done{running};
    do {
        stale = false;
        pass();
    } while (stale);
}

// Cells given back wait for reuse up to this many of a kind; past it they are
// let go, so a data source that makes its own cells never fills the pool.
inline constexpr std::size_t kPoolLimit = 64;

} // namespace platform::sectioned
