#pragma once

#include <optional>
#include <string>

#include "Foundation/KVTJsonBase.h"
#include "Platform/Core/Value.h"

// Writes a value tree as JSON text.
class KVTJsonWriter : public KVTJsonBase {
public:
    // Any value (nil and raw bytes excepted). nullopt on error (see errorTrace()).
    std::optional<std::string> stringWithFragment(const platform::Value& value);
    // Only a dictionary or an array.
    std::optional<std::string> stringWithObject(const platform::Value& value);

    bool humanReadable() const { return humanReadable_; }
    void setHumanReadable(bool on) { humanReadable_ = on; }
    bool sortKeys() const { return sortKeys_; }
    void setSortKeys(bool on) { sortKeys_ = on; }

private:
    void indent(std::string& json) const;
    bool appendValue(const platform::Value& value, std::string& json);
    bool appendArray(const platform::Value::ArrayType& array, std::string& json);
    bool appendDictionary(const platform::Dictionary& dictionary, std::string& json);
    void appendString(const std::string& string, std::string& json);

    bool sortKeys_ = false;
    bool humanReadable_ = false;
};
