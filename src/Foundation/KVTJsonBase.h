#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Error domain of the JSON reader and writer.
extern const char* const KVTJsonErrorDomain;

// One error of a parse or a write. From the second error of a call on, the
// previous last error of the trace is kept as the underlying one.
struct KVTJsonError {
    std::string domain;
    unsigned code = 0;
    std::string description;
    std::shared_ptr<const KVTJsonError> underlying;

    // "Error Domain=<domain> Code=<code> "<description>""
    std::string text() const;
};

// Console form of a whole trace, one error a line inside parentheses.
std::string describeErrorTrace(const std::vector<KVTJsonError>& trace);

// Common state of the reader and the writer: the error trace of the last call
// and the nesting limit (0 means no limit of our own).
class KVTJsonBase {
public:
    static constexpr std::uint64_t kDefaultMaxDepth = 512;

    KVTJsonBase() = default;
    virtual ~KVTJsonBase() { clearErrorTrace(); }
    KVTJsonBase(const KVTJsonBase&) = default;
    KVTJsonBase& operator=(const KVTJsonBase&) = default;

    void addErrorWithCode(unsigned code, std::string description);
    void clearErrorTrace();
    const std::vector<KVTJsonError>& errorTrace() const { return errorTrace_; }

    std::uint64_t maxDepth() const { return maxDepth_; }
    void setMaxDepth(std::uint64_t maxDepth) { maxDepth_ = maxDepth; }

protected:
    // Containers nest this deep at most whatever maxDepth says: the tree is
    // built and destroyed recursively and must not run out of stack.
    static constexpr std::uint64_t kHardDepthLimit = 2048;
    std::uint64_t effectiveDepthLimit() const {
        return (maxDepth_ == 0 || maxDepth_ > kHardDepthLimit) ? kHardDepthLimit : maxDepth_;
    }

    std::vector<KVTJsonError> errorTrace_;
    std::uint64_t depth_ = 0;
    std::uint64_t maxDepth_ = kDefaultMaxDepth;
};
