/*
 * Lays out a scrolling collection of items and connects its data source, delegate and layout
 * object to the shared cell routine in cells_, which holds the counts, the cells and the
 * selection. Most queries go through ensureLoaded, so the first one made with a data source
 * attached triggers the reload. layoutCells then has the layout compute its frames, puts up the
 * headers, sets the content size and lets cells_ update, with cellsInReach telling it which items
 * are near. The flow layout answers from frames cached by prepareLayout, so it must be prepared
 * again before changed sizes or counts show. Scrolling normally updates just the cells, while a
 * new layout or a layout pass recomputes the frames.
 */
#include "Platform/UI/CollectionView.h"

#include "Platform/UI/SectionedCells.h"

#include <algorithm>

namespace platform {

// Walks sections and then rows, so the result comes out in index path order. The flow layout falls
// back on this version when its cached frames cannot be searched by position.
std::vector<LayoutAttributes> CollectionViewLayout::layoutAttributesForElementsInRect(CollectionView& cv, Rect rect) {
    std::vector<LayoutAttributes> out;
    for (long s = 0, sections = cv.numberOfSections(); s < sections; ++s)
        for (long i = 0, items = cv.numberOfItems(s); i < items; ++i) {
            Rect f = frameForItem(cv, {s, i});
            if (sectioned::overlaps(f, rect)) out.push_back({{s, i}, f});
        }
    return out;
}

// ---------------------------------------------------------------------------
// Flow layout

void CollectionViewFlowLayout::prepareLayout(CollectionView& cv) {
    // Everything cached is rebuilt from scratch, since a section or header left from the last pass
    // would still be answered by frameForItem or frameForSupplementaryView.
    frames_.clear();
    deepest_.clear();
    headers_.clear();
    // Holds until a line is found to start before the previous item of its section. Sections are
    // searched one by one, so order between sections does not matter here.
    ordered_ = true;
    // Null when the delegate does not offer the flow interface; the layout's own properties then
    // apply. They also apply wherever the delegate answers nullopt, so it may override one section
    // or item and leave the rest.
    auto flow = std::dynamic_pointer_cast<CollectionViewDelegateFlowLayout>(cv.delegate());
    bool vertical = scrollDirection == ScrollDirection::Vertical;
    double extent = vertical ? cv.frame().width : cv.frame().height; // across the scrolling direction
    double along = 0;                                                 // in the scrolling direction
    double maxAcross = 0;
    long sections = cv.numberOfSections();
    // A negative count is raised to zero before the cast, which would otherwise turn it into an
    // enormous size.
    frames_.resize(static_cast<std::size_t>(std::max(0L, sections)));
    deepest_.assign(frames_.size(), 0);
    for (long s = 0; s < sections; ++s) {
        EdgeInsets inset = sectionInset;
        if (flow)
            if (auto i = flow->insetForSection(cv, s)) inset = *i;
        Size header = headerReferenceSize;
        if (flow)
            if (auto h = flow->referenceSizeForHeader(cv, s)) header = *h;
        double headerAlong = vertical ? header.height : header.width;
        // A header spans the full extent and ignores the section inset. In a vertical layout 320
        // wide, a header 30 high reached at along 100 gets {0, 100, 320, 30}, and the top inset is
        // then added from 130. A header without depth gets no entry, which
        // frameForSupplementaryView reports as an empty rectangle.
        if (headerAlong > 0)
            headers_[s] = vertical ? Rect{0, along, extent, headerAlong} : Rect{along, 0, headerAlong, extent};
        along += headerAlong + (vertical ? inset.top : inset.left);
        double leadAcross = vertical ? inset.left : inset.top;
        double limit = extent - (vertical ? inset.right : inset.bottom);
        double cursor = leadAcross, lineDepth = 0;
        long items = std::max(0L, cv.numberOfItems(s));
        auto& frames = frames_[static_cast<std::size_t>(s)];
        frames.reserve(static_cast<std::size_t>(items));
        for (long i = 0; i < items; ++i) {
            IndexPath ip{s, i};
            Size size = itemSize;
            if (flow)
                if (auto sz = flow->sizeForItem(cv, ip)) size = *sz;
            double a = vertical ? size.width : size.height;
            double d = vertical ? size.height : size.width;
            // The first test keeps an item wider than the line from wrapping when it already
            // stands at the start, which would only add an empty line. The small tolerance stops
            // rounding errors from pushing out an item that fits exactly. With extent 320, no
            // insets, items 50 wide and spacing 10, the fifth item starts at 240 and ends at 290;
            // the sixth would start at 300 and end at 350, so it wraps.
            if (cursor > leadAcross && cursor + a > limit + 0.0001) {
                // The next line starts below the deepest item of this one: with items 50 deep and
                // line spacing 10, along goes from 0 to 60.
                along += lineDepth + minimumLineSpacing;
                cursor = leadAcross;
                lineDepth = 0;
            }
            // A negative line spacing may take a line back above the one before.
            if (!frames.empty() && along < (vertical ? frames.back().y : frames.back().x)) ordered_ = false;
            frames.push_back(vertical ? Rect{cursor, along, size.width, size.height} : Rect{along, cursor, size.width, size.height});
            cursor += a + minimumInteritemSpacing;
            maxAcross = std::max(maxAcross, cursor);
            lineDepth = std::max(lineDepth, d);
            // Kept per section for the search in layoutAttributesForElementsInRect. Too small a
            // value there would lose tall items that start before the rectangle but reach into it.
            deepest_[static_cast<std::size_t>(s)] = std::max(deepest_[static_cast<std::size_t>(s)], d);
        }
        // The last line adds its depth but no line spacing. A section without items adds nothing
        // here but its trailing inset, so its header and insets still take up room.
        along += lineDepth + (vertical ? inset.bottom : inset.right);
    }
    contentSize_ = vertical ? Size{extent, along} : Size{along, extent};
}

// Reads the cache only, so an index path outside the last prepared counts gives an empty rectangle
// instead of reading past the vectors.
Rect CollectionViewFlowLayout::frameForItem(CollectionView&, const IndexPath& ip) {
    if (ip.section < 0 || ip.section >= static_cast<long>(frames_.size())) return {};
    const auto& frames = frames_[static_cast<std::size_t>(ip.section)];
    if (ip.row < 0 || ip.row >= static_cast<long>(frames.size())) return {};
    return frames[static_cast<std::size_t>(ip.row)];
}

std::vector<LayoutAttributes> CollectionViewFlowLayout::layoutAttributesForElementsInRect(CollectionView& cv, Rect rect) {
    // The binary searches below need starts that never decrease within a section; without that
    // they could skip items that do meet the rectangle.
    if (!ordered_) return CollectionViewLayout::layoutAttributesForElementsInRect(cv, rect);
    const bool vertical = scrollDirection == ScrollDirection::Vertical;
    auto start = [vertical](const Rect& f) { return vertical ? f.y : f.x; };
    // The search runs along the scrolling direction only, and overlaps settles the other axis. For
    // a vertical rectangle at y 200 with height 100 and a deepest item of 50, the candidates are
    // the items starting after 150 and before 300.
    const double from = vertical ? rect.y : rect.x, to = from + (vertical ? rect.height : rect.width);
    std::vector<LayoutAttributes> out;
    for (std::size_t s = 0; s < frames_.size(); ++s) {
        const auto& frames = frames_[s];
        // Only items starting before the rectangle's end and after its start
        // less the deepest item can meet it.
        auto first = std::partition_point(frames.begin(), frames.end(),
                                          [&](const Rect& f) { return start(f) <= from - deepest_[s]; });
        auto last = std::partition_point(first, frames.end(), [&](const Rect& f) { return start(f) < to; });
        for (auto it = first; it != last; ++it)
            if (sectioned::overlaps(*it, rect)) out.push_back({{static_cast<long>(s), static_cast<long>(it - frames.begin())}, *it});
    }
    return out;
}

// Only section headers are known here, and only the section of the index path counts; its row is
// ignored.
Rect CollectionViewFlowLayout::frameForSupplementaryView(CollectionView&, const std::string& kind, const IndexPath& ip) {
    if (kind != kCollectionElementKindSectionHeader) return {};
    auto it = headers_.find(ip.section);
    return it == headers_.end() ? Rect{} : it->second;
}

// ---------------------------------------------------------------------------

CollectionView::CollectionView(Rect frame, std::shared_ptr<CollectionViewLayout> layout)
    : ScrollView(frame), layout_(layout ? std::move(layout) : std::make_shared<CollectionViewFlowLayout>()) {}

// A null layout is ignored, so layout_ is never left empty by this call. The new layout is
// prepared at once if the cells are loaded, otherwise when they are first laid out.
void CollectionView::setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout, bool) {
    if (!layout) return;
    layout_ = std::move(layout);
    invalidateLayout();
}

