// Level01: the set-up, the first frame and the per-frame checks.
#include "levels/Level01/Level01.h"

#include "levels/frame/LevelSpeech.h"

// Runs one level as a set of polled checks over a shared levelState, in which flag words record
// what has already happened, so most steps fire once. LevelInit loads the data and clears the
// state, FirstFrameInit places units, items and objectives, and LevelUpdate then drives each
// frame. Timers report back through TimerAction, mostly by raising a flag that EndCheck or
// MainChecks reads on the following frame. Movie status 2 is required for play: with any other
// value LevelUpdate stops after EndCheck.
LevelState levelState;
LEVEL_STATE_BLOCK(levelState, 124)

LevelBanks banks;
// Filled by AddObjectives in OBJ order. Calls that change an objective need the key the game
// returned, not the OBJ index.
uint8_t objectiveKeys[OBJ_COUNT];

// Ladder takes the first guard in this order that stands in region 34, and CaughtRoutine gives its
// orders to the whole list.
const int32_t kCampGuards[kCampGuardCount] = {162, 161, 160, 233, 207, 206, 205, 208, 209, 227, 228};
const ConversationCharacter kConversationCharacters[kConversationCount] = {
    {kOfficer, 1}, {kLeader, 1}, {kForger, 1}, {kTunneller, 1}, {kReceiver, 1}};

namespace {

// Timer lengths in seconds, filled when the module is loaded.
constexpr float kTimer0Length = 390.0f;
const float timerLengths[kTimerCount] = {kTimer0Length, 2.0f, 3.0f, 6.0f, 6.0f, 1.0f, kTimer0Length * 0.5f,
                                         kTimer0Length * 0.25f};

// Chatter wraps its index with & 1, which works only while there are exactly two entries.
const int32_t kChatterPrisoners[2] = {237, 238};

const LevelAnimSlot kSlots[] = {
    {"STANDING_PATROL_STANCE_WITH_RIFLE", "upright_stance_with_rifle.prs"},
    {"GUARD_PATROL_WITH_RIFLE", "guard_patrol_with_rifle.prs"},
    {"STANDING_STANCE_WITH_RIFLE", "upright_relaxed_with_rifle.prs"},
    {"STANDING_WALK_WITH_RIFLE", "upright_walk_with_rifle.prs"},
    {"SURRENDER", "Surrender_Brodwyn.prs"},
    {"SHOVEL_SNOW", "Shovel_Snow.prs"},
    {"STANDING_READING", "Standing_Reading.prs"},
    {"DRINK_STANDING", "Drink_Standing.prs"},
    {"UPRIGHT_TALK03", "upright_Talk03.prs"},
    {"SAT_READING", "Sat_Reading.prs"},
    {"SIT_PAPERWORK", "Sat_Desk_Paper_Work.prs"},
    {"STANDING_READING_TALK", "Standing_Read_Talking.prs"},
    {"STANDING_WOOD_WHITTLING", "Stand_Scratch_Idle.prs"},
};

// The game writes each line's key animation into the table, so it is not const.
FaceTalkEntry faceTalkTable[] = {
    {850, "FaceTalkDefault.kan", nullptr}, {851, "FaceTalkDefault.kan", nullptr},
    {852, "FaceTalkDefault.kan", nullptr}, {853, "FaceTalkDefault.kan", nullptr},
    {854, "FaceTalkDefault.kan", nullptr}, {856, "FaceTalkDefault.kan", nullptr},
    {857, "FaceTalkDefault.kan", nullptr}, {800, "FaceTalkDefault.kan", nullptr},
    {802, "FaceTalkDefault.kan", nullptr}, {803, "FaceTalkDefault.kan", nullptr},
    {804, "FaceTalkDefault.kan", nullptr}, {805, "FaceTalkDefault.kan", nullptr},
    {806, "FaceTalkDefault.kan", nullptr}, {807, "FaceTalkDefault.kan", nullptr},
    {809, "FaceTalkDefault.kan", nullptr}, {819, "FaceTalkDefault.kan", nullptr},
    {769, "FaceTalkDefault.kan", nullptr}, {770, "FaceTalkDefault.kan", nullptr},
    {771, "FaceTalkDefault.kan", nullptr}, {772, "FaceTalkDefault.kan", nullptr},
    {773, "FaceTalkDefault.kan", nullptr}, FACE_TALK_END,
};

// The ten objectives: text hash, second region, note hash.
struct ObjectiveRow {
    uint32_t textId;
    int32_t secondRegion;
    uint32_t noteId;
};
// Rows are matched by index with kObjectiveUnits and objectiveKeys, so a row added or moved here
// must be added or moved there too.
const ObjectiveRow kObjectives[OBJ_COUNT] = {
    {0x969DA598u, 42, 0x8734AD84u}, {0x969DA52Eu, 43, 0xE94DB9DCu}, {0x969DA5F5u, 43, 0x5D1C5E4Cu},
    {0x969DA575u, 44, 0x5E7133F0u}, {0x969DA5AEu, 43, 0xEA20D460u}, {0x969DA518u, 44, 0x8459C038u},
    {0x969DA5C3u, 45, 0x300827A8u}, {0x969DA558u, 45, 0x85EF76E6u}, {0x969DA583u, 44, 0x31BE9176u},
    {0x9DA5988Bu, 43, 0xE1AC6312u},
};
// Each objective's target unit (F has a value instead).
const int32_t kObjectiveUnits[OBJ_COUNT] = {kOfficer, kLeader, kForger, 138, kForger, -1, kTunneller, 140, 212, kForger};

void ResetLevelState() {
    LevelState& s = levelState;
    for (int32_t i = 0; i < kTimerCount; ++i) {
        s.timerRunning[i] = 0;
        s.timerRemaining[i] = 0.0f;
    }
    s.flagsA = 0;
    s.flagsB = 0;
    s.flagsC = 0;
    s.lastSeer = 0;
    // Unlike the three words above, flagsD is not zeroed: three bits are cleared, one is set, and
    // the rest keep their values.
    s.flagsD = (s.flagsD & ~(FD_HUD_TIMER | FD_SPAWN57_ARMED | 0x8u)) | FD_LAST_SIGHTING_ZERO;
    s.timerClock = Game->GetGameTime();
    firstFrameDone = 0;
    s.cutScene = 0;
    s.areaState = 0;
    s.speakerLine = 0;
    s.unusedHundred = 100;
    s.speakerUnit = -1;
    s.chatterUnit = -1;
    s.lastChatter = -1;
}

void AddObjectives() {
    Game->MissionSetMapView(13, 0, 0.0f);
    for (int32_t i = 0; i < OBJ_COUNT; ++i) {
        const ObjectiveRow& row = kObjectives[i];
        // The key is narrowed to 8 bits before it is stored, and the calls below use that stored
        // value.
        objectiveKeys[i] = static_cast<uint8_t>(Game->MissionAddObjective(row.textId, 13, row.secondRegion, -1, 0, 0.0f));
        Game->MissionAddObjectiveNote(objectiveKeys[i], row.noteId);
        // A negative entry means the objective has no target unit. Only index 5 holds -1, so it
        // alone takes the value branch.
        if (kObjectiveUnits[i] >= 0) {
            Game->MissionSetObjectiveUnit(objectiveKeys[i], kObjectiveUnits[i]);
        } else {
            Game->MissionSetObjectiveValue(objectiveKeys[i], 108);
        }
    }
    Game->MissionShowObjective(Objective(OBJ_A), 0);
}

bool PlayerInCampRegions() { return Game->PlayerInRegion(8) || Game->PlayerInRegion(9) || Game->PlayerInRegion(7); }

bool PlayerInAnyRegion(const int32_t* regions, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        if (Game->PlayerInRegion(regions[i])) return true;
    }
    return false;
}

