/*
 * Supplies the shared non-template part of the model engine: it converts loosely typed answer
 * values to text, numbers and lists, counts the depth of nested reading, and maps answer keys to
 * field slots by hashing. Values that cannot be converted give a default instead of an error. Each
 * model class builds one KeyPlan and afterwards only looks keys up in it.
 */
#include "Model/KVTModelObject.h"

#include <cmath>
#include <limits>

namespace kvtmodel {

namespace {
// Kept per thread, so answers read in parallel do not add to each other's depth.
thread_local int nestingDepth = 0;
}

NestingGuard::NestingGuard() { ++nestingDepth; }
NestingGuard::~NestingGuard() { --nestingDepth; }
// The guard has already counted itself, so level 32 is still built and level 33 is refused.
bool NestingGuard::tooDeep() const { return nestingDepth > kMaxModelNesting; }

std::optional<std::string> textReading(const platform::Value& v) {
    switch (v.type()) {
    case platform::Value::Type::String: return std::string(v.stringView());
    // Typed JSON hands numbers and flags where the string tree has their text.
    case platform::Value::Type::Integer:
    case platform::Value::Type::Double: return v.stringValue();
    case platform::Value::Type::Bool: return std::string(v.boolValue() ? "true" : "false");
    default: return std::nullopt;
    }
}

double numberReading(const platform::Value& v) {
    double d = v.doubleValue(); // 0 for nil, collections and text without a leading number
    return std::isnan(d) ? 0.0 : d;
}

bool flagReading(const platform::Value& v) { return v.boolValue(); }

std::int32_t wholeNumber(double d) {
    if (std::isnan(d)) return 0;
    // The limits are tested before the cast, since casting an out-of-range double is undefined. So
    // 3e9 gives 2147483647 and -2.7 truncates to -2.
    if (d >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (d <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(d);
}

std::int64_t wholeNumber64(double d) {
    if (std::isnan(d)) return 0;
    // 2^63 is exactly representable; anything at or above it saturates.
    constexpr double limit = 9223372036854775808.0;
    if (d >= limit) return std::numeric_limits<std::int64_t>::max();
    // Strictly less, because -2^63 itself fits and can go through the cast.
    if (d < -limit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
}

platform::Value shallowCopy(const platform::Value& v) {
    if (v.isArray()) return platform::Value(platform::Value::ArrayType(v.asArray()));
    if (v.isDictionary()) return platform::Value(platform::Dictionary(v.asDictionary()));
    return v;
}

platform::Value elementsAsArray(const platform::Value& raw) {
    if (raw.isArray()) return shallowCopy(raw);
    if (raw.isNilOrNull()) return platform::Value::array();
    return platform::Value::array({raw});
}

KVTList<platform::Value> dictionaryList(const platform::Value& raw) {
    auto list = KVTList<platform::Value>::emptyList();
    if (raw.isArray()) {
        raw.forEachItem([&](const platform::Value& element) {
            if (element.isDictionary()) list.push_back(element);
        });
    } else if (raw.isDictionary()) {
        list.push_back(raw);
    }
    return list;
}

namespace {
// Length and a few characters: keys of one class rarely share all of them,
// and a shared hash only costs a probe.
std::size_t keyHash(std::string_view key) {
    std::size_t n = key.size();
    // An empty key has no characters for the reads below.
    if (n == 0) return 0;
    auto at = [&](std::size_t i) { return static_cast<std::size_t>(static_cast<unsigned char>(key[i])); };
    std::size_t h = n * 0x9E3779B97F4A7C15ull;
    h ^= at(0) | at(n / 2) << 8 | at(n - 1) << 16 | at(n > 1 ? 1 : 0) << 24;
    h *= 0xC2B2AE3D27D4EB4Full;
    return h ^ (h >> 31);
}
} // namespace

KeyPlan::KeyPlan(std::vector<std::string_view> keys) : keys_(std::move(keys)) {
    // The capacity stays a power of two, so the mask works as a modulo, and at least twice the key
    // count, so a free slot always remains to end a probe. Eleven keys give 32.
    std::size_t capacity = 8;
    while (capacity < keys_.size() * 2) capacity *= 2;
    table_.assign(capacity, 0);
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        std::size_t slot = keyHash(keys_[i]) & (capacity - 1);
        while (table_[slot]) slot = (slot + 1) & (capacity - 1);
        // Stored as index plus one, because 0 marks a free slot.
        table_[slot] = static_cast<std::uint16_t>(i + 1);
    }
}

int KeyPlan::slotOf(std::string_view key) const {
    const std::size_t mask = table_.size() - 1;
    for (std::size_t slot = keyHash(key) & mask;; slot = (slot + 1) & mask) {
        std::uint16_t at = table_[slot];
        // Building the table would have put the key in this free slot at the latest, so it is not
        // in the plan.
        if (!at) return -1;
        if (keys_[at - 1] == key) return at - 1;
    }
}

} // namespace kvtmodel
