/*
 * Reads one product out of its answer tree on demand and turns the raw elements into what a card
 * shows: price lines, image names, a rating, a badge. Most readings go through childText or
 * tierText, and both end in textOf, which makes an absent or oddly typed element nullopt; the
 * public methods then turn that into an empty string, zero or no value. Nothing is cached or
 * changed, so the readings may be called in any order. Only open acts on the outside, pushing the
 * product page.
 */
#include "LiveTV/SimpleProduct.h"

#include <algorithm>
#include <cctype>

#include "Foundation/Helpers.h"
#include "Shell/PushController.h"

using platform::Value;

namespace {

// The sizes are compared first because std::equal here reads b without knowing where it ends. The
// casts to unsigned char are needed since tolower is undefined for negative char values.
bool equalsIgnoringCase(const std::string& a, const char* b) {
    std::string_view bv(b);
    return a.size() == bv.size() &&
           std::equal(a.begin(), a.end(), bv.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// An absent number counts as 0, so the comparisons in priceLine and thirdLine need no separate
// test for missing elements.
double number(const std::optional<std::string>& text) { return text ? platform::leadingDouble(*text) : 0.0; }
long whole(const std::optional<std::string>& text) {
    return text ? static_cast<long>(platform::leadingInteger(*text)) : 0;
}

} // namespace

// Evens out the two shapes a repeating element can have, so callers simply loop. Null or a string
// gives an empty list.
std::vector<Value> SimpleProduct::asList(const Value& v) {
    if (v.isArray()) return v.asArray();
    if (v.isDictionary()) return {v};
    return {};
}

std::vector<Value> SimpleProduct::listIn(const Value& parent) {
    std::vector<Value> out;
    // Entries that are not dictionaries are left out, so each returned value can be wrapped in a
    // SimpleProduct.
    for (const auto& p : asList(parent.objectOrNilForKey("SimpleProduct")))
        if (p.isDictionary()) out.push_back(p);
    return out;
}

std::optional<std::string> SimpleProduct::textOf(const Value& element) {
    if (element.isString()) return element.asString();
    if (element.isDictionary()) return element.objectOrNilForKey("StringValue").stringOrNil();
    return std::nullopt;
}

std::optional<std::string> SimpleProduct::childText(const char* key) const {
    return textOf(dict_.objectOrNilForKey(key));
}

std::optional<std::string> SimpleProduct::tierText(const char* tier, const char* key) const {
    Value t = dict_.objectOrNilForKey(tier);
    if (!t.isDictionary()) return std::nullopt;
    return textOf(t.objectOrNilForKey(key));
}

std::string SimpleProduct::productId() const { return childText("WebPID").value_or(""); }

bool SimpleProduct::hasPlainProductId() const {
    std::string id = productId();
    // The length limit of 64 and the empty test count as much as the characters: an id failing
    // either one opens no page.
    return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
    });
}

std::string SimpleProduct::displayName() const { return childText("ProductName").value_or(""); }

std::string SimpleProduct::decodedDisplayName() const { return Helpers::decodeSpecialCharacters(displayName()); }

bool SimpleProduct::hasImageURL() const { return childText("ImageUrl").has_value(); }

std::string SimpleProduct::imageURL(const std::string& recipe, bool dropDollars) const {
    auto url = childText("ImageUrl");
    if (!url) return "";
    std::string out = Helpers::imageWithUrl(url, recipe);
    if (dropDollars) out.erase(std::remove(out.begin(), out.end(), '$'), out.end());
    return out;
}

std::string SimpleProduct::imageNameForRecipe(const std::string& recipe) const {
    return childText("ImageName").value_or("") + "?" + recipe;
}

std::string SimpleProduct::captionedPrice() const {
    if (!dict_.objectOrNilForKey("Tier1").isDictionary()) return "";
    return tierText("Tier1", "Label").value_or("") + ": $" + tierText("Tier1", "Price").value_or("");
}

std::string SimpleProduct::plainPrice() const {
    // A product without a price shows no lone "$".
    auto price = tierText("Tier1", "Price");
    return price && !price->empty() ? "$" + *price : "";
}

