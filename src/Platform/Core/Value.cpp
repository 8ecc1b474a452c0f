/*
 * Implements a value of changing type that holds either its own data or a reference to a node of a
 * parsed document. Reads take document nodes as they are where they can; getters that return a
 * reference have the document keep a converted form, and mutators first swap the reference for a
 * container of the value's own. Dictionaries keep their entries in insertion order and add a hash
 * index once they grow. The conversions to numbers and booleans rest on the text readers at the
 * end, which use the leading part of a text and ignore what follows.
 */
#include "Platform/Core/Value.h"

#include "Platform/Core/Document.h"

#include <array>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {
// Up to 24 entries are searched one by one; the 25th builds the index. Once built, it stays
// through removals until clear().
constexpr std::size_t kIndexThreshold = 24;

// The shared empty objects let getters that return a reference answer for a value of the wrong
// type without pointing at a temporary.
const std::string& emptyString() {
    static const std::string s;
    return s;
}
const Bytes& emptyBytes() {
    static const Bytes b;
    return b;
}
const Value::ArrayType& emptyArray() {
    static const Value::ArrayType a;
    return a;
}
const Dictionary& emptyDictionary() {
    static const Dictionary d;
    return d;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Casting a double outside the int64 range is undefined, so the ends are cut off first. The bound
// is 2^63, which a double holds exactly while INT64_MAX it does not. In between the fraction is
// dropped: -2.7 gives -2.
std::int64_t clampDouble(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 9.2233720368547758e18) return INT64_MAX;
    if (d <= -9.2233720368547758e18) return INT64_MIN;
    return static_cast<std::int64_t>(d);
}
} // namespace

// ---- Dictionary -------------------------------------------------------------

Dictionary::Dictionary(const Dictionary& other) : entries_(other.entries_), index_(other.index_) {}

Dictionary& Dictionary::operator=(const Dictionary& other) {
    if (this != &other) {
        entries_ = other.entries_;
        index_ = other.index_;
    }
    return *this;
}

// A slot holds the entry's position plus one, so that 0 can mean free. The size must be a power of
// two for the mask to work, and one slot must be free or the probe would not end. With 64 slots, a
// taken slot 63 sends the probe on to slot 0.
void Dictionary::indexEntry(std::size_t position) {
    const std::size_t mask = index_.size() - 1;
    std::size_t slot = std::hash<std::string_view>()(entries_[position].first) & mask;
    while (index_[slot] != 0) slot = (slot + 1) & mask;
    index_[slot] = static_cast<std::uint32_t>(position + 1);
}

void Dictionary::rebuildIndex() {
    // At most half full, so probes stay short.
    std::size_t capacity = 64;
    while (capacity < entries_.size() * 2) capacity *= 2;
    // 25 entries get 64 slots; 33 need at least 66 and get 128.
    index_.assign(capacity, 0);
    for (std::size_t i = 0; i < entries_.size(); ++i) indexEntry(i);
}

const Value* Dictionary::find(std::string_view key) const {
    if (!index_.empty()) {
        const std::size_t mask = index_.size() - 1;
        // The loop has no bound of its own: it ends at the key or at a free slot, which exists
        // because the index is at most half full.
        for (std::size_t slot = std::hash<std::string_view>()(key) & mask;; slot = (slot + 1) & mask) {
            std::uint32_t position = index_[slot];
            if (position == 0) return nullptr;
            if (entries_[position - 1].first == key) return &entries_[position - 1].second;
        }
    }
    // Reached while there is no index, that is, for a small dictionary.
    for (const auto& e : entries_)
        if (e.first == key) return &e.second;
    return nullptr;
}

Value* Dictionary::find(std::string_view key) {
    // The cast takes back the const added for the call; the dictionary itself is not const here.
    return const_cast<Value*>(static_cast<const Dictionary*>(this)->find(key));
}

