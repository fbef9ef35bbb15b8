// LevelA on its least world in the game's frame: the formation around the player's bomber stays
// in formation. Its planes have no flight of their own, so the script's bobbing speeds and the
// planes' own steering do not carry them off; only a bomber the script sends down leaves its place.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "LevelWorldSupport.h"
#include "objects/HLO.h"
#include "objects/HLOManager.h"

namespace levelaformationtest {

class LevelAFormationTest : public levelworld::LevelWorldTest {
protected:
    void SetUp() override {
        LevelWorldTest::SetUp();
        if (IsSkipped()) return;
        if (!CopyLevelFiles("LevelA")) GTEST_SKIP() << "LevelA's world or module is not built";
    }
};

TEST_F(LevelAFormationTest, TheFormationKeepsItsPlacesThroughTheFlight) {
    StartLevel("LevelA");
    if (HasFatalFailure()) return;
    // Bombers B, C and E and the further aircraft; bomber A and D go down in the story.
    const int32_t planes[] = {2, 4, 30, 92, 93, 94, 95, 96};
    RunFrames(2);
    std::map<int32_t, FVEC3> placed;
    for (const int32_t id : planes) {
        ASSERT_NE(g_pHLOManager->GetHLO(id), nullptr) << "plane " << id;
        placed[id] = Position(id);
    }
    // Past the opening, through the flight and the fires: twenty seconds of bobbing.
    RunFrames(600);
    for (const int32_t id : planes) {
        const FVEC3 at = Position(id);
        EXPECT_LT(std::hypot(at.x - placed[id].x, at.z - placed[id].z), 50.0f) << "plane " << id;
        EXPECT_LT(std::fabs(at.y - placed[id].y), 50.0f) << "plane " << id;
    }
}

}  // namespace levelaformationtest
