// Level08: the set-up, the first frame, the end check, the triggers, the timers and the hints.
#include "levels/Level08/Level08.h"

#include "levels/frame/LevelSpeech.h"

// Drives the level from one shared block. LevelInit clears it and loads the resources, the first
// update sets up units and objectives, and each later one checks for the end, then runs triggers,
// timers, spawn arming and hints. The steps talk to each other through named flags and bits: a
// timer sets a flag that a trigger acts on in the next update, since the triggers run before the
// timers. While sg_gameOrMovieStatus is not 2, only the end check runs.
LevelState levelState;
LEVEL_STATE_BLOCK(levelState, 240)

LevelBanks banks;
// Indexed by objective slot and filled by AddObjectives; until then the entries are 0 and name no
// objective of this level.
uint8_t objectiveKeys[OBJ_COUNT];

namespace {

// Every timer of this level is started with its own length; these are the lengths it uses.
const float timerLengths[kTimerCount] = {1.0f, 4.0f, 4.0f, 2.0f, 1.0f, 4.0f};

// The speech queue index before a queue is made (kept outside the block).
int32_t speechQueue = 100;

// The four rifle-stance slots go to the flashlight files: no set row binds those slots, so the
// bindings after the standard set stand.
const LevelAnimSlot kSlots[] = {
    {"SURRENDER", "Surrender_Varnek.prs"},
    {"CHANGE_CLOTHES", "Change_Uniform.prs"},
    {"CHANGE_CLOTHES_KNEEL", "Change_Uniform_Kneeling.prs"},
    {"CHANGE_CLOTHES_CRAWL", "Change_Uniform_Prone.prs"},
    {"UPRIGHT_USE_PHONE", "Upright_UsePhone.prs"},
    {"TELEPHONE_PICKUP", "Telephone_Pickup.prs"},
    {"TELEPHONE_SPEAK", "Telephone_Speak.prs"},
    {"TELEPHONE_PUTDOWN", "Telephone_Putdown.prs"},
    {"LOOK_AT_NOTICE", "Look_At_Notice_Mid.prs"},
    {"STANDING_PATROL_STANCE_WITH_RIFLE", "Upright_relaxed_with_Flashlight.prs"},
    {"GUARD_PATROL_WITH_RIFLE", "Upright_walk_with_Flashlight.prs"},
    {"STANDING_STANCE_WITH_RIFLE", "Upright_relaxed_with_Flashlight.prs"},
    {"STANDING_WALK_WITH_RIFLE", "Upright_walk_with_Flashlight.prs"},
};

// Holds nothing but the end marker: the level has no entries of its own, yet the table handed over
// in LevelInit still needs its end.
FaceTalkEntry faceTalkTable[] = {FACE_TALK_END};

// Clears the block for a new start, but not all of it: word59 loses only the depot bit and keeps
// its others, while the timer clock and the movie status are left to FirstFrameInit and
// IntroCheck. Zeroing firstFrameDone lets the first-frame set-up run again.
void ResetLevelState() {
    LevelState& s = levelState;
    for (int32_t i = 0; i < kTimerCount; ++i) {
        s.timerRunning[i] = 0;
        s.timerRemaining[i] = 0.0f;
    }
    for (int32_t& flag : s.named) flag = 0;
    for (int32_t& word : s.unused12) word = 0;
    s.spawnArmed = 0;
    s.unused51 = 0;
    s.bits = 0;
    s.conversation = 0;
    s.pendingCutScene = 0;
    s.word59 &= ~W59_DEPOT_OBJECTIVES;
    speechQueue = 100;
    firstFrameDone = 0;
    ClearLine();
}

// Status 0 holds LevelUpdate to its end check while the intro movie plays; 2 lets the whole update
// run. Called at the end of both LevelInit and FirstFrameInit, so the status is right again once
// the set-up is done.
void IntroCheck() {
    if (Game->LevelIntroMoviePlaying() != 0) {
        levelState.sg_gameOrMovieStatus = 0;
    } else {
        Game->ScriptNop500(kTruck, 0);
        levelState.sg_gameOrMovieStatus = 2;
    }
}

void AddObjectives() {
    struct Row {
        uint32_t textId;
        int32_t secondRegion;
        uint32_t noteId;
        int32_t unit;  // -1: the value instead
        int32_t value;
    };
    // The row's position is the objective's slot, so the rows must stay in the order of the OBJ_
    // values. A unit of -1 selects the value instead: the first row is tied to unit 207, the
    // second to value 25.
    const Row rows[OBJ_COUNT] = {{0x969DA598u, 32, 0x8734AD84u, 207, 0},
                                 {0x969DA52Eu, 30, 0xE94DB9DCu, -1, 25},
                                 {0x969DA5F5u, 30, 0x5D1C5E4Cu, 137, 0},
                                 {0x969DA575u, 30, 0x5E7133F0u, 210, 0},
                                 {0x969DA5AEu, 31, 0xEA20D460u, -1, 81}};
    Game->MissionSetMapView(5, 0, 0.0f);
    for (int32_t i = 0; i < OBJ_COUNT; ++i) {
        // The key is kept in one byte, so it has to lie between 0 and 255 for the later calls to
        // find the objective.
        objectiveKeys[i] = static_cast<uint8_t>(Game->MissionAddObjective(rows[i].textId, 5, rows[i].secondRegion, -1, 0, 0.0f));
        Game->MissionAddObjectiveNote(objectiveKeys[i], rows[i].noteId);
        if (rows[i].unit >= 0) {
            Game->MissionSetObjectiveUnit(objectiveKeys[i], rows[i].unit);
        } else {
            Game->MissionSetObjectiveValue(objectiveKeys[i], rows[i].value);
        }
    }
    Game->MissionShowObjective(Objective(OBJ_A), 0);
}

bool InVehicle() { return Game->GruntIsInVehicle(kPlayer) != 0; }

void EndCheck() {
    LevelState& s = levelState;
    if (Game->MissionGetEndState() != 0) return;
    // Reaching the end is tested before the failures, so if both are flagged in the same update
    // the level is won. The bit is set before TheEnd because NF_END_LEVEL stays set and the end
    // state can remain 0 during the truck cut-scene; without the bit the ending would start anew
    // with each update.
    if (Named(NF_END_LEVEL) && !(s.bits & B_END_STARTED)) {
        Game->MissionCompleteObjective(Objective(OBJ_E));
        s.bits |= B_END_STARTED;
        TheEnd();
    } else if (Named(NF_DEAD) || Named(NF_ARRESTED) || Named(NF_RESISTANCE_KILLED)) {
        MissionFail(banks.music);
    }
}

// Runs once, and only for a player who enters region 16 after B_ITEM207 has been set; entering
// earlier does not use it up. Lights 59 and 60, switched on here, were put out in FirstFrameInit.
void SupplyTruck() {
    LevelState& s = levelState;
    if ((s.bits & B_SUPPLY_TRUCK) || !(s.bits & B_ITEM207) || !Game->PlayerInRegion(16)) return;
    Game->HLOActivate(kSupplyTruck);
    Game->HLOActivate(228);
    Game->UnitSetCanMove(228, 0);
    Game->UnitStartDistracted(228, 200);
    Game->LightSwitchOn(59);
    Game->LightSwitchOn(60);
    Game->UnitSetWaypoint(kSupplyTruck, 89);
    Game->VehicleSetValue(kSupplyTruck, 1.0f);
    Game->VehicleSetThrottle(kSupplyTruck, 80.0f);
    s.bits |= B_SUPPLY_TRUCK;
}

// Two sounds, both only while the sleeper's alertness is 1. Region 34 just plays one. Region 8
// also starts timer 1 with 4 seconds, whose end sets NF_SLEEPER_WAKES for the last step here.
void Floorboards() {
    LevelState& s = levelState;
    if (!Named(NF_CREAK_QUIET) && Game->UnitGetAlertness(kSleeper) == 1 && Game->PlayerInRegion(34)) {
        SetNamed(NF_CREAK_QUIET);
        Game->SoundPlay(banks.level, 849);
    }
    if (!Named(NF_CREAK) && Game->UnitGetAlertness(kSleeper) == 1 && Game->PlayerInRegion(8) &&
        Game->GruntIsEngaged(kPlayer) == 0) {
        Game->SoundPlay(banks.level, 1459);
        TimerStartFor(Timers(), 1, 4.0f);
        SetNamed(NF_CREAK);
    }
    // Clearing NF_CREAK lets region 8 creak again if the sleeper's alertness ever returns to 1.
    // NF_CREAK_QUIET is not cleared, so the sound of region 34 is not repeated.
    if (Named(NF_SLEEPER_WAKES)) {
        Game->UnitSetAlertness(kSleeper, 2);
        Game->UnitSetTarget(kSleeper, kPlayer);
        SetNamed(NF_CREAK, 0);
        SetNamed(NF_SLEEPER_WAKES, 0);
    }
    (void)s;
}

// Hails a player who drives into region 14 without having shown the pass, unless the detection
// monitor is on.
void CheckpointHail() {
    LevelState& s = levelState;
    if (Named(NF_PASS_SHOWN) || Named(NF_HAIL_1) || !InVehicle() || !Game->PlayerInRegion(14) ||
        Game->DetectionMonitorIsEnabled() != 0) {
        return;
    }
    if (Game->HLOIsActive(kCheckpointGuard)) {
        speechQueue = Game->SpeechQueueCreate();
        Game->SpeechQueueAddUnitLine(speechQueue, kCheckpointGuard, 851, banks.speech, 1000.0f, 0, 0);
        Game->SpeechQueueAddUnitLine(speechQueue, kCheckpointGuard, 852, banks.speech, 1000.0f, 0, 0);
        Game->SpeechQueuePlay(speechQueue);
        s.conversation = 1;
    }
    // Set even when the guard was not active and nothing was said, so the hail is tried once and
    // does not come late if he appears afterwards.
    SetNamed(NF_HAIL_1);
}

// Called on every update, so each step keeps its own flag or bit to run once; NF_GUARD_SPEECH
// works the other way round and is cleared after use, so timer 2 can bring the line again.
void Triggers() {
    LevelState& s = levelState;
    if (!(s.bits & B_190_SENT) && Game->PlayerInRegion(33)) {
        s.bits |= B_190_SENT;
        // A seated unit is made to stand before it gets its waypoint.
        if (Game->UnitIsSeated(190)) Game->SeatStandUp(190, 0);
        Game->UnitSetWaypoint(190, 17);
    }
    SupplyTruck();
    if (!Named(NF_DEACTIVATE_UNITS) && Game->PlayerInRegion(4)) {
        SetNamed(NF_DEACTIVATE_UNITS);
        const int32_t away[] = {213, 214, kSleeper};
        for (const int32_t unit : away) Game->HLODeactivate(unit);
        const int32_t depot[] = {238, kOfficer, 230};
        for (const int32_t unit : depot) Game->HLOActivate(unit);
    }
    Floorboards();
    CheckpointHail();
    if (Named(NF_GUARD_SPEECH)) {
        Game->UnitSayDefault(194, 853, banks.speech, 1000.0f);
        SetNamed(NF_GUARD_SPEECH, 0);
    }
    if (!(s.bits & B_VEHICLE_IN_REGION0) && InVehicle() && Game->PlayerInRegion(0)) s.bits |= B_VEHICLE_IN_REGION0;
    if (!Named(NF_DEAD) && !Named(NF_PASS_SHOWN) && Game->PlayerInRegion(29)) {
        if (!InVehicle()) Game->UnitKill(kPlayer);
        // The flag is tested afresh because the kill just above may already have set it. On foot
        // the player is killed directly; in a vehicle the truck is destroyed instead.
        if (!Named(NF_DEAD) && InVehicle()) Game->VehicleDestroy(kTruck);
    }
    if (!Named(NF_IN_EXIT_ZONE) && Game->PlayerInRegion(1)) {
        SetNamed(NF_IN_EXIT_ZONE);
        // EndCheck has already run in this update, so the ending starts with the next one.
        SetNamed(NF_END_LEVEL);
    }
    if (!(s.word59 & W59_DEPOT_OBJECTIVES) && Game->PlayerInRegion(4)) {
        s.word59 |= W59_DEPOT_OBJECTIVES;
        Game->MissionCompleteObjective(Objective(OBJ_B));
        Game->MissionShowObjective(Objective(OBJ_C), 1);
        Game->MissionShowObjective(Objective(OBJ_D), 0);
    }
}

// Called by TimersRun with the number of the timer that ran out. Timers 0 to 2 only set flags,
// which leaves the work to the triggers; the others act at once.
void TimerAction(int32_t timer) {
    switch (timer) {
    case 0: SetNamed(NF_ILLEGAL_OVER); break;
    case 1: SetNamed(NF_SLEEPER_WAKES); break;
    case 2: SetNamed(NF_GUARD_SPEECH); break;
    case 3: Game->UnitSayFlatDefault(213, 856, banks.speech); break;
    case 4: Game->UnitSetWaypoint(kOfficer, 6); break;
    case 5:
        Game->UnitSetWaypoint(kOfficer, 4);
        Game->UnitResumeWaypoints(kOfficer);
        break;
    default: break;
    }
}

// Acts only when the detection monitor changes: spawnArmed remembers the last state, so point 77
// is set up once when the monitor comes on and reset once when it goes off, not in every update.
void SpawnArming() {
    LevelState& s = levelState;
    const int32_t monitor = Game->DetectionMonitorIsEnabled();
    if (monitor == 1 && s.spawnArmed == 0) {
        Game->SpawnPointSetup(77, 2, 3, 2);
        s.spawnArmed = 1;
    } else if (monitor != 1 && s.spawnArmed == 1) {
        Game->SpawnPointReset(77, 1);
        s.spawnArmed = 0;
    }
}

// Each hint is shown once and then remembered, the four in the table by their named flag. A new
// region hint needs a flag of its own, since a shared one would silence the other.
void Hints() {
    LevelState& s = levelState;
    const struct {
        NamedFlag flag;
        int32_t region;
        uint32_t textId;
    } hints[] = {{NF_HELP_GOONS, 10, 0xF0DE1EDAu},
                 {NF_HELP_GATE, 11, 0x21E1721Eu},
                 {NF_HELP_KEY, 12, 0x41B5A669u},
                 {NF_HELP_PAPERS, 13, 0x794BED58u}};
    for (const auto& hint : hints) {
        if (Named(hint.flag) || Game->PlayerInRegion(hint.region) != 1) continue;
        Game->HudShowHint(hint.textId);
        SetNamed(hint.flag);
    }
    // Having the keys makes this hint pointless, so it is dropped for good if they are found
    // before the player comes within 500 of the truck.
    if (!Named(NF_GOT_KEYS) && !(s.bits & B_TRUCK_HINT) && Game->UnitsWithinRange(kPlayer, kTruck, 500.0f, 1)) {
        Game->HudShowHint(0xECC9C75Fu);
        s.bits |= B_TRUCK_HINT;
    }
    if (!Named(NF_HELP_GET_PAPERS) && InVehicle() && Game->PlayerInRegion(4)) {
        Game->HudShowHint(0x014A0B14u);
        SetNamed(NF_HELP_GET_PAPERS);
    }
}

}  // namespace