void Dictionary::set(std::string key, Value value) {
    // A key that is already there keeps its place in the order and gets the new value.
    if (Value* existing = find(key)) {
        *existing = std::move(value);
        return;
    }
    appendUnique(std::move(key), std::move(value));
}

// The caller must know that the key is new, as no search is made: a duplicate would stay in the
// entries while find() kept returning the first. With 64 slots, entries up to the 32nd are indexed
// in place and the 33rd has the index rebuilt at twice the size.
void Dictionary::appendUnique(std::string key, Value value) {
    entries_.emplace_back(std::move(key), std::move(value));
    if (!index_.empty() && entries_.size() * 2 <= index_.size())
        indexEntry(entries_.size() - 1);
    else if (!index_.empty() || entries_.size() > kIndexThreshold)
        rebuildIndex();
}

bool Dictionary::remove(std::string_view key) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->first == key) {
            entries_.erase(it);
            // Erasing moves the later entries down by one, so their stored positions no longer
            // hold, and freeing one slot could cut a probe chain. The index is made anew, which
            // makes a removal linear in the size.
            if (!index_.empty()) rebuildIndex();
            return true;
        }
    }
    return false;
}

void Dictionary::clear() {
    entries_.clear();
    index_.clear();
}

std::vector<std::string> Dictionary::keys() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e.first);
    return out;
}

// ---- Value ------------------------------------------------------------------

Value Value::dictionary(std::initializer_list<std::pair<std::string, Value>> items) {
    Dictionary d;
    // set() is used because the list may repeat a key; the last value wins, at the place of the
    // first.
    for (const auto& [k, v] : items) d.set(k, v);
    return Value(std::move(d));
}

namespace {
// A document reference stands for a string, an array or a dictionary. Type Bool, Integer or Double
// therefore means the variant holds that scalar itself, and the conversions below may std::get it
// without looking for a node.
Value::Type typeOf(const doc::Node& n) {
    switch (n.kind) {
    case doc::Kind::String: return Value::Type::String;
    case doc::Kind::Array: return Value::Type::Array;
    default: return Value::Type::Dictionary;
    }
}
} // namespace

Value::Type Value::type() const {
    // The numbers are the positions of the alternatives in v_, so the order of the variant and
    // these cases must change together.
    switch (v_.index()) {
    case 0: return Type::Nil;
    case 1: return Type::Null;
    case 2: return Type::String;
    case 3: return Type::Integer;
    case 4: return Type::Double;
    case 5: return Type::Bool;
    case 6: return Type::Data;
    case 7: return Type::Array;
    case 8: return Type::Dictionary;
    default: return typeOf(*std::get<DocumentRef>(v_).node());
    }
}

// Booleans count as numbers; a caller that must tell them apart has to test for Bool as well.
bool Value::isNumber() const {
    auto t = type();
    return t == Type::Integer || t == Type::Double || t == Type::Bool;
}

// A string in a document has no std::string to refer to, so the document makes one and keeps it.
// stringView() avoids that and reads the node's bytes.
const std::string& Value::asString() const& {
    if (auto* s = std::get_if<std::string>(&v_)) return *s;
    if (auto* d = documentNode(); d && d->node()->kind == doc::Kind::String)
        return Document::of(*d).cachedString(d->node());
    return emptyString();
}

// The view points into this value's string or into the document, so it must not outlive them.
std::string_view Value::stringView() const {
    if (auto* s = std::get_if<std::string>(&v_)) return *s;
    if (auto* d = documentNode(); d && d->node()->kind == doc::Kind::String) return d->node()->view();
    return {};
}

std::optional<std::string> Value::stringOrNil() const {
    if (auto* s = std::get_if<std::string>(&v_)) return *s;
    if (auto* d = documentNode(); d && d->node()->kind == doc::Kind::String) return std::string(d->node()->view());
    return std::nullopt;
}

