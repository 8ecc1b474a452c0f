/*
 * Stores a parsed document as nodes in a chain of memory chunks that are freed together.
 * DocumentBuilder copies finished arrays and objects into the chunks, children before the parents
 * that point to them, and finish passes the document to a Value. Lookups read the nodes directly,
 * through a hash index in large objects. Accessors that must return a reference get a string,
 * array or dictionary built on first use and kept in a lock-free cache until the document dies.
 * Blocks of the common size go back to a shared pool for later documents.
 */
#include "Platform/Core/Document.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <new>
#include <string>

#include <sanitizer/asan_interface.h>

namespace platform {

namespace doc {

namespace {
// A power of two, so a mask can replace the remainder, and at least twice the members, so a probe
// always meets an empty slot. 100 members give 256. The capacity is not stored: the builder and
// find must both get it from here.
std::size_t indexCapacity(std::uint32_t members) {
    std::size_t capacity = 64;
    while (capacity < std::size_t(members) * 2) capacity *= 2;
    return capacity;
}

const std::uint32_t* indexOf(const Node& object) {
    // Right after the members, which keep it 4-byte aligned.
    return reinterpret_cast<const std::uint32_t*>(object.members + object.size);
}

std::size_t hashOf(std::string_view key) { return std::hash<std::string_view>()(key); }
} // namespace

// Both ways give the first of several members with the same key: the scan goes in order, and the
// builder indexes in order, so the earlier one is met first on the probe.
const Node* find(const Node& object, std::string_view key) {
    const Member* members = object.members;
    if (object.indexed) {
        const std::uint32_t* index = indexOf(object);
        const std::size_t mask = indexCapacity(object.size) - 1;
        for (std::size_t slot = hashOf(key) & mask;; slot = (slot + 1) & mask) {
            std::uint32_t position = index[slot];
            // Slots hold the member's position plus one, which leaves 0 to mark an empty slot and
            // the end of the probe.
            if (position == 0) return nullptr;
            const Member& m = members[position - 1];
            if (m.keyLength == key.size() && std::memcmp(m.key, key.data(), key.size()) == 0) return &m.value;
        }
    }
    for (std::uint32_t i = 0; i < object.size; ++i) {
        const Member& m = members[i];
        if (m.keyLength == key.size() && std::memcmp(m.key, key.data(), key.size()) == 0) return &m.value;
    }
    return nullptr;
}

} // namespace doc

// ---- arena ------------------------------------------------------------------

struct Document::Chunk {
    Chunk* next;
    // Tells freeChunk whether the memory belongs to the pool, so it must be the size that was
    // asked of allocateChunk.
    std::size_t size;
};

// Kept forms by node, in buckets of entries that are only ever pushed at the
// head: a reader walks a bucket without a lock, and a writer publishes a new
// entry with one compare-and-swap.
struct Document::Cache {
    struct Entry {
        const doc::Node* node;
        void* form;
        // Knows the real type behind `form`, which the entry itself does not record.
        void (*destroy)(void*);
        Entry* next;
    };
    std::size_t mask;
    std::unique_ptr<std::atomic<Entry*>[]> buckets;

