// Our XML reader against libxml2's tree parser on the same generated feed:
// a week of a program guide with the products shown in each hour.

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <string>

#include "BenchSupport.h"
#include "Foundation/XMLReader.h"

namespace {

std::string programGuide(int channels, int hours) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ProgramGuide generated=\"2024-03-01T00:00:00Z\">\n";
    unsigned sku = 100000;
    for (int c = 0; c < channels; ++c) {
        xml += "  <Channel id=\"" + std::to_string(c) + "\" name=\"Channel " + std::to_string(c) + "\">\n";
        for (int h = 0; h < hours; ++h) {
            std::string hour = std::to_string(h % 24);
            xml += "    <Program id=\"P" + std::to_string(c * hours + h) + "\" start=\"2024-03-0" +
                   std::to_string(1 + h / 24) + "T" + hour + ":00:00-05:00\" duration=\"60\">\n";
            xml += "      <Title>Fashion &amp; Beauty Hour " + std::to_string(h) + "</Title>\n";
            xml += "      <Host>Jane Doe</Host>\n";
            xml += "      <Description>Discover the season's favourites with our hosts.\n"
                   "        Limited quantities, easy pay available \xE2\x80\x94 caf\xC3\xA9 collection.</Description>\n";
            xml += "      <Rating>TV-G</Rating>\n      <Live>true</Live>\n";
            xml += "      <Products>\n";
            for (int p = 0; p < 6; ++p, ++sku) {
                xml += "        <Product sku=\"A" + std::to_string(sku) + "\">\n";
                xml += "          <Name>Item " + std::to_string(sku) + " Cashmere Wrap</Name>\n";
                xml += "          <Price>" + std::to_string(19 + p * 10) + ".95</Price>\n";
                xml += "          <Image>https://images.example.com/is/image/A" + std::to_string(sku) +
                       "?$prodGrid$</Image>\n";
                xml += "          <OnAir>" + std::string(p == 0 ? "true" : "false") + "</OnAir>\n";
                xml += "        </Product>\n";
            }
            xml += "      </Products>\n    </Program>\n";
        }
        xml += "  </Channel>\n";
    }
    xml += "</ProgramGuide>\n";
    return xml;
}

const std::string& feed() {
    static const std::string xml = programGuide(24, 24 * 7);
    return xml;
}

void kvtReader(benchmark::State& state) {
    const std::string& xml = feed();
    for (auto _ : state) {
        platform::Value tree = XMLReader::dictionaryForXMLString(xml);
        if (tree.isNil()) {
            state.SkipWithError("our reader refused the feed");
            break;
        }
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
}

void libxml2Tree(benchmark::State& state) {
    const std::string& xml = feed();
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "feed.xml", nullptr, XML_PARSE_NONET);
        if (!doc) {
            state.SkipWithError("libxml2 refused the feed");
            break;
        }
        benchmark::DoNotOptimize(doc);
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
}

} // namespace

int main(int argc, char** argv) {
    xmlInitParser();
    std::printf("program guide feed: %.1f MB\n", feed().size() / 1e6);
    benchmark::RegisterBenchmark("XMLReader/program-guide", kvtReader);
    benchmark::RegisterBenchmark("libxml2/program-guide", libxml2Tree);
    int status = kvtbench::runWithRatios(argc, argv, "XMLReader");
    xmlCleanupParser();
    return status;
}