const Bytes& Value::asData() const& {
    if (auto* p = std::get_if<std::shared_ptr<Bytes>>(&v_)) return **p;
    return emptyBytes();
}

std::shared_ptr<const Bytes> Value::dataPtr() const {
    if (auto* p = std::get_if<std::shared_ptr<Bytes>>(&v_)) return *p;
    return nullptr;
}

namespace {
bool isDocument(const DocumentRef* d, doc::Kind kind) { return d && d->node()->kind == kind; }

// Shares the kept form, holding the document for as long as the pointer lives.
template <class T>
std::shared_ptr<T> keptForm(const DocumentRef& d, const T& form) {
    // The pointer made from this shares ownership of the holder but points at the form. Releasing
    // it drops the document reference and does not delete the form itself.
    auto holder = std::make_shared<DocumentRef>(d);
    return std::shared_ptr<T>(holder, const_cast<T*>(&form));
}

Value::ArrayType arrayOf(const DocumentRef& d) {
    Value::ArrayType out;
    const doc::Node* n = d.node();
    out.reserve(n->size);
    // One level is converted: each item becomes a value made from its node, and the nodes below
    // are not walked here.
    for (std::uint32_t i = 0; i < n->size; ++i) out.emplace_back(d.at(&n->items[i]));
    return out;
}

// Appends without searching for an existing key, so it counts on the names within one object being
// distinct.
Dictionary dictionaryOf(const DocumentRef& d) {
    Dictionary out;
    const doc::Node* n = d.node();
    out.reserve(n->size);
    for (std::uint32_t i = 0; i < n->size; ++i)
        out.appendUnique(std::string(n->members[i].name()), Value(d.at(&n->members[i].value)));
    return out;
}
} // namespace

// A container of the value's own is shared, not copied: a change made through the pointer shows in
// this value.
std::shared_ptr<Value::ArrayType> Value::arrayPtr() const {
    if (auto* p = std::get_if<std::shared_ptr<ArrayType>>(&v_)) return *p;
    if (auto* d = documentNode(); isDocument(d, doc::Kind::Array)) return keptForm(*d, asArray());
    return nullptr;
}

std::shared_ptr<Dictionary> Value::dictionaryPtr() const {
    if (auto* p = std::get_if<std::shared_ptr<Dictionary>>(&v_)) return *p;
    if (auto* d = documentNode(); isDocument(d, doc::Kind::Object)) return keptForm(*d, asDictionary());
    return nullptr;
}

const Value::ArrayType& Value::asArray() const& {
    if (auto* p = std::get_if<std::shared_ptr<ArrayType>>(&v_)) return **p;
    if (auto* d = documentNode(); isDocument(d, doc::Kind::Array)) return Document::of(*d).cachedArray(*d);
    return emptyArray();
}

// On a temporary the result is returned by value. A reference into the document's kept form could
// dangle once the temporary, perhaps the last holder of the document, is gone.
Value::ArrayType Value::asArray() const&& {
    if (auto* d = documentNode(); isDocument(d, doc::Kind::Array)) return arrayOf(*d);
    // Within a member function *this is an lvalue, so this calls the const& overload and does not
    // recurse; the result is then copied.
    return asArray();
}

const Dictionary& Value::asDictionary() const& {
    if (auto* p = std::get_if<std::shared_ptr<Dictionary>>(&v_)) return **p;
    if (auto* d = documentNode(); isDocument(d, doc::Kind::Object)) return Document::of(*d).cachedDictionary(*d);
    return emptyDictionary();
}

// By value for the same reason as asArray() on a temporary.
Dictionary Value::asDictionary() const&& {
    if (auto* d = documentNode(); isDocument(d, doc::Kind::Object)) return dictionaryOf(*d);
    return asDictionary();
}

