#pragma once

#include <optional>
#include <string>

// The account module's marketing tags: they check the answer's fields in a
// fixed order and stop, with a console line, at the first missing one.
class KVTLocalyticsTagging {
public:
    using OptString = std::optional<std::string>;

    // The fields of a sign-in answer.
    struct SignIn {
        bool success = false;
        OptString email, id, firstname, lastname;
    };
    // The fields of a create-account answer and the last name typed on the form.
    struct CreateAccount {
        bool success = false;
        OptString customerEmail, customerId, firstName;
    };

    KVTLocalyticsTagging() = delete;

    static void tagSignIn(const SignIn& user);
    static void tagCreateAccount(const CreateAccount& answer, const OptString& lastName);
};
