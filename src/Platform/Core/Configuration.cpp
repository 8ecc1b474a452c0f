#include "Platform/Core/Configuration.h"

#include "Platform/Core/Console.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/ValueJson.h"

namespace platform {

Configuration& Configuration::shared() {
    static Configuration* config = new Configuration(); // lives for the process
    return *config;
}

std::filesystem::path Configuration::defaultFile() const {
    return std::filesystem::path(KVT_SOURCE_DIR) / "config" / "app.json";
}

bool Configuration::load(const std::filesystem::path& file) {
    auto text = readFile(file);
    nlohmann::json json;
    if (text) json = parseJson(*text);
    if (!text || json.is_discarded() || !json.is_object()) {
        Console::log("Configuration: cannot read " + file.string());
        setRoot(Value(Dictionary()), file.parent_path());
        return false;
    }
    setRoot(fromJson(json), std::filesystem::absolute(file).parent_path());
    return true;
}

void Configuration::setRoot(Value root, std::filesystem::path baseDir) {
    std::lock_guard<std::mutex> lock(mutex_);
    root_ = root.isDictionary() ? std::move(root) : Value(Dictionary());
    baseDir_ = std::move(baseDir);
    readerElements_ = 0;
}

Value Configuration::value(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex_);
    Value node = root_;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t dot = path.find('.', start);
        std::string part = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        node = node.objectOrNilForKey(part);
        if (node.isNil() || dot == std::string::npos) break;
        start = dot + 1;
    }
    return node.deepCopy();
}

std::string Configuration::string(const std::string& path, const std::string& fallback) const {
    auto v = value(path).stringValue();
    return v ? *v : fallback;
}

std::size_t Configuration::readerElementLimit() const {
    // Asked at every parse: looked up once per change of the configuration.
    if (std::size_t known = readerElements_.load(std::memory_order_relaxed)) return known;
    Value v = value("limits.readerElements");
    std::size_t limit = kDefaultReaderElements;
    if ((v.isInteger() || v.isDouble()) && v.doubleValue() >= 1 && v.doubleValue() < 1e15)
        limit = static_cast<std::size_t>(v.doubleValue());
    readerElements_.store(limit, std::memory_order_relaxed);
    return limit;
}

bool Configuration::boolean(const std::string& path, bool fallback) const {
    Value v = value(path);
    return v.isNil() ? fallback : v.boolValue();
}

std::filesystem::path Configuration::filePath(const std::string& path) const {
    std::string s = string(path);
    if (s.empty()) return {};
    std::filesystem::path p(s);
    if (p.is_absolute()) return p;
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