// ---- Main checks ------------------------------------------------------------------------------

void SetActive(const int32_t* units, int32_t count, bool on) {
    for (int32_t i = 0; i < count; ++i) {
        if (on) {
            Game->HLOActivate(units[i]);
        } else {
            Game->HLODeactivate(units[i]);
        }
    }
}

// The units of the hut area's state, activated on entry and deactivated on exit.
void HutAreaUnits(int32_t state, bool on) {
    // The flags are read on every call, so the list passed on exit follows the flags at that
    // moment, not those at entry.
    const uint32_t a = levelState.flagsA;
    if (state == 1) {
        const int32_t units[] = {kOfficer, 241};
        SetActive(units, 2, on);
    } else if (state == 2) {
        const int32_t units[] = {kForger, 239, kLeader};
        // The count cuts kLeader off the end of the list, so it must stay last. Once item 140 is
        // given the leader belongs to area 3 instead, where the branch below handles him.
        SetActive(units, (a & FA_ITEM140_GIVEN) ? 2 : 3, on);
    } else if (state == 3) {
        if (a & FA_ITEM140_GIVEN) SetActive(&kLeader, 1, on);
        // kReceiver takes the tunneller's place only between the two flags: after item 140 is
        // picked and before the forger's third line. Before and after that, kTunneller is used.
        const int32_t second = ((a & FA_ITEM140_PICKED) && !(a & FA_FORGER_THIRD_LINE)) ? kReceiver : kTunneller;
        const int32_t units[] = {second, 237, 238};
        SetActive(units, 3, on);
    }
}

