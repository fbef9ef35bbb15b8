// The AI director in the running demo level, headless, through the game's own frame: the AI is on
// from the level start, the monitor hands the demo's soldiers their turns in rotation, their
// brains take up idling and no behaviour still to be built ever starts, an alarm times out through the level's answer to event 61,
// the music follows the alarm, and the nearest-soldier split view the level asks for splits and
// joins the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "Core/Angles.h"
#include "Core/Hash.h"
#include "Core/Clock.h"
#include "Core/EventLog.h"
#include "Core/Input.h"
#include "DemoLevelFiles.h"
#include "DemoLevelWindowTest.h"
#include "OsTestSupport.h"
#include "ai/AIBrain.h"
#include "ai/Behaviour.h"
#include "ai/CollectiveManager.h"
#include "ai/DetectionMonitor.h"
#include "ai/Giblets.h"
#include "ai/ImpactEffects.h"
#include "ai/NearestSoldierView.h"
#include "media/sound/Sound.h"
#include "objects/HLODoor.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOManager.h"
#include "objects/Unit.h"
#include "platform/os/Os.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"
#include "player/script/LevelModule.h"
#include "player/script/ScriptRows.h"
#include "shell/GamePause.h"
#include "shell/Game.h"
#include "shell/InGameFrame.h"
#include "shell/LevelStart.h"
#include "shell/Shell.h"
#include "shell/StageSequencer.h"

namespace aidemoleveltest {

class AIDemoLevelTest : public demolevelfiles::DemoLevelWindowTest {
protected:
    void TearDown() override
    {
        g_playerSideVulnerable = 1;
        g_viewportLayout.twoPlayerRequested = 0;
        g_nearestSoldierView = NearestSoldierView{};
        DemoLevelWindowTest::TearDown();
        EventLogReset();
    }
    static void RunFrames(int count) { demolevelfiles::RunSteppedFrames(count, 20); }
    void StartDemo()
    {
        LogEvents();
        StartDemoGame();
    }
    std::string Log() const { return LoggedLines(); }
    // The soldiers of a side, alive, in list order.
    static std::vector<CHLOUnit*> Soldiers(int side)
    {
        std::vector<CHLOUnit*> found;
        for (CHLO* hlo = g_pHLOManager->GetActiveList(side, HLOT_SOLDIER); hlo != nullptr; hlo = hlo->Next)
            if (hlo->IsUnit() && static_cast<CHLOUnit*>(hlo)->Life > 0.0f) found.push_back(static_cast<CHLOUnit*>(hlo));
        return found;
    }

    // The seated guard sits with his back to the player's start; turned on his post to face it,
    // he sees him. False when the demo has no such guard.
    static bool TurnTheSeatedGuardToThePlayer()
    {
        CHLOUnit* guard = static_cast<CHLOUnit*>(g_pHLOManager->FindByScriptName(CalcHashNoCase("SleepingGuard")));
        if (guard == nullptr) return false;
        FVEC3 post;
        guard->GetPosition(&post);
        const FVEC3 towardThePlayer{0.0f, 180.0f, 0.0f};
        guard->PlaceAt(&post, &towardThePlayer);
        guard->BaseRotation = towardThePlayer;
        return true;
    }

    // The patrol guard alone thinks, his side friendly to the player's, no alarm in force: only a
    // script's order sets him on the player. Null when the demo did not start.
    CHLOGrunt* StartWithOnlyThePatrolGuardThinking()
    {
        StartDemo();
        return LeaveOnlyThePatrolGuardThinking();
    }
    // The same in the running level (after a load the level starts again from its save).
    static CHLOGrunt* LeaveOnlyThePatrolGuardThinking()
    {
        if (g_gameState != GS_INGAME) return nullptr;
        auto* guard = AsGrunt(g_pHLOManager->FindByScriptName(CalcHashNoCase("PatrolGuard")));
        auto* player = static_cast<CHLOUnit*>(g_localPlayers[0].controlledUnit);
        if (guard == nullptr || player == nullptr) return nullptr;
        for (int side = 0; side < kHLOPlayers; ++side)
            for (CHLOUnit* unit : Soldiers(side))
                if (unit != guard && unit != player) unit->AIEnabled = 0;
        // The demo answers every sighting, so his own challenges and defences are switched off as a
        // level switches them off for a scripted scene.
        for (const int32_t type : {11, 20, 21, 22, 28}) guard->Brain->DisableBehaviour(type);
        setSideRelation(player->Player, guard->Player, 1);
        setSideRelation(guard->Player, player->Player, 1);
        g_pDetectionMonitor->alarmOn = 0;
        g_pDetectionMonitor->alarmLevel = 0;
        return guard;
    }

