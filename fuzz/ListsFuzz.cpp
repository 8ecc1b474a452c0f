// A table and a grid driven by the bytes: data changes told by reloads and
// batches, scrolls, turns and selections, with a data source and delegate
// that, at every call, may reload, change the data in a batch, scroll,
// select with a scroll, or start or end the editing of a field in a cell.
// Nothing may crash, every step ends, each cell told it came into sight is
// told it left before it is told so again, the cells in sight are those the
// delegate was told of, and the offset stays within the content. A batch is
// refused exactly when it does not turn what the list holds into the data;
// one during which the list is reloaded is taken, as the reload stands.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Core/Console.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/CollectionView.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/Window.h"

using namespace platform;

namespace {

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

// The bytes, read as small numbers; zeros once they run out.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    unsigned next() { return at_ < size_ ? data_[at_++] : 0; }
    long below(long n) { return n <= 0 ? 0 : static_cast<long>(next()) % n; }

private:
    const std::uint8_t* data_;
    std::size_t size_, at_ = 0;
};

constexpr long kMostItems = 120;
constexpr long kMostSections = 4;
// Calls into the harness within one step: far more than any step needs, so
// reaching it means a pass that does not end.
constexpr long kMostCallsPerStep = 200000;
// How deep a callee's change may call back in again.
constexpr int kMostDepth = 3;

// Each list's data (item ids by section), what its delegate was told, and
// what it does when called.
long heldIn(TableView& t, long s) { return t.numberOfRows(s); }
long heldIn(CollectionView& cv, long s) { return cv.numberOfItems(s); }

// Whether a batch of the harness's kinds (one section inserted or deleted, or
// items of one section deleted, reloaded and inserted) turns the counts the
// list holds into those of the data.
bool addsUp(const std::vector<long>& held, const BatchUpdate& u, const std::vector<long>& data) {
    const long before = static_cast<long>(held.size()), after = static_cast<long>(data.size());
    auto heldAt = [&](long s) { return held[static_cast<std::size_t>(s)]; };
    auto dataAt = [&](long s) { return data[static_cast<std::size_t>(s)]; };
    if (!u.insertedSections.empty()) {
        const long at = u.insertedSections.front();
        if (after != before + 1 || at < 0 || at >= after) return false;
        for (long s = 0; s < before; ++s)
            if (heldAt(s) != dataAt(s < at ? s : s + 1)) return false;
        return true;
    }
    if (!u.deletedSections.empty()) {
        const long at = u.deletedSections.front();
        if (after != before - 1 || at < 0 || at >= before) return false;
        for (long s = 0; s < after; ++s)
            if (dataAt(s) != heldAt(s < at ? s : s + 1)) return false;
        return true;
    }
    if (after != before) return false;
    std::vector<long> expected = held;
    for (const auto* told : {&u.deleted, &u.reloaded})
        for (const auto& ip : *told)
            if (ip.section < 0 || ip.section >= after || ip.row < 0 || ip.row >= heldAt(ip.section)) return false;
    for (const auto& ip : u.deleted) --expected[static_cast<std::size_t>(ip.section)];
    for (const auto& ip : u.inserted) {
        if (ip.section < 0 || ip.section >= after || ip.row < 0 || ip.row >= dataAt(ip.section)) return false;
        ++expected[static_cast<std::size_t>(ip.section)];
    }
    return expected == data;
}

template <class List, class Cell>
struct Side {
    std::shared_ptr<List> list;
    std::vector<std::vector<int>> data;
    std::map<const Cell*, int> shown;
    int nextId = 0;
    // Reloads of the list, and batches it took, at any depth.
    int reloads = 0, batchesTaken = 0;

