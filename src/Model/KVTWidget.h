#pragma once

#include "Model/KVTBrandGroups.h"
#include "Model/KVTLink.h"
#include "Model/KVTListOfFilters.h"
#include "Model/KVTModelObject.h"
#include "Model/KVTProducts.h"

// What one cell of a page shows. Its "Type" decides which keys are read;
// the other fields keep their defaults.
class KVTWidget : public KVTModel<KVTWidget> {
public:
    double totalProductCount = 0;             // grid
    std::optional<std::string> shopAll;       // carousels
    platform::Value featuredLinks;            // bread box: link dictionaries, unconverted
    std::shared_ptr<KVTLink> link;            // web block
    KVTList<platform::Value> shopByLinks;     // bread box: link dictionaries
    std::optional<std::string> type;
    std::shared_ptr<KVTListOfFilters> listOfFilters; // grid only
    KVTList<platform::Value> departments;     // bread box: department dictionaries
    KVTList<std::shared_ptr<KVTProducts>> products;
    double nextTake = 0;                      // grid: 0 when there is no next page
    double nextSkip = 0;                      // grid
    std::optional<std::string> sort;          // grid
    std::optional<std::string> name;
    std::optional<std::string> title;
    KVTList<std::shared_ptr<KVTBrandGroups>> brandGroups; // bread box
    std::optional<std::string> redirectUrl;   // search redirect
    double redirectId = 0;
    std::optional<std::string> redirectKey;
    std::optional<std::string> redirectType;

    KVTWidget& initWithDictionary(const platform::Value& dict);

    static const KVTFieldTable<KVTWidget>& fields() {
        static const KVTFieldTable<KVTWidget> table{
            numberField("TotalProductCount", &KVTWidget::totalProductCount),
            textField("ShopAll", &KVTWidget::shopAll),
            rawListField("FeaturedLinks", &KVTWidget::featuredLinks),
            objectField("Link", &KVTWidget::link),
            dictionaryListField("ShopByLinks", &KVTWidget::shopByLinks),
            textField("Type", &KVTWidget::type),
            // Read from the widget dictionary itself, not from under "Filters".
            objectField("Filters", &KVTWidget::listOfFilters).only(KVTRepresent | KVTArchive | KVTCopy),
            dictionaryListField("Departments", &KVTWidget::departments),
            listField("Products", &KVTWidget::products),
            numberField("NextTake", &KVTWidget::nextTake),
            numberField("NextSkip", &KVTWidget::nextSkip),
            textField("Sort", &KVTWidget::sort),
            textField("Name", &KVTWidget::name),
            textField("Title", &KVTWidget::title),
            listField("BrandGroups", &KVTWidget::brandGroups),
            textField("RedirectUrl", &KVTWidget::redirectUrl),
            numberField("RedirectId", &KVTWidget::redirectId),
            textField("RedirectKey", &KVTWidget::redirectKey),
            textField("RedirectType", &KVTWidget::redirectType),
        };
        return table;
    }
};
