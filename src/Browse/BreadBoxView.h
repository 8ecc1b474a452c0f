/*
 * Declares a view that owns a table and serves as that table's data source and row delegate. A
 * cell goes in through setItem; link entries grouped by type and title are kept as sections for
 * the table callbacks to answer from. Header and row heights are fixed at 44. Theme and nav are
 * set separately, and a URL leaves the view through a weakly held delegate.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Value.h"
#include "Platform/UI/TableView.h"

// The forward declaration is enough while this header only stores and passes a shared_ptr; code
// that reads members needs the full type.
class KVTCells;

class BreadBoxViewDelegate {
public:
    virtual ~BreadBoxViewDelegate() = default;
    // The empty body makes the method optional for an implementer, and a call on a plain delegate
    // does nothing.
    virtual void loadWebViewPopupForURL(const std::string&) {}
};

// The "BreadBox" widget: the page's departments, featured and popular links
// under coloured headers; a row opens its page.
class BreadBoxView : public platform::View,
                     public platform::TableViewDataSource,
                     public platform::TableViewDelegate {
public:
    struct Section {
        std::string type;  // "Departments", "FeaturedLinks", "ShopByLinks", "BrandGroups"
        std::string title;
        std::vector<platform::Value> items; // link entries as the server sent them
    };

    // No table is made here, so mTableView() is null and mSectionData() empty on a new view.
    explicit BreadBoxView(platform::Rect frame = {}) : platform::View(frame) {}

    // " " or none: the brand blue.
    void setTheme(const std::optional<std::string>& theme);
    const std::string& theme() const { return theme_; }
    // Rebuilds the table and its sections from the cell's widget.
    void setItem(std::shared_ptr<KVTCells> item);
    const std::shared_ptr<KVTCells>& item() const { return item_; }
    void setNav(std::optional<std::string> nav) { nav_ = std::move(nav); }
    const std::optional<std::string>& nav() const { return nav_; }
    void setDelegate(std::weak_ptr<BreadBoxViewDelegate> delegate) { delegate_ = std::move(delegate); }
    // Null when no delegate was set or it is already gone, so test the result before calling
    // through it.
    std::shared_ptr<BreadBoxViewDelegate> delegate() const { return delegate_.lock(); }

    std::shared_ptr<platform::TableView> mTableView() const { return mTableView_; }
    const std::vector<Section>& mSectionData() const { return mSectionData_; }
    bool showShopByBrand() const { return showShopByBrand_; }
    // "Name (count)", or the name alone without a count.
    static std::string rowText(const platform::Value& entry);

    long numberOfSections(platform::TableView&) override;
    long numberOfRows(platform::TableView&, long section) override;
    double heightForHeader(platform::TableView&, long) override { return 44; }
    std::shared_ptr<platform::View> viewForHeader(platform::TableView& tableView, long section) override;
    std::optional<std::string> titleForHeader(platform::TableView&, long section) override;
    double heightForRow(platform::TableView&, const platform::IndexPath&) override { return 44; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& tableView,
                                                        const platform::IndexPath& indexPath) override;
    void didSelectRow(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    std::string className() const override { return "BreadBoxView"; }

private:
    std::shared_ptr<platform::TableView> mTableView_;
    std::vector<Section> mSectionData_;
    bool showShopByBrand_ = false;
    std::optional<std::string> nav_;
    std::shared_ptr<KVTCells> item_;
    // The same value browsetext::themeOrDefault falls back to, so theme() is usable before
    // setTheme; change both together.
    std::string theme_ = "00a3e0";
    std::weak_ptr<BreadBoxViewDelegate> delegate_;
};
