// The stage walk over the built-in table: where each flow operation lands, group starts, the
// next-level and display-name queries, the screens-only walk, level numbers and the timed-run
// stage timer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Core/Hash.h"
#include "GameStateTestSupport.h"
#include "shell/InterfaceMode.h"
#include "shell/Mission.h"
#include "shell/Shell.h"
#include "shell/StageSequencer.h"

namespace {

// Drives CStageSequencer over a table held by the fixture and checks the row, request and timer
// state that its calls leave behind. Rows are given by index, and -1 stands for no stage. The
// sequencer also depends on state outside itself, namely the interface mode, the current mission
// and the clocks, so the fixture or the test prepares these first. The closing test takes the
// global table and sequencer through initGameState instead.
class StageSequencerTest : public testing::Test {
protected:
    // The interface mode and the hidden flag are globals that outlive a test, so values left by an
    // earlier one are cleared here.
    StageSequencerTest() {
        ResetStageTable(table_);
        g_interfaceMode = 0;
        g_guiHidden = 0;
    }

    int RowOf(const char* name) const {
        for (int i = 0; i < kStageTableRows - 1; ++i) {
            if (std::string(table_[i].name) == name) return i;
        }
        return -1;
    }
    // Signed because the sequencer's hash queries are compared as signed values, with -1 for no
    // match.
    static int32_t HashOf(const char* name) { return static_cast<int32_t>(CalcHashNoCase(name)); }

