/*
 * Turns a value tree into JSON text by appending to one string that is passed down the recursion.
 * stringWithFragment resets the errors and the depth and starts appendValue, which comes back to
 * itself through the array and dictionary steps. On failure the steps return false at once and the
 * half-written text is dropped, so a caller gets complete JSON or nullopt. The cause is reported
 * first, then the keys of the enclosing dictionaries from the inside out.
 */
#include "Foundation/KVTJsonWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

using platform::Value;

namespace {

const char* kindName(Value::Type type) {
    switch (type) {
    case Value::Type::Nil: return "nil";
    case Value::Type::Data: return "Data";
    case Value::Type::Double: return "Double";
    default: return "Value";
    }
}

bool needsEscape(unsigned char ch) { return ch < 0x20 || ch == '"' || ch == '\\'; }

} // namespace

std::optional<std::string> KVTJsonWriter::stringWithFragment(const Value& value) {
    clearErrorTrace();
    // A failed write leaves depth_ raised, since the container steps lower it only on success.
    depth_ = 0;
    std::string json;
    json.reserve(128);
    if (!appendValue(value, json)) return std::nullopt;
    return json;
}

std::optional<std::string> KVTJsonWriter::stringWithObject(const Value& value) {
    if (value.isDictionary() || value.isArray()) return stringWithFragment(value);
    clearErrorTrace();
    addErrorWithCode(4, "Not valid type for JSON");
    return std::nullopt;
}

// Two spaces per open container. depth_ is raised before the items and lowered before the closing
// bracket, so in [1] the 1 is indented by two and the ] stands at the margin.
void KVTJsonWriter::indent(std::string& json) const {
    json.push_back('\n');
    json.append(2 * depth_, ' ');
}

bool KVTJsonWriter::appendValue(const Value& value, std::string& json) {
    switch (value.type()) {
    case Value::Type::Dictionary: return appendDictionary(value.asDictionary(), json);
    case Value::Type::Array: return appendArray(value.asArray(), json);
    case Value::Type::String: appendString(value.asString(), json); return true;
    case Value::Type::Bool: json += value.boolValue() ? "true" : "false"; return true;
    case Value::Type::Integer: json += std::to_string(value.integerValue()); return true;
    case Value::Type::Double:
        // NaN and the infinities have no JSON form
        if (!std::isfinite(value.doubleValue())) break;
        json += platform::formatDouble(value.doubleValue());
        return true;
    case Value::Type::Null: json += "null"; return true;
    default: break;
    }
    addErrorWithCode(1, std::string("JSON serialisation not supported for ") + kindName(value.type()));
    return false;
}

bool KVTJsonWriter::appendArray(const Value::ArrayType& array, std::string& json) {
    if (++depth_ > effectiveDepthLimit()) {
        addErrorWithCode(7, "Nested too deep");
        return false;
    }
    json.push_back('[');
    bool comma = false;
    for (const Value& item : array) {
        if (comma) json.push_back(',');
        comma = true;
        if (humanReadable_) indent(json);
        if (!appendValue(item, json)) return false;
    }
    --depth_;
    if (humanReadable_ && !array.empty()) indent(json);
    json.push_back(']');
    return true;
}

bool KVTJsonWriter::appendDictionary(const platform::Dictionary& dictionary, std::string& json) {
    if (++depth_ > effectiveDepthLimit()) {
        addErrorWithCode(7, "Nested too deep");
        return false;
    }
    json.push_back('{');
    const char* colon = humanReadable_ ? " : " : ":";
    // Pointers are sorted instead of entries, which spares copying keys and values. They hold only
    // while the dictionary stays unchanged.
    std::vector<const platform::Dictionary::Entry*> entries;
    entries.reserve(dictionary.size());
    for (const auto& entry : dictionary) entries.push_back(&entry);
    if (sortKeys_)
        std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->first < b->first; });
    bool comma = false;
    for (const auto* entry : entries) {
        if (comma) json.push_back(',');
        comma = true;
        if (humanReadable_) indent(json);
        appendString(entry->first, json);
        json += colon;
        if (!appendValue(entry->second, json)) {
            // Added after the inner error: a NaN in {"a":{"b":NaN}} reports Double, then key b,
            // then key a.
            addErrorWithCode(1, "Unsupported value for key " + entry->first + " in object");
            return false;
        }
    }
    --depth_;
    if (humanReadable_ && !dictionary.empty()) indent(json);
    json.push_back('}');
    return true;
}

// Copies plain stretches whole; run is where the part not yet written begins. For a"b the quote at
// 1 writes a and its escape and sets run to 2, and the last append adds b. Bytes from 0x80 up pass
// through unchecked.
void KVTJsonWriter::appendString(const std::string& string, std::string& json) {
    json.push_back('"');
    std::size_t run = 0;
    for (std::size_t i = 0; i < string.size(); ++i) {
        auto ch = static_cast<unsigned char>(string[i]);
        if (!needsEscape(ch)) continue;
        json.append(string, run, i - run);
        run = i + 1;
        switch (ch) {
        case '"': json += "\\\""; break;
        case '\\': json += "\\\\"; break;
        case '\b': json += "\\b"; break;
        case '\t': json += "\\t"; break;
        case '\n': json += "\\n"; break;
        case '\f': json += "\\f"; break;
        case '\r': json += "\\r"; break;
        default: {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", ch);
            json += buf;
        }
        }
    }
    json.append(string, run, std::string::npos);
    json.push_back('"');
}
