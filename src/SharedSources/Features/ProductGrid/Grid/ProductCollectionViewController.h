#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Shell/RootViewController.h"

class KVTPageLayout;
class KVTProductGrid;

// The product grid of a page layout, a search or a special product list.
class ProductCollectionViewController : public RootViewController {
public:
    // With the metrics flag it sends a page view with the layout's taxonomy
    // name, the term and the view style "Grid" at creation.
    static std::shared_ptr<ProductCollectionViewController> initWithModel(std::shared_ptr<KVTPageLayout> model,
                                                                          bool isSearch, const std::string& filterTerm,
                                                                          bool fireCoremetrics);
    static std::shared_ptr<ProductCollectionViewController> initWithSpecialProduct(std::shared_ptr<KVTProductGrid> grid,
                                                                                   bool isSearch);

    void viewWillAppear(bool animated) override;

    std::shared_ptr<KVTPageLayout> pageLayout() const { return pageLayout_; }
    std::shared_ptr<KVTProductGrid> productGrid() const { return productGrid_; }
    bool isSearch() const { return isSearch_; }
    const std::string& filterTerm() const { return filterTerm_; }

private:
    std::shared_ptr<KVTPageLayout> pageLayout_;
    std::shared_ptr<KVTProductGrid> productGrid_;
    bool isSearch_ = false;
    std::string filterTerm_;
};