    StageRecord table_[kStageTableRows];
    gamestate::TestClocks clocks_;
};

TEST_F(StageSequencerTest, EdgeCasesOfTheWalk) {
    using Seq = CStageSequencer;
    struct Case {
        const char* name;
        std::function<void(Seq&)> act;
        std::function<void(Seq&)> check;
    };
    // The row is captured by value because the returned check runs after landsOn has returned.
    const auto landsOn = [](int32_t row) {
        return [row](Seq& s) { EXPECT_EQ(s.GetCurrentIndex(), row); };
    };
    const std::vector<Case> cases = {
        {"construction", [](Seq&) {},
         [](Seq& s) {
             EXPECT_EQ(s.GetCurrentIndex(), -1);
             EXPECT_EQ(s.RowCount(), 56);
             EXPECT_EQ(s.GetCurrentType(), STAGE_END);
             EXPECT_STREQ(s.GetStageName(), "");
             // The timer state is 2 before a timer is started, 1 while it runs and 0 once the time
             // is used up.
             EXPECT_EQ(s.GetTimerState(), 2);
         }},
        {"SetStage 0: the language rows are not available", [](Seq& s) { s.SetStage(0); }, landsOn(2)},
        {"SetStage 1", [](Seq& s) { s.SetStage(1); }, landsOn(2)},
        {"SetStage 5 from no stage skips the idle row", [](Seq& s) { s.SetStage(5); }, landsOn(6)},
        {"SetStage 5 from a screen skips the idle row", [](Seq& s) { s.SetStage(2); s.SetStage(5); }, landsOn(6)},
        {"SetStage 5 from the front end", [](Seq& s) { s.SetStage(4); s.SetStage(5); },
         [](Seq& s) {
             // Row 5 can be entered from the front end, row 4, whereas the two cases above, from
             // no stage and from row 2, end on row 6.
             EXPECT_EQ(s.GetCurrentIndex(), 5);
             EXPECT_STREQ(s.GetStageName(), "Logo1");
             EXPECT_EQ(s.IsMultiPartActive(), 1);
         }},
        {"an index below 0 moves on", [](Seq& s) { s.SetStage(-7); }, landsOn(2)},
        {"an index past the end goes to the front end", [](Seq& s) { s.SetStage(99); }, landsOn(4)},
        {"NextStage after LevelA", [](Seq& s) { s.SetStage(10); s.NextStage(); }, landsOn(11)},
        {"NextStage after the dedication", [](Seq& s) { s.SetStage(55); s.NextStage(); }, landsOn(4)},
        {"NextStage on the front end", [](Seq& s) { s.SetStage(4); s.NextStage(); }, landsOn(4)},
        {"NextStage through a multi-part stage counts parts",
         [](Seq& s) { s.SetStage(3); s.NextStage(); s.NextStage(); },
         [](Seq& s) {
             // The row stays 3 while its parts go by: SetStage opens the first part and the two
             // NextStage calls lead to the third, whose name GetStageName returns.
             EXPECT_EQ(s.GetCurrentIndex(), 3);
             EXPECT_STREQ(s.GetStageName(), "Logo3");
             EXPECT_EQ(s.GetRequest(), SR_RESTART);
         }},
        {"Level01 to its group start", [](Seq& s) { s.FindStageByName("Level01.dll", true); }, landsOn(12)},
        {"Level13 to its group start", [](Seq& s) { s.FindStageByName("Level13.dll", true); }, landsOn(34)},
        {"a name in other case, not to the group start", [](Seq& s) { s.FindStageByName("level01.DLL", false); },
         landsOn(13)},
        {"an unknown name clears the stage", [](Seq& s) { s.SetStage(10); EXPECT_FALSE(s.FindStageByName("X.dll", false)); },
         landsOn(-1)},
        {"an unknown hash leaves the stage", [](Seq& s) { s.SetStage(10); EXPECT_FALSE(s.FindStageByHash(7, false)); },
         landsOn(10)},
        {"a language row named outright becomes available", [](Seq& s) { s.FindStageByName("Tonguepick.dll", false); },
         landsOn(0)},
        {"next level after Level01",
         [](Seq&) {},
         [](Seq& s) {
             EXPECT_EQ(s.GetNextLevelHash(CalcHashNoCase("Level01.dll")), HashOf("Level02.dll"));
             // Rows between levels are passed over: LevelA.dll is row 10 and Level01.dll row 13.
             // The last level, the dedication and an unknown name have no next level and give -1.
             EXPECT_EQ(s.GetNextLevelHash(CalcHashNoCase("LevelA.dll")), HashOf("Level01.dll"));
             EXPECT_EQ(s.GetNextLevelHash(CalcHashNoCase("Level21.dll")), HashOf("Level22.dll"));
             EXPECT_EQ(s.GetNextLevelHash(CalcHashNoCase("Level22.dll")), -1);
             EXPECT_EQ(s.GetNextLevelHash(CalcHashNoCase("Dedication")), -1);
             EXPECT_EQ(s.GetNextLevelHash(CalcHashNoCase("Nowhere")), -1);
         }},
        {"display names on the last level", [](Seq& s) { s.FindStageByName("Level22.dll", false); },
         [](Seq& s) {
             EXPECT_EQ(s.GetDisplayNameId(0xFFFFFFFFu), 0xD4196827u);
             EXPECT_EQ(s.GetDisplayNameId(CalcHashNoCase("Level02.dll")), 0x3B8E8A9Bu);
             EXPECT_EQ(s.GetDisplayNameId(CalcHashNoCase("FMV02")), 0u);
             // FMV07 is the stage right after Level22.dll, as the next-stage hash below shows, and
             // Tonguepick.dll is row 0, so the two checks take a row from either side of the last
             // level.
             EXPECT_TRUE(s.IsAfterLastLevel(CalcHashNoCase("FMV07")));
             EXPECT_FALSE(s.IsAfterLastLevel(CalcHashNoCase("Tonguepick.dll")));
             EXPECT_EQ(s.GetNextStageHash(), HashOf("FMV07"));
         }},
        {"level numbers",
         [](Seq&) {},
         [](Seq& s) {
             // Row 12, the group start of Level01.dll at row 13, already carries that level's
             // number. Numbers count levels from 0 and do not follow the digits in the names: the
             // highest here is 17, although the last level is Level22.dll.
             const std::vector<std::pair<int32_t, int16_t>> rows = {{2, 0}, {9, 0}, {10, 0}, {12, 1}, {13, 1}, {53, 17}};
             for (const auto& [row, number] : rows) {
                 s.SetStage(row);
                 EXPECT_EQ(s.GetLevelNumber(), number) << "row " << row;
             }
         }},
        {"screens-only walk",
         [](Seq& s) { s.PlayScreensOnly(); },
         [](Seq& s) {
             std::vector<int32_t> walked;
             // The bound of 60 exceeds the 56 rows, so a walk that never ends fails the comparison
             // below and does not hang the run.
             for (int guard = 0; guard < 60 && s.IsScreensOnly(); ++guard) {
                 walked.push_back(s.GetCurrentIndex());
                 s.NextStage();
             }
             const std::vector<int32_t> expected = {2,  7,  8,  9,  11, 12, 14, 16, 18, 19, 21, 22, 24, 26, 27, 28,
                                                    30, 31, 33, 34, 35, 37, 39, 41, 43, 45, 46, 48, 50, 52, 54};
             EXPECT_EQ(walked, expected);
             // After row 54 the walk returns to the front end and switches itself off.
             EXPECT_EQ(s.GetCurrentIndex(), 4);
             EXPECT_EQ(s.IsScreensOnly(), 0);
         }},
        {"stage timer of a 125-second level",
         [](Seq& s) { s.SetStage(10); s.ResetStageTimer(); },
         [this](Seq& s) {
             EXPECT_EQ(s.GetTimerState(), 1);
             EXPECT_EQ(s.GetTimerMinutes(), 2u);
             EXPECT_EQ(s.GetTimerSeconds(), 5u);
             clocks_.Step(100);
             s.UpdateStageTimer();  // takes the time only
             // Counting starts at the update above, so the first 100 ms are not charged and 125 -
             // 60 = 65 seconds remain.
             clocks_.Step(60000);
             s.UpdateStageTimer();
             EXPECT_EQ(s.GetTimerRemaining(), 65u);
             // Paused time is not counted: the first update after the pause only takes the time.
             s.SetTimerPaused(1);
             s.UpdateStageTimer();
             clocks_.Step(30000);
             s.SetTimerPaused(0);
             s.UpdateStageTimer();
             EXPECT_EQ(s.GetTimerRemaining(), 65u);
             // These 65 seconds bring the total to exactly 125, which leaves 0 but keeps the timer
             // in state 1. One more second ends it, and the time used stays at 125, not 126.
             clocks_.Step(65000);
             s.UpdateStageTimer();
             EXPECT_EQ(s.GetTimerState(), 1);
             EXPECT_EQ(s.GetTimerRemaining(), 0u);
             clocks_.Step(1000);
             s.UpdateStageTimer();
             EXPECT_EQ(s.GetTimerState(), 0);
             EXPECT_EQ(s.GetTimeUsed(), 125u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh table and sequencer for each case keep a language row made available by one case
        // from changing where the next one lands.
        ResetStageTable(table_);
        CStageSequencer sequencer(table_);
        c.act(sequencer);
        c.check(sequencer);
    }
}

TEST_F(StageSequencerTest, TimerStandsStillWhileTheMissionHasAnOutcome) {
    CMission mission;
    CMission* saved = g_pMission;
    // The mission is a local object, so the old pointer must be put back before the test returns.
    // The checks use EXPECT, which carries on after a failure and so reaches that line.
    g_pMission = &mission;
    CStageSequencer s(table_);
    s.SetStage(10);
    s.ResetStageTimer();
    clocks_.Step(100);
    s.UpdateStageTimer();
    mission.SetOutcome(MO_FAILED, 1);
    // 130 seconds would use up the stage's 125 if they counted; with an outcome set, the elapsed
    // time stays 0.
    clocks_.Step(130000);
    s.UpdateStageTimer();
    EXPECT_EQ(s.GetTimerState(), 1);
    EXPECT_EQ(s.GetTimerElapsedMs(), 0u);
    g_pMission = saved;
}

TEST_F(StageSequencerTest, InterfaceModeFollowsTheStageUnlessTheGuiIsHidden) {
    CStageSequencer s(table_);
    s.SetStage(4);
    EXPECT_EQ(g_interfaceMode, IM_FRONTEND);
    s.SetStage(10);
    EXPECT_EQ(g_interfaceMode, IM_PLAY);
    // With this flag set, SetStage leaves the mode alone, so the front end keeps the IM_PLAY of
    // the level before.
    g_guiHidden = 1;
    s.SetStage(4);
    EXPECT_EQ(g_interfaceMode, IM_PLAY);
    g_guiHidden = 0;
}

TEST_F(StageSequencerTest, RestartOfTheSameLevelMarksTheMission) {
    CMission mission;
    CMission* saved = g_pMission;
    g_pMission = &mission;
    CStageSequencer s(table_);
    s.SetStage(13);
    // Cleared so that the SR_RESTART checked below can come only from RestartStage.
    s.SetRequest(SR_NONE);
    s.RestartStage(false);
    EXPECT_EQ(s.GetCurrentIndex(), 13);
    EXPECT_EQ(mission.levelRestarted, 1);
    EXPECT_EQ(s.GetRequest(), SR_RESTART);
    mission.levelRestarted = 0;
    // Row 12 is a screen and not a level, so restarting it leaves the mission unmarked.
    s.SetStage(12);
    s.RestartStage(false);
    EXPECT_EQ(mission.levelRestarted, 0);
    g_pMission = saved;
}

TEST_F(StageSequencerTest, ATableWithNothingPlayableEndsTheSearch) {
    // The last array entry is left as it is. With the front end closed too, the walk has no row to
    // fall back on and must stop with -1.
    for (int i = 0; i < kStageTableRows - 1; ++i) table_[i].availability = 0;
    CStageSequencer s(table_);
    s.SetStage(3);
    EXPECT_EQ(s.GetCurrentIndex(), -1);
    s.NextStage();
    EXPECT_EQ(s.GetCurrentIndex(), -1);
    EXPECT_EQ(s.GetNextStageHash(), -1);
}

TEST_F(StageSequencerTest, AvailableListsCountOnlyEnterableRows) {
    CStageSequencer s(table_);
    EXPECT_EQ(s.CountAvailableLevels(), 18);
    EXPECT_EQ(s.CountAvailableScreens(), 31);
    EXPECT_STREQ(s.GetAvailableLevel(0)->name, "LevelA.dll");
    EXPECT_STREQ(s.GetAvailableLevel(17)->name, "Level22.dll");
    EXPECT_EQ(s.GetAvailableLevel(18), nullptr);
    EXPECT_STREQ(s.GetAvailableEntry(0)->name, "Legal");
    // Entries take screens and levels together in table order: rows 2, 7, 8 and 9 are entries 0 to
    // 3, so LevelA.dll at row 10 is entry 4.
    EXPECT_STREQ(s.GetAvailableEntry(4)->name, "LevelA.dll");
    // Row 13 is Level01.dll. The count drops without a new sequencer, so availability is read from
    // the caller's table and not from a copy made at construction.
    table_[13].availability = 0;
    EXPECT_EQ(s.CountAvailableLevels(), 17);
}

TEST_F(StageSequencerTest, IdleSequenceStartsFromTheFrontEndAndReturnsOnInput) {
    CStageSequencer s(table_);
    s.SetStage(4);
    clocks_.Step(300);
    s.StartAttract();
    EXPECT_EQ(s.GetCurrentIndex(), 5);
    EXPECT_EQ(s.IsAttractActive(), 1);
    EXPECT_EQ(s.GetAttractStart(), clocks_.game.GetMilliseconds());
    // SkipStage leaves the multi-part row 5 at once for row 6, without stopping at its further
    // parts.
    s.SkipStage();
    EXPECT_EQ(s.GetCurrentIndex(), 6);
    s.NextStage();
    EXPECT_EQ(s.GetCurrentIndex(), 4);
    EXPECT_EQ(s.IsAttractActive(), 0);

    s.SetStage(10);
    s.StartAttract();
    EXPECT_EQ(s.IsAttractActive(), 0);
}

}  // namespace

namespace {

TEST(StageStartTest, ProgramEntryStartsOnTheFirstScreen) {
    // The global table and sequencer outlive this test, so they are reset before the start, and
    // the stage and request are cleared again at the end.
    ResetStageTable(g_stageTable);
    g_stageSequencer.ClearStage();
    initGameState("");
    EXPECT_EQ(g_stageSequencer.GetCurrentIndex(), 2);
    EXPECT_STREQ(g_stageSequencer.GetStageName(), "Legal");
    EXPECT_EQ(g_stageSequencer.GetRequest(), SR_RESTART);
    EXPECT_EQ(g_gameState, GS_STAGESTART);
    g_stageSequencer.ClearStage();
    g_stageSequencer.SetRequest(SR_NONE);
}

}  // namespace
