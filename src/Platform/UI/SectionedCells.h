#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Core/Geometry.h"
#include "Platform/UI/IndexPath.h"
#include "Platform/UI/View.h"

namespace platform::sectioned {

// Whether two rectangles share more than an edge.
inline bool overlaps(const Rect& a, const Rect& b) {
    return a.x + a.width > b.x && a.x < b.x + b.width && a.y + a.height > b.y && a.y < b.y + b.height;
}

// The rectangle grown by half its size on every side: cells are made a little
// before they come into sight and given back a little after they leave it.
inline Rect withMargin(const Rect& r) { return {r.x - r.width / 2, r.y - r.height / 2, r.width * 2, r.height * 2}; }

// Lays the cells, given in item order, among the list's subviews in that
// order: cells come and go in any order, but a walk of the subviews (the
// first strip of a page, say) must meet them as a person reads them. Stops
// once `stop` is set: a view told it moved changed the list.
template <class Cell>
void placeInItemOrder(View& list, const std::vector<std::shared_ptr<Cell>>& ordered, const bool& stop) {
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
            if (stop) return;
            at = indexOf(cell);
        }
        previous = cell;
        previousAt = at;
    }
}

// A pass asked for again while it runs (a callee that reloads, batches,
// scrolls or lays the list out) is repeated at most this many times, so a
// delegate or data source that changes the list at every call cannot hold
// the list in its pass for ever.
inline constexpr int kMostPasses = 8;

// Cells given back wait for reuse up to this many of a kind; past it they are
// let go, so a data source that makes its own cells never fills the pool.
inline constexpr std::size_t kPoolLimit = 64;

// What a table or collection holds and how it changes: how many items each
// section has, as its data source last said; the cells made for the items in
// or near sight (items further away have none); which items are in sight as
// the delegate was told; the selection; the reuse pool; and the batch of
// changes being gathered. A list gives it, as a friend:
//   void ensureLoaded();  reloads once, when a data source is there
//   std::optional<long> sectionsFromDataSource();  none without a data source
//   long itemsFromDataSource(long section);
//   std::shared_ptr<Cell> makeCell(const IndexPath&);
//   void placeCell(Cell&, const IndexPath&, const Rect&);
//   void tellDisplay(bool shown, Cell&, const IndexPath&);
//   void cellsInReach(std::map<IndexPath, Rect>& near, std::set<IndexPath>& now);
//   void layoutCells();  frames and content size, then update()
template <class Cell>
class Cells {
public:
    // "rows" or "items", for the messages of a batch that does not add up.
    explicit Cells(std::string itemWord) : itemWord_(std::move(itemWord)) {}

    std::set<IndexPath> selected;

    bool loaded() const { return loaded_; }
    int reloadCount() const { return reloads_; }
    long sectionCount() const { return static_cast<long>(counts_.size()); }
    long itemCount(long section) const {
        if (section < 0 || section >= sectionCount()) return 0;
        return counts_[static_cast<std::size_t>(section)];
    }
    bool holds(const IndexPath& ip) const { return ip.row >= 0 && ip.row < itemCount(ip.section); }
    std::shared_ptr<Cell> at(const IndexPath& ip) const {
        auto it = live_.find(ip);
        return it == live_.end() ? nullptr : it->second;
    }
    std::optional<IndexPath> indexOf(const Cell& cell) const {
        for (const auto& [ip, c] : live_)
            if (c.get() == &cell) return ip;
        return std::nullopt;
    }
    // The cells made, by item.
    std::map<IndexPath, std::shared_ptr<Cell>> live() const { return live_; }
    // In sight: told the delegate they came into it and not yet that they left.
    const std::set<IndexPath>& displayed() const { return displayed_; }
    std::vector<std::shared_ptr<Cell>> displayedCells() const {
        std::vector<std::shared_ptr<Cell>> out;
        for (const auto& ip : displayed_)
            if (auto c = at(ip)) out.push_back(c);
        return out;
    }

