#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Core/Geometry.h"

namespace platform {

// The attributes a run of text may carry; unset ones fall back to the label's own.
struct TextAttributes {
    std::optional<Color> foregroundColor;
    int strikethroughStyle = 0; // 0 none, 1 single line
    std::optional<std::string> fontName{}; // "System", "System-Bold"...
    std::optional<double> fontSize{};
    bool operator==(const TextAttributes&) const = default;
};

// Text made of runs, each with its own attributes (adjacent equal runs merge).
class AttributedString {
public:
    struct Run {
        std::string text;
        TextAttributes attributes;
        bool operator==(const Run&) const = default;
    };

    AttributedString() = default;
    explicit AttributedString(std::string text, TextAttributes attributes = {}) {
        append(std::move(text), std::move(attributes));
    }

    void append(std::string text, TextAttributes attributes = {}) {
        if (text.empty()) return;
        if (!runs_.empty() && runs_.back().attributes == attributes) {
            runs_.back().text += text;
            return;
        }
        runs_.push_back(Run{std::move(text), std::move(attributes)});
    }
    void append(const AttributedString& other) {
        for (const auto& run : other.runs_) append(run.text, run.attributes);
    }

    std::string string() const {
        std::string out;
        for (const auto& run : runs_) out += run.text;
        return out;
    }
    const std::vector<Run>& runs() const { return runs_; }
    bool empty() const { return runs_.empty(); }
    bool operator==(const AttributedString&) const = default;

private:
    std::vector<Run> runs_;
};

} // namespace platform
