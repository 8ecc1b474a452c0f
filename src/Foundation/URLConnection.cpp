#include "Foundation/URLConnection.h"

#include <string_view>

#include "Foundation/KVTJSON.h"

platform::Value URLConnection::getDictionary(const platform::Bytes& body) {
    using platform::Value;
    if (body.empty()) return {};
    std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
    if (text.size() >= 6 && (text.substr(0, 6) == "<html>" || text.substr(0, 6) == "<!DOCT"))
        return Value::dictionary({{"html", Value(std::string(text))}});
    if (Value tree = KVTJSONValue(text); !tree.isNil()) return tree;
    return Value::dictionary({{"data", Value(body)}});
}
