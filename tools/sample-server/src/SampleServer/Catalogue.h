/*
 * Requests are answered from one data set that stays fixed after construction: the constructor
 * draws the tree and the products, overwrites a few products, then derives the collections as
 * indices into the product list. A request's text becomes a Narrowing, tried as best sellers
 * first, then as a collection, then as a tree node, and the narrowing picks a list of product
 * pointers. sorted orders that list, pageOf cuts a page from it and card turns the products into
 * JSON, while filtersFor counts over the whole list. Filter ids written into the answers are the
 * ones filterValues reads back.
 */
#pragma once

// The sample shop's catalogue: an invented department tree with about a
// thousand products, made from a fixed seed so every run serves the same
// answers. It builds the JSON bodies of the page-layout, grid-page, search,
// product, ensemble, favorites, navigation and suggestion answers; the
// Catalogue route file puts them on the wire. Text values may hold
// {apiBase} and {imagesBase}, which the server fills in per request.
//
// Header only, so that a benchmark can build the very bodies the server sends.

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sampleserver::catalogue {

using nlohmann::json;

// The tree is held by ids, not pointers: parent leads up and children lead down, and both are
// looked up in the Catalogue's node map. A node without children is a leaf, and products attach to
// leaves through Product::leaf.
struct Node {
    int id = 0;               // 1000 department, 1100 category, 1110 subcategory
    std::string name;
    std::string link;         // menu link and page id ("id:1100", or a department code)
    int parent = 0;           // 0 for a department
    std::vector<int> children;
};

// A product's position in the product list is its number minus 100001, so index 3 is K100004.
// Several methods rely on such fixed positions.
struct Product {
    int number = 0;           // 100001...
    std::string id;           // "K100001"
    std::string name;
    std::string slug;
    // When this is empty, card leaves the TagLine key out of the JSON.
    std::string tagLine;
    int leaf = 0;             // subcategory id
    // Adding 9101 gives the brand's filter id: index 2 is filter id 9103.
    int brand = 0;            // index into brands()
    int priceCents = 0;
    int wasCents = 0;         // 0 when not reduced
    // Drawn from 3.0 to 5.0 in tenths; showcaseCases also sets 0.9, and 0 together with a count of
    // 0 for an unrated product.
    double rating = 0;
    int ratingCount = 0;
    int sold = 0;             // best-seller rank value
    std::string flag;         // "", "todays-special", "sold-out", "pre-sale", "clearance"
    int videos = 0;
    bool moreColors = false;
};

// A named list of products with a grid page of its own ("todays-picks"),
// narrowed like a category by the filter ids that follow ("new-arrivals-1000").
struct Collection {
    // Kept in lower case, because collectionFor compares it with a lowered term.
    std::string slug;
    std::string title;
    std::vector<std::size_t> indices; // into products()
};

// A grid's narrowing: a category and brand and price-band filter ids.
struct Narrowing {
    // 0 stands for the whole shop. A nonzero value is the id of an existing node, which lets
    // callers use nodes_.at on it without a check.
    int category = 0;
    // Ids within one of these lists are alternatives, while the lists apply together; an empty
    // list does not restrict anything. passes holds that rule.
    std::vector<int> brands;  // filter ids 9101...
    std::vector<int> prices;  // filter ids 9201...
    std::vector<int> colors;  // filter ids 9301...
};

// The id doubles as the colour's filter id; r, g and b feed the swatch image.
struct ColorValue {
    int id;
    const char* name;
    unsigned char r, g, b;
};
// A product's colour is its number modulo the list's size.
inline const std::vector<ColorValue>& colors() {
    // The ids must run without gaps from 9301, because filterValues accepts a range computed from
    // the size of this list. Changing the size also gives products new colours, since colorOf
    // takes the number modulo that size.
    static const std::vector<ColorValue> c = {{9301, "Red", 200, 30, 40},   {9302, "Blue", 30, 80, 200},
                                              {9303, "Green", 40, 160, 70}, {9304, "Black", 20, 20, 20},
                                              {9305, "Ivory", 240, 234, 214}};
    return c;
}

inline const std::vector<std::string>& brands() {
    // The position in this list is the brand's identity: 24 names give filter ids 9101 to 9124.
    // Reordering moves products to other names, and a new length changes which index the
    // constructor draws.
    static const std::vector<std::string> b = {
        "Ardenvale",  "Belmira",     "Corventa",  "Dalvoren",   "Elsworth Row", "Fennimore",
        "Galloway Pike", "Harlow & Finch", "Ashgrove", "Bramblewick", "Coriander Lane", "Juniper Hall",
        "Kestrel & Co", "Larkspur",   "Marlowe",   "Northbrook", "Ostara",       "Pemberton",
        "Quillon",    "Rosemoor",    "Sablewood", "Thistledown", "Underhill",   "Wrenfield"};
    return b;
}

struct PriceBand {
    int id;
    const char* name;
    int from, to; // cents, to exclusive
};
inline const std::vector<PriceBand>& priceBands() {
    // The bands meet without a gap or overlap, so a price counts in one band: 2495 falls in 9201
    // and exactly 2500 in 9202. filterValues spells out the last id, 9204, so a further band needs
    // a change there as well.
    static const std::vector<PriceBand> p = {{9201, "Under $25", 0, 2500},
                                             {9202, "$25 - $50", 2500, 5000},
                                             {9203, "$50 - $100", 5000, 10000},
                                             {9204, "$100 & Above", 10000, 100000000}};
    return p;
}

// Lowers byte by byte on its own copy; names, links and search text are compared in this form.
inline std::string lower(std::string s) {
    // std::tolower is undefined for negative values, so a plain char has to pass through unsigned
    // char first.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Works on whole cents to keep rounding out of it. The two-digit padding matters for small
// remainders: 605 gives "$6.05", not "$6.5".
inline std::string money(int cents) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "$%d.%02d", cents / 100, cents % 100);
    return buf;
}

// Each run of characters that are not letters or digits becomes one dash, and dashes at either end
// are dropped: "Harlow & Finch" gives "harlow-finch" and "Chef's Starter Set" gives
// "chef-s-starter-set". A text without letters or digits gives an empty slug.
inline std::string slugOf(const std::string& name) {
    std::string out;
    for (char c : lower(name)) {
        // Testing the last character written both joins runs of separators and keeps a leading one
        // from producing a dash.
        if (std::isalnum(static_cast<unsigned char>(c))) out += c;
        else if (!out.empty() && out.back() != '-') out += '-';
    }
    while (!out.empty() && out.back() == '-') out.pop_back();
    return out;
}

// Immutable once built: the public methods are const or static, and the lists they hand out hold
// pointers into the product vector. Those pointers are valid as long as the object lives, because
// the vector is not resized after the constructor ends.
class Catalogue {
public:
    // A function-local static is built on the first call and only once, even when several threads
    // make that call together. The private constructor leaves this as the way to get an instance.
    static const Catalogue& shared() {
        static const Catalogue c;
        return c;
    }

    const std::map<int, Node>& nodes() const { return nodes_; }
    const std::vector<int>& departments() const { return departments_; }
    const std::vector<Product>& products() const { return products_; }

    // ---- Ids ------------------------------------------------------------------

    // A node by page id or menu link: "id.1100", "id:1100", "ID.1100", "1100" or a
    // department code such as "HF"; also the first part of a filter term.
    std::optional<int> nodeFor(const std::string& text) const {
        // Links such as "id:1100" lose their prefix here, so they are found by the number and not
        // by the link text; the comparison with the link serves department codes, where "HF" is
        // lowered to "hf" and finds 6000.
        std::string t = lower(text);
        for (const char* prefix : {"id.", "id:"})
            if (t.rfind(prefix, 0) == 0) t = t.substr(3);
        // The map runs in ascending id order, and the first match wins. Empty text matches no
        // node, since no link is empty.
        for (const auto& [id, node] : nodes_)
            if (lower(node.link) == t || std::to_string(id) == t) return id;
        return std::nullopt;
    }

    // "1100-9103-9201" (or "id.1100-9103"): the category and the chosen filter values.
    std::optional<Narrowing> narrowingFor(const std::string& given) const {
        // A department row's refinement may start with "-" (its page id had letters).
        std::string term = given.substr(std::min(given.find_first_not_of('-'), given.size()));
        // When no dash is found, dash is npos and the substr below takes the whole term, so a bare
        // "1100" works too.
        auto dash = term.find('-');
        // The first part has to name a node; otherwise the term is rejected, even if valid filter
        // ids follow it.
        auto node = nodeFor(term.substr(0, dash));
        if (!node) return std::nullopt;
        // For "1100-9103-9201" the rest is "9103-9201", which yields brand 9103 and price band
        // 9201.
        Narrowing n = filterValues(dash == std::string::npos ? "" : term.substr(dash + 1));
        // A category found among the filter ids takes precedence over the leading one:
        // "1000-1100-9103" narrows to 1100, and 1000 is used only when no other category follows.
        if (n.category == 0) n.category = *node;
        return n;
    }

