// Bounded little-endian reading and writing of binary files. Every binary format of the game is
// read field by field through ByteReader: a read past the end fails, leaves the output zeroed
// and marks the reader failed, so a loader can read a whole record and check once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The little-endian 32-bit value at p, for callers that have already checked the bytes are there.
inline uint32_t LoadLE32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const void* data, size_t size)
        : m_data(static_cast<const uint8_t*>(data)), m_size(size) {}

    size_t Size() const { return m_size; }
    size_t Position() const { return m_pos; }
    size_t Remaining() const { return m_pos <= m_size ? m_size - m_pos : 0; }
    bool Failed() const { return m_failed; }
    bool Ok() const { return !m_failed; }
    const uint8_t* Data() const { return m_data; }

    // Moves to an absolute offset; an offset beyond the end fails.
    bool Seek(size_t offset) {
        if (offset > m_size) { m_failed = true; return false; }
        m_pos = offset;
        return true;
    }
    bool Skip(size_t count) {
        if (count > Remaining()) { m_failed = true; m_pos = m_size; return false; }
        m_pos += count;
        return true;
    }
    // True when count elements of elementSize bytes still fit (guards counts read from files).
    bool CanRead(size_t count, size_t elementSize) const {
        return elementSize == 0 || count <= Remaining() / elementSize;
    }

    uint8_t U8() { uint8_t v = 0; Bytes(&v, 1); return v; }
    uint16_t U16() { return static_cast<uint16_t>(ReadLE(2)); }
    uint32_t U32() { return static_cast<uint32_t>(ReadLE(4)); }
    uint64_t U64() { return ReadLE(8); }
    int8_t I8() { return static_cast<int8_t>(U8()); }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    int64_t I64() { return static_cast<int64_t>(U64()); }
    float F32() { uint32_t bits = U32(); float f; std::memcpy(&f, &bits, 4); return f; }
    double F64() { uint64_t bits = U64(); double d; std::memcpy(&d, &bits, 8); return d; }

    // Copies count raw bytes; on a short read the destination is zeroed.
    bool Bytes(void* out, size_t count) {
        if (count > Remaining()) {
            if (count) std::memset(out, 0, count);
            m_failed = true;
            m_pos = m_size;
            return false;
        }
        if (count) std::memcpy(out, m_data + m_pos, count);
        m_pos += count;
        return true;
    }
    // A fixed-width text field: count bytes, cut at the first 0.
    std::string FixedString(size_t count) {
        if (count > Remaining()) { m_failed = true; m_pos = m_size; return {}; }
        const char* start = reinterpret_cast<const char*>(m_data + m_pos);
        size_t len = 0;
        while (len < count && start[len] != 0) ++len;
        m_pos += count;
        return std::string(start, len);
    }
    // A 0-terminated text, at most maxLength bytes before the 0; longer or unterminated fails.
    std::string CString(size_t maxLength) {
        const char* start = reinterpret_cast<const char*>(m_data + m_pos);
        size_t limit = Remaining();
        for (size_t i = 0; i < limit && i <= maxLength; ++i) {
            if (start[i] == 0) {
                m_pos += i + 1;
                return std::string(start, i);
            }
        }
        m_failed = true;
        m_pos = m_size;
        return {};
    }

private:
    uint64_t ReadLE(size_t width) {
        uint8_t bytes[8] = {};
        if (!Bytes(bytes, width)) return 0;
        uint64_t v = 0;
        for (size_t i = 0; i < width; ++i) v |= static_cast<uint64_t>(bytes[i]) << (8 * i);
        return v;
    }

    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_pos = 0;
    bool m_failed = false;
};

// Writes little-endian fields. Growable by default; over a fixed buffer a write that does not
// fit fails and marks the writer failed, writing nothing.
class ByteWriter {
public:
    ByteWriter() = default;
    ByteWriter(void* fixed, size_t capacity)
        : m_fixed(static_cast<uint8_t*>(fixed)), m_capacity(capacity) {}

    size_t Position() const { return m_pos; }
    bool Failed() const { return m_failed; }
    bool Ok() const { return !m_failed; }
    // The bytes written so far (growable writer only).
    const std::vector<uint8_t>& Buffer() const { return m_grow; }

    bool U8(uint8_t v) { return Bytes(&v, 1); }
    bool U16(uint16_t v) { return WriteLE(v, 2); }
    bool U32(uint32_t v) { return WriteLE(v, 4); }
    bool U64(uint64_t v) { return WriteLE(v, 8); }
    bool I8(int8_t v) { return U8(static_cast<uint8_t>(v)); }
    bool I16(int16_t v) { return U16(static_cast<uint16_t>(v)); }
    bool I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    bool I64(int64_t v) { return U64(static_cast<uint64_t>(v)); }
    bool F32(float f) { uint32_t bits; std::memcpy(&bits, &f, 4); return U32(bits); }
    bool F64(double d) { uint64_t bits; std::memcpy(&bits, &d, 8); return U64(bits); }
    bool Zeros(size_t count) {
        static constexpr uint8_t kZeroBlock[64] = {};
        while (count > 0) {
            const size_t n = count < sizeof kZeroBlock ? count : sizeof kZeroBlock;
            if (!Bytes(kZeroBlock, n)) return false;
            count -= n;
        }
        return true;
    }
    // A fixed-width text field: the text cut to count bytes, padded with zeros.
    bool FixedString(const std::string& text, size_t count) {
        size_t n = text.size() < count ? text.size() : count;
        return Bytes(text.data(), n) && Zeros(count - n);
    }
    bool CString(const std::string& text) { return Bytes(text.c_str(), text.size() + 1); }

    bool Bytes(const void* data, size_t count) {
        if (m_fixed) {
            if (count > m_capacity - m_pos) { m_failed = true; return false; }
            if (count) std::memcpy(m_fixed + m_pos, data, count);
        } else {
            const uint8_t* p = static_cast<const uint8_t*>(data);
            if (m_pos + count > m_grow.size()) m_grow.resize(m_pos + count);
            if (count) std::memcpy(m_grow.data() + m_pos, p, count);
        }
        m_pos += count;
        return true;
    }
    // Moves the write position (for back-patching offsets); never beyond what was written.
    bool Seek(size_t offset) {
        size_t end = m_fixed ? m_capacity : m_grow.size();
        if (offset > end) { m_failed = true; return false; }
        m_pos = offset;
        return true;
    }

private:
    bool WriteLE(uint64_t v, size_t width) {
        uint8_t bytes[8];
        for (size_t i = 0; i < width; ++i) bytes[i] = static_cast<uint8_t>(v >> (8 * i));
        return Bytes(bytes, width);
    }

    uint8_t* m_fixed = nullptr;
    size_t m_capacity = 0;
    std::vector<uint8_t> m_grow;
    size_t m_pos = 0;
    bool m_failed = false;
};
