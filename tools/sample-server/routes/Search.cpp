// Search on the API server: the first page of a search (a grid, a grid
// without results, or a redirect of each kind the app follows), its next
// pages, the type-ahead suggestions, and the browse server's older
// suggestion feed. Grids come from the catalogue (SampleServer/Catalogue.h);
// a few terms have answers of their own:
//
//   "gift guide"    an "Article" redirect to /Article/slug/gift-guide
//   "shop jewelry"  a "Content" redirect to the Jewelry storefront (ID.1000)
//   "gift card"     a redirect of a kind the app does not follow ("GiftCard")
//   "discontinued"  a grid without products or banner
//   "nothing"       an answer with nothing in it ({})
//
// Values are read from the raw request target (SampleServer/RawTarget.h), so
// an encoded "/" or "?" stays inside the term.

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <set>

#include "SampleServer/Catalogue.h"
#include "SampleServer/RawTarget.h"
#include "SampleServer/Routes.h"

using nlohmann::json;
using sampleserver::Exchange;
using sampleserver::Site;
using sampleserver::catalogue::Catalogue;
using sampleserver::catalogue::lower;

namespace {

// What shoppers search for most, offered as term suggestions.
const std::vector<std::string>& popularSearches() {
    static const std::vector<std::string> terms = {
        "Silver Rings",  "Silver Hoops",  "Silk Blouses", "Sterling Pendants", "Cotton Sheets",
        "Copper Skillets", "Ceramic Vases", "Linen Quilts", "Velvet Pillows",  "Bamboo Baskets",
        "Gift Guide",    "Shop Jewelry",  "Gift Card",    "Todays Special",    "Program Guide"};
    return terms;
}

// The one raw segment after the prefix (a trailing "/" and the given suffix
// allowed), decoded; nothing when the path holds more.
std::optional<std::string> termAfter(const Exchange& ex, const std::string& prefix, const std::string& suffix = "") {
    std::string path = ex.request.target.substr(0, ex.request.target.find('?'));
    if (path.rfind(prefix, 0) != 0) return std::nullopt;
    std::string raw = path.substr(prefix.size());
    if (!suffix.empty()) {
        if (raw.size() < suffix.size() || raw.compare(raw.size() - suffix.size(), suffix.size(), suffix) != 0)
            return std::nullopt;
        raw.resize(raw.size() - suffix.size());
    } else if (!raw.empty() && raw.back() == '/') {
        raw.pop_back();
    }
    if (raw.find('/') != std::string::npos) return std::nullopt;
    return sampleserver::rawtarget::decoded(raw);
}

std::string textParam(const std::map<std::string, std::string>& q, const std::string& key, const std::string& fallback) {
    auto it = q.find(key);
    return it == q.end() || it->second.empty() ? fallback : it->second;
}

long numberParam(const std::map<std::string, std::string>& q, const std::string& key, long fallback) {
    auto it = q.find(key);
    if (it == q.end() || it->second.empty()) return fallback;
    return std::clamp(std::strtol(it->second.c_str(), nullptr, 10), 0L, 1000L);
}

json redirectAnswer(const std::string& type, const std::string& key, const std::string& url) {
    json widget = {{"Type", "SearchRedirect"}, {"RedirectUrl", url}, {"RedirectId", 0}, {"RedirectKey", key},
                   {"RedirectType", type}};
    json layout = {{"Id", "SearchResults"}, {"Name", "Search"}, {"TaxonomyName", "Search"}, {"GridWidth", 4},
                   {"Cells", json::array({{{"Height", 1}, {"Width", 1}, {"Type", "Redirect"}, {"Name", "redirect"},
                                           {"Widget", widget}}})}};
    return json{{"Layout", layout}, {"CategoryChain", json::array()}};
}

// The terms with answers of their own; nothing for the others.
std::optional<json> ownAnswer(const std::string& term) {
    const std::string t = lower(term);
    if (t == "gift guide") return redirectAnswer("Article", "gift-guide", "{apiBase}/Article/slug/gift-guide");
    if (t == "shop jewelry") return redirectAnswer("Content", "1000", "{apiBase}/c/jewelry/id:1000");
    if (t == "gift card") return redirectAnswer("GiftCard", "gift-card", "{apiBase}/gift-card");
    if (t == "nothing") return json::object();
    if (t == "discontinued") {
        json grid = {{"Type", "Grid"}, {"Name", "grid"}, {"NextTake", 0}, {"NextSkip", 0}, {"Sort", "default_Sort"},
                     {"TotalProductCount", 0}, {"Filters", json::array()}, {"Products", json::array()}};
        json layout = {{"Id", "DefaultGrid"}, {"Name", "Search Results"}, {"TaxonomyName", "Search Results"},
                       {"GridWidth", 4},
                       {"Cells", json::array({{{"Height", 10}, {"Width", 4}, {"Type", "Grid"}, {"Name", "grid"},
                                               {"Widget", grid}}})}};
        return json{{"Layout", layout}, {"CategoryChain", json::array()}};
    }
    return std::nullopt;
}

// A product's searchable text: its name and its departments.
std::string productText(const Catalogue& shop, const sampleserver::catalogue::Product& p) {
    std::string text = lower(p.name);
    for (int at = p.leaf; at != 0; at = shop.nodes().at(at).parent) text += " " + lower(shop.nodes().at(at).name);
    return text;
}

struct Suggested {
    std::vector<std::string> terms;
    std::vector<const sampleserver::catalogue::Product*> products;
};

// Up to four terms (popular searches, then departments) and five products
// for the typed text; a word a shopper may type for what the catalogue names
// otherwise ("silver" for sterling) finds those products too.
Suggested suggestionsFor(const std::string& text) {
    const auto& shop = Catalogue::shared();
    const std::string q = lower(text);
    Suggested out;
    if (q.empty()) return out;
    std::set<std::string> seen;
    auto addTerm = [&](const std::string& term) {
        if (out.terms.size() < 4 && seen.insert(lower(term)).second) out.terms.push_back(term);
    };
    for (const auto& term : popularSearches())
        if (Catalogue::startsAWord(lower(term), q)) addTerm(term);
    for (const auto& [id, node] : shop.nodes())
        if (Catalogue::startsAWord(lower(node.name), q)) addTerm(node.name);
    std::vector<std::string> wanted = {q};
    for (const char* word : {"silver", "silk"})
        if (std::string(word).rfind(q, 0) == 0) wanted.push_back(Catalogue::searchSynonym(word));
    for (const auto& p : shop.products()) {
        if (out.products.size() >= 5) break;
        const std::string t = productText(shop, p);
        if (std::any_of(wanted.begin(), wanted.end(), [&](const std::string& w) { return Catalogue::startsAWord(t, w); }))
            out.products.push_back(&p);
    }
    return out;
}

std::string imageOf(const sampleserver::catalogue::Product& p) {
    return "{imagesBase}/is/image/Tamberlyn/" + p.id + "?$#RECIPE#$";
}

std::string feedElement(const std::string& name, const std::string& text) {
    return "<" + name + ">" + sampleserver::escapeMarkup(text) + "</" + name + ">";
}

} // namespace