    // The fight the seated guard loses: he fights the armed player, who then slips out of every
    // sight (no scan picks him up again, and he stands in the corridor behind the office's door B,
    // where no guard's ray reaches him). The player takes no harm, so that the fight cannot end the
    // level (TearDown makes him mortal again), and his second soldier keeps out of it (its AI off),
    // so that the guard has no one else to fight. False when the fight did not start.
    bool FightAndHideBehindDoorB()
    {
        g_playerSideVulnerable = 0;
        auto* second = static_cast<CHLOUnit*>(g_pHLOManager->FindByScriptName(CalcHashNoCase("YardProwler")));
        if (second == nullptr || !second->IsPlayerSide() || !TurnTheSeatedGuardToThePlayer()) return false;
        second->AIEnabled = 0;
        RunFrames(200);
        if (Log().find("ai behaviour chosen 23 BEHAVIOUR_ATTACK") == std::string::npos) return false;
        auto* player = static_cast<CHLOUnit*>(g_localPlayers[0].controlledUnit);
        player->UnitStateFlags |= UNITF_NOTTARGETABLE;
        // Up the corridor, short of its middle, where the level would call the office's ferret out.
        const FVEC3 behindDoorB{0.0f, 0.0f, -1600.0f};
        player->SetPosition(&behindDoorB, 1);
        return true;
    }
};

TEST_F(AIDemoLevelTest, TheAIRunsFromTheLevelStartAndTheMonitorTurnsTheSoldiers)
{
    StartDemo();
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    ASSERT_NE(g_pDetectionMonitor, nullptr);
    EXPECT_EQ(g_pDetectionMonitor->otherSideAIOn, 1);
    EXPECT_EQ(g_pDetectionMonitor->playerSideAIOn, 1);
    int soldiers = 0, placed = 0;
    for (int side = 0; side < kHLOPlayers; ++side) {
        soldiers += static_cast<int>(Soldiers(side).size());
        for (const CHLOUnit* s : Soldiers(side)) placed += s->MoveInfo.HasNearestMarker();
    }
    EXPECT_GT(placed, 0) << "the level start put the units on their nearest markers";
    ASSERT_GE(soldiers, 2) << "the demo level has soldiers";
    RunFrames(2 * soldiers);
    const std::string lines = Log();
    EXPECT_NE(lines.find(" ai ai on: player side 1, other side 1"), std::string::npos) << lines.substr(0, 3000);
    // Every soldier got its turn, one a frame.
    std::map<int, int> turns;
    std::istringstream in(lines);
    std::string line;
    while (std::getline(in, line)) {
        const size_t at = line.find(" ai turn soldier ");
        if (at != std::string::npos) ++turns[std::stoi(line.substr(at + 17))];
    }
    for (int side = 0; side < kHLOPlayers; ++side)
        for (const CHLOUnit* s : Soldiers(side)) EXPECT_GE(turns[s->ID], 1) << "soldier " << s->ID;
    // Each soldier's brain takes up its idling; a behaviour still to be built never starts.
    for (const CHLOUnit* s : Soldiers(1))
        EXPECT_NE(lines.find("behaviour started " + std::to_string(s->ID) + " BEHAVIOUR_IDLE"), std::string::npos)
            << "soldier " << s->ID;
    for (int32_t type = 0; type < kBehaviourTypes; ++type) {
        if (!BehaviourIsPlaceholder(type)) continue;
        EXPECT_EQ(lines.find(std::string(" ") + BehaviourName(type) + "\n"), std::string::npos) << BehaviourName(type);
    }
    // The level start found the giblets and the impact banks of the demo data.
    for (const CEnvObject* model : g_gibletModels) EXPECT_NE(model, nullptr);
    EXPECT_NE(g_impactSoundBanks.explosion, nullptr);
    EXPECT_NE(g_impactSoundBanks.impact, nullptr);
    EXPECT_NE(g_impactSoundBanks.fist, nullptr);
}

// The yard's patrol guard walks its patrol in a plain run of the game: the level's script sends it
// round the patrol from its post at Y0 (event 10 tells the level it is there), its idling takes it
// on to Y1 and towards Y2, walking; the sleeping guard stays on its seat.
TEST_F(AIDemoLevelTest, TheYardsPatrolGuardWalksItsPatrolThroughTheFrame)
{
    StartDemo();
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    CHLO* guard = g_pHLOManager->FindByScriptName(CalcHashNoCase("PatrolGuard"));
    CHLO* sleeper = g_pHLOManager->FindByScriptName(CalcHashNoCase("SleepingGuard"));
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(sleeper, nullptr);
    FVEC3 start, seat;
    guard->GetPosition(&start);
    sleeper->GetPosition(&seat);
    // Out of every guard's sight: the armed player in the seated guard's view raises the alarm.
    static_cast<CHLOUnit*>(g_localPlayers[0].controlledUnit)->UnitStateFlags |= UNITF_NOTTARGETABLE;
    RunFrames(400);
    const std::string lines = Log();
    EXPECT_NE(lines.find("behaviour started 22 BEHAVIOUR_IDLE"), std::string::npos);
    EXPECT_NE(lines.find(" event 10 22 0 "), std::string::npos) << "at Y0\n" << lines.substr(0, 4000);
    const auto* unit = static_cast<const CHLOUnit*>(guard);
    EXPECT_EQ(unit->Waypoint, 2) << "Y1 passed, bound for Y2";
    EXPECT_EQ(unit->MoveMode, MOVE_WALK) << "idling, at its idle pace";
    FVEC3 now, still;
    guard->GetPosition(&now);
    sleeper->GetPosition(&still);
    EXPECT_GT(Vec3Length(Vec3Sub(now, start)), 400.0f);
    EXPECT_LT(Vec3Length(Vec3Sub(still, seat)), 1.0f);
}

// The far yard's guard starts on the proving ground with the patrol's Y0 as his first waypoint: he
// routes there and walks off along his route in the frame. His own body must not stop his sweep
// (it did: stuck at once, then unstuck kilometres away and "route done" over and over).
TEST_F(AIDemoLevelTest, TheFarYardsGuardWalksOffAlongHisRouteWithoutAStop)
{
    StartDemo();
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    CHLO* guard = g_pHLOManager->FindByScriptName(CalcHashNoCase("YardGuard"));
    ASSERT_NE(guard, nullptr);
    FVEC3 start;
    guard->GetPosition(&start);
    // Nobody may see the player, or the alarm sends the guard elsewhere.
    static_cast<CHLOUnit*>(g_localPlayers[0].controlledUnit)->UnitStateFlags |= UNITF_NOTTARGETABLE;
    RunFrames(1300);
    const std::string lines = Log();
    ASSERT_NE(lines.find("ai YardGuard route HAS_ROUTE length 13 to -300 2 -600"), std::string::npos)
        << lines.substr(0, 4000);
    EXPECT_EQ(lines.find("ai YardGuard stuck"), std::string::npos);
    // Off the track bed west of the crate field, he runs into none of its crates (FieldCrate's
    // name hash without case).
    EXPECT_EQ(lines.find("#0x5BD5E211"), std::string::npos) << "a field crate in his way";
    EXPECT_EQ(lines.find("ai YardGuard unstick"), std::string::npos);
    EXPECT_EQ(lines.find(" event 10 20 "), std::string::npos) << "no route done on the way";
    FVEC3 at;
    guard->GetPosition(&at);
    EXPECT_GT(Vec3Length(Vec3Sub(at, start)), 2500.0f) << "walked towards Y0";
    EXPECT_LT(Vec3Length(Vec3Sub(at, FVEC3{-300.0f, 0.0f, -600.0f})),
              Vec3Length(Vec3Sub(start, FVEC3{-300.0f, 0.0f, -600.0f})) - 2500.0f);
}

TEST_F(AIDemoLevelTest, AnAlarmTimesOutThroughTheLevelAndTheMusicFollowsIt)
{
    StartDemo();
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    CDetectionMonitor& monitor = *g_pDetectionMonitor;
    // Out of every guard's sight, so that no sighting keeps the alarm alive.
    ASSERT_TRUE(g_localPlayers[0].controlledUnit != nullptr && g_localPlayers[0].controlledUnit->IsUnit());
    static_cast<CHLOUnit*>(g_localPlayers[0].controlledUnit)->UnitStateFlags |= UNITF_NOTTARGETABLE;
    monitor.RaiseAlarm(1);
    uint32_t timeout = 0;
    monitor.GetAlarmTimes(&timeout, nullptr);
    // Raised and sighted long enough ago that the time-out is 200 ms away.
    monitor.lastHostileSightingTime = GameMilliseconds() + 200 - timeout;
    monitor.alarmStartTime = monitor.lastHostileSightingTime;
    RunFrames(1);
    ASSERT_EQ(monitor.alarmOn, 1);
    if (g_pSoundManager != nullptr) {
        updateMusicIntensity();
        EXPECT_FLOAT_EQ(g_pSoundManager->GetMusicIntensity().Get(), 3.5f) << "an alarm with nobody hunting the player";
    }
    RunFrames(20);
    const std::string lines = Log();
    EXPECT_NE(lines.find("event 61 "), std::string::npos) << "the level was asked";
    EXPECT_EQ(monitor.alarmOn, 0) << "the demo level lets the alarm end";
    EXPECT_NE(lines.find(" ai alarm off"), std::string::npos);
}

TEST_F(AIDemoLevelTest, TheSplitViewFollowsTheNearestSoldierOfSideOne)
{
    StartDemo();
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    CHLO* const player = g_localPlayers[0].controlledUnit;
    ASSERT_NE(player, nullptr);
    const std::vector<CHLOUnit*> watched = Soldiers(1);
    ASSERT_FALSE(watched.empty()) << "the demo level has guards of side 1";
    // With every guard of side 1 dead the screen stays whole.
    for (CHLOUnit* s : watched) s->Life = 0.0f;
    script::SetCameraMode(1);  // the level's request, taken up by the frame
    RunFrames(2);
    EXPECT_EQ(g_viewportLayout.twoPlayerActive, 1);
    EXPECT_EQ(g_viewportLayout.changePending, 0) << "nobody alive: full screen";
    EXPECT_EQ(g_viewportLayout.records[0].height, 1.0f);
    // The nearest guard comes back: split on that frame, the second camera on him.
    FVEC3 here;
    player->GetPosition(&here);
    CHLOUnit* nearest = nullptr;
    float best = kNearestSoldierRange;
    for (CHLOUnit* s : watched) {
        FVEC3 at;
        s->GetPosition(&at);
        const float d = Vec3Length(Vec3Sub(at, here));
        if (d <= best) best = d, nearest = s;
    }
    ASSERT_NE(nearest, nullptr) << "a guard stands within 4000 of the player";
    nearest->Life = 100.0f;
    RunFrames(1);
    EXPECT_EQ(g_viewportLayout.changePending, 1);
    EXPECT_EQ(g_viewportLayout.records[0].height, 0.5f);
    EXPECT_EQ(g_viewportLayout.records[1].present, 1);
    EXPECT_EQ(g_viewportLayout.records[1].y, 0.5f);
    CPlayerCamera* const second = GetViewportCamera(1);
    if (second != nullptr) {
        EXPECT_EQ(second->target, nearest) << "choice 0 follows the guard";
        EXPECT_EQ(script::SetCameraFlag(5), 1) << "any flag but 0 asks for choice 1";
        RunFrames(1);
        EXPECT_EQ(second->target, player) << "a new choice re-targets: the player's unit";
        EXPECT_EQ(second->watchedObject, nearest) << "looking at the guard";
    }
    // Dead again: the screen joins on that frame.
    nearest->Life = 0.0f;
    RunFrames(1);
    EXPECT_EQ(g_viewportLayout.changePending, 0);
    EXPECT_EQ(g_viewportLayout.records[0].height, 1.0f);
    // The request switched off while split restores the full screen in the same frame.
    nearest->Life = 100.0f;
    RunFrames(1);
    ASSERT_EQ(g_viewportLayout.changePending, 1);
    script::SetCameraMode(0);
    RunFrames(1);
    EXPECT_EQ(g_viewportLayout.twoPlayerActive, 0);
    EXPECT_EQ(g_viewportLayout.changePending, 0);
    EXPECT_EQ(g_viewportLayout.records[0].height, 1.0f);
    EXPECT_EQ(script::SetCameraFlag(0), 0);
    EXPECT_EQ(g_nearestSoldierView.requestedChoice, 0);
}

// The tools on the demo level: owsave dump --ai of a save of the running level shows the
// monitor's words by name and each soldier's brain record by record; owai brain prints a row.
TEST_F(AIDemoLevelTest, TheToolsShowTheBrainsTheMonitorAndARow)
{
    const std::string owsave = plat::ProgramDirectory() + "/owsave";
    const std::string owai = plat::ProgramDirectory() + "/owai";
    if (!std::filesystem::exists(owsave) || !std::filesystem::exists(owai)) GTEST_SKIP() << "the tools are not built";
    StartDemo();
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    g_pDetectionMonitor->RaiseAlarm(1);
    RunFrames(5);
    ASSERT_EQ(writeSaveFile(0, nullptr, g_pGame), 1);
    const std::string path = root_ + "/ai.sav";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(g_pGame->saveBuffer), static_cast<std::streamsize>(g_pGame->saveBufferSize));
    int status = -1;
    const std::string dump = ostest::RunCommand(owsave + " dump " + path + " --ai 2>&1", status);
    EXPECT_EQ(status, 0) << dump;
    for (const char* text : {"detection monitor:", "  alarmOn                  1", "  alarmLevel               1",
                             "  vehicleCursor            -1", "brains:", "current BEHAVIOUR_IDLE",
                             "BEHAVIOUR_IDLE                   active 1 priority 0 payload",
                             "BEHAVIOUR_DISTRACTED             active 1 priority 65 payload 2", "seats:"})
        EXPECT_NE(dump.find(text), std::string::npos) << text << "\n" << dump.substr(0, 4000);
    const std::string row = ostest::RunCommand(owai + " brain Ferret 2>&1", status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(row.find("   4    7 BEHAVIOUR_HEARING                      29      32"), std::string::npos) << row;
    EXPECT_NE(row.find("block 584 bytes of 608"), std::string::npos) << row;
    const std::string group = ostest::RunCommand(owai + " collective --members 16 --seed 3 2>&1", status);
    EXPECT_EQ(status, 0) << group;
    std::istringstream lines(group);
    std::string line;
    std::vector<std::string> points;
    while (std::getline(lines, line)) {
        int rank = -1, member = -1;
        float x = 0, z = 0, px = 0, pz = 0;
        if (std::sscanf(line.c_str(), "%d %d %f %f %f %f", &rank, &member, &x, &z, &px, &pz) != 6) continue;
        EXPECT_NEAR(std::hypot(px, pz), (0.5f + 0.15f * 8.0f) * 180.0f, 0.2f) << line;
        points.push_back(line.substr(line.size() - 17));
    }
    EXPECT_EQ(points.size(), 16u) << group;
}

}  // namespace aidemoleveltest

