#include "Foundation/URLConnection.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "Foundation/KVTJSON.h"
#include "Foundation/KVTJsonParser.h"
#include "Foundation/XMLReader.h"

using platform::Value;

// ---- Response dictionary ----------------------------------------------------

namespace {

// Length of UTF-8 text in UTF-16 units, counted only as far as `limit`.
std::size_t utf16LengthUpTo(std::string_view utf8, std::size_t limit) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < utf8.size() && n < limit; ++i) {
        auto b = static_cast<unsigned char>(utf8[i]);
        if ((b & 0xC0) != 0x80) n += b >= 0xF0 ? 2 : 1;
    }
    return n;
}

// Only an object or an array reads as a JSON tree. Anything else (an image
// body of megabytes) skips the reader, which starts with a copy of the text.
bool mayBeJSONTree(std::string_view text) {
    auto first = text.find_first_not_of(" \t\n\v\f\r");
    return first != std::string_view::npos && (text[first] == '{' || text[first] == '[');
}

// Only text whose first mark (after a byte-order mark and white space) is
// '<' can be an XML document. Anything else (megabytes of text from an image
// host) skips the reader, whose library starts with a copy of the text.
bool mayBeXMLDocument(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    auto first = text.find_first_not_of(" \t\n\r");
    return first != std::string_view::npos && text[first] == '<';
}

// Decided by the body alone, in this order. `keep` hands over the body for
// the {"data": bytes} answer.
template <class Keep>
Value sniff(const platform::Bytes& body, Keep keep) {
    if (body.empty()) return {};
    std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
    auto data = [&] { return Value::dictionary({{"data", Value(keep())}}); };
    if (utf16LengthUpTo(text, 6) < 6) return data();
    if (text.starts_with("<html>") || text.starts_with("<!DOCT"))
        return KVTJsonParser::isValidUTF8(text) ? Value::dictionary({{"html", Value(std::string(text))}}) : data();
    if (text.starts_with("<?xml"))
        return KVTJsonParser::isValidUTF8(text) ? XMLReader::dictionaryForXMLData(text) : data();
    // The JSON reader checks the text as it goes: a tree means valid UTF-8.
    if (mayBeJSONTree(text))
        if (Value tree = KVTJSONValue(text); !tree.isNil()) return tree;
    if (!KVTJsonParser::isValidUTF8(text)) return data();
    if (mayBeXMLDocument(text))
        if (Value tree = XMLReader::dictionaryForXMLData(text); !tree.isNil()) return tree;
    return data();
}

} // namespace

Value URLConnection::getDictionary(const platform::Bytes& body) {
    return sniff(body, [&] { return body; });
}

// An image body of megabytes moves into the answer: it is never held twice.
Value URLConnection::getDictionary(platform::Bytes&& body) {
    return sniff(body, [&] { return std::move(body); });
}
