/*
 * Turns JSON text into value trees and back, through free functions that build a fresh reader or
 * writer for each call, or through one object that keeps both along with their settings. The free
 * functions lose the error trace when they return, so three of them log it first on failure. The
 * object's calls go to its own reader or writer, and a failure there is copied into the object's
 * trace.
 */
#include "Foundation/KVTJSON.h"

#include "Platform/Core/Console.h"

using platform::Value;

Value KVTJSONValue(std::string_view text) {
    KVTJsonParser parser;
    return parser.objectWithString(text);
}

Value JSONFragmentValue(std::string_view text) {
    KVTJsonParser parser;
    Value o = parser.fragmentWithString(text);
    // Nil can mean failure here because a JSON null is read as the string "null".
    if (o.isNil())
        platform::Console::log("-JSONFragmentValue failed. Error trace is: " + describeErrorTrace(parser.errorTrace()));
    return o;
}

std::optional<std::string> JSONFragment(const Value& value) {
    KVTJsonWriter writer;
    auto json = writer.stringWithFragment(value);
    if (!json) platform::Console::log("-JSONFragment failed. Error trace is: " + describeErrorTrace(writer.errorTrace()));
    return json;
}

std::optional<std::string> JSONRepresentation(const Value& value) {
    KVTJsonWriter writer;
    auto json = writer.stringWithObject(value);
    if (!json)
        platform::Console::log("-JSONRepresentation failed. Error trace is: " + describeErrorTrace(writer.errorTrace()));
    return json;
}

KVTJSON::KVTJSON() {
    jsonParser_.setMaxDepth(kDefaultMaxDepth);
    jsonWriter_.setMaxDepth(kDefaultMaxDepth);
}

// The reader and the writer hold limits of their own, so all three copies must change together;
// maxDepth() answers from the reader's. With 0 or 5000, effectiveDepthLimit() gives 2048.
void KVTJSON::setMaxDepth(std::uint64_t maxDepth) {
    KVTJsonBase::setMaxDepth(maxDepth);
    jsonParser_.setMaxDepth(maxDepth);
    jsonWriter_.setMaxDepth(maxDepth);
}

// Call it right after the failed call, while `inner` still holds that trace. `error` may be null,
// and receives the newest entry, whose underlying chain leads back to the older ones.
void KVTJSON::takeTrace(const KVTJsonBase& inner, KVTJsonError* error) {
    clearErrorTrace();
    errorTrace_ = inner.errorTrace();
    if (error && !errorTrace_.empty()) *error = errorTrace_.back();
}

std::optional<std::string> KVTJSON::stringWithObject(const Value& value) {
    auto json = jsonWriter_.stringWithObject(value);
    if (!json) takeTrace(jsonWriter_, nullptr);
    return json;
}

std::optional<std::string> KVTJSON::stringWithObject(const Value& value, bool allowScalar, KVTJsonError* error) {
    auto json = allowScalar ? jsonWriter_.stringWithFragment(value) : jsonWriter_.stringWithObject(value);
    if (!json) takeTrace(jsonWriter_, error);
    return json;
}

std::optional<std::string> KVTJSON::stringWithFragment(const Value& value, KVTJsonError* error) {
    return stringWithObject(value, true, error);
}

std::optional<std::string> KVTJSON::stringWithObject(const Value& value, KVTJsonError* error) {
    return stringWithObject(value, false, error);
}

Value KVTJSON::objectWithString(std::optional<std::string_view> text) {
    Value o = jsonParser_.objectWithString(text);
    if (o.isNil()) takeTrace(jsonParser_, nullptr);
    return o;
}

// A top-level scalar such as 12 is accepted only with allowScalar; the two shorter overloads below
// just fix that flag.
Value KVTJSON::objectWithString(std::optional<std::string_view> text, bool allowScalar, KVTJsonError* error) {
    Value o = allowScalar ? jsonParser_.fragmentWithString(text) : jsonParser_.objectWithString(text);
    if (o.isNil()) takeTrace(jsonParser_, error);
    return o;
}

Value KVTJSON::fragmentWithString(std::optional<std::string_view> text, KVTJsonError* error) {
    return objectWithString(text, true, error);
}

Value KVTJSON::objectWithString(std::optional<std::string_view> text, KVTJsonError* error) {
    return objectWithString(text, false, error);
}
