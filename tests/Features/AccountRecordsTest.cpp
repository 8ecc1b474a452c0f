/*
 * Checks how the account records are built from JSON and which message each one gives for a
 * failure. JSON text is turned into a platform value, a record's fromJSON either accepts or
 * rejects it, and the tests read the fields or errorMessage. No server or screen takes part. The
 * recurring rule is that a bad "success" rejects the whole record, while a bad optional field is
 * merely left unset.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Features/Account/KVTAccountRecords.h"
#include "Features/Account/KVTConstants.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/ValueJson.h"

using platform::Value;

namespace {

// Malformed text makes the JSON parser throw, so the cases here are valid JSON of the wrong shape.
Value parse(const char* text) { return platform::fromJson(nlohmann::json::parse(text)); }

TEST(AccountRecords, SuccessIsRequiredAndMustBeABoolean) {
    // Missing, null, a number and a string: 1 and "true" are not converted to a boolean, so an
    // answer can't pass as successful by accident.
    for (const char* text : {R"({})", R"({"success":null})", R"({"success":1})", R"({"success":"true"})"}) {
        SCOPED_TRACE(text);
        Value json = parse(text);
        EXPECT_FALSE(KVTUser::fromJSON(json));
        EXPECT_FALSE(KVTCreateAccount::fromJSON(json));
        EXPECT_FALSE(KVTChangePassword::fromJSON(json));
        EXPECT_FALSE(KVTForgotPassword::fromJSON(json));
        EXPECT_FALSE(KVTEmailPassword::fromJSON(json));
    }
    // A value that isn't an object has no keys to read and is rejected in the same way.
    EXPECT_FALSE(KVTUser::fromJSON(Value::array()));
}

TEST(AccountRecords, UserTakesItsKeysExactlyAndDropsWrongTypes) {
    auto only = KVTUser::fromJSON(parse(R"({"success":true})"));
    ASSERT_TRUE(only);
    // One check covers all seven optional fields: a single one that was set would make the
    // expression true.
    EXPECT_FALSE(only->id || only->email || only->phone || only->firstname || only->lastname || only->returnUrl ||
                 only->errors);

    auto full = KVTUser::fromJSON(parse(R"({"success":false,"CustomerId":"50001","CustomerEmail":"a@kvt.test",
        "Phone":"555","FirstName":"Alex","LastName":"Rivera","ReturnUrl":"/checkout","errors":["bad"],"Extra":1})"));
    ASSERT_TRUE(full);
    EXPECT_FALSE(full->success);
    EXPECT_EQ(full->id, "50001");
    EXPECT_EQ(full->email, "a@kvt.test");
    EXPECT_EQ(full->phone, "555");
    EXPECT_EQ(full->firstname, "Alex");
    EXPECT_EQ(full->lastname, "Rivera");
    EXPECT_EQ(full->returnUrl, "/checkout");
    EXPECT_EQ(full->errors, std::vector<std::string>{"bad"});

    // Five fields fail for different reasons, yet the record survives because "success" is sound.
    // In the error list the 2 discards the whole list, including the valid "a".
    auto wrong = KVTUser::fromJSON(parse(R"({"success":true,"CustomerId":50001,"FirstName":null,
        "returnUrl":"/x","customeremail":"a","errors":["a",2]})"));
    ASSERT_TRUE(wrong);
    EXPECT_FALSE(wrong->id) << "a number where text is asked";
    EXPECT_FALSE(wrong->firstname) << "null";
    EXPECT_FALSE(wrong->returnUrl) << "keys match case";
    EXPECT_FALSE(wrong->email);
    EXPECT_FALSE(wrong->errors) << "a list holding something other than text";
}

TEST(AccountRecords, CreateForgotAndEmailRecords) {
    auto created = KVTCreateAccount::fromJSON(parse(R"({"success":true,"ReturnUrl":"/a","CustomerId":"7",
        "CustomerEmail":"n@kvt.test","FirstName":"N"})"));
    ASSERT_TRUE(created);
    // The opposite of the user record, which reads "ReturnUrl" and ignores "returnUrl"; the two
    // spellings can't be unified without breaking one of them.
    EXPECT_FALSE(created->returnUrl) << "only the lower-case key";
    EXPECT_EQ(created->customerId, "7");
    EXPECT_EQ(KVTCreateAccount::fromJSON(parse(R"({"success":true,"returnUrl":"/a"})"))->returnUrl, "/a");

    auto noRedirect = KVTForgotPassword::fromJSON(parse(R"({"success":true,"hint":"sky"})"));
    ASSERT_TRUE(noRedirect);
    EXPECT_FALSE(noRedirect->redirectToEmail);
    EXPECT_EQ(noRedirect->hint, "sky");
    auto redirect = KVTForgotPassword::fromJSON(parse(R"({"success":true,"redirectToEmail":true})"));
    EXPECT_TRUE(redirect->redirectToEmail);
    EXPECT_FALSE(redirect->hint);
    // Text in place of a boolean leaves the field unset, just as a missing key does.
    EXPECT_FALSE(KVTForgotPassword::fromJSON(parse(R"({"success":true,"redirectToEmail":"yes"})"))->redirectToEmail);

    auto mailed = KVTEmailPassword::fromJSON(parse(R"({"success":true,"email":"a@kvt.test"})"));
    EXPECT_EQ(mailed->email, "a@kvt.test");
}

// Here a bad element costs only itself, whereas in the user record it costs the whole list.
TEST(AccountRecords, ChangeAnswerErrorsAreObjectsWithAMessage) {
    auto two = KVTChangePassword::fromJSON(
        parse(R"({"success":false,"errors":[{"Code":"c","Message":"A"},{"Message":"B"},{"Code":"x"}]})"));
    ASSERT_TRUE(two && two->errors);
    ASSERT_EQ(two->errors->size(), 2u) << "an element without a message is left out";
    EXPECT_EQ((*two->errors)[0].code, "c");
    EXPECT_FALSE((*two->errors)[1].code);
    // The element with only a code adds no empty line: three elements came in and two messages
    // come out.
    EXPECT_EQ(two->errorMessage(), "\nA\nB");

    EXPECT_EQ(KVTChangePassword::fromJSON(parse(R"({"success":false,"errors":[]})"))->errorMessage(), "");
    // An empty list gives an empty text and a missing list gives no text at all. The change
    // screens depend on this difference, since they show "Unknown Error" only for the second.
    EXPECT_EQ(KVTChangePassword::fromJSON(parse(R"({"success":false})"))->errorMessage(), std::nullopt);
    EXPECT_FALSE(KVTChangePasswordError::fromJSON(parse(R"({"Message":3})")));
}

// These records answer with a fixed localized text and ignore what the server wrote in its errors.
TEST(AccountRecords, ErrorMessagesReadOnlySuccess) {
    auto failedUser = KVTUser::fromJSON(parse(R"({"success":false,"errors":["server words"]})"));
    EXPECT_EQ(failedUser->errorMessage(), KVTLocalizedString("Sign In Error"));
    // An unknown key comes back unchanged, so without this check the comparisons around it would
    // also pass with the entry missing from the table.
    EXPECT_NE(KVTLocalizedString("Sign In Error"), "Sign In Error");
    EXPECT_EQ(KVTEmailPassword::fromJSON(parse(R"({"success":false})"))->errorMessage(),
              KVTLocalizedString("Sign In Error"));
    EXPECT_EQ(KVTForgotPassword::fromJSON(parse(R"({"success":false})"))->errorMessage(),
              KVTLocalizedString("Forget Password Error"));
    EXPECT_EQ(KVTCreateAccount::fromJSON(parse(R"({"success":false})"))->errorMessage(),
              KVTLocalizedString("Create Account"));
    EXPECT_EQ(KVTLocalizedString("No Such Key"), "No Such Key");

    // The empty error list is there to show that success alone silences the message, even for the
    // change record, which would otherwise return an empty text.
    Value ok = parse(R"({"success":true,"errors":[]})");
    EXPECT_FALSE(KVTUser::fromJSON(ok)->errorMessage());
    EXPECT_FALSE(KVTCreateAccount::fromJSON(ok)->errorMessage());
    EXPECT_FALSE(KVTChangePassword::fromJSON(ok)->errorMessage());
    EXPECT_FALSE(KVTForgotPassword::fromJSON(ok)->errorMessage());
    EXPECT_FALSE(KVTEmailPassword::fromJSON(ok)->errorMessage());
}

} // namespace
