/*
 * Holds bits in an owned byte array whose count is 0 whenever the pointer is null. Set and Test go
 * through InRange, which refuses each index at count 0, so a failed allocation leaves a usable
 * empty set.
 */
#include "Core/BitArray.h"

#include "Core/MemTrack.h"

#include <cstring>
#include <new>

namespace {
constexpr int kDefaultBytes = 8;
}

CBitArray::CBitArray() {
    MEM_OWNER("BitArray", "CBitArray::CBitArray");
    m_bits = new (std::nothrow) uint8_t[kDefaultBytes];
    if (m_bits != nullptr) {
        m_byteCount = kDefaultBytes;
        ClearAll();
    }
}

CBitArray::~CBitArray() { Release(); }

bool CBitArray::Allocate(int bytes) {
    Release();
    if (bytes < 1) return true;
    MEM_OWNER("BitArray", "CBitArray::Allocate");
    m_bits = new (std::nothrow) uint8_t[static_cast<size_t>(bytes)];
    if (m_bits == nullptr) return false;
    // The count is set before ClearAll, which uses it as the length to zero.
    m_byteCount = bytes;
    ClearAll();
    return true;
}

void CBitArray::Set(int index) {
    // Index 13 is bit 5 of byte 1, mask 0x20.
    if (InRange(index)) m_bits[index / 8] |= static_cast<uint8_t>(1u << (index % 8));
}

bool CBitArray::Test(int index) const {
    return InRange(index) && (m_bits[index / 8] & (1u << (index % 8))) != 0;
}

void CBitArray::ClearAll() {
    if (m_bits != nullptr) std::memset(m_bits, 0, static_cast<size_t>(m_byteCount));
}

void CBitArray::Release() {
    if (m_bits != nullptr) {
        MEM_OWNER("BitArray", "CBitArray::~CBitArray");
        delete[] m_bits;
    }
    // Resetting both members lets Release be called again without freeing twice.
    m_bits = nullptr;
    m_byteCount = 0;
}