    explicit Cache(std::size_t count) : mask(count - 1), buckets(new std::atomic<Entry*>[count]) {
        // Relaxed is enough, since no other thread sees the cache until Document::cache publishes
        // it.
        for (std::size_t i = 0; i < count; ++i) buckets[i].store(nullptr, std::memory_order_relaxed);
    }
    ~Cache() {
        for (std::size_t i = 0; i <= mask; ++i)
            for (Entry* e = buckets[i].load(std::memory_order_relaxed); e;) {
                Entry* next = e->next;
                e->destroy(e->form);
                delete e;
                e = next;
            }
    }
    std::atomic<Entry*>& bucket(const doc::Node* node) {
        // Drops the low address bits, which differ little between nodes, and multiplies to spread
        // the rest. The shift binds tighter than the mask, so the bucket comes from bit 20 of the
        // product upwards.
        return buckets[(reinterpret_cast<std::uintptr_t>(node) >> 4) * 0x9E3779B97F4A7C15ull >> 20 & mask];
    }
};

namespace {
// The size of two pointers rounded up to the strictest alignment, so what follows the header is
// aligned for any ordinary type. With 8-byte pointers and an alignment of 16, 31 is cut down to
// 16.
constexpr std::size_t kChunkHeader = (sizeof(void*) * 2 + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
constexpr std::size_t kMinChunk = 4096;
// Large documents grow by blocks of this size rather than by one large
// allocation: well below the allocator's mmap threshold, and kept for the
// next document, so a parse does not fault in fresh pages every time.
constexpr std::size_t kBlock = 256 << 10;
// At most this many freed blocks are kept (32 MB), shared by all threads.
constexpr std::size_t kKeptBlocks = 128;

// A list of free blocks linked through their own first bytes, so keeping a block needs no further
// memory. The calls to malloc and free happen outside the lock.
class BlockPool {
public:
    void* take() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (FreeBlock* block = head_) {
                head_ = block->next;
                --count_;
                // The link was readable before this because give leaves it out of the poisoned
                // part; the rest must be opened before the block is used again.
                ASAN_UNPOISON_MEMORY_REGION(block, kBlock);
                return block;
            }
        }
        return std::malloc(kBlock);
    }
    void give(void* memory) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (count_ < kKeptBlocks) {
                auto* block = static_cast<FreeBlock*>(memory);
                block->next = head_;
                head_ = block;
                ++count_;
                // A kept block is as unreadable as freed memory.
                ASAN_POISON_MEMORY_REGION(reinterpret_cast<char*>(block) + sizeof(FreeBlock), kBlock - sizeof(FreeBlock));
                return;
            }
        }
        std::free(memory);
    }

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    std::mutex mutex_;
    FreeBlock* head_ = nullptr;
    std::size_t count_ = 0;
};

// Never destroyed: documents may outlive static destruction.
BlockPool& blockPool() {
    static BlockPool& pool = *new BlockPool;
    return pool;
}

// Sizes past half a block take a whole one, from the kept blocks.
std::size_t roundChunk(std::size_t size) { return size > kBlock / 2 && size < kBlock ? kBlock : size; }

void* allocateChunk(std::size_t size) {
    // A size of exactly kBlock is what marks a pool block, and freeChunk decides by the same test.
    // The pool can also return null, so the check below covers both sources.
    void* memory = size == kBlock ? blockPool().take() : std::malloc(size);
    if (!memory) throw std::bad_alloc();
    return memory;
}

void freeChunk(void* memory, std::size_t size) {
    if (size == kBlock)
        blockPool().give(memory);
    else
        std::free(memory);
}
} // namespace

// The kept forms point into the chunks, so they go here, before destroyDocument frees that memory.
Document::~Document() { delete cache_.load(std::memory_order_acquire); }

void destroyDocument(const DocumentHeader* header) noexcept {
    auto* document = const_cast<Document*>(static_cast<const Document*>(header));
    // The document lies inside one of its own chunks, so the list head is read before the
    // destructor runs, and the chunks are freed only after it.
    Document::Chunk* chunk = document->chunks_;
    document->~Document();
    while (chunk) {
        Document::Chunk* next = chunk->next;
        freeChunk(chunk, chunk->size);
        chunk = next;
    }
}

DocumentBuilder::DocumentBuilder(std::size_t sizeHint) {
    // The hint is capped before the addition, so a huge one cannot overflow it. The first chunk
    // lies between 4096 bytes and one block: no hint gives 4096, and a hint of 200 KB is rounded
    // up to the whole 256 KB.
    std::size_t size = std::max(kMinChunk, kChunkHeader + sizeof(Document) + std::min(sizeHint, kBlock));
    size = std::min(roundChunk(size), kBlock);
    void* memory = allocateChunk(size);
    auto* chunk = static_cast<Document::Chunk*>(memory);
    chunk->next = nullptr;
    chunk->size = size;
    char* base = static_cast<char*>(memory) + kChunkHeader;
    document_ = new (base) Document();
    document_->chunks_ = chunk;
    cursor_ = base + sizeof(Document);
    limit_ = static_cast<char*>(memory) + size;
    // Later chunks double from here (4096, 8192 and so on) until they reach the block size.
    nextChunk_ = std::min(size * 2, kBlock);
}

