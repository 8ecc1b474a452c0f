#pragma once

// The one dictionary-to-object pattern every server model class follows.
//
// A model class derives from KVTModel<Self>, declares its fields as plain
// members and lists them once in a field table (exact answer key, member,
// which operations use it). The engine below walks that table to read an
// answer dictionary, write the dictionary representation, archive, unarchive
// and copy. A class whose reading is not flat hides initWithDictionary (or
// copy) with its own and reuses the table through readKeys.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Core/Value.h"

// An immutable-by-convention list of a model: absent (never read) or present
// (possibly empty). Iterating an absent list yields nothing.
template <class E>
class KVTList {
public:
    KVTList() = default; // absent
    KVTList(std::vector<E> items) : present_(true), items_(std::move(items)) {}
    KVTList(std::initializer_list<E> items) : present_(true), items_(items) {}
    static KVTList emptyList() { return KVTList(std::vector<E>{}); }

    bool isPresent() const { return present_; }
    explicit operator bool() const { return present_; }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    const E& operator[](std::size_t i) const { return items_[i]; }
    // Bounds-checked reads: an empty element (null pointer, nil value) when out of range.
    E at(std::size_t i) const { return i < items_.size() ? items_[i] : E{}; }
    E first() const { return at(0); }
    E last() const { return items_.empty() ? E{} : items_.back(); }
    const std::vector<E>& items() const { return items_; }

    void push_back(E e) {
        present_ = true;
        items_.push_back(std::move(e));
    }

private:
    bool present_ = false;
    std::vector<E> items_;
};

namespace kvtmodel {

// Readings of one answer value; both the string-scalar tree and typed JSON are accepted.
std::optional<std::string> textReading(const platform::Value& v);  // numbers become their text
double numberReading(const platform::Value& v);                    // leading number of text, never NaN
bool flagReading(const platform::Value& v);                        // "true"/"yes"/"1".., non-zero number
std::int32_t wholeNumber(double d);                                // truncated, clamped, NaN -> 0
std::int64_t wholeNumber64(double d);

// A copy of an array or dictionary container whose elements are shared.
platform::Value shallowCopy(const platform::Value& v);
// Unconverted value written back element by element: an array as such, any
// other present value as a one-element array, nothing as an empty array.
platform::Value elementsAsArray(const platform::Value& raw);

// Nesting of model objects built while reading is bounded, so no answer can
// exhaust the stack; deeper levels come out empty.
constexpr int kMaxModelNesting = 32;
class NestingGuard {
public:
    NestingGuard();
    ~NestingGuard();
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
    bool tooDeep() const;
};

} // namespace kvtmodel

// Keyed in-memory archive; nothing of it is ever written to storage.
class KVTCoder {
public:
    KVTCoder() : archive_(platform::Value::dictionary()) {}
    explicit KVTCoder(platform::Value archive)
        : archive_(archive.isDictionary() ? std::move(archive) : platform::Value::dictionary()) {}

    void encodeObject(const platform::Value& value, std::string_view key) {
        if (!value.isNil()) archive_.setObject(std::string(key), value);
    }
    void encodeDouble(double value, std::string_view key) { archive_.setObject(std::string(key), value); }
    void encodeBool(bool value, std::string_view key) { archive_.setObject(std::string(key), value); }

    platform::Value decodeObjectForKey(std::string_view key) const { return archive_.objectForKey(key); }
    double decodeDoubleForKey(std::string_view key) const {
        auto v = archive_.objectForKey(key);
        return v.isNumber() ? kvtmodel::numberReading(v) : 0.0;
    }
    bool decodeBoolForKey(std::string_view key) const {
        auto v = archive_.objectForKey(key);
        return v.isNumber() && v.boolValue();
    }

    const platform::Value& archive() const { return archive_; }

private:
    platform::Value archive_;
};

// Which operations use a field.
enum KVTUse : unsigned {
    KVTRead = 1u << 0,      // initWithDictionary
    KVTRepresent = 1u << 1, // dictionaryRepresentation
    KVTEncode = 1u << 2,    // encodeWithCoder
    KVTDecode = 1u << 3,    // initWithCoder
    KVTCopy = 1u << 4,      // copy
    KVTArchive = KVTEncode | KVTDecode,
    KVTAllUses = KVTRead | KVTRepresent | KVTArchive | KVTCopy,
};