// Returned by value, but it points into levelState, so starting or stopping a timer through it
// changes the level's own state.
LevelTimers Timers() {
    return LevelTimers{levelState.timerRunning, levelState.timerRemaining, kTimerCount, &levelState.timerClock,
                       timerLengths};
}

void SayLine(int32_t unit, int32_t line, float range) {
    SayBlockingLine(levelState.speakerLine, levelState.speakerUnit, unit, line, banks.speech, range);
}

void ClearLine() { ClearBlockingLine(levelState.speakerLine, levelState.speakerUnit); }

// On foot the mission succeeds at once while the player walks on to waypoint 110. With a vehicle,
// success waits for TruckEndingOver, after the cut-scene.
void TheEnd() {
    LevelState& s = levelState;
    if (!InVehicle()) {
        Game->CameraSetActive(5);
        Game->PlayerSetControl(0);
        Game->UnitSetWord(kPlayer, 1);
        Game->UnitSetWaypoint(kPlayer, 110);
        Game->UnitResumeWaypoints(kPlayer);
        MissionSucceed(banks.music);
        return;
    }
    Game->DetectionMonitorClearFlag();
    Game->UnitDisableDamage(kTruck);
    Game->SetMovieSystemFlagB();
    Game->VehiclePlaceAtWaypoint(kTruck, 13, 0);
    Game->GruntExitVehicle(kPlayer);
    Game->ScreenFadeOut(0.0f, 1, 1, 1);
    Game->LightSwitchOn(69);
    Game->LightSwitchOn(64);
    s.pendingCutScene = 1;
    // A non-zero answer means the cut-scene has started; status 0 then keeps triggers, timers and
    // hints from running behind it.
    if (Game->TriggerEMovie("ENDLEVEL_TRUCK", 6) != 0) {
        s.sg_gameOrMovieStatus = 0;
    } else {
        // Without the cut-scene its end would never come: the mission completes at once.
        TruckEndingOver();
    }
}

