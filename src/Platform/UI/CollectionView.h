#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/UI/IndexPath.h"
#include "Platform/UI/SectionedCells.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/View.h"

namespace platform {

class CollectionViewCell : public View {
public:
    explicit CollectionViewCell(Rect frame = {}) : View(frame), contentView_(std::make_shared<View>(Rect{0, 0, frame.width, frame.height})) {
        contentView_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    }
    // Attached on first use: a view cannot be a superview while it is being
    // constructed (it is not shared yet), and a content view without its cell
    // would cut the chain that touches and coordinates follow.
    std::shared_ptr<View> contentView() const {
        if (contentView_->superview().get() != this && !weak_from_this().expired())
            const_cast<CollectionViewCell*>(this)->insertSubview(contentView_, 0);
        return contentView_;
    }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool s) { selected_ = s; }
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool h) { highlighted_ = h; }
    virtual void prepareForReuse() {}
    std::shared_ptr<View> backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<View> v) { backgroundView_ = std::move(v); }

private:
    friend class CollectionView;
    std::shared_ptr<View> contentView_;
    std::shared_ptr<View> backgroundView_;
    std::string reuseIdentifier_;
    bool selected_ = false;
    bool highlighted_ = false;
};

class CollectionView;

// Where one item goes.
struct LayoutAttributes {
    IndexPath indexPath;
    Rect frame;
};

// Places the items. Subclasses (a flow layout, a waterfall) answer frames.
class CollectionViewLayout {
public:
    virtual ~CollectionViewLayout() = default;
    virtual void prepareLayout(CollectionView&) {}
    virtual Size collectionViewContentSize(CollectionView&) = 0;
    virtual Rect frameForItem(CollectionView&, const IndexPath&) = 0;
    // A supplementary view (section header or footer); empty when none.
    virtual Rect frameForSupplementaryView(CollectionView&, const std::string& kind, const IndexPath&) { return {}; }
    virtual bool shouldInvalidateLayoutForBoundsChange(Rect newBounds) { return false; }
    // The items whose frames meet the rectangle, in item order. This one asks
    // for every item's frame; a layout that knows its order answers faster.
    virtual std::vector<LayoutAttributes> layoutAttributesForElementsInRect(CollectionView&, Rect);
};

inline constexpr const char* kCollectionElementKindSectionHeader = "UICollectionElementKindSectionHeader";
inline constexpr const char* kCollectionElementKindSectionFooter = "UICollectionElementKindSectionFooter";

class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;
    virtual long numberOfSections(CollectionView&) { return 1; }
    virtual long numberOfItems(CollectionView&, long section) = 0;
    virtual std::shared_ptr<CollectionViewCell> cellForItem(CollectionView&, const IndexPath&) = 0;
    virtual std::shared_ptr<View> viewForSupplementaryElement(CollectionView&, const std::string& kind, const IndexPath&) {
        return nullptr;
    }
};

class CollectionViewDelegate : public ScrollViewDelegate {
public:
    virtual bool shouldSelectItem(CollectionView&, const IndexPath&) { return true; }
    virtual void didSelectItem(CollectionView&, const IndexPath&) {}
    virtual void didDeselectItem(CollectionView&, const IndexPath&) {}
    virtual void willDisplayCell(CollectionView&, CollectionViewCell&, const IndexPath&) {}
    virtual void didEndDisplayingCell(CollectionView&, CollectionViewCell&, const IndexPath&) {}
};

// What a flow layout asks its collection's delegate, when the delegate offers it.
class CollectionViewDelegateFlowLayout : public CollectionViewDelegate {
public:
    virtual std::optional<Size> sizeForItem(CollectionView&, const IndexPath&) { return std::nullopt; }
    virtual std::optional<EdgeInsets> insetForSection(CollectionView&, long section) { return std::nullopt; }
    virtual std::optional<Size> referenceSizeForHeader(CollectionView&, long section) { return std::nullopt; }
};

// Rows of items that wrap (vertical scrolling) or columns (horizontal).
class CollectionViewFlowLayout : public CollectionViewLayout {
public:
    enum class ScrollDirection { Vertical, Horizontal };
    Size itemSize{50, 50};
    double minimumLineSpacing = 10;
    double minimumInteritemSpacing = 10;
    EdgeInsets sectionInset;
    Size headerReferenceSize;
    ScrollDirection scrollDirection = ScrollDirection::Vertical;

    void prepareLayout(CollectionView& cv) override;
    Size collectionViewContentSize(CollectionView&) override { return contentSize_; }
    Rect frameForItem(CollectionView&, const IndexPath& ip) override;
    Rect frameForSupplementaryView(CollectionView&, const std::string& kind, const IndexPath& ip) override;
    std::vector<LayoutAttributes> layoutAttributesForElementsInRect(CollectionView&, Rect rect) override;

private:
    // Per section, in item order: lines follow one another, so the items'
    // starts in the scrolling direction never go back.
    std::vector<std::vector<Rect>> frames_;
    // Per section, the deepest item, which bounds how far back a line reaches.
    std::vector<double> deepest_;
    bool ordered_ = true;
    std::map<long, Rect> headers_;
    Size contentSize_;
};

