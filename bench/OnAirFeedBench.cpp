// The on-air feed of 25 products from its bytes to the product records the
// watch page draws (id, name, image URL, price line, third line, badge). The
// peer does the same work on libxml2's tree: it turns the tree into the same
// document our reader builds and the same records are read from it, so the
// two sides differ only in how the bytes become that document.

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Foundation/URLConnection.h"
#include "LiveTV/SimpleProduct.h"
#include "OnAirFeed.h"
#include "Platform/Core/Document.h"

namespace {

namespace doc = platform::doc;

// The records of every product; what they hold, as a count of characters.
std::uint64_t records(const platform::Value& tree) {
    std::uint64_t work = 0;
    for (const auto& element : SimpleProduct::listIn(tree.objectOrNilForKey("Products"))) {
        SimpleProduct p(element);
        auto id = p.productId();
        auto name = p.decodedDisplayName();
        auto image = p.imageURL("pd300");
        auto line = p.priceLine();
        auto third = p.thirdLine();
        auto badge = p.badge();
        work += 1 + id.size() + name.size() + image.size() + line.text.size() + line.compareAt.size() +
                static_cast<std::uint64_t>(third) + (badge ? badge->text.size() : 0);
    }
    return work;
}

std::string_view text(const xmlChar* s) { return s ? std::string_view(reinterpret_cast<const char*>(s)) : ""; }

doc::Node stringNode(platform::DocumentBuilder& b, std::string_view s) {
    return doc::Node::string(b.copyText(s), static_cast<std::uint32_t>(s.size()));
}

// An element as our reader keeps it: attributes, then children (a repeated
// name as an array), then its trimmed text under "StringValue". The feed has
// no mixed text.
doc::Node element(xmlNodePtr e, platform::DocumentBuilder& b) {
    std::vector<std::pair<std::string_view, doc::Node>> entries;
    for (xmlAttrPtr a = e->properties; a; a = a->next) {
        xmlChar* value = xmlNodeListGetString(e->doc, a->children, 1);
        entries.emplace_back(text(a->name), stringNode(b, text(value)));
        xmlFree(value);
    }
    std::string content;
    bool hasText = false;
    for (xmlNodePtr c = e->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE) entries.emplace_back(text(c->name), element(c, b));
        else if (c->type == XML_TEXT_NODE) hasText = true, content += text(c->content);
    }
    std::vector<doc::Member> members;
    std::vector<bool> taken(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (taken[i]) continue;
        std::vector<doc::Node> group{entries[i].second};
        for (std::size_t j = i + 1; j < entries.size(); ++j)
            if (!taken[j] && entries[j].first == entries[i].first) group.push_back(entries[j].second), taken[j] = true;
        std::string_view name = entries[i].first;
        members.push_back(doc::Member{b.copyText(name), static_cast<std::uint32_t>(name.size()),
                                      group.size() == 1 ? group[0] : b.array(group.data(), group.size())});
    }
    if (hasText) {
        std::erase(content, '\n');
        auto first = content.find_first_not_of(" \t"), last = content.find_last_not_of(" \t");
        std::string_view trimmed = first == std::string::npos ? "" : std::string_view(content).substr(first, last - first + 1);
        members.push_back(doc::Member{"StringValue", 11, stringNode(b, trimmed)});
    }
    return b.object(members.data(), members.size());
}

std::uint64_t ours(const platform::Bytes& body) { return records(URLConnection::getDictionary(body)); }

std::uint64_t libxml2Records(const std::string& xml) {
    xmlDocPtr d = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "feed.xml", nullptr, XML_PARSE_NONET);
    if (!d) return 0;
    platform::DocumentBuilder builder(xml.size() * 2);
    xmlNodePtr root = xmlDocGetRootElement(d);
    doc::Member top{builder.copyText(text(root->name)), static_cast<std::uint32_t>(text(root->name).size()),
                    element(root, builder)};
    platform::Value tree = builder.finish(builder.object(&top, 1));
    std::uint64_t work = records(tree);
    xmlFreeDoc(d);
    return work;
}

} // namespace

int main(int argc, char** argv) {
    xmlInitParser();
    const std::string& xml = kvtbench::onAirFeed();
    static const platform::Bytes body(xml.begin(), xml.end());
    kvtbench::Comparison comparison("on-air", "SimpleProduct");
    comparison.add("SimpleProduct", "on-air-25", xml.size(), [] { return ours(body); });
    comparison.add("libxml2-tree", "on-air-25", xml.size(), [&xml] { return libxml2Records(xml); });
    int status = comparison.run(argc, argv);
    xmlCleanupParser();
    return status;
}
