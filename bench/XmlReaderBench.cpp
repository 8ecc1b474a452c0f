// Our XML reader against libxml2's tree, libxml2's SAX2 parse that only
// counts, and pugixml's tree, on the same bytes; each sample runs in its own
// process. "expat-count" is expat's parse with nothing built on it, the
// reader's former tokenizer; libxml2's SAX parse is the one under it now.

#include <expat.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <cstdio>
#include <cstring>
#include <pugixml.hpp>
#include <string>

#include "BenchSupport.h"
#include "OnAirFeed.h"
#include "Foundation/XMLReader.h"

namespace {

// A week of a program guide with the products shown in each hour.
std::string programGuide(int channels, int hours) {
    std::string xml;
    xml.reserve(std::size_t(channels) * std::size_t(hours) * 2048 + 4096);  // one allocation, see readFile
    xml += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ProgramGuide generated=\"2024-03-01T00:00:00Z\">\n";
    // Runs on across programs and channels without a reset, so no sku repeats: 2 channels of 168
    // hours give 2 * 168 * 6 = 2016 products, A100000 to A102015.
    unsigned sku = 100000;
    for (int c = 0; c < channels; ++c) {
        xml += "  <Channel id=\"" + std::to_string(c) + "\" name=\"Channel " + std::to_string(c) + "\">\n";
        for (int h = 0; h < hours; ++h) {
            std::string hour = std::to_string(h % 24);
            // The id stays unique across channels: with 168 hours, channel 1 starts at P168. The
            // day has a literal leading zero, so it keeps two digits only up to 216 hours; h = 167
            // gives 2024-03-07.
            xml += "    <Program id=\"P" + std::to_string(c * hours + h) + "\" start=\"2024-03-0" +
                   std::to_string(1 + h / 24) + "T" + hour + ":00:00-05:00\" duration=\"60\">\n";
            xml += "      <Title>Fashion &amp; Beauty Hour " + std::to_string(h) + "</Title>\n";
            xml += "      <Host>Jane Doe</Host>\n";
            // The text holds a line break, indentation and multi-byte UTF-8. A hex escape swallows
            // any hex digits that follow it, so the character after each escape run matters when
            // editing.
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

// Show notes of at least `bytes`: attributes, character and entity
// references, and paragraphs of mixed text.
std::string showNotes(std::size_t bytes) {
    std::string xml;
    xml.reserve(bytes + 4096);
    xml += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ShowNotes lang=\"en-US\" version=\"2\">\n";
    // The size is tested before each note, so the last note is always completed and the document
    // stays well-formed. It passes the limit by less than one note plus the closing tag, which the
    // extra 4096 reserved bytes cover.
    for (int i = 0; xml.size() < bytes; ++i) {
        std::string n = std::to_string(i);
        xml += "  <Note id=\"N" + n + "\" show=\"S" + std::to_string(i % 97) + "\" title=\"Tips &amp; tricks #" + n +
               "\" rating=\"4.5\">\n";
        // Mixes decimal and hexadecimal character references with predefined entities, none of
        // which needs a DTD to resolve.
        xml += "    <Heading>Caf&#233; &lt;Collection&gt; &quot;" + n + "&quot; &#x2014; &apos;spring&apos;</Heading>\n";
        xml += "    <Body>\n      <p>Layer the <b>cashmere wrap</b> over a <i>silk blouse</i> for cool mornings;\n"
               "      it packs flat &amp; travels well.</p>\n"
               "      <p>Sizes <em>XS&#8211;3X</em>, in <b>six</b> colours.</p>\n    </Body>\n";
        xml += "    <Link href=\"https://www.example.com/notes/" + n + "?a=1&amp;b=2\" rel=\"more\"/>\n";
        xml += "  </Note>\n";
    }
    xml += "</ShowNotes>\n";
    return xml;
}

// Like the peers below, reduces the outcome to 1 for a parsed document and 0 for a failure, so the
// result says nothing about the content read.
std::uint64_t ours(const std::string& xml) { return XMLReader::dictionaryForXMLString(xml).isNil() ? 0 : 1; }

std::uint64_t libxml2Tree(const std::string& xml) {
    // The length is passed as an int, so inputs must stay below 2 GiB. The file name serves only
    // as the document's base URL and in messages; nothing is opened under it.
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "feed.xml", nullptr, XML_PARSE_NONET);
    if (!doc) return 0;
    xmlFreeDoc(doc);
    return 1;
}

// Reached through the void* user pointer of both the libxml2 and the expat callbacks. The expat
// handlers leave attributes at 0.
struct Counts {
    std::uint64_t elements = 0, attributes = 0, textBytes = 0;
};

// The signature is fixed by libxml2: the int named here is the attribute count, while the unnamed
// ones count namespace declarations and defaulted attributes.
void saxStart(void* user, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**, int attributes, int,
              const xmlChar**) {
    auto* c = static_cast<Counts*>(user);
    ++c->elements;
    c->attributes += static_cast<std::uint64_t>(attributes);
}
void saxEnd(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}
// The parser may deliver one run of text in several pieces, without a terminating null, so the
// lengths are added up.
void saxCharacters(void* user, const xmlChar*, int length) {
    static_cast<Counts*>(user)->textBytes += static_cast<std::uint64_t>(length);
}

// SAX2 with the safe options: no entity expansion, no network, no external DTD.
std::uint64_t libxml2Sax(const std::string& xml) {
    xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(xml.data(), static_cast<int>(xml.size()));
    if (!ctxt) return 0;
    // Zeroed so that callbacks not set below stay null; the default ones, which build the tree,
    // are thereby gone.
    xmlSAXHandler handler{};
    // Without this mark libxml2 ignores the namespace-aware element callbacks, and no element
    // would be counted.
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = saxStart;
    handler.endElementNs = saxEnd;
    handler.characters = saxCharacters;
    // Copied into the context's own handler struct rather than swapped by pointer: the context
    // frees that struct, and a pointer to this stack object would be freed with it.
    std::memcpy(ctxt->sax, &handler, sizeof handler);
    Counts counts;
    // Must be set before parsing. By default userData is the context itself, which the callbacks
    // would then overwrite as if it were a Counts.
    ctxt->userData = &counts;
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET);
    xmlParseDocument(ctxt);
    // Read before the context is freed, since the flag lives in it.
    bool ok = ctxt->wellFormed;
    xmlFreeParserCtxt(ctxt);
    // The return value does not depend on the counts, so this keeps the compiler from discarding
    // them.
    benchmark::DoNotOptimize(counts);
    return ok ? 1 : 0;
}

std::uint64_t pugiTree(const std::string& xml) {
    pugi::xml_document doc;
    // load_buffer parses a private copy and leaves the shared input unchanged; that copy and the
    // release of the tree on return are part of the measured work.
    return doc.load_buffer(xml.data(), xml.size()) ? 1 : 0;
}

std::uint64_t expatCount(const std::string& xml) {
    XML_Parser p = XML_ParserCreate(nullptr);
    Counts counts;
    XML_SetUserData(p, &counts);
    // Lambdas without captures convert to the C function pointers expat takes, so their state has
    // to travel through the user pointer.
    XML_SetElementHandler(
        p, [](void* user, const XML_Char*, const XML_Char**) { ++static_cast<Counts*>(user)->elements; },
        [](void*, const XML_Char*) {});
    XML_SetCharacterDataHandler(p, [](void* user, const XML_Char*, int length) {
        static_cast<Counts*>(user)->textBytes += static_cast<std::uint64_t>(length);
    });
    // The whole document goes in as one final chunk; XML_TRUE makes expat report an element still
    // open at the end as an error.
    bool ok = XML_Parse(p, xml.data(), static_cast<int>(xml.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(p);
    benchmark::DoNotOptimize(counts);
    return ok ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    // Sets up libxml2's global state once, ahead of every parse; the matching cleanup comes after
    // the run.
    xmlInitParser();
    // The guide of the two live channels for a week, and of ten and a hundred
    // times as many channels: the time per byte must not grow with the size.
    static const std::string guide = programGuide(2, 24 * 7), guide10 = programGuide(20, 24 * 7),
                             guide100 = programGuide(200, 24 * 7), notes = showNotes(1 << 20),
                             onAir = kvtbench::onAirFeed();
    kvtbench::Comparison comparison("xml", "XMLReader");
    for (const auto& [name, xml] : {std::pair<const char*, const std::string*>{"program-guide", &guide},
                                    {"program-guide-x10", &guide10},
                                    {"program-guide-x100", &guide100},
                                    {"show-notes-1MB", &notes},
                                    {"on-air-25", &onAir}}) {
        // A plain pointer copied into each lambda, so the lambdas do not depend on the loop's
        // temporary list. It points at a static string, which is still alive when the comparison
        // runs.
        const std::string* x = xml;
        // Compares addresses, not content, so it costs nothing even on the largest text.
        const bool largest = x == &guide100;
        comparison.add("XMLReader", name, x->size(), [x] { return ours(*x); });
        // The smallest guide is measured a second time under the other heap setting, giving it six
        // entries; the x100 guide gets two and the remaining inputs five each.
        if (x == &guide)
            comparison.add("XMLReader", name, x->size(), [x] { return ours(*x); }, kvtbench::Heap::GlibcDefault);
        comparison.add("libxml2-tree", name, x->size(), [x] { return libxml2Tree(*x); });
        // The largest input against the tree it is measured by only: the run would be long.
        if (largest) continue;
        comparison.add("libxml2-SAX2-count", name, x->size(), [x] { return libxml2Sax(*x); });
        comparison.add("pugixml", name, x->size(), [x] { return pugiTree(*x); });
        comparison.add("expat-count", name, x->size(), [x] { return expatCount(*x); });
    }
    // The status is kept so that cleanup can follow the last use of libxml2 and still precede the
    // return.
    int status = comparison.run(argc, argv);
    xmlCleanupParser();
    return status;
}
