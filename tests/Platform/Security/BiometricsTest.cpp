/*
 * Plays the host of a biometric reader: a test sets what the device offers, asks for an evaluation
 * and answers the prompt itself. Replies arrive by way of the global queue, so the tests drain it
 * before they look at an Outcome. Since a reply writes into an Outcome on the test's stack, each
 * prompt has to be settled while that Outcome lives.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "Platform/Core/Queues.h"
#include "Platform/Security/Biometrics.h"

using platform::BiometricError;
using platform::Biometrics;

namespace {

class BiometricsTest : public ::testing::Test {
protected:
    void SetUp() override { reader.reset(); }
    void TearDown() override {
        // Drained first, so that no queued reply is left to run once the reader is gone.
        platform::globalQueue().drain();
        reader.reset();
    }

    struct Outcome {
        bool success = false;
        BiometricError error = BiometricError::None;
        int calls = 0;
    };
    // The reply keeps a reference to out, so out must outlive it. Counting the calls reveals a
    // reply that never comes or comes twice.
    Biometrics::Reply record(Outcome& out) {
        return [&out](bool success, BiometricError error) {
            out.success = success;
            out.error = error;
            ++out.calls;
        };
    }
    Biometrics reader;
};

TEST_F(BiometricsTest, PolicyNeedsAReaderAPasscodeAndAFinger) {
    struct Case {
        bool available, enrolled, passcode;
        BiometricError error;
    } cases[] = {
        {false, true, true, BiometricError::NotAvailable},
        {true, true, false, BiometricError::PasscodeNotSet},
        {true, false, true, BiometricError::NotEnrolled},
        {true, true, true, BiometricError::None},
    };
    for (const auto& c : cases) {
        reader.configure(c.available, c.enrolled, c.passcode);
        BiometricError error = BiometricError::None;
        EXPECT_EQ(reader.canEvaluatePolicy(&error), c.error == BiometricError::None);
        EXPECT_EQ(error, c.error);
        Outcome out;
        reader.evaluatePolicy("why", record(out));
        // A refused evaluation shows no prompt, yet its reply still comes, once and with the same
        // error as canEvaluatePolicy.
        if (c.error != BiometricError::None) {
            platform::globalQueue().drain();
            EXPECT_EQ(out.calls, 1);
            EXPECT_EQ(out.error, c.error);
        } else {
            // The prompt holds the reply; answer it while `out` lives.
            reader.answer(Biometrics::Answer::Cancel);
            platform::globalQueue().drain();
            EXPECT_EQ(out.calls, 1);
        }
    }
}

TEST_F(BiometricsTest, HostAnswersEachPromptOnce) {
    struct Case {
        Biometrics::Answer answer;
        bool success;
        BiometricError error;
    } cases[] = {
        {Biometrics::Answer::Success, true, BiometricError::None},
        {Biometrics::Answer::Failure, false, BiometricError::AuthenticationFailed},
        {Biometrics::Answer::Cancel, false, BiometricError::UserCancel},
        {Biometrics::Answer::Fallback, false, BiometricError::UserFallback},
    };
    reader.configure(true);
    for (const auto& c : cases) {
        Outcome out;
        reader.evaluatePolicy("Sign in", record(out));
        EXPECT_TRUE(reader.isPrompting());
        EXPECT_EQ(reader.promptReason(), "Sign in");
        // answer tells whether a prompt was waiting. The second call must be refused even before
        // the queue has run the reply.
        EXPECT_TRUE(reader.answer(c.answer));
        EXPECT_FALSE(reader.answer(c.answer)) << "nothing left to answer";
        platform::globalQueue().drain();
        EXPECT_EQ(out.calls, 1);
        EXPECT_EQ(out.success, c.success);
        EXPECT_EQ(out.error, c.error);
    }
}

TEST_F(BiometricsTest, AutomaticAnswerAndASecondPromptCancelsTheFirst) {
    reader.configure(true);
    Outcome first, second;
    reader.evaluatePolicy("a", record(first));
    // Only one prompt can be open, so "b" ends "a" with SystemCancel, and the reader then shows
    // the reason of "b".
    reader.evaluatePolicy("b", record(second));
    platform::globalQueue().drain();
    EXPECT_EQ(first.error, BiometricError::SystemCancel);
    EXPECT_EQ(reader.promptReason(), "b");
    // Settles "b" first, so that "c" meets no open prompt.
    reader.answer(Biometrics::Answer::Success);

    reader.setAutomaticAnswer(Biometrics::answerFromText("success"));
    Outcome automatic;
    reader.evaluatePolicy("c", record(automatic));
    platform::globalQueue().drain();
    EXPECT_TRUE(automatic.success);
    EXPECT_FALSE(reader.isPrompting());
    // Counts "a", "b" and "c": a prompt that is cancelled or answered automatically counts as
    // well.
    EXPECT_EQ(reader.promptCount(), 3u);
    // Unknown text gives no answer at all, rather than a failure.
    EXPECT_FALSE(Biometrics::answerFromText("yes"));
}

} // namespace
