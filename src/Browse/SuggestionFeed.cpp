/*
 * Walks an answer tree down to its list of suggestions and flattens each one into an Item,
 * treating a missing or mistyped level as nil instead of failing.
 */
#include "Browse/SuggestionFeed.h"

using platform::Value;

namespace suggestionfeed {

namespace {

// The "StringValue" of a child element, empty when there is none.
std::string textOf(const Value& element, const char* key) {
    if (!element.isDictionary()) return {};
    Value child = element.objectOrNilForKey(key);
    if (!child.isDictionary()) return {};
    Value text = child.objectOrNilForKey("StringValue");
    return text.isString() ? text.asString() : std::string();
}

Value childOf(const Value& element, const char* key) {
    return element.isDictionary() ? element.objectOrNilForKey(key) : Value();
}

} // namespace

std::optional<std::vector<Item>> itemsOf(const Value& answer) {
    // Each childOf gives nil for anything but a dictionary, so a gap at the first level passes
    // through the other two and ends in nullopt.
    Value found = childOf(childOf(childOf(answer, "SearchResponse"), "SuggestiveSearchItems"), "SuggestiveSearchItem");
    std::vector<Value> elements;
    // A lone suggestion comes as a dictionary, several as an array; both end up in one loop.
    if (found.isDictionary()) elements.push_back(found);
    else if (found.isArray()) elements = found.asArray();
    else return std::nullopt;
    std::vector<Item> items;
    for (const auto& element : elements) {
        if (!element.isDictionary()) continue;
        std::string image = textOf(element, "ImageUrl");
        items.push_back({textOf(element, "Name"), textOf(element, "Type"),
                         image.empty() ? std::nullopt : std::optional<std::string>(image)});
    }
    return items;
}

} // namespace suggestionfeed