KVT_SAMPLE_ROUTES(Search) {
    router.get(Site::API, "/api/search/.*", [](Exchange& ex) {
        auto term = termAfter(ex, "/api/search/");
        if (!term) return ex.substitutedJSON({{"Message", "Search not found"}}, 404);
        if (auto own = ownAnswer(*term)) return ex.substitutedJSON(*own);
        auto q = sampleserver::rawtarget::query(ex.request.target);
        ex.substitutedJSON(Catalogue::shared().search(*term, textParam(q, "store", ""), numberParam(q, "skip", 0),
                                                  numberParam(q, "take", 36), textParam(q, "sort", "default_Sort")));
    });

    router.get(Site::API, "/api/search-products/.*", [](Exchange& ex) {
        auto term = termAfter(ex, "/api/search-products/");
        if (!term) return ex.substitutedJSON({{"Message", "Search not found"}}, 404);
        auto q = sampleserver::rawtarget::query(ex.request.target);
        ex.substitutedJSON(Catalogue::shared().searchProducts(*term, textParam(q, "shop", ""), numberParam(q, "skip", 0),
                                                          numberParam(q, "take", 36),
                                                          textParam(q, "sort", "default_Sort")));
    });

    router.get(Site::API, "/api/search-suggestive/.*", [](Exchange& ex) {
        auto text = termAfter(ex, "/api/search-suggestive/");
        if (!text) return ex.substitutedJSON({{"Message", "Suggestions not found"}}, 404);
        auto found = suggestionsFor(*text);
        json list = json::array();
        for (const auto& term : found.terms)
            list.push_back({{"ImageUrl", nullptr}, {"DisplayText", term}, {"Type", "C"}, {"SearchQuery", term},
                            {"ItemNumber", nullptr}});
        for (const auto* p : found.products)
            list.push_back({{"ImageUrl", imageOf(*p)}, {"DisplayText", p->name}, {"Type", "P"}, {"SearchQuery", p->id},
                            {"ItemNumber", p->id}});
        ex.substitutedJSON({{"Query", *text}, {"Suggestions", list}});
    });

    // The browse server's feed: a product's name starts with its item number.
    router.get(Site::Browse, "/suggestive/.*", [](Exchange& ex) {
        auto text = termAfter(ex, "/suggestive/", "/10");
        if (!text) return ex.text("<SearchResponse/>", "text/xml; charset=utf-8", 404);
        auto found = suggestionsFor(*text);
        std::string items;
        for (const auto& term : found.terms)
            items += "<SuggestiveSearchItem>" + feedElement("Name", term) + feedElement("Type", "C") +
                     "<ImageUrl/></SuggestiveSearchItem>";
        for (const auto* p : found.products)
            items += "<SuggestiveSearchItem>" + feedElement("Name", p->id + ": " + p->name) + feedElement("Type", "P") +
                     feedElement("ImageUrl", ex.substitute(imageOf(*p))) + "</SuggestiveSearchItem>";
        ex.text("<?xml version=\"1.0\" encoding=\"utf-8\"?><SearchResponse><SuggestiveSearchItems>" + items +
                    "</SuggestiveSearchItems></SearchResponse>",
                "text/xml; charset=utf-8");
    });
}