// One row of a class's field table. Keys are string literals.
template <class C>
struct KVTField {
    std::string_view key;
    unsigned uses = KVTAllUses;
    std::function<void(C&, const platform::Value&)> read; // from the answer dictionary
    // The same from the value under the key (nil when absent, the null object
    // kept), for the one pass over an answer; unset for readers of their own.
    std::function<void(C&, const platform::Value&)> readValue;
    std::function<void(const C&, platform::Dictionary&)> represent;
    std::function<void(const C&, KVTCoder&)> encode;
    std::function<void(C&, const KVTCoder&)> decode;
    std::function<void(const C&, C&)> copy; // from, to

    KVTField only(unsigned u) const {
        KVTField f = *this;
        f.uses = u;
        return f;
    }
    KVTField readWith(std::function<void(C&, const platform::Value&)> reader) const {
        KVTField f = *this;
        f.read = std::move(reader);
        f.readValue = nullptr;
        return f;
    }
};

template <class C>
using KVTFieldTable = std::vector<KVTField<C>>;

namespace kvtmodel {

// Builds a nested model from a raw value within the nesting bound.
template <class S>
std::shared_ptr<S> buildNested(const platform::Value& raw) {
    NestingGuard guard;
    if (guard.tooDeep()) return std::make_shared<S>();
    return S::modelObjectWithDictionary(raw);
}

// The list rule: an array gives one model per dictionary element (others are
// skipped), a single dictionary a one-element list, anything else an empty list.
template <class S>
KVTList<std::shared_ptr<S>> buildList(const platform::Value& raw) {
    auto list = KVTList<std::shared_ptr<S>>::emptyList();
    NestingGuard guard;
    if (guard.tooDeep()) return list;
    if (raw.isArray()) {
        raw.forEachItem([&](const platform::Value& element) {
            if (element.isDictionary()) list.push_back(S::modelObjectWithDictionary(element));
        });
    } else if (raw.isDictionary()) {
        list.push_back(S::modelObjectWithDictionary(raw));
    }
    return list;
}

// The list rule for lists kept as plain dictionaries.
KVTList<platform::Value> dictionaryList(const platform::Value& raw);

// The distinct keys a class reads, found by hashing: an answer is read in one
// pass over its entries, whatever the number of fields.
class KeyPlan {
public:
    explicit KeyPlan(std::vector<std::string_view> keys);
    int slotOf(std::string_view key) const; // -1 for a key not read
    std::size_t size() const { return keys_.size(); }

private:
    std::vector<std::string_view> keys_;
    std::vector<std::uint16_t> table_; // slot + 1, 0 free
};

// Which key slots an answer had; no allocation for up to 64.
class SlotSet {
public:
    explicit SlotSet(std::size_t n) {
        if (n > 64) more_.resize(n);
    }
    void add(std::size_t slot) {
        if (more_.empty()) bits_ |= std::uint64_t(1) << slot;
        else more_[slot] = true;
    }
    bool contains(std::size_t slot) const { return more_.empty() ? (bits_ >> slot) & 1 : more_[slot]; }

private:
    std::uint64_t bits_ = 0;
    std::vector<bool> more_;
};

// The key slot of each field a class reads (-1 for the others), and the
// fields of each slot in table order.
struct ReadPlan {
    KeyPlan keys;
    std::vector<int> slotOfField;
    std::vector<std::vector<std::size_t>> fieldsOfSlot;
};

template <class C>
ReadPlan makeReadPlan(const std::vector<KVTField<C>>& table) {
    std::vector<std::string_view> keys;
    std::vector<int> slotOfField(table.size(), -1);
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (!(table[i].uses & KVTRead)) continue;
        auto at = std::find(keys.begin(), keys.end(), table[i].key);
        slotOfField[i] = static_cast<int>(at - keys.begin());
        if (at == keys.end()) keys.push_back(table[i].key);
    }
    std::vector<std::vector<std::size_t>> fieldsOfSlot(keys.size());
    for (std::size_t i = 0; i < table.size(); ++i)
        if (slotOfField[i] >= 0) fieldsOfSlot[static_cast<std::size_t>(slotOfField[i])].push_back(i);
    return ReadPlan{KeyPlan(std::move(keys)), std::move(slotOfField), std::move(fieldsOfSlot)};
}

