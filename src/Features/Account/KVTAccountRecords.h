#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Value.h"

// The account answers as small immutable records. fromJSON gives nothing when
// "success" is missing or not a Boolean; any other key that is missing, null
// or of another type leaves its field absent.

struct KVTUser {
    std::optional<std::string> id;
    std::optional<std::string> email;
    std::optional<std::string> phone;
    std::optional<std::string> firstname;
    std::optional<std::string> lastname;
    std::optional<std::string> returnUrl;
    bool success = false;
    std::optional<std::vector<std::string>> errors;

    static std::optional<KVTUser> fromJSON(const platform::Value& json);
    std::optional<std::string> errorMessage() const;
};

struct KVTCreateAccount {
    bool success = false;
    std::optional<std::vector<std::string>> errors;
    std::optional<std::string> customerId;
    std::optional<std::string> customerEmail;
    std::optional<std::string> firstName;
    std::optional<std::string> returnUrl;

    static std::optional<KVTCreateAccount> fromJSON(const platform::Value& json);
    std::optional<std::string> errorMessage() const;
};

struct KVTChangePasswordError {
    std::optional<std::string> code;
    std::string message;

    static std::optional<KVTChangePasswordError> fromJSON(const platform::Value& json);
};

struct KVTChangePassword {
    bool success = false;
    std::optional<std::vector<KVTChangePasswordError>> errors;

    static std::optional<KVTChangePassword> fromJSON(const platform::Value& json);
    // Not successful: each error's message after a line feed ("" for none).
    std::optional<std::string> errorMessage() const;
};

struct KVTForgotPassword {
    bool success = false;
    std::optional<std::string> hint;
    bool redirectToEmail = false;
    std::optional<std::vector<std::string>> errors;

    static std::optional<KVTForgotPassword> fromJSON(const platform::Value& json);
    std::optional<std::string> errorMessage() const;
};

struct KVTEmailPassword {
    bool success = false;
    std::optional<std::string> email;
    std::optional<std::vector<std::string>> errors;

    static std::optional<KVTEmailPassword> fromJSON(const platform::Value& json);
    std::optional<std::string> errorMessage() const;
};

// An answer body as JSON (numbers and Booleans kept); nil when it is not JSON
// or nests deeper than any answer does.
platform::Value kvtParseAnswerBody(const platform::Bytes& body);

// The decoder's typed lookups: the value when present and of the type.
namespace kvtdecode {
std::optional<bool> boolean(const platform::Value& json, const char* key);
std::optional<std::string> text(const platform::Value& json, const char* key);
// Only an array whose every element is text.
std::optional<std::vector<std::string>> texts(const platform::Value& json, const char* key);
} // namespace kvtdecode