// The first change to an array in a document replaces the reference by a copy of that array, so
// the document stays as it was. The second test then finds the new container. Null for any other
// type, which turns addObject() into a no-op.
Value::ArrayType* Value::mutableArray() {
    if (auto* d = documentNode(); isDocument(d, doc::Kind::Array)) v_ = std::make_shared<ArrayType>(arrayOf(*d));
    if (auto* p = std::get_if<std::shared_ptr<ArrayType>>(&v_)) return p->get();
    return nullptr;
}

Dictionary* Value::mutableDictionary() {
    if (auto* d = documentNode(); isDocument(d, doc::Kind::Object))
        v_ = std::make_shared<Dictionary>(dictionaryOf(*d));
    if (auto* p = std::get_if<std::shared_ptr<Dictionary>>(&v_)) return p->get();
    return nullptr;
}

// fn is handed back to call with each item, unchanged. Items of a document are temporaries that
// last for one call, so the callback must not keep their address; nor may it resize an array while
// it is being walked.
void Value::visitItems(void* fn, void (*call)(void*, const Value&)) const {
    if (auto* p = std::get_if<std::shared_ptr<ArrayType>>(&v_)) {
        for (const Value& v : **p) call(fn, v);
    } else if (auto* d = documentNode(); isDocument(d, doc::Kind::Array)) {
        const doc::Node* n = d->node();
        for (std::uint32_t i = 0; i < n->size; ++i) call(fn, Value(d->borrowed(&n->items[i])));
    }
}

void Value::visitEntries(void* fn, void (*call)(void*, std::string_view, const Value&)) const {
    if (auto* p = std::get_if<std::shared_ptr<Dictionary>>(&v_)) {
        for (const auto& [k, v] : **p) call(fn, k, v);
    } else if (auto* d = documentNode(); isDocument(d, doc::Kind::Object)) {
        const doc::Node* n = d->node();
        for (std::uint32_t i = 0; i < n->size; ++i)
            call(fn, n->members[i].name(), Value(d->borrowed(&n->members[i].value)));
    }
}

bool Value::boolValue() const {
    switch (type()) {
    case Type::Bool: return std::get<bool>(v_);
    case Type::Integer: return std::get<std::int64_t>(v_) != 0;
    case Type::Double: return std::get<double>(v_) != 0.0;
    // Text follows its own rule, not the numeric one: the double 0.5 is true, but the text "0.5"
    // is false, because after the leading zero comes a point.
    case Type::String: return leadingBool(stringView());
    default: return false;
    }
}

std::int64_t Value::integerValue() const {
    switch (type()) {
    case Type::Bool: return std::get<bool>(v_) ? 1 : 0;
    case Type::Integer: return std::get<std::int64_t>(v_);
    case Type::Double: return clampDouble(std::get<double>(v_));
    case Type::String: return leadingInteger(stringView());
    default: return 0;
    }
}