    // Reuse: a factory per identifier, and the cells given back.
    void registerFactory(const std::string& identifier, std::function<std::shared_ptr<Cell>()> factory) {
        factories_[identifier] = std::move(factory);
    }
    bool canMake(const std::string& identifier) const {
        auto f = factories_.find(identifier);
        return f != factories_.end() && f->second;
    }
    // A cell given back, made ready again, or a new one; none when nothing is
    // registered under the identifier.
    std::shared_ptr<Cell> dequeue(const std::string& identifier) {
        auto it = pool_.find(identifier);
        if (it != pool_.end() && !it->second.empty()) {
            auto cell = it->second.back();
            it->second.pop_back();
            cell->prepareForReuse();
            return cell;
        }
        return canMake(identifier) ? factories_[identifier]() : nullptr;
    }
    void giveBack(const std::shared_ptr<Cell>& cell) {
        if (!cell) return;
        cell->removeFromSuperview();
        cell->setSelected(false);
        cell->setHighlighted(false);
        if (cell->reuseIdentifier().empty()) return;
        auto& pool = pool_[cell->reuseIdentifier()];
        if (pool.size() < kPoolLimit) pool.push_back(cell);
    }

    // Asks the data source for its counts again and lays the list out. The
    // cells in sight are told they left it first; a delegate that reloads
    // while told makes the reload that stands.
    template <class List>
    void reload(List& list) {
        auto keep = list.shared_from_this();
        const int reload = ++reloads_;
        stale_ = true;
        loaded_ = true;
        pending_ = {};
        selected.clear();
        while (!displayed_.empty()) {
            const IndexPath ip = *displayed_.begin();
            displayed_.erase(displayed_.begin());
            if (auto c = at(ip)) list.tellDisplay(false, *c, ip);
            if (reloads_ != reload) return;
        }
        for (auto& [ip, c] : std::exchange(live_, {})) giveBack(c);
        // A cell's leaving may end the editing of a field in it, whose
        // delegate may have reloaded: that reload stands.
        if (reloads_ != reload) return;
        auto counts = countsFromDataSource(list);
        if (reloads_ != reload) return;
        counts_ = counts.value_or(std::vector<long>{});
        list.layoutCells();
    }

    // Batch updates: changes gathered between the outermost begin and end are
    // checked against the data source and applied at once, as the platform
    // does (InternalInconsistencyException on a mismatch). A change outside a
    // batch is a batch of its own.
    template <class List>
    void beginUpdates(List& list) {
        list.ensureLoaded();
        ++depth_;
    }
    template <class List>
    void endUpdates(List& list) {
        if (depth_ == 0) return;
        if (--depth_ == 0) applyPending(list);
    }
    template <class List, class Changes>
    void batch(List& list, Changes&& changes) {
        beginUpdates(list);
        try {
            changes();
        } catch (...) {
            depth_ = 0;
            pending_ = {};
            throw;
        }
        endUpdates(list);
    }
    template <class List, class T>
    void change(List& list, std::vector<T> BatchUpdate::*field, const std::vector<T>& values) {
        batch(list, [&] {
            auto& to = pending_.*field;
            to.insert(to.end(), values.begin(), values.end());
        });
    }

    // Brings the cells in line with what is near sight and in it, as the
    // list answers: cells that left sight are told so while still there,
    // those no longer near are given back, those that came near are made,
    // every near one is placed among the subviews in item order, and those
    // newly in sight are told last. A callee that changes the list's data
    // (reloads, batches) stops the pass, which starts over on what the list
    // holds then; one that only moves it (scrolls, selects with a scroll, lays
    // it out) lets the pass end, and another follows when what is near or in
    // sight changed. Either way, at most kMostPasses passes.
    template <class List>
    void update(List& list) {
        if (running_) {
            again_ = true;
            return;
        }
        auto keep = list.shared_from_this();
        running_ = true;
        struct Done {
            bool& running;
            ~Done() { running = false; }
        } done{running_};
        std::map<IndexPath, Rect> near;
        std::set<IndexPath> now;
        list.cellsInReach(near, now);
        for (int pass = 0; pass < kMostPasses; ++pass) {
            stale_ = again_ = false;
            refresh(list, near, now);
            if (!stale_ && !again_) return;
            std::map<IndexPath, Rect> nearNow;
            std::set<IndexPath> nowNow;
            list.cellsInReach(nearNow, nowNow);
            if (!stale_ && nearNow == near && nowNow == now) return;
            near = std::move(nearNow);
            now = std::move(nowNow);
        }
    }

private:
    // What the data source holds, asked all at once before anything of the
    // list changes: it may change the list while it is asked.
    template <class List>
    std::optional<std::vector<long>> countsFromDataSource(List& list) {
        const auto sections = list.sectionsFromDataSource();
        if (!sections) return std::nullopt;
        std::vector<long> counts;
        for (long s = 0; s < *sections; ++s) counts.push_back(std::max(0L, list.itemsFromDataSource(s)));
        return counts;
    }

