/*
 * Sends the account requests through the facade to the sample server and checks both ends: the
 * form the server logged and the record or error the completion received. A shared helper starts a
 * request, runs the main loop until it completes and returns the pair. Session and account changes
 * live on within a test, so the order of requests matters there; the fixture resets the accounts
 * before the next test.
 */
#include <gtest/gtest.h>

#include "AccountFixture.h"
#include "Features/Account/KVTFacadeUser.h"
#include "Foundation/CookieHelper.h"

namespace {

// The helpers return plain values, so each test can look at the answer and at the server's log
// separately.
class AccountRequestsTest : public accounttest::AccountTest {
protected:
    // Waits for one completion and checks it got exactly one of the pair.
    template <typename Record, typename Start>
    std::pair<std::optional<Record>, std::optional<KVTNetworkingError>> run(Start start) {
        // The completion writes to these locals by reference, so the function must not return
        // before it has run.
        bool done = false;
        int calls = 0;
        std::optional<Record> record;
        std::optional<KVTNetworkingError> error;
        start([&](std::optional<Record> r, std::optional<KVTNetworkingError> e) {
            record = std::move(r);
            error = std::move(e);
            ++calls;
            done = true;
        });
        // After the flag is set the wait also runs the loop until idle, which gives a wrongly
        // repeated completion the chance to be counted. EXPECT is used because ASSERT can't return
        // from a function that yields a value.
        EXPECT_TRUE(waitFor(done));
        EXPECT_EQ(calls, 1);
        // Exactly one of the two must be set; both or neither fails.
        EXPECT_NE(record.has_value(), error.has_value());
        return {record, error};
    }

    // Takes the newest entry, since a path may be requested more than once, and gives a null value
    // when there is none.
    nlohmann::json lastTo(const std::string& path) {
        auto log = sampleServer().requestsTo(path);
        return log.empty() ? nlohmann::json() : log.back();
    }
    // Only the presence of the header counts, not its value.
    bool ajax(const nlohmann::json& entry) { return entry["headers"].contains("X-Requested-With"); }
};

// The order is part of the test: the first sign-in opens the session that the two changes need,
// and the last sign-in uses the values they set.
TEST_F(AccountRequestsTest, SixRequestsSendTheirFormsToTheirPaths) {
    run<KVTUser>([](auto done) { KVTFacadeUser::signIn("shopper@kvt.test", "Sample-Pass-2024", done); });
    auto signIn = lastTo("/signin");
    EXPECT_EQ(signIn["method"], "POST");
    // Fields are sorted by name and values are percent-encoded, so the @ becomes %40.
    EXPECT_EQ(signIn["body"], "emailAddress=shopper%40kvt.test&password=Sample-Pass-2024");
    EXPECT_TRUE(ajax(signIn));

    run<KVTForgotPassword>([](auto done) { KVTFacadeUser::forgotPassword("shopper@kvt.test", done); });
    EXPECT_EQ(lastTo("/account/forgot-password")["body"], "emailAddress=shopper%40kvt.test");
    EXPECT_FALSE(ajax(lastTo("/account/forgot-password")));

    run<KVTEmailPassword>([](auto done) { KVTFacadeUser::emailPassword("nohint@kvt.test", done); });
    EXPECT_FALSE(ajax(lastTo("/account/email-password")));

    // The two passwords differ on purpose: each must land in its own field, and the facade sends
    // them without comparing them.
    run<KVTCreateAccount>([](auto done) {
        KVTFacadeUser::createAccount("Ann", "Lee", "Long-Pass-1", "Long-Pass-2", "ann@kvt.test", true, false, done);
    });
    auto create = lastTo("/account/create");
    EXPECT_EQ(create["body"], "AccountType=LightTouch&BillingAddress.FirstName=Ann&BillingAddress.LastName=Lee&"
                              "EmailAddress=ann%40kvt.test&EmailAddressConfirm=ann%40kvt.test&Password=Long-Pass-1&"
                              "PasswordConfirm=Long-Pass-2&SignupForEmail=true&SignupForTsEmail=false");
    EXPECT_TRUE(ajax(create));

    auto [changed, changeError] = run<KVTChangePassword>([](auto done) {
        KVTFacadeUser::updatePassword("Sample-Pass-2024", "Newer-Pass-1", "Newer-Pass-1", "sky", done);
    });
    // The old password is the first argument but the third field, again because the names are
    // sorted.
    EXPECT_EQ(lastTo("/myaccount/update/update-password")["body"],
              "confirmPassword=Newer-Pass-1&newPassword=Newer-Pass-1&oldPassword=Sample-Pass-2024&passwordHint=sky");
    ASSERT_TRUE(changed) << "signed in by the sign-in above";
    EXPECT_TRUE(changed->success);

    auto [mail, mailError] = run<KVTChangePassword>(
        [](auto done) { KVTFacadeUser::updateEmail("alex@kvt.test", "alex@kvt.test", done); });
    EXPECT_EQ(lastTo("/myaccount/update/update-email")["body"], "confirmEmail=alex%40kvt.test&newEmail=alex%40kvt.test");
    ASSERT_TRUE(mail);
    EXPECT_TRUE(mail->success);

    auto [again, againError] =
        run<KVTUser>([](auto done) { KVTFacadeUser::signIn("alex@kvt.test", "Newer-Pass-1", done); });
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->success) << "the changed e-mail and password sign in";
}

