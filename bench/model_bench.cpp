// Answer bytes to model objects: the GET client's JSON read (body sniffing
// included) plus the model build, for the answers the grid and page screens
// wait on. The bytes are the sample server's catalogue as it serves them. The
// peer, nlohmann::json, only parses the same bytes into its own tree.
#include <string>

#include "BenchSupport.h"

#include "../tools/sample-server/src/SampleServer/Catalogue.h"
#include "Foundation/URLConnection.h"
#include "Model/KVTModels.h"

namespace {

using sampleserver::catalogue::Catalogue;

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// What the server puts on the wire for a request to www.kvt.test:8443.
platform::Bytes served(const nlohmann::json& body) {
    std::string text = body.dump();
    text = replaceAll(text, "{apiBase}", "https://www.kvt.test:8443");
    text = replaceAll(text, "{imagesBase}", "https://images1.kvt.test:8443");
    return platform::Bytes(text.begin(), text.end());
}

template <class M>
void build(benchmark::State& state, const platform::Bytes& bytes, std::size_t expectedProducts,
           std::size_t (*count)(const M&)) {
    for (auto _ : state) {
        auto model = M::modelObjectWithDictionary(URLConnection::getDictionary(bytes));
        benchmark::DoNotOptimize(model);
        if (count(*model) != expectedProducts) {
            state.SkipWithError("unexpected answer");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["answer_bytes"] = static_cast<double>(bytes.size());
}

// The first page of a 36-product grid: a page layout with banner, filters and the grid.
void BM_GridFirstPage(benchmark::State& state) {
    static const auto bytes = served(*Catalogue::shared().pageLayout("id:1100", 0, 36, "default_Sort", false, ""));
    build<KVTPageLayout>(state, bytes, 36, [](const KVTPageLayout& p) { return p.getProductCount(); });
}
BENCHMARK(BM_GridFirstPage)->Name("KVTModel/grid-first-page")->Unit(benchmark::kMicrosecond);

// A next page of 36 products: the product-list answer of the paging request.
void BM_GridNextPage(benchmark::State& state) {
    static const auto bytes = served(*Catalogue::shared().productList("id:3000", 36, 36, "default_Sort"));
    build<KVTProductGrid>(state, bytes, 36, [](const KVTProductGrid& g) { return g.products.size(); });
}
BENCHMARK(BM_GridNextPage)->Name("KVTModel/grid-next-page")->Unit(benchmark::kMicrosecond);

// The model build alone, from an answer already read (how the total splits).
void BM_GridFirstPageModelOnly(benchmark::State& state) {
    static const auto answer = URLConnection::getDictionary(
        served(*Catalogue::shared().pageLayout("id:1100", 0, 36, "default_Sort", false, "")));
    for (auto _ : state) {
        auto model = KVTPageLayout::modelObjectWithDictionary(answer);
        benchmark::DoNotOptimize(model);
    }
}
BENCHMARK(BM_GridFirstPageModelOnly)->Name("ModelOnly/grid-first-page")->Unit(benchmark::kMicrosecond);

// The home page: a dozen widgets, about 170 product cards.
void BM_HomePage(benchmark::State& state) {
    static const auto json = *Catalogue::shared().pageLayout("Home", 0, 36, "default_Sort", false, "");
    static const auto bytes = served(json);
    std::size_t cards = 0;
    for (const auto& cell : json["Layout"]["Cells"])
        if (cell["Widget"].contains("Products")) cards += cell["Widget"]["Products"].size();
    build<KVTPageLayout>(state, bytes, cards, [](const KVTPageLayout& p) {
        std::size_t n = 0;
        for (const auto& cell : p.layout->cells) n += cell->widget->products.size();
        return n;
    });
}
BENCHMARK(BM_HomePage)->Name("KVTModel/home-page")->Unit(benchmark::kMicrosecond);

void peerParse(benchmark::State& state, const platform::Bytes& bytes) {
    for (auto _ : state) {
        auto tree = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_PeerGridFirstPage(benchmark::State& state) {
    static const auto bytes = served(*Catalogue::shared().pageLayout("id:1100", 0, 36, "default_Sort", false, ""));
    peerParse(state, bytes);
}
BENCHMARK(BM_PeerGridFirstPage)->Name("nlohmann/grid-first-page")->Unit(benchmark::kMicrosecond);

void BM_PeerGridNextPage(benchmark::State& state) {
    static const auto bytes = served(*Catalogue::shared().productList("id:3000", 36, 36, "default_Sort"));
    peerParse(state, bytes);
}
BENCHMARK(BM_PeerGridNextPage)->Name("nlohmann/grid-next-page")->Unit(benchmark::kMicrosecond);

void BM_PeerHomePage(benchmark::State& state) {
    static const auto bytes = served(*Catalogue::shared().pageLayout("Home", 0, 36, "default_Sort", false, ""));
    peerParse(state, bytes);
}
BENCHMARK(BM_PeerHomePage)->Name("nlohmann/home-page")->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) { return kvtbench::runWithRatios(argc, argv, "KVTModel"); }
