/*
 * Builds the error trace that the JSON reader and writer share, and formats it as console text.
 */
#include "Foundation/KVTJsonBase.h"

const char* const KVTJsonErrorDomain = "com.kvt.tablet.json";

std::string KVTJsonError::text() const {
    return "Error Domain=" + domain + " Code=" + std::to_string(code) + " \"" + description + "\"";
}

// Oldest error first, with a comma between entries; an empty trace gives just the two parentheses
// on separate lines.
std::string describeErrorTrace(const std::vector<KVTJsonError>& trace) {
    std::string out = "(";
    for (std::size_t i = 0; i < trace.size(); ++i) {
        out += i ? ",\n    " : "\n    ";
        out += trace[i].text();
    }
    out += "\n)";
    return out;
}

void KVTJsonBase::addErrorWithCode(unsigned code, std::string description) {
    KVTJsonError error{KVTJsonErrorDomain, code, std::move(description), nullptr};
    // A copy, since push_back may move the vector's elements. A third error points to a copy of
    // the second, which leads to the first.
    if (!errorTrace_.empty()) error.underlying = std::make_shared<const KVTJsonError>(errorTrace_.back());
    errorTrace_.push_back(std::move(error));
}

void KVTJsonBase::clearErrorTrace() {
    // Newest first: each error holds the one before it, so this never recurses deeply.
    while (!errorTrace_.empty()) errorTrace_.pop_back();
}
