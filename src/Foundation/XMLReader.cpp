#include "Foundation/XMLReader.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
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
// refused before the parser spends its quadratic time on it. Reads UTF-8,
// the text the parser reads (ASCII bytes are ASCII characters there).
class AttributeCounter {
public:
    explicit AttributeCounter(std::size_t limit) : limit_(limit) {}

    // Whether every start tag so far holds at most the limit of attributes.
    bool scan(std::string_view piece) {
        for (char c : piece)
            if (!step(c)) return false;
        return true;
    }

    // Inside a document type's internal subset, which the parser reads only
    // when it has all of it.
    bool inSubset() const { return inSubset_; }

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
};

void ignoreStructured(void*, xmlErrorPtr) {}

// Keeps libxml2 from writing what it thinks of the text on this thread while
// the reader runs (converters and buffers report outside any parser): a bad
// answer gives nil, quietly.
class QuietLibrary {
public:
    QuietLibrary() : handler_(xmlStructuredError), context_(xmlStructuredErrorContext) {
        xmlSetStructuredErrorFunc(nullptr, ignoreStructured);
    }
    ~QuietLibrary() { xmlSetStructuredErrorFunc(context_, handler_); }
    QuietLibrary(const QuietLibrary&) = delete;
    QuietLibrary& operator=(const QuietLibrary&) = delete;

private:
    xmlStructuredErrorFunc handler_;
    void* context_;
};

// The encoding the parser reads the document in, as it decides it from the
// first bytes and the declaration: a parser of its own runs up to the
// declaration's end and no further. Empty for UTF-8 (no conversion); nullopt
// when the parser refuses the document before its first element.
std::optional<std::string> encodingOf(std::string_view data) {
    struct Probe {
        static void startDocument(void* context) {
            auto* parser = static_cast<xmlParserCtxtPtr>(context);
            const xmlCharEncodingHandler* encoder =
                parser->input && parser->input->buf ? parser->input->buf->encoder : nullptr;
            *static_cast<std::optional<std::string>*>(parser->_private) = encoder && encoder->name ? encoder->name : "";
            xmlStopParser(parser);
        }
    };
    xmlSAXHandler handler{};
    handler.initialized = 1;
    handler.startDocument = Probe::startDocument;
    handler.warning = ignoreMessage;
    handler.error = ignoreMessage;
    handler.fatalError = ignoreMessage;
    const std::size_t head = std::min<std::size_t>(data.size(), 4);
    std::unique_ptr<xmlParserCtxt, ContextDeleter> context(
        xmlCreatePushParserCtxt(&handler, nullptr, data.data(), static_cast<int>(head), nullptr));
    if (!context) return std::nullopt;
    std::optional<std::string> encoding;
    context->_private = &encoding;
    xmlCtxtUseOptions(context.get(), XML_PARSE_NONET);
    std::string_view rest = data.substr(head);
    // A declaration is short: small pieces first.
    std::size_t piece = 256;
    for (;;) {
        const std::size_t n = std::min(piece, rest.size());
        const bool last = n == rest.size();
        xmlParseChunk(context.get(), n ? rest.data() : nullptr, static_cast<int>(n), last);
        rest.remove_prefix(n);
        if (last || encoding || !context->wellFormed || context->instate == XML_PARSER_EOF) break;
        piece = std::min(piece * 2, XMLReader::kLargestPieceBytes);
    }
    return encoding;
}

} // namespace

// The document's text as UTF-8, a piece at a time: converted with the
// parser's own converter for the document's encoding, or passed through when
// it is UTF-8 already. What has been taken and not yet handed over is held.
class XMLReader::Utf8Text {
public:
    Utf8Text(std::string_view raw, xmlCharEncodingHandler* converter) : raw_(raw), converter_(converter) {
        if (converter_) {
            in_ = xmlBufferCreate();
            out_ = xmlBufferCreate();
        }
    }
    ~Utf8Text() {
        if (converter_) xmlCharEncCloseFunc(converter_);
        if (in_) xmlBufferFree(in_);
        if (out_) xmlBufferFree(out_);
    }
    Utf8Text(const Utf8Text&) = delete;
    Utf8Text& operator=(const Utf8Text&) = delete;

    bool valid() const { return !converter_ || (in_ && out_); }
    bool taken() const { return raw_.empty(); }
    std::size_t left() const { return raw_.size(); }

    // Takes the next `bytes` of the document; `fresh` is the UTF-8 they gave,
    // now at the end of what is held. False for text the encoding cannot read
    // (or a character cut off at the end).
    bool take(std::size_t bytes, std::string_view& fresh) {
        bytes = std::min(bytes, raw_.size());
        const std::string_view piece = raw_.substr(0, bytes);
        raw_.remove_prefix(bytes);
        if (!converter_) {
            if (held_.empty()) held_ = piece;
            else held_ = {held_.data(), held_.size() + piece.size()};
            fresh = piece;
            return true;
        }
        const std::size_t before = static_cast<std::size_t>(xmlBufferLength(out_));
        if (!piece.empty() &&
            xmlBufferAdd(in_, reinterpret_cast<const xmlChar*>(piece.data()), static_cast<int>(piece.size())) != 0)
            return false;
        while (xmlBufferLength(in_) > 0) {
            const int waiting = xmlBufferLength(in_);
            const int status = xmlCharEncInFunc(converter_, out_, in_);
            // No progress: an error, or the start of a character whose end
            // comes with the next piece.
            if (xmlBufferLength(in_) == waiting) {
                if (status == -2 || raw_.empty()) return false;
                break;
            }
        }
        const std::string_view all(reinterpret_cast<const char*>(xmlBufferContent(out_)),
                                   static_cast<std::size_t>(xmlBufferLength(out_)));
        held_ = all;
        fresh = all.substr(before);
        return true;
    }