namespace aidemoleveltest {

// The alarm cycle in a plain run of the game: the armed player stands in the seated guard's view;
// its defence asks the level (event 38), shouts and raises the alarm to level 1 and it attacks;
// the other guards hear the shout, join the player's group and run to their places on its arc
// and attack in turn.
// An alarm raised when the last hostile sighting is long past (a defence against a unit that no
// one else hunts) runs a whole time-out from its raising: it is not over in the frame that raised
// it, to be raised again in the next, and it ends through the level's answer once that time-out
// has passed.
TEST_F(AIDemoLevelTest, AnAlarmRaisedOnAnOldSightingRunsAWholeTimeOut)
{
    StartDemo();
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    CDetectionMonitor& monitor = *g_pDetectionMonitor;
    ASSERT_TRUE(g_localPlayers[0].controlledUnit != nullptr && g_localPlayers[0].controlledUnit->IsUnit());
    static_cast<CHLOUnit*>(g_localPlayers[0].controlledUnit)->UnitStateFlags |= UNITF_NOTTARGETABLE;
    uint32_t timeout = 0;
    monitor.GetAlarmTimes(&timeout, nullptr);
    // The level runs on past a time-out (in half-second steps), and the last sighting lies a
    // second before that.
    demolevelfiles::RunSteppedFrames(static_cast<int>(timeout / 500) + 4, 500);
    ASSERT_GT(GameMilliseconds(), timeout + 1000);
    monitor.alarmOn = 0;
    monitor.lastHostileSightingTime = GameMilliseconds() - timeout - 1000;
    monitor.RaiseAlarm(1);
    const uint32_t raised = GameMilliseconds();
    int32_t left = 0;
    monitor.GetAlarmTimes(nullptr, &left);
    EXPECT_EQ(left, static_cast<int32_t>(timeout)) << "the display shows a whole time-out";
    // Frame by frame until the alarm is off: that is after a whole time-out, through the level.
    const int most = static_cast<int>(timeout / 20) + 20;
    int frames = 0;
    while (monitor.alarmOn == 1 && frames < most) {
        RunFrames(1);
        ++frames;
    }
    EXPECT_EQ(monitor.alarmOn, 0) << "the demo level lets the alarm end";
    EXPECT_GE(GameMilliseconds() - raised, timeout) << "over after " << frames << " frames";
    EXPECT_NE(Log().find(" ai alarm time-out asked: -1"), std::string::npos);
}

TEST_F(AIDemoLevelTest, TheArmedPlayerInAGuardsViewBringsTheAlarmAndAGroupAttack)
{
    StartDemo();
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    // The demo starts unseen: the seated guard sits with his back to the player. Turned to face
    // the player's start, he sees him.
    RunFrames(100);
    EXPECT_EQ(Log().find("ai SleepingGuard offence"), std::string::npos) << "the guard sits with his back to the player";
    ASSERT_TRUE(TurnTheSeatedGuardToThePlayer());
    RunFrames(200);
    const std::string lines = Log();
    size_t at = 0;
    for (const char* step : {"ai SleepingGuard offence 24 11", "ai behaviour chosen 23 BEHAVIOUR_DEFENCE", "ai SleepingGuard shout alarm",
                             "ai alarm level 1", "ai behaviour chosen 23 BEHAVIOUR_ATTACK", "ai behaviour chosen 22 BEHAVIOUR_ALARM_RESPOND",
                             "ai PatrolGuard alarm join 24"}) {
        const size_t found = lines.find(step, at);
        ASSERT_NE(found, std::string::npos) << step << "\n" << lines.substr(0, 3000);
        at = found;
    }
    ASSERT_NE(g_pCollectiveManager, nullptr);
    CHLO* patrol = g_pHLOManager->FindByScriptName(CalcHashNoCase("PatrolGuard"));
    const CCollectiveGroup* group = g_pCollectiveManager->GetGroupOf(static_cast<const CHLOUnit*>(patrol));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->target, g_localPlayers[0].controlledUnit);
    EXPECT_GE(group->memberCount, 2u);
}

