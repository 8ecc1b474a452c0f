#pragma once

#include <string>

#include "Platform/Net/HTTP.h"

// What a failed exchange says, for assertion messages.
inline std::string errorText(const platform::HTTPResponse& r) { return r.error ? r.error->description : "no error"; }