template <class S>
std::shared_ptr<S> unarchiveNested(const platform::Value& archive) {
    NestingGuard guard;
    if (guard.tooDeep() || !archive.isDictionary()) return nullptr;
    return S::unarchiveObject(archive);
}

} // namespace kvtmodel

template <class Derived>
class KVTModel {
public:
    // Never returns null: anything but a dictionary gives an object with every field at its default.
    static std::shared_ptr<Derived> modelObjectWithDictionary(const platform::Value& dict) {
        auto object = std::make_shared<Derived>();
        object->initWithDictionary(dict);
        return object;
    }

    Derived& initWithDictionary(const platform::Value& dict) {
        if (dict.isDictionary()) readFields(dict);
        return self();
    }

    platform::Value dictionaryRepresentation() const {
        platform::Dictionary out;
        for (const auto& f : Derived::fields())
            if (f.uses & KVTRepresent) f.represent(self(), out);
        return platform::Value(std::move(out));
    }

    std::string description() const { return self().dictionaryRepresentation().description(); }

    static platform::Value objectOrNilForKey(std::string_view key, const platform::Value& dict) {
        return dict.objectOrNilForKey(key);
    }

    Derived& initWithCoder(const KVTCoder& coder) {
        for (const auto& f : Derived::fields())
            if (f.uses & KVTDecode) f.decode(self(), coder);
        return self();
    }

    void encodeWithCoder(KVTCoder& coder) const {
        for (const auto& f : Derived::fields())
            if (f.uses & KVTEncode) f.encode(self(), coder);
    }

    // A new object of the class with the same field values: sub-objects copied
    // deeply, lists copied with their elements shared.
    std::shared_ptr<Derived> copy() const {
        auto c = std::make_shared<Derived>();
        for (const auto& f : Derived::fields())
            if (f.uses & KVTCopy) f.copy(self(), *c);
        return c;
    }

    // The object as a keyed archive, and back.
    platform::Value archive() const {
        KVTCoder coder;
        self().encodeWithCoder(coder);
        return coder.archive();
    }
    static std::shared_ptr<Derived> unarchiveObject(const platform::Value& archive) {
        auto object = std::make_shared<Derived>();
        object->initWithCoder(KVTCoder(archive));
        return object;
    }

protected:
    // One pass over the answer's entries reads the fields whose key is
    // there; then the others read absence, and readers of their own the
    // dictionary.
    void readFields(const platform::Value& dict) {
        const auto& table = Derived::fields();
        const kvtmodel::ReadPlan& plan = readPlan();
        kvtmodel::SlotSet seen(plan.keys.size());
        dict.forEachEntry([&](std::string_view key, const platform::Value& value) {
            int slot = plan.keys.slotOf(key);
            if (slot < 0) return;
            seen.add(static_cast<std::size_t>(slot));
            for (std::size_t i : plan.fieldsOfSlot[static_cast<std::size_t>(slot)])
                if (table[i].readValue) table[i].readValue(self(), value);
        });
        const platform::Value absent;
        for (std::size_t i = 0; i < table.size(); ++i) {
            int slot = plan.slotOfField[i];
            if (slot < 0) continue;
            if (!table[i].readValue)
                table[i].read(self(), dict);
            else if (!seen.contains(static_cast<std::size_t>(slot)))
                table[i].readValue(self(), absent);
        }
    }
    // Reads only the fields under these keys, in this order.
    void readKeys(const platform::Value& dict, std::initializer_list<std::string_view> keys) {
        const auto& table = Derived::fields();
        const kvtmodel::ReadPlan& plan = readPlan();
        for (auto key : keys) {
            int slot = plan.keys.slotOf(key);
            if (slot < 0) continue;
            const platform::Value value = dict.objectForKey(key);
            for (std::size_t i : plan.fieldsOfSlot[static_cast<std::size_t>(slot)]) {
                if (table[i].readValue)
                    table[i].readValue(self(), value);
                else
                    table[i].read(self(), dict);
            }
        }
    }

