// The browse server's suggestion feed on arbitrary bytes: the XML tree read,
// then its items picked out. Never crashes or hangs; every item has a type
// and a name (empty when missing) and no image address that is empty.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Browse/SuggestionFeed.h"
#include "Foundation/XMLReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::Value tree =
        XMLReader::dictionaryForXMLData(std::string_view(reinterpret_cast<const char*>(data), size));
    auto items = suggestionfeed::itemsOf(tree);
    if (items)
        for (const auto& item : *items)
            if (item.imageUrl && item.imageUrl->empty()) __builtin_trap();
    return 0;
}