    // Filter ids joined with "-"; a category id among them narrows to that category.
    Narrowing filterValues(const std::string& ids) const {
        // Empty text skips the loop and returns a narrowing that restricts nothing.
        Narrowing n;
        std::size_t start = 0;
        while (start < ids.size()) {
            auto dash = ids.find('-', start);
            // Parts are cut at each dash; the last part runs to the end of the text.
            std::string part = ids.substr(start, dash == std::string::npos ? std::string::npos : dash - start);
            // Text without leading digits gives 0, which misses the three filter ranges and falls
            // through to the node lookup. That is how a code such as "HF" can still be recognised.
            int value = std::atoi(part.c_str());
            // The ranges are tested before the tree, so a node whose id lay among the filter ids
            // could not be selected here. Parts that match nothing are dropped without an error,
            // and when several categories appear the last one stays.
            if (value >= 9101 && value < 9101 + static_cast<int>(brands().size())) n.brands.push_back(value);
            else if (value >= 9201 && value <= 9204) n.prices.push_back(value);
            else if (value >= 9301 && value < 9301 + static_cast<int>(colors().size())) n.colors.push_back(value);
            else if (auto node = nodeFor(part)) n.category = *node;
            // A dash at the very end leaves start equal to the size, which ends the loop without
            // an extra empty part.
            if (dash == std::string::npos) break;
            start = dash + 1;
        }
        return n;
    }

    // Accepts "K100001", "k100001" or "100001" by a linear scan. The pointer refers into the
    // product vector, and null means there is no such product.
    const Product* productById(const std::string& id) const {
        std::string t = lower(id);
        for (const auto& p : products_)
            if (lower(p.id) == t || std::to_string(p.number) == t) return &p;
        return nullptr;
    }

    // ---- Answers ----------------------------------------------------------------

    // The page-layout answer; nothing for an unknown page.
    std::optional<json> pageLayout(const std::string& pageId, long skip, long take, const std::string& sort,
                                   bool viewAll, const std::string& previewDate) const {
        // Names are resolved in a fixed order: home, best sellers, collections, then tree nodes.
        // productList and pageFilters keep the same order for the last three, so that a page, its
        // next pages and its filters describe the same list.
        std::string id = lower(pageId);
        if (id == "home") return homePage(previewDate);
        if (auto narrowing = bestSellersNarrowing(pageId)) {
            json layout = layoutShell("Best Sellers", "DefaultGrid", previewDate);
            layout["Cells"].push_back(gridCell(sorted(bestSellers(*narrowing), sort), skip, take, sort, *narrowing,
                                               json::array()));
            return json{{"Layout", layout}, {"CategoryChain", json::array()}};
        }
        // collectionFor fills this only when it returns a collection; on null it is left as it was
        // and is not used below.
        Narrowing within;
        if (const Collection* c = collectionFor(pageId, within)) {
            // Every product of a department or category is that node's grid.
            const bool allOfNode = c->slug == "all" && within.category != 0;
            json layout = layoutShell(allOfNode ? nodes_.at(within.category).name : c->title, "DefaultGrid", previewDate);
            // Without a category the chain is an empty array, not null, so clients can iterate
            // over it either way.
            json categoryChain = within.category ? chain(within.category) : json::array();
            layout["Cells"].push_back(gridCell(sorted(collected(*c, within), sort), skip, take, sort, within, categoryChain));
            return json{{"Layout", layout}, {"CategoryChain", categoryChain}};
        }
        auto narrowing = narrowingFor(pageId);
        if (!narrowing) return std::nullopt;
        // The lookup cannot fail, because narrowingFor returns only ids it found in the tree.
        const Node& node = nodes_.at(narrowing->category);
        // Departments are the roots, recognised by a parent of 0.
        bool department = node.parent == 0;
        bool filtered = !narrowing->brands.empty() || !narrowing->prices.empty();
        // viewAll asks for the product grid where a department would otherwise open as its
        // storefront; a chosen brand or price band does the same.
        if (department && !viewAll && !filtered) return storefront(node, previewDate);
        auto list = sorted(select(*narrowing), sort);
        // Cells are shown in the order they are pushed, so the banner has to go in before the
        // grid. Category 1100 gets one because its parent 1000 is a root; subcategory 1110 does
        // not, since its parent 1100 is not.
        json layout = layoutShell(node.name, "DefaultGrid", previewDate);
        // Categories open with a promotion above their grid.
        if (node.parent != 0 && nodes_.at(node.parent).parent == 0)
            layout["Cells"].push_back({{"Height", 1}, {"Width", 4}, {"Label", "AboveGridPromo"}, {"Type", "Widget"},
                                       {"Name", "banner"},
                                       {"Widget", {{"Type", "BlankHtml"}, {"Name", "grid-banner"},
                                                   {"Link", {{"Uri", "{apiBase}/content/about-kvt"}, {"Type", "Html"}}}}}});
        layout["Cells"].push_back(gridCell(list, skip, take, sort, *narrowing, chain(node.id)));
        return json{{"Layout", layout}, {"CategoryChain", chain(node.id)}};
    }

    // The next page of a grid: a product list.
    std::optional<json> productList(const std::string& term, long skip, long take, const std::string& sort) const {
        // A fixed list takes the place of a narrowing here: every 37th product from index 0 to
        // 999, which makes 28 of the 1027. The requested sort is ignored and the answer names
        // default_Sort instead.
        if (lower(term) == "recentlyonair") {
            std::vector<const Product*> aired;
            for (std::size_t i = 0; i < products_.size(); i += 37) aired.push_back(&products_[i]);
            return listAnswer(aired, skip, take, "default_Sort");
        }
        // The whole list is selected and sorted again for each page. Pages still fit together
        // because the data is fixed and the sorts are stable.
        if (auto best = bestSellersNarrowing(term)) return listAnswer(sorted(bestSellers(*best), sort), skip, take, sort);
        Narrowing within;
        if (const Collection* c = collectionFor(term, within)) return listAnswer(sorted(collected(*c, within), sort), skip, take, sort);
        // An unknown term gives nullopt, which keeps it apart from a known term whose filters
        // leave an empty list.
        auto narrowing = narrowingFor(term);
        if (!narrowing) return std::nullopt;
        return listAnswer(sorted(select(*narrowing), sort), skip, take, sort);
    }

    // The filters a grid's filter term leaves: its groups and its category chain.
    std::optional<json> pageFilters(const std::string& term) const {
        // The filter groups are counted over the narrowed list, so they agree with the totals of
        // the grid for the same term. Best sellers belong to no category, hence the empty chain.
        if (auto best = bestSellersNarrowing(term))
            return json{{"Filters", filtersFor(bestSellers(*best), *best)}, {"CategoryChain", json::array()}};
        Narrowing within;
        if (const Collection* c = collectionFor(term, within))
            return json{{"Filters", filtersFor(collected(*c, within), within)},
                        {"CategoryChain", within.category ? chain(within.category) : json::array()}};
        auto narrowing = narrowingFor(term);
        if (!narrowing) return std::nullopt;
        return json{{"Filters", filtersFor(select(*narrowing), *narrowing)}, {"CategoryChain", chain(narrowing->category)}};
    }
    json searchFilters(const std::string& term, const std::string& store) const {
        // matching applies these filters itself; they are parsed once more here so that filtersFor
        // can mark the chosen values and add the category group.
        Narrowing n = filterValues(store);
        return json{{"Filters", filtersFor(matching(term, store), n)},
                    {"CategoryChain", n.category ? chain(n.category) : json::array()}};
    }

    // The colour is derived and not stored: 100001 modulo 5 is 1, which picks Blue, id 9302.
    const ColorValue& colorOf(const Product& p) const { return colors()[static_cast<std::size_t>(p.number) % colors().size()]; }

    // An 8 x 8 PNG of the colour, in Base64.
    static std::string swatch(const ColorValue& c) {
        // Holds the image before compression: 8 rows of one leading byte and 8 RGB triples, 25
        // bytes a row and 200 in all.
        std::vector<unsigned char> raw;
        for (int y = 0; y < 8; ++y) {
            // PNG wants a filter type in front of each row; 0 means the bytes that follow are
            // unfiltered.
            raw.push_back(0);
            for (int x = 0; x < 8; ++x) raw.insert(raw.end(), {c.r, c.g, c.b});
        }
        // Stored (uncompressed) deflate blocks inside a zlib stream.
        std::vector<unsigned char> z = {0x78, 0x01, 0x01, static_cast<unsigned char>(raw.size() & 0xff),
                                        static_cast<unsigned char>(raw.size() >> 8),
                                        static_cast<unsigned char>(~raw.size() & 0xff),
                                        static_cast<unsigned char>((~raw.size() >> 8) & 0xff)};
        // The block header above carries the length 200 in low-byte-first order (c8 00) followed
        // by its complement (37 ff), as a stored block requires. That length field has 16 bits, so
        // a picture of more than 65535 raw bytes would need several blocks.
        z.insert(z.end(), raw.begin(), raw.end());
        // Adler-32 over the uncompressed bytes: a is a running sum that starts at 1, b sums the
        // successive values of a, both modulo 65521.
        std::uint32_t a = 1, b = 0;
        for (unsigned char ch : raw) {
            a = (a + ch) % 65521;
            b = (b + a) % 65521;
        }
        std::uint32_t adler = (b << 16) | a;
        // The zlib checksum is written high byte first, unlike the block lengths before it.
        // Decoders compare it with the unpacked data.
        for (int shift : {24, 16, 8, 0}) z.push_back(static_cast<unsigned char>(adler >> shift));
        // The CRC-32 that PNG uses, worked out bit by bit without a table; that is enough for an
        // image of a few hundred bytes.
        auto crc = [](const std::vector<unsigned char>& data) {
            std::uint32_t r = 0xffffffffu;
            for (unsigned char ch : data) {
                r ^= ch;
                // Subtracting the low bit from 0 gives a mask of all ones or all zeros, so the
                // polynomial is mixed in only when the bit shifted out was 1.
                for (int k = 0; k < 8; ++k) r = (r >> 1) ^ (0xedb88320u & (0u - (r & 1u)));
            }
            return r ^ 0xffffffffu;
        };
        std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
        // Appends one chunk: length, type, data and CRC, with the numbers high byte first. The
        // length counts the data alone.
        auto chunk = [&](const char* type, const std::vector<unsigned char>& data) {
            for (int shift : {24, 16, 8, 0}) png.push_back(static_cast<unsigned char>(data.size() >> shift));
            // The CRC covers the four type letters as well as the data, so the two are joined
            // before the sum is taken.
            std::vector<unsigned char> typed(type, type + 4);
            typed.insert(typed.end(), data.begin(), data.end());
            png.insert(png.end(), typed.begin(), typed.end());
            std::uint32_t sum = crc(typed);
            for (int shift : {24, 16, 8, 0}) png.push_back(static_cast<unsigned char>(sum >> shift));
        };
        // Width 8 and height 8 as four-byte numbers, then 8 bits per channel and colour type 2,
        // which is RGB. The size must agree with the loops that fill the rows.
        chunk("IHDR", {0, 0, 0, 8, 0, 0, 0, 8, 8, 2, 0, 0, 0});
        chunk("IDAT", z);
        chunk("IEND", {});
        static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        // Three bytes become four characters of 6 bits each. The finished PNG has 268 bytes, which
        // is 89 groups of three and one byte over, so the text has 360 characters and ends in
        // "==".
        for (std::size_t i = 0; i < png.size(); i += 3) {
            std::uint32_t v = static_cast<std::uint32_t>(png[i]) << 16;
            // Bytes missing from the last group count as zero bits here and are shown as padding
            // below.
            if (i + 1 < png.size()) v |= static_cast<std::uint32_t>(png[i + 1]) << 8;
            if (i + 2 < png.size()) v |= png[i + 2];
            out += alphabet[(v >> 18) & 63];
            out += alphabet[(v >> 12) & 63];
            out += i + 1 < png.size() ? alphabet[(v >> 6) & 63] : '=';
            out += i + 2 < png.size() ? alphabet[v & 63] : '=';
        }
        return out;
    }

