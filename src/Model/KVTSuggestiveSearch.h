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

    // GETs the suggestions for the typed text, for the search screen. The
    // block runs once on the main run loop: with null when nothing came back
    // (the screen ignores that), else with the model built from the answer and
    // whether it was a real answer (KVTSuggestiveSearch+Fetch.cpp).
    using Block = std::function<void(std::shared_ptr<KVTSuggestiveSearch> suggestiveSearch, bool answered)>;
    static void fetchSuggestiveSearch(const std::string& text, Block block);

    static const KVTFieldTable<KVTSuggestiveSearch>& fields() {
        static const KVTFieldTable<KVTSuggestiveSearch> table{
            textField("Query", &KVTSuggestiveSearch::query),
            listField("Suggestions", &KVTSuggestiveSearch::suggestions),
        };
        return table;
    }
};
