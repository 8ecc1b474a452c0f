#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Platform/UI/View.h"

// Rates a password 0 (very weak) to 4 (very strong).
class PasswordStrengthEstimator {
public:
    using Estimate = std::function<int(const std::string&)>;
    // The library's estimate unless a test has put another in.
    static int level(const std::string& password);
    static void setEstimator(Estimate estimate);
    // The library's own: its entropy as guesses, cut at 10^3, 10^6, 10^8 and 10^10.
    static int libraryLevel(const std::string& password);
};

// The caption and three bars under a password field.
struct PasswordStrengthMeter {
    std::weak_ptr<platform::Label> passwordStrengthLabel;
    std::weak_ptr<platform::View> passwordStrengthWeakUIView;
    std::weak_ptr<platform::View> passwordStrengthMediumUIView;
    std::weak_ptr<platform::View> passwordStrengthStrongUIView;

    // Rates the text and shows its caption ("Password Strength: Weak",
    // "Medium" or "Strong") and one, two or three lit bars.
    void update(const std::string& password) const;
};

// The field's text after replacing `length` bytes at `location` (clamped).
std::string textAfterEdit(const std::string& text, std::size_t location, std::size_t length,
                          const std::string& replacement);