    long count(long s) const {
        return s >= 0 && s < static_cast<long>(data.size()) ? static_cast<long>(data[static_cast<std::size_t>(s)].size()) : 0;
    }
    std::vector<long> counts() const {
        std::vector<long> out;
        for (const auto& section : data) out.push_back(static_cast<long>(section.size()));
        return out;
    }
    // The counts the list holds, as it says itself.
    std::vector<long> held() const {
        std::vector<long> out;
        for (long s = 0, n = list->numberOfSections(); s < n; ++s) out.push_back(heldIn(*list, s));
        return out;
    }
    void show(Cell& c, const IndexPath& ip) {
        if (++shown[&c] != 1) broken("a cell told it came into sight twice");
        if (list->indexPathForCell(c) != ip) broken("a cell told it came into sight at an item it is not at");
    }
    void end(Cell& c) {
        if (--shown[&c] != 0) broken("a cell told it left sight without having come into it");
    }
    void checkInSight(const std::vector<std::shared_ptr<Cell>>& visible) {
        std::set<const Cell*> told, seen;
        for (const auto& [c, n] : shown)
            if (n > 0) told.insert(c);
        for (const auto& c : visible) {
            seen.insert(c.get());
            if (c->superview() != list) broken("a cell in sight is not in its list");
        }
        if (told != seen) broken("the cells in sight are not those the delegate was told of");
        const Rect b = list->bounds();
        const Size content = list->contentSize();
        const double maxX = std::max(0.0, content.width - b.width), maxY = std::max(0.0, content.height - b.height);
        if (b.x < 0 || b.y < 0 || b.x > maxX + 0.001 || b.y > maxY + 0.001) broken("the offset lies outside the content");
    }
};

struct Harness : TableViewDataSource, TableViewDelegate, CollectionViewDataSource, CollectionViewDelegate, TextFieldDelegate {
    explicit Harness(Input& bytes) : in(bytes) {}
    Input& in;
    Side<TableView, TableViewCell> rows;
    Side<CollectionView, CollectionViewCell> items;
    std::shared_ptr<Window> window;
    std::shared_ptr<TextField> field;
    long calls = 0;
    int depth = 0;

    // Called at every call in: maybe changes one of the lists there and then.
    void callIn() {
        if (++calls > kMostCallsPerStep) broken("a step that does not end");
        if (depth >= kMostDepth || in.empty()) return;
        const unsigned what = in.next();
        if (what < 160) return;
        ++depth;
        struct Out {
            int& depth;
            ~Out() { --depth; }
        } out{depth};
        const bool table = what & 1;
        switch ((what - 160) / 2 % 8) {
        case 0: reload(table); break;
        case 1: batch(table); break;
        case 2: scroll(table); break;
        case 3: select(table, true); break;
        case 4: endEditing(); break;
        case 5: beginEditing(table); break;
        case 6: turn(); break;
        default: tap(table); break;
        }
    }

    // --- what a step or a callee does -------------------------------------

    void reload(bool table) {
        if (in.next() & 1) {
            if (table) change(rows);
            else change(items);
        }
        if (table) {
            ++rows.reloads;
            rows.list->reloadData();
        } else {
            ++items.reloads;
            items.list->reloadData();
        }
    }

    // The data of one list changes, as a whole: items added and taken away.
    template <class S>
    void change(S& side) {
        if (side.data.empty() || in.next() % 4 == 0) {
            side.data.assign(static_cast<std::size_t>(1 + in.below(kMostSections)), {});
        }
        for (auto& section : side.data) {
            section.resize(static_cast<std::size_t>(std::min<long>(static_cast<long>(section.size()), in.below(kMostItems + 1))));
            const long more = in.below(kMostItems + 1 - static_cast<long>(section.size()));
            for (long i = 0; i < more; ++i) section.push_back(side.nextId++);
        }
    }

    // A batch in one section: some items deleted, some inserted, some
    // reloaded, or a section inserted or deleted; told as it changes the data.
    // A batch the list refuses (its counts were not yet the data's, say) is
    // taken back; whether it should have been is worked out here.
    void batch(bool table) {
        if (table) batchOf(rows, [](TableView& t, const BatchUpdate& u) {
                t.performBatchUpdates([&] {
                    if (!u.deleted.empty()) t.deleteRows(u.deleted);
                    if (!u.inserted.empty()) t.insertRows(u.inserted);
                    if (!u.reloaded.empty()) t.reloadRows(u.reloaded);
                    if (!u.insertedSections.empty()) t.insertSections(u.insertedSections);
                    if (!u.deletedSections.empty()) t.deleteSections(u.deletedSections);
                });
            });
        else batchOf(items, [](CollectionView& cv, const BatchUpdate& u) {
                cv.performBatchUpdates([&] {
                    if (!u.deleted.empty()) cv.deleteItems(u.deleted);
                    if (!u.inserted.empty()) cv.insertItems(u.inserted);
                    if (!u.reloaded.empty()) cv.reloadItems(u.reloaded);
                    if (!u.insertedSections.empty()) cv.insertSections(u.insertedSections);
                    if (!u.deletedSections.empty()) cv.deleteSections(u.deletedSections);
                });
            });
    }