    // Field kinds.
    template <class C>
    static KVTField<C> textField(std::string_view key, std::optional<std::string> C::*m) {
        KVTField<C> f;
        f.key = key;
        f.read = [key, m](C& o, const platform::Value& d) { o.*m = kvtmodel::textReading(d.objectOrNilForKey(key)); };
        f.readValue = [m](C& o, const platform::Value& v) { o.*m = kvtmodel::textReading(v); };
        f.represent = [key, m](const C& o, platform::Dictionary& d) {
            if (o.*m) d.set(std::string(key), *(o.*m));
        };
        f.encode = [key, m](const C& o, KVTCoder& c) {
            if (o.*m) c.encodeObject(*(o.*m), key);
        };
        f.decode = [key, m](C& o, const KVTCoder& c) {
            auto v = c.decodeObjectForKey(key);
            o.*m = v.isString() ? std::optional<std::string>(v.asString()) : std::nullopt;
        };
        f.copy = [m](const C& from, C& to) { to.*m = from.*m; };
        return f;
    }

    template <class C>
    static KVTField<C> numberField(std::string_view key, double C::*m) {
        KVTField<C> f;
        f.key = key;
        f.read = [key, m](C& o, const platform::Value& d) { o.*m = kvtmodel::numberReading(d.objectOrNilForKey(key)); };
        f.readValue = [m](C& o, const platform::Value& v) { o.*m = kvtmodel::numberReading(v); };
        f.represent = [key, m](const C& o, platform::Dictionary& d) { d.set(std::string(key), o.*m); };
        f.encode = [key, m](const C& o, KVTCoder& c) { c.encodeDouble(o.*m, key); };
        f.decode = [key, m](C& o, const KVTCoder& c) { o.*m = c.decodeDoubleForKey(key); };
        f.copy = [m](const C& from, C& to) { to.*m = from.*m; };
        return f;
    }

    template <class C>
    static KVTField<C> wholeNumberField(std::string_view key, std::int32_t C::*m) {
        KVTField<C> f;
        f.key = key;
        f.read = [key, m](C& o, const platform::Value& d) {
            o.*m = kvtmodel::wholeNumber(kvtmodel::numberReading(d.objectOrNilForKey(key)));
        };
        f.readValue = [m](C& o, const platform::Value& v) { o.*m = kvtmodel::wholeNumber(kvtmodel::numberReading(v)); };
        f.represent = [key, m](const C& o, platform::Dictionary& d) { d.set(std::string(key), static_cast<int>(o.*m)); };
        f.encode = [key, m](const C& o, KVTCoder& c) { c.encodeDouble(o.*m, key); };
        f.decode = [key, m](C& o, const KVTCoder& c) { o.*m = kvtmodel::wholeNumber(c.decodeDoubleForKey(key)); };
        f.copy = [m](const C& from, C& to) { to.*m = from.*m; };
        return f;
    }

    template <class C>
    static KVTField<C> flagField(std::string_view key, bool C::*m) {
        KVTField<C> f;
        f.key = key;
        f.read = [key, m](C& o, const platform::Value& d) { o.*m = kvtmodel::flagReading(d.objectOrNilForKey(key)); };
        f.readValue = [m](C& o, const platform::Value& v) { o.*m = kvtmodel::flagReading(v); };
        f.represent = [key, m](const C& o, platform::Dictionary& d) { d.set(std::string(key), o.*m); };
        f.encode = [key, m](const C& o, KVTCoder& c) { c.encodeBool(o.*m, key); };
        f.decode = [key, m](C& o, const KVTCoder& c) { o.*m = c.decodeBoolForKey(key); };
        f.copy = [m](const C& from, C& to) { to.*m = from.*m; };
        return f;
    }

    // One instance of another model class; never absent after reading a dictionary.
    template <class C, class S>
    static KVTField<C> objectField(std::string_view key, std::shared_ptr<S> C::*m) {
        KVTField<C> f;
        f.key = key;
        f.read = [key, m](C& o, const platform::Value& d) { o.*m = kvtmodel::buildNested<S>(d.objectForKey(key)); };
        f.readValue = [m](C& o, const platform::Value& v) { o.*m = kvtmodel::buildNested<S>(v); };
        f.represent = [key, m](const C& o, platform::Dictionary& d) {
            if (o.*m) d.set(std::string(key), (o.*m)->dictionaryRepresentation());
        };
        f.encode = [key, m](const C& o, KVTCoder& c) {
            if (o.*m) c.encodeObject((o.*m)->archive(), key);
        };
        f.decode = [key, m](C& o, const KVTCoder& c) { o.*m = kvtmodel::unarchiveNested<S>(c.decodeObjectForKey(key)); };
        f.copy = [m](const C& from, C& to) { to.*m = from.*m ? (from.*m)->copy() : nullptr; };
        return f;
    }

