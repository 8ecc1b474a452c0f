/*
 * Fills a grid in two passes over the nested dictionary, the type first, because it decides
 * whether the rest is read.
 */
#include "Model/KVTProductGrid.h"

KVTProductGrid& KVTProductGrid::initWithDictionary(const platform::Value& dict) {
    if (!dict.isDictionary()) return *this;
    const platform::Value inner = dict.objectForKey("Products");
    if (!inner.isDictionary()) return *this;
    readKeys(inner, {"Type"});
    if (type == "ProductList")
        readKeys(inner, {"TotalProductCount", "Sort", "NextSkip", "NextTake", "Products"});
    return *this;
}
