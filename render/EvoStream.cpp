/*
 * Reads little-endian fields through a file handle that is neither opened nor closed here, and
 * remembers failure for good. The number readers all go through Bytes, which checks each request
 * against Remaining before touching the file. A caller can therefore read a whole record and test
 * for failure once at its end.
 */
#include "render/EvoStream.h"

#include "Core/FileHandle.h"

#include <cstring>

CEvoStream::CEvoStream(CFileCache2* handle) : m_handle(handle)
{
    if (m_handle == nullptr || !m_handle->IsOpen()) m_failed = true;
}

bool CEvoStream::Bytes(void* out, size_t count)
{
    if (count == 0) return !m_failed;
    if (m_failed || count > Remaining() || count > 0xFFFFFFFFu ||
        FileRead(out, static_cast<uint32_t>(count), 1, m_handle) != 1) {
        std::memset(out, 0, count);
        m_failed = true;
        return false;
    }
    return true;
}

uint32_t CEvoStream::U32()
{
    uint8_t b[4];
    Bytes(b, 4);
    // Built by shifts, so the host's byte order doesn't matter: bytes 34 12 00 00 give 0x1234.
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
}

uint16_t CEvoStream::U16()
{
    uint8_t b[2];
    Bytes(b, 2);
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}

float CEvoStream::F32()
{
    const uint32_t bits = U32();
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

bool CEvoStream::Skip(size_t count)
{
    if (count == 0) return !m_failed;
    if (m_failed || count > Remaining() || count > 0xFFFFFFFFu ||
        FileRead(nullptr, static_cast<uint32_t>(count), 1, m_handle) != 1) {
        m_failed = true;
        return false;
    }
    return true;
}

size_t CEvoStream::Remaining() const
{
    if (m_handle == nullptr || !m_handle->IsOpen()) return 0;
    const uint32_t size = m_handle->GetSize();
    const uint32_t position = m_handle->GetReadPosition();
    return position < size ? size - position : 0;
}

bool CEvoStream::Expect(uint64_t count, uint64_t elementSize)
{
    if (m_failed) return false;
    // Dividing avoids the overflow count * elementSize could have: 10 bytes left hold two 4-byte
    // elements, so a count of 3 fails.
    if (elementSize != 0 && count > Remaining() / elementSize) m_failed = true;
    return !m_failed;
}
