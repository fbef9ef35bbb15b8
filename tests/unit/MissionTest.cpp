// The mission: objectives and the current one, the delayed outcome, the saves allowance, the
// mission block of the save file, map markers, overlays and distractions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Core/ByteStream.h"
#include "Core/Hash.h"
#include "GameStateTestSupport.h"
#include "player/LevelTable.h"
#include "shell/GameLinks.h"
#include "shell/InterfaceMode.h"
#include "shell/Mission.h"
#include "shell/StageSequencer.h"

namespace {

class MissionLinks : public CGameLinks {
public:
    void ShowMissionEndScreen() override { ++endScreens; }
    void SetOutcomeViewFlag() override { viewFlag = 1; }
    void ClearOutcomeViewFlags() override { viewFlag = 0; }
    int32_t GetDifficulty() const override { return difficulty; }
    // Keys 0 to 99 exist and give x = key, y = 0 and z = 1. The constant z of 1 tells a real
    // waypoint position from a zeroed one.
    bool GetWaypointPosition(int32_t key, FVEC3& position) const override {
        if (key < 0 || key >= 100) return false;
        position = FVEC3{static_cast<float>(key), 0.0f, 1.0f};
        return true;
    }
    // The y component is twice the key, so a heading taken from it cannot be mistaken for the key
    // itself: key 11 gives 22.
    bool GetWaypointDirection(int32_t key, FVEC3& direction) const override {
        if (key < 0 || key >= 100) return false;
        direction = FVEC3{0.0f, static_cast<float>(key) * 2.0f, 0.0f};
        return true;
    }

    int endScreens = 0;
    int viewFlag = 0;
    int32_t difficulty = 1;
};

// Gives g_pLevelTable something to point at when a test needs a running level; its entries stay
// empty.
LevelFuncs g_runningLevel{};

class MissionTest : public testing::Test {
protected:
    // The interface mode is global and an outcome leaves it at IM_OUTCOME, so each test has to
    // start again from IM_PLAY.
    MissionTest() {
        SetGameLinks(&links_);
        g_interfaceMode = IM_PLAY;
        g_guiHidden = 0;
        clocks_.Step(1000);
    }
    // links_ dies with the fixture, so the global pointer to it must be dropped here. The level
    // table and stage data are global too and would otherwise carry over into the next test.
    ~MissionTest() override {
        SetGameLinks(nullptr);
        g_pLevelTable = nullptr;
        g_stageSequencer.ClearStage();
        ResetStageTable(g_stageTable);
    }

    // Returns the new objective's key, which counts up from 0 and is what FindObjective,
    // ShowObjective and CompleteObjective take.
    uint8_t Add(uint32_t text) { return mission_.AddObjective(text, nullptr, nullptr, nullptr, 0, 0.0f); }

