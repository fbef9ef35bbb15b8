// Level07: the set-up, the mission start, the first frame, the per-frame checks and the timers.
#include "levels/Level07/Level07.h"

LevelState levelState;
LEVEL_STATE_BLOCK(levelState, 180)

LevelBanks banks;
// Loaded in LevelInit. TimerAction hands it to each UnitSay call for guard 164, while the numbered
// lines said through UnitSayDefault come from banks.speech.
OwSoundBank* guardBank = nullptr;
uint32_t forgingEmitter = 0;

namespace {

// Indexed by timer number and handed out through Timers(). The relative lengths set the order of
// events: timers 11 (0.1) and 12 (0.7) start together, so the singer's line comes before the
// guard's reaction. Changing one entry can reorder such a pair.
const float timerLengths[kTimerCount] = {3.0f, 1.0f, 5.0f, 1.5f, 30.0f, 7.0f, 28.0f, 3.0f,
                                         10.0f, 2.0f, 2.0f, 0.1f, 0.7f, 5.0f, 3.0f};

// A unit that has stood in its state this long (ms) is sent away.
constexpr uint32_t kUnspawnThreshold = 5000;

const LevelAnimSlot kSlots[] = {
    {"STANDING_PATROL_STANCE_WITH_RIFLE", "upright_stance_with_rifle.prs"},
    {"GUARD_PATROL_WITH_RIFLE", "guard_patrol_with_rifle.prs"},
    {"STANDING_STANCE_WITH_RIFLE", "upright_relaxed_with_rifle.prs"},
    {"STANDING_WALK_WITH_RIFLE", "upright_walk_with_rifle.prs"},
    {"SIT_PAPERWORK", "Sat_Desk_Paper_Work.prs"},
    {"KNEELING_TWIDDLING", "kneeling_generic_action.prs"},
    {"DRINK_STANDING", "Drink_Standing.prs"},
    {"SURRENDER", "Surrender_Varnek.prs"},
    {"SURRENDER_2", "Upright_Surrender.prs"},
    {"DRUNK", "Drunk.prs"},
};

// The game writes each line's key animation into the table, so it is not const.
FaceTalkEntry faceTalkTable[] = {FACE_TALK_END};

// The tunnel watch, in the order it is tried.
const int32_t kTunnelWatch[] = {164, 135, 137, 141, 150};

// The nine objectives, by slot: text hash, second region, note hash, unit (or value when negative).
struct ObjectiveRow {
    uint32_t textId;
    int32_t secondRegion;
    uint32_t noteId;
    int32_t unit;
    int32_t value;
};
// A row's position is its slot number, which the rest of the module passes to Objective(), so rows
// must not be moved. Slots 6 and 8 have unit -1 and therefore use their value, 24; the others name
// a unit and their value is not read.
const ObjectiveRow kObjectives[kObjectiveSlots] = {
    {0x969DA598u, 7, 0x8734AD84u, 112, 0}, {0x969DA52Eu, 8, 0xE94DB9DCu, 5, 0},
    {0x969DA5F5u, 8, 0x5D1C5E4Cu, 20, 0},  {0x969DA5AEu, 8, 0xEA20D460u, 122, 0},
    {0x969DA575u, 7, 0x5E7133F0u, 157, 0}, {0x969DA518u, 7, 0x8459C038u, 156, 0},
    {0x969DA5C3u, 7, 0x300827A8u, -1, 24}, {0x969DA558u, 7, 0x85EF76E6u, 159, 0},
    {0x969DA583u, 7, 0x31BE9176u, -1, 24},
};
// The order the slots are created in.
const int32_t kObjectiveOrder[kObjectiveSlots] = {0, 1, 2, 4, 3, 5, 6, 7, 8};

// The swarms: one descriptor, copied by the row for each region.
SwarmDescriptor swarm;

// Puts the state block back to its starting values before anything is loaded. Clearing
// firstFrameDone makes LevelUpdate run FirstFrameInit again. The timer clock, the distraction
// handle and the objective keys are left alone here, because InitialiseMission fills them.
void ResetLevelState() {
    LevelState& s = levelState;
    s.progress = 0;
    // Only the listed bits are cleared; any other bit of flags2 passes through unchanged. The
    // compound bit starts set, and CompoundArea replaces it with the real answer on the first pass
    // of the checks.
    s.flags2 = (s.flags2 & ~(0x1u | 0x2u | 0x4u | 0x8u | 0x10u | 0x20u | F2_PUSHING | F2_158_CRAWLING)) | F2_IN_COMPOUND;
    s.deferredSelector = 0;
    ClearLine();
    s.tunnelState = TS_COVERED;
    s.distractionState = DS_IDLE;
    s.pendingCutScene = 0;
    firstFrameDone = 0;
    s.sg_gameOrMovieStatus = 2;
    for (int32_t i = 0; i < kTimerCount; ++i) {
        s.timerRunning[i] = 0;
        s.timerRemaining[i] = 0.0f;
    }
}

bool DeadOrCaptured(int32_t unit) { return Game->UnitIsDead(unit) || Game->GruntIsCaptured(unit); }

// Puts the cover on waypoint 24 and gives it a push track from there to waypoint 23. Waypoint 24
// is thus the closed position, and UpdateTunnelState measures the opening as the distance from it.
// The combat mode and F2_COVER_ENABLED are switched off together, since CoverEnabling trusts the
// flag to tell it the current mode.
void SetUpCover() {
    float start[3];
    float end[3];
    Game->UnitTeleportToWaypoint(kCover, 24);
    Game->WaypointGetPosition(start, 24);
    Game->WaypointGetPosition(end, 23);
    Game->FeatureSetPushTrack(kCover, start, end, 50.0f, 150.0f, Game->SoundGetInterfaceBank(), 965, 1, 1);
    Game->UnitSetCombatMode(kCover, 0);
    levelState.flags2 &= ~F2_COVER_ENABLED;
}

// ---- Per-frame checks ---------------------------------------------------------------------------

void CompoundArea() {
    // The seven regions count as one area, so a single hit is enough and their order does not
    // matter. The flag is rewritten on every pass and keeps no memory of an earlier visit.
    static const int32_t kRegions[] = {9, 10, 11, 12, 15, 14, 13};
    bool inside = false;
    for (const int32_t region : kRegions) {
        if (Game->UnitInRegion(kPlayer, region)) {
            inside = true;
            break;
        }
    }
    if (inside) {
        levelState.flags2 |= F2_IN_COMPOUND;
    } else {
        levelState.flags2 &= ~F2_IN_COMPOUND;
    }
}

// Moves the distraction on by at most one state per pass. Timer 10 sets DS_INIT, which sends the
// singer to waypoint 17; once he is within 300 of it the guards are drawn and the state becomes
// DS_GUARD_DRAWN. EndDistraction later sets DS_OVER, which matches neither branch.
void DistractionSequence() {
    LevelState& s = levelState;
    const LevelTimers timers = Timers();
    if (s.distractionState == DS_INIT) {
        Game->UnitStartDistracted(kSinger, 90);
        Game->UnitSetWaypoint(kSinger, 17);
        Game->UnitResumeWaypoints(kSinger);
        Game->UnitSetDistractedMode2(kSinger);
        s.distractionState = DS_WALKING;
    } else if (s.distractionState == DS_WALKING && Game->UnitNearWaypoint(kSinger, 17, 300.0f)) {
        Game->UnitResetCounter(kGuard164);
        Game->UnitSetDistractedMode3(kGuard164);
        Game->UnitSetWaypoint(kGuard164, 71);
        Game->UnitResumeWaypoints(kGuard164);
        Game->UnitAttackFor(kGuard144, kSinger, 16);
        Game->UnitSetScriptValueA(kGuard144, 1);
        s.distractionState = DS_GUARD_DRAWN;
    }
    // Tested apart from the state above: it fires the first time the singer is found outside
    // region 12, whatever the state. Without the PF_SINGING latch both timers would be started
    // again on every pass and would not get to run out.
    if (!(s.progress & PF_SINGING) && !Game->UnitInRegion(kSinger, 12)) {
        TimerStart(timers, 11);
        TimerStart(timers, 12);
        s.progress |= PF_SINGING;
    }
}

// Fails the mission when one of the watching units is alive and in region 16 while the tunnel is
// not covered. PF_TUNNEL_FOUND makes this happen once.
void TunnelWatch() {
    LevelState& s = levelState;
    if (s.progress & PF_TUNNEL_FOUND) return;
    // During a push the cover moves between passes, so the state is measured again before it is
    // tested. Otherwise the state from the last UpdateTunnelState call still holds.
    if (s.flags2 & F2_PUSHING) UpdateTunnelState();
    if (s.tunnelState == TS_COVERED) return;
    for (const int32_t unit : kTunnelWatch) {
        if (Game->UnitIsDead(unit) || !Game->UnitInRegion(unit, 16)) continue;
        // The player reacts with an action if he is in the same region as the watcher; elsewhere
        // he just loses control.
        if (Game->UnitInRegion(kPlayer, 16)) {
            Game->UnitRequestActionOrIdle(kPlayer, 1, 124);
        } else {
            Game->PlayerSetControl(0);
        }
        Game->HudCloseMessage();
        Game->HudShowMessage(0x0DB655FFu);
        Game->UnitRequestActionOrIdle(kTunneller, 1, 125);
        MissionFail(banks.music);
        s.progress |= PF_TUNNEL_FOUND;
        return;
    }
}

// Lets the cover be used only while the player is in region 9, and only once the papers exist.
// F2_COVER_ENABLED remembers the last setting, so the engine is called on entering and leaving
// rather than on each pass. The tunneller's target follows the player in the same way until the
// collapse, after which it is left alone.
void CoverEnabling() {
    LevelState& s = levelState;
    if (!(s.progress & PF_PAPERS)) return;
    const bool collapsed = (s.progress & PF_COLLAPSE) != 0;
    if ((s.flags2 & F2_COVER_ENABLED) && Game->PlayerInRegion(9) == 0) {
        Game->UnitSetCombatMode(kCover, 0);
        s.flags2 &= ~F2_COVER_ENABLED;
        if (!collapsed) Game->UnitClearTarget(kTunneller);
    } else if (!(s.flags2 & F2_COVER_ENABLED) && Game->PlayerInRegion(9) == 1) {
        Game->UnitSetCombatMode(kCover, 1);
        s.flags2 |= F2_COVER_ENABLED;
        if (!collapsed) Game->UnitSetTarget(kTunneller, kPlayer);
    }
}

// The order matters: TunnelWatch may refresh tunnelState during a push, and the collapse and cover
// checks below it read that value.
void MainChecks() {
    LevelState& s = levelState;
    CompoundArea();
    DistractionSequence();
    TunnelWatch();
    if (!(s.progress & PF_TUNNEL_HINT) && (s.progress & PF_PAPERS) && Game->UnitInRegion(kPlayer, 16)) {
        s.progress |= PF_TUNNEL_HINT;
        Game->HudShowHint(0x9E45050Bu);
    }
    // Needs the cover at least 136 from waypoint 24, the push finished and the player within 140
    // of that waypoint. The flag is set before the cut-scene starts because StartLevelCutScene may
    // run the follow-up at once, and because UpdateTunnelState keeps the ladder off without it.
    if (!(s.progress & PF_COLLAPSE) && s.tunnelState == TS_FULLY_OPEN && !(s.flags2 & F2_PUSHING) &&
        Game->UnitNearWaypoint(kPlayer, 24, 140.0f)) {
        s.progress |= PF_COLLAPSE;
        Game->UnitRequestAction(kTunneller, 0);
        StartLevelCutScene("Level07_TunnelCollapse", 2);
    }
    // Closes the tunnel behind the player. The state is measured again straight away, as it is
    // otherwise refreshed here only during a push; with the cover back on waypoint 24 it reads
    // TS_COVERED, so this condition is false on the next pass.
    if (s.tunnelState != TS_COVERED && (s.progress & PF_ITEM165) && Game->UnitInRegion(kPlayer, 23)) {
        Game->UnitTeleportToWaypoint(kCover, 24);
        UpdateTunnelState();
    }
    CoverEnabling();
    // Ends the tunneller's crawl once he is within 50 of waypoint 134: he is put exactly on it
    // before the action is requested. Clearing the flag keeps the action from being requested
    // again on each pass.
    if ((s.flags2 & F2_158_CRAWLING) && Game->UnitNearWaypoint(kTunneller, 134, 50.0f)) {
        Game->GruntStepToWaypoint(kTunneller, 134);
        Game->UnitSetAIState(kTunneller, 2);
        Game->UnitRequestAction(kTunneller, 134);
        s.flags2 &= ~F2_158_CRAWLING;
    }
    // F2_SPAWN_ARMED turns the monitor's level into edges: spawn point 86 is set up once when the
    // monitor goes on and reset once when it goes off. Any result other than 1 counts as off.
    const int32_t monitor = Game->DetectionMonitorIsEnabled();
    if (monitor == 1 && !(s.flags2 & F2_SPAWN_ARMED)) {
        s.flags2 |= F2_SPAWN_ARMED;
        Game->SpawnPointSetup(86, 2, 3, 0);
    } else if (monitor != 1 && (s.flags2 & F2_SPAWN_ARMED)) {
        s.flags2 &= ~F2_SPAWN_ARMED;
        Game->SpawnPointReset(86, 1);
    }
}

// Called through TimersRun with the number of a timer that has run out. Some cases chain further
// timers: 12 starts 1 and 3, 4 leads to 7 through EndDistraction, and 2 and 5 start themselves
// again.
void TimerAction(int32_t timer) {
    LevelState& s = levelState;
    const LevelTimers timers = Timers();
    switch (timer) {
    case 1:
        Game->UnitAttackFor(kGuard144, kSinger, 16);
        Game->UnitSetScriptValueA(kGuard144, 1);
        break;
    case 2:
        // Polls rather than waits: a guard 4000 ms into his state gives another round of timer 2,
        // and so does one at exactly 5000, since the test is strictly greater.
        if (Game->UnitTimeInState(kGuard150) > kUnspawnThreshold) {
            Game->HLODeactivate(kGuard150);
        } else {
            TimerStart(timers, 2);
        }
        break;
    case 3:
        if (DeadOrCaptured(kGuard164)) break;
        Game->UnitStopSpeech(kGuard164);
        Game->UnitSay(kGuard164, 3, guardBank, 600.0f, nullptr);
        Game->UnitSetDistractedMode3(kGuard164);
        Game->UnitSetWaypoint(kGuard164, 18);
        break;
    case 4: EndDistraction(); break;
    case 5:
        // Ends the chain of repeated lines: once the state has moved on or the guard is dead or
        // captured, the timer is not started again.
        if (s.distractionState != DS_GUARD_DRAWN || DeadOrCaptured(kGuard164)) break;
        Game->UnitStopSpeech(kGuard164);
        Game->UnitSayDefault(kGuard164, 857, banks.speech, 600.0f);
        // A random length from 7 to 15 replaces the table's fixed 7.0 for the repeats, so the line
        // does not come at an even beat.
        TimerStartFor(timers, 5, Game->RandomFloat(7.0f, 15.0f));
        break;
    case 6:
        Game->UnitAttackFor(kGuard164, kSinger, 16);
        Game->UnitStopSpeech(kGuard164);
        Game->UnitSay(kGuard164, 3, guardBank, 1200.0f, nullptr);
        break;
    case 7:
        // Releases the guards after the distraction: guard 164 loses the target and distracted
        // state that timer 12 gave him, and guard 144's script value goes back from 1 to 0.
        Game->UnitResetCounter(kGuard164);
        Game->UnitEndDistracted(kGuard164);
        Game->UnitClearTarget(kGuard164);
        Game->UnitSetScriptValueA(kGuard144, 0);
        break;
    // Only marks the start. The checks run before the timers in LevelUpdate, so
    // DistractionSequence acts on this in the next pass.
    case 10: s.distractionState = DS_INIT; break;
    case 11:
        if (!Game->UnitIsSpeaking(kSinger)) Game->UnitSayDefault(kSinger, 855, banks.speech, 600.0f);
        break;
    case 12:
        // The reaction is played once per mission, even if timer 12 runs out again.
        if (s.progress & PF_GUARD164_REACTED) break;
        s.progress |= PF_GUARD164_REACTED;
        Game->UnitStartDistracted(kGuard164, 65);
        Game->UnitStopSpeech(kGuard164);
        Game->UnitSay(kGuard164, 510, guardBank, 600.0f, nullptr);
        Game->UnitSetTarget(kGuard164, kSinger);
        // Timer 1 (1.0) runs out before timer 3 (1.5), so guard 144 turns on the singer before
        // guard 164 speaks again and leaves for waypoint 18.
        TimerStart(timers, 1);
        TimerStart(timers, 3);
        break;
    case 13:
        Game->UnitStartDistracted(kGuard150, 31);
        Game->UnitSetWaypoint(kGuard150, 99);
        Game->UnitResumeWaypoints(kGuard150);
        s.progress |= PF_GUARD150_SENT;
        break;
    case 14:
        Game->UnitClearTarget(kGuard150);
        Game->UnitSetWaypoint(kGuard150, 75);
        Game->UnitResumeWaypoints(kGuard150);
        break;
    default: break;  // timers 0, 8 and 9 are never started
    }
}

}  // namespace

