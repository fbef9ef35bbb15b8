/*
 * Hands out memory from blocks obtained once, either as a linear buffer that moves a fill level
 * forward or as a ring that overwrites its oldest records, and keeps byte and item counters by
 * category. Both kinds take their block from the heap or from a parent linear buffer, remember
 * which, and free only heap blocks; four guard bytes follow each block. A parent must therefore
 * outlive what was carved from it, and popping or resetting the parent gives that memory away
 * again. The ring keeps its structure in headers inside its own memory and checks each header
 * before following its length.
 */
#include "Core/MemBuffers.h"

#include "Core/DebugMessage.h"
#include "Core/MemTrack.h"

#include <cstring>
#include <new>

CLinearBuffer* g_pGlobalHeap = nullptr;

namespace mem_buffers {
int32_t g_statBytes[kMemStatCategories];
int32_t g_statItems[kMemStatCategories];
int g_statCategory = -1;
}  // namespace mem_buffers

namespace {

using mem_buffers::g_statBytes;
using mem_buffers::g_statCategory;
using mem_buffers::g_statItems;
using mem_buffers::kGuardSize;
using mem_buffers::kLinearGuard;
using mem_buffers::kRingGuard;
using mem_buffers::ValidCategory;

constexpr uint8_t kLinearFill = 0xFA;
constexpr char kAllocatedTag[4] = {'A', 'R', 'E', 'C'};
constexpr char kFreeTag[4] = {'F', 'R', 'E', 'C'};

// The counters are signed 32-bit; they wrap instead of overflowing.
int32_t AddWrapping(int32_t counter, int32_t amount) {
    // The sum is formed unsigned because signed overflow is undefined: 2147483647 plus 1 becomes
    // -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(counter) + static_cast<uint32_t>(amount));
}

}  // namespace

// ---- CLinearBuffer ----------------------------------------------------------------------------

CLinearBuffer::CLinearBuffer(size_t size, const char* name) {
    // Without this test, size + 4 could wrap round to a tiny allocation that the fill would
    // overrun.
    if (size > SIZE_MAX - kGuardSize) return;
    MEM_OWNER("MemBuffers", "CLinearBuffer::CLinearBuffer");
    auto* memory = new (std::nothrow) uint8_t[size + kGuardSize];
    if (memory == nullptr) {
        DebugMessage("CLinearBuffer \"%s\": no memory for %zu bytes", name != nullptr ? name : "",
                     size);
        return;
    }
    Prepare(memory, size, name, false);
}

CLinearBuffer::~CLinearBuffer() { ReleaseMemory(); }

bool CLinearBuffer::InitInArena(CLinearBuffer* parent, size_t size, const char* name) {
    // Releasing comes before any check, so each failure below leaves an empty buffer rather than
    // the old one.
    ReleaseMemory();
    m_name[0] = 0;
    if (parent == nullptr || parent == this || size > SIZE_MAX - kGuardSize) return false;
    auto* memory = static_cast<uint8_t*>(parent->Allocate(size + kGuardSize, 4));
    if (memory == nullptr) {
        DebugMessage("CLinearBuffer \"%s\": parent \"%s\" has no room for %zu bytes",
                     name != nullptr ? name : "", parent->Name(), size);
        return false;
    }
    Prepare(memory, size, name, true);
    return true;
}

// Sets up the state the other methods rely on: m_used + m_free equals m_size. The memory must hold
// size + 4 bytes, since the guard goes behind the counted size.
void CLinearBuffer::Prepare(uint8_t* memory, size_t size, const char* name, bool borrowed) {
    m_buffer = memory;
    m_size = size;
    m_free = size;
    m_used = 0;
    m_markCount = 0;
    m_borrowed = borrowed ? 1 : 0;
    std::memset(m_buffer, kLinearFill, size);
    std::memcpy(m_buffer + size, kLinearGuard, kGuardSize);
    m_name[0] = 0;
    // The longest name kept has 31 characters, which leaves room for the terminator.
    if (name != nullptr && std::strlen(name) < kNameSize) std::strcpy(m_name, name);
}

// Clearing the fields makes a second call harmless. Borrowed memory is only forgotten here; the
// parent's fill level does not go down.
void CLinearBuffer::ReleaseMemory() {
    if (m_buffer != nullptr && m_borrowed == 0) {
        MEM_OWNER("MemBuffers", "CLinearBuffer::~CLinearBuffer");
        delete[] m_buffer;
    }
    m_buffer = nullptr;
    m_borrowed = 0;
    m_size = m_free = m_used = 0;
    m_markCount = 0;
}

