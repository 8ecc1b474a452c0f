#include "Features/Account/PasswordStrength.h"

#include <cmath>
#include <mutex>

#include <zxcvbn.h>

#include "Features/Account/KVTScreenKit.h"

namespace {

std::mutex& estimatorMutex() {
    static std::mutex m;
    return m;
}

PasswordStrengthEstimator::Estimate& estimatorSlot() {
    static PasswordStrengthEstimator::Estimate estimate;
    return estimate;
}

// Longer texts rate as the first 256 bytes do: the estimate grows with the
// square of the length and gains nothing past that.
constexpr std::size_t kMaxRatedBytes = 256;

} // namespace

int PasswordStrengthEstimator::libraryLevel(const std::string& password) {
    std::string rated = password.substr(0, kMaxRatedBytes);
    // The library reads a C string: an embedded NUL ends the password there.
    double bits = ZxcvbnMatch(rated.c_str(), nullptr, nullptr);
    double log10Guesses = bits * std::log10(2.0);
    if (!(log10Guesses >= 0)) log10Guesses = 0;
    // The library's score thresholds, with its small allowance above each power.
    auto below = [&](double power) { return log10Guesses < std::log10(std::pow(10.0, power) + 5); };
    if (below(3)) return 0;
    if (below(6)) return 1;
    if (below(8)) return 2;
    if (below(10)) return 3;
    return 4;
}

int PasswordStrengthEstimator::level(const std::string& password) {
    Estimate estimate;
    {
        std::lock_guard<std::mutex> lock(estimatorMutex());
        estimate = estimatorSlot();
    }
    int level = estimate ? estimate(password) : libraryLevel(password);
    return level < 0 ? 0 : level > 4 ? 4 : level;
}

void PasswordStrengthEstimator::setEstimator(Estimate estimate) {
    std::lock_guard<std::mutex> lock(estimatorMutex());
    estimatorSlot() = std::move(estimate);
}

void PasswordStrengthMeter::update(const std::string& password) const {
    using platform::Color;
    const int level = PasswordStrengthEstimator::level(password);
    const Color gray = KVTColors::kvtBackgroundGray();
    const char* word = "Weak";
    Color bars[3] = {KVTColors::kvtPasswordStrengthWeak(), gray, gray};
    if (level == 2) {
        word = "Medium";
        bars[0] = bars[1] = KVTColors::kvtPasswordStrengthMedium();
    } else if (level >= 3) {
        // The top level is at least as strong as the one below it.
        word = "Strong";
        bars[0] = bars[1] = bars[2] = KVTColors::kvtPasswordStrengthStrong();
    }
    if (auto v = passwordStrengthWeakUIView.lock()) v->setBackgroundColor(bars[0]);
    if (auto v = passwordStrengthMediumUIView.lock()) v->setBackgroundColor(bars[1]);
    if (auto v = passwordStrengthStrongUIView.lock()) v->setBackgroundColor(bars[2]);
    if (auto label = passwordStrengthLabel.lock()) label->setText(std::string("Password Strength: ") + word);
}

std::string textAfterEdit(const std::string& text, std::size_t location, std::size_t length,
                          const std::string& replacement) {
    std::size_t at = std::min(location, text.size());
    std::size_t count = std::min(length, text.size() - at);
    return text.substr(0, at) + replacement + text.substr(at + count);
}