    template <class S, class Tell>
    void batchOf(S& side, Tell tell) {
        const auto before = side.data;
        BatchUpdate u;
        const unsigned kind = in.next() % 4;
        if (kind == 0 && static_cast<long>(side.data.size()) < kMostSections) {
            const long at = in.below(static_cast<long>(side.data.size()) + 1);
            std::vector<int> fresh;
            for (long i = in.below(20); i > 0; --i) fresh.push_back(side.nextId++);
            side.data.insert(side.data.begin() + at, fresh);
            u.insertedSections.push_back(at);
        } else if (kind == 1 && !side.data.empty()) {
            const long at = in.below(static_cast<long>(side.data.size()));
            side.data.erase(side.data.begin() + at);
            u.deletedSections.push_back(at);
        } else if (!side.data.empty()) {
            const long s = in.below(static_cast<long>(side.data.size()));
            auto& section = side.data[static_cast<std::size_t>(s)];
            // Deleted and reloaded at their places before, inserted at theirs after.
            std::vector<int> kept;
            const long deletes = in.below(8), reloads = in.below(4), inserts = in.below(8);
            std::set<long> gone, again;
            for (long i = 0; i < deletes && !section.empty(); ++i) gone.insert(in.below(static_cast<long>(section.size())));
            for (long i = 0; i < reloads && !section.empty(); ++i) {
                const long r = in.below(static_cast<long>(section.size()));
                if (!gone.count(r)) again.insert(r);
            }
            for (long i = 0; i < static_cast<long>(section.size()); ++i)
                if (!gone.count(i)) kept.push_back(section[static_cast<std::size_t>(i)]);
            std::set<long> added;
            for (long i = 0; i < inserts && static_cast<long>(kept.size()) < kMostItems; ++i) {
                const long at = in.below(static_cast<long>(kept.size()) + 1);
                kept.insert(kept.begin() + at, side.nextId++);
                // Earlier insertions at or after this place move down one.
                std::set<long> moved;
                for (long a : added) moved.insert(a >= at ? a + 1 : a);
                moved.insert(at);
                added = std::move(moved);
            }
            section = std::move(kept);
            for (long i : gone) u.deleted.push_back({s, i});
            for (long i : again) u.reloaded.push_back({s, i});
            for (long i : added) u.inserted.push_back({s, i});
        }
        const auto held = side.held();
        const bool sound = addsUp(held, u, side.counts());
        const int reloads = side.reloads, taken = side.batchesTaken;
        bool refused = false;
        try {
            tell(*side.list, u);
        } catch (const InternalInconsistencyException&) {
            refused = true;
        }
        // Another batch taken while this one was told changed the counts it
        // was told against: either outcome is the list's to choose.
        if (side.batchesTaken == taken) {
            if (side.reloads != reloads) {
                if (refused) broken("a batch refused although the list was reloaded while it was applied");
            } else if (refused == sound) {
                broken(refused ? "a batch that adds up was refused" : "a batch that does not add up was taken");
            } else if (!refused && side.held() != side.counts()) {
                broken("a batch taken but the list does not hold the data");
            }
        }
        if (refused) side.data = before;
        else ++side.batchesTaken;
    }

