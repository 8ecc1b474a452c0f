#include "Platform/Core/ValueJson.h"

namespace platform {

namespace {
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

std::string base64Encode(const Bytes& in) {
    std::string out;
    out.reserve((in.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        unsigned v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (i + 1 == in.size()) {
        unsigned v = in[i] << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == in.size()) {
        unsigned v = (in[i] << 16) | (in[i + 1] << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::optional<Bytes> base64Decode(std::string_view text) {
    Bytes out;
    unsigned buffer = 0;
    int bits = 0;
    std::size_t pad = 0;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '+') v = 62;
        else if (c == '/') v = 63;
        else if (c == '=') {
            ++pad;
            continue;
        } else return std::nullopt;
        if (pad) return std::nullopt;
        buffer = (buffer << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xff));
        }
    }
    if (pad > 2) return std::nullopt;
    return out;
}

nlohmann::json toJson(const Value& value) {
    switch (value.type()) {
    case Value::Type::Nil:
    case Value::Type::Null: return nullptr;
    case Value::Type::String: return value.asString();
    case Value::Type::Integer: return value.integerValue();
    case Value::Type::Double: return value.doubleValue();
    case Value::Type::Bool: return value.boolValue();
    case Value::Type::Data: return nlohmann::json{{"$data", base64Encode(value.asData())}};
    case Value::Type::Array: {
        auto arr = nlohmann::json::array();
        for (const auto& v : value.asArray()) arr.push_back(toJson(v));
        return arr;
    }
    case Value::Type::Dictionary: {
        auto obj = nlohmann::json::object();
        for (const auto& [k, v] : value.asDictionary()) obj[k] = toJson(v);
        return obj;
    }
    }
    return nullptr;
}

Value fromJson(const nlohmann::json& json) {
    switch (json.type()) {
    case nlohmann::json::value_t::null: return Value::null();
    case nlohmann::json::value_t::boolean: return Value(json.get<bool>());
    case nlohmann::json::value_t::number_integer: return Value(static_cast<long long>(json.get<std::int64_t>()));
    case nlohmann::json::value_t::number_unsigned: {
        auto u = json.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT64_MAX)) return Value(static_cast<double>(u));
        return Value(static_cast<long long>(u));
    }
    case nlohmann::json::value_t::number_float: return Value(json.get<double>());
    case nlohmann::json::value_t::string: return Value(json.get<std::string>());
    case nlohmann::json::value_t::array: {
        Value::ArrayType arr;
        arr.reserve(json.size());
        for (const auto& item : json) arr.push_back(fromJson(item));
        return Value(std::move(arr));
    }
    case nlohmann::json::value_t::object: {
        if (json.size() == 1 && json.contains("$data") && json["$data"].is_string()) {
            if (auto bytes = base64Decode(json["$data"].get<std::string>())) return Value(std::move(*bytes));
        }
        Dictionary d;
        d.reserve(json.size());
        for (auto it = json.begin(); it != json.end(); ++it) d.appendUnique(it.key(), fromJson(it.value()));
        return Value(std::move(d));
    }
    default: return Value();
    }
}

} // namespace platform
