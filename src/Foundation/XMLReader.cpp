#include "Foundation/XMLReader.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Platform/Core/Configuration.h"

using platform::Value;
namespace doc = platform::doc;

namespace {
constexpr std::string_view kStringValue = "StringValue";
// Groups of a wide element found by scanning, past this many by hashing.
constexpr std::size_t kScannedGroups = 16;

bool isDropped(char c) { return c == ' ' || c == '\t' || c == '\n'; }

void ignoreMessage(void*, const char*, ...) {}

struct ContextDeleter {
    void operator()(xmlParserCtxtPtr context) const {
        if (context->myDoc) xmlFreeDoc(context->myDoc);
        xmlFreeParserCtxt(context);
    }
};

// Once per process, before the first parse on any thread.
void prepareLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        // The library's own depth limit sits below ours; the reader refuses
        // deeper documents itself.
        if (xmlParserMaxDepth < XMLReader::kMaxDepth) xmlParserMaxDepth = XMLReader::kMaxDepth;
    });
}

// Follows the markup ahead of the parser, piece by piece, counting the
// attributes of the start tag being read, so that a tag with too many is
// refused before the parser spends its quadratic time on it. Reads code units
// of the width the document's first bytes announce (UTF-16 and UCS-4 carry
// their markup in units, not bytes).
class AttributeCounter {
public:
    AttributeCounter(std::string_view head, std::size_t limit) : limit_(limit) {
        auto starts = [&](std::string_view prefix) { return head.substr(0, prefix.size()) == prefix; };
        using namespace std::string_view_literals;
        if (starts("\0\0\0<"sv) || starts("\0\0\xFE\xFF"sv)) {
            width_ = 4;
        } else if (starts("<\0\0\0"sv) || starts("\xFF\xFE\0\0"sv)) {
            width_ = 4;
            bigEndian_ = false;
        } else if (starts("\0<\0?"sv) || starts("\xFE\xFF"sv)) {
            width_ = 2;
        } else if (starts("<\0?\0"sv) || starts("\xFF\xFE"sv)) {
            width_ = 2;
            bigEndian_ = false;
        }
    }

    unsigned unitBytes() const { return width_; }

    // Whether every start tag so far holds at most the limit of attributes.
    bool scan(std::string_view piece) {
        for (char byte : piece) {
            const auto b = static_cast<unsigned char>(byte);
            unit_ = bigEndian_ ? unit_ << 8 | b : unit_ | std::uint32_t(b) << (8 * filled_);
            if (++filled_ < width_) continue;
            const char c = unit_ < 0x80 ? static_cast<char>(unit_) : '\x80';
            unit_ = 0;
            filled_ = 0;
            if (!step(c)) return false;
        }
        return true;
    }

private:
    enum class State : std::uint8_t {
        Text, Open, Tag, TagQuoted, EndTag,
        Bang, BangDash, Comment, CommentDash, CommentDashes,
        CData, CDataBracket, CDataBrackets,
        Instruction, InstructionMark,
        Declaration, DeclarationQuoted, Subset,
    };

    bool step(char c) {
        const bool quote = c == '"' || c == '\'';
        switch (state_) {
        case State::Text:
            if (c == '<') state_ = State::Open;
            break;
        case State::Open:
            if (c == '!') state_ = State::Bang;
            else if (c == '?') state_ = State::Instruction;
            else if (c == '/') state_ = State::EndTag;
            else if (inSubset_) state_ = State::Declaration;
            else {
                state_ = State::Tag;
                attributes_ = 0;
            }
            break;
        case State::Tag:  // '=' stands between a name and its value only outside quotes
            if (quote) enterQuote(c, State::TagQuoted);
            else if (c == '=' && ++attributes_ > limit_) return false;
            else if (c == '>') state_ = State::Text;
            break;
        case State::TagQuoted:
            if (c == quote_) state_ = State::Tag;
            break;
        case State::EndTag:
            if (c == '>') afterMarkup();
            break;
        case State::Bang:
            state_ = c == '-' ? State::BangDash : c == '[' ? State::CData : State::Declaration;
            break;
        case State::BangDash:
            state_ = c == '-' ? State::Comment : State::Declaration;
            break;
        case State::Comment:
            if (c == '-') state_ = State::CommentDash;
            break;
        case State::CommentDash:
            state_ = c == '-' ? State::CommentDashes : State::Comment;
            break;
        case State::CommentDashes:
            if (c == '>') afterMarkup();
            else if (c != '-') state_ = State::Comment;
            break;
        case State::CData:
            if (c == ']') state_ = State::CDataBracket;
            break;
        case State::CDataBracket:
            state_ = c == ']' ? State::CDataBrackets : State::CData;
            break;
        case State::CDataBrackets:
            if (c == '>') state_ = State::Text;
            else if (c != ']') state_ = State::CData;
            break;
        case State::Instruction:
            if (c == '?') state_ = State::InstructionMark;
            break;
        case State::InstructionMark:
            if (c == '>') afterMarkup();
            else if (c != '?') state_ = State::Instruction;
            break;
        case State::Declaration:  // a document type, or a declaration in its internal subset
            if (quote) enterQuote(c, State::DeclarationQuoted);
            else if (c == '[' && !inSubset_) {
                inSubset_ = true;
                state_ = State::Subset;
            } else if (c == '>') afterMarkup();
            break;
        case State::DeclarationQuoted:
            if (c == quote_) state_ = State::Declaration;
            break;
        case State::Subset:
            if (c == '<') state_ = State::Open;
            else if (c == ']') {
                inSubset_ = false;
                state_ = State::Declaration;
            }
            break;
        }
        return true;
    }

