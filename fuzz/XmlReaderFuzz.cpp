// The XML reader on arbitrary bytes: never crashes or hangs; a tree always has
// exactly one root entry, and no element of it holds more attributes than a
// start tag may have, whatever the encoding.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Foundation/XMLReader.h"

namespace {

// An element's attributes are its text entries other than its own text, and
// the arrays a child of the same name starts with an attribute's text.
std::size_t attributesOf(const platform::Value& element) {
    std::size_t count = 0;
    element.forEachEntry([&](std::string_view key, const platform::Value& value) {
        if (value.isString() ? key != "StringValue" : value.isArray() && value.objectAtIndex(0).isString()) ++count;
    });
    return count;
}

void check(const platform::Value& value) {
    if (value.isArray()) {
        value.forEachItem([](const platform::Value& item) { check(item); });
        return;
    }
    if (!value.isDictionary()) return;
    if (attributesOf(value) > XMLReader::kMaxAttributesPerTag) __builtin_trap();
    value.forEachEntry([](std::string_view, const platform::Value& child) { check(child); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::Value tree =
        XMLReader::dictionaryForXMLData(std::string_view(reinterpret_cast<const char*>(data), size));
    if (tree.isNil()) return 0;
    if (!tree.isDictionary() || tree.count() != 1) __builtin_trap();
    tree.forEachEntry([](std::string_view, const platform::Value& root) { check(root); });
    return 0;
}