    // "bestsellers" (or "bestsellers-9101-9202"): the shop's 100 best-selling
    // products, narrowed by the brand and price filters that follow.
    static constexpr std::size_t kBestSellers = 100;
    std::optional<Narrowing> bestSellersNarrowing(const std::string& term) const {
        // The prefix is stripped as in nodeFor, so a page id and a filter term resolve alike.
        std::string t = lower(term);
        for (const char* prefix : {"id.", "id:"})
            if (t.rfind(prefix, 0) == 0) t = t.substr(3);
        auto dash = t.find('-');
        // The whole first part has to match, so a longer word that merely begins with
        // "bestsellers" is not taken.
        if (t.substr(0, dash) != "bestsellers") return std::nullopt;
        Narrowing n = filterValues(dash == std::string::npos ? "" : t.substr(dash + 1));
        // A category among the filters is dropped, because this list covers the whole shop.
        n.category = 0;
        return n;
    }
    // The ranking is cut to 100 first and filtered afterwards, so a filter leaves a part of the
    // shop's top 100 and not the top 100 of a brand. Equal sales keep catalogue order through the
    // stable sort.
    std::vector<const Product*> bestSellers(const Narrowing& n) const {
        std::vector<const Product*> all;
        for (const auto& p : products_) all.push_back(&p);
        std::stable_sort(all.begin(), all.end(), [](const Product* a, const Product* b) { return a->sold > b->sold; });
        // Taking the minimum keeps resize from growing a short list with null pointers.
        all.resize(std::min(all.size(), kBestSellers));
        std::vector<const Product*> out;
        for (const auto* p : all)
            if (passes(*p, n)) out.push_back(p);
        return out;
    }

    const std::vector<Collection>& collections() const { return collections_; }

    // The collection a page id or filter term names, with the narrowing of
    // the filter ids after its name; null when it names none.
    const Collection* collectionFor(const std::string& term, Narrowing& within) const {
        // The term is lowered and stripped of a page-id prefix, so "ID.Todays-Picks" finds
        // "todays-picks".
        std::string t = lower(term);
        for (const char* prefix : {"id.", "id:"})
            if (t.rfind(prefix, 0) == 0) t = t.substr(3);
        // A slug has to be the whole term or be followed by a dash, so "allure" does not open
        // "all", while "all-1000" does and leaves "1000" as its filter. The first match wins, so a
        // slug that extends another one with a dash would have to stand before it.
        for (const auto& c : collections_) {
            if (t != c.slug && t.rfind(c.slug + "-", 0) != 0) continue;
            within = filterValues(t.size() > c.slug.size() ? t.substr(c.slug.size() + 1) : "");
            return &c;
        }
        return nullptr;
    }
    // Keeps the collection's own order, which is what the default sort shows. The category is
    // tested here because passes looks only at brand, price and colour.
    std::vector<const Product*> collected(const Collection& c, const Narrowing& n) const {
        std::vector<const Product*> out;
        for (std::size_t i : c.indices) {
            const Product& p = products_[i];
            if ((n.category == 0 || under(p.leaf, n.category)) && passes(p, n)) out.push_back(&p);
        }
        return out;
    }
    // For slugs written in this code. An unknown one falls back to the first collection, so a
    // misspelt slug shows Spotlight instead of failing.
    const Collection& collection(const std::string& slug) const {
        for (const auto& c : collections_)
            if (c.slug == slug) return c;
        return collections_.front();
    }
    // The first n products of a collection, for its strip.
    std::vector<const Product*> firstOf(const std::string& slug, std::size_t n) const {
        // Returns fewer than n when the collection is shorter.
        std::vector<const Product*> out;
        for (std::size_t i : collection(slug).indices) {
            if (out.size() == n) break;
            out.push_back(&products_[i]);
        }
        return out;
    }

    // Whether a word of the text starts with q: "ring" finds "Rings", not "Earrings".
    static bool startsAWord(const std::string& text, const std::string& q) {
        // Later occurrences are tried too: in "earrings rings", "ring" is first found inside a
        // word and then at the start of one. The comparison is by exact case, so callers pass both
        // texts in lower case.
        for (std::size_t at = text.find(q); at != std::string::npos; at = text.find(q, at + 1))
            if (at == 0 || !std::isalnum(static_cast<unsigned char>(text[at - 1]))) return true;
        return false;
    }

    // A shopper's word that the catalogue names otherwise; null when none.
    static const char* searchSynonym(const std::string& word) {
        // The replacements are words from the product materials, such as "Sterling" and "Satin".
        // The word must already be in lower case.
        if (word == "silver") return "sterling";
        if (word == "silk") return "satin";
        return nullptr;
    }

    // The first page of a search: a grid, a grid without results, or a redirect.
    json search(const std::string& term, const std::string& store, long skip, long take,
                const std::string& sort) const {
        // Redirects are looked at before any product matching, so a search for exactly "rings"
        // leads to the category page. searchProducts makes no such check.
        if (auto redirect = redirectFor(term)) {
            json layout = layoutShell("Search", "SearchResults", "");
            layout["Cells"].push_back(
                {{"Height", 1}, {"Width", 1}, {"Type", "Redirect"}, {"Name", "redirect"}, {"Widget", *redirect}});
            return json{{"Layout", layout}, {"CategoryChain", json::array()}};
        }
        auto list = sorted(matching(term, store), sort);
        json layout = layoutShell("Search Results", "DefaultGrid", "");
        Narrowing none;
        json cell = gridCell(list, skip, take, sort, none, json::array());
        // The test is on the complete list, so a skip past the end of real results gives an empty
        // page and not the substitute.
        if (list.empty()) {
            // Nothing found: the best sellers instead, on one page.
            auto best = bestSellers(none);
            best.resize(std::min<std::size_t>(best.size(), 12));
            // The take equals the number of products, so the twelve fill one page. The cell is
            // rebuilt from scratch, which makes its totals and filters describe the substitutes.
            cell = gridCell(best, 0, static_cast<long>(best.size()), sort, none, json::array());
            // A NextTake of 0 tells the client there is nothing more to load, and the changed cell
            // type tells it that these are not hits.
            cell["Widget"]["NextTake"] = 0;
            cell["Type"] = "NoResultsGrid";
        }
        layout["Cells"].push_back(cell);
        return json{{"Layout", layout}, {"CategoryChain", json::array()}};
    }

    // Serves the later pages of a search by the same matching and sorting as search, so skip
    // values carry over from one to the other.
    json searchProducts(const std::string& term, const std::string& store, long skip, long take,
                        const std::string& sort) const {
        return listAnswer(sorted(matching(term, store), sort), skip, take, sort);
    }

