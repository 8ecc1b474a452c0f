#include "Model/KVTPricing.h"

namespace {

const platform::Color kRed = platform::Color::rgba(1, 0, 0);
const platform::Color kDarkText = platform::Color::rgba(0, 0, 0);

// A JSON null reaches us as the text "null" from the GET client; it is no price.
bool isShown(const std::optional<std::string>& tier) { return tier && *tier != "null"; }

} // namespace

KVTPricing& KVTPricing::initWithDictionary(const platform::Value& dict) {
    KVTModel::initWithDictionary(dict);
    if (dict.isDictionary()) formatedPriceLabel = formatPriceLabel();
    return *this;
}

std::optional<platform::AttributedString> KVTPricing::formatPriceLabel() const {
    if (!isShown(tier1)) return std::nullopt;
    const std::string price = *tier1 + "  ";
    platform::AttributedString label;
    if (!isShown(tier2)) {
        label.append(price, {kDarkText});
        return label;
    }
    label.append(price, {kRed});
    // A price range shows no compared price.
    if (price.find('-') == std::string::npos) label.append(*tier2, {std::nullopt, 1});
    return label;
}