// The alarm cycle's end in a plain run of the game: the guards fight the armed player; he slips
// out of every sight (no scan picks him up again, and he stands behind the office's door B, where
// no guard's ray reaches him), the seated guard loses him, searches (around where he was, or on a
// route to that place: the corridor is reachable through room A's side door), and its search ends
// with event 53. The office door is unlocked once the fight is on, as the level's lever does: the
// search round the corridor takes room B's markers.
TEST_F(AIDemoLevelTest, AGuardThatLosesThePlayerSearchesUntilEventFiftyThree)
{
    StartDemo();
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    ASSERT_TRUE(FightAndHideBehindDoorB()) << Log().substr(0, 3000);
    CHLODoor* office = CHLODoor::AsDoor(g_pHLOManager->FindByScriptName(CalcHashNoCase("DoorB")));
    ASSERT_NE(office, nullptr);
    office->Unlock();
    const size_t hidden = Log().size();
    for (int i = 0; i < 40 && Log().find(" event 53 23", hidden) == std::string::npos; ++i) RunFrames(100);
    const std::string lines = Log().substr(hidden);
    size_t at = 0;
    for (const char* step : {"ai SleepingGuard attack lost 24", "ai behaviour chosen 23 BEHAVIOUR_SEARCH", "ai SleepingGuard search ",
                             "ai SleepingGuard search over", " event 53 23"}) {
        const size_t found = lines.find(step, at);
        ASSERT_NE(found, std::string::npos) << step << "\n" << lines.substr(0, 6000);
        at = found + 1;
    }
}

