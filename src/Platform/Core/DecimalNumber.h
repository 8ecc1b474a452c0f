#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// An exact base-10 number (mantissa x 10^exponent) for money: no binary
// floating point on the way from text to text.
class DecimalNumber {
public:
    DecimalNumber() = default;
    DecimalNumber(std::int64_t mantissa, int exponent) : mantissa_(mantissa), exponent_(exponent) { normalize(); }

    // The whole text as a decimal ("12.50", "-3", "1.5e2"); none otherwise or
    // beyond 18 significant digits.
    static std::optional<DecimalNumber> parse(std::string_view text);
    // The number at the start of the text (after blanks), as the platform's
    // text-to-number readings take it; zero when there is none.
    static DecimalNumber leading(std::string_view text);

    std::int64_t mantissa() const { return mantissa_; }
    int exponent() const { return exponent_; }
    // Plain notation without trailing zeros: "56.85", "0.3", "-12".
    std::string stringValue() const;
    // Only for display and tests; money stays in the decimal.
    double doubleValue() const;

    // Nothing when the sum leaves the exact range.
    std::optional<DecimalNumber> adding(const DecimalNumber& other) const;
    bool operator==(const DecimalNumber& other) const = default;

private:
    void normalize();
    std::int64_t mantissa_ = 0;
    int exponent_ = 0;
};

} // namespace platform
