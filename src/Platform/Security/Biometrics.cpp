/*
 * Simulates a biometric prompt with state guarded by one mutex. evaluatePolicy refuses, answers at
 * once from the automatic answer, or parks the reply in pending_ until answer() takes it out.
 * Replies are posted to the global queue after the lock is released, so a reply can call back into
 * this object.
 */
#include "Platform/Security/Biometrics.h"

#include "Platform/Core/Configuration.h"
#include "Platform/Core/Queues.h"

namespace platform {

Biometrics& Biometrics::shared() {
    static auto* instance = new Biometrics();
    return *instance;
}

// The match is exact and case-sensitive: "Success" gives nullopt, so prompts then wait for
// answer().
std::optional<Biometrics::Answer> Biometrics::answerFromText(const std::string& text) {
    if (text == "success") return Answer::Success;
    if (text == "failure") return Answer::Failure;
    if (text == "cancel") return Answer::Cancel;
    if (text == "fallback") return Answer::Fallback;
    return std::nullopt;
}

void Biometrics::configureFromConfiguration() {
    auto& config = Configuration::shared();
    configure(config.boolean("biometrics.available", false), config.boolean("biometrics.enrolled", true),
              config.boolean("biometrics.passcode", true));
    setAutomaticAnswer(answerFromText(config.string("biometrics.answer")));
}

void Biometrics::configure(bool available, bool enrolled, bool passcodeSet) {
    std::lock_guard<std::mutex> lock(mutex_);
    available_ = available;
    enrolled_ = enrolled;
    passcode_ = passcodeSet;
}

void Biometrics::setAutomaticAnswer(std::optional<Answer> answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    automatic_ = answer;
}

// The values repeat the member initialisers in the header; change both together.
void Biometrics::reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    available_ = false;
    enrolled_ = true;
    passcode_ = true;
    automatic_.reset();
    pending_ = nullptr;
    reason_.clear();
    fallbackTitle_.clear();
    prompts_ = 0;
}

bool Biometrics::canEvaluatePolicy(BiometricError* error) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The first failing condition wins. With a reader but neither passcode nor finger the result
    // is PasscodeNotSet, not NotEnrolled.
    BiometricError e = !available_ ? BiometricError::NotAvailable
                       : !passcode_ ? BiometricError::PasscodeNotSet
                       : !enrolled_ ? BiometricError::NotEnrolled
                                    : BiometricError::None;
    if (error) *error = e;
    return e == BiometricError::None;
}

void Biometrics::deliver(Reply reply, Answer answer) {
    if (!reply) return;
    globalQueue().async([reply = std::move(reply), answer] {
        switch (answer) {
        case Answer::Success: reply(true, BiometricError::None); break;
        case Answer::Failure: reply(false, BiometricError::AuthenticationFailed); break;
        case Answer::Cancel: reply(false, BiometricError::UserCancel); break;
        case Answer::Fallback: reply(false, BiometricError::UserFallback); break;
        }
    });
}

void Biometrics::evaluatePolicy(const std::string& reason, Reply reply, const std::string& fallbackTitle) {
    BiometricError error = BiometricError::None;
    // canEvaluatePolicy locks mutex_ itself, so it has to run before the lock below. A refused
    // call is not counted and leaves an open prompt as it is.
    if (!canEvaluatePolicy(&error)) {
        globalQueue().async([reply = std::move(reply), error] {
            if (reply) reply(false, error);
        });
        return;
    }
    Reply previous;
    std::optional<Answer> automatic;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++prompts_;
        automatic = automatic_;
        previous = std::move(pending_);
        // A moved-from std::function has an unspecified value, and isPrompting relies on pending_
        // being null when no prompt is open.
        pending_ = nullptr;
        if (!automatic) {
            pending_ = std::move(reply);
            reason_ = reason;
            fallbackTitle_ = fallbackTitle;
        }
    }
    if (previous)
        globalQueue().async([previous = std::move(previous)] { previous(false, BiometricError::SystemCancel); });
    // reply was moved into pending_ only when there was no automatic answer, so it is still whole
    // here.
    if (automatic) deliver(std::move(reply), *automatic);
}

bool Biometrics::isPrompting() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_ != nullptr;
}

std::string Biometrics::promptReason() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_ ? reason_ : std::string();
}

std::string Biometrics::promptFallbackTitle() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_ ? fallbackTitle_ : std::string();
}

std::size_t Biometrics::promptCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return prompts_;
}

bool Biometrics::answer(Answer answer) {
    Reply reply;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Taking the reply out under the lock means that of two threads answering the same prompt,
        // only one gets true.
        reply = std::move(pending_);
        pending_ = nullptr;
        reason_.clear();
    }
    if (!reply) return false;
    deliver(std::move(reply), answer);
    return true;
}

} // namespace platform
