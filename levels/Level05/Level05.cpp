// Level05: the set-up, the first frame and the per-frame checks.
#include "levels/Level05/Level05.h"


// Sets the level up and then polls the player's progress: which regions and waypoints he has
// reached, who sees him and whether an alarm is on. LevelInit clears the block and loads the
// resources, FirstFrameInit adds the objectives and spawn points, and LevelUpdate runs the checks
// while the status word is 2 and the mission has no end state. Steps meant to happen once keep a
// latch in levelState, which the event handlers also read and write. The timer runs after the
// region checks that can start it, and the alarm's spawns come last, so they see the flags set
// earlier in the same frame.
LevelState levelState;
LEVEL_STATE_BLOCK(levelState, 144)

LevelBanks banks;
OwSoundBank* toolBank = nullptr;
uint8_t objectiveKeys[OBJ_COUNT];
// ContextQuery sets this and ContextActionUsed acts on it later, so the choice has to survive
// between two events.
int32_t contextKind = CK_NONE;
int32_t critterGroups[kCritterGroupCount];

namespace {

// The blast timer's length in seconds, filled when the module is loaded.
const float timerLengths[1] = {1.4f};

// Those who may see the player in the unrepaired half-track, in the order they are tried.
const int32_t kSpotters[] = {126, 127, 62, 66, 67, 69, 68, 73, 98, 99, 163, 162};

// The row count is taken with sizeof where the table is bound, so a row can be added here without
// touching a number elsewhere.
const LevelAnimSlot kSlots[] = {
    {"SURRENDER", "Surrender_Tallowin.prs"},
    {"STANDING_PATROL_STANCE_WITH_RIFLE", "upright_stance_with_rifle.prs"},
    {"GUARD_PATROL_WITH_RIFLE", "guard_patrol_with_rifle.prs"},
    {"STANDING_STANCE_WITH_RIFLE", "upright_relaxed_with_rifle.prs"},
    {"STANDING_WALK_WITH_RIFLE", "upright_walk_with_rifle.prs"},
    {"PULL_LEVER", "Pull_Lever.prs"},
    {"UPRIGHT_FIX_VEHICLE", "Upright_Fix_Vehicle.prs"},
    {"UPRIGHT_FIX_VEHICLE_START", "Upright_Fix_Vehicle_start.prs"},
};

// The game writes each line's key animation into the table, so it is not const.
FaceTalkEntry faceTalkTable[] = {FACE_TALK_END};

// Puts the block back to its starting values and clears firstFrameDone, so that the first-frame
// set-up can run again. The critter group handles are not touched here; LevelInit fills them
// afterwards.
void ResetLevelState() {
    LevelState& s = levelState;
    s.timer0Running = 0;
    s.timer0Remaining = 0.0f;
    int32_t* words = &s.timer0Fired;
    // Walks word by word from timer0Fired up to and including beenInRegion16. The fields between
    // them must therefore stay adjacent four-byte words in which 0 means not yet; a field outside
    // this span needs a line of its own. InitialiseMission clears the same span.
    for (int32_t* w = words; w <= &s.beenInRegion16; ++w) *w = 0;
    s.cleared96 = 0;
    s.inHalfTrack = 0;
    s.cleared116 = 0;
    s.flagsG = 0;
    s.introMovieAtStart = 0;
    s.alarmSpawnArmed = 0;
    s.guardDeaths = 0;
    s.sg_gameOrMovieStatus = 2;
    s.timerClock = 0;
    contextKind = CK_NONE;
    firstFrameDone = 0;
}

// The rows stand in the order of ObjectiveIndex, because row i's key is stored at
// objectiveKeys[i]. The first three carry a value (71, 72, 73); the fourth has 0 and is tied to
// unit 31. Only objective A is shown here: its completion shows B and C, and waypoint 73 shows D.
void AddObjectives() {
    struct Row {
        uint32_t textId;
        int32_t secondRegion;
        uint32_t noteId;
        int32_t value;  // 0: the objective's unit instead
    };
    const Row rows[OBJ_COUNT] = {{0x6502F3B0u, 26, 0x58C544D4u, 71},
                                 {0x6502F306u, 26, 0x36BC508Cu, 72},
                                 {0x6502F3DDu, 25, 0x82EDB71Cu, 73},
                                 {0x6502F35Du, 24, 0x8180DAA0u, 0}};
    Game->MissionSetMapView(11, 0, 90.0f);
    for (int32_t i = 0; i < OBJ_COUNT; ++i) {
        objectiveKeys[i] = static_cast<uint8_t>(Game->MissionAddObjective(rows[i].textId, 11, rows[i].secondRegion, 0, 0, 90.0f));
        Game->MissionAddObjectiveNote(objectiveKeys[i], rows[i].noteId);
        if (rows[i].value != 0) {
            Game->MissionSetObjectiveValue(objectiveKeys[i], rows[i].value);
        } else {
            Game->MissionSetObjectiveUnit(objectiveKeys[i], 31);
        }
    }
    Game->MissionShowObjective(Objective(OBJ_A), 0);
}

// The array length is deduced from the braced list at the call, so callers pass unit numbers
// without a count.
template <size_t N>
void Activate(const int32_t (&units)[N]) {
    for (const int32_t unit : units) Game->HLOActivate(unit);
}
template <size_t N>
void Deactivate(const int32_t (&units)[N]) {
    for (const int32_t unit : units) Game->HLODeactivate(unit);
}

void SetCritterGoMode(int32_t mode) {
    for (const int32_t group : critterGroups) Game->CritterGroupSetGoMode(group, mode);
}

// Seen in the unrepaired half-track during an alarm: the first spotter near it who sees the player
// attacks, and the mission fails.
void SpottedInHalfTrack() {
    LevelState& s = levelState;
    // Nothing is scanned once the half-track is repaired or the player has been seen in it, so
    // this failure is raised once.
    if (s.halfTrackRepaired || (s.flagsG & FG_SEEN_IN_HALFTRACK) || !s.inHalfTrack ||
        Game->DetectionMonitorIsEnabled() != 1) {
        return;
    }
    for (const int32_t spotter : kSpotters) {
        // The flag set below ends the loop on its next turn: when several spotters could see the
        // player, only the first in the table attacks.
        if (s.flagsG & FG_SEEN_IN_HALFTRACK) break;
        if (Game->UnitsWithinRange(spotter, kHalfTrack, 500.0f, 1) != 1 || Game->UnitCanSee(spotter, kPlayer, 0, 0) != 1) {
            continue;
        }
        Game->UnitAttackFor(spotter, kPlayer, 21);
        Game->UnitStartDistracted(spotter, 110);
        // Set before the forced exit below, because VehicleLeft reads this flag to choose the
        // player's action after leaving the half-track.
        s.flagsG |= FG_SEEN_IN_HALFTRACK;
        Game->GruntExitVehicle(kPlayer);
        Game->CameraSetActive(16);
        MissionFail(banks.music);
    }
}

// The two steps are alternatives within a frame. If both conditions hold at once, objective A is
// completed first and the theft follows on the next frame.
void ObjectivesAndTheft() {
    LevelState& s = levelState;
    if (!s.objectiveADone && Game->PlayerInRegion(23) == 1) {
        Game->MissionCompleteObjective(Objective(OBJ_A));
        Game->MissionShowObjective(Objective(OBJ_B), 1);
        Game->MissionShowObjective(Objective(OBJ_C), 0);
        s.objectiveADone = 1;
    } else if (s.halfTrackRepaired && !s.halfTrackStolen && Game->UnitInRegion(kHalfTrack, 12) == 1) {
        Game->MissionCompleteObjective(Objective(OBJ_B));
        Activate({126, 127});
        // Waypoints 74 and 75 are where WaypointReached puts 126 and 127 aboard vehicle 131,
        // unless the player has disabled it.
        Game->UnitSetWaypoint(126, 74);
        Game->UnitSetWaypoint(127, 75);
        Game->UnitStartDistracted(126, 100);
        Game->UnitStartDistracted(127, 100);
        Game->UnitSetDistractedMode3(126);
        Game->UnitSetDistractedMode3(127);
        s.halfTrackStolen = 1;
        s.quietWord = 1;
    }
}

// Runs once, when the player enters region 6. It removes unit 62 and the mechanic, then brings in
// the tank, its commander and the train, which EndBriefing had deactivated.
void TankAndTrain() {
    LevelState& s = levelState;
    if (s.tankMoving || !Game->UnitInRegion(kPlayer, 6)) return;
    s.tankMoving = 1;
    Deactivate({62, kMechanic});
    Activate({kCommander, kTank});
    Game->UnitStartDistracted(kCommander, 200);
    PlaceVehicle(kTank, 83);
    Activate({83, 82});
    // The commander stays undamageable until AnimationFinished lifts this just before the train
    // crash cut-scene.
    Game->HLOSetDamageable(kCommander, 0);
    Game->HLOActivate(kTrain);
    PlaceVehicle(kTrain, 80);
}

void Region30() {
    LevelState& s = levelState;
    if ((s.flagsG & FG_REGION30) || !Game->PlayerInRegion(30)) return;
    // Latched before the branch, so the first entry decides: on foot it brings unit 167, in a
    // vehicle 168, 169 and 170. A later entry the other way adds nothing.
    s.flagsG |= FG_REGION30;
    if (Game->GruntIsInVehicle(kPlayer)) {
        Activate({170, 169});
        Game->UnitSetAIState(170, 0);
        Game->UnitSetAIState(169, 0);
        Game->HLOActivate(168);
        Game->UnitSetAIState(168, 0);
    } else {
        Game->HLOActivate(167);
    }
}

// Runs once, within 1800.0 of waypoint 73, and does not ask whether the earlier objectives are
// complete. Units 83, 82 and 118 stay only if active and near the player; those that Region30 may
// have brought in are frozen.
void Waypoint73() {
    LevelState& s = levelState;
    if (s.waypoint73Reached || !Game->UnitNearWaypoint(kPlayer, 73, 1800.0f)) return;
    s.waypoint73Reached = 1;
    Game->MissionCompleteObjective(Objective(OBJ_C));
    Game->MissionShowObjective(Objective(OBJ_D), 1);
    const int32_t kKept[] = {83, 82, 118};
    for (const int32_t unit : kKept) KeepOrDeactivate(unit);
    const int32_t kFrozen[] = {167, 170, 169, 168};
    for (const int32_t unit : kFrozen) Game->HLOSetFrozen(unit, 1);
    Game->HLOActivate(84);
    Deactivate({90, 91, 85, 157, 159});
}

// Acts on the change rather than on every frame: crittersOn remembers the last mode sent, so the
// groups are switched once on entry and once on leaving. beenInRegion16 is not cleared on leaving,
// and AlarmSpawns relies on that.
void Region16() {
    LevelState& s = levelState;
    if (Game->UnitInRegion(kPlayer, 16) == 1) {
        s.beenInRegion16 = 1;
        if (!s.crittersOn) {
            Game->UnitTarget(84, kPlayer);
            SetCritterGoMode(1);
            s.crittersOn = 1;
        }
    } else if (s.crittersOn == 1) {
        SetCritterGoMode(0);
        s.crittersOn = 0;
    }
}

void HintsAndChase() {
    LevelState& s = levelState;
    if (!s.forestChase && Game->PlayerInRegion(7)) {
        s.forestChase = 1;
        Game->HLOSetFlag8(91);
        Game->HLOActivate(91);
        Game->UnitSetAlertness(91, 4);
        Game->UnitSetWaypoint(91, 57);
    }
    if (!s.hint14Shown && Game->PlayerInRegion(14)) {
        s.hint14Shown = 1;
        Game->HudShowHint(0x2CF0CC62u);
    }
    // The latch is set only on foot, so driving through region 15 leaves the hint for a later
    // visit.
    if (!s.hint15Shown && Game->PlayerInRegion(15) && !Game->GruntIsInVehicle(kPlayer)) {
        s.hint15Shown = 1;
        Game->HudShowHint(0x9C33C086u);
    }
    if (!s.hint13Shown && Game->PlayerInRegion(13) && Game->UnitIsDead(kTank) == 0) {
        s.hint13Shown = 1;
        Game->UnitEndDistracted(kCommander);
        Game->HudShowHint(0xC853E84Bu);
    }
}

void MainChecks() {
    LevelState& s = levelState;
    ObjectivesAndTheft();
    SpottedInHalfTrack();
    // The region counts as entered either way, but only a player on foot raises the alarm. The
    // flag also moves AlarmSpawns from spawn point 89 to 47.
    if (!(s.flagsG & FG_REGION27) && Game->PlayerInRegion(27)) {
        s.flagsG |= FG_REGION27;
        if (!Game->GruntIsInVehicle(kPlayer)) {
            Game->DetectionMonitorEnable(1);
            Game->SetAlarmLevel(1, 0);
        }
    }
    TankAndTrain();
    if (!s.region2Entered && Game->UnitInRegion(kPlayer, 2) == 1) {
        s.region2Entered = 1;
        // Timer 0 runs for 1.4 seconds, after which TimerAction sets off the blast at waypoint 30.
        TimerStart(Timers(), 0);
        Game->SoundPlay(banks.level, 849);
    }
    Region30();
    Waypoint73();
    Region16();
    HintsAndChase();
    // The kills may already have failed the mission through the death event; PlayerDeathFailure
    // checks the end state, so a second failure is not raised.
    if (s.inHalfTrack && Game->UnitIsDead(kTank) == 0 && Game->PlayerInRegion(29) == 1) {
        Game->UnitKill(kPlayer);
        Game->UnitKill(kHalfTrack);
        PlayerDeathFailure();
    }
    if (!(s.flagsG & FG_GOONS_CUTSCENE) && Game->PlayerInRegion(20)) {
        s.flagsG |= FG_GOONS_CUTSCENE;
        StartLevelCutScene("Level05_Goons_in_field");
    }
    // After the cut-scene the three units walk off, and the first one found in region 19 fails the
    // mission. The flag and the break keep it to one failure.
    if ((s.flagsG & FG_GOONS_CUTSCENE) && !(s.flagsG & FG_GOONS_FAILURE)) {
        const int32_t kGoons[] = {144, 145, 143};
        for (const int32_t unit : kGoons) {
            if (Game->UnitInRegion(unit, 19) != 1) continue;
            Game->CameraSetActive(10);
            Game->HudShowMessage(0x6A66DC26u);
            MissionFail(banks.music);
            s.flagsG |= FG_GOONS_FAILURE;
            break;
        }
    }
}

void TimerAction(int32_t) {
    levelState.timer0Fired = 1;
    Game->BlastAtWaypointByUnit(30, kPlayer, 500.0f, 0.0f, 0);
    Game->UnitResetCounter(kTank);
}

// While the alarm is on, arms one spawn point: 89 before region 27 is entered, 47 after it once
// region 16 has been visited. alarmSpawnArmed prevents a new set-up on every frame, and the end of
// the alarm clears it.
void AlarmSpawns() {
    LevelState& s = levelState;
    if (Game->DetectionMonitorIsEnabled() == 1) {
        if (!s.alarmSpawnArmed) {
            if (!(s.flagsG & FG_REGION27)) {
                // Two units come normally, four once two of the counted guards are dead.
                // UnitKilled clears the armed word at the second death so that this line runs
                // again.
                Game->SpawnPointSetup(89, (s.flagsG & FG_TWO_GUARDS_DEAD) ? 4 : 2, 3, 0);
                s.alarmSpawnArmed = 1;
            } else if (s.beenInRegion16) {
                Game->SpawnPointSetup(47, 2, 3, 1);
                s.alarmSpawnArmed = 1;
            }
        }
        if (!(s.flagsG & FG_MECHANIC_SENT) && Game->GetAlarmLevel() == 1 && Game->GruntIsCaptured(kMechanic) == 0) {
            Game->UnitRequestAction(kMechanic, 0);
            Game->UnitStartDistracted(kMechanic, 90);
            Game->UnitSetWaypoint(kMechanic, 7);
            Game->UnitResumeWaypoints(kMechanic);
            Game->UnitSetDistractedMode3(kMechanic);
            s.flagsG |= FG_MECHANIC_SENT;
        }
        // Past region 27 but not yet in region 16, point 89 is withdrawn. Neither branch above can
        // arm again until region 16 is reached.
        if (!s.beenInRegion16 && (s.flagsG & FG_REGION27) && s.alarmSpawnArmed) {
            Game->SpawnPointReset(89, 0);
            s.alarmSpawnArmed = 0;
        }
    } else if (s.alarmSpawnArmed) {
        Game->SpawnPointReset(89, 0);
        s.alarmSpawnArmed = 0;
        Game->UnitSetDistractedMode2(kMechanic);
        Game->UnitGoKneel(kMechanic);
        Game->UnitSetAIState(kMechanic, 0);
        // Allows the next alarm to send the mechanic to waypoint 7 again.
        s.flagsG &= ~FG_MECHANIC_SENT;
    }
}

}  // namespace

