// Names solved for given hashes hash back to them under both name hashes and stay lower case.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "Core/Hash.h"
#include "tools/owhash/HashSolve.h"

namespace {

// Each solved name must carry the prefix in lower case and then only letters a to z. With no
// capitals left to fold, the case-sensitive and case-folding hashes have to agree on it.
TEST(HashSolve, SolvedNamesHashToTheIdUnderBothHashes) {
    const struct {
        uint32_t id;
        const char* prefix;
    } cases[] = {
        {0x258CD7B1u, ""}, {0x211A4472u, ""}, {0x0ED0C512u, ""}, {0x80264F34u, "HUD_"},
        {0x00000000u, ""}, {0xFFFFFFFFu, "x"}, {0x00000001u, "gauge."}, {0xFAB350F8u, "searchlight_"},
    };
    for (const auto& c : cases) {
        std::string name;
        ASSERT_TRUE(SolveNameHash(c.id, c.prefix, name)) << std::hex << c.id;
        EXPECT_EQ(CalcHash(name.c_str()), c.id) << name;
        EXPECT_EQ(CalcHashNoCase(name.c_str()), c.id) << name;
        std::string lowerPrefix = c.prefix;
        // std::tolower is undefined for negative values, hence the cast through unsigned char
        // first.
        for (char& ch : lowerPrefix) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(name.rfind(lowerPrefix, 0), 0u) << name;
        for (size_t i = lowerPrefix.size(); i < name.size(); ++i) {
            EXPECT_TRUE(name[i] >= 'a' && name[i] <= 'z') << name;
        }
    }
}

}  // namespace