    // Somewhere within the content.
    Point within(ScrollView& list) {
        const Rect b = list.bounds();
        const double maxY = std::max(0.0, list.contentSize().height - b.height);
        return {0, maxY * static_cast<double>(in.next()) / 255.0};
    }
    void scroll(bool table) {
        ScrollView& list = table ? static_cast<ScrollView&>(*rows.list) : static_cast<ScrollView&>(*items.list);
        const Point to = in.next() % 3 == 0 ? list.contentOffset() : within(list);
        if (in.next() & 1) list.simulateScroll(to);
        else list.setContentOffset(to);
    }
    IndexPath someItem(bool table) {
        const long sections = table ? static_cast<long>(rows.data.size()) : static_cast<long>(items.data.size());
        const long s = in.below(std::max(1L, sections));
        const long n = table ? rows.count(s) : items.count(s);
        return {s, in.below(std::max(1L, n))};
    }
    void select(bool table, bool withScroll) {
        const IndexPath ip = someItem(table);
        const auto position = withScroll ? static_cast<ScrollPosition>(in.below(4)) : ScrollPosition::None;
        if (table) rows.list->selectRow(ip, false, position);
        else items.list->selectItem(ip, false, position);
    }
    void tap(bool table) {
        if (table) {
            auto shown = rows.list->indexPathsForVisibleRows();
            if (!shown.empty()) rows.list->simulateTapOnRow(shown[static_cast<std::size_t>(in.below(static_cast<long>(shown.size())))]);
        } else {
            auto shown = items.list->indexPathsForVisibleItems();
            if (!shown.empty()) items.list->simulateTapOnItem(shown[static_cast<std::size_t>(in.below(static_cast<long>(shown.size())))]);
        }
    }
    // A field in a cell in sight starts being edited; it stops when its cell
    // leaves the window, when another starts, or here.
    void beginEditing(bool table) {
        std::shared_ptr<View> cell;
        if (table) {
            auto shown = rows.list->visibleCells();
            if (!shown.empty()) cell = shown[static_cast<std::size_t>(in.below(static_cast<long>(shown.size())))];
        } else {
            auto shown = items.list->visibleCells();
            if (!shown.empty()) cell = shown[static_cast<std::size_t>(in.below(static_cast<long>(shown.size())))];
        }
        if (!cell) return;
        auto old = std::exchange(field, std::make_shared<TextField>(Rect{0, 0, 40, 20}));
        if (old) old->removeFromSuperview();
        field->setDelegate(std::static_pointer_cast<TextFieldDelegate>(shared()));
        cell->addSubview(field);
        field->becomeFirstResponder();
    }
    void endEditing() {
        if (field) field->resignFirstResponder();
    }
    // The device turns: both lists change shape.
    void turn() {
        const bool wide = window->frame().width < 400;
        window->setFrame(wide ? Rect{0, 0, 480, 320} : Rect{0, 0, 320, 480});
        rows.list->setFrame(wide ? Rect{0, 0, 480, 120} : Rect{0, 0, 320, 200});
        items.list->setFrame(wide ? Rect{0, 120, 480, 200} : Rect{0, 200, 320, 280});
        window->layoutIfNeeded();
    }

    std::function<std::shared_ptr<Harness>()> shared;

    // --- table ------------------------------------------------------------

    long numberOfSections(TableView&) override {
        callIn();
        return static_cast<long>(rows.data.size());
    }
    long numberOfRows(TableView&, long s) override {
        callIn();
        return rows.count(s);
    }
    std::shared_ptr<TableViewCell> cellForRow(TableView& t, const IndexPath&) override {
        auto cell = t.dequeueReusableCell("Row");
        if (!cell) cell = std::make_shared<TableViewCell>(TableViewCell::Style::Default, "Row");
        callIn();
        return cell;
    }
    double heightForRow(TableView&, const IndexPath& ip) override {
        if (ip.section < 0 || ip.section >= static_cast<long>(rows.data.size()) || ip.row < 0 || ip.row >= rows.count(ip.section))
            return -1;
        return 20 + rows.data[static_cast<std::size_t>(ip.section)][static_cast<std::size_t>(ip.row)] % 40;
    }
    void willDisplayCell(TableView&, TableViewCell& c, const IndexPath& ip) override {
        rows.show(c, ip);
        callIn();
    }
    void didEndDisplayingCell(TableView&, TableViewCell& c, const IndexPath&) override {
        rows.end(c);
        callIn();
    }
    void didSelectRow(TableView&, const IndexPath&) override { callIn(); }

    // --- grid -------------------------------------------------------------