// Hands out pointers into levelState instead of copies, so running the timers changes the saved
// words directly. The count 1 has to match timerLengths.
LevelTimers Timers() {
    return LevelTimers{&levelState.timer0Running, &levelState.timer0Remaining, 1, &levelState.timerClock,
                       timerLengths};
}

void EndBriefing() {
    Game->GruntGiveItem(kPlayer, kCodebookItem);
    Game->UnitToggle(kHalfTrack, 0);
    Game->UnitSetFlagH(kTrain, 0);
    // Several of these return later: 75, 43, 104, 83 and 82 at region 6, 126 and 127 at the theft,
    // and 42, 70 and 71 after the train crash.
    Deactivate({126, 127, 79, 104, 85, 157, 159, 42, 70, 71, 43, 75, 83, 82, 118});
    Game->UnitSetFlagE(126, 1);
    Game->UnitSetFlagE(127, 1);
    Game->UnitSetFlagH(42, 0);
    Game->UnitSetFlagH(43, 0);
}

void PlayerDeathFailure() {
    if (Game->MissionGetEndState() != 0) return;
    MissionFail(banks.music);
}

void KeepOrDeactivate(int32_t unit) {
    // An inactive unit fails the first test, so its distance is not asked for.
    if (Game->HLOIsActive(unit) && Game->UnitsWithinRange(unit, kPlayer, 4000.0f, 1)) return;
    Game->HLODeactivate(unit);
}

