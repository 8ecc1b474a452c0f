#include "SharedSources/Features/ProductGrid/Grid/ProductCollectionViewController.h"

#include "Analytics/CoreMetrics.h"
#include "Model/KVTPageLayout.h"
#include "Model/KVTProductGrid.h"
#include "Shell/PellixHelper.h"

std::shared_ptr<ProductCollectionViewController> ProductCollectionViewController::initWithModel(
    std::shared_ptr<KVTPageLayout> model, bool isSearch, const std::string& filterTerm, bool fireCoremetrics) {
    auto grid = std::make_shared<ProductCollectionViewController>();
    grid->pageLayout_ = std::move(model);
    grid->isSearch_ = isSearch;
    grid->filterTerm_ = filterTerm;
    if (grid->pageLayout_) {
        grid->setScreenType(grid->pageLayout_->screenType);
        grid->setScreenName(grid->pageLayout_->screenName);
    }
    if (fireCoremetrics) {
        std::optional<std::string> name;
        if (grid->pageLayout_ && grid->pageLayout_->layout) name = grid->pageLayout_->layout->taxonomyName;
        CoreMetrics::throwPageViewTagForPageID(name, grid->pageLayout_ ? grid->pageLayout_->term : std::nullopt,
                                               std::nullopt, std::string("Grid"));
    }
    return grid;
}

std::shared_ptr<ProductCollectionViewController> ProductCollectionViewController::initWithSpecialProduct(
    std::shared_ptr<KVTProductGrid> productGrid, bool isSearch) {
    auto grid = std::make_shared<ProductCollectionViewController>();
    grid->productGrid_ = std::move(productGrid);
    grid->isSearch_ = isSearch;
    return grid;
}

void ProductCollectionViewController::viewWillAppear(bool animated) {
    RootViewController::viewWillAppear(animated);
    PellixHelper::shouldShowPellixExperience(pageLayout_ ? pageLayout_->term : std::nullopt);
}
