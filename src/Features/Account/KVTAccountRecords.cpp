/*
 * Turns raw answer bodies into the account records. A body is first checked for nesting depth,
 * then parsed into a Value, and each record's fromJSON picks its fields through the typed lookups
 * in kvtdecode. A body that cannot be used becomes a nil Value, which the dictionary test in
 * requiredSuccess turns into no record, so a bad body and a missing "success" end the same way.
 * Each errorMessage gives nothing for a successful record.
 */
#include "Features/Account/KVTAccountRecords.h"

#include <nlohmann/json.hpp>

#include "Features/Account/KVTConstants.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/ValueJson.h"

using platform::Value;

namespace {

// The limit itself is allowed: 512 open brackets pass, and the 513th makes the body refused.
constexpr std::size_t kMaxJSONDepth = 512;

// Deeper nesting than any answer needs is refused before parsing, so a
// hostile body cannot exhaust the stack when the tree is taken apart.
bool nestsTooDeep(const platform::Bytes& body) {
    std::size_t depth = 0;
    bool inString = false, escaped = false;
    for (auto byte : body) {
        char c = static_cast<char>(byte);
        // Brackets inside a string are text and must not count. A backslash shields the next
        // character, so an escaped quote does not end the string early and upset the depth.
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJSONDepth) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

} // namespace

Value kvtParseAnswerBody(const platform::Bytes& body) {
    if (nestsTooDeep(body)) return Value();
    // The last argument turns exceptions off, so malformed or empty input comes back as a
    // discarded value and is tested below instead of caught.
    auto json = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    return json.is_discarded() ? Value() : platform::fromJson(json);
}

namespace kvtdecode {

std::optional<bool> boolean(const Value& json, const char* key) {
    Value v = json.objectForKey(key);
    // There is no conversion: a "success" sent as the text "true" counts as absent.
    if (!v.isBool()) return std::nullopt;
    return v.boolValue();
}

std::optional<std::string> text(const Value& json, const char* key) {
    Value v = json.objectForKey(key);
    if (!v.isString()) return std::nullopt;
    return v.asString();
}

std::optional<std::vector<std::string>> texts(const Value& json, const char* key) {
    Value v = json.objectForKey(key);
    if (!v.isArray()) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& item : v.asArray()) {
        // One element of another type voids the whole list, so "a" followed by 1 gives nothing
        // rather than a shortened list. An empty array gives an empty list, which callers tell
        // apart from an absent one.
        if (!item.isString()) return std::nullopt;
        out.push_back(item.asString());
    }
    return out;
}

} // namespace kvtdecode

namespace {

std::optional<bool> requiredSuccess(const Value& json, const char* failureLine) {
    // The dictionary test comes first because a nil or array Value has no keys to look up.
    auto success = json.isDictionary() ? kvtdecode::boolean(json, "success") : std::nullopt;
    if (!success) platform::Console::log(failureLine);
    return success;
}

// Every record says nothing went wrong when it succeeded.
bool succeeded(bool success) {
    // Asking a successful record for its error message writes this line to the log, so
    // errorMessage is not free of side effects.
    if (success) platform::Console::log("Success is true, no errors");
    return success;
}

constexpr const char* kUserSuccessMissing = "User success could not be found";

} // namespace

std::optional<KVTUser> KVTUser::fromJSON(const Value& json) {
    auto success = requiredSuccess(json, kUserSuccessMissing);
    // Only a missing success stops decoding; a false one still yields a full record, with the
    // errors that explain the refusal.
    if (!success) return std::nullopt;
    KVTUser u;
    u.success = *success;
    u.id = kvtdecode::text(json, "CustomerId");
    u.email = kvtdecode::text(json, "CustomerEmail");
    u.phone = kvtdecode::text(json, "Phone");
    u.firstname = kvtdecode::text(json, "FirstName");
    u.lastname = kvtdecode::text(json, "LastName");
    u.returnUrl = kvtdecode::text(json, "ReturnUrl");
    u.errors = kvtdecode::texts(json, "errors");
    return u;
}