// The same search with the office door left locked: his search walks him to the office's marker
// beyond the door, the shut leaf stops him and his brain takes the door (blocked by door, once). No way round
// it, he waits his five seconds, gives up and goes back to his seat in the yard. He used to be stuck there
// for good: his first step away still pressed into the door he faced, which handed it back.
TEST_F(AIDemoLevelTest, AGuardStoppedByTheLockedOfficeDoorWaitsGivesUpAndLeavesIt)
{
    StartDemo();
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    ASSERT_TRUE(FightAndHideBehindDoorB()) << Log().substr(0, 3000);
    CHLO* guard = g_pHLOManager->FindByScriptName(CalcHashNoCase("SleepingGuard"));
    ASSERT_NE(guard, nullptr);
    const size_t hidden = Log().size();
    // His search wanders markers picked at random; its walk to the office's marker is given here,
    // so that the locked door stops him whatever the walk would pick first.
    const std::string searching = "ai behaviour started 23 BEHAVIOUR_SEARCH";
    for (int i = 0; i < 200 && Log().find(searching, hidden) == std::string::npos; ++i) RunFrames(10);
    ASSERT_NE(Log().find(searching, hidden), std::string::npos) << Log().substr(hidden, 6000);
    auto* seeker = static_cast<CHLOUnit*>(guard);
    const FVEC3 officeMarker{-20.0f, 0.0f, -1260.0f};
    seeker->MoveTo(&officeMarker, 0xFFFF, 0);
    const std::string blocked = "ai behaviour started 23 BEHAVIOUR_BLOCKED_BY_DOOR";
    for (int i = 0; i < 40 && Log().find(blocked, hidden) == std::string::npos; ++i) RunFrames(50);
    ASSERT_NE(Log().find(blocked, hidden), std::string::npos) << Log().substr(hidden, 6000);
    FVEC3 at;
    guard->GetPosition(&at);
    EXPECT_LT(at.z, -1405.0f) << "stopped before the door";
    EXPECT_GT(at.z, -1500.0f);
    // His way home goes round through room A and the yard, past the crate field.
    const FVEC3 post{-600.0f, 5.0f, -500.0f};
    for (int i = 0; i < 30 && (guard->GetPosition(&at), Vec3Length(Vec3Sub(at, post)) >= 150.0f); ++i) RunFrames(100);
    const std::string lines = Log().substr(hidden);
    size_t starts = 0;
    for (size_t p = lines.find(blocked); p != std::string::npos; p = lines.find(blocked, p + 1)) ++starts;
    EXPECT_EQ(starts, 1u) << "never handed the door again\n" << lines.substr(0, 6000);
    guard->GetPosition(&at);
    EXPECT_LT(Vec3Length(Vec3Sub(at, post)), 150.0f) << "back at his post " << at.x << " " << at.z;
}

// The same search brought to the locked office door's far end (about x 45): his walk from there
// starts at the doorway's marker just before the shut leaf, on his own side of it, which the leaf
// keeps him from standing on. That marker was taken for one beyond the door, so each first step
// handed him the door again (blocked, give up, blocked...) and he stayed there for good; he is
// handed it at most once and moves on.
TEST_F(AIDemoLevelTest, AGuardAtTheLockedOfficeDoorsFarEndIsNotHandedTheDoorOverAndOver)
{
    StartDemo();
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    ASSERT_TRUE(FightAndHideBehindDoorB()) << Log().substr(0, 3000);
    auto* guard = static_cast<CHLOUnit*>(g_pHLOManager->FindByScriptName(CalcHashNoCase("SleepingGuard")));
    ASSERT_NE(guard, nullptr);
    const size_t hidden = Log().size();
    const std::string searching = "ai behaviour started 23 BEHAVIOUR_SEARCH";
    for (int i = 0; i < 200 && Log().find(searching, hidden) == std::string::npos; ++i) RunFrames(10);
    ASSERT_NE(Log().find(searching, hidden), std::string::npos) << Log().substr(hidden, 6000);
    // Placed at the leaf's far end and sent to the office's east marker beyond it.
    RunFrames(10);
    const FVEC3 farEnd{52.0f, 0.0f, -1450.0f};
    guard->SetPosition(&farEnd, 1);
    const FVEC3 eastMarker{70.0f, 0.0f, -1350.0f};
    guard->MoveTo(&eastMarker, 0xFFFF, 0);
    RunFrames(3000);
    const std::string lines = Log().substr(hidden);
    const std::string handed = "SleepingGuard door 1 locked: to the brain";
    size_t times = 0;
    for (size_t p = lines.find(handed); p != std::string::npos; p = lines.find(handed, p + 1)) ++times;
    EXPECT_LE(times, 1u) << lines.substr(0, 6000);
    FVEC3 at;
    guard->GetPosition(&at);
    EXPECT_GT(Vec3Length(Vec3Sub(at, FVEC3{0.0f, 0.0f, -1405.0f})), 200.0f) << "left the door: " << at.x << " " << at.z;
}