void HutArea() {
    LevelState& s = levelState;
    // Both tables are indexed by areaState, where 1 to 3 are the areas and 0 means outside them.
    // Entry 0 is only padding.
    static const int32_t kRegions[4] = {0, 46, 47, 48};
    static const uint32_t kBits[4] = {0, FB_AREA1, FB_AREA2, FB_AREA3};
    if (s.areaState >= 1 && s.areaState <= 3) {
        const int32_t state = s.areaState;
        // Leaving and entering take separate calls. A player who goes straight from region 46 to
        // 47 has area 1 closed on this frame and area 2 opened on the next.
        if (!Game->PlayerInRegion(kRegions[state])) {
            HutAreaUnits(state, false);
            s.areaState = 0;
            s.flagsB &= ~kBits[state];
        }
        return;
    }
    if (s.areaState != 0) return;
    int32_t entered = 0;
    // The loop stops at the first match, so where regions overlap the lowest state wins.
    for (int32_t state = 1; state <= 3 && !entered; ++state) {
        if (Game->PlayerInRegion(kRegions[state])) entered = state;
    }
    if (!entered) return;
    HutAreaUnits(entered, true);
    // Prisoner 238 is reseated, and the chatter started afresh, only if he is standing, as he is
    // after ReleaseHutGuards. His current action is cancelled and he is moved to waypoint 204
    // before he sits. If he is already seated, the running timers are left alone.
    if (entered == 3 && !Game->UnitIsSeated(238)) {
        Game->UnitRequestAction(238, 0);
        Game->UnitPlaceAtWaypointAndForget(238, 204);
        Game->SeatSitDown(204, 238, 1);
        ChatterIdleAction(237);
        ChatterIdleAction(238);
        TimerStart(Timers(), 5);
        // Chatter stays silent while chatterUnit holds a unit, so it must be -1 for the restarted
        // timer to have any effect.
        s.chatterUnit = -1;
        s.lastChatter = -1;
    }
    s.areaState = entered;
    s.flagsB |= kBits[entered];
}

void ReleaseHutGuards() {
    // Timers 3, 4 and 5 rearm themselves each time they expire. Stopping all three ends the idle
    // and chatter loops, which would otherwise keep giving 238 actions after he has been stood up
    // and moved.
    const LevelTimers timers = Timers();
    TimerStop(timers, 3);
    TimerStop(timers, 4);
    TimerStop(timers, 5);
    Game->SeatStandUp(238, 0);
    Game->UnitPlaceAtWaypointAndForget(238, 211);
    Game->UnitSayFlatDefault(kPlayer, 808, banks.speech);
    const int32_t guards[] = {205, 207, 206, 209, 208};
    SetActive(guards, 5, true);
    Game->UnitResumeWaypoints(209);
    Game->UnitResumeWaypoints(208);
    // Lets RestoreGuards227And228 run again. It still brings back only a guard whose own
    // bring-back bit is set.
    levelState.flagsB &= ~FB_GUARDS_RESTORED;
}

void Ladder() {
    LevelState& s = levelState;
    // FB_LADDER_ACTIVE mirrors whether kPushable is in region 35. The ladder is switched only when
    // the two differ, not on every frame.
    if (s.flagsB & FB_LADDER_ACTIVE) {
        for (const int32_t guard : kCampGuards) {
            // The flag is tested inside the loop because the first guard found sets it, and the
            // remaining guards are then skipped. That keeps the message, the camera and
            // CaughtRoutine to a single run.
            if ((s.flagsA & FA_CAUGHT_IN_HUT_AREA) || !Game->UnitInRegion(guard, 34)) continue;
            s.flagsA |= FA_CAUGHT_IN_HUT_AREA;
            // Guard 209 only has his waypoint set to -1. Any other guard is distracted, and
            // attacks only if he can see the player.
            if (guard == 209) {
                Game->UnitSetWaypoint(209, -1);
            } else {
                Game->UnitStartDistracted(guard, 200);
                if (Game->UnitCanSee(guard, kPlayer, 1, 0)) {
                    Game->UnitAttackFor(guard, kPlayer, 21);
                    Game->UnitRequestActionOrIdle(kPlayer, 1, 124);
                }
            }
            Game->HudCloseMessage();
            Game->HudShowMessage(0x0DB655FFu);
            Game->CameraSetActive(30);
            CaughtRoutine();
        }
        if (!Game->UnitInRegion(kPushable, 35)) {
            Game->LadderSetEnabled(kLadder, 0);
            s.flagsB &= ~FB_LADDER_ACTIVE;
        }
    } else if (Game->UnitInRegion(kPushable, 35)) {
        Game->LadderSetEnabled(kLadder, 1);
        s.flagsB |= FB_LADDER_ACTIVE;
    }
}

void ExtraGuards() {
    LevelState& s = levelState;
    // The two conditions are not opposites. An active ladder prevents units 243 and 244 from being
    // activated but does not remove them; only the player pushing does that.
    if (!(s.flagsB & FB_LADDER_ACTIVE) && !(s.flagsA & FA_EXTRA_GUARDS_ACTIVE) && Game->UnitIsPushing(kPlayer) == 0) {
        Game->HLOActivate(243);
        Game->HLOActivate(244);
        s.flagsA |= FA_EXTRA_GUARDS_ACTIVE;
    }
    if ((s.flagsA & FA_EXTRA_GUARDS_ACTIVE) && Game->UnitIsPushing(kPlayer) == 1) {
        Game->HLODeactivate(243);
        Game->HLODeactivate(244);
        s.flagsA &= ~FA_EXTRA_GUARDS_ACTIVE;
    }
}

