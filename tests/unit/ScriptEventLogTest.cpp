// The event log's script lines: the rows that tell a level's story are written with their
// arguments named by kind and their answers; a row handed an id that names nothing of its kind
// writes one missing line per run; an answer row writes only a changed answer; per-frame queries
// write nothing, and the levels' "none" ids no missing line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Core/EventLog.h"
#include "OsTestSupport.h"
#include "objects/HLO.h"
#include "objects/HLODef.h"
#include "objects/HLOManager.h"
#include "player/script/LevelModule.h"
#include "player/script/ScriptEventLog.h"

namespace {

std::vector<std::string> LinesOfKinds(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (line.find(" script ") != std::string::npos || line.find(" missing ") != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

class KnownObject : public CHLO {
public:
    explicit KnownObject(int32_t id) : CHLO(HLOT_FEATURE, 0, id) { Flags |= HLOF_ACTIVE; }
};
CHLO* MakeKnownObject(_HLODEF* def) { return new KnownObject(def->ID); }

TEST(ScriptEventLogTest, StoryRowsWriteScriptLinesAndUnknownIdsOneMissingLine) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("ostwick-script-log-" + std::to_string(getpid()) + ".txt")).string();
    // One object of the level, identifier 7.
    CHLOManager manager(kHLOPlayers, kHLOTypes);
    CHLOManager* const saved = g_pHLOManager;
    g_pHLOManager = &manager;
    manager.SetFactory(&MakeKnownObject);
    _HLODEF* known = manager.TakeRecord();
    known->ID = 7;
    manager.CreateHLO(*known);
    manager.GiveRecord(known);
    {
        ostest::ScopedEnv log("OSTWICK_EVENT_LOG", path);
        EventLogReset();
        ResetMissingIdReports();
        GameFuncs& game = *GetGameFuncs();
        game.SoundPlayMusic(nullptr, 23, 1);
        game.PlayerInRegion(4);
        // A switch row writes its line only when it switches the object: 7 starts switched on.
        game.HLOActivate(7);
        game.HLOActivate(9);
        game.HLODeactivate(7);
        game.HLODeactivate(7);
        game.UnitSayDefault(9, 808, nullptr, 600.0f);
        game.HLOActivate(9);
        game.HLOActivate(-1);
        game.HLOActivate(7);
        // A text item's index names no object of the level.
        game.TextSetLocalised(0x0DE70008u, 0);
        game.TextSetPosition(0, 0.05f, 0.82f, 0.0f);
        // An answer row: the first answer is written, the same answer again is not.
        game.GruntIsEngaged(7);
        game.GruntIsEngaged(7);
        game.MissionEnd(2, 0);
        EventLogReset();
    }
    EventLogReset();
    manager.PurgeHLOs();
    g_pHLOManager = saved;
    const std::vector<std::string> lines = LinesOfKinds(path);
    std::filesystem::remove(path);
    const std::vector<std::string> expected = {
        "0 script SoundPlayMusic (null, sound 23, 1) -> 0",
        "0 missing HLOActivate object 9",
        "0 script HLODeactivate (object 7) -> -",
        "0 missing UnitSayDefault unit 9",
        "0 script UnitSayDefault (unit 9, sound 808, null, 600) -> -",
        "0 script HLOActivate (object 7) -> -",
        "0 script GruntIsEngaged (unit 7) -> 0",
        "0 script MissionEnd (2, 0) -> -",
    };
    EXPECT_EQ(lines, expected);
}

TEST(ScriptEventLogTest, StoryRowsAndIdKindsAsListed) {
    for (const int32_t row : {54, 135, 136, 138, 147, 619, 621, 656, 60, 61, 70, 71, 63, 66, 209, 213, 214, 222, 223, 224, 225,
                              240, 243, 283, 284, 286, 293, 298, 437, 519, 559}) {
        EXPECT_TRUE(IsStoryRow(row)) << row;
    }
    for (const int32_t row : {318, 543, 95, 134, 349}) EXPECT_FALSE(IsStoryRow(row)) << row;
    // Nothing of the game can tell yet whether a seat or a light exists: never reported.
    EXPECT_EQ(ScriptIdKnown(RAK_SEAT, 3), -1);
    EXPECT_EQ(ScriptIdKnown(RAK_LIGHT, 3), -1);
}

}  // namespace