// A view onto levelState's own arrays and clock, built afresh for each caller. Starting or
// stopping a timer through it changes the state block itself, so the copies held by different
// functions agree.
LevelTimers Timers() {
    return LevelTimers{levelState.timerRunning, levelState.timerRemaining, kTimerCount, &levelState.timerClock,
                       timerLengths};
}

// Derives the tunnel state and the ladder from the cover's distance to waypoint 24: up to 10 is
// covered, 136 or more is fully open, and anything between, such as 60, is open but too narrow for
// the ladder. Call it after moving the cover, since nothing else sets these states apart from the
// reset.
void UpdateTunnelState() {
    LevelState& s = levelState;
    float distance = 0.0f;
    // With no distance to be had, the previous state and ladder setting stay as they are.
    if (!Game->UnitDistanceToWaypoint(kCover, 24, &distance)) return;
    if (distance <= 10.0f) {
        s.tunnelState = TS_COVERED;
        Game->LadderSetEnabled(kLadder, 0);
    } else if (distance >= 136.0f) {
        s.tunnelState = TS_FULLY_OPEN;
        Game->LadderSetEnabled(kLadder, 1);
    } else {
        s.tunnelState = TS_OPEN;
        Game->LadderSetEnabled(kLadder, 0);
    }
    // Overrides the branches above: before the collapse the ladder stays off even when fully open.
    // Setting PF_COLLAPSE does not switch it on by itself; that takes another call of this
    // function.
    if (!(s.progress & PF_COLLAPSE)) Game->LadderSetEnabled(kLadder, 0);
}