void Guard233Hearing() {
    LevelState& s = levelState;
    // FC_HEARING_233 records whether behaviours 7 and 8 are enabled. It starts clear, matching
    // FirstFrameInit, which disables both. Any one of three conditions enables them: the player in
    // region 54, an alarm, or the guard outside region 54. Disabling needs all three to be false
    // and the guard's alertness to be 1, so they stay on until he has calmed down.
    if (s.flagsC & FC_HEARING_233) {
        if (!Game->PlayerInRegion(54) && !Alarm() && Game->UnitGetAlertness(kGuard233) == 1 &&
            Game->UnitInRegion(kGuard233, 54)) {
            Game->UnitDisableBehaviour(kGuard233, 7);
            Game->UnitDisableBehaviour(kGuard233, 8);
            s.flagsC &= ~FC_HEARING_233;
        }
    } else if (Game->PlayerInRegion(54) || Alarm() || !Game->UnitInRegion(kGuard233, 54)) {
        Game->UnitEnableBehaviour(kGuard233, 7);
        Game->UnitEnableBehaviour(kGuard233, 8);
        s.flagsC |= FC_HEARING_233;
    }
}

void EndRegion() {
    LevelState& s = levelState;
    // Either flag blocks a second run, so the player may stay in region 4 without restarting the
    // ending.
    if ((s.flagsA & (FA_END_CUTSCENE | FA_SUCCESS)) || !Game->PlayerInRegion(4)) return;
    s.flagsA |= FA_END_CUTSCENE;
    Game->LightSwitchOn(48);
    const int32_t units[] = {kOfficer, kLeader, kForger, kTunneller, kReceiver};
    SetActive(units, 5, false);
    const bool started = Game->TriggerEMovie("EndLevel", 6) != 0;
    Game->SoundPlayMusic(banks.music, 23, 1);
    if (started) {
        // Any status other than 2 makes LevelUpdate return early, so checks and timers pause while
        // the cut-scene plays.
        s.sg_gameOrMovieStatus = 0;
        s.cutScene = 7;
    } else {
        // Without the cut-scene its end would never come and the level could never end: what
        // follows it runs at once.
        CutSceneOver(7);
    }
}

void RestoreGuards227And228() {
    LevelState& s = levelState;
    // Polled until the player is in a camp region and at most 14 units are active. The count is
    // taken once, before the loop, so starting from 14 and restoring both guards can end at 16.
    if ((s.flagsB & FB_GUARDS_RESTORED) || !(s.flagsA & FA_REINFORCEMENT_ARMED) || !PlayerInCampRegions() ||
        Game->CountActiveUnits() > 14) {
        return;
    }
    const struct {
        int32_t unit;
        uint32_t bit;
        int32_t waypoint;
    } guards[] = {{227, FB_BRING_BACK_227, 123}, {228, FB_BRING_BACK_228, 136}};
    for (const auto& g : guards) {
        // A guard is restored only if asked for, and his bit is then cleared. The flag after the
        // loop is set even if neither guard was due.
        if (!(s.flagsB & g.bit)) continue;
        Game->HLOActivate(g.unit);
        Game->UnitPlaceAtWaypointAndForget(g.unit, g.waypoint);
        Game->UnitSetWaypoint(g.unit, g.waypoint);
        Game->UnitSetAIState(g.unit, 0);
        s.flagsB &= ~g.bit;
    }
    s.flagsB |= FB_GUARDS_RESTORED;
}

void PostsReached() {
    LevelState& s = levelState;
    // The bits are spread over flagsA and flagsB, so each row carries a pointer to its word, and
    // testing and clearing go through that pointer.
    const struct {
        int32_t unit;
        uint32_t* word;
        uint32_t bit;
    } posts[] = {{207, &s.flagsA, FA_POSTED_207}, {206, &s.flagsA, FA_POSTED_206}, {205, &s.flagsA, FA_POSTED_205},
                 {208, &s.flagsB, FB_POSTED_208}, {209, &s.flagsB, FB_POSTED_209}};
    for (const auto& post : posts) {
        // A posted guard stays active until the player is in one of the camp regions. The bit is
        // then cleared, so he is deactivated once per posting.
        if (!(*post.word & post.bit) || !PlayerInCampRegions()) continue;
        Game->HLODeactivate(post.unit);
        *post.word &= ~post.bit;
    }
}