    std::optional<json> productDetail(const std::string& id) const {
        const Product* p = productById(id);
        if (!p) return std::nullopt;
        json images = json::array();
        // A product gets 3 to 5 pictures by its number: 100002 is divisible by 3 and has three,
        // 100001 leaves 2 and has five. The first is the front view and the default.
        for (int i = 1; i <= 3 + p->number % 3; ++i) {
            std::string name = p->id + "_" + std::to_string(i);
            images.push_back({{"JsonZoomUrls", "[]"},
                              {"ThumbnailUrl", "{imagesBase}/is/image/Tamberlyn/" + name + "?$thumb$"},
                              {"JsonPlusSizeZoomUrls", nullptr},
                              {"PlusSizeProductImageUrl", nullptr},
                              {"Url", "{imagesBase}/is/image/Tamberlyn/" + name + "?$#RECIPE#$"},
                              {"PlusName", nullptr},
                              {"Name", name},
                              {"Description", i == 1 ? "Front" : "Detail " + std::to_string(i)},
                              {"IsDefault", i == 1}});
        }
        static const char* labels[] = {"About This Item", "Live Presentation", "Quick Look"};
        json videos = json::array();
        // Products have at most three videos, numbered from 1 in the addresses. Run times grow by
        // 30 from 95, which gives 95, 125 and 155.
        for (int i = 0; i < p->videos; ++i) {
            std::string base = "{apiBase}/media/" + p->id + "/" + std::to_string(i + 1);
            videos.push_back({{"IosUrl", base + ".m3u8"}, {"IsInlineVideo", false}, {"AnalyticCat", "pdp-video"},
                              {"RtmpUrl", nullptr}, {"IosRuntime", 95 + 30 * i}, {"Label", labels[i % 3]},
                              {"FlvRuntime", 0}, {"Height", 360}, {"AnalyticName", p->id + "-video-" + std::to_string(i + 1)},
                              {"Width", 640}, {"ThumbNailUrl", "{imagesBase}/is/image/Tamberlyn/" + p->id + "_1?$thumb$"},
                              {"DistTypeId", i % 3}, {"HttpRuntime", 95 + 30 * i}, {"HttpUrl", base + ".mp4"},
                              {"AndroidUrl", base + ".mp4"}});
        }
        json categories = json::array();
        // The chain runs from the department down to the subcategory, and this list keeps that
        // order.
        for (const auto& entry : chain(p->leaf)) categories.push_back({{"Name", entry["Name"]}, {"Id", entry["Id"]}});
        // ShortName drops the last word: "Classic Cotton Band" becomes "Classic Cotton". A name
        // without a space would stay whole, because rfind then gives npos.
        return json{{"ShortName", p->name.substr(0, p->name.rfind(' '))},
                    {"Images", images},
                    {"Name", p->name},
                    {"Videos", videos},
                    {"ItemNumber", p->id},
                    {"Id", p->number},
                    {"Categories", categories}};
    }

    std::optional<json> ensemble(const std::string& id) const {
        // Converting and then comparing the number's text with the id rejects forms such as
        // "07001" and "7001x", which atoi alone would accept. The range check keeps the index n -
        // 7001 within the four names.
        int n = std::atoi(id.c_str());
        if (n < 7001 || n > 7004 || std::to_string(n) != id) return std::nullopt;
        static const char* names[] = {"Weekend Linen Set", "Evening Sparkle Set", "Chef's Starter Set", "Spa Night Set"};
        // Hides the colors() function within this method; these names have nothing to do with the
        // colour filters.
        static const char* colors[] = {"Ivory", "Slate", "Rose", "Sage"};
        json swatches = json::array();
        // Three of the four colours, starting at the number modulo 4: 7001 leaves 1 and gives
        // Slate, Rose and Sage.
        for (int i = 0; i < 3; ++i)
            swatches.push_back({{"Color", colors[(n + i) % 4]},
                                {"ImageUrl", "{imagesBase}/is/image/Tamberlyn/E" + id + "_" + std::to_string(i + 1) + "?$swatch$"}});
        return json{{"Swatches", swatches},
                    {"Name", names[n - 7001]},
                    {"MatrixLabels", json::array({"Size", "Color"})},
                    {"EnsembleId", n},
                    {"DefaultImageUrl", "{imagesBase}/is/image/Tamberlyn/E" + id + "?$#RECIPE#$"},
                    {"EnsembleType", "Outfit"}};
    }

    json favorites() const {
        json list = json::array();
        // Fixed positions in the product list, which therefore must hold more than 379 products.
        // The variant suffix runs from 1 to 4: index 3 gives "K100004-4".
        for (int i : {3, 41, 88, 150, 233, 379})
            list.push_back({{"ProductId", products_[i].id}, {"VariantId", products_[i].id + "-" + std::to_string(i % 4 + 1)}});
        return json{{"FavoriteBrands", json::array({{{"Id", "9102"}, {"Name", brands()[1]}}})}, {"FavoriteProducts", list}};
    }

    // The root level for no link, else the children of the entry with that link.
    std::optional<json> navigation(const std::string& link) const {
        if (link.empty()) return navigationRoot();
        Narrowing within;
        // A collection has no children, so its menu is a header with an empty list; nullopt is
        // kept for links that name nothing.
        if (collectionFor(link, within))
            return json{{"Menu", json::array({{{"Name", "Department"}, {"Type", "Header"}, {"Link", ""}, {"SubMenu", json::array()}}})},
                        {"PellixMenu", json::array()}};
        auto id = nodeFor(link);
        if (!id) return std::nullopt;
        const Node& node = nodes_.at(*id);
        json department = json::array();
        // One level is built per request. The client fetches the next one with the link of the
        // chosen entry.
        for (int child : node.children) department.push_back(subMenu(nodes_.at(child)));
        json menu = json::array({{{"Name", "Department"}, {"Type", "Header"}, {"Link", ""}, {"SubMenu", department}}});
        if (node.parent == 0) {
            json featured = json::array();
            // The department's own page is its storefront: "Shop All" opens the grid of all its products.
            featured.push_back({{"Name", "Shop All " + node.name}, {"Type", "Grid"}, {"Link", "all-" + std::to_string(node.id)},
                                {"CmTag", "Menu-_-" + node.name + "-_-ShopAll"}, {"WapLink", "c/" + slugOf(node.name)},
                                {"Scheme", "https"}, {"ProductCount", count(node.id)}});
            // Counts the new arrivals of this department alone, so the number agrees with the grid
            // its link opens.
            Narrowing inDepartment;
            inDepartment.category = node.id;
            featured.push_back({{"Name", "New Arrivals"}, {"Type", "Grid"}, {"Link", newArrivalsLink(node.id)},
                                {"CmTag", "Menu-_-" + node.name + "-_-New"}, {"WapLink", "c/" + slugOf(node.name) + "/new"},
                                {"Scheme", "https"},
                                {"ProductCount", collected(collection("new-arrivals"), inDepartment).size()}});
            menu.push_back({{"Name", "Featured"}, {"Type", "Header"}, {"Link", ""}, {"SubMenu", featured}});
        }
        return json{{"Menu", menu}, {"PellixMenu", json::array()}};
    }

    json suggestions(const std::string& text) const {
        // Hits here are plain substrings, so "ring" also suggests "Earrings", unlike matching,
        // which looks at the starts of words. Empty text is found everywhere and gives the first
        // four nodes and the first five products.
        std::string q = lower(text);
        json list = json::array();
        int terms = 0, items = 0;
        // Nodes come in id order, so a department is offered before its categories; the limits of
        // four terms and five products are counted apart.
        for (const auto& [id, node] : nodes_) {
            if (terms >= 4) break;
            if (lower(node.name).find(q) != std::string::npos) {
                list.push_back({{"ImageUrl", nullptr}, {"DisplayText", node.name}, {"Type", "C"},
                                {"SearchQuery", node.name}, {"ItemNumber", nullptr}});
                ++terms;
            }
        }
        for (const auto& p : products_) {
            if (items >= 5) break;
            // Shadows the parameter inside the loop; the Query value returned below is still the
            // text as given. Adding the names of the node and its ancestors lets "jewelry" find
            // products whose own names lack the word.
            std::string text = lower(p.name);
            for (int at = p.leaf; at != 0; at = nodes_.at(at).parent) text += " " + lower(nodes_.at(at).name);
            if (text.find(q) != std::string::npos) {
                list.push_back({{"ImageUrl", "{imagesBase}/is/image/Tamberlyn/" + p.id + "?$#RECIPE#$"},
                                {"DisplayText", p.name}, {"Type", "P"}, {"SearchQuery", p.id}, {"ItemNumber", p.id}});
                ++items;
            }
        }
        return json{{"Query", text}, {"Suggestions", list}};
    }

    // One product card as grids and carousels show it.
    json card(const Product& p) const {
        // Tier1 is the price to pay. Tier2, the former price, is present only for reduced
        // products, so its absence marks a single price.
        json pricing = {{"Tier1", money(p.priceCents)}};
        if (p.wasCents) pricing["Tier2"] = money(p.wasCents);
        // FreeShipping starts at 5000 cents and the instalment note at 4000. An instalment is
        // rounded up so that four of them cover the price: 4095 gives (4095 + 3) / 4 = 1024, shown
        // as $10.24, and four times that is 4096.
        json c = {{"TopLine", p.name},
                  {"Pricing", pricing},
                  {"TagLine", p.tagLine},
                  {"ImageLink", {{"Uri", "{imagesBase}/is/image/Tamberlyn/" + p.id + "?$#RECIPE#$"}, {"Type", "Image"}}},
                  {"Identity", p.id},
                  {"Rating", {{"Average", p.rating}, {"Count", p.ratingCount}}},
                  {"ProductLink", {{"Uri", "{apiBase}/products/" + p.slug + "/" + p.id}, {"Type", "Product"}}},
                  {"Callouts", p.priceCents >= 5000 ? json::array({{{"Type", "FreeShipping"}}}) : json::array()},
                  {"Categories", chain(p.leaf)},
                  {"Brand", {{"Id", std::to_string(9101 + p.brand)}, {"Name", brands()[p.brand]}}},
                  {"Note", ""},
                  {"Pacelet", p.priceCents >= 4000 ? "4 Easy Pays of " + money((p.priceCents + 3) / 4) : ""},
                  {"MoreColors", p.moreColors ? "More Colors Available" : ""}};
        // Removed after the fact because the initializer above writes the key unconditionally; the
        // client sees a missing key, not an empty text.
        if (p.tagLine.empty()) c.erase("TagLine");
        if (!p.flag.empty()) {
            // The lookup with at throws for a flag that is not listed, so a flag added to the
            // constructor's list needs an entry here too.
            static const std::map<std::string, std::string> names = {{"todays-special", "Today's Special"},
                                                                     {"sold-out", "Sold Out"},
                                                                     {"pre-sale", "Pre-Sale"},
                                                                     {"clearance", "Clearance"}};
            c["Flag"] = {{"IsSoldOut", p.flag == "sold-out"}, {"Name", names.at(p.flag)}, {"ClassName", p.flag},
                         {"IsTodaysSpecial", p.flag == "todays-special"}};
        }
        return c;
    }

private:
    // Ordered by id, which fixes the result where a search through the nodes stops at the first
    // hit or at a limit.
    std::map<int, Node> nodes_;
    std::vector<int> departments_;
    // Built leaf by leaf in tree order, so the products of a node lie next to each other.
    // Collections hold positions into it, and sorting works on lists of pointers, not on this
    // vector.
    std::vector<Product> products_;
    std::vector<Collection> collections_;

