// Field-by-field reading of one ".evo" object-file section from the file handle that the world's
// object reader has positioned at it. Every field is little-endian; every count read from the
// file can be checked against what is left of the file before anything is sized from it. After
// a short read the stream is failed and every further read gives zeros.
#pragma once

#include <cstddef>
#include <cstdint>

class CFileCache2;

class CEvoStream {
public:
    explicit CEvoStream(CFileCache2* handle);

    uint32_t U32();
    int32_t I32() { return static_cast<int32_t>(U32()); }
    uint16_t U16();
    float F32();
    // count bytes into out (zeroed on a short read).
    bool Bytes(void* out, size_t count);
    bool Skip(size_t count);

    // Bytes left in the file behind the read position.
    size_t Remaining() const;
    // True when count elements of elementSize bytes are still in the file; otherwise the stream
    // fails, so that one check at the end of a record reports it.
    bool Expect(uint64_t count, uint64_t elementSize);
    bool Failed() const { return m_failed; }
    bool Ok() const { return !m_failed; }
    CFileCache2* Handle() const { return m_handle; }

private:
    CFileCache2* m_handle;
    bool m_failed = false;
};