void MainChecks() {
    LevelState& s = levelState;
    HutArea();
    if (!(s.flagsB & FB_ITEM212_DELIVERED) && !(s.flagsA & FA_OFFICER_TALKED) && Game->PlayerInRegion(49) &&
        Game->DetectionMonitorIsEnabled() == 0) {
        s.flagsA |= FA_OFFICER_TALKED;
        Game->UnitRequestAction(kOfficer, 0);
        // Takes back the item FirstFrameInit gave the officer, before the scene starts.
        Game->GruntRemoveItemById(kOfficer, 234);
        Game->PlayerRequestMovementMode(2);
        StartCutScene("L01_Talk_SBO", 2, s.sg_gameOrMovieStatus, s.cutScene);
    }
    if (!(s.flagsA & FA_LEADER_TALKED) && Game->PlayerInRegion(37) && !Alarm()) {
        s.flagsA |= FA_LEADER_TALKED;
        Game->UnitRequestAction(kLeader, 0);
        Game->PlayerRequestMovementMode(2);
        StartCutScene("L01_Talk_Ruxo", 3, s.sg_gameOrMovieStatus, s.cutScene);
    }
    // TimerAction raises this flag and it is consumed here, so one expiry is handled once. If item
    // 138 has already been handed over, the expiry is dropped and guard 233 stays where he is.
    if (s.flagsA & FA_TIMER0_EXPIRED) {
        s.flagsA &= ~FA_TIMER0_EXPIRED;
        if (!(s.flagsA & FA_ITEM138_HANDED)) {
            // He has to leave his seat before the waypoint and patrol orders that follow.
            if (Game->UnitIsSeated(kGuard233)) Game->SeatStandUp(kGuard233, 0);
            Game->UnitSetAlertness(kGuard233, 2);
            Game->UnitSetWaypoint(kGuard233, 103);
            Game->UnitSetAIState(kGuard233, 0);
            Game->UnitResumeWaypoints(kGuard233);
            s.flagsA |= FA_GUARD233_PATROL;
        }
    }
    // The hut guards go through two stages: once item 140 is given, entering region 50 releases
    // them, and the detection monitor then sends them to their posts. As the second test comes
    // after the first, both can happen in one pass.
    if (!(s.flagsA & FA_HUT_GUARDS_RELEASED) && (s.flagsA & FA_ITEM140_GIVEN) && Game->PlayerInRegion(50)) {
        ReleaseHutGuards();
        s.flagsA |= FA_HUT_GUARDS_RELEASED;
    }
    if (!(s.flagsA & FA_HUT_GUARDS_POSTED) && (s.flagsA & FA_HUT_GUARDS_RELEASED) &&
        Game->DetectionMonitorIsEnabled() == 1) {
        HutGuardsToPosts(false);
        s.flagsA |= FA_HUT_GUARDS_POSTED;
    }
    // Sets the bring-back bits once. This comes before RestoreGuards227And228 below, which may
    // therefore act on them in the same frame.
    if ((s.flagsA & FA_TIMER2_OR_233_KILLED) && !(s.flagsA & FA_REINFORCEMENT_ARMED)) {
        s.flagsB |= FB_BRING_BACK_227 | FB_BRING_BACK_228;
        s.flagsA |= FA_REINFORCEMENT_ARMED;
    }
    Ladder();
    ExtraGuards();
    Guard233Hearing();
    EndRegion();
    RestoreGuards227And228();
    PostsReached();
}

// The chatter: the nearer of the two prisoners (within 400.0, not the one chosen last) says its
// line, unless a line or another chatter line runs. Timer 5 then restarts at 1 to 4 seconds.
void Chatter() {
    LevelState& s = levelState;
    if (s.speakerLine == 0 && s.chatterUnit == -1 && s.chatterBlocked == 0) {
        // The random start decides who is measured first. As the comparison below is strict, that
        // prisoner wins when both are equally far away.
        const int32_t start = Game->RandomInt(0, 1);
        float best = 400.0f;
        int32_t chosen = -1;
        for (int32_t k = 0; k < 2; ++k) {
            const int32_t prisoner = kChatterPrisoners[(start + k) & 1];
            // A prisoner the game cannot measure keeps this distance and is never chosen.
            float distance = best;
            Game->UnitsDistance(kPlayer, prisoner, &distance, 1);
            if (distance < best && prisoner != s.lastChatter) {
                best = distance;
                chosen = prisoner;
            }
        }
        // Stored even when nobody was chosen, which clears the memory. With only 237 in range he
        // speaks, the next free pass picks nobody and stores -1, and the pass after that may pick
        // him again.
        s.lastChatter = chosen;
        if (chosen != -1) {
            Game->UnitSayDefault(chosen, 3543, banks.speech, 200.0f);
            s.chatterUnit = chosen;
        }
    }
    // Outside the condition on purpose: only this call keeps the loop going, so it must run even
    // when nothing was said.
    TimerStartFor(Timers(), 5, Game->RandomFloat(1.0f, 4.0f));
}

