#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Core/Value.h"

// Turns an XML answer into nested dictionaries: {root name: root element}.
// An element holds its attributes, its children under their names (a name
// that repeats becomes an array, in document order) and its text under
// "StringValue" (line feeds removed, spaces and tabs trimmed). CDATA adds no
// text. Malformed input gives nil. External entities are never loaded.
// Elements nest at most kMaxDepth deep; deeper documents give nil as well.
class XMLReader {
public:
    // The tree is freed recursively: hostile nesting must not exhaust the stack.
    static constexpr std::size_t kMaxDepth = 1024;

    static platform::Value dictionaryForXMLData(const platform::Bytes& data);
    static platform::Value dictionaryForXMLData(std::string_view data);
    static platform::Value dictionaryForXMLString(std::string_view string);

    // One parse per reader.
    platform::Value objectWithData(std::string_view data);

private:
    struct Callbacks;
    friend struct Callbacks;

    void didStartElement(const char* name, const char** attributes);
    void didEndElement();
    void foundCharacters(const char* characters, int length);
    void parseErrorOccurred() { errorOccurred_ = true; }

    void* parser_ = nullptr;  // the running expat parser
    bool errorOccurred_ = false;
    bool inCdata_ = false;
    std::vector<platform::Dictionary*> dictionaryStack_;
    std::string textInProgress_;
};