// A soldier watching for doors that strangers open (the ferret's watch) stands in the office
// turned to the office door's hinge post, which he sees through the doorway: when the player opens
// the door the watcher notices it at one of his next turns and says 2485; turned away from it he
// notices nothing. His view is his facing with his torso and head turned.
TEST_F(AIDemoLevelTest, AWatcherSeesTheOfficeDoorThePlayerOpensOnlyWhenHeFacesIt)
{
    struct Case {
        const char* what;
        float turnedBy;
        bool notices;
    };
    for (const Case& c : {Case{"facing the door", 0.0f, true}, Case{"turned away", 180.0f, false}}) {
        SCOPED_TRACE(c.what);
        StartDemo();
        ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
        RunFrames(20);
        auto* watcher = AsGrunt(g_pHLOManager->FindByScriptName(CalcHashNoCase("YardGuard")));
        auto* player = static_cast<CHLOUnit*>(g_localPlayers[0].controlledUnit);
        CHLODoor* office = CHLODoor::AsDoor(g_pHLOManager->FindByScriptName(CalcHashNoCase("DoorB")));
        ASSERT_NE(watcher, nullptr);
        ASSERT_NE(player, nullptr);
        ASSERT_NE(office, nullptr);
        for (int side = 0; side < kHLOPlayers; ++side)
            for (CHLOUnit* unit : Soldiers(side))
                if (unit != watcher && unit != player) unit->AIEnabled = 0;
        watcher->AIEnabled = 1;
        // Only the door watch: nothing else he perceives takes his turn, and he holds still.
        ASSERT_GE(watcher->Brain->AddBehaviour(BEHAVIOUR_SPOT_OPEN_DOOR, -1), 0);
        for (int32_t type = 0; type < 35; ++type)
            if (type != BEHAVIOUR_SPOT_OPEN_DOOR) watcher->Brain->DisableBehaviour(type);
        watcher->Brain->ClearCurrentBehaviour();
        const FVEC3 inTheOffice{100.0f, 0.0f, -1100.0f};
        FVEC3 hinge, toTheHinge;
        office->GetPosition(&hinge);
        AnglesBetweenPoints(hinge, inTheOffice, toTheHinge);
        const FVEC3 facing{0.0f, std::fmod(toTheHinge.y + c.turnedBy + 720.0f, 360.0f), 0.0f};
        watcher->SetPosition(&inTheOffice, 1);
        watcher->PlaceAt(&inTheOffice, &facing);
        watcher->BaseRotation = facing;
        watcher->SetAction(1, HOLD_POSITION);
        player->UnitStateFlags |= UNITF_NOTTARGETABLE;
        RunFrames(20);
        const size_t before = Log().size();
        office->Unlock();
        ASSERT_NE(office->Operate(0, player, 1, CHLODoor::kDefaultSound, 0), 0);
        RunFrames(120);
        const std::string lines = Log().substr(before);
        EXPECT_EQ(lines.find("ai behaviour started 20 BEHAVIOUR_SPOT_OPEN_DOOR") != std::string::npos, c.notices)
            << lines.substr(0, 4000);
        EXPECT_EQ(lines.find("UnitSay (unit 20, sound 2485") != std::string::npos, c.notices);
    }
}

// A stunned guard is left out of the AI's turns: facing the armed player he judges nothing until
// the stun wears off. A soldier groaning or getting up again counts as out of the fight too.
TEST_F(AIDemoLevelTest, AStunnedGuardThinksNothingUntilHeComesRound)
{
    StartDemo();
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    RunFrames(100);
    ASSERT_TRUE(TurnTheSeatedGuardToThePlayer());
    auto* guard = AsGrunt(g_pHLOManager->FindByScriptName(CalcHashNoCase("SleepingGuard")));
    ASSERT_NE(guard, nullptr);
    guard->StunUntil = GameMilliseconds() + 4000;
    EXPECT_EQ(guard->IsIncapacitated(), 1);
    RunFrames(150);
    EXPECT_EQ(Log().find("ai SleepingGuard offence"), std::string::npos) << "stunned, he judges nothing";
    RunFrames(150);
    EXPECT_EQ(guard->IsIncapacitated(), 0);
    EXPECT_NE(Log().find("ai SleepingGuard offence 24"), std::string::npos) << "come round, he sees the player";

    const int32_t state = guard->MovementState;
    for (const int32_t groggy : {337, 342}) {
        guard->MovementState = groggy;
        EXPECT_EQ(guard->IsIncapacitated(), 1) << groggy;
    }
    guard->MovementState = state;
    EXPECT_EQ(guard->IsIncapacitated(), 0);
}

