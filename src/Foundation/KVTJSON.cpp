#include "Foundation/KVTJSON.h"

#include <nlohmann/json.hpp>

namespace {

platform::Value toStringTree(const nlohmann::json& j) {
    using platform::Value;
    switch (j.type()) {
    case nlohmann::json::value_t::object: {
        platform::Dictionary d;
        for (auto it = j.begin(); it != j.end(); ++it) d.set(it.key(), toStringTree(it.value()));
        return Value(std::move(d));
    }
    case nlohmann::json::value_t::array: {
        Value::ArrayType a;
        for (const auto& item : j) a.push_back(toStringTree(item));
        return Value(std::move(a));
    }
    case nlohmann::json::value_t::string: return Value(j.get<std::string>());
    case nlohmann::json::value_t::null: return Value("null");
    default: return Value(j.dump());
    }
}

} // namespace

platform::Value KVTJSONValue(std::string_view text) {
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !(j.is_object() || j.is_array())) return {};
    return toStringTree(j);
}