// Object 205 is active only while the cover is at rest and not fully open. It reads the stored
// tunnelState, so after a move UpdateTunnelState has to run first.
void UpdateObject205() {
    if ((levelState.flags2 & F2_PUSHING) || levelState.tunnelState == TS_FULLY_OPEN) {
        Game->HLODeactivate(205);
    } else {
        Game->HLOActivate(205);
    }
}

// Sends the singer to waypoint 70 and winds the distraction down. Timers 5 and 6 are stopped so
// that guard 164 does not go on calling or attack the singer afterwards; timer 7 then releases the
// guards a little later.
void EndDistraction() {
    LevelState& s = levelState;
    const LevelTimers timers = Timers();
    Game->UnitClearTarget(kSinger);
    Game->UnitSetWaypoint(kSinger, 70);
    Game->UnitResumeWaypoints(kSinger);
    Game->UnitStopSpeech(kSinger);
    Game->UnitRequestAction(kSinger, 0);
    TimerStop(timers, 5);
    TimerStop(timers, 6);
    Game->HudStartTimer(0);
    s.distractionState = DS_OVER;
    TimerStart(timers, 7);
}

// Needs the handle that InitialiseMission stored, where the distraction was created inactive.
void OfferDistraction() {
    Game->MissionSetDistractionActive(levelState.distraction, 1);
    levelState.flags2 |= F2_DISTRACTION_OFFERED;
    Game->HLOActivate(kSinger);
}

