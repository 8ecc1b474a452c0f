#pragma once

#include "Model/KVTCategory.h"
#include "Model/KVTModelObject.h"
#include "Model/KVTWidget.h"

// One cell of a page: its size in grid units and the widget it shows.
class KVTCells : public KVTModel<KVTCells> {
public:
    double height = 0;
    std::shared_ptr<KVTWidget> widget;
    std::optional<std::string> size;
    bool isFluid = false;
    std::optional<std::string> label; // "AboveGridPromo" marks the banner above a product grid
    std::optional<std::string> type;  // the cell's own type, not its widget's
    double width = 0;
    std::optional<std::string> name;

    static const KVTFieldTable<KVTCells>& fields() {
        static const KVTFieldTable<KVTCells> table{
            numberField("Height", &KVTCells::height),
            objectField("Widget", &KVTCells::widget),
            textField("Size", &KVTCells::size),
            flagField("IsFluid", &KVTCells::isFluid),
            textField("Label", &KVTCells::label),
            textField("Type", &KVTCells::type),
            numberField("Width", &KVTCells::width),
            textField("Name", &KVTCells::name),
        };
        return table;
    }
};

class KVTLayout : public KVTModel<KVTLayout> {
public:
    std::optional<std::string> previewDate;
    std::optional<std::string> taxonomyName; // the page's display name
    double briefNumber = 0;
    std::optional<std::string> applicationId;
    double gridWidth = 0; // columns of the page's grid
    std::optional<std::string> pageTheme;
    std::optional<std::string> layoutIdentifier; // "DefaultGrid" marks a product-grid page
    KVTList<std::shared_ptr<KVTCells>> cells;

    static const KVTFieldTable<KVTLayout>& fields() {
        static const KVTFieldTable<KVTLayout> table{
            textField("PreviewDate", &KVTLayout::previewDate),
            textField("TaxonomyName", &KVTLayout::taxonomyName),
            numberField("BriefNumber", &KVTLayout::briefNumber),
            textField("ApplicationId", &KVTLayout::applicationId),
            numberField("GridWidth", &KVTLayout::gridWidth),
            textField("PageTheme", &KVTLayout::pageTheme),
            textField("Id", &KVTLayout::layoutIdentifier),
            listField("Cells", &KVTLayout::cells),
        };
        return table;
    }
};

// One page as the server composes it.
class KVTPageLayout : public KVTModel<KVTPageLayout> {
public:
    std::shared_ptr<KVTLayout> layout;
    KVTList<std::shared_ptr<KVTCategory>> categoryChain; // top of the shop down to this page
    // Set by the fetch that loaded the page; not part of the answer.
    std::optional<std::string> term;       // page id ("id:" written "id.") or search term
    std::optional<std::string> screenName; // the layout's taxonomy name
    std::optional<std::string> screenType;

    // True when the new page differs from the shown one in its layout id, its
    // number of cells, a cell's widget type or a web block's address. A widget
    // without a type never counts as unchanged.
    static bool comparePageLayouts(const std::shared_ptr<KVTPageLayout>& shown,
                                   const std::shared_ptr<KVTPageLayout>& newPageLayout);

    // Page-layout, search and grid-page loading and the grid accessors live in
    // KVTPageLayout+Fetch.cpp.

    static const KVTFieldTable<KVTPageLayout>& fields() {
        static const KVTFieldTable<KVTPageLayout> table{
            objectField("Layout", &KVTPageLayout::layout),
            listField("CategoryChain", &KVTPageLayout::categoryChain),
        };
        return table;
    }
};