    // A list of another model class by the list rule; never absent after reading a dictionary.
    template <class C, class S>
    static KVTField<C> listField(std::string_view key, KVTList<std::shared_ptr<S>> C::*m) {
        KVTField<C> f;
        f.key = key;
        f.read = [key, m](C& o, const platform::Value& d) { o.*m = kvtmodel::buildList<S>(d.objectForKey(key)); };
        f.readValue = [m](C& o, const platform::Value& v) { o.*m = kvtmodel::buildList<S>(v); };
        f.represent = [key, m](const C& o, platform::Dictionary& d) {
            platform::Value::ArrayType items;
            for (const auto& e : o.*m)
                if (e) items.push_back(e->dictionaryRepresentation());
            d.set(std::string(key), platform::Value(std::move(items)));
        };
        f.encode = [key, m](const C& o, KVTCoder& c) {
            if (!(o.*m)) return;
            platform::Value::ArrayType items;
            for (const auto& e : o.*m)
                if (e) items.push_back(e->archive());
            c.encodeObject(platform::Value(std::move(items)), key);
        };
        f.decode = [key, m](C& o, const KVTCoder& c) {
            auto v = c.decodeObjectForKey(key);
            if (!v.isArray()) {
                o.*m = {};
                return;
            }
            auto list = KVTList<std::shared_ptr<S>>::emptyList();
            for (const auto& e : v.asArray())
                if (auto s = kvtmodel::unarchiveNested<S>(e)) list.push_back(std::move(s));
            o.*m = std::move(list);
        };
        f.copy = [m](const C& from, C& to) { to.*m = from.*m; };
        return f;
    }

    // Plain dictionaries by the list rule, kept unconverted.
    template <class C>
    static KVTField<C> dictionaryListField(std::string_view key, KVTList<platform::Value> C::*m) {
        KVTField<C> f;
        f.key = key;
        f.read = [key, m](C& o, const platform::Value& d) { o.*m = kvtmodel::dictionaryList(d.objectForKey(key)); };
        f.readValue = [m](C& o, const platform::Value& v) { o.*m = kvtmodel::dictionaryList(v); };
        f.represent = [key, m](const C& o, platform::Dictionary& d) {
            d.set(std::string(key), platform::Value(platform::Value::ArrayType((o.*m).items())));
        };
        f.encode = [key, m](const C& o, KVTCoder& c) {
            if (!(o.*m)) return;
            platform::Value::ArrayType items;
            for (const auto& e : o.*m) items.push_back(e.deepCopy());
            c.encodeObject(platform::Value(std::move(items)), key);
        };
        f.decode = [key, m](C& o, const KVTCoder& c) {
            auto v = c.decodeObjectForKey(key);
            o.*m = v.isArray() ? kvtmodel::dictionaryList(v) : KVTList<platform::Value>{};
        };
        f.copy = [m](const C& from, C& to) { to.*m = from.*m; };
        return f;
    }

    // The value under the key exactly as the answer gives it (null counts as
    // absent), written back element by element.
    template <class C>
    static KVTField<C> rawListField(std::string_view key, platform::Value C::*m) {
        KVTField<C> f;
        f.key = key;
        f.read = [key, m](C& o, const platform::Value& d) { o.*m = d.objectOrNilForKey(key); };
        f.readValue = [m](C& o, const platform::Value& v) { o.*m = v.isNull() ? platform::Value() : v; };
        f.represent = [key, m](const C& o, platform::Dictionary& d) {
            d.set(std::string(key), kvtmodel::elementsAsArray(o.*m));
        };
        f.encode = [key, m](const C& o, KVTCoder& c) { c.encodeObject((o.*m).deepCopy(), key); };
        f.decode = [key, m](C& o, const KVTCoder& c) { o.*m = c.decodeObjectForKey(key); };
        f.copy = [m](const C& from, C& to) { to.*m = kvtmodel::shallowCopy(from.*m); };
        return f;
    }

private:
    static const kvtmodel::ReadPlan& readPlan() {
        static const kvtmodel::ReadPlan plan = kvtmodel::makeReadPlan(Derived::fields());
        return plan;
    }
    Derived& self() { return static_cast<Derived&>(*this); }
    const Derived& self() const { return static_cast<const Derived&>(*this); }
};