    std::string_view held() const { return held_; }
    // The held text has been handed over.
    void release() {
        held_ = {};
        if (out_) xmlBufferEmpty(out_);
    }

private:
    std::string_view raw_;
    xmlCharEncodingHandler* converter_;
    xmlBufferPtr in_ = nullptr;
    xmlBufferPtr out_ = nullptr;
    std::string_view held_;
};

namespace {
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
    // The parser reads the UTF-8 the attribute count has read, and nothing
    // else: it was told to ignore the declared encoding, and its first bytes
    // may not switch it to another.
    static void startDocument(void* context) {
        auto* parser = static_cast<xmlParserCtxtPtr>(context);
        if (parser->input && parser->input->buf && parser->input->buf->encoder) {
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
        if (content && !AttributeCounter(attributeLimit(r->maxElements_)).scan(reinterpret_cast<const char*>(content))) {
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
    QuietLibrary quiet;
    // The parser is handed UTF-8, so that the attribute count reads the
    // characters it reads, whatever the document's encoding.
    std::optional<std::string> encoding = encodingOf(data);
    if (!encoding) return {};
    xmlCharEncodingHandler* converter = nullptr;
    if (!encoding->empty() && !(converter = xmlFindCharEncodingHandler(encoding->c_str()))) return {};
    Utf8Text text(data, converter);
    if (!text.valid()) return {};

    platform::DocumentBuilder builder(arenaSize(data));
    builder_ = &builder;
    entries_.clear();
    open_.assign(1, Open{0, nullptr, 0});
    textInProgress_.clear();
    sawText_ = false;
    errorOccurred_ = false;
    elements_ = 0;
    maxElements_ = platform::Configuration::shared().readerElementLimit();

    bool ok = feed(text);
    Value root;
    if (ok && !errorOccurred_) root = builder.finish(closeElement(0, false));
    builder_ = nullptr;
    entries_.clear();
    open_.clear();
    textInProgress_.clear();
    return root;
}

bool XMLReader::feed(Utf8Text& text) {
    AttributeCounter counter(attributeLimit(maxElements_));
    // The first bytes come with the creation: they tell the parser the text
    // is UTF-8 (and whether a byte-order mark leads).
    std::string_view fresh;
    if (!text.take(4, fresh) || !counter.scan(fresh)) return false;
    xmlSAXHandler handler = Callbacks::handler();
    const std::string_view head = text.held();
    std::unique_ptr<xmlParserCtxt, ContextDeleter> owner(xmlCreatePushParserCtxt(
        &handler, nullptr, head.empty() ? nullptr : head.data(), static_cast<int>(head.size()), nullptr));
    text.release();
    if (!owner) return false;
    xmlParserCtxtPtr context = owner.get();
    context->_private = this;
    // The declared encoding is the one the text was converted from.
    xmlCtxtUseOptions(context, XML_PARSE_NONET | XML_PARSE_IGNORE_ENC);
    // Entity references in attribute values are replaced by their text;
    // external ones stay an error there, and stay unloaded in content.
    context->replaceEntities = 1;
    parser_ = context;
    struct Done {
        void*& parser;
        ~Done() { parser = nullptr; }
    } done{parser_};

    std::size_t piece = kPieceBytes;
    for (;;) {
        const bool last = text.left() <= piece;
        if (!text.take(piece, fresh) || !counter.scan(fresh)) return false;
        // The parser looks for the end of an internal subset in what it
        // holds, and loses its place when a piece ends in a comment there:
        // the subset goes to it whole.
        if (counter.inSubset() && !last) continue;
        const std::string_view given = text.held();
        if (given.size() > std::size_t(INT_MAX)) return false;
        const int status = xmlParseChunk(context, given.empty() ? nullptr : given.data(),
                                         static_cast<int>(given.size()), last);
        text.release();
        // Text that is not UTF-8 halts the parser without marking the
        // document malformed.
        if (status < 0 || status == XML_ERR_INVALID_ENCODING) return false;
        if (last || !context->wellFormed || errorOccurred_ || context->instate == XML_PARSER_EOF) break;
        // The library scans what it holds back (one long tag, a comment) again
        // with every piece: larger pieces keep that linear in the stretch's length.
        if (context->input && static_cast<std::size_t>(context->input->end - context->input->cur) > piece)
            piece = std::min(piece * 2, kLargestPieceBytes);
    }
    // A whole document has closed its one root element.
    return text.taken() && context->wellFormed && !errorOccurred_ && open_.size() == 1 && entries_.size() == 1;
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