    void enterQuote(char c, State state) {
        quote_ = c;
        state_ = state;
    }
    void afterMarkup() { state_ = inSubset_ ? State::Subset : State::Text; }

    std::size_t limit_;
    std::size_t attributes_ = 0;
    State state_ = State::Text;
    bool inSubset_ = false;
    char quote_ = 0;
    unsigned width_ = 1;
    bool bigEndian_ = true;
    unsigned filled_ = 0;
    std::uint32_t unit_ = 0;
};

// Whether the attribute count reads markup as the parser does: encodings that
// write each ASCII character as itself in units of `unitBytes` (multi-byte
// characters never use ASCII bytes). Others (UTF-7, EBCDIC, ISO-2022) could
// hide a tag from it.
bool countFollows(const char* encoding, unsigned unitBytes) {
    if (!encoding) return unitBytes == 1; // UTF-8, the parser's own
    std::string name(encoding);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto starts = [&](std::string_view prefix) { return name.rfind(prefix, 0) == 0; };
    auto holds = [&](std::string_view part) { return name.find(part) != std::string::npos; };
    if (unitBytes == 2) return starts("UTF-16") || starts("UTF16") || holds("UCS-2") || holds("UCS2");
    if (unitBytes == 4) return starts("UTF-32") || holds("UCS-4") || holds("UCS4");
    static const std::set<std::string, std::less<>> whole = {"UTF-8", "UTF8", "ASCII", "US-ASCII", "SHIFT_JIS",
                                                             "SJIS", "EUC-JP", "EUC-KR", "GB2312", "GBK",
                                                             "GB18030", "BIG5"};
    return whole.count(name) || starts("ISO-8859-") || starts("ISO-LATIN-") || starts("LATIN") ||
           starts("WINDOWS-125") || starts("CP125");
}

// A tag of n attributes counts n + 1 elements.
std::size_t attributeLimit(std::size_t maxElements) {
    return std::min(XMLReader::kMaxAttributesPerTag, maxElements ? maxElements - 1 : 0);
}
} // namespace

struct XMLReader::Callbacks {
    static XMLReader* reader(void* context) { return static_cast<XMLReader*>(static_cast<xmlParserCtxtPtr>(context)->_private); }
    static void start(void* context, const xmlChar* name, const xmlChar** attributes) {
        reader(context)->didStartElement(reinterpret_cast<const char*>(name), reinterpret_cast<const char**>(attributes));
    }
    static void end(void* context, const xmlChar*) { reader(context)->didEndElement(); }
    static void characters(void* context, const xmlChar* s, int len) {
        reader(context)->foundCharacters(reinterpret_cast<const char*>(s), len);
    }
    static void cdata(void*, const xmlChar*, int) {}
    // The declaration has been read: the encoding the parser decodes with is known.
    static void startDocument(void* context) {
        auto* parser = static_cast<xmlParserCtxtPtr>(context);
        const xmlCharEncodingHandler* encoder =
            parser->input && parser->input->buf ? parser->input->buf->encoder : nullptr;
        if (!countFollows(encoder ? encoder->name : nullptr, reader(context)->unitBytes_)) {
            reader(context)->parseErrorOccurred();
            xmlStopParser(parser);
            return;
        }
        xmlSAX2StartDocument(context);
    }
    // A tag in an entity's text is parsed where the entity is used, beyond
    // the reach of the counter that follows the document's own text.
    static void entityDecl(void* context, const xmlChar* name, int type, const xmlChar* publicId,
                           const xmlChar* systemId, xmlChar* content) {
        XMLReader* r = reader(context);
        if (content && !AttributeCounter({}, attributeLimit(r->maxElements_)).scan(reinterpret_cast<const char*>(content))) {
            r->parseErrorOccurred();
            xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
            return;
        }
        xmlSAX2EntityDecl(context, name, type, publicId, systemId, content);
    }