void TruckEndingOver() {
    // Once: a second cut-scene end does not complete the mission again.
    if (Game->MissionGetEndState() != 0) return;
    Game->DetectionMonitorClearFlag();
    MissionSucceed(banks.music);
    Game->ScreenFadeOut(0.0f, 1, 1, 1);
    Game->HLODeactivate(231);
}

void LevelInit() {
    ResetLevelState();
    LoadStandardBanks("08", banks);
    Game->SetGameWord(banks.speech);
    Game->AnimLoadStandardSet();
    Game->AnimLoadShowPassSet();
    Game->AnimLoadVehicleSet();
    Game->AnimLoadSittingSet();
    Game->AnimLoadLockpickSet();
    Game->AnimLoadSleepingSet();
    Game->AnimLoadDogSet();
    // When the animations were kept from an earlier load, the idle table and the slots above are
    // not bound again.
    if (Game->LevelAnimsKept() == 0) {
        Game->AnimLoadTable(IdleAnimTable(IDLE_STANDARD));
        for (const LevelAnimSlot& slot : kSlots) Game->AnimLoadToSlot(slot.slotName, slot.fileName);
    }
    Game->LoadEnvironment("OW_Level08.env");
    Game->MissionLoadMapImages("MAPS_8.img");
    Game->LocaleSetLevelFile("OW_Level08.loc");
    Game->FaceTalkSetTable(faceTalkTable);
    FinishLevelInit();
    IntroCheck();
}