    template <class List>
    void applyPending(List& list) {
        BatchUpdate u = std::exchange(pending_, {});
        auto keep = list.shared_from_this();
        const int reload = reloads_;
        const auto counts = countsFromDataSource(list);
        // A data source that reloads the list while asked makes the reload
        // that stands, as in reload(): the batch was told against the counts
        // that reload replaced, and goes with them.
        if (!counts || reloads_ != reload) return;
        auto result = applyBatch<Cell>(counts_, live_, u, static_cast<long>(counts->size()),
                                       [&](long s) { return (*counts)[static_cast<std::size_t>(s)]; }, itemWord_);
        // Cells that stay keep their place in sight at their new index;
        // those deleted or reloaded go, told so if they were in sight.
        std::vector<std::pair<IndexPath, std::shared_ptr<Cell>>> gone;
        std::set<IndexPath> displayed;
        for (const auto& [ip, cell] : live_) {
            auto it = result.oldToNew.find(ip);
            if (it != result.oldToNew.end() && result.cells.count(it->second)) {
                if (displayed_.count(ip)) displayed.insert(it->second);
            } else {
                gone.emplace_back(ip, cell);
            }
        }
        std::set<IndexPath> kept;
        for (const auto& ip : selected) {
            auto it = result.oldToNew.find(ip);
            if (it != result.oldToNew.end()) kept.insert(it->second);
        }
        const auto wasDisplayed = std::exchange(displayed_, std::move(displayed));
        counts_ = std::move(result.counts);
        live_ = std::move(result.cells);
        selected = std::move(kept);
        stale_ = true;
        // Every cell that goes hears it left, even when a delegate reloads
        // while told of an earlier one: they are no longer the list's, so
        // that reload would not tell them.
        for (const auto& [ip, cell] : gone)
            if (wasDisplayed.count(ip)) list.tellDisplay(false, *cell, ip);
        for (const auto& [ip, cell] : gone) giveBack(cell);
        if (reloads_ == reload) list.layoutCells();
    }

    template <class List>
    void refresh(List& list, const std::map<IndexPath, Rect>& near, const std::set<IndexPath>& now) {
        for (const auto& ip : std::vector<IndexPath>(displayed_.begin(), displayed_.end())) {
            if (now.count(ip)) continue;
            displayed_.erase(ip);
            if (auto c = at(ip)) {
                list.tellDisplay(false, *c, ip);
                if (stale_) return;
            }
        }
        // Taken out first and given back after: giving a cell back may end
        // the editing of a field in it, whose delegate may change the list.
        std::vector<std::shared_ptr<Cell>> leaving;
        for (auto it = live_.begin(); it != live_.end();) {
            if (near.count(it->first)) {
                ++it;
                continue;
            }
            leaving.push_back(std::move(it->second));
            it = live_.erase(it);
        }
        for (const auto& cell : leaving) giveBack(cell);
        if (stale_) return;
        std::vector<std::shared_ptr<Cell>> ordered;
        for (const auto& [ip, f] : near) {
            auto cell = at(ip);
            if (!cell) {
                cell = list.makeCell(ip);
                // The data source changed the list while asked: its item may be gone.
                if (stale_) {
                    giveBack(cell);
                    return;
                }
                live_[ip] = cell;
            }
            ordered.push_back(cell);
            list.placeCell(*cell, ip, f);
            if (stale_) return;
        }
        placeInItemOrder(list, ordered, stale_);
        if (stale_) return;
        for (const auto& ip : now) {
            auto c = at(ip);
            if (!c || !displayed_.insert(ip).second) continue;
            list.tellDisplay(true, *c, ip);
            if (stale_) return;
        }
    }

    std::string itemWord_;
    std::vector<long> counts_;
    std::map<IndexPath, std::shared_ptr<Cell>> live_;
    std::set<IndexPath> displayed_;
    std::map<std::string, std::function<std::shared_ptr<Cell>()>> factories_;
    std::map<std::string, std::vector<std::shared_ptr<Cell>>> pool_;
    bool loaded_ = false;
    int reloads_ = 0;
    int depth_ = 0;
    BatchUpdate pending_;
    // The pass of update() is under way: a callee that asks for one (a
    // scroll, a layout) is not let in; it sets again_ instead.
    bool running_ = false;
    // A reload or a batch changed the list's cells and counts under the pass:
    // the pass stops at once, as what it holds may be gone, and starts over.
    bool stale_ = false;
    // A pass was asked for while one ran: the running one ends as it is and
    // another follows if what is near or in sight moved.
    bool again_ = false;
};

} // namespace platform::sectioned