std::optional<std::string> KVTUser::errorMessage() const {
    if (succeeded(success)) return std::nullopt;
    // The fixed text does not look at errors; a screen that wants the server's own words reads
    // that list itself.
    return KVTLocalizedString("Sign In Error");
}

std::optional<KVTCreateAccount> KVTCreateAccount::fromJSON(const Value& json) {
    auto success = requiredSuccess(json, kUserSuccessMissing);
    if (!success) return std::nullopt;
    KVTCreateAccount a;
    a.success = *success;
    a.errors = kvtdecode::texts(json, "errors");
    a.customerId = kvtdecode::text(json, "CustomerId");
    a.customerEmail = kvtdecode::text(json, "CustomerEmail");
    a.firstName = kvtdecode::text(json, "FirstName");
    // The key begins with a small letter here, while KVTUser reads "ReturnUrl".
    a.returnUrl = kvtdecode::text(json, "returnUrl");
    return a;
}

std::optional<std::string> KVTCreateAccount::errorMessage() const {
    if (succeeded(success)) return std::nullopt;
    return KVTLocalizedString("Create Account");
}

std::optional<KVTChangePasswordError> KVTChangePasswordError::fromJSON(const Value& json) {
    auto message = json.isDictionary() ? kvtdecode::text(json, "Message") : std::nullopt;
    // The message is required because it is what the shopper is shown; the code may be absent.
    if (!message) {
        platform::Console::log("Password Error Message could not be found");
        return std::nullopt;
    }
    return KVTChangePasswordError{kvtdecode::text(json, "Code"), *message};
}

std::optional<KVTChangePassword> KVTChangePassword::fromJSON(const Value& json) {
    auto success = requiredSuccess(json, "Change Password success could not be found");
    if (!success) return std::nullopt;
    KVTChangePassword c;
    c.success = *success;
    // These errors are objects rather than plain strings, so texts() would reject the list. If
    // "errors" is not an array the field stays absent, while an array with no usable element gives
    // an empty list.
    Value list = json.objectForKey("errors");
    if (list.isArray()) {
        // An element without a message is left out; the rest still speak.
        std::vector<KVTChangePasswordError> errors;
        for (const auto& item : list.asArray())
            if (auto e = KVTChangePasswordError::fromJSON(item)) errors.push_back(*e);
        c.errors = std::move(errors);
    }
    return c;
}

std::optional<std::string> KVTChangePassword::errorMessage() const {
    if (succeeded(success)) return std::nullopt;
    // Nothing is returned here as well as on success, so a caller has to look at success to tell
    // the two apart.
    if (!errors) return std::nullopt;
    std::string out;
    // The line feed goes before each message: "A" and "B" become "\nA\nB", ready to follow a
    // heading line.
    for (const auto& e : *errors) out += "\n" + e.message;
    return out;
}

std::optional<KVTForgotPassword> KVTForgotPassword::fromJSON(const Value& json) {
    auto success = requiredSuccess(json, kUserSuccessMissing);
    if (!success) return std::nullopt;
    KVTForgotPassword f;
    f.success = *success;
    f.hint = kvtdecode::text(json, "hint");
    // A missing flag is read as false, so this field cannot show whether the server sent it.
    f.redirectToEmail = kvtdecode::boolean(json, "redirectToEmail").value_or(false);
    f.errors = kvtdecode::texts(json, "errors");
    return f;
}

std::optional<std::string> KVTForgotPassword::errorMessage() const {
    if (succeeded(success)) return std::nullopt;
    return KVTLocalizedString("Forget Password Error");
}

std::optional<KVTEmailPassword> KVTEmailPassword::fromJSON(const Value& json) {
    auto success = requiredSuccess(json, kUserSuccessMissing);
    if (!success) return std::nullopt;
    KVTEmailPassword e;
    e.success = *success;
    e.email = kvtdecode::text(json, "email");
    e.errors = kvtdecode::texts(json, "errors");
    return e;
}

std::optional<std::string> KVTEmailPassword::errorMessage() const {
    if (succeeded(success)) return std::nullopt;
    return KVTLocalizedString("Sign In Error");
}