// Set-up that works on the level's units, regions and lights, done in the first update and not in
// LevelInit.
void FirstFrameInit() {
    LevelState& s = levelState;
    Game->SoundPlayMusic(banks.music, 24, 1);
    Game->SetDisguiseThreshold(3);
    Game->SidesSetEnemies(0, 2);

    Game->RegionSetKindOff(2, 3);
    Game->RegionSetKindOn(4, 3);
    Game->UnitCheckIdInRegion(189, 2, nullptr);
    Game->UnitCheckIdInRegion(189, 4, nullptr);
    Game->UnitSetTarget(189, kPlayer);
    Game->RegionSetKindOff(6, 3);
    Game->UnitCheckIdInRegion(204, 6, nullptr);
    Game->UnitSetTarget(204, kPlayer);
    Game->RegionSetKindOff(3, 3);
    Game->RegionSetKindOn(0, 3);
    Game->UnitCheckIdInRegion(kCheckpointGuard, 3, nullptr);
    Game->UnitCheckIdInRegion(kCheckpointGuard, 0, nullptr);
    Game->UnitSetTarget(kCheckpointGuard, kPlayer);

    const int32_t flagged[] = {238, kOfficer, kCheckpointGuard};
    for (const int32_t unit : flagged) Game->UnitSetFlagE(unit, 1);
    Game->GruntGiveItem(kPlayer, 212);
    Game->GruntGiveItem(kPlayer, 219);
    // Lights 59 and 60 come on again with the supply truck, 69 and 64 in the truck ending.
    const int32_t lights[] = {34, 38, 59, 60, 69, 64};
    for (const int32_t light : lights) Game->LightSwitchOff(light);

    // Starts the timer clock at the present, so the time spent loading is not taken off the timers
    // in the first pass.
    s.timerClock = Game->GetGameTime();
    TimerStartFor(Timers(), 3, Game->RandomFloat(2.0f, 4.0f));
    Game->EnvSetFogRange(12500.0f, 15000.0f);

    // All four points are added before any gets its follow-up. Point 77 is the one SpawnArming
    // later sets up and resets.
    const int32_t points[] = {77, 79, 78, 80};
    for (const int32_t point : points) Game->SpawnPointAdd(point, 2);
    for (const int32_t point : points) Game->SpawnPointSetFollowUp(point, 1, kPlayer);
    Game->SpawnPointAddUnit(217, 2);
    Game->SpawnPointAddUnit(218, 2);

    AddObjectives();
    IntroCheck();
}

void LevelUpdate() {
    RunFirstFrameOnce();
    EndCheck();
    if (levelState.sg_gameOrMovieStatus != 2) return;
    // Asked again here because EndCheck may have decided the mission a moment ago; nothing further
    // should be triggered after that.
    if (Game->MissionGetEndState() != 0) return;
    Triggers();
    TimersRun(Timers(), &TimerAction);
    SpawnArming();
    Hints();
}

// Nothing in the block indexes a table: the named flags are only compared with 0, the words only
// tested.
bool ValidateLoadedState() { return true; }
