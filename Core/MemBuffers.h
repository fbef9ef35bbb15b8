// Arenas that take short-lived and per-level data off the global heap, and the program's
// counters of resource memory by category.
//
// CLinearBuffer is a bump allocator with up to four marks: the 1 MB "Global Heap" holds what is
// loaded and thrown away in one go, and loaders bracket their work with PushMark/PopToMark.
// CRingBuffer is a ring of variable-size records carved out of a linear buffer; when it is full
// the oldest records are dropped through a callback (the decals recycle their geometry so).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace mem_buffers {
// What follows each buffer's memory, to tell an overrun.
inline constexpr char kLinearGuard[4] = {'L', 'B', 'U', 'F'};
inline constexpr char kRingGuard[4] = {'R', 'B', 'U', 'F'};
inline constexpr size_t kGuardSize = 4;
}  // namespace mem_buffers

class CLinearBuffer {
public:
    static constexpr int kMaxMarks = 4;
    static constexpr size_t kNameSize = 32;

    // An empty buffer, made usable by InitInArena.
    CLinearBuffer() = default;
    // Owns size bytes (all 0xFA) followed by the guard "LBUF". A name of 32 or more characters
    // is dropped. Without memory the buffer stays empty and every Allocate returns null.
    CLinearBuffer(size_t size, const char* name);
    ~CLinearBuffer();
    CLinearBuffer(const CLinearBuffer&) = delete;
    CLinearBuffer& operator=(const CLinearBuffer&) = delete;

    // The same with the memory carved out of the parent (4-aligned), which keeps it. Memory this
    // buffer owned before is freed first. False, with an empty buffer, when the parent lacks room.
    bool InitInArena(CLinearBuffer* parent, size_t size, const char* name);

    // size bytes at the next multiple of the alignment (a power of two) from the fill point;
    // null, with nothing changed, when they do not fit.
    void* Allocate(size_t size, size_t alignment);
    void* Allocate16(size_t size) { return Allocate(size, 16); }
    // Gives back the last bytes taken; more than the fill level empties the buffer.
    void Free(size_t bytes) {
        if (bytes > m_used) {
            m_used = 0;
            m_free = m_size;
            return;
        }
        m_used -= bytes;
        m_free += bytes;
    }

    // Saves the fill level in the next mark and returns the mark's index; -1 (reported, nothing
    // saved) when all four marks are held.
    int PushMark();
    // Drops everything allocated after the mark, which becomes the top, and returns the fill
    // level. An index that is not a held mark is reported and changes nothing.
    size_t PopToMark(int index);
    void Reset();

    const char* Name() const { return m_name; }
    size_t Size() const { return m_size; }
    size_t FreeBytes() const { return m_free; }
    size_t Used() const { return m_used; }
    uint8_t* Buffer() const { return m_buffer; }
    bool IsBorrowed() const { return m_borrowed != 0; }
    int MarkCount() const { return m_markCount; }
    // False when something wrote past the end of the buffer.
    bool GuardIntact() const {
        return m_buffer == nullptr ||
               std::memcmp(m_buffer + m_size, mem_buffers::kLinearGuard, mem_buffers::kGuardSize) == 0;
    }

private:
    void ReleaseMemory();
    void Prepare(uint8_t* memory, size_t size, const char* name, bool borrowed);

    char m_name[kNameSize] = {};
    size_t m_marks[kMaxMarks] = {};
    size_t m_size = 0;
    size_t m_free = 0;
    size_t m_used = 0;
    uint8_t* m_buffer = nullptr;
    uint32_t m_borrowed = 0;
    int m_markCount = 0;
};

// The engine's global heap: the game system makes it at start-up and frees it at shut-down (null
// before and after). Pools, the order table and the decal heaps carve their storage from it.
extern CLinearBuffer* g_pGlobalHeap;

class CRingBuffer {
public:
    // Called for every record dropped to make room: its data address and data size.
    using DropCallback = void (*)(void* data, uint32_t size);
    using VisitFunction = void (*)(void* data, uint32_t size, void* user);

    static constexpr uint32_t kHeaderSize = 8;

    // size bytes from the parent (4-aligned, kept by the parent) followed by the guard "RBUF";
    // without a parent the ring owns its memory. Without memory every Allocate returns null.
    CRingBuffer(CLinearBuffer* parent, uint32_t size);
    ~CRingBuffer();
    CRingBuffer(const CRingBuffer&) = delete;
    CRingBuffer& operator=(const CRingBuffer&) = delete;

    // No records and no drop callback; the owner sets the callback again after a reset.
    void Reset();
    void SetDropCallback(DropCallback callback) { m_dropCallback = callback; }

    // Room for n data bytes in a record of (n + 23) & ~15 bytes, dropping the oldest records as
    // needed. A record that could never fit (record + 8 bytes not below the ring's size) is
    // reported and refused with null.
    void* Allocate(uint32_t n);
    // Drops records until the free space at the write position is larger than the given bytes
    // or the whole ring is free.
    void MakeRoom(uint32_t bytes);
    // Every allocated record from the oldest to the newest.
    void ForEach(VisitFunction function, void* user) const;

    uint32_t Size() const { return m_size; }
    uint32_t RecordCount() const { return m_recordCount; }
    uint32_t Oldest() const { return m_oldest; }
    uint32_t Newest() const { return m_newest; }
    uint32_t WritePosition() const { return m_write; }
    uint32_t Limit() const { return m_limit; }
    bool IsBorrowed() const { return m_borrowed != 0; }
    const uint8_t* Buffer() const { return m_buffer; }
    bool GuardIntact() const {
        return m_buffer == nullptr || std::memcmp(m_buffer + m_size, mem_buffers::kRingGuard, mem_buffers::kGuardSize) == 0;
    }

private:
    static uint32_t RecordSize(uint32_t n);
    void WriteHeader(uint32_t position, const char* tag, uint32_t length);
    // Reads the header at a position; false when it is not a sound record of this ring.
    bool ReadHeader(uint32_t position, bool* allocated, uint32_t* length) const;
    // Takes the record at the limit into the free space; false when the ring was damaged and
    // has been emptied.
    bool TakeRecordAtLimit();
    void Empty();

    uint32_t m_size = 0;
    uint8_t* m_buffer = nullptr;
    uint32_t m_borrowed = 0;
    uint32_t m_recordCount = 0;
    uint32_t m_oldest = 0;
    uint32_t m_newest = 0;
    uint32_t m_write = 0;
    uint32_t m_limit = 0;
    DropCallback m_dropCallback = nullptr;
};

// Resource memory by category (bytes and items); nothing in the program reads them back but
// reports and tests. Categories outside 0..69 are ignored.
constexpr int kMemStatCategories = 70;
void MemStatReset();
void MemStatSetCategory(int category);
void MemStatClearCategory();
void MemStatAdd(int category, int bytes);
namespace mem_buffers {
extern int32_t g_statBytes[kMemStatCategories];
extern int32_t g_statItems[kMemStatCategories];
extern int g_statCategory;
inline bool ValidCategory(int category) { return category >= 0 && category < kMemStatCategories; }
}  // namespace mem_buffers
inline int MemStatCurrentCategory() { return mem_buffers::g_statCategory; }
inline int32_t MemStatBytes(int category) {
    return mem_buffers::ValidCategory(category) ? mem_buffers::g_statBytes[category] : 0;
}
inline int32_t MemStatItems(int category) {
    return mem_buffers::ValidCategory(category) ? mem_buffers::g_statItems[category] : 0;
}