void PlaceVehicle(int32_t vehicle, int32_t waypoint) {
    Game->VehicleSetDriving(vehicle, 0);
    Game->VehiclePlaceAtWaypoint(vehicle, waypoint, 0);
}

bool StartLevelCutScene(const char* name) {
    if (Game->TriggerEMovie(name, 6) == 0) return false;
    // Status 0 halts LevelUpdate until the movie's end event sets 2 again. It is written only
    // after a successful start; otherwise no end event would come to release the level.
    levelState.sg_gameOrMovieStatus = 0;
    return true;
}

// The block is cleared first because the critter group handles are written into it further down.
void LevelInit() {
    ResetLevelState();
    banks.music = LoadMusicBank("05");
    banks.level = LoadLevelBank("05");
    toolBank = Game->SoundLoadBank("Wrench.sbk");
    // Loaded with the others; no line of this level is spoken from it.
    banks.speech = LoadSpeechBank("05");
    Game->AnimLoadStandardSet();
    Game->AnimLoadChickenSet();
    Game->AnimLoadWireCuttersSet();
    Game->AnimLoadTowerFallSet();
    Game->AnimLoadAAGunSet();
    Game->AnimLoadVehicleSet();
    BindLevelAnimations(kSlots, static_cast<int32_t>(sizeof kSlots / sizeof kSlots[0]), IDLE_STANDARD);
    Game->LoadEnvironment("OW_Level05.env");
    const int32_t waypoints[kCritterGroupCount] = {149, 150, 151};
    for (int32_t i = 0; i < kCritterGroupCount; ++i) {
        critterGroups[i] = Game->CritterCreateGroup(1, 2, 0, -1.0f);
        levelState.critterGroups[i] = critterGroups[i];
        Game->CritterGroupSetWaypoint(critterGroups[i], waypoints[i]);
        Game->CritterGroupSetRange(critterGroups[i], 200.0f);
    }
    Game->MissionLoadMapImages("MAPS_5.img");
    Game->LocaleSetLevelFile("OW_Level05.loc");
    Game->FaceTalkSetTable(faceTalkTable);
    FinishLevelInit();
}