void* CLinearBuffer::Allocate(size_t size, size_t alignment) {
    if (m_buffer == nullptr) return nullptr;
    if (alignment == 0) alignment = 1;
    // A power of two shares no bit with the number below it; 12 fails because 12 & 11 is 8.
    if ((alignment & (alignment - 1)) != 0) {
        DebugMessage("CLinearBuffer \"%s\": alignment %zu is not a power of two", m_name,
                     alignment);
        return nullptr;
    }
    const auto fillPoint = reinterpret_cast<uintptr_t>(m_buffer + m_used);
    // Padding follows the real address, not the offset, as a borrowed block may be only 4-aligned.
    // For alignment 16, an address ending in 0x14 needs 12 bytes; the outer remainder turns 16
    // into 0 when the address is already aligned.
    const size_t pad = (alignment - fillPoint % alignment) % alignment;
    // Testing size first keeps m_free - size from wrapping, and size + pad is never summed before
    // it is known to fit.
    if (size > m_free || pad > m_free - size) return nullptr;
    m_used += size + pad;
    m_free -= size + pad;
    // The padding lies in front of the returned block, so Free with the block's size alone leaves
    // the padding taken.
    return m_buffer + (m_used - size);
}

int CLinearBuffer::PushMark() {
    if (m_markCount >= kMaxMarks) {
        DebugMessage("CLinearBuffer \"%s\": all %d marks are held, mark refused", m_name,
                     kMaxMarks);
        return -1;
    }
    m_marks[m_markCount] = m_used;
    m_free = m_size - m_used;
    return m_markCount++;
}

size_t CLinearBuffer::PopToMark(int index) {
    if (index < 0 || index >= m_markCount) {
        DebugMessage("CLinearBuffer \"%s\": pop to mark %d, but %d marks are held", m_name,
                     index, m_markCount);
        return m_used;
    }
    // The mark popped to is released too: with marks 0, 1 and 2 held, popping to 1 leaves only
    // mark 0, and the next PushMark returns 1 again.
    m_markCount = index;
    m_used = m_marks[index];
    m_free = m_size - m_used;
    return m_used;
}

void CLinearBuffer::Reset() {
    m_used = 0;
    m_free = m_size;
    m_markCount = 0;
}

// ---- CRingBuffer ------------------------------------------------------------------------------
// Records follow one another from position 0; a record is never split across the end of the
// ring. The free space runs from the write position to the limit; the live records run from
// the limit (round the end) to the write position, oldest first, so dropping always takes the
// record at the limit, which is the oldest.

CRingBuffer::CRingBuffer(CLinearBuffer* parent, uint32_t size) {
    if (size < kHeaderSize) {
        DebugMessage("CRingBuffer: a ring of %u bytes cannot hold a record", size);
        return;
    }
    if (parent != nullptr) {
        m_buffer = static_cast<uint8_t*>(parent->Allocate(size + kGuardSize, 4));
        m_borrowed = 1;
    } else {
        MEM_OWNER("MemBuffers", "CRingBuffer::CRingBuffer");
        m_buffer = new (std::nothrow) uint8_t[size + kGuardSize];
        m_borrowed = 0;
    }
    if (m_buffer == nullptr) {
        DebugMessage("CRingBuffer: no memory for a ring of %u bytes", size);
        return;
    }
    // The size must be set before Reset, which takes the limit and the first free header's length
    // from it.
    m_size = size;
    std::memcpy(m_buffer + size, kRingGuard, kGuardSize);
    Reset();
}

CRingBuffer::~CRingBuffer() {
    if (m_buffer != nullptr && m_borrowed == 0) {
        MEM_OWNER("MemBuffers", "CRingBuffer::~CRingBuffer");
        delete[] m_buffer;
    }
}

void CRingBuffer::Reset() {
    m_dropCallback = nullptr;
    Empty();
}

// Makes the ring one free record from 0 to its end. Unlike Reset it keeps the drop callback, so a
// ring emptied because of damage still reports later drops.
void CRingBuffer::Empty() {
    m_recordCount = 0;
    m_oldest = 0;
    m_newest = 0;
    m_write = 0;
    m_limit = m_size;
    if (m_buffer != nullptr) WriteHeader(0, kFreeTag, m_size);
}

// Adds the 8-byte header and rounds up to 16: n = 8 gives 16, n = 9 gives 32. Even n = 0 takes 16,
// the smallest length ReadHeader accepts for an allocated record.
uint32_t CRingBuffer::RecordSize(uint32_t n) {
    return static_cast<uint32_t>((static_cast<uint64_t>(n) + 23) & ~uint64_t{15});
}

void CRingBuffer::WriteHeader(uint32_t position, const char* tag, uint32_t length) {
    std::memcpy(m_buffer + position, tag, 4);
    std::memcpy(m_buffer + position + 4, &length, 4);
}

bool CRingBuffer::ReadHeader(uint32_t position, bool* allocated, uint32_t* length) const {
    if (position > m_size || m_size - position < kHeaderSize) return false;
    const uint8_t* header = m_buffer + position;
    std::memcpy(length, header + 4, 4);
    *allocated = std::memcmp(header, kAllocatedTag, 4) == 0;
    if (!*allocated && std::memcmp(header, kFreeTag, 4) != 0) return false;
    const uint32_t smallest = *allocated ? 16 : kHeaderSize;
    return *length >= smallest && *length <= m_size - position;
}