void TimerAction(int32_t timer) {
    LevelState& s = levelState;
    // Timers 0 to 2 only raise flags. TimersRun comes after EndCheck and MainChecks in
    // LevelUpdate, so those flags are acted on one frame later. Timer 6 has no case and its expiry
    // does nothing here.
    switch (timer) {
    case 0: s.flagsA |= FA_TIMER0_EXPIRED; break;
    case 1: s.flagsA |= FA_FAILED_ARREST; break;
    case 2: s.flagsA |= FA_TIMER2_OR_233_KILLED; break;
    case 3: ChatterIdleAction(237); break;
    case 4: ChatterIdleAction(238); break;
    case 5: Chatter(); break;
    case 7: HintOnce(FB_HINT_TIMER7, 0x4CDF4424u); break;
    default: break;
    }
}

void SpawnPointSwitch() {
    LevelState& s = levelState;
    const int32_t monitor = Game->DetectionMonitorIsEnabled();
    // FD_SPAWN57_ARMED remembers the last setting, so the spawn point is set up or reset only when
    // the monitor changes. Any monitor value other than 1 counts as off.
    if (monitor == 1 && !(s.flagsD & FD_SPAWN57_ARMED)) {
        Game->SpawnPointSetup(57, 2, 3, 0);
        s.flagsD |= FD_SPAWN57_ARMED;
    } else if (monitor != 1 && (s.flagsD & FD_SPAWN57_ARMED)) {
        Game->SpawnPointReset(57, 1);
        s.flagsD &= ~FD_SPAWN57_ARMED;
    }
}

// The active test comes first, so a deactivated guard never reaches the sight check.
bool SeesActiveGuard(int32_t guard) { return Game->HLOIsActive(guard) && Game->UnitCanSee(kPlayer, guard, 1, 0); }

void Hints() {
    LevelState& s = levelState;
    const bool quiet = Game->DetectionMonitorIsEnabled() == 0;
    // HintOnce tests the bit as well. Testing it first here skips the region, input and sight
    // queries for hints already shown.
    const auto pending = [&s](uint32_t bit) { return !(s.flagsB & bit); };
    static const int32_t kHutRegions[] = {18, 17, 27, 28, 29, 30, 32, 31};
    static const int32_t kYardRegions[] = {20, 21, 26};
    static const int32_t kFenceRegions[] = {22, 23, 24, 25};
    static const int32_t kRegions39[] = {39, 40};
    if (pending(FB_HINT_REGION36) && Game->PlayerInRegion(36)) HintOnce(FB_HINT_REGION36, 0xB2644A89u);
    if (pending(FB_HINT_STEALTH) && quiet && Game->InputIsActionPressed(47)) HintOnce(FB_HINT_STEALTH, 0xC6E34384u);
    if (pending(FB_HINT_FIRE) && quiet && Game->InputIsActionPressed(0) && Game->GruntIsHeld(kPlayer) == 0) {
        HintOnce(FB_HINT_FIRE, 0x59A51ED9u);
    }
    if (pending(FB_HINT_HELD_STEALTH) && quiet && Game->InputIsActionPressed(47) && Game->GruntIsHeld(kPlayer) == 1) {
        HintOnce(FB_HINT_HELD_STEALTH, 0x715C6111u);
    }
    if (pending(FB_HINT_MOVEMENT1) && quiet && Game->UnitIsMovementMode1(kPlayer)) HintOnce(FB_HINT_MOVEMENT1, 0xC1C5DBC0u);
    if (pending(FB_HINT_MOVEMENT0) && quiet && Game->UnitIsMovementMode0(kPlayer)) HintOnce(FB_HINT_MOVEMENT0, 0xAC74598Au);
    if (pending(FB_HINT_HUT_REGIONS) && quiet && PlayerInAnyRegion(kHutRegions, 8)) {
        HintOnce(FB_HINT_HUT_REGIONS, 0xF055B8C2u);
    }
    if (pending(FB_HINT_YARD_REGIONS) && quiet && PlayerInAnyRegion(kYardRegions, 3)) {
        HintOnce(FB_HINT_YARD_REGIONS, 0x4FA1048Du);
    }
    if (pending(FB_HINT_FENCE_REGIONS) && quiet && PlayerInAnyRegion(kFenceRegions, 4)) {
        HintOnce(FB_HINT_FENCE_REGIONS, 0xFCAD3ECAu);
    }
    if (pending(FB_HINT_REGION39) && PlayerInAnyRegion(kRegions39, 2)) HintOnce(FB_HINT_REGION39, 0x5FD8470Du);
    if (pending(FB_MESSAGE_REGION41) && Game->PlayerInRegion(41)) {
        Game->HudShowMessageFormatted(0x27D06DF3u, 0, Game->LocaleGetCodeString(5), 5, 1);
        // This message does not go through HintOnce, so its bit has to be set by hand or it would
        // show again on every frame in region 41.
        s.flagsB |= FB_MESSAGE_REGION41;
    }
    // Shares its bit with the stealth hint: whichever shows first suppresses the other.
    if (pending(FB_HINT_STEALTH) && quiet && Game->PlayerIsNotBusy() == 1) HintOnce(FB_HINT_STEALTH, 0x74BA1FA6u);
    if (pending(FB_HINT_GUARDS_160_161) && (SeesActiveGuard(161) || SeesActiveGuard(160))) {
        HintOnce(FB_HINT_GUARDS_160_161, 0xF97A6AD4u);
    }
    if (pending(FB_HINT_GUARD_162) && quiet && SeesActiveGuard(162)) HintOnce(FB_HINT_GUARD_162, 0xFEA4022Au);
}