// Tier2 holds the price to compare with, and a higher one marks a reduction. With Tier1 Price 30
// and Tier2 Price 50, equal MinPrice and MaxPrice give a red "$30" with "$50" struck through,
// while 20 and 40 give a red "$20 - $40" and no compareAt. The numbers only decide the case; the
// texts shown are the feed's own, so their decimals stay as sent.
SimpleProduct::PriceLine SimpleProduct::priceLine() const {
    auto p1t = tierText("Tier1", "Price");
    auto lot = tierText("Tier1", "MinPrice");
    auto hit = tierText("Tier1", "MaxPrice");
    auto p2t = tierText("Tier2", "Price");
    double p1 = number(p1t), lo = number(lot), hi = number(hit), p2 = number(p2t);
    // Both tiers must be there, as a missing one would read as 0 and tell nothing about a
    // reduction.
    bool bothTiers = dict_.objectOrNilForKey("Tier1").isDictionary() && dict_.objectOrNilForKey("Tier2").isDictionary();
    PriceLine line;
    std::string range = "$" + lot.value_or("") + " - $" + hit.value_or("");
    if (bothTiers && p2 > p1) {
        line.red = true;
        if (hi > lo) {
            line.kind = PriceLine::Kind::ReducedRange;
            line.text = range;
        } else {
            line.kind = PriceLine::Kind::ReducedPrice;
            line.text = "$" + p1t.value_or("");
            line.compareAt = "$" + p2t.value_or("");
        }
        return line;
    }
    // Without a reduction a real range still wins over the single price; with neither, the text
    // stays empty.
    if (hi > lo) line.text = range;
    else if (p1t) line.text = "$" + *p1t;
    return line;
}

// The result is 0 both for no rating and for a rating of zero, and thirdLine treats the two alike
// as unrated.
double SimpleProduct::rating() const {
    Value info = dict_.objectOrNilForKey("ReviewInfo");
    return number(info.objectOrNilForKey("AverageRating").stringOrNil());
}

std::string SimpleProduct::reviewCountText() const {
    Value info = dict_.objectOrNilForKey("ReviewInfo");
    return "(" + info.objectOrNilForKey("TotalCount").stringOrNil().value_or("") + ")";
}

long SimpleProduct::paceletCount() const { return whole(childText("PaceletCD")); }
long SimpleProduct::matrixItemsCount() const { return whole(childText("MatrixItemsCount")); }

std::optional<std::string> SimpleProduct::instalmentText() const {
    long n = paceletCount();
    if (n < 2) return std::nullopt;
    return "or " + std::to_string(n) + " pacelet payments";
}

// The order of the tests is the priority. A product rated 4.5 with 3 pacelets shows Instalment
// when MatrixItemsCount is 1, but Stars when it is 5; without pacelets the rating is enough for
// Stars.
SimpleProduct::ThirdLine SimpleProduct::thirdLine() const {
    bool rated = rating() != 0;
    if (rated && matrixItemsCount() > 1) return ThirdLine::Stars;
    if (paceletCount() >= 2) return ThirdLine::Instalment;
    if (rated) return ThirdLine::Stars;
    return ThirdLine::None;
}

std::optional<SimpleProduct::Badge> SimpleProduct::badge() const {
    // Sold out is tested before the flags, so it hides both of the other badges.
    if (auto sold = childText("SoldOut"); sold && equalsIgnoringCase(*sold, "true")) return Badge{"Sold Out", true};
    std::vector<std::string> labels;
    for (const auto& flag : asList(dict_.objectOrNilForKey("ProductFlags").objectOrNilForKey("ProductFlag")))
        if (auto label = flag.objectOrNilForKey("Label").stringOrNil()) labels.push_back(*label);
    // Each label has its own pass over the list, so free shipping wins over customer pick even
    // when it comes later in the feed. The badge keeps the feed's spelling.
    for (const auto& l : labels)
        if (equalsIgnoringCase(l, "free shipping")) return Badge{l, true};
    for (const auto& l : labels)
        if (equalsIgnoringCase(l, "customer pick")) return Badge{l, false};
    return std::nullopt;
}

std::vector<Value> SimpleProduct::alternateImages(const std::string& recipe) const {
    std::vector<Value> out;
    const std::string main = imageNameForRecipe(recipe);
    for (const auto& color : asList(dict_.objectOrNilForKey("Colors").objectOrNilForKey("Color"))) {
        if (!color.isDictionary()) continue;
        // Both sides carry the same "?recipe" ending, so two entries match exactly when their
        // ImageName is the same.
        if (color.objectOrNilForKey("ImageName").stringOrNil().value_or("") + "?" + recipe == main) continue;
        out.push_back(color);
        // Tested after the push, so the ninth image is kept and the loop stops there.
        if (out.size() == 9) break;
    }
    return out;
}

std::optional<std::string> SimpleProduct::videoURL() const {
    Value video = dict_.objectOrNilForKey("Video");
    if (!video.isDictionary()) return std::nullopt;
    return textOf(video.objectOrNilForKey("HiVideoUrl"));
}

void SimpleProduct::open() const {
    if (!hasPlainProductId()) return;
    PushController::productDetail("Simple", productId(), "slug");
}
