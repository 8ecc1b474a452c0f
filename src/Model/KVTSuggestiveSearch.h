#pragma once

#include "Model/KVTModelObject.h"

// One suggestion: a search term ("C") or a product ("P").
class KVTSuggestions : public KVTModel<KVTSuggestions> {
public:
    std::optional<std::string> imageUrl;
    std::optional<std::string> displayText;
    std::optional<std::string> type;
    std::optional<std::string> searchQuery;
    std::optional<std::string> itemNumber;

    static const KVTFieldTable<KVTSuggestions>& fields() {
        static const KVTFieldTable<KVTSuggestions> table{
            textField("ImageUrl", &KVTSuggestions::imageUrl),
            textField("DisplayText", &KVTSuggestions::displayText),
            textField("Type", &KVTSuggestions::type),
            textField("SearchQuery", &KVTSuggestions::searchQuery),
            textField("ItemNumber", &KVTSuggestions::itemNumber),
        };
        return table;
    }
};

class KVTSuggestiveSearch : public KVTModel<KVTSuggestiveSearch> {
public:
    std::optional<std::string> query;
    KVTList<std::shared_ptr<KVTSuggestions>> suggestions;

    static const KVTFieldTable<KVTSuggestiveSearch>& fields() {
        static const KVTFieldTable<KVTSuggestiveSearch> table{
            textField("Query", &KVTSuggestiveSearch::query),
            listField("Suggestions", &KVTSuggestiveSearch::suggestions),
        };
        return table;
    }
};
