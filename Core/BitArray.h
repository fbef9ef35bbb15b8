// A resizable set of bits, bit (index mod 8) of byte (index / 8). New bits are clear.
#pragma once

#include <cstddef>
#include <cstdint>

class CBitArray {
public:
    // 64 bits.
    CBitArray();
    ~CBitArray();
    CBitArray(const CBitArray&) = delete;
    CBitArray& operator=(const CBitArray&) = delete;

    // Replaces the bits by a new, clear array of the given number of bytes (none for 0 or less).
    // False, with no bits held, when the memory could not be had.
    bool Allocate(int bytes);

    // Indices outside the array are ignored (Test gives false), so a bad index from data
    // cannot write past the bits.
    void Set(int index);
    void Clear(int index) {
        if (InRange(index)) m_bits[index / 8] &= static_cast<uint8_t>(~(1u << (index % 8)));
    }
    bool Test(int index) const;
    void ClearAll();

    int ByteCount() const { return m_byteCount; }
    int BitCount() const { return m_byteCount * 8; }
    uint8_t* Bytes() { return m_bits; }
    const uint8_t* Bytes() const { return m_bits; }

private:
    void Release();
    bool InRange(int index) const { return index >= 0 && index / 8 < m_byteCount; }

    uint8_t* m_bits = nullptr;
    int m_byteCount = 0;
};
