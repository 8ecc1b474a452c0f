/*
 * Keeps string keys and their values in memory and mirrors them to one JSON file. Typed getters go
 * through object(), which takes the lock, looks in the stored values first and in the registered
 * defaults second, and returns a copy. Changes are made under the same mutex and end in
 * saveLocked(), which leaves the write to the coalescer or does it at once. Functions named with
 * Locked expect the mutex to be held already, as it is not recursive.
 */
#include "Platform/Core/UserDefaults.h"

#include <memory>

#include "Platform/Core/Console.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/ValueJson.h"

namespace platform {

namespace {
std::mutex& standardMutex() {
    static std::mutex m;
    return m;
}
std::unique_ptr<UserDefaults>& standardSlot() {
    static std::unique_ptr<UserDefaults> slot;
    return slot;
}
// Replaced instances stay alive: a caller may still hold a reference.
std::vector<std::unique_ptr<UserDefaults>>& retiredDefaults() {
    static std::vector<std::unique_ptr<UserDefaults>> v;
    return v;
}
} // namespace

// The reference stays usable after resetStandard(), which retires the old instance instead of
// destroying it, but it then no longer shows the current defaults.
UserDefaults& UserDefaults::standard() {
    std::lock_guard<std::mutex> lock(standardMutex());
    auto& slot = standardSlot();
    if (!slot) slot = std::make_unique<UserDefaults>(standardFile());
    return *slot;
}

std::filesystem::path UserDefaults::standardFile() {
    return Paths::preferences() / (std::string(KVT_BUNDLE_IDENTIFIER) + ".json");
}

void UserDefaults::resetStandard(const std::filesystem::path& file) {
    std::lock_guard<std::mutex> lock(standardMutex());
    auto& slot = standardSlot();
    if (slot) retiredDefaults().push_back(std::move(slot));
    slot = std::make_unique<UserDefaults>(file);
}

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) { load(); }

void UserDefaults::load() {
    if (file_.empty()) return;
    auto text = readDataFile(file_, "UserDefaults");
    if (!text) return;
    auto json = parseJson(*text);
    if (json.is_discarded() || !json.is_object()) {
        setDataFileAside(file_, "UserDefaults", "not a JSON object");
        // store_ keeps its empty dictionary here, so the app starts with the registered defaults.
        return;
    }
    store_ = fromJson(json);
}

bool UserDefaults::saveLocked() {
    // True also covers a write that was put off and one that is not needed for lack of a file, so
    // it does not prove that the change is on disk.
    if (file_.empty() || writes_.defer()) return true;
    return writeLocked();
}

bool UserDefaults::writeLocked() {
    if (file_.empty()) return true;
    // Replaced whole by a rename, so a killed process leaves the old or the new
    // file; like the platform's own defaults it is not synced to the disk.
    if (writeFileAtomicallyUnsynced(file_, toJson(store_).dump())) return true;
    // The next write that succeeds carries these changes too.
    Console::log("UserDefaults: cannot write " + file_.string() + "; the last changes are not saved");
    return false;
}

Value UserDefaults::object(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Callers get their own copy, as the platform hands out immutable values.
    if (const Value* v = store_.asDictionary().find(key)) return v->deepCopy();
    if (const Value* v = registration_.asDictionary().find(key)) return v->deepCopy();
    return Value();
}

std::optional<std::string> UserDefaults::string(const std::string& key) const {
    Value v = object(key);
    // isNumber() holds for booleans too, so they are excluded by name: a stored true gives no
    // string here, while stringValue() would give "1".
    if (v.isString() || (v.isNumber() && !v.isBool())) return v.stringValue();
    return std::nullopt;
}

bool UserDefaults::boolValue(const std::string& key) const { return object(key).boolValue(); }
std::int64_t UserDefaults::integer(const std::string& key) const { return object(key).integerValue(); }
double UserDefaults::doubleValue(const std::string& key) const { return object(key).doubleValue(); }

Value UserDefaults::array(const std::string& key) const {
    Value v = object(key);
    // A value of another type reads as nil, the same as a missing key, and is not converted.
    return v.isArray() ? v : Value();
}

Value UserDefaults::dictionary(const std::string& key) const {
    Value v = object(key);
    return v.isDictionary() ? v : Value();
}

void UserDefaults::set(const std::string& key, Value value) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Removing a key uncovers its registered default again, so a later read may still find a
    // value.
    if (value.isNil()) store_.removeObjectForKey(key);
    else store_.setObject(key, value.deepCopy()); // stored values never alias the caller's
    saveLocked();
}

void UserDefaults::remove(const std::string& key) { set(key, Value()); }

bool UserDefaults::synchronize() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The write below carries the whole store, so one still waiting for the end of the turn would
    // only repeat it.
    writes_.cancel();
    return writeLocked();
}

void UserDefaults::registerDefaults(const Value& dictionary) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Registrations add up: a key given again takes the newer value and the others stay. Nothing
    // is saved, since store_ does not change.
    for (const auto& [k, v] : dictionary.asDictionary()) registration_.setObject(k, v.deepCopy());
}

void UserDefaults::removePersistentDomain() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The registered defaults stay, so after the wipe reads fall back to them.
    store_ = Value(Dictionary());
    saveLocked();
}

Value UserDefaults::persistentDomain() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return store_.deepCopy();
}

} // namespace platform
