/*
 * Walks a file of tagged chunks from front to back. Open has to succeed first and sets the file's
 * byte budget; then NextChunk finishes the chunk before and reads an 8-byte header, after which
 * Read or ReadRest takes the body. The file budget and the chunk budget shrink together as bytes
 * are taken, and a short transfer zeroes the file budget, so the following NextChunk answers the
 * end tag instead of reading on from a lost position.
 */
#include "media/sound/SoundCache.h"

#include <cstdio>

#include "Core/ByteStream.h"
#include "Core/DebugMessage.h"
#include "Core/FileHandle.h"
#include "Core/Files.h"

std::string SoundChunkTagText(uint32_t tag) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        // The low byte comes first, so 0x00484353 gives S, C, H. A zero byte is accepted in the
        // fourth place alone; elsewhere it turns the whole tag into hex.
        const char c = static_cast<char>((tag >> (8 * i)) & 0xFF);
        if (c == 0 && i == 3) break;
        if (c < 32 || c > 126) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%08X", tag);
            return hex;
        }
        text += c;
    }
    return text;
}

CSoundCacheReader::~CSoundCacheReader() { Close(); }

bool CSoundCacheReader::Open(const char* name) {
    Close();
    if (!name) return false;
    m_file = FileOpen(name, 0);
    if (!m_file) return false;
    m_name = name;
    // A file that is not a cache leaves the level without its sounds, as a missing one does, but
    // is named: without the report a damaged header looked like a level with no sounds at all.
    uint8_t header[8];
    if (FileRead(header, 1, 8, m_file) != 8) {
        DebugMessage("Sound cache %s: the file is shorter than its 8-byte header; no sounds are read", name);
        Close();
        return false;
    }
    ByteReader fields(header, sizeof header);
    const uint32_t magic = fields.U32();
    const uint32_t total = fields.U32();
    if (magic != kSoundCacheMagic) {
        DebugMessage("Sound cache %s: the header begins %s, not SCH: not a sound cache; no sounds are read", name,
                     SoundChunkTagText(magic).c_str());
        Close();
        return false;
    }
    const uint32_t size = FileGetSize(m_file);
    // The smaller of the header's total and the real size less the header wins: a total of 500 in
    // a 100-byte file leaves 92.
    m_fileLeft = total;
    if (size < 8) m_fileLeft = 0;
    else if (m_fileLeft > size - 8u) m_fileLeft = size - 8u;
    m_position = 8;
    m_chunkLeft = 0;
    m_chunkSize = 0;
    return true;
}

uint32_t CSoundCacheReader::NextChunk() {
    if (!m_file) return kChunkEOF;
    if (m_chunkLeft > 0) {
        // Without this cut, a chunk size beyond the end of the file would make m_fileLeft
        // underflow.
        const uint64_t skip = m_chunkLeft < m_fileLeft ? m_chunkLeft : m_fileLeft;
        if (skip > 0 && FileRead(nullptr, 1, static_cast<uint32_t>(skip), m_file) != skip) {
            m_fileLeft = 0;
        } else {
            m_fileLeft -= skip;
            m_position += skip;
        }
        m_chunkLeft = 0;
    }
    if (m_fileLeft < 8) return kChunkEOF;
    uint8_t header[8];
    if (FileRead(header, 1, 8, m_file) != 8) {
        m_fileLeft = 0;
        return kChunkEOF;
    }
    m_chunkOffset = m_position;
    m_position += 8;
    m_fileLeft -= 8;
    ByteReader fields(header, sizeof header);
    const uint32_t tag = fields.U32();
    m_chunkSize = fields.U32();
    // The size is taken as stored; Read and ReadRest compare it with m_fileLeft before they touch
    // the body.
    m_chunkLeft = m_chunkSize;
    return tag;
}

bool CSoundCacheReader::Read(void* destination, uint32_t bytes) {
    if (!m_file || bytes > m_chunkLeft || bytes > m_fileLeft) return false;
    if (FileRead(destination, 1, bytes, m_file) != bytes) {
        m_fileLeft = 0;
        m_chunkLeft = 0;
        return false;
    }
    m_chunkLeft -= bytes;
    m_fileLeft -= bytes;
    m_position += bytes;
    return true;
}

const std::vector<uint8_t>* CSoundCacheReader::ReadRest() {
    m_rest.clear();
    // A chunk that claims more than the file holds is refused before anything is allocated.
    if (!m_file || m_chunkLeft > m_fileLeft) return nullptr;
    // An empty chunk yields a pointer to an empty vector, so null still means failure.
    m_rest.resize(static_cast<size_t>(m_chunkLeft));
    if (!m_rest.empty() && !Read(m_rest.data(), static_cast<uint32_t>(m_rest.size()))) return nullptr;
    return &m_rest;
}

void CSoundCacheReader::Close() {
    if (m_file) FileClose(m_file);
    m_file = nullptr;
    m_fileLeft = 0;
    m_chunkLeft = 0;
    std::vector<uint8_t>().swap(m_rest);
}