TEST_F(AccountRequestsTest, AnswersBecomeRecordsOrTheError) {
    auto [refused, refusedError] =
        run<KVTUser>([](auto done) { KVTFacadeUser::signIn("shopper@kvt.test", "wrong-password", done); });
    // An error is kept for answers that can't be read; a refusal can be read and so arrives as a
    // record with its reasons.
    ASSERT_TRUE(refused) << "success false is a record";
    EXPECT_FALSE(refused->success);
    ASSERT_TRUE(refused->errors);
    EXPECT_FALSE(CookieHelper::signedIn());

    auto [hint, hintError] = run<KVTForgotPassword>([](auto done) { KVTFacadeUser::forgotPassword("shopper@kvt.test", done); });
    EXPECT_EQ(hint->hint, "the color of the sky");
    auto [noHint, noHintError] = run<KVTForgotPassword>([](auto done) { KVTFacadeUser::forgotPassword("nohint@kvt.test", done); });
    EXPECT_FALSE(noHint->hint);
    EXPECT_TRUE(noHint->redirectToEmail);

    // Not signed in: the site sends the change to its sign-in page.
    auto [none, redirected] = run<KVTChangePassword>(
        [](auto done) { KVTFacadeUser::updateEmail("x@kvt.test", "x@kvt.test", done); });
    // The refused sign-in at the start left no session, which is what makes the site redirect this
    // request.
    ASSERT_TRUE(redirected);
    EXPECT_EQ(redirected->kind, KVTNetworkingError::Kind::InvalidJSONData);
    // Searching backwards from position 0 can only match at the start, so this tests the prefix.
    EXPECT_EQ(redirected->text.rfind("Optional(", 0), 0u);
    EXPECT_NE(redirected->text.find("/signin"), std::string::npos);
}

TEST_F(AccountRequestsTest, UndecodableObjectAndMissingServerGiveNil) {
    // The request path is appended to this address and so ends up in the query. The echo page
    // answers instead, with valid JSON that is no user record.
    URLManager::sharedInstance().setApiserver(sampleServer().apiBase() + "/test/echo?x=");
    auto [echo, echoError] = run<KVTUser>([](auto done) { KVTFacadeUser::signIn("a@kvt.test", "p", done); });
    ASSERT_TRUE(echoError) << "an object without \"success\"";
    EXPECT_EQ(echoError->text, "nil");

    // The fixture's SetUp sets the server again for each test, so it need not be restored here.
    URLManager::sharedInstance().setApiserver(std::nullopt);
    auto [unset, unsetError] = run<KVTUser>([](auto done) { KVTFacadeUser::signIn("a@kvt.test", "p", done); });
    ASSERT_TRUE(unsetError);
    EXPECT_EQ(unsetError->text, "nil");
}

} // namespace
