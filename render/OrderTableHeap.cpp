/*
 * Serves entry memory by moving m_top through one block, so an allocation costs a few additions
 * and nothing is freed singly. AllocPool has to supply the block before Alloc can return anything,
 * and Reset rewinds m_top to reuse it.
 */
#include "render/OrderTableHeap.h"

#include <new>

#include "Core/MemBuffers.h"
#include "Core/MemTrack.h"

COrderTableHeap::COrderTableHeap(uint32_t entryCount) : m_size(static_cast<size_t>(entryCount) * kBytesPerEntry) {}

COrderTableHeap::~COrderTableHeap()
{
    if (m_owned) {
        MEM_OWNER("OrderTable", "COrderTableHeap::~COrderTableHeap");
        ::operator delete[](m_owned, std::align_val_t{kPoolAlignment});
    }
}

int COrderTableHeap::AllocPool(CLinearBuffer* arena)
{
    if (!arena) arena = g_pGlobalHeap;
    m_arena = arena;
    uint8_t* memory = nullptr;
    if (arena) {
        memory = static_cast<uint8_t*>(arena->Allocate(m_size, kPoolAlignment));
    } else {
        if (!m_owned) {
            MEM_OWNER("OrderTable", "COrderTableHeap::AllocPool");
            m_owned = static_cast<uint8_t*>(::operator new[](m_size, std::align_val_t{kPoolAlignment}));
        }
        memory = m_owned;
    }
    m_base = m_top = memory;
    m_end = memory ? memory + m_size : nullptr;
    return memory ? 1 : 0;
}

void COrderTableHeap::ForgetPool()
{
    // The heap's own block does not belong to an arena, so it stays usable; only arena memory is
    // dropped, after which Alloc returns null.
    if (m_base == m_owned) return;
    m_base = m_top = m_end = nullptr;
}

void* COrderTableHeap::Alloc(size_t n, size_t alignment)
{
    if (alignment < alignof(void*)) alignment = alignof(void*);
    n = (n + alignof(void*) - 1) & ~(alignof(void*) - 1);
    if (!m_top) return nullptr;
    const uintptr_t address = reinterpret_cast<uintptr_t>(m_top);
    // Bytes skipped to reach the alignment: an address ending in 0x8 with alignment 16 gives 8, an
    // aligned one gives 0.
    const size_t pad = static_cast<size_t>(((address + alignment - 1) & ~(uintptr_t{alignment} - 1)) - address);
    const size_t room = static_cast<size_t>(m_end - m_top);
    // The pad is tested first so that room - pad cannot wrap below zero.
    if (pad > room || n > room - pad) return nullptr;
    void* memory = m_top + pad;
    m_top += pad + n;
    return memory;
}
