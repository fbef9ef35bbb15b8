/*
 * Builds a lower-case name with a wanted hash by solving for the bits of its suffix. SolveNameHash
 * lowers the prefix and tries suffix lengths from short to long; for each, TryLength measures how
 * every unknown bit changes the hash, solves the equations and walks through the free bits until
 * the suffix is all letters. The method rests on CalcHashNoCase being affine in those bits. If
 * that hash changed, the search could fail, but no wrong name would come out, because the hash of
 * the result is computed again at the end.
 */
#include "tools/owhash/HashSolve.h"

#include <bitset>
#include <vector>

#include "Core/Hash.h"

namespace hash_solve {

// Each suffix character is 0x60 | x with x in 1..26 ('a' to 'z'); its five low bits are the
// unknowns.
constexpr int kBitsPerChar = 5;
// Sets the width of Row: 16 characters of 5 bits give the unknowns columns 0 to 79 and the
// right-hand side column 80.
constexpr int kMaxChars = 16;
constexpr int kMaxUnknowns = kBitsPerChar * kMaxChars;
using Row = std::bitset<kMaxUnknowns + 1>;   // the unknowns, then the right-hand side
constexpr int kRhs = kMaxUnknowns;
constexpr uint32_t kMaxTries = 1u << 16;

uint32_t HashOf(const std::string& text) { return CalcHashNoCase(text.c_str()); }

bool TryLength(uint32_t id, const std::string& prefix, int length, std::string& name) {
    const int unknowns = kBitsPerChar * length;
    std::string text = prefix + std::string(static_cast<size_t>(length), '\x60');
    // All unknown bits are zero in this text, so base is the constant part of the affine hash.
    const uint32_t base = HashOf(text);
    // The response of the hash to each unknown bit.
    std::vector<uint32_t> response(static_cast<size_t>(unknowns));
    for (int v = 0; v < unknowns; ++v) {
        std::string probe = text;
        // Sets one bit alone: v = 7 is bit 2 of character 1, which becomes 0x64. The xor with base
        // leaves what that bit contributes.
        probe[prefix.size() + static_cast<size_t>(v / kBitsPerChar)] = static_cast<char>(0x60 | (1 << (v % kBitsPerChar)));
        response[static_cast<size_t>(v)] = HashOf(probe) ^ base;
    }
    // One equation per hash bit.
    std::vector<Row> rows(32);
    const uint32_t wanted = id ^ base;
    for (int bit = 0; bit < 32; ++bit) {
        for (int v = 0; v < unknowns; ++v) rows[static_cast<size_t>(bit)][static_cast<size_t>(v)] = (response[static_cast<size_t>(v)] >> bit) & 1u;
        rows[static_cast<size_t>(bit)][kRhs] = (wanted >> bit) & 1u;
    }
    // Gauss-Jordan elimination.
    std::vector<int> pivotOf(static_cast<size_t>(unknowns), -1);
    int rank = 0;
    for (int v = 0; v < unknowns && rank < 32; ++v) {
        int found = -1;
        for (int r = rank; r < 32; ++r) {
            if (rows[static_cast<size_t>(r)][static_cast<size_t>(v)]) { found = r; break; }
        }
        if (found < 0) continue;
        std::swap(rows[static_cast<size_t>(rank)], rows[static_cast<size_t>(found)]);
        // Clearing the column above the pivot as well as below leaves a pivot unknown in its own
        // row alone, so its value follows from the free unknowns.
        for (int r = 0; r < 32; ++r) {
            if (r != rank && rows[static_cast<size_t>(r)][static_cast<size_t>(v)]) rows[static_cast<size_t>(r)] ^= rows[static_cast<size_t>(rank)];
        }
        pivotOf[static_cast<size_t>(v)] = rank++;
    }
    // These rows have no unknowns left, so a right-hand side of 1 would read 0 = 1.
    for (int r = rank; r < 32; ++r) {
        if (rows[static_cast<size_t>(r)][kRhs]) return false;   // no solution at this length
    }
    std::vector<int> freeVars;
    for (int v = 0; v < unknowns; ++v) {
        if (pivotOf[static_cast<size_t>(v)] < 0) freeVars.push_back(v);
    }
    const uint32_t tries = freeVars.size() >= 16 ? kMaxTries : (1u << freeVars.size());
    for (uint32_t choice = 0; choice < tries; ++choice) {
        Row x;
        // As choice stays below 65536, the first 16 free bits vary and the rest stay zero. The
        // bound of 32 keeps the shift within the width of choice.
        for (size_t f = 0; f < freeVars.size() && f < 32; ++f) x[static_cast<size_t>(freeVars[f])] = (choice >> f) & 1u;
        for (int v = 0; v < unknowns; ++v) {
            const int r = pivotOf[static_cast<size_t>(v)];
            if (r < 0) continue;
            bool value = rows[static_cast<size_t>(r)][kRhs];
            for (int f : freeVars) value ^= rows[static_cast<size_t>(r)][static_cast<size_t>(f)] && x[static_cast<size_t>(f)];
            x[static_cast<size_t>(v)] = value;
        }
        bool letters = true;
        for (int c = 0; c < length && letters; ++c) {
            int bits = 0;
            for (int b = 0; b < kBitsPerChar; ++b) bits |= x[static_cast<size_t>(c * kBitsPerChar + b)] << b;
            // A value of 0 would leave the character 0x60, and 27 to 31 lie past 'z'. The loop
            // stops there with the text half updated, which does no harm because its hash is then
            // not taken.
            letters = bits >= 1 && bits <= 26;
            text[prefix.size() + static_cast<size_t>(c)] = static_cast<char>(0x60 | bits);
        }
        if (letters && HashOf(text) == id) {
            name = text;
            return true;
        }
    }
    return false;
}

}  // namespace hash_solve

bool SolveNameHash(uint32_t id, const std::string& prefix, std::string& name) {
    std::string lower = prefix;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    // Seven letters give 35 unknowns for 32 equations; six would give 30, too few to reach every
    // hash.
    for (int length = 7; length <= hash_solve::kMaxChars; ++length) {
        if (hash_solve::TryLength(id, lower, length, name)) return true;
    }
    return false;
}