// A follower the level sets turning to his leader's heading turns to it; a noise he hears comes
// first; a target in sight turns his torso alone until it nears its limit, and then his body. His
// brain is idle (every behaviour off), so that the turns are the movement step's own.
TEST_F(AIDemoLevelTest, AFollowerTurnsToHisLeadersHeadingANoiseOrATargetAtHisTorsosLimit)
{
    CHLOGrunt* follower = StartWithOnlyThePatrolGuardThinking();
    ASSERT_NE(follower, nullptr) << GetLevelStartFailure();
    for (int32_t type = 0; type < 35; ++type) follower->Brain->DisableBehaviour(type);
    follower->Brain->ClearCurrentBehaviour();
    auto* leader = AsGrunt(g_pHLOManager->FindByScriptName(CalcHashNoCase("SleepingGuard")));
    auto* player = static_cast<CHLOUnit*>(g_localPlayers[0].controlledUnit);
    ASSERT_NE(leader, nullptr);
    player->UnitStateFlags |= UNITF_NOTTARGETABLE;
    const auto yawOf = [](const CHLO& unit) {
        FVEC3 r;
        unit.GetRotation(&r);
        return r.y;
    };
    const auto off = [](float a, float b) { return std::fabs(std::remainder(a - b, 360.0f)); };
    const auto bearing = [&](const FVEC3& at) {
        FVEC3 here;
        follower->GetPosition(&here);
        return std::atan2(at.x - here.x, at.z - here.z) * 57.29578f;
    };

    // He stops his patrol where he is (his route's end would send him on to his next waypoint).
    script::UnitSetAIState(follower->ID, HOLD_POSITION);
    RunFrames(20);
    script::UnitSetFollowLeader(follower->ID, leader->ID);
    FVEC3 turned{0.0f, follower->LeaderYaw + 120.0f, 0.0f};
    follower->SetRotation(&turned);
    script::UnitSetAIState(follower->ID, TURN_ON_SPOT_TO_LEADERS_ORIENTATION);
    RunFrames(150);
    EXPECT_LT(off(yawOf(*follower), follower->LeaderYaw), 3.0f) << "the leader's heading";

    FVEC3 here;
    follower->GetPosition(&here);
    const float side = follower->LeaderYaw + 90.0f;
    const FVEC3 noise{here.x + 400.0f * std::sin(side / 57.29578f), here.y, here.z + 400.0f * std::cos(side / 57.29578f)};
    script::UnitMakeNoise(leader->ID, 0, 1500.0f, 2, noise.x, noise.y, noise.z);
    RunFrames(100);
    ASSERT_EQ(follower->Action, TURN_ON_SPOT_TO_LEADERS_ORIENTATION);
    EXPECT_LT(off(yawOf(*follower), bearing(noise)), 3.0f) << "the noise heard";

    // The player steps into his sight, 30 degrees off to the side (well inside the cone his eyes
    // see): recognised, he holds the body still (the noise and the leader no longer turn it) while
    // his torso is short of its limit; with the torso at its limit (where the aim step leaves it
    // for a target beyond its reach) the body turns to him.
    player->UnitStateFlags &= ~UNITF_NOTTARGETABLE;
    const float facing = yawOf(*follower);
    const float across = facing - 30.0f;
    const FVEC3 there{here.x + 300.0f * std::sin(across / 57.29578f), here.y, here.z + 300.0f * std::cos(across / 57.29578f)};
    player->SetPosition(&there, 1);
    // How soon he knows him depends on the light the player stands in.
    for (int frame = 0; frame < 300 && follower->IsTargetRecognised(player) == 0; ++frame) RunFrames(1);
    ASSERT_EQ(follower->IsTargetRecognised(player), 1);
    ASSERT_EQ(follower->Action, TURN_ON_SPOT_TO_LEADERS_ORIENTATION);
    EXPECT_LT(off(yawOf(*follower), facing), 1.0f) << "the torso short of its limit";
    follower->DesiredTorsoRotation.y = -40.0f;
    RunFrames(60);
    EXPECT_LT(off(yawOf(*follower), bearing(there)), 3.0f) << "the torso at its limit";
}

// A soldier the level script orders to attack an enemy fights him with no alarm in force: he
// takes the attack behaviour, turns on the player, holds his fire until the order's delay is
// over, then shoots him down. An order against a unit of a side the table makes friendly starts
// no fight.
TEST_F(AIDemoLevelTest, AGuardOrderedByTheScriptAttacksWithoutAnAlarm)
{
    CHLOGrunt* guard = StartWithOnlyThePatrolGuardThinking();
    ASSERT_NE(guard, nullptr) << GetLevelStartFailure();
    auto* player = static_cast<CHLOUnit*>(g_localPlayers[0].controlledUnit);
    const float life = player->Life;
    RunFrames(50);
    EXPECT_EQ(Log().find("BEHAVIOUR_ATTACK"), std::string::npos) << "no order, no fight";

    setSideRelation(player->Player, guard->Player, 0);
    setSideRelation(guard->Player, player->Player, 0);
    script::UnitAttackFor(guard->ID, player->ID, 21);
    RunFrames(100);
    EXPECT_EQ(Log().find("BEHAVIOUR_ATTACK"), std::string::npos) << "an order against a friend starts no fight";
    setSideRelation(player->Player, guard->Player, 1);
    setSideRelation(guard->Player, player->Player, 1);
    EXPECT_EQ(player->Life, life);

    const size_t before = Log().size();
    script::UnitAttackFor(guard->ID, player->ID, 21);
    EXPECT_EQ(guard->AttackOrderWord, 1);
    EXPECT_EQ(guard->EngagedWord, 1);
    EXPECT_EQ(guard->TargetJoint, 21);
    EXPECT_EQ(guard->PrimaryTarget, player);
    EXPECT_GE(guard->FireDelayTime, GameMilliseconds() + 500);
    EXPECT_LE(guard->FireDelayTime, GameMilliseconds() + 2000);
    EXPECT_EQ(g_pDetectionMonitor->sightingWord, 1) << "the attack on the player is noted";
    const std::string shot = "ai PatrolGuard shot pull at " + std::to_string(player->ID);
    while (GameMilliseconds() + 40 < guard->FireDelayTime) RunFrames(1);
    EXPECT_EQ(Log().find(shot, before), std::string::npos) << "no shot before the order's delay";
    EXPECT_NE(Log().find("ai behaviour chosen " + std::to_string(guard->ID) + " BEHAVIOUR_ATTACK", before), std::string::npos)
        << Log().substr(before, 4000);
    EXPECT_EQ(g_pDetectionMonitor->alarmOn, 0) << "the fight started with no alarm";

    for (int i = 0; i < 60 && player->Life > 0.0f; ++i) RunFrames(10);
    EXPECT_NE(Log().find(shot, before), std::string::npos);
    EXPECT_LT(player->Life, life) << "the guard's shots hit the player";
}

// The script's hold-fire flag keeps an ordered soldier's trigger free, and clearing the order
// lets the fight end when nothing else would keep it going.
TEST_F(AIDemoLevelTest, AnOrderedGuardHoldsHisFireUntilReleasedAndStopsWhenTheOrderIsCleared)
{
    CHLOGrunt* guard = StartWithOnlyThePatrolGuardThinking();
    ASSERT_NE(guard, nullptr) << GetLevelStartFailure();
    auto* player = static_cast<CHLOUnit*>(g_localPlayers[0].controlledUnit);
    const float life = player->Life;

    script::UnitAttackFor(guard->ID, player->ID, 21);
    EXPECT_NE(script::UnitSetFlag(guard->ID, 1), nullptr);
    const size_t held = Log().size();
    RunFrames(300);
    EXPECT_NE(Log().find("ai behaviour chosen " + std::to_string(guard->ID) + " BEHAVIOUR_ATTACK", held), std::string::npos);
    EXPECT_EQ(Log().find("ai PatrolGuard shot pull", held), std::string::npos) << "held fire";
    EXPECT_EQ(player->Life, life);

    script::UnitSetFlag(guard->ID, 0);
    for (int i = 0; i < 60 && Log().find("ai PatrolGuard shot pull", held) == std::string::npos; ++i) RunFrames(10);
    EXPECT_NE(Log().find("ai PatrolGuard shot pull", held), std::string::npos) << "released, he fires";

    g_pDetectionMonitor->alarmOn = 0;
    g_pDetectionMonitor->alarmLevel = 0;
    script::UnitClearAttackOrder(guard->ID);
    EXPECT_EQ(guard->AttackOrderWord, 0);
    const size_t cleared = Log().size();
    RunFrames(100);
    EXPECT_NE(Log().find("ai behaviour stopped " + std::to_string(guard->ID) + " BEHAVIOUR_ATTACK", cleared), std::string::npos)
        << "with the order cleared and no alarm, the fight ends";
}

