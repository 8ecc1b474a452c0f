#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

class Value;
namespace doc {
struct Node;
}

using Bytes = std::vector<std::uint8_t>;

// The reference count a parsed document starts with (its first holder's).
struct DocumentHeader {
    mutable std::atomic<std::uint32_t> references{1};
};
void destroyDocument(const DocumentHeader* document) noexcept;

// A node of an immutable parsed document, holding the document alive. A
// borrowed reference (handed out only by the document itself, for values it
// keeps or passes to a visitor) holds no count; any copy of it does.
class DocumentRef {
public:
    DocumentRef(const DocumentHeader* document, const doc::Node* node, bool owning) noexcept
        : document_(document), node_(node), owning_(owning) {}
    DocumentRef(const DocumentRef& other) noexcept : document_(other.document_), node_(other.node_), owning_(true) {
        retain();
    }
    DocumentRef(DocumentRef&& other) noexcept
        : document_(other.document_), node_(other.node_), owning_(other.owning_) {
        other.owning_ = false;
    }
    DocumentRef& operator=(const DocumentRef& other) noexcept {
        DocumentRef copy(other);
        swap(copy);
        return *this;
    }
    DocumentRef& operator=(DocumentRef&& other) noexcept {
        DocumentRef moved(std::move(other));
        swap(moved);
        return *this;
    }
    ~DocumentRef() {
        if (owning_ && document_->references.fetch_sub(1, std::memory_order_acq_rel) == 1) destroyDocument(document_);
    }

    const DocumentHeader* document() const { return document_; }
    const doc::Node* node() const { return node_; }
    // Another node of the same document, counted.
    DocumentRef at(const doc::Node* node) const {
        retain();
        return DocumentRef(document_, node, true);
    }
    // Another node of the same document, borrowed from this one's count.
    DocumentRef borrowed(const doc::Node* node) const { return DocumentRef(document_, node, false); }

private:
    void retain() const { document_->references.fetch_add(1, std::memory_order_relaxed); }
    void swap(DocumentRef& other) noexcept {
        std::swap(document_, other.document_);
        std::swap(node_, other.node_);
        std::swap(owning_, other.owning_);
    }
    const DocumentHeader* document_;
    const doc::Node* node_;
    bool owning_;
};

// Insertion-ordered string-keyed map; small maps are scanned, large ones get an index.
class Dictionary {
public:
    using Entry = std::pair<std::string, Value>;

    Dictionary() = default;
    Dictionary(const Dictionary& other);
    Dictionary& operator=(const Dictionary& other);
    Dictionary(Dictionary&&) noexcept = default;
    Dictionary& operator=(Dictionary&&) noexcept = default;

    // Defined after Value: clang needs Value complete to instantiate them.
    std::size_t size() const;
    bool empty() const;

    // Raw lookup: nullptr when the key is missing.
    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);
    bool contains(std::string_view key) const { return find(key) != nullptr; }

    // Insert or replace (a replaced key keeps its position).
    void set(std::string key, Value value);
    // Append without checking for an existing key; the caller guarantees uniqueness.
    void appendUnique(std::string key, Value value);
    bool remove(std::string_view key);
    void clear();
    void reserve(std::size_t n);

    std::vector<std::string> keys() const;
    const std::vector<Entry>& entries() const { return entries_; }
    std::vector<Entry>::const_iterator begin() const;
    std::vector<Entry>::const_iterator end() const;

private:
    void rebuildIndex();
    void indexEntry(std::size_t position);
    std::vector<Entry> entries_;
    // Open addressing over entry positions (position + 1; 0 is a free slot),
    // one allocation whatever the size; empty while the map is small.
    std::vector<std::uint32_t> index_;
};

struct NullTag {
    bool operator==(const NullTag&) const = default;
};

// The one dynamic value of the app: nil, the null object, string, integer,
// floating number, boolean, raw bytes, array or dictionary. Arrays and
// dictionaries are shared by reference (like mutable collections); use
// deepCopy() for an independent tree. A value read from a parsed document
// stands for a node of it: reads never copy, and the first mutation of a
// container copies just that container (other holders keep what they saw).
class Value {
public:
    enum class Type { Nil, Null, String, Integer, Double, Bool, Data, Array, Dictionary };
    using ArrayType = std::vector<Value>;
    using DictionaryType = platform::Dictionary;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(NullTag) : v_(NullTag{}) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(bool b) : v_(b) {}
    Value(int i) : v_(static_cast<std::int64_t>(i)) {}
    Value(long i) : v_(static_cast<std::int64_t>(i)) {}
    Value(long long i) : v_(static_cast<std::int64_t>(i)) {}
    Value(unsigned i) : v_(static_cast<std::int64_t>(i)) {}
    Value(double d) : v_(d) {}
    Value(Bytes bytes) : v_(std::make_shared<Bytes>(std::move(bytes))) {}
    Value(ArrayType a) : v_(std::make_shared<ArrayType>(std::move(a))) {}
    Value(DictionaryType d) : v_(std::make_shared<DictionaryType>(std::move(d))) {}
    explicit Value(DocumentRef node) : v_(std::move(node)) {}

