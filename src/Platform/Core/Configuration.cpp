/*
 * Keeps one JSON tree behind a mutex and answers dotted paths into it. A load reads and checks the
 * file, then hands the tree and the file's folder to setRoot, which swaps both in under the lock.
 * The typed readings go through value, which returns a deep copy, so callers never hold a piece of
 * the live tree. The reader limit is remembered in an atomic, which setRoot and set put back to 0
 * so that it is looked up again.
 */
#include "Platform/Core/Configuration.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "Platform/Core/Console.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/ValueJson.h"

namespace platform {

Configuration& Configuration::shared() {
    // The object is never deleted, so code that runs during static destruction can still read it.
    static Configuration* config = new Configuration(); // lives for the process
    return *config;
}

std::filesystem::path Configuration::defaultFile() const {
    return std::filesystem::path(KVT_SOURCE_DIR) / "config" / "app.json";
}

namespace {

// A configuration is a few kilobytes; a bound keeps a wrong file from filling memory.
constexpr std::uintmax_t kMaxFileBytes = 16u << 20;

// Why the text is no JSON object, or empty when it is one.
std::string jsonProblem(const std::string& text, nlohmann::json& json) {
    // Checked before anything is built from the text, so a tree deeper than the limit never
    // reaches fromJson.
    if (!jsonNestingWithin(text, kMaxJsonDepth)) return "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    try {
        json = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        // The byte the reader stopped at, as a line and a column (both from 1).
        std::size_t at = std::min<std::size_t>(e.byte > 0 ? e.byte - 1 : 0, text.size());
        std::size_t line = 1, column = 1;
        for (std::size_t i = 0; i < at; ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        // The reader's own words, without its prefix and the bytes it last read.
        std::string what = e.what();
        if (auto at = what.find("column "); at != std::string::npos)
            if (auto colon = what.find(": ", at); colon != std::string::npos) what = what.substr(colon + 2);
        if (auto from = what.find("; last read: '"); from != std::string::npos) {
            // The searched text is 14 characters long, its opening quote included, so this finds
            // the closing quote. Without a closing quote the rest of the message is dropped.
            auto to = what.find('\'', from + 14);
            what.erase(from, to == std::string::npos ? std::string::npos : to + 1 - from);
        }
        return "not valid JSON at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what;
    }
    if (!json.is_object()) return "not a JSON object";
    return {};
}

} // namespace

bool Configuration::load(const std::filesystem::path& file, std::string* problem) {
    std::string why;
    nlohmann::json json;
    std::ifstream in(file, std::ios::binary);
    std::error_code ec;
    // Asked before the stream's state, because on Linux a folder can be opened for reading and
    // would only fail later.
    if (std::filesystem::is_directory(file, ec)) {
        why = "cannot read it: it is a folder";
    } else if (!in) {
        why = std::string("cannot read it: ") + std::strerror(errno);
    } else if (auto size = std::filesystem::file_size(file, ec); !ec && size > kMaxFileBytes) {
        why = "larger than " + std::to_string(kMaxFileBytes >> 20) + " MB";
    } else {
        std::ostringstream text;
        text << in.rdbuf();
        why = jsonProblem(text.str(), json);
    }
    if (!why.empty()) {
        // The caller that asks for the reason says it; otherwise the console does.
        if (problem) *problem = why;
        else Console::log("Configuration: " + file.string() + ": " + why);
        // A failed load also drops the configuration loaded before, so no old values stay in use
        // beside the reported problem.
        setRoot(Value(Dictionary()), file.parent_path());
        return false;
    }
    // Made absolute now, so that filePath gives the same answer after the working directory
    // changes.
    setRoot(fromJson(json), std::filesystem::absolute(file).parent_path());
    return true;
}

void Configuration::setRoot(Value root, std::filesystem::path baseDir) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Lookups and set start from a dictionary, so any other root is replaced by an empty one.
    root_ = root.isDictionary() ? std::move(root) : Value(Dictionary());
    baseDir_ = std::move(baseDir);
    readerElements_ = 0;
}

Value Configuration::value(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex_);
    Value node = root_;
    std::size_t start = 0;
    // For "a.b" the first round takes "a" and moves `start` to 2, and the second finds no further
    // dot, takes "b" and stops. An empty path looks up the empty key.
    while (start <= path.size()) {
        std::size_t dot = path.find('.', start);
        std::string part = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        node = node.objectOrNilForKey(part);
        if (node.isNil() || dot == std::string::npos) break;
        start = dot + 1;
    }
    // Copied while the lock is held, because set changes the tree's dictionaries in place.
    return node.deepCopy();
}

std::string Configuration::string(const std::string& path, const std::string& fallback) const {
    // The fallback also stands in for a value that has no string form.
    auto v = value(path).stringValue();
    return v ? *v : fallback;
}

std::size_t Configuration::readerElementLimit() const {
    // Asked at every parse: looked up once per change of the configuration.
    if (std::size_t known = readerElements_.load(std::memory_order_relaxed)) return known;
    Value v = value("limits.readerElements");
    std::size_t limit = kDefaultReaderElements;
    // The bounds keep the cast in range and refuse NaN. The result is at least 1, which leaves 0
    // free to mean "not looked up": 2500.7 gives 2500, while 0.5 gives the default.
    if ((v.isInteger() || v.isDouble()) && v.doubleValue() >= 1 && v.doubleValue() < 1e15)
        limit = static_cast<std::size_t>(v.doubleValue());
    readerElements_.store(limit, std::memory_order_relaxed);
    return limit;
}

bool Configuration::boolean(const std::string& path, bool fallback) const {
    Value v = value(path);
    // Only a missing value takes the fallback; one that is there goes through boolValue.
    return v.isNil() ? fallback : v.boolValue();
}

std::filesystem::path Configuration::filePath(const std::string& path) const {
    std::string s = string(path);
    if (s.empty()) return {};
    std::filesystem::path p(s);
    if (p.is_absolute()) return p;
    // Locked only here, because string() above takes the same non-recursive mutex. With the base
    // "/srv/config", "../certs/ca.pem" becomes "/srv/certs/ca.pem".
    std::lock_guard<std::mutex> lock(mutex_);
    return (baseDir_ / p).lexically_normal();
}

void Configuration::set(const std::string& path, Value value) {
    std::lock_guard<std::mutex> lock(mutex_);
    Value node = root_;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = path.find('.', start);
        std::string part = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (dot == std::string::npos) {
            node.setObject(part, std::move(value));
            readerElements_ = 0;
            return;
        }
        Value next = node.objectOrNilForKey(part);
        // A missing or non-dictionary step gives way to a new dictionary: setting "a.b" where "a"
        // is 5 discards the 5. The new one is put into the tree before the walk enters it, so the
        // final value lands in the tree.
        if (!next.isDictionary()) {
            next = Value(Dictionary());
            node.setObject(part, next);
        }
        node = next;
        start = dot + 1;
    }
}

std::vector<std::string> Configuration::resolveOverrides() const {
    std::vector<std::string> out;
    for (const auto& entry : value("http.resolve").asArray())
        if (entry.isString()) out.push_back(entry.asString());
    return out;
}

} // namespace platform