class CollectionView : public ScrollView {
public:
    CollectionView(Rect frame, std::shared_ptr<CollectionViewLayout> layout);

    std::shared_ptr<CollectionViewLayout> collectionViewLayout() const { return layout_; }
    void setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout, bool animated = false);
    void setDataSource(std::weak_ptr<CollectionViewDataSource> ds) { dataSource_ = std::move(ds); }
    std::shared_ptr<CollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDelegate(std::weak_ptr<CollectionViewDelegate> d);
    std::shared_ptr<CollectionViewDelegate> delegate() const { return delegate_.lock(); }
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool a) { allowsSelection_ = a; }
    bool allowsMultipleSelection() const { return allowsMultiple_; }
    void setAllowsMultipleSelection(bool a) { allowsMultiple_ = a; }
    std::shared_ptr<View> backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<View> v) { backgroundView_ = std::move(v); }

    void registerCell(const std::string& identifier, std::function<std::shared_ptr<CollectionViewCell>()> factory) {
        cells_.registerFactory(identifier, std::move(factory));
    }
    void registerSupplementaryView(const std::string& kind, const std::string& identifier, std::function<std::shared_ptr<View>()> factory);
    // Throws when nothing is registered under the identifier, as the platform does.
    std::shared_ptr<CollectionViewCell> dequeueReusableCell(const std::string& identifier, const IndexPath& ip);
    std::shared_ptr<View> dequeueReusableSupplementaryView(const std::string& kind, const std::string& identifier, const IndexPath& ip);

    // Asks the data source for its counts again; cells are made only for the
    // items in sight (and a little around them), as they come into it.
    void reloadData();
    int reloadCount() const { return cells_.reloadCount(); }
    // Recomputes the frames from the layout object.
    void invalidateLayout();
    long numberOfSections();
    long numberOfItems(long section);
    // Null for an item out of sight (past the few made beside it), as on the platform.
    std::shared_ptr<CollectionViewCell> cellForItem(const IndexPath& ip);
    std::optional<IndexPath> indexPathForCell(const CollectionViewCell& cell);
    std::vector<IndexPath> indexPathsForVisibleItems();
    std::vector<std::shared_ptr<CollectionViewCell>> visibleCells();
    Rect frameForItem(const IndexPath& ip);
    std::shared_ptr<View> supplementaryView(const std::string& kind, long section);

    void performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion = {});
    void insertItems(const std::vector<IndexPath>& ips);
    void deleteItems(const std::vector<IndexPath>& ips);
    void reloadItems(const std::vector<IndexPath>& ips);
    void moveItem(const IndexPath& from, const IndexPath& to);
    void insertSections(const std::vector<long>& sections);
    void deleteSections(const std::vector<long>& sections);
    void reloadSections(const std::vector<long>& sections);

    void selectItem(const std::optional<IndexPath>& ip, bool animated, ScrollPosition position = ScrollPosition::None);
    void deselectItem(const IndexPath& ip, bool animated);
    std::vector<IndexPath> indexPathsForSelectedItems() const { return {cells_.selected.begin(), cells_.selected.end()}; }

    void scrollToItem(const IndexPath& ip, ScrollPosition position, bool animated);
    const std::vector<ScrollRecord>& scrollRecords() const { return scrolls_; }

    // Test face: a person taps an item.
    bool simulateTapOnItem(const IndexPath& ip);

    void layoutSubviews() override;

protected:
    void didScroll() override;

private:
    template <class>
    friend class sectioned::Cells;
    void ensureLoaded();
    // What the shared cell routine asks of a collection.
    std::optional<long> sectionsFromDataSource();
    long itemsFromDataSource(long section);
    std::shared_ptr<CollectionViewCell> makeCell(const IndexPath& ip);
    void placeCell(CollectionViewCell& cell, const IndexPath& ip, const Rect& frame);
    void tellDisplay(bool shown, CollectionViewCell& cell, const IndexPath& ip);
    void cellsInReach(std::map<IndexPath, Rect>& near, std::set<IndexPath>& now);
    // The layout's frames, headers and content size, then the cells.
    void layoutCells();

    std::shared_ptr<CollectionViewLayout> layout_;
    std::weak_ptr<CollectionViewDataSource> dataSource_;
    std::weak_ptr<CollectionViewDelegate> delegate_;
    std::shared_ptr<View> backgroundView_;
    bool allowsSelection_ = true, allowsMultiple_ = false;
    std::map<std::string, std::function<std::shared_ptr<View>()>> supplementaryFactories_;
    sectioned::Cells<CollectionViewCell> cells_{"items"};
    std::map<std::pair<std::string, long>, std::shared_ptr<View>> supplementary_;
    std::vector<ScrollRecord> scrolls_;
};

} // namespace platform