void EndCheck() {
    LevelState& s = levelState;
    // Once the mission has an end state, neither outcome is reported again.
    if (Game->MissionGetEndState() != 0) return;
    // Success is tested first, so it wins if a failure flag is set as well.
    if (s.flagsA & FA_SUCCESS) {
        Game->MissionCompleteObjective(Objective(OBJ_J));
        MissionSucceed(banks.music);
    } else if (s.flagsA & (FA_FAILED_ARREST | FA_FAILED_KILLED)) {
        if (Game->UnitIsPushing(kPlayer) == 1) Game->GruntStopPushing(kPlayer, kPushable);
        MissionFail(banks.music);
    }
}

}  // namespace

// The handle points into levelState rather than holding its own copy, so a fresh one can be made
// for each call and they all work on the same timers.
LevelTimers Timers() {
    return LevelTimers{levelState.timerRunning, levelState.timerRemaining, kTimerCount, &levelState.timerClock,
                       timerLengths};
}

bool Alarm() { return Game->DetectionMonitorIsEnabled() != 0; }

void ChatterIdleAction(int32_t prisoner) {
    // Each call picks an action and rearms the prisoner's own timer, whose expiry calls this again
    // through TimerAction. The loop repeats every 6 to 12 seconds, not at the table length, until
    // ReleaseHutGuards stops it. Any id other than 237 is handled as 238.
    const float delay = Game->RandomFloat(6.0f, 12.0f);
    if (prisoner == 237) {
        Game->UnitRequestAction(237, Game->RandomInt(0, 2) == 0 ? 159 : 160);
        TimerStartFor(Timers(), 3, delay);
    } else {
        Game->UnitRequestAction(238, Game->RandomInt(0, 1) == 0 ? 161 : 162);
        TimerStartFor(Timers(), 4, delay);
    }
}

void HutGuardsToPosts(bool resume) {
    const struct {
        int32_t guard;
        int32_t post;
    } posts[] = {{209, 191}, {208, 195}, {207, 192}, {206, 194}, {205, 193}};
    for (const auto& p : posts) {
        float position[3];
        Game->WaypointGetPosition(position, p.post);
        // Home and waypoint are both moved to the post.
        Game->UnitSetHomePosition(p.guard, position[0], position[1], position[2]);
        Game->UnitSetWaypoint(p.guard, p.post);
        if (resume) Game->UnitResumeWaypoints(p.guard);
    }
    // A separate loop, so that all five guards have their new home and waypoint before any
    // distraction is ended.
    for (const auto& p : posts) Game->UnitEndDistracted(p.guard);
}

void CaughtRoutine() {
    for (const int32_t guard : kCampGuards) {
        Game->UnitSetAIState(guard, 2);
        Game->UnitRequestAction(guard, 27);
    }
    Game->PlayerSetControl(0);
    Game->DetectionMonitorClearFlag();
    // Timer 1 runs for 2 seconds, then raises FA_FAILED_ARREST, and EndCheck fails the mission on
    // the next frame. The player has no control in the meantime.
    TimerStart(Timers(), 1);
}

void SayLine(int32_t unit, int32_t line) {
    // Cuts off a prisoner who is chattering, so that he does not talk over the line. Chatter in
    // turn stays silent while speakerLine is not 0.
    if (levelState.chatterUnit != -1) Game->UnitStopSpeech(levelState.chatterUnit);
    SayBlockingLine(levelState.speakerLine, levelState.speakerUnit, unit, line, banks.speech);
}

void HintOnce(uint32_t bit, uint32_t textId) {
    // The bit is always looked up in flagsB, so only FB_ values may be passed. ResetLevelState
    // clears that word, which makes the hints available again.
    if (levelState.flagsB & bit) return;
    Game->HudShowHint(textId);
    levelState.flagsB |= bit;
}

void LevelInit() {
    LoadStandardBanks("01", banks);
    Game->AnimLoadStandardSet();
    Game->AnimLoadPushPullSet();
    Game->AnimLoadLadderSet();
    Game->AnimLoadTowerFallSet();
    Game->AnimLoadSittingSet();
    Game->AnimLoadSleepingSet();
    BindLevelAnimations(kSlots, static_cast<int32_t>(sizeof kSlots / sizeof kSlots[0]), IDLE_STANDARD);
    // No length is passed: the table is closed by FACE_TALK_END, which must remain its last entry.
    Game->FaceTalkSetTable(faceTalkTable);
    LoadLevelData("OW_Level01.env", "OW_Level01.loc", "MAPS_1.img");
    Game->MissionSetNameId(0x0F7C6082u);
    ResetLevelState();
    FinishLevelInit();
}