    gamestate::TestClocks clocks_;
    MissionLinks links_;
    CMission mission_;
};

TEST_F(MissionTest, ObjectivesAndTheCurrentOne) {
    EXPECT_EQ(Add(0x10), 0);
    EXPECT_EQ(Add(0x11), 1);
    EXPECT_EQ(Add(0x12), 2);
    // The first objective added becomes current even though nothing has been shown yet.
    EXPECT_EQ(mission_.currentObjective, mission_.FindObjective(0));

    mission_.ShowObjective(2, true);
    EXPECT_EQ(mission_.currentObjective, mission_.FindObjective(2));
    mission_.ShowObjective(0, true);
    EXPECT_EQ(mission_.currentObjective, mission_.FindObjective(0));
    mission_.CompleteObjective(0, true);
    // Completing the current objective hands over to another that is shown and not completed.
    // Objective 1 is passed over because it was never shown, which is also why completing 2 leaves
    // no current objective.
    EXPECT_EQ(mission_.currentObjective, mission_.FindObjective(2));
    mission_.CompleteObjective(2, true);
    EXPECT_EQ(mission_.currentObjective, nullptr);

    // Keys with the top bit set, and keys nobody has, change nothing.
    EXPECT_EQ(mission_.FindObjective(0x81), nullptr);
    EXPECT_EQ(mission_.FindObjective(9), nullptr);
    mission_.ShowObjective(9, true);
    EXPECT_EQ(mission_.currentObjective, nullptr);
    EXPECT_EQ(mission_.FindObjective(1)->flags, OBJ_EXISTS);
}

TEST_F(MissionTest, OutcomeBecomesFinalSixSecondsLaterAndTheEndScreenRunsOnce) {
    clocks_.StepTo(10000);
    const uint32_t t = clocks_.game.GetMilliseconds();
    mission_.SetOutcome(MO_COMPLETED, 1);
    mission_.SetOutcome(MO_FAILED, 1);  // ignored while one is pending
    EXPECT_TRUE(mission_.IsOutcomePending());
    EXPECT_EQ(mission_.GetOutcome(), MO_COMPLETED);
    EXPECT_FALSE(mission_.IsMissionOver());

    mission_.UpdateMission();
    EXPECT_EQ(links_.viewFlag, 1);
    clocks_.StepTo(t + 5999);
    // Cleared by hand, so that the next update would have to set it again to be noticed. With 1 ms
    // left it does not.
    links_.viewFlag = 0;
    mission_.UpdateMission();
    EXPECT_EQ(links_.viewFlag, 0);  // less than 3000 ms left
    EXPECT_EQ(mission_.outcome, MO_RUNNING);
    EXPECT_EQ(links_.endScreens, 0);

    clocks_.StepTo(t + 6000);
    mission_.UpdateMission();
    EXPECT_EQ(mission_.outcome, MO_COMPLETED);
    EXPECT_TRUE(mission_.IsMissionOver());
    EXPECT_EQ(links_.endScreens, 1);
    EXPECT_EQ(g_interfaceMode, IM_OUTCOME);
    clocks_.Step(100);
    // A further update after the outcome is final must not show the screen a second time.
    mission_.UpdateMission();
    EXPECT_EQ(links_.endScreens, 1);
}

// A level that completes the mission at the end of its closing cut-scene after a guard's arrest
// reported a delayed failure during it, and one whose player is caught after the completion: the
// completion stands, both at once and when the delayed failure would have been due.
TEST_F(MissionTest, AFinalOutcomeIsNotReplacedByADelayedOne) {
    struct Case {
        const char* name;
        bool failureFirst;
    };
    for (const Case c : {Case{"failure pending, then completed", true}, Case{"completed, then a late failure", false}}) {
        SCOPED_TRACE(c.name);
        // Both cases share one mission, so the second needs a fresh record; the clock simply runs
        // on.
        mission_.Init();
        links_.endScreens = 0;
        if (c.failureFirst) mission_.SetOutcome(MO_FAILED, 1);
        mission_.SetOutcome(MO_COMPLETED, 0);
        if (!c.failureFirst) mission_.SetOutcome(MO_FAILED, 1);
        EXPECT_FALSE(mission_.IsOutcomePending());
        EXPECT_EQ(mission_.GetOutcome(), MO_COMPLETED);
        EXPECT_EQ(links_.viewFlag, 0);
        // 7000 ms is past the six-second delay, so a failure still pending would take effect in
        // the next update.
        clocks_.Step(7000);
        mission_.UpdateMission();
        EXPECT_EQ(mission_.outcome, MO_COMPLETED);
        EXPECT_EQ(mission_.GetOutcome(), MO_COMPLETED);
        EXPECT_EQ(links_.endScreens, 1);
    }
}

TEST_F(MissionTest, TimedRunWhoseTimeIsUpEndsAtOnce) {
    ASSERT_TRUE(g_stageSequencer.FindStageByName("LevelA.dll", false));
    g_stageSequencer.MarkCampaignComplete();
    g_stageSequencer.SetTimedMode(1);
    g_stageSequencer.ResetStageTimer();
    g_stageSequencer.UpdateStageTimer();
    clocks_.Step(126400);
    g_stageSequencer.UpdateStageTimer();
    // Confirms the premise that the timer has run out before the outcome is set. The delayed
    // failure then becomes final in the very next update, with no clock step in between.
    ASSERT_EQ(g_stageSequencer.GetTimerState(), 0);
    mission_.SetOutcome(MO_FAILED, 1);
    mission_.UpdateMission();
    EXPECT_EQ(mission_.outcome, MO_FAILED);
    // The stage sequencer is shared by all tests, so the timed mode and the campaign flag are put
    // back.
    g_stageSequencer.SetTimedMode(0);
    g_stageSequencer.SetCampaignComplete(0);
}

TEST_F(MissionTest, SavesLeftByDifficulty) {
    struct Case {
        int32_t difficulty;
        uint8_t saves;
        int32_t left;
    };
    g_pLevelTable = &g_runningLevel;
    // The saves already made are taken off an allowance that depends on the difficulty: at 3, none
    // used leaves 2 and one used leaves 1. Difficulties outside the known range, here 4 and -1,
    // leave none.
    for (const Case& c : {Case{0, 1, 3}, Case{1, 2, 1}, Case{2, 3, 0}, Case{3, 1, 1}, Case{3, 0, 2}, Case{4, 0, 0},
                          Case{-1, 0, 0}}) {
        links_.difficulty = c.difficulty;
        mission_.saveCount = c.saves;
        EXPECT_EQ(mission_.GetSavesLeft(), c.left) << "difficulty " << c.difficulty << ", saves " << int{c.saves};
    }
    g_pLevelTable = nullptr;
    // Without a level table the answer is 1, although the last case's difficulty of -1 gave 0
    // while a level was set.
    EXPECT_EQ(mission_.GetSavesLeft(), 1);
}

TEST_F(MissionTest, MissionBlockKeepsTwentyObjectiveStates) {
    ASSERT_TRUE(g_stageSequencer.FindStageByName("Level03.dll", false));
    // Two more than the block has room for, so objectives 20 and 21 show what happens beyond its
    // end.
    for (int i = 0; i < 22; ++i) Add(0x100 + i);
    for (int i = 0; i < 22; ++i) mission_.ShowObjective(i, true);
    mission_.CompleteObjective(0, true);
    mission_.saveCount = 2;
    mission_.StartMission("A mission name longer than thirty-four characters");

    // The 0xEE fill makes a byte that was never written stand out from a written zero.
    std::vector<uint8_t> block(64, 0xEE);
    ByteWriter out(block.data(), block.size());
    ASSERT_TRUE(mission_.SaveMissionBlock(out));
    uint32_t hash;
    std::memcpy(&hash, &block[0], 4);
    EXPECT_EQ(hash, CalcHashNoCase("Level03.dll"));
    EXPECT_EQ(block[4], 0);
    EXPECT_EQ(block[8], 3);
    // The name starts at byte 9 and is cut to 34 characters, filling bytes 9 to 42; its terminator
    // is byte 43. The 20 objective states follow, one byte each, from 44 to 63.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[9])), "A mission name longer than thirty-");
    EXPECT_EQ(block[43], 0);
    EXPECT_EQ(block[44], OBJ_EXISTS | OBJ_SHOWN | OBJ_COMPLETED);
    EXPECT_EQ(block[63], OBJ_EXISTS | OBJ_SHOWN);

    // The script rebuilds its objectives at the level start; the block then sets the first 20.
    mission_.Init();
    for (int i = 0; i < 22; ++i) Add(0x100 + i);
    mission_.ShowObjective(21, true);
    ByteReader in(block.data(), block.size());
    mission_.RestoreObjectiveStates(in);
    EXPECT_EQ(in.Position(), 64u);
    EXPECT_EQ(mission_.FindObjective(0)->flags, OBJ_EXISTS | OBJ_SHOWN | OBJ_COMPLETED);
    EXPECT_EQ(mission_.FindObjective(19)->flags, OBJ_EXISTS | OBJ_SHOWN);
    // Objectives 20 and 21 keep the flags the rebuilt list gave them, since the block holds
    // nothing for them.
    EXPECT_EQ(mission_.FindObjective(20)->flags, OBJ_EXISTS);
    EXPECT_EQ(mission_.FindObjective(21)->flags, OBJ_EXISTS | OBJ_SHOWN);
    // The restore also picks the current objective anew: 0 is completed, so it is 1, the first in
    // order still open, and not 21, shown just before.
    EXPECT_EQ(mission_.currentObjective, mission_.FindObjective(1));
}

TEST_F(MissionTest, InitResetsTheRecord) {
    Add(1);
    mission_.AddMapOverlay("Bridge", 4);
    mission_.AddMapMarker(3, 0);
    mission_.AddDistraction(16, "label", 3, 1);
    mission_.SetOutcome(MO_FAILED, 1);
    mission_.saveCount = 2;
    mission_.titleId = 7;
    mission_.state = 4;
    mission_.levelRestarted = 1;
    mission_.Init();
    EXPECT_EQ(mission_.objectives, nullptr);
    EXPECT_EQ(mission_.objectiveCount, 0);
    EXPECT_EQ(mission_.overlays, nullptr);
    EXPECT_EQ(mission_.overlayCount, 0);
    EXPECT_EQ(mission_.markers.count, 0);
    EXPECT_EQ(mission_.distractionCount, 0);
    // Cleared to -1 and not 0, because 0 is a valid marker index.
    EXPECT_EQ(mission_.distractions[0].waypointKey, -1);
    EXPECT_EQ(mission_.distractions[0].markerIndex, -1);
    EXPECT_EQ(mission_.GetOutcome(), MO_RUNNING);
    EXPECT_EQ(mission_.saveCount, 0);
    EXPECT_EQ(mission_.titleId, CMission::kDefaultTitleId);
    EXPECT_EQ(mission_.spareWords[0], -2);
    EXPECT_FLOAT_EQ(mission_.ranges[3], 100.0f);
    // The restart mark is the one value set above that is expected to survive Init.
    EXPECT_EQ(mission_.levelRestarted, 1);
}

TEST_F(MissionTest, MarkersOverlaysAndDistractionsAreBounded) {
    // Marker i gets key 10 + i, so index and key differ by 10 in the checks below. The table holds
    // 15 markers, keys 10 to 24.
    for (int i = 0; i < MapMarkerTable::kCapacity; ++i) EXPECT_EQ(mission_.AddMapMarker(10 + i, i), i);
    EXPECT_EQ(mission_.AddMapMarker(50, 0), -1);
    EXPECT_FLOAT_EQ(mission_.markers.position[2].x, 12.0f);

    EXPECT_EQ(mission_.AddDistraction(16, "first", 11, 1), 0);
    // Waypoint 11 is the marker at index 1, which the distraction now occupies.
    EXPECT_EQ(mission_.markers.used[1], 1);
    EXPECT_FLOAT_EQ(mission_.distractions[0].heading, 22.0f);
    EXPECT_EQ(mission_.distractions[0].markers, &mission_.markers);
    EXPECT_EQ(mission_.AddDistraction(18, "second", 12, 1), 1);
    // Only two distractions fit. The refused one must not claim marker 13, which the search below
    // still finds free.
    EXPECT_EQ(mission_.AddDistraction(19, "third", 13, 1), -1);
    EXPECT_EQ(mission_.distractionCount, 2);

    // Moving a distraction frees its old marker.
    mission_.SetDistractionWaypoint(mission_.distractions[0], 14);
    EXPECT_EQ(mission_.markers.used[1], 0);
    EXPECT_EQ(mission_.markers.used[4], 1);
    mission_.SetDistractionWaypoint(mission_.distractions[0], -1);
    EXPECT_EQ(mission_.markers.used[4], 0);
    EXPECT_EQ(mission_.distractions[0].markerIndex, -1);

    // Free markers around a key, cycling; marker 12 (index 2) is used by the second distraction.
    EXPECT_EQ(mission_.NextFreeMarker(11), 13);
    EXPECT_EQ(mission_.PreviousFreeMarker(13), 11);
    // 24 is the last key, so the search wraps round to 10.
    EXPECT_EQ(mission_.NextFreeMarker(24), 10);
    EXPECT_EQ(mission_.PreviousFreeMarker(10), 24);
    // A negative key starts the search at the first marker, while 99, which no marker has, finds
    // nothing.
    EXPECT_EQ(mission_.NextFreeMarker(-5), 10);
    EXPECT_EQ(mission_.NextFreeMarker(99), -1);

    EXPECT_EQ(mission_.AddMapOverlay("A_LONG_OVERLAY_NAME", 3), 0);
    EXPECT_EQ(mission_.AddMapOverlay("Short", 4), 1);
    // Overlay names are cut to 11 characters. New overlays go to the end of the list, so the first
    // one added stays at its head.
    EXPECT_STREQ(mission_.overlays->name, "A_LONG_OVER");
    EXPECT_FLOAT_EQ(mission_.overlays->next->position.x, 4.0f);
}

TEST_F(MissionTest, ObjectivePositionFromItsWaypoint) {
    Add(1);
    MissionObjective* objective = mission_.FindObjective(0);
    // No waypoint is set yet. Any position from the links would have z = 1, so 0 shows that none
    // was used.
    EXPECT_FLOAT_EQ(mission_.GetObjectivePosition(objective).z, 0.0f);
    objective->targetWaypoint = 42;
    EXPECT_FLOAT_EQ(mission_.GetObjectivePosition(objective).x, 42.0f);
    // The links refuse keys from 100 up, and the position falls back to zero instead of keeping
    // the earlier 42.
    objective->targetWaypoint = 420;
    EXPECT_FLOAT_EQ(mission_.GetObjectivePosition(objective).x, 0.0f);
}

}  // namespace
