#pragma once

#include <optional>
#include <string>

#include "Platform/Core/Value.h"

// The older account screens' answer records. A missing string stays unset; a
// null one reads as "". Lists are kept as they come. errorKey and errorValue
// come from the first "errorFields" record: both "" without a usable list,
// unset for an empty one. An "errors" that is not a list counts as missing.

struct OlderAnswerErrors {
    std::optional<platform::Value> errorFields; // a list of {"Key", "Value"} objects
    std::optional<platform::Value> errors;
    std::optional<std::string> errorKey;
    std::optional<std::string> errorValue;

    void read(const platform::Value& answer);
};

struct LoginData : OlderAnswerErrors {
    bool success = false;
    std::optional<std::string> customerEmail, customerId, firstName, lastName, returnUrl;

    static LoginData initLoginDataWithDictonary(const platform::Value& answer);
};

struct RegisterAccountData : OlderAnswerErrors {
    bool success = false;
    std::optional<std::string> returnUrl, customerEmail, customerId;

    // Also hands the answer to the create-account marketing tag.
    static RegisterAccountData initLoginDataWithDictonary(const platform::Value& answer);
};

struct ChangePasswordData : OlderAnswerErrors {
    bool success = false;
    static ChangePasswordData initChangePasswordDataWithDictonary(const platform::Value& answer);
};

struct ChangeEmailData : OlderAnswerErrors {
    bool success = false;
    static ChangeEmailData initChangeEmailDataWithDictonary(const platform::Value& answer);
};

struct HintData {
    bool success = false;
    bool redirectToEmail = false;
    platform::Value hint; // as it stands: nil, the null marker, or a value

    static HintData initHintDataWithDictonary(const platform::Value& answer);
    // Never nil: an empty list when the answer had none.
    const platform::Value& errors();
    const platform::Value& errorFields();

private:
    platform::Value errors_, errorFields_;
};