    long numberOfSections(CollectionView&) override {
        callIn();
        return static_cast<long>(items.data.size());
    }
    long numberOfItems(CollectionView&, long s) override {
        callIn();
        return items.count(s);
    }
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& cv, const IndexPath& ip) override {
        auto cell = cv.dequeueReusableCell("Item", ip);
        callIn();
        return cell;
    }
    void willDisplayCell(CollectionView&, CollectionViewCell& c, const IndexPath& ip) override {
        items.show(c, ip);
        callIn();
    }
    void didEndDisplayingCell(CollectionView&, CollectionViewCell& c, const IndexPath&) override {
        items.end(c);
        callIn();
    }
    void didSelectItem(CollectionView&, const IndexPath&) override { callIn(); }

    // --- both, and the field ----------------------------------------------

    void scrollViewDidScroll(ScrollView&) override { callIn(); }
    void textFieldDidEndEditing(TextField&) override { callIn(); }
};

void setUp() {
    static bool done = false;
    if (done) return;
    done = true;
    platform::Console::setSink([](const std::string&) {});
    platform::RunLoop::resetMain(platform::RunLoop::ClockKind::Virtual);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    setUp();
    Input in(data, size);
    auto harness = std::make_shared<Harness>(in);
    std::weak_ptr<Harness> weak = harness;
    harness->shared = [weak] { return weak.lock(); };
    auto& h = *harness;
    h.rows.data = {{}};
    h.items.data = {{}};
    for (int i = 0; i < 60; ++i) h.rows.data[0].push_back(h.rows.nextId++);
    for (int i = 0; i < 60; ++i) h.items.data[0].push_back(h.items.nextId++);
    h.window = std::make_shared<Window>(Rect{0, 0, 320, 480});
    h.rows.list = std::make_shared<TableView>(Rect{0, 0, 320, 200});
    auto flow = std::make_shared<CollectionViewFlowLayout>();
    flow->itemSize = {100, 60};
    h.items.list = std::make_shared<CollectionView>(Rect{0, 200, 320, 280}, flow);
    h.items.list->registerCell("Item", [] { return std::make_shared<CollectionViewCell>(); });
    h.rows.list->setDataSource(std::static_pointer_cast<TableViewDataSource>(harness));
    h.rows.list->setDelegate(std::static_pointer_cast<TableViewDelegate>(harness));
    h.items.list->setDataSource(std::static_pointer_cast<CollectionViewDataSource>(harness));
    h.items.list->setDelegate(std::static_pointer_cast<CollectionViewDelegate>(harness));
    h.window->addSubview(h.rows.list);
    h.window->addSubview(h.items.list);

    auto check = [&] {
        h.rows.checkInSight(h.rows.list->visibleCells());
        h.items.checkInSight(h.items.list->visibleCells());
    };
    // Every refusal is a batch's, met and judged where it was told.
    try {
        h.rows.list->reloadData();
        h.items.list->reloadData();
        for (int step = 0; step < 32 && !in.empty(); ++step) {
            h.calls = 0;
            const unsigned op = in.next();
            const bool table = op & 1;
            switch ((op >> 1) % 8) {
            case 0: h.reload(table); break;
            case 1: h.batch(table); break;
            case 2:
            case 3: h.scroll(table); break;
            case 4: h.select(table, in.next() & 1); break;
            case 5: h.turn(); break;
            case 6: h.beginEditing(table); break;
            default: h.tap(table); break;
            }
            check();
        }
    } catch (const InternalInconsistencyException&) {
        broken("a list refused something other than a batch");
    }
    // The lists go: whatever was in sight is let go with them.
    if (h.field) h.field->resignFirstResponder();
    h.field.reset();
    h.rows.list->setDataSource(std::weak_ptr<TableViewDataSource>{});
    h.rows.list->setDelegate(std::weak_ptr<TableViewDelegate>{});
    h.items.list->setDataSource(std::weak_ptr<CollectionViewDataSource>{});
    h.items.list->setDelegate(std::weak_ptr<CollectionViewDelegate>{});
    h.window.reset();
    h.rows.list.reset();
    h.items.list.reset();
    harness->shared = nullptr;
    return 0;
}
