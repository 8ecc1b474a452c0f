// A 25-product on-air feed from its bytes to the product records the watch
// page draws (id, name, image URL, price line, third line, badge), against
// libxml2's tree parser reading the same elements from the same bytes.

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <string>

#include "BenchSupport.h"
#include "Foundation/URLConnection.h"
#include "LiveTV/SimpleProduct.h"

namespace {

std::string feed() {
    std::string x = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Products>";
    for (int i = 0; i < 25; ++i) {
        const std::string id = "K1" + std::to_string(10000 + i * 37);
        x += "<SimpleProduct><WebPID>" + id + "</WebPID><ProductName>Quilted Throw &amp; Pillow Set " +
             std::to_string(i) + "</ProductName><ImageName>" + id +
             "</ImageName><ImageUrl>https://images1.kvt.test:8443/is/image/Tamberlyn/" + id +
             "?$#RECIPE#$</ImageUrl><Tier1><Label>KVT Price</Label><Price>49.98</Price><MinPrice>49.98</MinPrice>"
             "<MaxPrice>" + std::string(i % 5 == 0 ? "59.98" : "49.98") + "</MaxPrice></Tier1>" +
             (i % 3 == 0 ? "<Tier2><Price>69.98</Price></Tier2>" : "") +
             "<PaceletCD>3</PaceletCD><MatrixItemsCount>" + std::to_string(1 + i % 4) +
             "</MatrixItemsCount><ReviewInfo AverageRating=\"4.5\" TotalCount=\"128\"/>"
             "<ProductFlags><ProductFlag Label=\"New\"/><ProductFlag Label=\"Free Shipping\"/></ProductFlags>"
             "<SoldOut>false</SoldOut><Colors><Color ImageName=\"" + id + "\" ImageUrl=\"x\"/><Color ImageName=\"" + id +
             "_1\" ImageUrl=\"y\"/></Colors><Video><HiVideoUrl>https://www.kvt.test:8443/video/" + id +
             "/playlist.m3u8</HiVideoUrl></Video></SimpleProduct>";
    }
    return x + "</Products>\n";
}

const std::string& bytes() {
    static const std::string xml = feed();
    return xml;
}

void records(benchmark::State& state) {
    const platform::Bytes body(bytes().begin(), bytes().end());
    for (auto _ : state) {
        platform::Value tree = URLConnection::getDictionary(body);
        std::size_t n = 0;
        for (const auto& element : SimpleProduct::listIn(tree.objectOrNilForKey("Products"))) {
            SimpleProduct p(element);
            auto id = p.productId();
            auto name = p.decodedDisplayName();
            auto image = p.imageURL("pd300");
            auto line = p.priceLine();
            auto third = p.thirdLine();
            auto badge = p.badge();
            benchmark::DoNotOptimize(id);
            benchmark::DoNotOptimize(name);
            benchmark::DoNotOptimize(image);
            benchmark::DoNotOptimize(line);
            benchmark::DoNotOptimize(third);
            benchmark::DoNotOptimize(badge);
            ++n;
        }
        if (n != 25) {
            state.SkipWithError("not 25 products");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes().size()));
}

// The peer reads the same texts out of libxml2's tree.
void libxml2Records(benchmark::State& state) {
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadMemory(bytes().data(), static_cast<int>(bytes().size()), "feed.xml", nullptr, XML_PARSE_NONET);
        std::size_t n = 0;
        for (xmlNodePtr p = xmlDocGetRootElement(doc)->children; p; p = p->next) {
            if (p->type != XML_ELEMENT_NODE) continue;
            for (xmlNodePtr f = p->children; f; f = f->next) {
                if (f->type != XML_ELEMENT_NODE) continue;
                xmlChar* text = xmlNodeGetContent(f);
                benchmark::DoNotOptimize(text);
                xmlFree(text);
            }
            ++n;
        }
        xmlFreeDoc(doc);
        if (n != 25) {
            state.SkipWithError("not 25 products");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes().size()));
}

} // namespace

int main(int argc, char** argv) {
    xmlInitParser();
    std::printf("on-air feed: %zu bytes, 25 products\n", bytes().size());
    benchmark::RegisterBenchmark("SimpleProduct/on-air-25", records);
    benchmark::RegisterBenchmark("libxml2/on-air-25", libxml2Records);
    int status = kvtbench::runWithRatios(argc, argv, "SimpleProduct");
    xmlCleanupParser();
    return status;
}
