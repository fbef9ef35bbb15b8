/*
 * Helpers the layout loaders share: length-prefixed strings are read from a byte reader into fixed
 * buffers, paths are reduced to bare names, and numbers are forced into a range. A string that is
 * cut to fit is still consumed whole, so the next field starts at the right byte.
 */
#include "shell/gui/GUILoadContext.h"

#include <cmath>
#include <cstring>

#include "Core/ByteStream.h"

bool GUIReadString(ByteReader& reader, char* out, size_t outSize) {
    if (outSize) out[0] = 0;
    const uint32_t length = reader.U32();
    if (reader.Failed() || length > reader.Remaining()) {
        reader.Skip(reader.Remaining() + 1);  // marks the reader failed
        return false;
    }
    const uint8_t* bytes = reader.Data() + reader.Position();
    if (outSize) {
        // With outSize 4 and a length of 10, three bytes are kept and out[3] ends them, while the
        // reader moves on by 10.
        const size_t kept = length < outSize - 1 ? length : outSize - 1;
        if (kept) std::memcpy(out, bytes, kept);
        out[kept] = 0;
    }
    reader.Skip(length);
    return true;
}

bool GUISkipString(ByteReader& reader) { return GUIReadString(reader, nullptr, 0); }

const char* GUIStripFolder(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '\\' || *p == '/') name = p + 1;
    }
    return name;
}

void GUICopyText(char* out, size_t outSize, const char* text) {
    if (!outSize) return;
    size_t n = 0;
    while (text && text[n] && n + 1 < outSize) {
        out[n] = text[n];
        ++n;
    }
    out[n] = 0;
}

void GUIBaseName(const char* path, char* out, size_t outSize) {
    GUICopyText(out, outSize, GUIStripFolder(path));
    char* dot = std::strrchr(out, '.');
    if (dot) *dot = 0;
}

float GUIClampFloat(float value, float fallback, float limit) {
    // NaN compares false with both limits, so it has to be caught before them.
    if (!std::isfinite(value)) return fallback;
    if (value > limit) return limit;
    if (value < -limit) return -limit;
    return value;
}

int32_t GUIClampInt(int32_t value, int32_t low, int32_t high) {
    return value < low ? low : (value > high ? high : value);
}