void FirstFrameInit() {
    LevelState& s = levelState;
    Game->SoundPlayMusic(banks.music, 24, 1);
    Game->SetDisguiseThreshold(3);
    AddObjectives();

    Game->SpawnPointAdd(89, 0);
    Game->SpawnPointAdd(90, 0);
    Game->SpawnPointAdd(91, 0);
    Game->SpawnPointAdd(47, 1);
    Game->SpawnPointAddUnit(98, 0);
    Game->SpawnPointAddUnit(99, 0);
    Game->SpawnPointAddUnit(163, 0);
    Game->SpawnPointAddUnit(162, 0);
    Game->SpawnPointAddUnit(90, 1);
    const int32_t kFollowUps[] = {162, 89, 90, 91, 47};
    for (const int32_t point : kFollowUps) Game->SpawnPointSetFollowUp(point, 1, kPlayer);

    Game->HLODeactivate(146);
    Game->HLOActivate(147);
    // LevelUpdate reads the status word after its first-frame call, so with the intro playing the
    // checks are already held back on this frame.
    if (Game->LevelIntroMoviePlaying() != 0) {
        // The briefing's end (event 20) runs EndBriefing.
        s.sg_gameOrMovieStatus = 0;
        s.introMovieAtStart = 1;
    } else {
        EndBriefing();
        s.sg_gameOrMovieStatus = 2;
    }
    Game->EnvSetFogRange(12500.0f, 15000.0f);
    Game->UnitDisableBehaviour(kMechanic, 9);
    Game->UnitDisableBehaviour(kMechanic, 31);
    Game->UnitDisableBehaviour(kMechanic, 32);
    Game->MissionGiveRememberedItem(kPlayer, 178);
}

// The two returns also stop the timers and the alarm's spawns during a cut-scene and after the
// mission's end. They are tested once per frame: if MainChecks fails the mission or starts a
// cut-scene, the rest of that frame still runs.
void LevelUpdate() {
    RunFirstFrameOnce();
    if (levelState.sg_gameOrMovieStatus != 2) return;
    if (Game->MissionGetEndState() != 0) return;
    MainChecks();
    TimersRun(Timers(), &TimerAction);
    AlarmSpawns();
}

// The fired flag's index and the chicken groups' handles are this start's, never a save's: a
// saved copy is overwritten, so nothing in the block can index or name what it should not.
bool ValidateLoadedState() {
    levelState.timer0FiredIndex = 0;
    for (int32_t i = 0; i < kCritterGroupCount; ++i) levelState.critterGroups[i] = critterGroups[i];
    // No saved value makes the load fail; the fields above are replaced instead of being checked.
    return true;
}
