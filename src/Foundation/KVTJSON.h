#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/KVTJsonBase.h"
#include "Foundation/KVTJsonParser.h"
#include "Foundation/KVTJsonWriter.h"
#include "Platform/Core/Value.h"

// Reads a JSON object or array into a tree whose scalars are all strings:
// numbers keep their literal text, true/false/null become "true"/"false"/"null".
// Nil on any error, and for a top-level scalar. Nothing is logged.
platform::Value KVTJSONValue(std::string_view text);
// Any JSON value, scalars included; a failure is written to the console.
platform::Value JSONFragmentValue(std::string_view text);
// JSON text of any value / of a dictionary or array; a failure is written to the console.
std::optional<std::string> JSONFragment(const platform::Value& value);
std::optional<std::string> JSONRepresentation(const platform::Value& value);

// One reader and one writer behind one error trace.
class KVTJSON : public KVTJsonBase {
public:
    KVTJSON();

    std::optional<std::string> stringWithObject(const platform::Value& value);
    std::optional<std::string> stringWithObject(const platform::Value& value, bool allowScalar, KVTJsonError* error);
    std::optional<std::string> stringWithFragment(const platform::Value& value, KVTJsonError* error);
    std::optional<std::string> stringWithObject(const platform::Value& value, KVTJsonError* error);

    platform::Value objectWithString(std::optional<std::string_view> text);
    platform::Value objectWithString(std::optional<std::string_view> text, bool allowScalar, KVTJsonError* error);
    platform::Value fragmentWithString(std::optional<std::string_view> text, KVTJsonError* error);
    platform::Value objectWithString(std::optional<std::string_view> text, KVTJsonError* error);

    std::uint64_t maxDepth() const { return jsonParser_.maxDepth(); }
    void setMaxDepth(std::uint64_t maxDepth);
    bool humanReadable() const { return jsonWriter_.humanReadable(); }
    void setHumanReadable(bool on) { jsonWriter_.setHumanReadable(on); }
    bool sortKeys() const { return jsonWriter_.sortKeys(); }
    void setSortKeys(bool on) { jsonWriter_.setSortKeys(on); }

private:
    void takeTrace(const KVTJsonBase& inner, KVTJsonError* error);

    KVTJsonParser jsonParser_;
    KVTJsonWriter jsonWriter_;
};
