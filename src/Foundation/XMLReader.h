#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Core/Document.h"
#include "Platform/Core/Value.h"

// Turns an XML answer into nested dictionaries: {root name: root element}.
// An element holds its attributes, its children under their names (a name
// that repeats becomes an array, in document order) and its text under
// "StringValue" (line feeds removed, spaces and tabs trimmed). CDATA adds no
// text. A document reads in any encoding the parser knows, and its text
// arrives as UTF-8. Malformed input gives nil. Entities declared in the document are
// expanded within the parser's amplification limits; external entities, the
// external DTD and parameter entities are never loaded (a document that
// refers to a parameter entity gives nil).
// Elements nest at most kMaxDepth deep, a start tag holds at most
// kMaxAttributesPerTag attributes, and a document holds at most the
// configuration's reader element limit of elements and attributes; deeper or
// larger documents give nil as well.
class XMLReader {
public:
    // Hostile nesting is refused early.
    static constexpr std::size_t kMaxDepth = 1024;
    // The parser is given the text in pieces and keeps only what it has not
    // read yet: no copy of a whole answer is made.
    static constexpr std::size_t kPieceBytes = 64 * 1024;
    static constexpr std::size_t kLargestPieceBytes = 1024 * 1024;
    // The parser compares each attribute of a tag with all earlier ones, so a
    // tag with millions would take hours; this many take milliseconds and no
    // real feed comes near. A start tag with more attributes gives nil.
    static constexpr std::size_t kMaxAttributesPerTag = 1024;

    static platform::Value dictionaryForXMLData(const platform::Bytes& data);
    static platform::Value dictionaryForXMLData(std::string_view data);
    static platform::Value dictionaryForXMLString(std::string_view string);

    // One parse per reader.
    platform::Value objectWithData(std::string_view data);

private:
    struct Callbacks;
    friend struct Callbacks;
    // An attribute or a finished child element of an open element.
    struct Entry {
        const char* name;
        std::uint32_t length;
        platform::doc::Node value;
        std::string_view view() const { return {name, length}; }
    };

    void didStartElement(const char* name, const char** attributes);
    void didEndElement();
    void foundCharacters(const char* characters, int length);
    void parseErrorOccurred() { errorOccurred_ = true; }
    class Utf8Text;
    // Runs the parser over the text; whether the document was read whole and
    // well formed.
    bool feed(Utf8Text& text);
    // The element's entries as one object: repeated names grouped into arrays.
    platform::doc::Node closeElement(std::size_t base, bool withText);

    void* parser_ = nullptr;  // the running parser
    platform::DocumentBuilder* builder_ = nullptr;
    bool errorOccurred_ = false;
    std::size_t elements_ = 0;
    std::size_t maxElements_ = 0;
    // Attributes and finished children of the open elements, innermost last.
    std::vector<Entry> entries_;
    struct Open {
        std::size_t base;  // where its entries start
        const char* name;
        std::uint32_t length;
    };
    std::vector<Open> open_;  // the root's slot first
    std::vector<std::uint32_t> groupOf_;
    std::vector<std::uint32_t> groupCount_;
    std::vector<platform::doc::Member> members_;
    // Text since the last end tag. Leading spaces, tabs and line feeds are
    // dropped on arrival (the trimmed text would lose them anyway).
    std::string textInProgress_;
    bool sawText_ = false;
};
