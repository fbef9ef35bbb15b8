/*
 * Computes two 32-bit hashes for names and bytes: a shift register fed bit by bit, and the PJW
 * hash, which can also run in slices. The slice functions share a PJWSliceState, so
 * CalcHashPJWSliceStart must come first and the bytes must stay alive until the last slice.
 */
#include "Core/Hash.h"

namespace {

// Only the ASCII capitals fold: names are compared in the C locale, whatever the user's locale.
uint8_t FoldCase(uint8_t c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c + ('a' - 'A')) : c;
}

uint32_t ShiftRegisterHash(const char* text, bool foldCase) {
    // Starting at 1 keeps the register from being stuck at zero. Null and empty texts both return
    // 1.
    uint32_t h = 1;
    if (!text) return h;
    for (const char* p = text; *p; ++p) {
        uint8_t c = static_cast<uint8_t>(*p);
        if (foldCase) c = FoldCase(c);
        for (int bit = 0; bit < 8; ++bit) {
            const uint32_t in = (c >> bit) & 1u;
            // Bits enter lowest first and mix with register bits 0, 1, 21 and 31. For 'a' the
            // first step is 1 ^ 1 = 0, so h goes from 1 to 2.
            const uint32_t feedback = in ^ (h & 1u) ^ ((h >> 1) & 1u) ^ ((h >> 21) & 1u) ^ (h >> 31);
            h = (h << 1) | feedback;
        }
    }
    return h;
}

uint32_t PJWStep(uint32_t h, uint8_t c) {
    h = (h << 4) + c;
    // Folds the top four bits back in and clears them, so the next shift loses nothing: 0x12345670
    // becomes 0x02345660.
    const uint32_t top = h & 0xF0000000u;
    if (top != 0) h = (h ^ (top >> 24)) & 0x0FFFFFFFu;
    return h;
}

}  // namespace

uint32_t CalcHash(const char* text) { return ShiftRegisterHash(text, false); }

uint32_t CalcHashNoCase(const char* text) { return ShiftRegisterHash(text, true); }

uint32_t GetNameHash(const char* text) { return CalcHash(text); }

uint32_t CalcHashPJW(const char* text) {
    uint32_t h = 0;
    if (!text) return h;
    for (const char* p = text; *p; ++p) h = PJWStep(h, FoldCase(static_cast<uint8_t>(*p)));
    return h;
}

// Unlike CalcHashPJW, this does not fold case, so texts with capitals can hash differently here.
uint32_t CalcHashPJWBuffer(const void* bytes, size_t length) {
    PJWSliceState state;
    CalcHashPJWSliceStart(state, bytes, length);
    CalcHashPJWSlice(state, length);
    return state.hash;
}

void CalcHashPJWSliceStart(PJWSliceState& state, const void* bytes, size_t length) {
    state.hash = 0;
    state.next = static_cast<const uint8_t*>(bytes);
    // A null buffer has nothing to hash, whatever length it claims.
    state.length = bytes ? length : 0;
    state.left = state.length;
}

float CalcHashPJWSlice(PJWSliceState& state, size_t sliceBytes) {
    // The last slice is cut to what is left. After 250 of 1000 bytes the function returns 0.75,
    // and 0 means finished.
    size_t count = sliceBytes < state.left ? sliceBytes : state.left;
    uint32_t h = state.hash;
    const uint8_t* p = state.next;
    for (size_t i = 0; i < count; ++i) h = PJWStep(h, p[i]);
    state.hash = h;
    state.next = p ? p + count : p;
    state.left -= count;
    if (state.length == 0) return 0.0f;
    return static_cast<float>(static_cast<double>(state.left) / static_cast<double>(state.length));
}
