#pragma once

// An immutable tree of strings, arrays and objects kept in one arena per
// document and freed by dropping the arena. Readers build it bottom-up: a
// container is written once, when it closes, from the items gathered so far.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <atomic>
#include <string_view>

#include "Platform/Core/Value.h"

namespace platform {

namespace doc {

enum class Kind : std::uint8_t { String, Array, Object };

struct Member;

struct Node {
    union {
        const char* text = nullptr;
        const Node* items;
        const Member* members;
    };
    std::uint32_t size = 0; // bytes of text, items or members
    Kind kind = Kind::String;
    bool indexed = false;   // an object with a hash index after its members

    static Node string(const char* text, std::uint32_t length) {
        Node n;
        n.text = text;
        n.size = length;
        return n;
    }
    std::string_view view() const { return {text, size}; }
};

struct Member {
    const char* key;
    std::uint32_t keyLength;
    Node value;
    std::string_view name() const { return {key, keyLength}; }
};

// Objects with more members than this get an index when they close.
constexpr std::uint32_t kIndexThreshold = 24;

// The member's value, or nullptr.
const Node* find(const Node& object, std::string_view key);

} // namespace doc

class Document : public DocumentHeader {
public:
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    const doc::Node& root() const { return root_; }

    // Forms kept for the accessors that hand out references. Built on first
    // use and kept for the document's life; reads from any thread take no lock.
    const std::string& cachedString(const doc::Node* node) const;
    const Value::ArrayType& cachedArray(const DocumentRef& ref) const;
    const Dictionary& cachedDictionary(const DocumentRef& ref) const;

    static const Document& of(const DocumentRef& ref) { return *static_cast<const Document*>(ref.document()); }

private:
    friend class DocumentBuilder;
    friend void destroyDocument(const DocumentHeader*) noexcept;
    struct Chunk;
    struct Cache;
    Document() = default;
    ~Document();
    Cache& cache() const;
    template <class T, class Make>
    const T& cached(const doc::Node* node, Make make) const;

    doc::Node root_;
    Chunk* chunks_ = nullptr; // the first holds this document
    mutable std::atomic<Cache*> cache_{nullptr};
};

// Builds one document. Dropping the builder before finish() frees everything.
class DocumentBuilder {
public:
    // sizeHint: about how many bytes the document will hold.
    explicit DocumentBuilder(std::size_t sizeHint);
    ~DocumentBuilder();
    DocumentBuilder(const DocumentBuilder&) = delete;
    DocumentBuilder& operator=(const DocumentBuilder&) = delete;

    void* allocate(std::size_t bytes, std::size_t alignment) {
        const std::uintptr_t cursor = reinterpret_cast<std::uintptr_t>(cursor_);
        const std::uintptr_t limit = reinterpret_cast<std::uintptr_t>(limit_);
        const std::uintptr_t at = (cursor + alignment - 1) & ~(alignment - 1);
        // Aligning may step past the end of an odd-sized chunk.
        if (at < cursor || at > limit || limit - at < bytes) return grow(bytes, alignment);
        char* p = reinterpret_cast<char*>(at);
        cursor_ = p + bytes;
        return p;
    }
    char* copyText(std::string_view text) {
        char* p = static_cast<char*>(allocate(text.size() + 1, 1));
        if (!text.empty()) std::memcpy(p, text.data(), text.size());
        p[text.size()] = '\0';
        return p;
    }
    doc::Node array(const doc::Node* items, std::size_t count);
    // Members must have unique names.
    doc::Node object(const doc::Member* members, std::size_t count);

    // The document with this root, as a value.
    Value finish(const doc::Node& root);

private:
    void* grow(std::size_t bytes, std::size_t alignment);
    Document* document_ = nullptr;
    char* cursor_ = nullptr;
    char* limit_ = nullptr;
    std::size_t nextChunk_ = 0;
};

} // namespace platform
