#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

// Error codes of a biometric check, as the platform numbers them.
enum class BiometricError {
    None = 0,
    AuthenticationFailed = -1,
    UserCancel = -2,
    UserFallback = -3,
    SystemCancel = -4,
    PasscodeNotSet = -5,
    NotAvailable = -6,
    NotEnrolled = -7,
};

// The fingerprint reader, headless. The host says whether the device has a
// reader, whether a finger is enrolled and a passcode set, and answers each
// prompt: at once with a configured answer, or later by hand. Replies arrive
// on a background queue, as the platform delivers them.
class Biometrics {
public:
    enum class Answer { Success, Failure, Cancel, Fallback };
    using Reply = std::function<void(bool success, BiometricError error)>;

    static Biometrics& shared();

    // Reads "biometrics.available", "biometrics.enrolled" (default true),
    // "biometrics.passcode" (default true) and "biometrics.answer" ("success",
    // "failure", "cancel", "fallback"; anything else waits for answer()).
    void configureFromConfiguration();
    void configure(bool available, bool enrolled = true, bool passcodeSet = true);
    void setAutomaticAnswer(std::optional<Answer> answer);
    // Back to a device without a reader and no prompt open.
    void reset();

    // Whether the biometric policy can be evaluated, with the reason when not.
    bool canEvaluatePolicy(BiometricError* error = nullptr) const;
    // Shows the prompt; the reply comes once. A prompt already open is
    // cancelled by the system first. A fallback title names the prompt's
    // button for typing a password instead.
    void evaluatePolicy(const std::string& reason, Reply reply, const std::string& fallbackTitle = {});

    // The host's side.
    bool isPrompting() const;
    std::string promptReason() const;
    std::string promptFallbackTitle() const;
    std::size_t promptCount() const;
    // Answers the open prompt; false when there is none.
    bool answer(Answer answer);

    static std::optional<Answer> answerFromText(const std::string& text);

private:
    static void deliver(Reply reply, Answer answer);

    mutable std::mutex mutex_;
    bool available_ = false;
    bool enrolled_ = true;
    bool passcode_ = true;
    std::optional<Answer> automatic_;
    Reply pending_;
    std::string reason_, fallbackTitle_;
    std::size_t prompts_ = 0;
};

} // namespace platform
