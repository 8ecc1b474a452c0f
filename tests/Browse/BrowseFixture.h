#pragma once

#include <algorithm>
#include <memory>
#include <string>

#include "Browse/BreadBoxView.h"
#include "Browse/LayoutViewController.h"
#include "Browse/ProductCarouselView.h"
#include "Browse/VerticleCarouselView.h"
#include "Browse/WaterfallLayout.h"
#include "Foundation/KVTJSON.h"
#include "Model/KVTPageLayout.h"
#include "Shell/LaunchedAppFixture.h"
#include "Shell/SimpleWebView.h"

namespace browsetest {

// The app launched against the sample server, with readers for the widget
// cells of a page screen.
class BrowseTest : public shelltest::LaunchedAppTest {
protected:
    std::shared_ptr<LayoutViewController> home() { return app->mLayoutViewController(); }

    static long itemCount(LayoutViewController& page) {
        return page.mCollectionView() ? page.mCollectionView()->numberOfItems(0) : 0;
    }
    // The item's cell, scrolled into sight first as a finger would: the page
    // makes cells only around what is in sight.
    static std::shared_ptr<platform::CollectionViewCell> cell(LayoutViewController& page, long item) {
        auto grid = page.mCollectionView();
        const auto inSight = grid->indexPathsForVisibleItems();
        if (std::find(inSight.begin(), inSight.end(), platform::IndexPath{0, item}) == inSight.end())
            grid->scrollToItem({0, item}, platform::ScrollPosition::Top, false);
        return grid->cellForItem({0, item});
    }
    // The one widget view shown in the cell, or null for an empty tile.
    static std::shared_ptr<platform::View> shownWidget(LayoutViewController& page, long item) {
        auto c = cell(page, item);
        if (!c) return nullptr;
        for (const auto& sub : c->contentView()->subviews())
            if (!sub->isHidden() && sub->tag() != LayoutViewController::kDebugLabelTag) return sub;
        return nullptr;
    }
    template <class T>
    static std::shared_ptr<T> widgetAs(LayoutViewController& page, long item) {
        return std::dynamic_pointer_cast<T>(shownWidget(page, item));
    }
    // The first item whose widget has this type.
    static long itemOfType(LayoutViewController& page, const std::string& type) {
        for (long i = 0; i < itemCount(page); ++i)
            if (auto model = page.cellModelForItem(i); model && model->widget && model->widget->type == type) return i;
        return -1;
    }
    // A page model from JSON text, as the string tree of the GET client.
    static std::shared_ptr<KVTPageLayout> pageFromJson(const std::string& json, const std::string& term) {
        auto page = KVTPageLayout::modelObjectWithDictionary(KVTJSONValue(json));
        page->term = term;
        return page;
    }
    // Lets the answers in and the page screens' spinner go (it stops 1.0 s
    // after a drawing, on the loop clock).
    bool settlePages() {
        drainNetwork();
        loop().advanceBy(1.5);
        drainNetwork();
        return !platform::ProgressSpinner::isVisible();
    }
    // Pushes a page screen for the model on the SHOP tab and lets it draw.
    std::shared_ptr<LayoutViewController> showPage(std::shared_ptr<KVTPageLayout> page, const std::string& link) {
        auto screen = LayoutViewController::initWithModel(std::move(page), link);
        nav(0)->pushViewController(screen, false);
        settlePages();
        return screen;
    }
};

} // namespace browsetest