// Saturates instead of wrapping: 3000000000 gives 2147483647.
int Value::intValue() const {
    std::int64_t v = integerValue();
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

double Value::doubleValue() const {
    switch (type()) {
    case Type::Bool: return std::get<bool>(v_) ? 1.0 : 0.0;
    // Past 2^53 not every integer has a double of its own: 9007199254740993 becomes
    // 9007199254740992.
    case Type::Integer: return static_cast<double>(std::get<std::int64_t>(v_));
    case Type::Double: return std::get<double>(v_);
    case Type::String: return leadingDouble(stringView());
    default: return 0.0;
    }
}

std::optional<std::string> Value::stringValue() const {
    switch (type()) {
    case Type::String: return std::string(stringView());
    case Type::Bool: return std::string(std::get<bool>(v_) ? "1" : "0");
    case Type::Integer: return std::to_string(std::get<std::int64_t>(v_));
    case Type::Double: return formatDouble(std::get<double>(v_));
    default: return std::nullopt;
    }
}

// In a document the member is looked up in the node, without building a Dictionary. Nil stands
// both for a missing key and for a receiver that is no dictionary.
Value Value::objectForKey(std::string_view key) const {
    if (auto* p = std::get_if<std::shared_ptr<Dictionary>>(&v_)) {
        if (const Value* v = (*p)->find(key)) return *v;
    } else if (auto* d = documentNode(); isDocument(d, doc::Kind::Object)) {
        if (const doc::Node* n = doc::find(*d->node(), key)) return Value(d->at(n));
    }
    return Value();
}

Value Value::objectOrNilForKey(std::string_view key) const {
    // A stored null and a missing key become the same nil, for callers that treat them alike.
    Value v = objectForKey(key);
    return v.isNull() ? Value() : v;
}

// Does nothing unless the value is a dictionary, since mutableDictionary() returns null for the
// rest.
void Value::setObject(std::string key, Value value) {
    if (auto* d = mutableDictionary()) d->set(std::move(key), std::move(value));
}

void Value::removeObjectForKey(std::string_view key) {
    if (auto* d = mutableDictionary()) d->remove(key);
}

std::size_t Value::count() const {
    // The size of a string node is not a number of items, so a string counts 0 here as it does
    // outside a document.
    if (auto* d = documentNode()) return d->node()->kind == doc::Kind::String ? 0 : d->node()->size;
    if (isArray()) return asArray().size();
    if (isDictionary()) return asDictionary().size();
    return 0;
}

Value Value::objectAtIndex(std::size_t i) const {
    if (auto* d = documentNode(); isDocument(d, doc::Kind::Array))
        return i < d->node()->size ? Value(d->at(&d->node()->items[i])) : Value();
    const auto& a = asArray();
    return i < a.size() ? a[i] : Value();
}

void Value::addObject(Value v) {
    if (auto* a = mutableArray()) a->push_back(std::move(v));
}

// The result shares no container with the source and refers to no document, so later changes to
// either side do not reach the other.
Value Value::deepCopy() const {
    if (isArray()) {
        ArrayType out;
        out.reserve(count());
        forEachItem([&](const Value& item) { out.push_back(item.deepCopy()); });
        return Value(std::move(out));
    }
    if (isDictionary()) {
        Dictionary out;
        out.reserve(count());
        forEachEntry([&](std::string_view k, const Value& v) { out.appendUnique(std::string(k), v.deepCopy()); });
        return Value(std::move(out));
    }
    if (isData()) return Value(Bytes(asData()));
    // Arrays and dictionaries have returned above, so a document reference left here is a string.
    // Copying its text lets go of the document.
    if (documentNode()) return Value(std::string(stringView()));
    return *this;
}

bool Value::equals(const Value& other) const {
    Type a = type(), b = other.type();
    // Numbers compare by value across their types, so true equals 1 and 1 equals 1.0. Two integers
    // are compared as integers, because as doubles 9007199254740993 and 9007199254740992 would
    // look equal.
    if (isNumber() && other.isNumber()) {
        if (a == Type::Double || b == Type::Double) return doubleValue() == other.doubleValue();
        return integerValue() == other.integerValue();
    }
    if (a != b) return false;
    switch (a) {
    case Type::Nil:
    case Type::Null: return true;
    case Type::String: return stringView() == other.stringView();
    case Type::Data: return asData() == other.asData();
    case Type::Array: {
        const std::size_t n = count();
        if (n != other.count()) return false;
        for (std::size_t i = 0; i < n; ++i)
            if (!objectAtIndex(i).equals(other.objectAtIndex(i))) return false;
        return true;
    }
    case Type::Dictionary: {
        // With equal counts it is enough that each key on this side has an equal value on the
        // other; the order does not matter. An entry that holds nil counts as missing, so it makes
        // the two differ.
        if (count() != other.count()) return false;
        bool same = true;
        forEachEntry([&](std::string_view k, const Value& v) {
            // The walk cannot be stopped early, so after the first difference the remaining
            // entries are skipped.
            if (!same) return;
            Value o = other.objectForKey(k);
            same = !o.isNil() && v.equals(o);
        });
        return same;
    }
    default: return false;
    }
}

namespace {
bool needsQuotes(std::string_view s) {
    // Empty text is quoted, as it would otherwise leave nothing to see.
    if (s.empty()) return true;
    for (unsigned char c : s) {
        if (!(std::isalnum(c) || c == '_' || c == '.' || c == '$' || c == '/' || c == ':')) return true;
    }
    return false;
}

void appendQuoted(std::string& out, std::string_view s) {
    if (!needsQuotes(s)) {
        out += s;
        return;
    }
    out += '"';
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        // A line break is written as \n, which keeps a nested string on its own line of the
        // description.
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    out += '"';
}
} // namespace

// nested decides one thing: a string inside a container is quoted where needed, while a string
// described by itself comes out bare. Children are set at inner and the closing bracket at pad, so
// at indent 1 they start at columns 8 and 4.
void Value::describe(std::string& out, int indent, bool nested) const {
    const std::string pad(static_cast<std::size_t>(indent) * 4, ' ');
    const std::string inner(static_cast<std::size_t>(indent + 1) * 4, ' ');
    switch (type()) {
    case Type::Nil: out += "(null)"; break;
    case Type::Null: out += "<null>"; break;
    case Type::String:
        if (nested) appendQuoted(out, stringView());
        else out += stringView();
        break;
    case Type::Data: {
        static const char* hex = "0123456789abcdef";
        out += '<';
        const auto& b = asData();
        for (std::size_t i = 0; i < b.size(); ++i) {
            // A space goes before every fourth byte except the first: the bytes 1 to 6 give
            // <01020304 0506>.
            if (i && i % 4 == 0) out += ' ';
            out += hex[b[i] >> 4];
            out += hex[b[i] & 15];
        }
        out += '>';
        break;
    }
    case Type::Array: {
        out += "(\n";
        const std::size_t n = count();
        std::size_t i = 0;
        forEachItem([&](const Value& item) {
            out += inner;
            item.describe(out, indent + 1, true);
            if (++i < n) out += ',';
            out += '\n';
        });
        out += pad + ")";
        break;
    }
    case Type::Dictionary: {
        out += "{\n";
        forEachEntry([&](std::string_view k, const Value& v) {
            out += inner;
            appendQuoted(out, k);
            out += " = ";
            v.describe(out, indent + 1, true);
            out += ";\n";
        });
        out += pad + "}";
        break;
    }
    // Bool, Integer and Double are what is left, and stringValue() has a result for each of them,
    // so it can be dereferenced.
    default: out += *stringValue(); break;
    }
}

std::string Value::description() const {
    std::string out;
    describe(out, 0, false);
    return out;
}

std::string formatDouble(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
    char buf[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double:
    // 0.1 gives "0.1" and 1.0 gives "1". That fits well within the buffer, so the error code is
    // not looked at.
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, res.ptr);
}

namespace {
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
} // namespace

std::int64_t leadingInteger(std::string_view text) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end && isSpace(*p)) ++p;
    bool negative = false;
    // One sign is taken here and the digits are read unsigned, so a second sign is no digit: "--5"
    // gives 0.
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    std::uint64_t magnitude = 0;
    // Past the largest magnitude the reading saturates.
    auto [stop, error] = std::from_chars(p, end, magnitude);
    (void)stop;
    // The negative side reaches one further, to 2^63, the magnitude of INT64_MIN.
    const std::uint64_t limit = negative ? std::uint64_t(INT64_MAX) + 1 : std::uint64_t(INT64_MAX);
    if (error == std::errc::result_out_of_range || magnitude > limit) return negative ? INT64_MIN : INT64_MAX;
    if (error != std::errc()) return 0;
    // Negating in unsigned arithmetic avoids signed overflow for 2^63, which has no positive
    // int64.
    return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

