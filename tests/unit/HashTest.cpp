/*
 * Checks the production name hashes against two slow, plainly written references and a set of
 * fixed values. One reference steps a 32-cell shift register bit by bit; the other folds the top
 * nibble back in byte by byte. Varied names go through both and must match the fast functions,
 * with case folding on or off as each function does it. The remaining tests cover folding limits,
 * buffers given by length, and hashing in slices, where one state carries the running hash from
 * call to call.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "Core/Hash.h"

namespace {

// Reference of the name hash, kept as an explicit register of 32 bit cells: each input bit is
// XORed with the taps at bits 0, 1, 21 and 31 and shifted in at the bottom.
uint32_t ReferenceHash(const std::string& text, bool foldCase) {
    std::array<int, 32> cell{};
    // The register starts at 1, not 0, which is why an empty text hashes to 1.
    cell[0] = 1;
    for (unsigned char c : text) {
        if (foldCase && c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
        // Bits go in lowest first; "a" (0x61) enters as 1,0,0,0,0,1,1,0 and leaves 0x168.
        for (int bit = 0; bit < 8; ++bit) {
            const int in = (c & (1 << bit)) ? 1 : 0;
            // Taken before the shift, since the taps must read the old cells.
            const int fresh = in ^ cell[0] ^ cell[1] ^ cell[21] ^ cell[31];
            // Runs from the top down so that each cell takes its neighbour's old value.
            for (int i = 31; i > 0; --i) cell[i] = cell[i - 1];
            cell[0] = fresh;
        }
    }
    uint32_t h = 0;
    for (int i = 0; i < 32; ++i) h |= static_cast<uint32_t>(cell[i]) << i;
    return h;
}

// Reference of the ELF-style hash in its classic form: clear the top nibble after folding it in.
uint32_t ReferencePJW(const std::string& bytes, bool foldCase) {
    uint32_t h = 0;
    // Bytes are read unsigned; a sign-extended 0xE9 would add 0xFFFFFFE9 to the hash.
    for (unsigned char c : bytes) {
        if (foldCase && c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
        // The hash is below 2^28 here, so the shift loses no bits. "abc" goes 0x61, 0x672, 0x6783.
        h = (h << 4) + c;
        const uint32_t g = h & 0xF0000000u;
        if (g) {
            h ^= g >> 24;
            h &= ~g;
        }
    }
    return h;
}

TEST(Hash, WorkedValues) {
    EXPECT_EQ(CalcHash("abc"), 0x016868B4u);
    EXPECT_EQ(CalcHash("ABC"), 0x016EB504u);
    EXPECT_EQ(CalcHashNoCase("abc"), 0x016868B4u);
    EXPECT_EQ(CalcHashNoCase("ABC"), 0x016868B4u);
    EXPECT_EQ(CalcHashNoCase("PAUSE"), 0x0556F2D1u);
    EXPECT_EQ(CalcHash("pause"), 0x0556F2D1u);
    EXPECT_EQ(CalcHash("a"), 0x00000168u);
    EXPECT_EQ(CalcHash(""), 1u);
    EXPECT_EQ(CalcHashNoCase(""), 1u);
    // A null name counts as an empty one.
    EXPECT_EQ(CalcHash(nullptr), 1u);
    EXPECT_EQ(CalcHashPJW("abc"), 0x00006783u);
    // CalcHashPJW folds case by itself, so capitals give the same value as "abc".
    EXPECT_EQ(CalcHashPJW("ABC"), 0x00006783u);
    EXPECT_EQ(CalcHashPJW(""), 0u);
}

TEST(Hash, MatchesReferenceOverVariedNames) {
    const std::string names[] = {
        "Pause", "PAUSE", "pause", "MainMenu", "Data\\EMovies\\a.txt", "Level03_MissionComplete",
        "Train_Crash", "<Current_Player_Hlo>", "0123456789", "x",
        "a rather longer name that runs the register through many full turns of its 32 cells",
        "\xE9t\xE9 \xC9T\xC9", "\x7F\x80\xFF", "MiXeD_CaSe@[`{",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CalcHash(name.c_str()), ReferenceHash(name, false));
        EXPECT_EQ(CalcHashNoCase(name.c_str()), ReferenceHash(name, true));
        EXPECT_EQ(GetNameHash(name.c_str()), CalcHash(name.c_str()));
        EXPECT_EQ(CalcHashPJW(name.c_str()), ReferencePJW(name, true));
        EXPECT_EQ(CalcHashPJW(name.c_str()) & 0xF0000000u, 0u);
        EXPECT_EQ(CalcHashPJWBuffer(name.data(), name.size()), ReferencePJW(name, false));
    }
}

TEST(Hash, CaseFoldingTouchesOnlyAsciiCapitals) {
    EXPECT_EQ(CalcHashNoCase("Pause"), CalcHashNoCase("pause"));
    EXPECT_EQ(CalcHashNoCase("PAUSE"), CalcHashNoCase("pause"));
    // Latin-1 capitals and the characters next to 'A' and 'Z' are left alone.
    EXPECT_NE(CalcHashNoCase("\xC9"), CalcHashNoCase("\xE9"));
    // These pairs differ by 0x20, just as 'A' and 'a' do, so a folding range one character too
    // wide would make them equal.
    EXPECT_NE(CalcHashNoCase("@"), CalcHashNoCase("`"));
    EXPECT_NE(CalcHashNoCase("["), CalcHashNoCase("{"));
    EXPECT_NE(CalcHash("Pause"), CalcHash("pause"));
    // The buffer form does not fold.
    EXPECT_NE(CalcHashPJWBuffer("ABC", 3), CalcHashPJW("ABC"));
    EXPECT_EQ(CalcHashPJWBuffer("abc", 3), 0x00006783u);
}

TEST(Hash, PJWBufferHashesEmbeddedZerosAndOnlyTheGivenLength) {
    const char bytes[] = {'a', 0, 'b', 'c', 'd'};
    // The string is built with an explicit length, because a plain C string would end at the zero
    // byte.
    EXPECT_EQ(CalcHashPJWBuffer(bytes, 4), ReferencePJW(std::string(bytes, 4), false));
    EXPECT_NE(CalcHashPJWBuffer(bytes, 4), CalcHashPJWBuffer(bytes, 5));
    EXPECT_EQ(CalcHashPJWBuffer(bytes, 0), 0u);
    // Null gives 0 whatever length is passed with it.
    EXPECT_EQ(CalcHashPJWBuffer(nullptr, 100), 0u);
}

TEST(Hash, PJWSlicesGiveTheWholeHashAndReportWhatIsLeft) {
    const std::string data = "0123456789";
    PJWSliceState state;
    CalcHashPJWSliceStart(state, data.data(), data.size());
    // The result is the fraction still to hash: 3 of 10 bytes done leaves 0.7.
    EXPECT_FLOAT_EQ(CalcHashPJWSlice(state, 3), 0.7f);
    EXPECT_FLOAT_EQ(CalcHashPJWSlice(state, 3), 0.4f);
    EXPECT_FLOAT_EQ(CalcHashPJWSlice(state, 0), 0.4f);
    EXPECT_FLOAT_EQ(CalcHashPJWSlice(state, 3), 0.1f);
    // Only one byte is left, so a slice larger than the rest stops at the end; the next call
    // changes nothing.
    EXPECT_FLOAT_EQ(CalcHashPJWSlice(state, 3), 0.0f);
    EXPECT_FLOAT_EQ(CalcHashPJWSlice(state, 3), 0.0f);
    EXPECT_EQ(state.hash, CalcHashPJWBuffer(data.data(), data.size()));

    // Restarting on the used state must clear the old hash, and a length of 0 must report 0 rather
    // than divide by it.
    CalcHashPJWSliceStart(state, data.data(), 0);
    EXPECT_FLOAT_EQ(CalcHashPJWSlice(state, 5), 0.0f);
    EXPECT_EQ(state.hash, 0u);
}

}  // namespace
