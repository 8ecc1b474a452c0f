/*
 * Reads decimal text into an integer mantissa and a power of ten, and adds and prints such numbers
 * without rounding. One scanner serves both readings: parse insists that it used the whole text,
 * leading accepts whatever follows the number. The constructor strips trailing zeros, so equal
 * numbers have equal fields, which the defaulted comparison relies on. What does not fit gives no
 * result instead of a rounded one.
 */
#include "Platform/Core/DecimalNumber.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace platform {

namespace {

// Any 18 digits fit in a signed 64-bit integer, so building the mantissa digit by digit cannot
// overflow.
constexpr int kMaxDigits = 18;
constexpr int kMaxExponent = 64;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Reads a number at the start of the text; `used` is how many characters it took.
std::optional<DecimalNumber> readNumber(std::string_view text, std::size_t& used) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t mantissa = 0;
    int digits = 0, exponent = 0;
    bool any = false;
    auto take = [&](char c, bool fraction) -> bool {
        any = true;
        // Leading zeros use up none of the 18 digits, but after the dot they still move the
        // exponent: "0.05" becomes 5 with exponent -2. Zeros after the first other digit do count.
        if (digits == 0 && c == '0') {
            if (fraction) --exponent;
            return true;
        }
        if (digits >= kMaxDigits) return false;
        mantissa = mantissa * 10 + (c - '0');
        ++digits;
        if (fraction) --exponent;
        return true;
    };
    while (i < text.size() && isDigit(text[i]))
        if (!take(text[i++], false)) return std::nullopt;
    if (i < text.size() && text[i] == '.') {
        // A dot needs a digit on at least one side: "5." and ".5" are numbers, "." is not.
        std::size_t dot = i++;
        bool fractionDigits = false;
        while (i < text.size() && isDigit(text[i])) {
            if (!take(text[i++], true)) return std::nullopt;
            fractionDigits = true;
        }
        if (!any && !fractionDigits) i = dot;
    }
    if (!any) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        // The exponent is taken only when a digit follows. In "3em" the number ends after the 3,
        // so leading gives 3 and parse gives nothing.
        std::size_t at = i + 1;
        bool expNegative = false;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) expNegative = text[at++] == '-';
        if (at < text.size() && isDigit(text[at])) {
            int e = 0;
            while (at < text.size() && isDigit(text[at])) {
                // Tested before each further digit, so `e` stays below 650 and cannot overflow.
                // The exact limit is applied below to the sum with the fraction's shift: "0.5e65"
                // passes with 64.
                if (e > kMaxExponent) return std::nullopt;
                e = e * 10 + (text[at++] - '0');
            }
            exponent += expNegative ? -e : e;
            i = at;
        }
    }
    if (exponent > kMaxExponent || exponent < -kMaxExponent) return std::nullopt;
    used = i;
    return DecimalNumber(negative ? -mantissa : mantissa, exponent);
}

} // namespace

void DecimalNumber::normalize() {
    // Zero leaves first, since the loop below would never end on it. Otherwise 1250 with exponent
    // -2 becomes 125 with exponent -1.
    if (mantissa_ == 0) {
        exponent_ = 0;
        return;
    }
    while (mantissa_ % 10 == 0) {
        mantissa_ /= 10;
        ++exponent_;
    }
}

std::optional<DecimalNumber> DecimalNumber::parse(std::string_view text) {
    std::size_t used = 0;
    auto n = readNumber(text, used);
    if (!n || used != text.size()) return std::nullopt;
    return n;
}

DecimalNumber DecimalNumber::leading(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    std::size_t used = 0;
    // A number beyond the limits also reads as zero, not as its first digits.
    return readNumber(text.substr(i), used).value_or(DecimalNumber());
}

std::string DecimalNumber::stringValue() const {
    // Negated as unsigned, because the lowest 64-bit value has no positive counterpart.
    std::string digits = std::to_string(mantissa_ < 0 ? -static_cast<std::uint64_t>(mantissa_) : static_cast<std::uint64_t>(mantissa_));
    std::string out = mantissa_ < 0 ? "-" : "";
    if (exponent_ >= 0) return out + digits + std::string(static_cast<std::size_t>(exponent_), '0');
    const std::size_t scale = static_cast<std::size_t>(-exponent_);
    // Pads up to the dot: 5 with exponent -2 gives "0.05", while 5685 with -2 is cut into "56.85"
    // below.
    if (digits.size() <= scale) return out + "0." + std::string(scale - digits.size(), '0') + digits;
    return out + digits.substr(0, digits.size() - scale) + "." + digits.substr(digits.size() - scale);
}

double DecimalNumber::doubleValue() const { return std::strtod(stringValue().c_str(), nullptr); }

std::optional<DecimalNumber> DecimalNumber::adding(const DecimalNumber& other) const {
    // Both sides are brought to the smaller exponent: 1.5 + 0.25 is 150 + 25 at exponent -2, so
    // 1.75.
    int e = std::min(exponent_, other.exponent_);
    auto scaled = [e](const DecimalNumber& d) -> std::optional<std::int64_t> {
        std::int64_t m = d.mantissa_;
        for (int k = d.exponent_; k > e; --k) {
            // Tested before multiplying, as signed overflow is undefined. 1e18 + 0.01 gives
            // nothing, because 1e18 would have to become 1e20.
            if (m > std::numeric_limits<std::int64_t>::max() / 10 || m < std::numeric_limits<std::int64_t>::min() / 10)
                return std::nullopt;
            m *= 10;
        }
        return m;
    };
    auto a = scaled(*this), b = scaled(other);
    if (!a || !b) return std::nullopt;
    std::int64_t sum = 0;
    if (__builtin_add_overflow(*a, *b, &sum)) return std::nullopt;
    return DecimalNumber(sum, e);
}

} // namespace platform