// The same object also serves as the scroll view's delegate. Both references are weak, so the
// caller has to keep the delegate alive.
void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> d) {
    delegate_ = d;
    setScrollViewDelegate(std::weak_ptr<ScrollViewDelegate>(d.lock()));
}

void CollectionView::registerSupplementaryView(const std::string& kind, const std::string& identifier,
                                               std::function<std::shared_ptr<View>()> factory) {
    // Kind and identifier together form the key, so one identifier can serve both headers and
    // footers. Registering the same pair again replaces the factory.
    supplementaryFactories_[kind + "/" + identifier] = std::move(factory);
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(const std::string& identifier, const IndexPath&) {
    auto cell = cells_.dequeue(identifier);
    // Throws only when nothing can make a cell for the identifier. A null that comes back despite
    // a registration is returned to the caller, and makeCell throws if the data source passes it
    // on.
    if (!cell && !cells_.canMake(identifier))
        throw InternalInconsistencyException("could not dequeue a view of kind: UICollectionElementKindCell with identifier " +
                                             identifier + " - must register a nib or a class for the identifier");
    if (!cell) return cell;
    cell->reuseIdentifier_ = identifier;
    // Called for its side effect: the cell is now owned by a shared pointer, so its content view
    // can be attached, which was not possible in the constructor.
    cell->contentView();
    return cell;
}

std::shared_ptr<View> CollectionView::dequeueReusableSupplementaryView(const std::string& kind, const std::string& identifier,
                                                                       const IndexPath&) {
    // Supplementary views are not pooled: each call runs the factory again. An empty factory
    // counts as not registered.
    auto f = supplementaryFactories_.find(kind + "/" + identifier);
    if (f == supplementaryFactories_.end() || !f->second)
        throw InternalInconsistencyException("could not dequeue a view of kind: " + kind + " with identifier " + identifier);
    return f->second();
}

// A missing data source and a null cell end in the same exception, so whoever calls this gets a
// usable cell or none at all.
std::shared_ptr<CollectionViewCell> CollectionView::makeCell(const IndexPath& ip) {
    auto ds = dataSource_.lock();
    auto cell = ds ? ds->cellForItem(*this, ip) : nullptr;
    if (!cell)
        throw InternalInconsistencyException("the collection view's data source did not return a valid cell for " + ip.description());
    return cell;
}

// Without a data source nothing is loaded, and the next query tries again, so the data source may
// be set after the first question.
void CollectionView::ensureLoaded() {
    if (!cells_.loaded() && dataSource_.lock()) reloadData();
}

void CollectionView::reloadData() { cells_.reload(*this); }

// nullopt means there is no data source, which differs from a data source that reports zero
// sections. Negative counts become zero.
std::optional<long> CollectionView::sectionsFromDataSource() {
    auto ds = dataSource_.lock();
    if (!ds) return std::nullopt;
    return std::max(0L, ds->numberOfSections(*this));
}

long CollectionView::itemsFromDataSource(long section) {
    auto ds = dataSource_.lock();
    return ds ? ds->numberOfItems(*this, section) : 0;
}

void CollectionView::tellDisplay(bool shown, CollectionViewCell& cell, const IndexPath& ip) {
    auto d = delegate_.lock();
    if (!d) return;
    if (shown) d->willDisplayCell(*this, cell, ip);
    else d->didEndDisplayingCell(*this, cell, ip);
}

// Does nothing before the first load, as the frames are computed then anyway.
void CollectionView::invalidateLayout() {
    if (cells_.loaded()) layoutCells();
}

void CollectionView::layoutCells() {
    // Keeps the collection alive while layout and data source code runs, since either may drop the
    // last outside reference to it. This requires the collection to be owned by a shared pointer.
    auto keep = shared_from_this();
    // Old headers leave the view tree before the map is cleared; otherwise they would stay on
    // screen under the new ones with nothing left to find them by.
    for (auto& [key, v] : supplementary_)
        if (v) v->removeFromSuperview();
    supplementary_.clear();
    layout_->prepareLayout(*this);
    auto ds = dataSource_.lock();
    for (long section = 0; section < cells_.sectionCount(); ++section) {
        Rect hf = layout_->frameForSupplementaryView(*this, kCollectionElementKindSectionHeader, {section, 0});
        // An empty frame means the layout has no header for the section, so the data source is not
        // asked for a view.
        if (ds && hf.width > 0 && hf.height > 0) {
            if (auto header = ds->viewForSupplementaryElement(*this, kCollectionElementKindSectionHeader, {section, 0})) {
                header->setFrame(hf);
                addSubview(header);
                supplementary_[{kCollectionElementKindSectionHeader, section}] = header;
            }
        }
    }
    // Frames and content size must be settled before the cells are updated, because the update
    // relies on cellsInReach, which reads the prepared layout.
    setContentSize(layout_->collectionViewContentSize(*this));
    cells_.update(*this);
}

// Fills two sets: near takes the items within the bounds plus a margin, and now takes those of
// them that meet the bounds themselves, so now is a subset of near. With empty bounds nothing is
// added to either.
void CollectionView::cellsInReach(std::map<IndexPath, Rect>& near, std::set<IndexPath>& now) {
    const Rect b = bounds();
    if (b.width <= 0 || b.height <= 0) return;
    // The layout may still know items that cells_ no longer holds, so they are filtered out before
    // a cell could be asked for.
    for (const auto& a : layout_->layoutAttributesForElementsInRect(*this, sectioned::withMargin(b)))
        if (cells_.holds(a.indexPath)) near[a.indexPath] = a.frame;
    for (const auto& [ip, f] : near)
        if (sectioned::overlaps(f, b)) now.insert(ip);
}

void CollectionView::placeCell(CollectionViewCell& cell, const IndexPath& ip, const Rect& frame) {
    cell.setFrame(frame);
    // Selection lives in cells_ by index path, not in the cell, so a cell placed for a selected
    // item gets its state back here, and a reused one loses a stale one.
    cell.setSelected(cells_.selected.count(ip) > 0);
}

void CollectionView::layoutSubviews() {
    if (cells_.loaded()) layoutCells();
}

void CollectionView::didScroll() {
    if (cells_.loaded()) {
        // A layout whose frames depend on the scroll position answers true and pays for a full
        // layout on each scroll. The base class answers false, which leaves only the cells to
        // update.
        if (layout_->shouldInvalidateLayoutForBoundsChange(bounds()))
            layoutCells();
        else
            cells_.update(*this);
    }
    ScrollView::didScroll();
}

long CollectionView::numberOfSections() {
    ensureLoaded();
    return cells_.sectionCount();
}

long CollectionView::numberOfItems(long section) {
    ensureLoaded();
    return cells_.itemCount(section);
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItem(const IndexPath& ip) {
    ensureLoaded();
    return cells_.at(ip);
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell& cell) {
    ensureLoaded();
    return cells_.indexOf(cell);
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() {
    ensureLoaded();
    return {cells_.displayed().begin(), cells_.displayed().end()};
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() {
    ensureLoaded();
    return cells_.displayedCells();
}

Rect CollectionView::frameForItem(const IndexPath& ip) {
    ensureLoaded();
    // An index path the cells do not hold gives an empty rectangle without reaching the layout.
    return cells_.holds(ip) ? layout_->frameForItem(*this, ip) : Rect{};
}

std::shared_ptr<View> CollectionView::supplementaryView(const std::string& kind, long section) {
    ensureLoaded();
    auto it = supplementary_.find({kind, section});
    return it == supplementary_.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------

void CollectionView::performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion) {
    // The changes made inside the block go through cells_.change within one batch. The completion
    // runs before this call returns, and its argument is true each time.
    cells_.batch(*this, [&] {
        if (updates) updates();
    });
    if (completion) completion(true);
}

void CollectionView::insertItems(const std::vector<IndexPath>& ips) { cells_.change(*this, &BatchUpdate::inserted, ips); }
void CollectionView::deleteItems(const std::vector<IndexPath>& ips) { cells_.change(*this, &BatchUpdate::deleted, ips); }
void CollectionView::reloadItems(const std::vector<IndexPath>& ips) { cells_.change(*this, &BatchUpdate::reloaded, ips); }
void CollectionView::moveItem(const IndexPath& from, const IndexPath& to) { cells_.change(*this, &BatchUpdate::moves, {{from, to}}); }
void CollectionView::insertSections(const std::vector<long>& s) { cells_.change(*this, &BatchUpdate::insertedSections, s); }
void CollectionView::deleteSections(const std::vector<long>& s) { cells_.change(*this, &BatchUpdate::deletedSections, s); }
void CollectionView::reloadSections(const std::vector<long>& s) { cells_.change(*this, &BatchUpdate::reloadedSections, s); }

// ---------------------------------------------------------------------------

void CollectionView::selectItem(const std::optional<IndexPath>& ip, bool animated, ScrollPosition position) {
    ensureLoaded();
    if (!ip) {
        // Loops over a copy because deselectItem erases from the set being read.
        for (const auto& s : std::set<IndexPath>(cells_.selected)) deselectItem(s, animated);
        return;
    }
    if (!cells_.holds(*ip) || !allowsSelection_) return;
    // In single selection the other items are deselected first, while the item itself is left
    // alone if it was already selected. Unlike a tap, none of this is reported to the delegate.
    if (!allowsMultiple_) {
        for (const auto& s : std::set<IndexPath>(cells_.selected))
            if (s != *ip) deselectItem(s, animated);
    }
    cells_.selected.insert(*ip);
    if (auto cell = cells_.at(*ip)) cell->setSelected(true);
    if (position != ScrollPosition::None) scrollToItem(*ip, position, animated);
}

void CollectionView::deselectItem(const IndexPath& ip, bool) {
    cells_.selected.erase(ip);
    // An item out of reach has no cell to change; erasing it from the set is enough, as placeCell
    // reads the set when a cell is next placed.
    if (auto c = cells_.at(ip)) c->setSelected(false);
}

void CollectionView::scrollToItem(const IndexPath& ip, ScrollPosition position, bool animated) {
    ensureLoaded();
    // Recorded before the check, so requests for unknown items appear in scrollRecords too.
    scrolls_.push_back({ip, position, animated});
    if (!cells_.holds(ip)) return;
    Rect b = bounds();
    Size content = contentSize();
    Rect f = layout_->frameForItem(*this, ip);
    // For an item at y 500 with height 50 in a view 400 high, Bottom gives 150, Middle 325 and the
    // other positions 500. With content 800 high the result is clamped to at most 400, and content
    // shorter than the view gives 0.
    double y = position == ScrollPosition::Bottom ? f.y + f.height - b.height
             : position == ScrollPosition::Middle ? f.y + f.height / 2 - b.height / 2
                                                  : f.y;
    setContentOffset({b.x, std::clamp(y, 0.0, std::max(0.0, content.height - b.height))}, animated);
}

bool CollectionView::simulateTapOnItem(const IndexPath& ip) {
    ensureLoaded();
    // Delegate callbacks below may release the collection, so it is held until the tap is done.
    auto keep = shared_from_this();
    // A finger reaches only an item in sight.
    if (!cells_.displayed().count(ip) || !cells_.at(ip) || !receivesTouches() || !allowsSelection_) return false;
    auto d = delegate_.lock();
    // The delegate can refuse before anything changes, so a refused tap leaves the old selection
    // in place.
    if (d && !d->shouldSelectItem(*this, ip)) return false;
    if (!allowsMultiple_) {
        // Each old item is deselected and reported before the new one is selected, so the delegate
        // hears didDeselectItem before didSelectItem. The copy also guards the loop against
        // callbacks that change the selection.
        for (const auto& old : std::set<IndexPath>(cells_.selected)) {
            if (old == ip) continue;
            deselectItem(old, false);
            if (d) d->didDeselectItem(*this, old);
        }
    }
    cells_.selected.insert(ip);
    // The cell is looked up again because the callbacks above may have changed which cells exist.
    if (auto c = cells_.at(ip)) c->setSelected(true);
    if (d) d->didSelectItem(*this, ip);
    return true;
}

} // namespace platform
