// The program's global allocation and release operators: every form goes through the memory
// tracker. This file is linked into each program as an object of its own (not through the
// engine library), so that no program can end up with the runtime's operators by accident.
#include "Core/MemTrack.h"

#include <cstddef>
#include <new>

void* operator new(std::size_t size) { return MemNew(size); }
void* operator new[](std::size_t size) { return MemNewArray(size); }

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return MemNewTracked(size, 0, MEM_NEW, false);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return MemNewTracked(size, 0, MEM_NEW_ARRAY, false);
}

void* operator new(std::size_t size, std::align_val_t alignment) {
    return MemNewTracked(size, static_cast<std::size_t>(alignment), MEM_NEW, true);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return MemNewTracked(size, static_cast<std::size_t>(alignment), MEM_NEW_ARRAY, true);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return MemNewTracked(size, static_cast<std::size_t>(alignment), MEM_NEW, false);
}
void* operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t&) noexcept {
    return MemNewTracked(size, static_cast<std::size_t>(alignment), MEM_NEW_ARRAY, false);
}

// Aligned blocks come from aligned_alloc and go back with free, like the others, so every
// release form ends in the same tracked release.
void operator delete(void* address) noexcept { MemDelete(address); }
void operator delete[](void* address) noexcept { MemDeleteArray(address); }
void operator delete(void* address, const std::nothrow_t&) noexcept { MemDelete(address); }
void operator delete[](void* address, const std::nothrow_t&) noexcept { MemDeleteArray(address); }
void operator delete(void* address, std::size_t) noexcept { MemDelete(address); }
void operator delete[](void* address, std::size_t) noexcept { MemDeleteArray(address); }

void operator delete(void* address, std::align_val_t) noexcept { MemDelete(address); }
void operator delete[](void* address, std::align_val_t) noexcept { MemDeleteArray(address); }
void operator delete(void* address, std::size_t, std::align_val_t) noexcept { MemDelete(address); }
void operator delete[](void* address, std::size_t, std::align_val_t) noexcept {
    MemDeleteArray(address);
}
void operator delete(void* address, std::align_val_t, const std::nothrow_t&) noexcept {
    MemDelete(address);
}
void operator delete[](void* address, std::align_val_t, const std::nothrow_t&) noexcept {
    MemDeleteArray(address);
}
