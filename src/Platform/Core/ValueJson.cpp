/*
 * Converts between Value trees and JSON, carrying raw bytes as base64 text inside a one-key
 * "$data" object. Text goes through a cheap scan of its depth and element count before the parser
 * builds anything, and the resulting JSON tree is then turned into a Value by a recursive walk.
 * The walk in the other direction obeys the same depth limit. The two walks share no state: each
 * passes its depth down and reports failure up through a bool, which the public wrappers turn into
 * null or nil.
 */
#include "Platform/Core/ValueJson.h"

#include <cstdint>

#include "Platform/Core/Configuration.h"

namespace platform {

namespace {
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

std::string base64Encode(const Bytes& in) {
    std::string out;
    // Rounds up to whole groups of four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((in.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        unsigned v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One byte left over: 0x4D is shifted to 0x4D0000, whose top two six-bit groups are 19 and 16,
    // giving "TQ==".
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

// Gathers six bits per character and emits a byte whenever eight are ready. A character outside
// the alphabet, whitespace included, fails the whole decode, and empty text gives empty bytes.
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
        // Padding may only end the text, so a data character after '=' is rejected.
        if (pad) return std::nullopt;
        // At most 12 bits are pending here; older ones may shift out of the unsigned buffer
        // harmlessly, since the mask below keeps just the current byte.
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

bool jsonNestingWithin(std::string_view text, std::size_t limit) {
    return jsonShapeWithin(text, limit, SIZE_MAX);
}

// Checks limits without validating syntax, which is left to the parser. The element count is an
// upper bound: "[1,2]" counts 3, exactly its values, but "[]" counts 2.
bool jsonShapeWithin(std::string_view text, std::size_t depthLimit, std::size_t elementLimit) {
    std::size_t depth = 0;
    // Every value but the first follows a comma or opens a container.
    std::size_t elements = 1;
    bool inString = false, escaped = false;
    for (char c : text) {
        // Brackets and commas inside strings must not count, and an escaped quote must not end the
        // string.
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') {
            // The closing branch below tests depth first because an unmatched bracket would
            // otherwise wrap the unsigned counter.
            if (++depth > depthLimit || ++elements > elementLimit) return false;
        } else if ((c == ']' || c == '}') && depth > 0) --depth;
        else if (c == ',' && ++elements > elementLimit) return false;
    }
    return true;
}

nlohmann::json parseJson(std::string_view text) {
    // Must run before the parse, so that oversized text never becomes a tree. The discarded result
    // matches what the non-throwing parser returns for bad syntax, so callers test for one failure
    // value.
    if (!jsonShapeWithin(text, kMaxJsonDepth, Configuration::shared().readerElementLimit()))
        return nlohmann::json(nlohmann::json::value_t::discarded);
    return nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
}

namespace {

// Each returns false once the tree goes deeper than kMaxJsonDepth.
bool toJsonAt(const Value& value, std::size_t depth, nlohmann::json& out) {
    switch (value.type()) {
    case Value::Type::Nil:
    case Value::Type::Null: out = nullptr; return true;
    case Value::Type::String: out = value.asString(); return true;
    case Value::Type::Integer: out = value.integerValue(); return true;
    case Value::Type::Double: out = value.doubleValue(); return true;
    case Value::Type::Bool: out = value.boolValue(); return true;
    case Value::Type::Data: out = nlohmann::json{{"$data", base64Encode(value.asData())}}; return true;
    case Value::Type::Array: {
        // The root is at depth 0, so exactly kMaxJsonDepth nested containers fit, as in the text
        // scan; scalars may sit one level below the last.
        if (depth >= kMaxJsonDepth) return false;
        out = nlohmann::json::array();
        for (const auto& v : value.asArray()) {
            nlohmann::json item;
            if (!toJsonAt(v, depth + 1, item)) return false;
            out.push_back(std::move(item));
        }
        return true;
    }
    case Value::Type::Dictionary: {
        if (depth >= kMaxJsonDepth) return false;
        out = nlohmann::json::object();
        for (const auto& [k, v] : value.asDictionary()) {
            nlohmann::json item;
            if (!toJsonAt(v, depth + 1, item)) return false;
            // This JSON type keeps object keys sorted, so the dictionary's insertion order is not
            // carried over.
            out[k] = std::move(item);
        }
        return true;
    }
    }
    out = nullptr;
    return true;
}

bool fromJsonAt(const nlohmann::json& json, std::size_t depth, Value& out) {
    switch (json.type()) {
    case nlohmann::json::value_t::null: out = Value::null(); return true;
    case nlohmann::json::value_t::boolean: out = Value(json.get<bool>()); return true;
    case nlohmann::json::value_t::number_integer:
        out = Value(static_cast<long long>(json.get<std::int64_t>()));
        return true;
    case nlohmann::json::value_t::number_unsigned: {
        auto u = json.get<std::uint64_t>();
        // Integers above INT64_MAX do not fit the signed form and become doubles, which may round
        // them; 5 stays an integer.
        if (u > static_cast<std::uint64_t>(INT64_MAX)) out = Value(static_cast<double>(u));
        else out = Value(static_cast<long long>(u));
        return true;
    }
    case nlohmann::json::value_t::number_float: out = Value(json.get<double>()); return true;
    case nlohmann::json::value_t::string: out = Value(json.get<std::string>()); return true;
    case nlohmann::json::value_t::array: {
        if (depth >= kMaxJsonDepth) return false;
        Value::ArrayType arr;
        arr.reserve(json.size());
        for (const auto& item : json) {
            Value v;
            if (!fromJsonAt(item, depth + 1, v)) return false;
            arr.push_back(std::move(v));
        }
        out = Value(std::move(arr));
        return true;
    }
    case nlohmann::json::value_t::object: {
        if (depth >= kMaxJsonDepth) return false;
        // Reverses the form toJsonAt writes for raw bytes. If the text is not valid base64, the
        // object falls through and is read as an ordinary dictionary. The contains test must come
        // first, since indexing a const object needs an existing key.
        if (json.size() == 1 && json.contains("$data") && json["$data"].is_string()) {
            if (auto bytes = base64Decode(json["$data"].get<std::string>())) {
                out = Value(std::move(*bytes));
                return true;
            }
        }
        Dictionary d;
        d.reserve(json.size());
        for (auto it = json.begin(); it != json.end(); ++it) {
            Value v;
            if (!fromJsonAt(it.value(), depth + 1, v)) return false;
            // Keys of a JSON object are already unique, which is what appendUnique requires.
            d.appendUnique(it.key(), std::move(v));
        }
        out = Value(std::move(d));
        return true;
    }
    // Discarded input from a failed parse ends here as nil, distinct from a JSON null, which
    // becomes the null object.
    default: out = Value(); return true;
    }
}

} // namespace

nlohmann::json toJson(const Value& value) {
    nlohmann::json out;
    // A tree that is too deep yields null as a whole, never a truncated copy.
    if (!toJsonAt(value, 0, out)) return nullptr;
    return out;
}

Value fromJson(const nlohmann::json& json) {
    Value out;
    if (!fromJsonAt(json, 0, out)) return Value();
    return out;
}

} // namespace platform