// Cuts off the unit's current speech, then records the line and its speaker until ClearLine or the
// next call. The line is stored in 16 bits, so numbers above 32767 would not survive.
void SayLine(int32_t unit, int32_t line) {
    Game->UnitStopSpeech(unit);
    Game->UnitSayDefault(unit, line, banks.speech, 600.0f);
    levelState.speakerLine = static_cast<int16_t>(line);
    levelState.speakerUnit = unit;
}

void ClearLine() {
    levelState.speakerLine = 0;
    levelState.speakerUnit = -1;
}

// On success, status 0 halts LevelUpdate's checks and timers, and the pending number says what has
// to follow. Callers should set their progress flags first, since the follow-up can run before
// this returns.
void StartLevelCutScene(const char* name, int32_t pending) {
    if (Game->TriggerEMovie(name, 6) == 1) {
        levelState.sg_gameOrMovieStatus = 0;
        levelState.pendingCutScene = pending;
    } else {
        // Without the cut-scene its end would never come and the level could not go on: what
        // follows it runs at once.
        CutSceneOver(pending);
    }
}

void InitialiseMission() {
    LevelState& s = levelState;
    for (int32_t i = 0; i < kTimerCount; ++i) s.timerRunning[i] = 0;
    // The clock starts from now, so time that passed before the mission start is not charged to
    // the first timer pass.
    s.timerClock = Game->GetGameTime();
    s.distraction = Game->MissionAddDistraction(16, "Distraction #1\nOsric", 17, 1);
    Game->MissionAddDistractionUnit(s.distraction, kSinger);
    Game->MissionSetDistractionActive(s.distraction, 0);
    s.flags2 &= ~F2_DISTRACTION_OFFERED;

    for (const int32_t slot : kObjectiveOrder) {
        const ObjectiveRow& row = kObjectives[slot];
        // The key is filed under its slot, not under the order of creation, so slots 3 and 4 can
        // be created the other way round. It is narrowed to 8 bits and must fit 0 to 255.
        s.objectiveKeys[slot] = static_cast<uint8_t>(Game->MissionAddObjective(row.textId, 6, row.secondRegion, -1, 0, 0.0f));
        Game->MissionAddObjectiveNote(Objective(slot), row.noteId);
        if (row.unit >= 0) {
            Game->MissionSetObjectiveUnit(Objective(slot), row.unit);
        } else {
            Game->MissionSetObjectiveValue(Objective(slot), row.value);
        }
    }
    Game->MissionShowObjective(Objective(0), 0);
    Game->MissionShowObjective(Objective(2), 0);
    Game->MissionShowObjective(Objective(1), 0);

    swarm = SwarmDescriptor{};
    swarm.speed = 250.0f;
    swarm.speedSpread = 50.0f;
    swarm.spriteIndex = 109;
    swarm.colour = 0xFF000000u;
    swarm.value = 0.1f;
    const struct {
        int32_t members;
        int32_t region;
    } swarms[] = {{4, 29}, {4, 27}, {4, 26}, {5, 28}, {5, 25}, {5, 24}};
    for (const auto& entry : swarms) {
        // Only the member count differs between the swarms; everything else set above is shared by
        // each of them.
        swarm.memberCount = entry.members;
        Game->SwarmCreateInRegion(&swarm, entry.region);
    }

    Game->SeatAdd(108);
    Game->SeatAdd(109);
    Game->SeatAdd(110);
    // The seats are added on every start, but the three units are seated only in a new game.
    if (!restoredFromSave) {
        Game->SeatSitDown(108, kForger, 1);
        Game->SeatSitDown(109, kAdviser, 1);
        Game->SeatSitDown(110, kGiver159, 1);
    }
}

