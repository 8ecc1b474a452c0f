#pragma once

#include "Model/KVTModelObject.h"
#include "Model/KVTProducts.h"

// One page of products loaded apart from a page layout. The answer nests its
// values under "Products"; they are read only from a "ProductList".
class KVTProductGrid : public KVTModel<KVTProductGrid> {
public:
    double totalProductCount = 0;
    std::optional<std::string> sort;
    std::int32_t nextSkip = 0;
    std::int32_t nextTake = 0; // 0 when there is no next page
    std::optional<std::string> type;
    KVTList<std::shared_ptr<KVTProducts>> products;

    KVTProductGrid& initWithDictionary(const platform::Value& dict);

    // Written back, archived and copied flat.
    static const KVTFieldTable<KVTProductGrid>& fields() {
        static const KVTFieldTable<KVTProductGrid> table{
            numberField("TotalProductCount", &KVTProductGrid::totalProductCount),
            textField("Sort", &KVTProductGrid::sort),
            wholeNumberField("NextSkip", &KVTProductGrid::nextSkip),
            wholeNumberField("NextTake", &KVTProductGrid::nextTake),
            textField("Type", &KVTProductGrid::type),
            listField("Products", &KVTProductGrid::products),
        };
        return table;
    }
};