    // SplitMix64, written out here so that a seed gives the same numbers with each compiler and
    // standard library; the standard distributions do not promise that.
    struct Rng {
        std::uint64_t state;
        // Unsigned arithmetic wraps modulo 2 to the 64th, and the generator depends on that.
        std::uint64_t next() {
            std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            return z ^ (z >> 31);
        }
        // Gives 0 to n - 1. n must be above 0, since it is the divisor.
        int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    };

    // Builds the nodes first, then the products of each leaf, then the collections, because each
    // step reads the one before. Products are drawn from one generator, so adding, removing or
    // moving a draw changes the products that follow.
    Catalogue() {
        struct Dept {
            int id;
            const char* name;
            const char* code; // "" for a plain id link
            std::vector<std::pair<const char*, std::vector<const char*>>> categories;
        };
        const std::vector<Dept> tree = {
            {1000, "Jewelry", "", {{"Rings", {"Bands", "Solitaires", "Stackables"}},
                                   {"Necklaces", {"Pendants", "Chains", "Chokers"}},
                                   {"Earrings", {"Studs", "Hoops", "Drops"}}}},
            {2000, "Home", "", {{"Bedding", {"Sheets", "Quilts", "Pillows"}},
                                {"Decor", {"Candles", "Frames", "Vases"}},
                                {"Storage", {"Baskets", "Bins", "Shelving"}}}},
            {3000, "Kitchen", "", {{"Cookware", {"Skillets", "Saucepans", "Stockpots"}},
                                   {"Bakeware", {"Sheet Pans", "Muffin Tins", "Loaf Pans"}},
                                   {"Cutlery", {"Chef Knives", "Knife Blocks", "Kitchen Shears"}}}},
            {4000, "Beauty", "", {{"Skincare", {"Cleansers", "Moisturizers", "Serums"}},
                                  {"Makeup", {"Lip Color", "Mascara", "Foundation"}},
                                  {"Hair Care", {"Shampoo", "Styling", "Hair Tools"}}}},
            {5000, "Fashion", "", {{"Tops", {"Tees", "Blouses", "Sweaters"}},
                                   {"Bottoms", {"Jeans", "Skirts", "Leggings"}},
                                   {"Shoes", {"Flats", "Boots", "Sneakers"}}}},
            {6000, "Health & Fitness", "HF", {{"Fitness Gear", {"Yoga Mats", "Hand Weights", "Resistance Bands"}},
                                              {"Vitamins & Supplements", {"Multivitamins", "Protein", "Probiotics"}},
                                              {"Personal Care", {"Massagers", "Scales", "Thermometers"}}}},
        };
        for (const auto& d : tree) {
            // A department's link is its code when it has one and otherwise "id:" with the number.
            // The node is filled locally and stored in the map after its children are known.
            Node dept{d.id, d.name, *d.code ? d.code : "id:" + std::to_string(d.id), 0, {}};
            int ci = 0;
            for (const auto& [catName, subs] : d.categories) {
                // Ids grow from the parent's: department 1000, category 1100, subcategory 1110.
                // The scheme holds for up to nine children per node; a tenth subcategory would
                // take the id of the next category.
                int catId = d.id + 100 * (++ci);
                std::string catLink = "id:" + std::to_string(catId);
                // Gives one category a letter code as its link, so that links without a number
                // occur below the department level too.
                if (std::string(catName) == "Vitamins & Supplements") catLink = "HF0035";
                Node cat{catId, catName, catLink, d.id, {}};
                int si = 0;
                for (const char* sub : subs) {
                    int subId = catId + 10 * (++si);
                    nodes_[subId] = Node{subId, sub, "id:" + std::to_string(subId), catId, {}};
                    cat.children.push_back(subId);
                }
                nodes_[catId] = cat;
                dept.children.push_back(catId);
            }
            nodes_[d.id] = dept;
            departments_.push_back(d.id);
        }

        static const char* adjectives[] = {"Classic", "Everyday", "Signature", "Heritage", "Modern", "Essential",
                                           "Luxe", "Weekend", "Studio", "Garden", "Coastal", "Harbor"};
        static const char* materials[] = {"Sterling", "Cotton", "Stoneware", "Bamboo", "Copper", "Linen",
                                          "Velvet", "Cedar", "Ceramic", "Satin", "Walnut", "Glass"};
        static const char* taglines[] = {"A shopper favorite", "New this season", "Limited quantities",
                                         "Exclusive to KVT", "Made to last", "Gift ready"};
        static const char* flags[] = {"todays-special", "sold-out", "pre-sale", "clearance"};
        // A fixed seed; another value would give a different set of names, prices and flags.
        Rng rng{0x4B5654};
        int number = 100000;
        int leafIndex = 0;
        for (int dept : departments_) {
            for (int cat : nodes_.at(dept).children) {
                for (int leaf : nodes_.at(cat).children) {
                    const std::string& leafName = nodes_.at(leaf).name;
                    std::string noun = leafName;
                    // Dropping the final "s" turns "Bands" into "Band", but would leave "Chef
                    // Knive", hence the special case. A name without a final "s", such as
                    // "Shelving", stays as it is.
                    if (noun == "Chef Knives") noun = "Chef Knife";
                    else if (noun.size() > 1 && noun.back() == 's') noun.pop_back();
                    // Spreads the sizes of the leaves between 14 and 24 without using the
                    // generator: the first three leaves get 14, 21 and 17 products. The 54 leaves
                    // come to 1027 products.
                    int n = 14 + (leafIndex++ * 7) % 11;
                    for (int i = 0; i < n; ++i) {
                        Product p;
                        p.number = ++number;
                        p.id = "K" + std::to_string(p.number);
                        // Drawn one at a time: two draws in one expression come out in
                        // an order each compiler picks.
                        const char* material = materials[rng.below(12)];
                        const char* adjective = adjectives[rng.below(12)];
                        p.name = std::string(adjective) + " " + material + " " + noun;
                        p.slug = slugOf(p.name);
                        // "New this season" is more than text: makeCollections picks the new
                        // arrivals by it.
                        p.tagLine = taglines[rng.below(6)];
                        p.leaf = leaf;
                        p.brand = rng.below(static_cast<int>(brands().size()));
                        // Prices run from 595 to 29495 cents and end in 95.
                        p.priceCents = (5 + rng.below(290)) * 100 + 95;
                        // About a third of the products are reduced. The former price is 205 to
                        // 4105 cents higher and ends in 00: 595 plus 205 is 800. The second draw
                        // happens only for these products, so the number of draws per product
                        // varies.
                        if (rng.below(3) == 0) p.wasCents = p.priceCents + (2 + rng.below(40)) * 100 + 5;
                        p.rating = 3.0 + rng.below(21) / 10.0;
                        p.ratingCount = rng.below(900);
                        p.sold = rng.below(10000);
                        if (rng.below(9) == 0) p.flag = flags[rng.below(4)];
                        // Only numbers divisible by 3 have videos, between one and three of them.
                        p.videos = p.number % 3 == 0 ? 1 + rng.below(3) : 0;
                        p.moreColors = rng.below(4) == 0;
                        products_.push_back(p);
                    }
                }
            }
        }
        // Has to run before makeCollections, which reads the ratings, tag lines and former prices
        // changed here. The other way round, the cleared tag line of product 65 could still count
        // it among the new arrivals.
        showcaseCases();
        makeCollections();
    }

    // Pendants that show the cases the product cards tell apart: one price, a
    // sale, no rating, a long name, no tag line.
    void showcaseCases() {
        // The positions rest on the sizes of the leaves: Rings fill indices 0 to 51 and Pendants
        // 52 to 75, so 61 to 65 are pendants. The spotlight and host-picks collections take 60 to
        // 65, so a change to the tree or the sizes calls for new positions in both places.
        Product& onePrice = products_[61];
        onePrice.priceCents = 2495, onePrice.wasCents = 0, onePrice.rating = 4.7, onePrice.ratingCount = 12;
        Product& sale = products_[62];
        sale.priceCents = 1995, sale.wasCents = 3995, sale.rating = 0.9, sale.ratingCount = 3;
        Product& unrated = products_[63];
        unrated.priceCents = 2000, unrated.wasCents = 0, unrated.rating = 0, unrated.ratingCount = 0;
        Product& longName = products_[64];
        longName.name = "Heritage Sterling Pendant Necklace with Adjustable Twenty-Inch Chain and Matching Drop Earrings";
        // The slug goes into the product link, so it has to follow the new name.
        longName.slug = slugOf(longName.name);
        products_[65].tagLine.clear();
    }

