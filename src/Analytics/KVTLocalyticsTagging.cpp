/*
 * Hands account answers to LocalyticsTagging once the id, e-mail and both names are present. Only
 * absence is tested, so a present but empty text passes. The success flag goes along untested,
 * because the called setters drop a failed answer themselves.
 */
#include "Analytics/KVTLocalyticsTagging.h"

#include "Analytics/LocalyticsTagging.h"
#include "Platform/Core/Console.h"

void KVTLocalyticsTagging::tagSignIn(const SignIn& user) {
    if (!user.email) return platform::Console::log("email not found  ");
    if (!user.id) return platform::Console::log("customer id not found ");
    if (!user.firstname) return platform::Console::log("firstname not found");
    if (!user.lastname) return platform::Console::log("lastname not found");
    LocalyticsTagging::setSignInWithData(user.success, user.id, user.email, user.firstname, user.lastname);
}

// The last name is a separate argument because the answer has no field for it.
void KVTLocalyticsTagging::tagCreateAccount(const CreateAccount& answer, const OptString& lastName) {
    if (!answer.customerEmail) return platform::Console::log("email not found  ");
    if (!answer.customerId) return platform::Console::log("customer id not found ");
    if (!answer.firstName) return platform::Console::log("firstname not found");
    if (!lastName) return platform::Console::log("lastname not found ");
    LocalyticsTagging::setCreateAccountWithData(answer.success, answer.customerId, answer.customerEmail,
                                                answer.firstName, lastName);
}