namespace {
#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
// 10^27 is the last power of ten that a 64-bit significand holds exactly: its odd part 5^27 is
// below 2^64 and 5^28 is not. A longer table would bring a second rounding into quickDouble().
constexpr std::array<long double, 28> kPowersOfTen = [] {
    std::array<long double, 28> powers{};
    long double p = 1;
    for (auto& power : powers) power = p, p *= 10;
    return powers;
}();
#endif

// Eight ASCII digits read at once, or false when they are not all digits.
inline bool eightDigits(const char* p, std::uint32_t& value) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    // Each byte must have the high half 3 both before and after 6 is added. '9' (0x39) becomes
    // 0x3F and passes; ':' (0x3A) becomes 0x40 and fails.
    if (((w & 0xF0F0F0F0F0F0F0F0ull) | (((w + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) >> 4)) !=
        0x3333333333333333ull)
        return false;
    w -= 0x3030303030303030ull;
    // Joins neighbours into pairs: for "12345678", bytes 0, 2, 4 and 6 now hold 12, 34, 56 and 78.
    // The bytes between are leftovers that the masks below drop.
    w = w * 10 + (w >> 8);
    // The upper half of the sum collects 12 * 1000000 + 56 * 100 from the first product and 34 *
    // 10000 + 78 from the second, together 12345678; the shift brings it down.
    w = (((w & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
         (((w >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >> 32;
    value = static_cast<std::uint32_t>(w);
    return true;
#else
    (void)p, (void)value;
    return false;
#endif
}

// Most numbers in answers have at most 19 significant digits and a small
// power of ten. Both are exact in an x87 long double, so one multiply or
// divide rounds once; rounding that to a double can only go wrong when the
// long double lies on a point halfway between two doubles, and those few
// numbers take the full conversion.
bool quickDouble(const char* p, const char* end, double& out) {
#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
    // No space or plus sign is accepted here; leadingDouble() has dealt with both before the
    // conversion starts.
    bool negative = p < end && *p == '-';
    if (negative) ++p;
    std::uint64_t mantissa = 0;
    int digits = 0;
    int scale = 0;
    // A run of digits into the mantissa; false past 19 significant digits.
    auto takeDigits = [&]() -> int {
        const char* from = p;
        std::uint32_t eight;
        // A block is taken while at most 11 digits are in, so the count cannot pass 19. The
        // largest 19-digit number is below 2^64, so the mantissa cannot overflow.
        while (digits <= 11 && end - p >= 8 && eightDigits(p, eight)) {
            mantissa = mantissa * 100000000 + eight;
            digits += 8;
            p += 8;
        }
        for (; p < end && isDigit(*p); ++p) {
            if (digits++ == 19) return -1;
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
        }
        return static_cast<int>(p - from);
    };
    const char* start = p;
    while (p < end && *p == '0') ++p;
    if (takeDigits() < 0) return false;
    bool any = p > start;
    if (p < end && *p == '.') {
        const char* fraction = ++p;
        // Zeros before the first significant digit move the scale without using up any of the 19
        // digits: "0.00123" sets scale to -2, then three digits make the mantissa 123 and the
        // scale -5.
        if (!digits)
            for (; p < end && *p == '0'; ++p) --scale;
        int taken = takeDigits();
        if (taken < 0) return false;
        scale -= taken;
        any |= p > fraction;
    }
    // Zeros count as digits too, so "0" is a number while "-" or "." is not.
    if (!any) return false;
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        bool negativeExponent = q < end && *q == '-';
        if (q < end && (*q == '+' || *q == '-')) ++q;
        int exponent = 0;
        for (; q < end && isDigit(*q); ++q) {
            // Stops before the exponent can overflow an int and leaves such text to the full
            // conversion. An 'e' without digits after it adds 0, so "5e" reads as 5.
            if (exponent > 1000) return false;
            exponent = exponent * 10 + (*q - '0');
        }
        scale += negativeExponent ? -exponent : exponent;
    }
    // Zero is settled before the range check, so "0e500" needs no table entry and "-0" keeps its
    // sign.
    if (!mantissa) {
        out = negative ? -0.0 : 0.0;
        return true;
    }
    // Besides staying within the table, this keeps the value roughly between 1e-27 and 1e46, where
    // doubles are normal and have their full 53 bits, as the check of the dropped bits assumes.
    if (scale < -27 || scale > 27) return false;
    long double value = static_cast<long double>(mantissa);
    // Divides by the exact power instead of multiplying by its inverse, which would already be
    // rounded.
    if (scale < 0) value /= kPowersOfTen[static_cast<std::size_t>(-scale)];
    else value *= kPowersOfTen[static_cast<std::size_t>(scale)];
    std::uint64_t significand;
    std::memcpy(&significand, &value, sizeof significand);
    // The long double has 64 significant bits and a double 53, so 11 are dropped. Halfway is
    // 0x400; its neighbours 0x3FF and 0x401 are refused as well.
    const unsigned below = significand & 0x7FF;  // the bits a double drops
    if (below >= 0x3FF && below <= 0x401) return false;
    out = negative ? -static_cast<double>(value) : static_cast<double>(value);
    return true;
#else
    (void)p, (void)end, (void)out;
    return false;
#endif
}

double convertDouble(const char* start, const char* end) {
    double value = 0;
    if (quickDouble(start, end, value)) return value;
    // On a range error from_chars leaves value alone and does not tell overflow from underflow, so
    // strtod decides. It needs terminated text, hence the copy there.
    auto [stop, error] = std::from_chars(start, end, value);
    (void)stop;
    // Overflow and underflow read as strtod reads them (infinity, or the nearest tiny value).
    if (error == std::errc::result_out_of_range) return std::strtod(std::string(start, end).c_str(), nullptr);
    // Text that does not begin with a number gives 0.
    return error == std::errc() ? value : 0.0;
}
} // namespace

double leadingDouble(std::string_view text) {
    const char* p = text.data();
    const char* end = p + text.size();
    // Text that starts as a number does (a digit, or a minus before a digit
    // or point) is read by the conversion itself, which stops where the
    // number's grammar does.
    if (p < end && (isDigit(*p) || (*p == '-' && end - p > 1 && (isDigit(p[1]) || p[1] == '.'))))
        return convertDouble(p, end);
    while (p < end && isSpace(*p)) ++p;
    // The number is delimited here, so that the conversion sees no text
    // (infinity, nan, hexadecimal) it would read and the number rules would not.
    const char* start = p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    const char* digits = p;
    while (p < end && isDigit(*p)) ++p;
    bool whole = p > digits;
    if (p < end && *p == '.') {
        ++p;
        while (p < end && isDigit(*p)) ++p;
    }
    // Without digits before the point, at least one must follow it: ".5" spans two characters and
    // goes on, "." spans one and gives 0.
    if (!whole && p - digits < 2) return 0.0;  // no digit at all
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q < end && (*q == '+' || *q == '-')) ++q;
        // The exponent belongs to the number only when a digit follows; in "3em" p stays before
        // the 'e' and 3 is read.
        if (q < end && isDigit(*q)) {
            while (q < end && isDigit(*q)) ++q;
            p = q;
        }
    }
    // A digit was found above, so start lies within the text and can be read.
    if (*start == '+') ++start;  // the conversion takes no plus sign
    return convertDouble(start, p);
}

bool leadingBool(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i])) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    while (i < text.size() && text[i] == '0') ++i;
    // Nothing left means empty text or only spaces, a sign and zeros, as in "-00".
    if (i >= text.size()) return false;
    char c = text[i];
    // With sign and zeros skipped, one character decides: "-05" is true through its 5, and "yes"
    // through its y.
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

} // namespace platform