    void makeCollections() {
        // Takes n indices at even steps and stops early at the end of the product list: start 0,
        // step 41 and 20 items reach index 779.
        auto every = [&](std::size_t start, std::size_t step, std::size_t n) {
            std::vector<std::size_t> out;
            for (std::size_t i = start; out.size() < n && i < products_.size(); i += step) out.push_back(i);
            return out;
        };
        // The products that pass, taking each department's next in turn.
        auto mixed = [&](auto keep) {
            // One list of indices per department, each in catalogue order. Taking turns keeps the
            // first department from filling the start of a strip.
            std::vector<std::vector<std::size_t>> byDepartment(departments_.size());
            for (std::size_t i = 0; i < products_.size(); ++i)
                for (std::size_t d = 0; d < departments_.size(); ++d)
                    if (keep(products_[i]) && under(products_[i].leaf, departments_[d])) byDepartment[d].push_back(i);
            std::vector<std::size_t> out;
            // Round k takes the k-th product of each department that still has one, and a round
            // that adds nothing ends the loop. Lists (a, b, c) and (x) give a, x, b, c.
            for (std::size_t k = 0;; ++k) {
                bool any = false;
                for (const auto& list : byDepartment)
                    if (k < list.size()) out.push_back(list[k]), any = true;
                if (!any) return out;
            }
        };
        // Gathers the indices of one department and keeps every step-th one. Kitchen has 170
        // products, so a step of 7 leaves 25, enough for its strip of 20.
        auto inDepartment = [&](int dept, std::size_t step) {
            std::vector<std::size_t> out, all;
            for (std::size_t i = 0; i < products_.size(); ++i)
                if (under(products_[i].leaf, dept)) all.push_back(i);
            for (std::size_t k = 0; k < all.size(); k += step) out.push_back(all[k]);
            return out;
        };
        // Indices are sorted instead of products, because the product vector must keep its order.
        std::vector<std::size_t> rated(products_.size());
        for (std::size_t i = 0; i < rated.size(); ++i) rated[i] = i;
        std::stable_sort(rated.begin(), rated.end(), [&](std::size_t a, std::size_t b) {
            const Product &x = products_[a], &y = products_[b];
            // Equal ratings are decided by the number of ratings, and the stable sort leaves what
            // is still equal in catalogue order.
            return x.rating != y.rating ? x.rating > y.rating : x.ratingCount > y.ratingCount;
        });
        // Relies on there being at least 60 products; with fewer, resize would fill up with index
        // 0.
        rated.resize(60);
        std::vector<std::size_t> all = every(0, 1, products_.size());
        // Spotlight stands first and so is the fallback of collection(). homePage and the menus
        // ask for these slugs by name, so renaming one means changing it there too.
        collections_ = {
            {"spotlight", "Spotlight", every(60, 1, 6)},
            {"host-picks", "Host Picks", every(60, 1, 6)},
            {"todays-picks", "Today's Picks", every(0, 41, 20)},
            {"new-arrivals", "New Arrivals", mixed([](const Product& p) { return p.tagLine == "New this season"; })},
            {"top-rated", "Top Rated", rated},
            {"deals-of-the-day", "Deals of the Day", mixed([](const Product& p) { return p.wasCents > 0; })},
            {"fresh-finds", "Fresh Finds", every(11, 47, 12)},
            {"shopper-favorites", "Shopper Favorites", every(17, 43, 12)},
            {"gift-ideas", "Gift Ideas", every(23, 31, 12)},
            {"kitchen-essentials", "Kitchen Essentials", inDepartment(3000, 7)},
            {"beauty-must-haves", "Beauty Must-Haves", inDepartment(4000, 7)},
            {"all", "All Products", all},
        };
    }

    // The form that collectionFor takes apart again: scope 1000 gives "new-arrivals-1000", and 0
    // gives the list of the whole shop.
    static std::string newArrivalsLink(int scope) {
        return scope ? "new-arrivals-" + std::to_string(scope) : "new-arrivals";
    }

    // Climbs from the leaf to the root and counts a node as lying under itself: for 1110 it visits
    // 1110, 1100 and 1000. A node of 0 matches nothing, which is why callers test for category 0
    // themselves.
    bool under(int leaf, int node) const {
        for (int at = leaf; at != 0; at = nodes_.at(at).parent)
            if (at == node) return true;
        return false;
    }

    // Scans the whole catalogue on each call and ignores filters, so the number is that of the
    // unfiltered page.
    int count(int node) const {
        int n = 0;
        for (const auto& p : products_) n += under(p.leaf, node);
        return n;
    }

    // Within a group one match is enough, but each group that has entries must match: brands 9101
    // and 9102 with price 9201 keep the products of either brand that cost under $25. The category
    // is left to the caller.
    bool passes(const Product& p, const Narrowing& n) const {
        if (!n.brands.empty() &&
            std::find(n.brands.begin(), n.brands.end(), 9101 + p.brand) == n.brands.end())
            return false;
        if (!n.prices.empty()) {
            bool any = false;
            // The lower end of a band belongs to it and the upper end does not, the same rule
            // filtersFor counts by.
            for (const auto& band : priceBands())
                if (std::find(n.prices.begin(), n.prices.end(), band.id) != n.prices.end() &&
                    p.priceCents >= band.from && p.priceCents < band.to)
                    any = true;
            if (!any) return false;
        }
        if (!n.colors.empty() &&
            std::find(n.colors.begin(), n.colors.end(), colorOf(p).id) == n.colors.end())
            return false;
        return true;
    }

    // Walks the products in catalogue order, so the result needs no sorting for the default order.
    std::vector<const Product*> select(const Narrowing& n) const {
        std::vector<const Product*> out;
        for (const auto& p : products_)
            if ((n.category == 0 || under(p.leaf, n.category)) && passes(p, n)) out.push_back(&p);
        return out;
    }

    // Splits the term into words and keeps the products in which each word starts some word of the
    // text, in whatever order: "silver ring" becomes "sterling" and "ring".
    std::vector<const Product*> matching(const std::string& term, const std::string& store) const {
        std::vector<std::string> words;
        std::string word;
        // The added space ends the last word, which would otherwise never be pushed.
        for (char c : lower(term) + " ") {
            if (std::isalnum(static_cast<unsigned char>(c))) word += c;
            else if (!word.empty()) words.push_back(word), word.clear();
        }
        // Synonyms are swapped in after splitting, so they apply to whole words only.
        for (auto& w : words)
            if (auto other = searchSynonym(w)) w = other;
        Narrowing n = filterValues(store);
        std::vector<const Product*> out;
        // A term without letters or digits finds nothing; without this return, no word could fail
        // and the whole catalogue would match.
        if (words.empty()) return out;
        for (const auto& p : products_) {
            // The names of the leaf and its ancestors are added because product names use the
            // singular: "bands" is found through the subcategory "Bands", not through "Band".
            std::string text = lower(p.name + " " + p.tagLine + " " + brands()[p.brand]);
            for (int at = p.leaf; at != 0; at = nodes_.at(at).parent) text += " " + lower(nodes_.at(at).name);
            bool all = true;
            for (const auto& w : words) all = all && startsAWord(text, w);
            if (all && passes(p, n) && (n.category == 0 || under(p.leaf, n.category))) out.push_back(&p);
        }
        return out;
    }

    // Works on its own copy, and the default order is the order it was given: best sellers stay
    // ranked by sales and Top Rated by rating. The sorts are stable, so ties keep that order as
    // well.
    static std::vector<const Product*> sorted(std::vector<const Product*> list, const std::string& sort) {
        auto by = [&](auto key) {
            std::stable_sort(list.begin(), list.end(), [&](const Product* a, const Product* b) { return key(a, b); });
        };
        if (sort == "priceLowtoHigh") by([](auto a, auto b) { return a->priceCents < b->priceCents; });
        else if (sort == "priceHighToLow") by([](auto a, auto b) { return a->priceCents > b->priceCents; });
        else if (sort == "rating_sort") by([](auto a, auto b) { return a->rating > b->rating; });
        else if (sort == "best_sellers") by([](auto a, auto b) { return a->sold > b->sold; });
        else if (sort == "new_arrivals") by([](auto a, auto b) { return a->number > b->number; });
        return list; // "default_Sort" and anything else: catalogue order
    }

    // Builds the path from the department down: 1110 gives 1000, 1100 and 1110, with the ids as
    // strings. Node 0 gives an empty array.
    json chain(int node) const {
        std::vector<int> path;
        // The walk goes upward, so each step is put in front of the ones before it.
        for (int at = node; at != 0; at = nodes_.at(at).parent) path.insert(path.begin(), at);
        json out = json::array();
        for (int id : path) out.push_back({{"Id", std::to_string(id)}, {"Name", nodes_.at(id).name}});
        return out;
    }

    // The common frame of a page. Callers push into Cells, which is why it starts as an empty
    // array, and an empty preview date is sent as null.
    static json layoutShell(const std::string& name, const std::string& id, const std::string& previewDate) {
        return json{{"PreviewDate", previewDate.empty() ? json(nullptr) : json(previewDate)},
                    {"TaxonomyName", name},
                    {"BriefNumber", 0},
                    {"ApplicationId", "tablet"},
                    {"GridWidth", 4},
                    {"PageTheme", "#00a3e0"},
                    {"Id", id},
                    {"Cells", json::array()}};
    }

    // One page out of a list, with the values that ask for the next one.
    struct Page {
        // Starts as an array so that an empty page is sent as [] and not as null.
        json products = json::array();
        long nextSkip = 0, nextTake = 0;
    };
    // With 250 products, skip 100 and take 100, the page holds products 100 to 199, nextSkip is
    // 200 and nextTake is the remaining 50. A nextTake of 0 marks the last page.
    Page pageOf(const std::vector<const Product*>& list, long skip, long take) const {
        Page page;
        long total = static_cast<long>(list.size());
        skip = std::max(0L, skip);
        // Limits a page to 200 products whatever was asked for, and turns a negative take into an
        // empty page.
        take = std::clamp(take, 0L, 200L);
        long end = std::min(total, skip + take);
        for (long i = skip; i < end; ++i) page.products.push_back(card(*list[static_cast<std::size_t>(i)]));
        // When skip lies past the end, end is smaller than skip; keeping the larger one stops the
        // position from moving back.
        page.nextSkip = std::max(end, skip);
        page.nextTake = std::min(take, total - page.nextSkip);
        // The remainder is negative when skip lies past the end, and that must not reach the
        // client as a size.
        if (page.nextTake < 0) page.nextTake = 0;
        return page;
    }