void FirstFrameInit() {
    LevelState& s = levelState;
    Game->SoundPlayMusic(banks.music, 24, 1);
    Game->SetDisguiseThreshold(3);

    float start[3];
    float end[3];
    Game->WaypointGetPosition(start, 22);
    Game->WaypointGetPosition(end, 23);
    // The pushable's track runs from waypoint 22 to waypoint 23.
    Game->FeatureSetPushTrack(kPushable, start, end, 75.0f, 150.0f, Game->SoundGetInterfaceBank(), 965, 1, 1);

    Game->SidesSetEnemies(0, 2);
    Game->SidesSetEnemies(1, 2);
    Game->HudShowTimer(0);
    Game->RegionSetValueOn(0, 3);
    Game->RegionSetValueOn(2, 3);
    Game->RegionSetValueOn(1, 3);

    const int32_t undamaged[] = {kOfficer, kLeader, kForger, kTunneller, kReceiver, 225};
    for (const int32_t unit : undamaged) Game->UnitDisableDamage(unit);
    Game->UnitSetFlagH(145, 0);
    Game->LightSwitchOff(48);
    Game->ItemSetVisible(234, 0);
    Game->ItemSetVisible(235, 0);

    Game->SpawnPointAdd(57, 0);
    Game->SpawnPointAdd(56, 0);
    Game->SpawnPointAdd(58, 0);
    Game->SpawnPointSetFollowUp(57, 1, kPlayer);
    Game->SpawnPointAddUnit(161, 0);
    Game->SpawnPointAddUnit(160, 0);

    AddObjectives();

    Game->WeatherStop();
    Game->LevelTimerStart(1, 0.0f, 0, 0);

    // The officer, and the three units in the orders table below, start inactive. HutAreaUnits
    // activates them when the player enters their area.
    Game->HLODeactivate(kOfficer);
    Game->UnitRequestAction(kOfficer, 297);
    Game->GruntGiveItem(kOfficer, 234);
    Game->GruntSelectItemByKey(kOfficer, 234);
    Game->UnitSetMinAlertness(241, 1);
    Game->UnitSetAlertness(241, 1);
    Game->UnitSetFlagG(241, 0);
    Game->UnitRequestAction(241, 240);
    const struct {
        int32_t unit;
        int32_t action;
    } orders[] = {{kLeader, 298}, {kForger, 240}, {kTunneller, 325}};
    for (const auto& order : orders) {
        Game->HLODeactivate(order.unit);
        Game->UnitSetFlagG(order.unit, 0);
        Game->UnitRequestAction(order.unit, order.action);
        if (order.unit == kLeader) {
            Game->GruntGiveItem(kLeader, 235);
            Game->GruntSelectItemByKey(kLeader, 235);
        }
    }

    // These first calls start the idle loops, which then keep themselves going through timers 3
    // and 4.
    ChatterIdleAction(237);
    ChatterIdleAction(238);

    // Agrees with FB_LADDER_ACTIVE being clear after the reset. Ladder enables it once kPushable
    // is in region 35.
    Game->LadderSetEnabled(kLadder, 0);
    // LevelUpdate runs its checks only at status 2, so without this line the level would stand
    // still.
    s.sg_gameOrMovieStatus = 2;
    // Shown on a fresh start only, not after a restored save.
    if (!restoredFromSave) Game->HudShowMessageFormatted(0xB79CA6F5u, 0, Game->LocaleGetCodeString(14), 14, 1);

    TimerStart(Timers(), 5);
    s.chatterUnit = -1;
    s.lastChatter = -1;

    const int32_t flagged[] = {205, 207, 206, 209, 208, 227, 228, kGuard233};
    for (const int32_t guard : flagged) Game->UnitSetFlagE(guard, 1);
    // Must agree with FC_HEARING_233 being clear, because Guard233Hearing trusts that flag and
    // does not ask the game.
    Game->UnitDisableBehaviour(kGuard233, 7);
    Game->UnitDisableBehaviour(kGuard233, 8);
    Game->LightSwitchOff(68);
}

void LevelUpdate() {
    RunFirstFrameOnce();
    // Comes before the status test, so the mission can still end while a cut-scene holds the rest
    // back. The end state is tested again below because this call may just have ended the mission.
    EndCheck();
    if (levelState.sg_gameOrMovieStatus != 2) return;
    if (Game->MissionGetEndState() != 0) return;
    MainChecks();
    TimersRun(Timers(), &TimerAction);
    SpawnPointSwitch();
    Hints();
}

// Nothing in the block indexes a table: the timer words are only compared, the ids and states
// only tested.
bool ValidateLoadedState() { return true; }