// The script's attack order, its fire delay and the hold-fire word go into the save and come back
// with a load: the guard ordered before the save still waits out his delay, then fights without an
// alarm; held before the save, he holds his fire after the load until the script releases it.
TEST_F(AIDemoLevelTest, AnOrderedGuardKeepsHisOrderDelayAndHeldFireAcrossASaveAndALoad)
{
    CHLOGrunt* guard = StartWithOnlyThePatrolGuardThinking();
    ASSERT_NE(guard, nullptr) << GetLevelStartFailure();
    auto* player = static_cast<CHLOUnit*>(g_localPlayers[0].controlledUnit);
    const int32_t guardId = guard->ID, playerId = player->ID;
    const std::string shot = "ai PatrolGuard shot pull at " + std::to_string(playerId);
    // Saves, loads through the level's start and sets the scene up again (the order is not given again).
    auto saveAndLoad = [&] {
        EXPECT_EQ(writeSaveFile(0, nullptr, g_pGame), 1);
        levelShutDown();
        EXPECT_EQ(readSaveFile(nullptr, g_pGame), 1);
        StartNamedLevel();
        guard = LeaveOnlyThePatrolGuardThinking();
        player = static_cast<CHLOUnit*>(g_localPlayers[0].controlledUnit);
        return guard != nullptr && guard->ID == guardId && player != nullptr && player->ID == playerId;
    };

    script::UnitAttackFor(guardId, playerId, 21);
    const uint32_t delayEnds = guard->FireDelayTime;
    ASSERT_GT(delayEnds, GameMilliseconds() + 400);
    ASSERT_TRUE(saveAndLoad()) << GetLevelStartFailure();
    EXPECT_EQ(guard->AttackOrderWord, 1);
    EXPECT_EQ(guard->AttackOrderTarget, player);
    EXPECT_EQ(guard->EngagedWord, 1);
    EXPECT_EQ(guard->TargetJoint, 21);
    EXPECT_EQ(guard->FireDelayTime, delayEnds);
    size_t from = Log().size();
    while (GameMilliseconds() + 40 < delayEnds) RunFrames(1);
    EXPECT_EQ(Log().find(shot, from), std::string::npos) << "no shot before the saved delay";
    for (int i = 0; i < 60 && Log().find(shot, from) == std::string::npos; ++i) RunFrames(10);
    EXPECT_NE(Log().find(shot, from), std::string::npos) << "the loaded order is carried out";
    EXPECT_EQ(g_pDetectionMonitor->alarmOn, 0);

    script::UnitSetFlag(guardId, 1);
    ASSERT_TRUE(saveAndLoad()) << GetLevelStartFailure();
    EXPECT_EQ(guard->HoldFireWord, 1);
    from = Log().size();
    RunFrames(300);
    EXPECT_EQ(guard->Brain->GetCurrentBehaviourType(), BEHAVIOUR_ATTACK) << "the fight goes on after the load";
    EXPECT_EQ(Log().find(shot, from), std::string::npos) << "his fire stays held after the load";
    script::UnitSetFlag(guardId, 0);
    for (int i = 0; i < 60 && Log().find(shot, from) == std::string::npos; ++i) RunFrames(10);
    EXPECT_NE(Log().find(shot, from), std::string::npos) << "released, he fires";
}

// A script holds a unit in its distracted behaviour (an escort, say) above his patrol; a save and
// a load in the middle must not let him drop it and walk back to his post.
TEST_F(AIDemoLevelTest, ADistractedGuardStaysDistractedAcrossASaveAndALoad)
{
    CHLOGrunt* guard = StartWithOnlyThePatrolGuardThinking();
    ASSERT_NE(guard, nullptr) << GetLevelStartFailure();
    ASSERT_NE(guard->Brain->GetBehaviour(BEHAVIOUR_DISTRACTED), nullptr);
    const int32_t guardId = guard->ID;
    GetGameFuncs()->UnitStartDistracted(guardId, 95);
    RunFrames(20);
    ASSERT_EQ(guard->Brain->GetCurrentBehaviourType(), BEHAVIOUR_DISTRACTED);

    EXPECT_EQ(writeSaveFile(0, nullptr, g_pGame), 1);
    levelShutDown();
    EXPECT_EQ(readSaveFile(nullptr, g_pGame), 1);
    StartNamedLevel();
    guard = LeaveOnlyThePatrolGuardThinking();
    ASSERT_NE(guard, nullptr) << GetLevelStartFailure();
    ASSERT_EQ(guard->ID, guardId);
    EXPECT_EQ(guard->DistractedWord, 1);
    EXPECT_EQ(guard->Brain->GetBehaviourPriority(BEHAVIOUR_DISTRACTED), 95);
    const size_t from = Log().size();
    RunFrames(100);
    EXPECT_EQ(guard->Brain->GetCurrentBehaviourType(), BEHAVIOUR_DISTRACTED) << "still held after the load";
    EXPECT_EQ(Log().find("behaviour stopped " + std::to_string(guardId) + " BEHAVIOUR_DISTRACTED", from),
              std::string::npos)
        << Log().substr(from);

    GetGameFuncs()->UnitEndDistracted(guardId);
    RunFrames(20);
    EXPECT_NE(guard->Brain->GetCurrentBehaviourType(), BEHAVIOUR_DISTRACTED) << "released, he goes back to his round";
}

}  // namespace aidemoleveltest