    // The list is already narrowed, so brand, price and colour counts show what is left after the
    // filters. The n argument serves only to mark the chosen values and to name the category.
    json filtersFor(const std::vector<const Product*>& list, const Narrowing& n) const {
        json filters = json::array();
        // A department without sub-departments still names its chain in the panel.
        if (n.category != 0) {
            json items = json::array();
            // These counts cover the whole child node and ignore the chosen filters. A leaf has no
            // children, so its group is sent with no items.
            for (int child : nodes_.at(n.category).children)
                items.push_back({{"Refinement", std::to_string(child)}, {"Name", nodes_.at(child).name},
                                 {"Selected", false}, {"ProductCount", count(child)}, {"Id", std::to_string(child)},
                                 {"Image", nullptr}});
            filters.push_back({{"FilterItems", items}, {"FilterType", "Category"}, {"FilterName", "Departments"},
                               {"Position", 1}});
        }
        json brandItems = json::array();
        for (std::size_t b = 0; b < brands().size(); ++b) {
            int id = 9101 + static_cast<int>(b), n2 = 0;
            for (const auto* p : list) n2 += p->brand == static_cast<int>(b);
            bool selected = std::find(n.brands.begin(), n.brands.end(), id) != n.brands.end();
            // A brand that has no products left is dropped unless it was chosen; a chosen one
            // stays listed so that it can be switched off again. Colours follow the same rule.
            if (n2 || selected)
                brandItems.push_back({{"Refinement", std::to_string(id)}, {"Name", brands()[b]}, {"Selected", selected},
                                      {"ProductCount", n2}, {"Id", std::to_string(id)}, {"Image", nullptr}});
        }
        filters.push_back({{"FilterItems", brandItems}, {"FilterType", "Attribute"}, {"FilterName", "Brand"},
                           {"Position", 2}});
        json priceItems = json::array();
        for (const auto& band : priceBands()) {
            int n2 = 0;
            for (const auto* p : list) n2 += p->priceCents >= band.from && p->priceCents < band.to;
            bool selected = std::find(n.prices.begin(), n.prices.end(), band.id) != n.prices.end();
            // Price bands are listed even with a count of 0, so this group has the same four
            // entries each time.
            priceItems.push_back({{"Refinement", std::to_string(band.id)}, {"Name", band.name}, {"Selected", selected},
                                  {"ProductCount", n2}, {"Id", std::to_string(band.id)}, {"Image", nullptr}});
        }
        filters.push_back({{"FilterItems", priceItems}, {"FilterType", "Attribute"}, {"FilterName", "Price"},
                           {"Position", 3}});
        // Each colour that is listed carries its own swatch, encoded anew for each answer.
        json colorItems = json::array();
        for (const auto& color : colors()) {
            int n2 = 0;
            for (const auto* p : list) n2 += colorOf(*p).id == color.id;
            bool selected = std::find(n.colors.begin(), n.colors.end(), color.id) != n.colors.end();
            if (n2 || selected)
                colorItems.push_back({{"Refinement", std::to_string(color.id)}, {"Name", color.name},
                                      {"Selected", selected}, {"ProductCount", n2}, {"Id", std::to_string(color.id)},
                                      {"Image", swatch(color)}});
        }
        filters.push_back({{"FilterItems", colorItems}, {"FilterType", "Attribute"}, {"FilterName", "Color"},
                           {"Position", 4}});
        return filters;
    }

    // The total and the filters come from the full list; only the products are cut to the page.
    // The sort is repeated in the answer as it was given, known or not.
    json gridCell(const std::vector<const Product*>& list, long skip, long take, const std::string& sort,
                  const Narrowing& n, const json& categoryChain) const {
        Page page = pageOf(list, skip, take);
        json widget = {{"Type", "Grid"},
                       {"Name", "grid"},
                       {"NextTake", page.nextTake},
                       {"NextSkip", page.nextSkip},
                       {"Sort", sort},
                       {"TotalProductCount", list.size()},
                       {"Filters", filtersFor(list, n)},
                       {"CategoryChain", categoryChain},
                       {"Products", page.products}};
        return json{{"Height", 10}, {"Width", 4}, {"Label", nullptr}, {"Type", "Grid"}, {"Name", "grid"},
                    {"Widget", widget}};
    }

    // The form for later pages: it has the same paging values as a grid cell but no filters and no
    // category chain, and the list sits in a Products object that holds a Products array.
    json listAnswer(const std::vector<const Product*>& list, long skip, long take, const std::string& sort) const {
        Page page = pageOf(list, skip, take);
        return json{{"Products", {{"Type", "ProductList"},
                                  {"TotalProductCount", list.size()},
                                  {"Sort", sort},
                                  {"NextSkip", page.nextSkip},
                                  {"NextTake", page.nextTake},
                                  {"Products", page.products}}}};
    }

    // A strip whose header and "Shop All >" open the page shopAllId names.
    json carousel(const std::string& type, const std::string& title, const std::string& shopAllId,
                  const std::vector<const Product*>& list, double width, double height) const {
        // The whole list is rendered without paging, so callers limit its length first. ShopAll
        // joins the slug of the title and the page id: "Today's Picks" gives
        // "/c/today-s-picks/todays-picks".
        json products = json::array();
        for (const auto* p : list) products.push_back(card(*p));
        return json{{"Height", height}, {"Width", width}, {"Size", "carousel"}, {"IsFluid", true}, {"Label", nullptr},
                    {"Type", "Widget"}, {"Name", slugOf(title)},
                    {"Widget", {{"Type", type}, {"Name", slugOf(title)}, {"Title", title},
                                {"ShopAll", "/c/" + slugOf(title) + "/" + shopAllId}, {"Products", products}}}};
    }

    // The browse box of the whole shop (scope 0) or of a department: its
    // featured and price links open that scope's products.
    json breadBox(const std::string& title, const std::vector<int>& ids, int scope) const {
        // The ids are departments when the scope is 0 and the categories of one department
        // otherwise. The two kinds get different types, Content for a root and Grid for the rest.
        json departments = json::array(), featured = json::array(), shopBy = json::array(), groups = json::array();
        for (int id : ids)
            departments.push_back({{"Name", nodes_.at(id).name}, {"Type", nodes_.at(id).parent == 0 ? "Content" : "Grid"},
                                   {"Link", nodes_.at(id).link}, {"ProductCount", count(id)}});
        Narrowing inScope;
        // Scope 0 leaves the category open, so one code path counts for the shop and for a
        // department.
        inScope.category = scope;
        featured.push_back({{"Name", "New Arrivals"}, {"Type", "Grid"}, {"Link", newArrivalsLink(scope)},
                            {"ProductCount", collected(collection("new-arrivals"), inScope).size()}});
        for (const auto& band : priceBands()) {
            // A fresh copy per band, so each link is counted with its own band alone. The link is
            // "1000-9201" for a department, which narrowingFor reads, and "all-9201" for the shop,
            // which collectionFor reads.
            Narrowing n = inScope;
            n.prices = {band.id};
            shopBy.push_back({{"Name", band.name}, {"Type", "Grid"},
                              {"Link", (scope ? std::to_string(scope) : std::string("all")) + "-" + std::to_string(band.id)},
                              {"ProductCount", collected(collection("all"), n).size()}});
        }
        json links = json::array();
        for (std::size_t b = 0; b < 4; ++b) links.push_back({{"Name", brands()[b]}, {"Link", std::to_string(9101 + b)}});
        groups.push_back({{"Links", links}, {"GroupName", "Top Brands"}});
        return json{{"Height", 2}, {"Width", 1}, {"Size", "1x2"}, {"IsFluid", false}, {"Label", nullptr},
                    {"Type", "Widget"}, {"Name", "browse"},
                    {"Widget", {{"Type", "BreadBox"}, {"Name", "browse-box"}, {"Title", title},
                                {"ShopAll", scope ? "/c/" + slugOf(nodes_.at(scope).name) + "/" + nodes_.at(scope).link : "/c/all/all"},
                                {"FeaturedLinks", featured},
                                {"Departments", departments}, {"BrandGroups", groups}, {"ShopByLinks", shopBy}}}};
    }

