/*
 * Turns the site's loosely typed account answers into records with fixed fields. The static init
 * functions read the strings with text(), the success mark with flag() and the error lists with
 * OlderAnswerErrors::read, so a nil or oddly shaped answer gives an unsuccessful record instead of
 * a failure. Registration also reports the answer to analytics while it is parsed. HintData goes
 * its own way: it keeps raw values and fills in empty lists when they are first asked for.
 */
#include "Account/OlderAccountAnswers.h"

#include <algorithm>

#include "Analytics/LocalyticsTagging.h"

using platform::Value;

namespace {

// Missing: unset; null: ""; a string: itself; anything else: its text.
std::optional<std::string> text(const Value& answer, const char* key) {
    // An answer that is not a dictionary is treated like a missing key, so a nil answer leaves the
    // strings unset.
    if (!answer.isDictionary() || !answer.asDictionary().contains(key)) return std::nullopt;
    Value v = answer.objectForKey(key);
    if (v.isNull()) return std::string();
    if (v.isString()) return v.asString();
    return v.description();
}

bool flag(const Value& answer) {
    Value v = answer.isDictionary() ? answer.objectForKey("success") : Value();
    // A missing or null "success" reads as false, so an answer without that key counts as refused.
    return !v.isNilOrNull() && v.boolValue();
}

} // namespace

void OlderAnswerErrors::read(const Value& answer) {
    Value fields = answer.isDictionary() ? answer.objectForKey("errorFields") : Value();
    Value list = answer.isDictionary() ? answer.objectForKey("errors") : Value();
    // A list of another shape counts as none.
    if (list.isArray()) errors = list;
    // Only a list of objects is a list of error fields.
    const bool usable = fields.isArray() && std::all_of(fields.asArray().begin(), fields.asArray().end(),
                                                        [](const Value& v) { return v.isDictionary(); });
    // errorFields stays unset here while key and value become "", so errorValue.value_or("") gives
    // the same text as for an empty list.
    if (!usable) {
        errorKey = std::string();
        errorValue = std::string();
        return;
    }
    errorFields = fields;
    // An empty list is stored, but errorKey and errorValue stay unset.
    if (fields.asArray().empty()) return;
    // Later records are ignored for the message. [{"Key": "Email", "Value": null}] gives errorKey
    // "Email" and errorValue "".
    const Value& first = fields.asArray().front();
    errorKey = text(first, "Key");
    errorValue = text(first, "Value");
}

LoginData LoginData::initLoginDataWithDictonary(const Value& answer) {
    LoginData d;
    d.customerEmail = text(answer, "CustomerEmail");
    d.customerId = text(answer, "CustomerId");
    d.firstName = text(answer, "FirstName");
    d.lastName = text(answer, "LastName");
    d.returnUrl = text(answer, "ReturnUrl");
    d.read(answer);
    d.success = flag(answer);
    return d;
}

RegisterAccountData RegisterAccountData::initLoginDataWithDictonary(const Value& answer) {
    RegisterAccountData d;
    d.read(answer);
    d.success = flag(answer);
    d.returnUrl = text(answer, "ReturnUrl");
    d.customerEmail = text(answer, "CustomerEmail");
    d.customerId = text(answer, "CustomerId");
    // Parsed a second time as LoginData because RegisterAccountData has no name fields and the
    // analytics tag needs them. Parsing the same answer twice would therefore tag it twice.
    LoginData login = LoginData::initLoginDataWithDictonary(answer);
    LocalyticsTagging::setCreateAccount({login.success, login.customerId, login.customerEmail, login.firstName,
                                         login.lastName});
    return d;
}

ChangePasswordData ChangePasswordData::initChangePasswordDataWithDictonary(const Value& answer) {
    ChangePasswordData d;
    d.read(answer);
    d.success = flag(answer);
    return d;
}

ChangeEmailData ChangeEmailData::initChangeEmailDataWithDictonary(const Value& answer) {
    ChangeEmailData d;
    d.read(answer);
    d.success = flag(answer);
    return d;
}

HintData HintData::initHintDataWithDictonary(const Value& answer) {
    HintData d;
    // Leaves both flags false and the lists nil; the accessors then give empty lists.
    if (!answer.isDictionary()) return d;
    d.success = answer.objectForKey("success").integerValue() != 0;
    d.redirectToEmail = answer.objectForKey("redirectToEmail").integerValue() != 0;
    d.hint = answer.objectForKey("hint");
    // The null marker stands as it comes; a list of another shape counts as none.
    auto list = [&](const char* key) {
        Value v = answer.objectForKey(key);
        // Nil is kept apart from the null marker, since the accessors replace nil alone.
        return v.isArray() || v.isNull() ? v : Value();
    };
    d.errorFields_ = list("errorFields");
    d.errors_ = list("errors");
    return d;
}

// Not const, because the first call may store the empty list. The result can still be the null
// marker, so check isArray() before indexing.
const Value& HintData::errors() {
    if (errors_.isNil()) errors_ = Value::array();
    return errors_;
}

const Value& HintData::errorFields() {
    if (errorFields_.isNil()) errorFields_ = Value::array();
    return errorFields_;
}