DocumentBuilder::~DocumentBuilder() {
    // Still set only when finish was not reached, for example when an exception ended the parse;
    // the half-built document is then freed.
    if (document_) destroyDocument(document_);
}

void* DocumentBuilder::grow(std::size_t bytes, std::size_t alignment) {
    // Counts the worst-case alignment padding, so the request fits wherever the usable part of the
    // chunk starts.
    const std::size_t need = kChunkHeader + bytes + alignment;
    const bool alone = need > kBlock;  // a chunk of its own; the current one stays open
    const std::size_t size = alone ? need : roundChunk(std::max(nextChunk_, need));
    void* memory = allocateChunk(size);
    auto* chunk = static_cast<Document::Chunk*>(memory);
    chunk->size = size;
    // Keep the first chunk (the one holding the document) at the end of the list.
    chunk->next = document_->chunks_;
    document_->chunks_ = chunk;
    char* start = static_cast<char*>(memory) + kChunkHeader;
    if (alone) {
        // Rounds up to the alignment, which must be a power of two for this mask to work.
        auto at = (reinterpret_cast<std::uintptr_t>(start) + alignment - 1) & ~(alignment - 1);
        return reinterpret_cast<char*>(at);
    }
    nextChunk_ = std::min(size * 2, kBlock);
    // What is left of the previous chunk is given up. The new one holds at least `need` bytes, so
    // the repeated allocation finds room.
    cursor_ = start;
    limit_ = static_cast<char*>(memory) + size;
    return allocate(bytes, alignment);
}

doc::Node DocumentBuilder::array(const doc::Node* items, std::size_t count) {
    doc::Node n;
    n.kind = doc::Kind::Array;
    n.size = static_cast<std::uint32_t>(count);
    if (count) {
        auto* out = static_cast<doc::Node*>(allocate(count * sizeof(doc::Node), alignof(doc::Node)));
        // A shallow copy: nested nodes keep pointing at what they already point to, so only the
        // caller's own list may be reused afterwards.
        std::memcpy(static_cast<void*>(out), items, count * sizeof(doc::Node));
        n.items = out;
    } else {
        n.items = nullptr;
    }
    return n;
}

doc::Node DocumentBuilder::object(const doc::Member* members, std::size_t count) {
    doc::Node n;
    n.kind = doc::Kind::Object;
    n.size = static_cast<std::uint32_t>(count);
    n.indexed = count > doc::kIndexThreshold;
    if (!count) {
        n.members = nullptr;
        return n;
    }
    std::size_t bytes = count * sizeof(doc::Member);
    std::size_t capacity = n.indexed ? doc::indexCapacity(n.size) : 0;
    // Members and index share one allocation because indexOf finds the index by its place right
    // behind the last member.
    auto* out = static_cast<doc::Member*>(
        allocate(bytes + capacity * sizeof(std::uint32_t), alignof(doc::Member)));
    std::memcpy(static_cast<void*>(out), members, bytes);
    n.members = out;
    if (n.indexed) {
        auto* index = reinterpret_cast<std::uint32_t*>(out + count);
        std::fill(index, index + capacity, 0u);
        const std::size_t mask = capacity - 1;
        for (std::uint32_t i = 0; i < n.size; ++i) {
            // Takes the first free slot from the hash onwards. find has to walk the same way with
            // the same hash, or it would stop at an empty slot too early.
            std::size_t slot = doc::hashOf(out[i].name()) & mask;
            while (index[slot] != 0) slot = (slot + 1) & mask;
            index[slot] = i + 1;
        }
    }
    return n;
}

