/*
 * Keeps what the services record in two places: a list owned by each ServiceRecorder and one
 * process-wide journal shared by all of them. record() builds an entry, adds it to its own list,
 * then to the journal and, while a journal file is set, to that file. The two stores have separate
 * mutexes that are never held together, and clear() empties the recorder's own list but not the
 * journal. jsonLine() gives the line format for both kinds of file. Helpers for UUIDs and
 * upper-casing stand at the end.
 */
#include "Platform/Services/ServiceRecorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <random>

#include "Platform/Core/ValueJson.h"

namespace platform {

namespace {

struct Journal {
    std::mutex mutex;
    std::unique_ptr<std::ofstream> out;
    std::vector<Value> all; // every service's records, in the order made
};

Journal& journal() {
    static Journal* j = new Journal(); // lives for the process
    return *j;
}

} // namespace

ServiceRecorder::ServiceRecorder(std::string service) : service_(std::move(service)) {}

void ServiceRecorder::record(const std::string& operation, Value details) {
    Value entry = Value::dictionary({{"service", service_}, {"operation", operation}});
    // The deep copy freezes the details as they are now; changes the caller makes later do not
    // reach the record.
    if (!details.isNil()) entry.setObject("details", details.deepCopy());
    {
        std::lock_guard<std::mutex> lock(mutex_);
        records_.push_back(entry);
    }
    auto& j = journal();
    // One lock covers the list and the file, so lines stand in the file in the same order as the
    // entries in all.
    std::lock_guard<std::mutex> lock(j.mutex);
    j.all.push_back(entry);
    if (j.out) {
        *j.out << jsonLine(entry) << '\n';
        j.out->flush();
    }
}

std::vector<Value> ServiceRecorder::records() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_;
}

std::vector<Value> ServiceRecorder::details(const std::string& operation) const {
    std::vector<Value> out;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& r : records_)
        if (r.objectForKey("operation").asString() == operation) out.push_back(r.objectForKey("details"));
    return out;
}

std::size_t ServiceRecorder::count(const std::string& operation) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t n = 0;
    for (const auto& r : records_)
        if (r.objectForKey("operation").asString() == operation) ++n;
    return n;
}

void ServiceRecorder::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.clear();
}

bool ServiceRecorder::writeJSONLines(const std::filesystem::path& file) const {
    std::string text;
    for (const auto& r : records()) text += jsonLine(r) + "\n";
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    return static_cast<bool>(out.flush());
}

bool ServiceRecorder::setJournalFile(const std::filesystem::path& file) {
    auto& j = journal();
    std::lock_guard<std::mutex> lock(j.mutex);
    // The old stream goes first, so a failure below leaves journaling off instead of still writing
    // to the previous file.
    j.out.reset();
    if (file.empty()) return true;
    // It holds what the shopper typed (the e-mail among it): made owner-only.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    auto out = std::make_unique<std::ofstream>(file, std::ios::binary | std::ios::app);
    if (!*out) return false;
    j.out = std::move(out);
    return true;
}

std::vector<Value> ServiceRecorder::recordsSince(std::size_t& cursor) {
    auto& j = journal();
    std::lock_guard<std::mutex> lock(j.mutex);
    // Keeps begin() + cursor inside the list. With 5 records, a cursor of 3 returns entries 3 and
    // 4 and becomes 5; a cursor of 9 is pulled back to 5 and returns nothing.
    if (cursor > j.all.size()) cursor = j.all.size();
    std::vector<Value> out(j.all.begin() + static_cast<std::ptrdiff_t>(cursor), j.all.end());
    cursor = j.all.size();
    return out;
}

std::string ServiceRecorder::jsonLine(const Value& record) {
    // Whatever a caller handed over is written; broken UTF-8 must not stop the line.
    return toJson(record).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string makeUUID() {
    static std::mutex m;
    static std::mt19937_64 engine{std::random_device{}()};
    std::uint64_t hi, lo;
    {
        // The engine is shared and not thread-safe; both halves are drawn under one lock.
        std::lock_guard<std::mutex> lock(m);
        hi = engine();
        lo = engine();
    }
    hi = (hi & 0xFFFFFFFFFFFF0FFFULL) | 0x0000000000004000ULL; // version 4
    lo = (lo & 0x3FFFFFFFFFFFFFFFULL) | 0x8000000000000000ULL; // variant 1
    // 32 hex digits, 4 hyphens and the closing null make 37.
    char buf[37];
    std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(hi >> 32),
                  static_cast<unsigned>((hi >> 16) & 0xFFFF), static_cast<unsigned>(hi & 0xFFFF),
                  static_cast<unsigned>(lo >> 48), static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFULL));
    return buf;
}

// Bytes outside a to z pass unchanged whatever the locale, so multi-byte UTF-8 characters stay
// intact.
std::string toUpperASCII(std::string text) {
    for (auto& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

} // namespace platform