void* CRingBuffer::Allocate(uint32_t n) {
    if (m_buffer == nullptr) return nullptr;
    // Kept in 64 bits for the test below, because for n near the 32-bit maximum the rounded size
    // no longer fits the type RecordSize returns.
    const uint64_t record = (static_cast<uint64_t>(n) + 23) & ~uint64_t{15};
    if (record + kHeaderSize >= m_size) {
        DebugMessage("CRingBuffer: a record of %u bytes can never fit a ring of %u bytes", n,
                     m_size);
        return nullptr;
    }
    const uint32_t length = RecordSize(n);
    // The extra 8 bytes hold the free header written behind the new record. Demanding strictly
    // more also keeps the write position below the limit after each allocation.
    if (m_limit - m_write <= length + kHeaderSize) MakeRoom(length + kHeaderSize);
    if (m_limit - m_write <= length + kHeaderSize) return nullptr;  // only a damaged ring

    const uint32_t position = m_write;
    WriteHeader(position, kAllocatedTag, length);
    m_write = position + length;
    WriteHeader(m_write, kFreeTag, m_limit - m_write);
    if (m_recordCount == 0) m_oldest = position;
    // This is the position just behind the newest record, not the record's start.
    m_newest = m_write % m_size;
    m_oldest %= m_size;
    ++m_recordCount;
    return m_buffer + position + kHeaderSize;
}

// Example: a ring of 128 holds 32-byte records at 0, 32 and 64, and a fourth needs more than 40
// bytes. Only 32 are left at 96, so writing moves to 0; the records at 0 and 32 are dropped, the
// limit becomes 64, and the record at 64 is now the oldest.
void CRingBuffer::MakeRoom(uint32_t bytes) {
    if (m_buffer == nullptr) return;
    while (m_limit - m_write <= bytes) {
        if (m_limit < m_size) {
            if (!TakeRecordAtLimit()) return;
        } else {
            // The whole ring is free already: nothing more can be taken.
            if (m_write == 0) return;
            // Allocation moves to the start; the space from the write position to the end keeps
            // its free-record header and stays unused until the ring comes round again.
            WriteHeader(m_write, kFreeTag, m_size - m_write);
            // Equal write position and limit mean no free space, so the next pass starts taking
            // records from position 0.
            m_write = 0;
            m_limit = 0;
        }
    }
}

bool CRingBuffer::TakeRecordAtLimit() {
    bool allocated = false;
    uint32_t length = 0;
    if (!ReadHeader(m_limit, &allocated, &length)) {
        DebugMessage("CRingBuffer: record header at %u is damaged, every record dropped", m_limit);
        // The records lost here get no drop callback.
        Empty();
        return false;
    }
    if (allocated) {
        if (m_dropCallback != nullptr) {
            // The callback runs while the positions still count the record as live, so it can read
            // the data, but it must not allocate from or reset this ring.
            m_dropCallback(m_buffer + m_limit + kHeaderSize, length - kHeaderSize);
        }
        if (m_recordCount > 0) --m_recordCount;
    }
    // The live records now start behind the taken one; a stale position inside the free space
    // would be overwritten by the next record.
    m_oldest = (m_limit + length) % m_size;
    // A free record, such as the unused space at the end, is absorbed the same way, without
    // callback or count.
    m_limit += length;
    return true;
}

void CRingBuffer::ForEach(VisitFunction function, void* user) const {
    if (function == nullptr || m_buffer == nullptr) return;
    uint32_t position = m_oldest;
    uint32_t visited = 0;
    // Every record is at least 8 bytes long, so a sound ring is walked in fewer steps than this.
    const uint32_t maxSteps = m_size / kHeaderSize + 2;
    // The walk ends by the count of records seen, not by position, since it may pass the end and
    // go on from 0. Free records are stepped over by their length.
    for (uint32_t step = 0; visited < m_recordCount && step < maxSteps; ++step) {
        if (position >= m_size) position = 0;
        bool allocated = false;
        uint32_t length = 0;
        if (!ReadHeader(position, &allocated, &length)) {
            DebugMessage("CRingBuffer: record header at %u is damaged, walk stopped", position);
            return;
        }
        if (allocated) {
            // The size passed is the record's whole data room, which can exceed the request: 20
            // bytes asked for are reported as 24.
            function(m_buffer + position + kHeaderSize, length - kHeaderSize, user);
            ++visited;
        }
        position += length;
    }
}

// ---- Resource-memory counters -----------------------------------------------------------------

void MemStatReset() {
    std::memset(g_statBytes, 0, sizeof g_statBytes);
    std::memset(g_statItems, 0, sizeof g_statItems);
}

// Any value is stored unchecked, and MemStatAdd charges the category it is given, not this one.
void MemStatSetCategory(int category) { g_statCategory = category; }
void MemStatClearCategory() { g_statCategory = -1; }

void MemStatAdd(int category, int bytes) {
    if (!ValidCategory(category)) return;
    g_statBytes[category] = AddWrapping(g_statBytes[category], bytes);
    // Each call counts as one item, whatever the byte amount, even zero or negative.
    g_statItems[category] = AddWrapping(g_statItems[category], 1);
}
