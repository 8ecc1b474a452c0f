#include "Foundation/XMLReader.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <memory>

using platform::Value;

namespace {
const std::string kStringValue = "StringValue";

struct ParserDeleter {
    void operator()(XML_Parser p) const { XML_ParserFree(p); }
};
} // namespace

struct XMLReader::Callbacks {
    static void start(void* user, const XML_Char* name, const XML_Char** attributes) {
        static_cast<XMLReader*>(user)->didStartElement(name, attributes);
    }
    static void end(void* user, const XML_Char*) { static_cast<XMLReader*>(user)->didEndElement(); }
    static void characters(void* user, const XML_Char* s, int len) {
        static_cast<XMLReader*>(user)->foundCharacters(s, len);
    }
    static void startCdata(void* user) { static_cast<XMLReader*>(user)->inCdata_ = true; }
    static void endCdata(void* user) { static_cast<XMLReader*>(user)->inCdata_ = false; }
};

Value XMLReader::dictionaryForXMLData(const platform::Bytes& data) {
    return dictionaryForXMLData(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

Value XMLReader::dictionaryForXMLData(std::string_view data) {
    XMLReader reader;
    return reader.objectWithData(data);
}

Value XMLReader::dictionaryForXMLString(std::string_view string) { return dictionaryForXMLData(string); }

Value XMLReader::objectWithData(std::string_view data) {
    Value root{platform::Dictionary()};
    dictionaryStack_.assign(1, root.mutableDictionary());
    textInProgress_.clear();
    errorOccurred_ = false;
    inCdata_ = false;

    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate(nullptr));
    if (!parser) return {};
    XML_Parser p = parser.get();
    parser_ = p;
    XML_SetUserData(p, this);
    XML_SetElementHandler(p, &Callbacks::start, &Callbacks::end);
    XML_SetCharacterDataHandler(p, &Callbacks::characters);
    XML_SetCdataSectionHandler(p, &Callbacks::startCdata, &Callbacks::endCdata);
    // No external entity handler: external entities and the external DTD are
    // never fetched. Entity expansion keeps expat's amplification limits.
    XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);

    bool ok = true;
    constexpr std::size_t kChunk = std::size_t(INT_MAX) / 2;
    do {
        std::size_t n = std::min(data.size(), kChunk);
        bool last = n == data.size();
        if (XML_Parse(p, data.data(), static_cast<int>(n), last) != XML_STATUS_OK) {
            parseErrorOccurred();
            ok = false;
            break;
        }
        data.remove_prefix(n);
    } while (!data.empty());

    parser_ = nullptr;
    dictionaryStack_.clear();
    textInProgress_.clear();
    if (!ok || errorOccurred_) return {};
    return root;
}

void XMLReader::didStartElement(const char* name, const char** attributes) {
    if (dictionaryStack_.size() > kMaxDepth) {
        parseErrorOccurred();
        XML_StopParser(static_cast<XML_Parser>(parser_), XML_FALSE);
        return;
    }
    platform::Dictionary element;
    std::size_t count = 0;
    while (attributes[2 * count]) ++count;
    element.reserve(count);
    // expat refuses repeated attribute names, so each is new.
    for (std::size_t i = 0; i < count; ++i)
        element.appendUnique(attributes[2 * i], Value(std::string(attributes[2 * i + 1])));

    Value child(std::move(element));
    platform::Dictionary* childDictionary = child.mutableDictionary();
    platform::Dictionary* parent = dictionaryStack_.back();
    if (Value* existing = parent->find(name)) {
        if (auto* array = existing->mutableArray())
            array->push_back(std::move(child));
        else
            *existing = Value(Value::ArrayType{*existing, std::move(child)});
    } else {
        parent->appendUnique(name, std::move(child));
    }
    dictionaryStack_.push_back(childDictionary);
}

void XMLReader::didEndElement() {
    if (!textInProgress_.empty()) {
        std::string& text = textInProgress_;
        text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
        std::size_t first = text.find_first_not_of(" \t");
        std::string trimmed;
        if (first != std::string::npos) {
            std::size_t last = text.find_last_not_of(" \t");
            trimmed.assign(text, first, last - first + 1);
        }
        dictionaryStack_.back()->set(kStringValue, Value(std::move(trimmed)));
        text.clear();
    }
    dictionaryStack_.pop_back();
}

void XMLReader::foundCharacters(const char* characters, int length) {
    if (!inCdata_) textInProgress_.append(characters, static_cast<std::size_t>(length));
}