Value DocumentBuilder::finish(const doc::Node& root) {
    document_->root_ = root;
    Document* document = document_;
    // Keeps the destructor from freeing what the value now owns. The builder cannot be used after
    // this, since grow needs the document.
    document_ = nullptr;
    // The builder's count passes to the value.
    return Value(DocumentRef(document, &document->root_, true));
}

// ---- forms kept for reference-returning accessors ---------------------------

Document::Cache& Document::cache() const {
    if (Cache* c = cache_.load(std::memory_order_acquire)) return *c;
    // About one bucket per four nodes the arena can hold.
    std::size_t bytes = 0;
    for (const Chunk* chunk = chunks_; chunk; chunk = chunk->next) bytes += chunk->size;
    // Stays a power of two, as the bucket mask requires: 4096 bytes of chunks give 64 buckets.
    std::size_t count = 16;
    while (count < bytes / 64) count *= 2;
    auto fresh = std::make_unique<Cache>(count);
    Cache* expected = nullptr;
    // When several threads get here at once, one cache is installed. The others delete theirs and
    // use the winner, which the failed exchange has put into `expected`.
    if (cache_.compare_exchange_strong(expected, fresh.get(), std::memory_order_acq_rel, std::memory_order_acquire))
        return *fresh.release();
    return *expected;
}

template <class T, class Make>
const T& Document::cached(const doc::Node* node, Make make) const {
    // Entries are found by node alone, so a node must be asked for the same T each time; another
    // type would make the cast below wrong. The reference stays valid until the document is
    // destroyed, because entries are never removed earlier.
    std::atomic<Cache::Entry*>& head = cache().bucket(node);
    Cache::Entry* seen = head.load(std::memory_order_acquire);
    for (const Cache::Entry* e = seen; e; e = e->next)
        if (e->node == node) return *static_cast<const T*>(e->form);
    // Built outside any lock; when another thread publishes the same node
    // first, its form is the one kept.
    std::unique_ptr<T> form = make();
    auto entry = std::make_unique<Cache::Entry>(
        Cache::Entry{node, form.get(), [](void* p) { delete static_cast<T*>(p); }, seen});
    // A failed exchange writes the current head into entry->next, so the next try links in front
    // of it. Release on success lets a reader that loads the head with acquire see the finished
    // form.
    while (!head.compare_exchange_weak(entry->next, entry.get(), std::memory_order_acq_rel, std::memory_order_acquire)) {
        // Looks only at entries pushed since the last look, as everything from `seen` on was
        // already searched. If the node turns up, this thread's form and entry are freed by their
        // owners.
        for (const Cache::Entry* e = entry->next; e != seen; e = e->next)
            if (e->node == node) return *static_cast<const T*>(e->form);
        seen = entry->next;
    }
    // From here the list owns both, and the cache's destructor frees them.
    entry.release();
    return *form.release();
}

const std::string& Document::cachedString(const doc::Node* node) const {
    return cached<std::string>(node, [node] { return std::make_unique<std::string>(node->view()); });
}

const Value::ArrayType& Document::cachedArray(const DocumentRef& ref) const {
    return cached<Value::ArrayType>(ref.node(), [&ref] {
        // Borrowed: the document keeps them, and must not hold itself alive.
        auto array = std::make_unique<Value::ArrayType>();
        const doc::Node* node = ref.node();
        array->reserve(node->size);
        // One level only: nested containers stay nodes until they are asked for themselves.
        for (std::uint32_t i = 0; i < node->size; ++i) array->emplace_back(ref.borrowed(&node->items[i]));
        return array;
    });
}

const Dictionary& Document::cachedDictionary(const DocumentRef& ref) const {
    // Keys are copied into the dictionary's own strings, while the values still refer to nodes in
    // the chunks.
    return cached<Dictionary>(ref.node(), [&ref] {
        auto dictionary = std::make_unique<Dictionary>();
        const doc::Node* node = ref.node();
        dictionary->reserve(node->size);
        for (std::uint32_t i = 0; i < node->size; ++i)
            dictionary->appendUnique(std::string(node->members[i].name()),
                                     Value(ref.borrowed(&node->members[i].value)));
        return dictionary;
    });
}

} // namespace platform