    static Value null() { return Value(NullTag{}); }
    static Value array(std::initializer_list<Value> items = {}) { return Value(ArrayType(items)); }
    static Value dictionary(std::initializer_list<std::pair<std::string, Value>> items = {});
    static Value data(Bytes bytes) { return Value(std::move(bytes)); }

    Type type() const;
    bool isNil() const { return type() == Type::Nil; }
    bool isNull() const { return type() == Type::Null; }
    bool isNilOrNull() const { return isNil() || isNull(); }
    bool isString() const { return type() == Type::String; }
    bool isNumber() const;  // integer, double or bool (NSNumber)
    bool isInteger() const { return type() == Type::Integer; }
    bool isDouble() const { return type() == Type::Double; }
    bool isBool() const { return type() == Type::Bool; }
    bool isData() const { return type() == Type::Data; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }
    explicit operator bool() const { return !isNil(); }

    // Typed access; empty/zero when the value is of another kind.
    // On a temporary these return copies, so `for (x : f().asArray())` is safe.
    const std::string& asString() const&;           // "" unless a string
    std::string asString() const&& { return std::string(stringView()); }
    std::string_view stringView() const;            // "" unless a string; never copies
    std::optional<std::string> stringOrNil() const; // only for strings
    const Bytes& asData() const&;
    Bytes asData() const&& { return asData(); }
    // The bytes themselves, shared without a copy; null unless raw bytes.
    std::shared_ptr<const Bytes> dataPtr() const;
    // For a node of a parsed document these stand for a read-only form kept by the document.
    std::shared_ptr<ArrayType> arrayPtr() const;
    std::shared_ptr<DictionaryType> dictionaryPtr() const;
    const ArrayType& asArray() const&;          // empty unless an array
    ArrayType asArray() const&&;
    const DictionaryType& asDictionary() const&; // empty unless a dictionary
    DictionaryType asDictionary() const&&;
    // A parsed container is copied into the mutable form first.
    ArrayType* mutableArray();
    DictionaryType* mutableDictionary();

    // Visits the items of an array / the entries of a dictionary in order,
    // without copying; the values passed live only for the call.
    template <class F>
    void forEachItem(F&& f) const {
        visitItems(&f, [](void* fn, const Value& v) { (*static_cast<F*>(fn))(v); });
    }
    template <class F>
    void forEachEntry(F&& f) const {
        visitEntries(&f, [](void* fn, std::string_view k, const Value& v) { (*static_cast<F*>(fn))(k, v); });
    }

    // Lenient readings of strings and numbers, as server answers are read.
    bool boolValue() const;          // true, non-zero number, or text starting Y/y/T/t/1-9
    std::int64_t integerValue() const; // leading integer of text, saturating; numbers truncated and clamped
    int intValue() const;
    double doubleValue() const;      // leading number of text, 0 otherwise
    // Text of a string or number ("%@"-style for numbers); nil for other kinds.
    std::optional<std::string> stringValue() const;

    // Dictionary access.
    Value objectForKey(std::string_view key) const;      // raw (the null object stays)
    Value objectOrNilForKey(std::string_view key) const; // the null object counts as absent
    void setObject(std::string key, Value value);        // no-op unless a dictionary
    void removeObjectForKey(std::string_view key);

    // Array access.
    std::size_t count() const; // items of an array, entries of a dictionary, 0 otherwise
    Value objectAtIndex(std::size_t i) const;
    void addObject(Value v);

    Value deepCopy() const;
    // Same kind and equal content (collections compared deeply).
    bool equals(const Value& other) const;
    bool operator==(const Value& other) const { return equals(other); }

    // Formats as "%@" would: nil "(null)", booleans "1"/"0", numbers as text,
    // strings as is, collections in the property-list style.
    std::string description() const;

private:
    void describe(std::string& out, int indent, bool nested) const;
    void visitItems(void* fn, void (*call)(void*, const Value&)) const;
    void visitEntries(void* fn, void (*call)(void*, std::string_view, const Value&)) const;
    const DocumentRef* documentNode() const { return std::get_if<DocumentRef>(&v_); }
    std::variant<std::monostate, NullTag, std::string, std::int64_t, double, bool, std::shared_ptr<Bytes>,
                 std::shared_ptr<ArrayType>, std::shared_ptr<DictionaryType>, DocumentRef>
        v_;
};

inline std::size_t Dictionary::size() const { return entries_.size(); }
inline bool Dictionary::empty() const { return entries_.empty(); }
inline void Dictionary::reserve(std::size_t n) { entries_.reserve(n); }
inline std::vector<Dictionary::Entry>::const_iterator Dictionary::begin() const { return entries_.begin(); }
inline std::vector<Dictionary::Entry>::const_iterator Dictionary::end() const { return entries_.end(); }

// Shortest text of a double that reads back the same ("1.5", "3", "0.1").
std::string formatDouble(double d);

// Readings of the number (or flag) a text starts with; 0 or false otherwise.
std::int64_t leadingInteger(std::string_view text);
double leadingDouble(std::string_view text);
bool leadingBool(std::string_view text);

} // namespace platform
