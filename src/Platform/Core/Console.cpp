#include "Platform/Core/Console.h"

#include <cstdio>
#include <mutex>
#include <string_view>

#include "Platform/Core/Text.h"

namespace platform {

namespace {
std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}
Console::Sink& currentSink() {
    static Console::Sink sink;
    return sink;
}
} // namespace

void Console::log(const std::string& text) {
    // One call is one line, whatever an answer put into it: a line break or
    // a terminal's escape sequence is printed escaped. A line break that
    // ends the text is the line's own end.
    std::string_view body = text;
    if (!body.empty() && body.back() == '\n') body.remove_suffix(1);
    const std::string line = escapeControlCharacters(body);
    Sink sink;
    {
        std::lock_guard<std::mutex> lock(sinkMutex());
        sink = currentSink();
    }
    if (sink) {
        sink(line);
        return;
    }
    std::string out = line + '\n';
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fflush(stderr);
}

Console::Sink Console::setSink(Sink sink) {
    std::lock_guard<std::mutex> lock(sinkMutex());
    Sink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

struct ConsoleCapture::State {
    mutable std::mutex mutex;
    std::vector<std::string> lines;
};

ConsoleCapture::ConsoleCapture() : state_(std::make_shared<State>()) {
    auto state = state_;
    previous_ = Console::setSink([state](const std::string& line) {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->lines.push_back(line);
    });
}

ConsoleCapture::~ConsoleCapture() { Console::setSink(previous_); }

std::vector<std::string> ConsoleCapture::lines() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->lines;
}

std::size_t ConsoleCapture::countContaining(const std::string& text) const {
    std::size_t n = 0;
    for (const auto& l : lines())
        if (l.find(text) != std::string::npos) ++n;
    return n;
}

} // namespace platform
