// Name hashes. The game identifies catalogue entries, GUI screens and controls, save chunks,
// routes, objectives, conversations, messages and script names by a 32-bit hash of the name, so
// these values are part of the data and save formats and must never change.
#pragma once

#include <cstddef>
#include <cstdint>

// The case-sensitive name hash: a 32-bit shift register fed with every bit of the text, lowest
// bit of each byte first. An empty (or null) text gives 1.
uint32_t CalcHash(const char* text);
// The same hash with 'A'-'Z' folded to 'a'-'z' first; other bytes are taken as they are.
uint32_t CalcHashNoCase(const char* text);
// The names under which the region and script code reach the two hashes above.
uint32_t GetNameHash(const char* text);

// The 28-bit ELF-style hash of the GUI's name table, with 'A'-'Z' folded to 'a'-'z'.
uint32_t CalcHashPJW(const char* text);
// The same ELF-style hash over raw bytes, without case folding (sound names).
uint32_t CalcHashPJWBuffer(const void* bytes, size_t length);

// Hashing a large buffer a slice at a time, so that the work can be spread over several frames.
// Start once, then call CalcHashPJWSlice until it returns 0; the hash is then in `hash`.
struct PJWSliceState {
    uint32_t hash = 0;
    const uint8_t* next = nullptr;
    size_t left = 0;
    size_t length = 0;
};
void CalcHashPJWSliceStart(PJWSliceState& state, const void* bytes, size_t length);
// Hashes at most sliceBytes more bytes and returns the fraction of the buffer still unhashed
// (1 before the first byte, 0 when done).
float CalcHashPJWSlice(PJWSliceState& state, size_t sliceBytes);
