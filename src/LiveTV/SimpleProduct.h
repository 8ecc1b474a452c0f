#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Value.h"

// One product of the live-TV feeds, read straight from the answer tree (a
// SimpleProduct element: child elements with their text under "StringValue",
// attributes as strings). Nothing is copied: every reading looks at the tree.
class SimpleProduct {
public:
    explicit SimpleProduct(platform::Value dictionary) : dict_(std::move(dictionary)) {}
    const platform::Value& dictionary() const { return dict_; }

    // The SimpleProduct list under `parent` (a single element is a list of one).
    static std::vector<platform::Value> listIn(const platform::Value& parent);
    // An element that may repeat as a list (a single one is a list of one).
    static std::vector<platform::Value> asList(const platform::Value& element);
    // The text of an element (its "StringValue"), or of a plain string.
    static std::optional<std::string> textOf(const platform::Value& element);

    std::string productId() const;
    // Letters, digits, "-" and "_" only: what may open a product page.
    bool hasPlainProductId() const;
    std::string displayName() const;
    // With HTML entities turned into characters.
    std::string decodedDisplayName() const;

    // ImageUrl for a recipe ("" without ImageUrl); "$" removed when asked.
    std::string imageURL(const std::string& recipe, bool dropDollars = false) const;
    bool hasImageURL() const;
    // "ImageName?recipe".
    std::string imageNameForRecipe(const std::string& recipe) const;

    // "Label: $Price" when Tier1 is there, else "".
    std::string captionedPrice() const;
    // "$Price"; "" without a price.
    std::string plainPrice() const;

    struct PriceLine {
        enum class Kind { Single, ReducedRange, ReducedPrice };
        Kind kind = Kind::Single;
        std::string text;      // the one text, or the red selling price
        std::string compareAt; // the struck-through price of ReducedPrice
        bool red = false;      // the colour of `text`
    };
    PriceLine priceLine() const;

    double rating() const;
    std::string reviewCountText() const;
    long paceletCount() const;
    long matrixItemsCount() const;
    // "or N pacelet payments", only for 2 or more.
    std::optional<std::string> instalmentText() const;

    enum class ThirdLine { None, Stars, Instalment };
    ThirdLine thirdLine() const;

    struct Badge {
        std::string text;
        bool red = false;
        bool operator==(const Badge&) const = default;
    };
    std::optional<Badge> badge() const;

    // Colour images other than the main one, at most 9 (recipe decides the match).
    std::vector<platform::Value> alternateImages(const std::string& recipe) const;

    // Video → HiVideoUrl.
    std::optional<std::string> videoURL() const;

    // Opens the product page ("Simple", the id, "slug") when the id is plain.
    void open() const;

private:
    std::optional<std::string> childText(const char* key) const;
    std::optional<std::string> tierText(const char* tier, const char* key) const;
    platform::Value dict_;
};