    // Element names as written (no namespace processing), internal entities
    // expanded under the library's amplification checks, external entities,
    // external parameter entities and the external DTD never loaded.
    static xmlSAXHandler handler() {
        xmlSAXHandler h{};
        h.initialized = 1;
        h.startDocument = startDocument;  // holds the internal subset's declarations
        h.internalSubset = xmlSAX2InternalSubset;
        h.entityDecl = entityDecl;
        h.getEntity = xmlSAX2GetEntity;
        h.startElement = start;
        h.endElement = end;
        h.characters = characters;
        h.ignorableWhitespace = characters;
        h.cdataBlock = cdata;
        h.warning = ignoreMessage;
        h.error = ignoreMessage;
        h.fatalError = ignoreMessage;
        return h;
    }
};

Value XMLReader::dictionaryForXMLData(const platform::Bytes& data) {
    return dictionaryForXMLData(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

Value XMLReader::dictionaryForXMLData(std::string_view data) {
    XMLReader reader;
    return reader.objectWithData(data);
}

Value XMLReader::dictionaryForXMLString(std::string_view string) { return dictionaryForXMLData(string); }

namespace {
// Room for the whole document in one block: names, attribute values and
// texts never take more than the input, and each tag or attribute adds at
// most one member, one array slot and its share of a wide element's index.
std::size_t arenaSize(std::string_view data) {
    std::size_t marks = 0;
    for (char c : data) marks += (c == '<') | (c == '=');
    return data.size() + marks * (sizeof(doc::Member) + sizeof(doc::Node) + 8) + 1024;
}
} // namespace

Value XMLReader::objectWithData(std::string_view data) {
    prepareLibrary();
    // The library takes sizes as int; empty input is no document.
    if (data.empty() || data.size() > std::size_t(INT_MAX)) return {};
    // The first bytes come with the creation: they tell the encoding.
    const std::size_t head = std::min<std::size_t>(data.size(), 4);
    xmlSAXHandler handler = Callbacks::handler();
    std::unique_ptr<xmlParserCtxt, ContextDeleter> context(
        xmlCreatePushParserCtxt(&handler, nullptr, data.data(), static_cast<int>(head), nullptr));
    if (!context) return {};
    context->_private = this;
    xmlCtxtUseOptions(context.get(), XML_PARSE_NONET);
    // Entity references in attribute values are replaced by their text;
    // external ones stay an error there, and stay unloaded in content.
    context->replaceEntities = 1;

    platform::DocumentBuilder builder(arenaSize(data));
    builder_ = &builder;
    parser_ = context.get();
    entries_.clear();
    open_.assign(1, Open{0, nullptr, 0});
    textInProgress_.clear();
    sawText_ = false;
    errorOccurred_ = false;
    elements_ = 0;
    maxElements_ = platform::Configuration::shared().readerElementLimit();

    bool ok = feed(data, head);
    parser_ = nullptr;
    Value root;
    if (ok && !errorOccurred_) root = builder.finish(closeElement(0, false));
    builder_ = nullptr;
    entries_.clear();
    open_.clear();
    textInProgress_.clear();
    return root;
}

bool XMLReader::feed(std::string_view data, std::size_t given) {
    auto* context = static_cast<xmlParserCtxtPtr>(parser_);
    AttributeCounter counter(data, attributeLimit(maxElements_));
    unitBytes_ = counter.unitBytes();
    if (!counter.scan(data.substr(0, given))) return false;
    std::string_view rest = data.substr(given);
    std::size_t piece = kPieceBytes;
    for (;;) {
        const std::size_t n = std::min(piece, rest.size());
        const bool last = n == rest.size();
        if (!counter.scan(rest.substr(0, n))) return false;
        const int status = xmlParseChunk(context, n ? rest.data() : nullptr, static_cast<int>(n), last);
        // Text the encoding cannot convert halts the parser without marking
        // the document malformed.
        if (status < 0 || status == XML_ERR_INVALID_ENCODING) return false;
        rest.remove_prefix(n);
        if (last || !context->wellFormed || errorOccurred_ || context->instate == XML_PARSER_EOF) break;
        // The library scans what it holds back (one long tag, a comment, the
        // internal subset) again with every piece: larger pieces keep that
        // linear in the stretch's length.
        if (context->input && static_cast<std::size_t>(context->input->end - context->input->cur) > piece)
            piece = std::min(piece * 2, kLargestPieceBytes);
    }
    // A whole document has closed its one root element.
    return rest.empty() && context->wellFormed && !errorOccurred_ && open_.size() == 1 && entries_.size() == 1;
}

void XMLReader::didStartElement(const char* name, const char** attributes) {
    if (open_.size() > kMaxDepth) {
        parseErrorOccurred();
        xmlStopParser(static_cast<xmlParserCtxtPtr>(parser_));
        return;
    }
    std::size_t attributeCount = 0;
    if (attributes)
        for (const char** a = attributes; *a; a += 2) ++attributeCount;
    elements_ += 1 + attributeCount;
    if (elements_ > maxElements_) {
        parseErrorOccurred();
        xmlStopParser(static_cast<xmlParserCtxtPtr>(parser_));
        return;
    }
    const std::size_t length = std::strlen(name);
    open_.push_back(Open{entries_.size(), builder_->copyText({name, length}), static_cast<std::uint32_t>(length)});
    // The parser refuses repeated attribute names, so each is new.
    for (const char** a = attributes; a && *a; a += 2) {
        std::string_view key(a[0]), value(a[1]);
        entries_.push_back(Entry{builder_->copyText(key), static_cast<std::uint32_t>(key.size()),
                                 doc::Node::string(builder_->copyText(value), static_cast<std::uint32_t>(value.size()))});
    }
}

void XMLReader::didEndElement() {
    const bool withText = sawText_ || !textInProgress_.empty();
    Open element = open_.back();
    open_.pop_back();
    doc::Node object = closeElement(element.base, withText);
    entries_.push_back(Entry{element.name, element.length, object});
}

doc::Node XMLReader::closeElement(std::size_t base, bool withText) {
    const std::size_t n = entries_.size() - base;
    const Entry* entries = entries_.data() + base;
    // A name seen before joins its first entry's group, which becomes an array.
    groupOf_.resize(n);
    groupCount_.clear();
    members_.clear();
    std::unordered_map<std::string_view, std::uint32_t> byName;
    std::uint32_t last = 0;
    auto groupNamed = [&](std::string_view name) -> std::int64_t {
        if (!members_.empty() && members_[last].name() == name) return last;
        if (members_.size() <= kScannedGroups) {
            for (std::uint32_t g = 0; g < members_.size(); ++g)
                if (members_[g].name() == name) return g;
            return -1;
        }
        if (byName.empty())
            for (std::uint32_t g = 0; g < members_.size(); ++g) byName.emplace(members_[g].name(), g);
        auto it = byName.find(name);
        return it == byName.end() ? std::int64_t{-1} : std::int64_t{it->second};
    };
    for (std::size_t i = 0; i < n; ++i) {
        std::int64_t g = groupNamed(entries[i].view());
        if (g < 0) {
            g = static_cast<std::int64_t>(members_.size());
            members_.push_back(doc::Member{entries[i].name, entries[i].length, entries[i].value});
            groupCount_.push_back(0);
            if (!byName.empty()) byName.emplace(entries[i].view(), static_cast<std::uint32_t>(g));
        }
        last = static_cast<std::uint32_t>(g);
        groupOf_[i] = last;
        ++groupCount_[last];
    }
    bool grouped = false;
    for (std::uint32_t g = 0; g < members_.size(); ++g) {
        if (groupCount_[g] < 2) continue;
        grouped = true;
        doc::Node array;
        array.kind = doc::Kind::Array;
        array.items = static_cast<doc::Node*>(builder_->allocate(groupCount_[g] * sizeof(doc::Node), alignof(doc::Node)));
        members_[g].value = array;
    }
    if (grouped) {
        for (std::size_t i = 0; i < n; ++i) {
            doc::Node& group = members_[groupOf_[i]].value;
            if (group.kind != doc::Kind::Array) continue;
            const_cast<doc::Node*>(group.items)[group.size++] = entries[i].value;
        }
    }

    if (withText) {
        // Line feeds removed, trailing spaces and tabs trimmed (leading ones never kept).
        std::string& text = textInProgress_;
        text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
        std::size_t end = text.find_last_not_of(" \t");
        std::string_view trimmed(text.data(), end == std::string::npos ? 0 : end + 1);
        doc::Node value = doc::Node::string(builder_->copyText(trimmed), static_cast<std::uint32_t>(trimmed.size()));
        std::int64_t g = groupNamed(kStringValue);
        if (g >= 0)
            members_[static_cast<std::size_t>(g)].value = value;
        else
            members_.push_back(doc::Member{kStringValue.data(), static_cast<std::uint32_t>(kStringValue.size()), value});
        text.clear();
        sawText_ = false;
    }
    doc::Node object = builder_->object(members_.data(), members_.size());
    entries_.resize(base);
    return object;
}

void XMLReader::foundCharacters(const char* characters, int length) {
    if (length <= 0) return;
    sawText_ = true;
    std::string_view chunk(characters, static_cast<std::size_t>(length));
    if (textInProgress_.empty()) {
        std::size_t i = 0;
        while (i < chunk.size() && isDropped(chunk[i])) ++i;
        chunk.remove_prefix(i);
    }
    textInProgress_.append(chunk);
}