void LevelInit() {
    ResetLevelState();
    banks.music = LoadMusicBank("07");
    banks.level = LoadLevelBank("07");
    guardBank = Game->SoundLoadBank("GermanGuard.sbk");
    banks.speech = LoadSpeechBank("07");
    Game->AnimLoadStandardSet();
    Game->AnimLoadPushPullSet();
    Game->AnimLoadLadderSet();
    Game->AnimLoadTowerFallSet();
    Game->AnimLoadLockpickSet();
    Game->AnimLoadSittingSet();
    BindLevelAnimations(kSlots, static_cast<int32_t>(sizeof kSlots / sizeof kSlots[0]), IDLE_STANDARD);
    Game->FaceTalkSetTable(faceTalkTable);
    // The map sheet's name is lower case; the data layer finds names without regard to case.
    LoadLevelData("OW_Level07.env", "OW_Level07.loc", "maps_7.img");
    levelState.sg_gameOrMovieStatus = 2;
    FinishLevelInit();
}

// Set-up that waits for the first running frame. It also runs for a restored game, so steps that
// must not be repeated there are guarded by restoredFromSave.
void FirstFrameInit() {
    LevelState& s = levelState;
    Game->SetDisguiseThreshold(3);
    SetUpCover();
    // Must follow SetUpCover, so that the state and the ladder match the cover's new place.
    UpdateTunnelState();
    Game->UnitStartDistracted(kCarrier148, 25);
    Game->UnitSetAIState(kCarrier148, 2);
    Game->UnitSetWaypoint(kCarrier148, -1);
    s.progress |= PF_FIRST_FRAME;
    const int32_t kFlagged[] = {140, 142, 143, 144};
    for (const int32_t unit : kFlagged) Game->HLOSetFlag20(unit);
    Game->GruntGiveItem(kCarrier148, 5);
    // Points 86 to 90 are added before 86 gets its follow-up, search and retire settings below.
    for (int32_t point = 86; point <= 90; ++point) Game->SpawnPointAdd(point, 0);
    Game->SpawnPointAddUnit(162, 0);
    Game->SpawnPointAddUnit(163, 0);
    Game->SpawnPointSetFollowUp(86, 1, kPlayer);
    Game->SpawnPointSetSearchMode(86, 3);
    Game->SpawnPointSetRetireMode(86, 1);
    const int32_t kValueRegions[] = {1, 2, 3, 0, 4};
    for (const int32_t region : kValueRegions) Game->RegionSetValueOn(region, 3);
    const int32_t kUndamageable[] = {kTunneller, kCarrier148, kGiver159, kSinger, kForger};
    for (const int32_t unit : kUndamageable) Game->HLOSetDamageable(unit, 0);
    Game->SidesSetEnemies(0, 2);
    Game->SidesSetEnemies(1, 2);
    // The item has to be given before it can be selected by its key, and selected before the
    // action starts. A restored game skips all three.
    if (!restoredFromSave) {
        Game->GruntGiveItem(kTunneller, 204);
        Game->GruntSelectItemByKey(kTunneller, 204);
        Game->UnitRequestAction(kTunneller, 296);
    }
    Game->ItemSetVisible(165, 0);
    Game->ItemSetVisible(200, 0);
    const int32_t kIdle[] = {kForger, kAdviser, kGiver159};
    for (const int32_t unit : kIdle) Game->UnitSetAIState(unit, 2);
    Game->UnitSetFlagE(kGuard150, 1);
}

void LevelUpdate() {
    // The set-up waits for the game to run (not before a cut-scene has ended).
    if (!firstFrameDone && levelState.sg_gameOrMovieStatus == 2) {
        FirstFrameInit();
        firstFrameDone = 1;
    }
    // While a cut-scene plays or after the mission has ended, neither the checks nor the timers
    // run.
    if (levelState.sg_gameOrMovieStatus != 2) return;
    if (Game->MissionGetEndState() != 0) return;
    MainChecks();
    TimersRun(Timers(), &TimerAction);
}

// After the copy: the cover can be pushed again once the papers exist. Nothing in the block
// indexes a table: the keys go to rows that ignore unknown ones, the rest is only compared.
bool ValidateLoadedState() {
    // Sets the engine's mode and the flag together so that they agree. If the player is not in
    // region 9, CoverEnabling switches both off again on its next pass.
    if (levelState.progress & PF_PAPERS) {
        Game->UnitSetCombatMode(kCover, 1);
        levelState.flags2 |= F2_COVER_ENABLED;
    }
    return true;
}