    json homePage(const std::string& previewDate) const {
        json layout = layoutShell("Home", "Home", previewDate);
        // A reference into layout; the layout is copied into the answer at the end, after the last
        // cell is in.
        auto& cells = layout["Cells"];
        // The layout is four columns wide: the hero takes three and the browse box after it takes
        // the fourth, both two rows high.
        cells.push_back({{"Height", 2}, {"Width", 3}, {"Size", "hero"}, {"IsFluid", false}, {"Label", "Hero"},
                         {"Type", "Widget"}, {"Name", "hero"},
                         {"Widget", {{"Type", "BlankHtml"}, {"Name", "hero"},
                                     {"Link", {{"Uri", "{apiBase}/content/browse/home-hero"}, {"Type", "Html"}}}}}});
        cells.push_back(breadBox("Shop by Department", departments_, 0));
        cells.push_back(showcase("ProductCardCarouselRating", "spotlight", 4, 1));
        // Each strip opens the grid of its own collection.
        auto strip = [&](const std::string& type, const std::string& slug, std::size_t n, double width, double height) {
            return carousel(type, collection(slug).title, slug, firstOf(slug, n), width, height);
        };
        cells.push_back(strip("ProductCardCarouselPrice", "todays-picks", 20, 4, 1));
        cells.push_back(strip("ProductCardCarouselTagLine", "new-arrivals", 20, 4, 1));
        cells.push_back(strip("ProductCardCarouselRating", "top-rated", 20, 4, 1));
        // Four strips of width 1 in a row, which together fill the four columns.
        cells.push_back(strip("ProductCardCarouselPriceVert", "deals-of-the-day", 12, 1, 3));
        cells.push_back(strip("ProductCardCarouselPriceVert", "fresh-finds", 12, 1, 3));
        cells.push_back(strip("ProductCardCarouselRatingVert", "shopper-favorites", 12, 1, 3));
        cells.push_back(strip("ProductCardCarouselTagLineVert", "gift-ideas", 12, 1, 3));
        cells.push_back(strip("ProductCardCarouselPrice", "kitchen-essentials", 20, 4, 1));
        cells.push_back(strip("ProductCardCarouselTagLine", "beauty-must-haves", 20, 4, 1));
        cells.push_back({{"Height", 1}, {"Width", 4}, {"Size", "strip"}, {"IsFluid", true}, {"Label", nullptr},
                         {"Type", "Widget"}, {"Name", "promo"},
                         {"Widget", {{"Type", "BlankHtml"}, {"Name", "promo-strip"},
                                     {"Link", {{"Uri", "{apiBase}/content/browse/home-strip"}, {"Type", "Html"}}}}}});
        cells.push_back(showcase("ProductCardCarouselTagLineVert", "host-picks", 1, 3));
        // A widget kind the app does not know: an empty tile.
        cells.push_back({{"Height", 1}, {"Width", 1}, {"Size", "1x1"}, {"IsFluid", false}, {"Label", nullptr},
                         {"Type", "Widget"}, {"Name", "countdown"},
                         {"Widget", {{"Type", "CountdownClock"}, {"Name", "countdown"}, {"Title", "Ends Tonight"}}}});
        return json{{"Layout", layout}, {"CategoryChain", json::array()}};
    }

    // A strip whose cards show the price, rating and tag-line cases the
    // widgets tell apart (one price, a sale price, no rating, a long name, no
    // tag line): products of the catalogue made that way, so that their grid
    // and product pages say the same.
    json showcase(const std::string& type, const std::string& slug, double width, double height) const {
        // Six matches the size of the spotlight and host-picks collections, so they are shown
        // whole.
        return carousel(type, collection(slug).title, slug, firstOf(slug, 6), width, height);
    }

    json storefront(const Node& dept, const std::string& previewDate) const {
        json layout = layoutShell(dept.name, "Storefront", previewDate);
        auto& cells = layout["Cells"];
        // The box has width 1 and the strips after it width 3, which together make up the four
        // columns.
        cells.push_back(breadBox("Shop " + dept.name, dept.children, dept.id));
        for (int cat : dept.children) {
            std::vector<const Product*> list;
            // Takes the first twelve products of the category. A subcategory has at least 14, so
            // they come from the category's first subcategory.
            for (const auto& p : products_)
                if (under(p.leaf, cat) && list.size() < 12) list.push_back(&p);
            cells.push_back(carousel("ProductCardCarouselPrice", nodes_.at(cat).name, "id:" + std::to_string(cat), list, 3, 1));
        }
        return json{{"Layout", layout}, {"CategoryChain", chain(dept.id)}};
    }

    // One menu entry. SubMenu stays empty even for nodes with children, because navigation
    // delivers them when the entry's link is asked for.
    json subMenu(const Node& node) const {
        json children = json::array();
        return json{{"SubMenu", children},
                    {"Type", node.children.empty() ? "Grid" : (node.parent == 0 ? "Content" : "Grid")},
                    {"CmTag", "Menu-_-" + nodes_.at(node.parent ? node.parent : node.id).name + "-_-" + node.name},
                    {"Name", node.name},
                    {"Link", node.link},
                    {"WapLink", "c/" + slugOf(node.name) + "/" + std::to_string(node.id)},
                    {"Scheme", "https"},
                    {"ProductCount", count(node.id)}};
    }

    // The department entries come from the tree; the other tabs are fixed lists whose types tell
    // the client what kind of screen to open.
    json navigationRoot() const {
        json shop = json::array();
        for (int d : departments_) {
            json entry = subMenu(nodes_.at(d));
            entry["Type"] = "Content";
            shop.push_back(entry);
        }
        // Builds a tab of the root menu. It takes sub by value so that the list can be moved into
        // the result.
        auto top = [](const std::string& name, const std::string& type, const std::string& link, json sub) {
            return json{{"ImageUrl", nullptr}, {"SubMenu", std::move(sub)}, {"Name", name}, {"Type", type},
                        {"Link", link}, {"Scheme", "https"}, {"DisplayType", "Menu"}};
        };
        // Builds a fixed entry inside a tab. It leads to no product grid, so its count is 0.
        auto row = [](const std::string& name, const std::string& type, const std::string& link,
                      const std::string& wap) {
            return json{{"SubMenu", json::array()}, {"Type", type}, {"CmTag", "Menu-_-" + name}, {"Name", name},
                        {"Link", link}, {"WapLink", wap}, {"Scheme", "https"}, {"ProductCount", 0}};
        };
        json menu = json::array();
        menu.push_back(top("SHOP", "Header", "", shop));
        // The link "recentlyonair" is the term that productList answers with its own list.
        menu.push_back(top("WATCH", "Header", "",
                           json::array({row("KVT Live", "Watch", "KVT", "watch/kvt"), row("KVT2 Live", "Watch", "KVT2", "watch/kvt2"),
                                        row("Program Guide", "ProgramGuide", "ProgramGuide", "tv/program-guide"),
                                        row("Recently On Air", "ROAList", "recentlyonair", "tv/recently-on-air")})));
        menu.push_back(top("ARCADE", "WebView", "arcade", json::array({row("Play & Win", "WebView", "arcade", "arcade")})));
        menu.push_back(top("COMMUNITY", "Header", "",
                           json::array({row("Reviews", "WebView", "community/reviews", "community/reviews"),
                                        row("Forums", "WebView", "community/forums", "community/forums")})));
        menu.push_back(top("BLOGS", "Header", "",
                           json::array({row("Style Notes", "Article", "style-notes", "blogs/style-notes"),
                                        row("In the Kitchen", "Article", "in-the-kitchen", "blogs/in-the-kitchen")})));
        menu.push_back(top("HELP", "Header", "",
                           json::array({row("Customer Service", "WebView", "help", "help"),
                                        row("Shipping", "WebView", "help/shipping", "help/shipping"),
                                        row("Returns", "WebView", "help/returns", "help/returns")})));
        menu.push_back(top("Account", "Header", "",
                           json::array({row("Order Status", "WebView", "account/orders", "account/orders"),
                                        row("My Alerts", "WebView", "account/alerts", "account/alerts"),
                                        row("Favorites", "WebView", "account/favorites", "account/favorites"),
                                        row("Change Email", "WebView", "account/change-email", "account/change-email"),
                                        row("Change Password", "WebView", "account/change-password",
                                            "account/change-password"),
                                        row("Address Book", "WebView", "account/address-book", "account/address-book"),
                                        row("Inbox", "Native", "Inbox", "Inbox"),
                                        row("Settings", "WebView", "account/settings", "account/settings")})));
        // A header link of the shop menu: the tablet drops this link type from the tabs' lists.
        json reminders = top("My Show Reminders", "ManageShowReminders", "ManageShowReminders", json::array());
        // Overwrites the "Menu" that top has set.
        reminders["DisplayType"] = "HeaderLink";
        menu.push_back(reminders);
        return json{{"Menu", menu}, {"PellixMenu", json::array()}};
    }

    // The whole term has to match, so "help" redirects but "help desk" is searched. Fixed words
    // are tried first, then node names, then product ids, and nullopt means an ordinary search.
    std::optional<json> redirectFor(const std::string& term) const {
        std::string t = lower(term);
        auto widget = [](const std::string& type, const std::string& key, const std::string& url, int id) {
            return json{{"Type", "SearchRedirect"}, {"RedirectUrl", url}, {"RedirectId", id}, {"RedirectKey", key},
                        {"RedirectType", type}};
        };
        if (t == "home") return widget("Homepage", "home", "{apiBase}/", 0);
        if (t == "program guide" || t == "guide") return widget("KvtProgramGuide", "guide", "{apiBase}/tv/program-guide", 0);
        if (t == "my account" || t == "account") return widget("MyAccount", "account", "{apiBase}/account", 0);
        // Sent with an empty address, so the client has to go by the type and the key.
        if (t == "todays special" || t == "today's special") return widget("TodaysSpecial", "todays-special", "", 0);
        if (t == "help" || t == "customer service") return widget("Unknown", "", "{apiBase}/content/about-kvt", 0);
        if (t == "outfit" || t == "ensemble") return widget("Ensemble", "7001", "{apiBase}/ensembles/7001", 7001);
        // Compares names and not ids or links: "rings" leads to "id:1100", but typing "1100" does
        // not.
        for (const auto& [id, node] : nodes_)
            if (lower(node.name) == t)
                return widget("Taxonomy", "id:" + std::to_string(id), "{apiBase}/c/" + slugOf(node.name) + "/id:" + std::to_string(id), id);
        // Lets a shopper type an item number, with or without the "K", and land on the product
        // page.
        if (const Product* p = productById(term))
            return widget("Product", p->id, "{apiBase}/products/" + p->slug + "/" + p->id, p->number);
        return std::nullopt;
    }
};

} // namespace sampleserver::catalogue
