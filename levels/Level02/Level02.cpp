// Level02: the set-up, the first frame, the per-frame triggers and hints, the timer tick.
#include "levels/Level02/Level02.h"

#include "levels/frame/LevelSpeech.h"

// Runs one level from its start to success or failure, holding the level's progress in a single
// state block. LevelInit resets that block, loads the assets and binds the animations, and
// FirstFrameInit sets up spawn points, objectives, units and the opening state. After that
// LevelUpdate drives each frame: end checks, triggers, hints, timers, then the alarm spawn point.
// The parts talk through the block's flags array and progress bits: a timer or trigger raises a
// flag, and a later pass acts on it. The generator, distraction and speech helpers change the same
// block, which ValidateLoadedState compares with the constant tables after a load.
LevelState levelState;
LEVEL_STATE_BLOCK(levelState, 768)

LevelBanks banks;
// Keys returned by MissionAddObjective, filled by AddObjectives in ObjectiveIndex order.
uint8_t objectiveKeys[OBJ_COUNT];

// Indexed by timer, giving the flag that timer raises when it runs out: timer 4 raises flag 27,
// for example. Timers 7 and 8 share flag 36, so the roof trigger needs only one test whichever of
// them was started.
const int32_t kTimerFlags[kTimerCount] = {44, 45, 16, 26, 27, 30, 35, 36, 36, 37, 38, 39, 24, 20, 21};
// LightsOff and LightsOn switch these through the copy in the block, and ValidateLoadedState
// compares that copy with this table entry by entry, so a change in the values or their order
// makes older blocks fail the check.
const int32_t kLightIds[kLightIdCount] = {6, 27, 35, 36, 37, 38, 39, 40, 41, 42, 54, 55, 56, 61, 62, 63, 81, 80, 79, 85};
// The level start writes each light's effect state into its record, so it is not const.
LightRecord lightRecordTable[kLightRecordCount] = {
    {7, {}, 0},  {8, {}, 0},  {9, {}, 0},  {10, {}, 0}, {11, {}, 0}, {12, {}, 0}, {13, {}, 0}, {14, {}, 0},
    {15, {}, 0}, {16, {}, 0}, {17, {}, 0}, {18, {}, 0}, {19, {}, 0}, {20, {}, 0}, {21, {}, 0}, {22, {}, 0},
    {23, {}, 0}, {24, {}, 0}, {25, {}, 0}, {26, {}, 0}, {27, {}, 0}, {29, {}, 0}, {30, {}, 0}, {33, {}, 0},
    {59, {}, 0}, {60, {}, 0}, {3, {}, 0},  {73, {}, 0}, {34, {}, 0}, {kLightEndId, {}, 0},
};

namespace {

// Timer lengths in seconds; not saved, so a load keeps these.
const float kTimerLengths[kTimerCount] = {5.0f, 15.0f, 3.5f,  150.0f, 100.0f, 30.0f, 60.0f, 7.5f,
                                          3.65f, 7.5f, 1.0f, 3.0f,   20.5f,  60.0f, 5.0f};

// The ids of the guards the generator distracts while it is off.
const int32_t kGeneratorGuards[3] = {85, 86, 87};
// SetClocks gives these four the same time. BeforeLevelSave reads only clock 149 back, so that one
// has to stay in step with the rest.
const int32_t kClocks[4] = {149, 148, 144, 147};
int32_t startRatGroup = 0;  // this start's rat group, kept over a loaded block's word

const LevelAnimSlot kSlots[] = {
    {"STANDING_PATROL_STANCE_WITH_RIFLE", "upright_stance_with_rifle.prs"},
    {"GUARD_PATROL_WITH_RIFLE", "guard_patrol_with_rifle.prs"},
    {"STANDING_STANCE_WITH_RIFLE", "upright_relaxed_with_rifle.prs"},
    {"STANDING_WALK_WITH_RIFLE", "upright_walk_with_rifle.prs"},
    {"SURRENDER", "Surrender_Brodwyn.prs"},
    {"CHANGE_CLOTHES", "Change_Uniform.prs"},
    {"CHANGE_CLOTHES_KNEEL", "Change_Uniform_Kneeling.prs"},
    {"CHANGE_CLOTHES_CRAWL", "Change_Uniform_Prone.prs"},
    {"WASH", "Wash.prs"},
    {"UPRIGHT_FIX_VEHICLE", "Upright_Fix_Vehicle.prs"},
    {"PUSH_LEVER", "Push_Lever.prs"},
    {"PULL_LEVER", "Disable_Generator.prs"},
};

#define TALK(id) {id, "FaceTalkDefault.kan", nullptr}
// The game writes each line's key animation into the table, so it is not const.
FaceTalkEntry faceTalkTable[] = {
    TALK(849), {850, "02SpchPow-2.kan", nullptr}, {851, "02SpchPow-3.kan", nullptr}, TALK(852),
    {853, "02SpchPow-3.kan", nullptr}, TALK(854), TALK(855), TALK(856), TALK(857), TALK(800),
    {801, "02SpchBrodwyn-1.kan", nullptr}, {802, "02SpchBrodwyn-2.kan", nullptr}, TALK(803), TALK(804),
    TALK(805), TALK(806), TALK(807), TALK(808), TALK(809), TALK(816), {817, "02SpchPow-11.kan", nullptr},
    {819, "02SpchPow-12.kan", nullptr}, {820, "02SpchPow-13.kan", nullptr}, {821, "02SpchPow-14.kan", nullptr},
    TALK(823), TALK(824), TALK(825), {826, "02SpchBrodwyn-9.kan", nullptr}, TALK(768), TALK(769), TALK(770),
    FACE_TALK_END,
};
#undef TALK

// One objective's set-up data. A unit of 0 or more is attached to the objective and value is
// ignored; with unit -1 the value is used in its place, as in the fifth row, which passes 42.
struct ObjectiveRow {
    uint32_t textId;
    int32_t secondRegion;
    uint32_t noteId;
    int32_t unit;   // -1: a value instead
    int32_t value;
};
// The row's position is its ObjectiveIndex, so rows must stay in the order of that enum.
const ObjectiveRow kObjectives[OBJ_COUNT] = {
    {0x969DA598u, 38, 0x8734AD84u, 103, 0}, {0x969DA52Eu, 36, 0xE94DB9DCu, 58, 0},
    {0x969DA5F5u, 36, 0x5D1C5E4Cu, 27, 0},  {0x969DA575u, 36, 0x5E7133F0u, 129, 0},
    {0x969DA5AEu, 37, 0xEA20D460u, -1, 42}, {0x969DA518u, 37, 0x8459C038u, -1, 33},
};

// Puts the block back to its starting values. LevelInit calls it before anything else, because
// later steps there store results in the block that this would wipe.
void ResetLevelState() {
    LevelState& s = levelState;
    for (int32_t i = 0; i < kTimerCount; ++i) {
        s.timerOn[i] = 0;
        s.timerLeft[i] = 0.0f;
        s.timerFlag[i] = kTimerFlags[i];
    }
    for (int32_t& flag : s.flags) flag = 0;
    s.progressA = 0;
    s.progressB = 0;
    s.alarmSpawnOn = 0;
    s.distraction = 0;
    s.unusedZero = 0;
    s.movie = 0;
    s.unusedHundred = 100;
    s.clockHours = 12;
    s.clockMinutes = 9;
    // Only bit 0 has a meaning here; the other bits of the word are kept.
    s.hearingOn |= 1u;
    s.lastLine = 0;
    s.lastSpeaker = -1;
    for (int32_t i = 0; i < kLightIdCount; ++i) s.lightIds[i] = kLightIds[i];
    // This copy is taken before LevelInit reads the effect states into the table. That does no
    // harm to the lights, since LightsOff writes a new state into the block's record before
    // LightsOn uses it.
    for (int32_t i = 0; i < kLightRecordCount; ++i) s.lightRecords[i] = lightRecordTable[i];
    firstFrameDone = 0;
}

void Complete(ObjectiveIndex index) { Game->MissionCompleteObjective(Objective(index)); }

void AddObjectives() {
    Game->MissionSetMapView(6, 0, 0.0f);
    for (int32_t i = 0; i < OBJ_COUNT; ++i) {
        const ObjectiveRow& row = kObjectives[i];
        // The key has to be stored first: the note and the unit or value calls below address the
        // objective by it.
        objectiveKeys[i] = static_cast<uint8_t>(Game->MissionAddObjective(row.textId, 6, row.secondRegion, -1, 0, 0.0f));
        Game->MissionAddObjectiveNote(objectiveKeys[i], row.noteId);
        if (row.unit >= 0) {
            Game->MissionSetObjectiveUnit(objectiveKeys[i], row.unit);
        } else {
            Game->MissionSetObjectiveValue(objectiveKeys[i], row.value);
        }
    }
    Game->MissionShowObjective(Objective(OBJ_1), 0);
    Game->MissionShowObjective(Objective(OBJ_6), 0);
}

// Switches the guard's behaviours 8 and 9 together and records the result in bit 0 of hearingOn.
// Triggers compares that bit with the player's position, so the behaviours must not be changed
// without it.
void GuardHearing(bool on) {
    if (on) {
        Game->UnitEnableBehaviour(kDistractedGuard, 8);
        Game->UnitEnableBehaviour(kDistractedGuard, 9);
        levelState.hearingOn |= 1u;
    } else {
        Game->UnitDisableBehaviour(kDistractedGuard, 8);
        Game->UnitDisableBehaviour(kDistractedGuard, 9);
        levelState.hearingOn &= ~1u;
    }
}

// Counts only the value 1 as an alarm, while several triggers compare the monitor with 0. A
// nonzero value other than 1 would therefore be neither an alarm here nor calm there.
bool Alarm() { return Game->DetectionMonitorIsEnabled() == 1; }

// A captured guard is not asked for a new action, but his waypoint is set and resumed either way.
void SendGeneratorGuardHome() {
    if (!Game->GruntIsCaptured(kGeneratorGuard)) Game->UnitRequestAction(kGeneratorGuard, 0);
    Game->UnitSetWaypoint(kGeneratorGuard, 16);
    Game->UnitResumeWaypoints(kGeneratorGuard);
}

// Works through the level's events in a fixed order. One-shot events are latched by a progress bit
// or a flag; events started by a timer clear their flag once handled, so the same timer can raise
// it again.
void Triggers() {
    LevelState& s = levelState;
    int32_t* f = s.flags;
    if (!(s.progressA & PA_POW_MOVIE_STARTED) && PlayerIn(24)) {
        Game->TriggerEMovie("TalkToPOW", 6);
        // Status 0 makes LevelUpdate return early from the next frame on. The rest of this frame's
        // triggers, hints and timers still run.
        s.sg_gameOrMovieStatus = 0;
        s.movie = 2;
        s.progressA |= PA_POW_MOVIE_STARTED;
    }
    if (f[23] == 1) {
        if (Game->UnitGetCurrentBehaviour(kDistractedGuard) != 5 && Alarm()) EndDistraction();
        // The flag is tested again because the line above may just have ended the distraction and
        // cleared it; without the test a captured guard during an alarm would end it twice.
        if (f[23] == 1 && Game->GruntIsCaptured(kDistractedGuard) == 1) EndDistraction();
    }
    // Raised by timer 12, 20.5 seconds long. EndDistraction stops that timer, so a distraction cut
    // short before then does not reach this step through it.
    if (f[24] == 1) {
        ClearLine();
        Game->UnitStopSpeech(kPrisoner);
        Say(kDistractedGuard, 816);
        Game->UnitSetWaypoint(kDistractedGuard, 84);
        f[24] = 0;
    }
    if (f[19] == 0 && PlayerIn(13)) f[19] = 1;
    if ((s.progressA & PA_ITEM58) && !(s.progressA & PA_LAUNDRY_IN)) {
        Game->HLOActivate(kLaundryGuard);
        Game->UnitPlaceAtWaypointAndForget(kLaundryGuard, 75);
        Game->UnitSetWaypoint(kLaundryGuard, 75);
        Game->UnitSetDistractedMode2(kPrisoner);
        s.progressA |= PA_LAUNDRY_IN;
    }
    // The guard speaks once, and only while there is no detection and he can see the player in
    // uniform 58. Flag 25 is the latch.
    if (!(s.progressB & PB_LAUNDRY_HURT) && !(s.progressA & PA_LAUNDRY_AT_133) && f[25] == 0 &&
        Game->HLOIsActive(kLaundryGuard) == 1 && Game->DetectionMonitorIsEnabled() == 0 &&
        Game->GruntWearsUniform(kPlayer, 58) == 1 && Game->UnitCanSee(kLaundryGuard, kPlayer, 1, 0) == 1) {
        Game->UnitStopSpeech(kLaundryGuard);
        Game->UnitSayDefault(kLaundryGuard, 807, banks.speech, 600.0f);
        f[25] = 1;
    }
    if (f[20] == 1) {
        Game->UnitSetWaypoint(kOfficer, 128);
        Game->UnitResumeWaypoints(kOfficer);
        f[20] = 0;
    }
    // Flag 26 comes from timer 3 after 150 seconds. It is cleared only inside this block, so if
    // detection is active at that moment the step waits and runs in the first frame that meets the
    // conditions.
    if (f[26] == 1 && f[41] == 0 && f[46] == 0 && f[47] == 0 && Game->DetectionMonitorIsEnabled() == 0) {
        // Timer 4 runs while the generator is off, and then the bells stay silent. Flag 41 is set
        // below all the same, so the bells do not start late when the power returns. Otherwise
        // timer 6 ends them after 60 seconds through flag 35.
        if (!TimerOn(4)) {
            const int32_t bells[] = {21, 37, 38, 39};
            for (const int32_t sound : bells) Game->SoundEnvOn(sound);
            StartTimer(6);
        }
        if (f[12] == 0 && (s.progressA & PA_ITEM58)) {
            Game->HudShowHint(0xD6B93D85u);
            f[12] = 1;
        }
        f[26] = 0;
        f[41] = 1;
    }
    if (f[35] == 1) {
        const int32_t bells[] = {21, 37, 38, 39};
        for (const int32_t sound : bells) Game->SoundEnvOff(sound);
        f[35] = 0;
    }
    // Timer 4, started by GeneratorOff, raises this after 100 seconds and the power comes back by
    // itself. The guard is sent back only if he is in region 25 at that moment.
    if (f[27] == 1) {
        GeneratorOn();
        StartTimer(9);
        if (Game->UnitInRegion(kGeneratorGuard, 25) == 1) SendGeneratorGuardHome();
        f[27] = 0;
    }
    if (f[38] == 1) {
        Game->UnitSayFlatDefault(kPlayer, 771, banks.speech);
        f[38] = 0;
    }
    if (f[39] == 1) {
        Game->UnitSetWaypoint(kGeneratorGuard, 16);
        Game->UnitResumeWaypoints(kGeneratorGuard);
        f[39] = 0;
    }
    // The bit stays set while the player is in region 32, so the guard is removed in the first
    // frame the player is outside it.
    if ((s.progressB & PB_GENERATOR_GUARD_AT_16) && !PlayerIn(32)) {
        Game->HLODeactivate(kGeneratorGuard);
        s.progressB &= ~PB_GENERATOR_GUARD_AT_16;
    }
    // Entering region 5 sets the roof guard on the player, unless the generator is off. With
    // detection already active the alarm is raised at once and PA_ROOF_TIMER stays clear, so the
    // stand-down below does not apply. Otherwise the player gets a spoken line and a timer.
    if (!(s.progressA & (PA_ROOF_GUARD_SET | PA_GENERATOR_OFF)) && PlayerIn(5)) {
        Game->UnitAttackFor(kRoofGuard, kPlayer, 20);
        Game->UnitAttack(kRoofGuard, kPlayer);
        Game->UnitSetScriptValueA(kRoofGuard, 1);
        if (Game->DetectionMonitorIsEnabled() != 0) {
            Game->DetectionMonitorEnable(1);
            Game->SetAlarmLevel(1, 0);
        } else {
            Game->UnitSayDefault(kPlayer, 770, banks.speech, 600.0f);
            // With PA_ITEM27 set the shorter timer 8 is used, 3.65 seconds against 7.5 for timer
            // 7.
            StartTimer((s.progressA & PA_ITEM27) ? 8 : 7);
            s.progressA |= PA_ROOF_TIMER;
        }
        s.progressA |= PA_ROOF_GUARD_SET;
    }
    // The guard stands down only when the timer has run out and the player has left region 5.
    // Leaving after 2 seconds still means waiting for flag 36; staying longer leaves the flag
    // raised until the player goes. Clearing both bits lets the next entry start the sequence
    // again.
    if ((s.progressA & PA_ROOF_TIMER) && f[36] == 1 && !PlayerIn(5)) {
        Game->UnitClearThreats(kRoofGuard);
        f[36] = 0;
        s.progressA &= ~(PA_ROOF_TIMER | PA_ROOF_GUARD_SET);
    }
    // Reaching region 39 while the roof guard is set kills the player. Flag 47, on which EndChecks
    // fails the mission, keeps the kill from being repeated.
    if (f[47] == 0 && (s.progressA & PA_ROOF_GUARD_SET) && PlayerIn(39)) {
        Game->GruntPutAwayItem(kRoofGuard);
        Game->UnitKill(kPlayer);
    }
    if ((s.progressA & PA_LAUNDRY_AT_16) && !PlayerIn(32)) {
        Game->HLODeactivate(kLaundryGuard);
        s.progressA &= ~PA_LAUNDRY_AT_16;
    }
    // Reaching region 33 or 34 uses up the distraction even if it was not played. Flag 22 also
    // suppresses the region 27 hint, in this same frame, because Hints runs after Triggers.
    if (!(s.progressA & (PA_DISTRACTION_SPENT | PA_REGION33_34)) &&
        (Game->UnitInRegion(kPlayer, 33) == 1 || Game->UnitInRegion(kPlayer, 34) == 1)) {
        Game->MissionSetDistractionActive(s.distraction, 0);
        f[22] = 1;
        s.progressA |= PA_DISTRACTION_SPENT | PA_REGION33_34;
    }
    // The bit holds the last applied state, so GuardHearing is called only when the player crosses
    // the edge of region 7, not every frame.
    if ((s.hearingOn & 1u) && PlayerIn(7)) {
        GuardHearing(false);
    } else if (!(s.hearingOn & 1u) && !PlayerIn(7)) {
        GuardHearing(true);
    }
    // Nothing latches this step. With the player outside region 7, the else branch repeats each
    // frame that the guard is in range or in region 31, passing the current game time as the
    // attack time again.
    if ((s.progressA & PA_GATE_CUT) && (Game->UnitsWithinRange(kDistractedGuard, 98, 180.0f, 1) == 1 ||
                                        Game->UnitInRegion(kDistractedGuard, 31) == 1)) {
        if (PlayerIn(7)) {
            Game->ScreenNoiseOn();
            Game->CameraSetActive(22);
            Game->UnitStartDistracted(kDistractedGuard, 200);
            Game->UnitSetAIState(kDistractedGuard, 2);
            Game->UnitSetTarget(kDistractedGuard, kPlayer);
            Game->UnitRequestActionOrIdle(kPlayer, 1, 124);
            // EndChecks has already run this frame, so the mission fails on this flag in the next
            // one.
            f[46] = 1;
        } else {
            Game->DetectionMonitorEnable(1);
            Game->DetectionMonitorSetAttackTime(Game->GetGameTime());
        }
    }
    // The line waits for both bits, in whichever order they arrive, and is said once.
    if ((s.progressB & PB_GUARD_AT_85) && (s.progressB & PB_LINE857_OVER) && !(s.progressB & PB_LINE809_SAID)) {
        Say(kDistractedGuard, 809);
        s.progressB |= PB_LINE809_SAID;
    }
}

// Shows each hint at most once per latch flag. A hint whose condition fails is simply tested again
// in the next frame.
void Hints() {
    LevelState& s = levelState;
    int32_t* f = s.flags;
    if (!(s.progressA & PA_DISTRACTION_ACCEPTED) && f[2] == 0 && f[22] == 0 && PlayerIn(27)) {
        Game->HudShowHint(0xC163724Fu);
        f[2] = 1;
    }
    if (f[3] == 0 && PlayerIn(14)) {
        Game->HudShowHint(0xCA4B4397u);
        f[3] = 1;
    }
    if (f[4] == 0 && PlayerIn(40)) {
        Game->HudCloseMessage();
        Game->HudShowMessageFormatted(0x1787751Fu, 0, Game->LocaleGetCodeString(5), 5, 1);
        f[4] = 1;
    }
    // Timer 2 raises flag 16 after 3.5 seconds; flag 7 remembers that the hint was shown.
    if (f[16] == 1 && f[7] == 0) {
        Game->HudShowHint(0x0E0411C4u);
        f[7] = 1;
        f[16] = 0;
    }
    if (f[14] == 0 && !(s.progressA & PA_ITEM27) && PlayerIn(10)) {
        Game->HudShowHint(0x06303D0Eu);
        f[14] = 1;
    }
}

// A timer that runs out raises its flag; the triggers act on it in the next frame.
void TimerRanOut(int32_t timer) { levelState.flags[levelState.timerFlag[timer]] = 1; }

// Acts only when the alarm state changes: alarmSpawnOn records that spawn point 16 is set up, so a
// lasting alarm does not set it up again each frame.
void AlarmSpawnPoint() {
    LevelState& s = levelState;
    if (Alarm()) {
        if (s.alarmSpawnOn == 0) {
            Game->SpawnPointSetup(16, 2, 3, 0);
            s.alarmSpawnOn = 1;
        }
    } else if (s.alarmSpawnOn == 1) {
        Game->SpawnPointReset(16, 1);
        s.alarmSpawnOn = 0;
    }
}

void EndChecks() {
    const LevelState& s = levelState;
    if (Game->MissionGetEndState() != 0) return;
    // Success is tested first, so it wins if a failure flag is raised in the same frame.
    if (s.flags[48] == 1) {
        Complete(OBJ_6);
        MissionSucceed(banks.music);
    } else if (s.flags[47] != 0 || s.flags[46] != 0) {
        Game->HudCloseMessage();
        MissionFail(banks.music);
    }
}

}  // namespace

// Gives the shared timer functions access to the block's own timer arrays and tick word, so what
// they change is part of the saved state. The lengths come from the constant table.
LevelTimers Timers() {
    return LevelTimers{levelState.timerOn, levelState.timerLeft, kTimerCount, &levelState.lastTickMs, kTimerLengths};
}

void StartTimer(int32_t timer) { TimerStart(Timers(), timer); }
bool TimerOn(int32_t timer) { return levelState.timerOn[timer] == 1; }
bool PlayerIn(int32_t region) { return Game->PlayerInRegion(region) == 1; }

void Say(int32_t unit, int32_t line) {
    SayBlockingLine(levelState.lastLine, levelState.lastSpeaker, unit, line, banks.speech);
}

void ClearLine() { ClearBlockingLine(levelState.lastLine, levelState.lastSpeaker); }

// Ends the distraction for good: stops both speakers, the timer display and timer 12, and sends
// the guard to waypoint 79. Clearing flag 23 keeps Triggers from ending it again, and
// PA_DISTRACTION_SPENT marks it as used.
void EndDistraction() {
    LevelState& s = levelState;
    Game->UnitStopSpeech(kPrisoner);
    Game->UnitStopSpeech(kDistractedGuard);
    Game->HudStartTimer(0);
    TimerStop(Timers(), 12);
    Game->UnitSetFlagG(kDistractedGuard, 1);
    Game->UnitSetDistractedFlag(kDistractedGuard, 0);
    Game->UnitSetWaypoint(kDistractedGuard, 79);
    Game->MissionSetDistractionActive(s.distraction, 0);
    s.flags[23] = 0;
    s.progressB &= ~PB_POW_WALKING;
    s.progressA |= PA_DISTRACTION_SPENT;
}

// Every walk over the block's light records ends at the end id, or after the table's length
// should a block lack it.
void LightsOff() {
    LevelState& s = levelState;
    for (const int32_t light : s.lightIds) Game->LightSwitchOff(light);
    for (int32_t i = 0; i < kLightRecordCount && s.lightRecords[i].id != kLightEndId; ++i) {
        LightRecord& record = s.lightRecords[i];
        Game->LightSetDiffuse(record.id, 20.0f, 27.0f, 41.0f, 0.0f);
        Game->LightSetColour(record.id, 0.0f, 0.0f, 0.0f, 0);
        // The value returned here is what LightsOn hands back later. Two calls to LightsOff with
        // no LightsOn between them would replace the stored states with those of lights already
        // off.
        record.state = Game->LightSetEffectFlag(record.id, 0);
    }
}

void LightsOn() {
    const LevelState& s = levelState;
    for (const int32_t light : s.lightIds) Game->LightSwitchOn(light);
    for (int32_t i = 0; i < kLightRecordCount && s.lightRecords[i].id != kLightEndId; ++i) {
        Game->LightRestoreColours(s.lightRecords[i].id);
        Game->LightSetEffectFlag(s.lightRecords[i].id, s.lightRecords[i].state);
    }
}

// Swaps one set of three objects for another, distracts the guards, darkens the lights and starts
// the 100-second timer that leads Triggers to call GeneratorOn. GeneratorOn mirrors the swap, so
// the two id lists must be changed together.
void GeneratorOff() {
    LevelState& s = levelState;
    Game->HLODeactivate(124);
    Game->HLODeactivate(125);
    Game->HLODeactivate(128);
    Game->HLOActivate(123);
    Game->HLOActivate(126);
    Game->HLOActivate(127);
    for (const int32_t guard : kGeneratorGuards) {
        Game->UnitSetScriptFlagOff(guard);
        Game->UnitStartDistracted(guard, 200);
        Game->UnitSetRouteFollowing(guard, 0);
    }
    LightsOff();
    StartTimer(4);
    // The check makes the stopping sound play only if environment sound 2 was really on.
    if (Game->SoundEnvIsOn(2) == 1) {
        Game->SoundEnvOff(2);
        Game->SoundPlay(banks.level, 2734);
    }
    // Sound 0 and the four bells. GeneratorOn turns sounds 0 and 2 back on but not the bells,
    // which are left to the bell trigger.
    const int32_t sounds[] = {0, 21, 37, 38, 39};
    for (const int32_t sound : sounds) Game->SoundEnvOff(sound);
    Complete(OBJ_5);
    s.progressA |= PA_GENERATOR_OFF;
}

void GeneratorOn() {
    LevelState& s = levelState;
    Game->HLODeactivate(123);
    Game->HLODeactivate(126);
    Game->HLODeactivate(127);
    Game->HLOActivate(124);
    Game->HLOActivate(125);
    Game->HLOActivate(128);
    LightsOn();
    for (const int32_t guard : kGeneratorGuards) {
        Game->UnitEndDistracted(guard);
        Game->UnitSetRouteFollowing(guard, 1);
        Game->UnitSetScriptFlagOn(guard);
    }
    Game->SoundEnvOn(2);
    Game->SoundEnvOn(0);
    // The objective counts only while the power is off, so it is opened again here.
    Game->MissionUncompleteObjective(Objective(OBJ_5));
    s.progressA &= ~PA_GENERATOR_OFF;
}

void SetClocks() {
    const uint32_t hours = static_cast<uint32_t>(levelState.clockHours);
    const uint32_t minutes = static_cast<uint32_t>(levelState.clockMinutes);
    for (const int32_t clock : kClocks) Game->ClockSetHands(clock, hours, minutes);
}

// Clears less than ResetLevelState: only timers, flags and progress bits go back, while lights,
// clocks and the last speaker keep their values. Flag 40 ends as 1, so it must be set after the
// clearing loop.
void ResetTimersAndFlags() {
    LevelState& s = levelState;
    for (int32_t i = 0; i < kTimerCount; ++i) {
        s.timerOn[i] = 0;
        s.timerLeft[i] = 0.0f;
        s.timerFlag[i] = kTimerFlags[i];
    }
    // Timing restarts from now, so time from before the reset is not charged to timers started
    // later.
    s.lastTickMs = Game->GetGameTime();
    for (int32_t& flag : s.flags) flag = 0;
    s.progressA = 0;
    s.progressB = 0;
    s.flags[40] = 1;
}

void LevelInit() {
    LevelState& s = levelState;
    ResetLevelState();
    LoadStandardBanks("02", banks);
    Game->MissionLoadMapImages("MAPS_2.img");
    Game->AnimLoadStandardSet();
    Game->AnimLoadRatSet();
    Game->AnimLoadShowPassSet();
    Game->AnimLoadWireCuttersSet();
    Game->AnimLoadTowerFallSet();
    BindLevelAnimations(kSlots, static_cast<int32_t>(sizeof kSlots / sizeof kSlots[0]), IDLE_STANDARD);
    Game->LoadEnvironment("OW_Level02.env");
    Game->LocaleSetLevelFile("OW_Level02.loc");
    Game->FaceTalkSetTable(faceTalkTable);
    // The id is kept outside the block as well, because a loaded block overwrites this word and
    // ValidateLoadedState has to put it back.
    s.ratGroup = Game->CritterCreateGroup(5, 4, 31, -1.0f);
    startRatGroup = s.ratGroup;
    Game->CritterGroupSetWaypoint(s.ratGroup, 140);
    Game->CritterGroupSetRange(s.ratGroup, 200.0f);
    for (int32_t i = 0; i < kLightRecordCount && lightRecordTable[i].id != kLightEndId; ++i) {
        LightRecord& record = lightRecordTable[i];
        // Setting the flag to 0 is how the current state is read; the next call restores it at
        // once.
        record.state = Game->LightSetEffectFlag(record.id, 0);
        Game->LightSetEffectFlag(record.id, record.state);
    }
    FinishLevelInit();
    // A new start shows the reset time, 12:09. After a restore the default is not applied.
    if (!restoredFromSave) SetClocks();
}

void FirstFrameInit() {
    LevelState& s = levelState;
    Game->SoundPlayMusic(banks.music, 24, 1);
    Game->SetDisguiseThreshold(3);
    Game->SidesSetEnemies(0, 2);
    Game->SidesSetEnemies(1, 2);

    const int32_t spawnPoints[] = {16, 17, 18};
    for (const int32_t point : spawnPoints) Game->SpawnPointAdd(point, 0);
    for (const int32_t point : spawnPoints) Game->SpawnPointSetFollowUp(point, 1, kPlayer);
    Game->SpawnPointAddUnit(81, 0);
    Game->SpawnPointAddUnit(80, 0);

    // The id is saved in the block, since Triggers and EndDistraction need it to switch the
    // distraction off.
    s.distraction = Game->MissionAddDistraction(19, "Distraction #1\n", 85, 1);
    Game->MissionSetDistractionActive(s.distraction, 0);

    Game->RegionSetKindOff(1, 3);
    Game->RegionSetKindOn(4, 3);
    Game->UnitCheckIdInRegion(kOfficer, 1, nullptr);
    Game->UnitCheckIdInRegion(kOfficer, 4, nullptr);
    Game->UnitSetWaypoint(kOfficer, -1);

    AddObjectives();

    Game->WeatherStop();
    Game->LevelTimerStart(1, 0.0f, 30000, 0);

    const int32_t flagged[] = {74, kOfficer, kGeneratorGuard, kLaundryGuard};
    for (const int32_t unit : flagged) Game->UnitSetFlagE(unit, 1);

    Game->UnitDisableDamage(kPrisoner);
    Game->UnitPlaceAtWaypointAndForget(kPrisoner, 86);
    Game->UnitStartDistracted(kPrisoner, 110);
    Game->UnitSetRotationFromWaypoint(kPrisoner, 86);
    Game->ItemSetVisible(151, 1);

    // Sets the behaviours and their bit from where the player stands now. If the placement below
    // moves the player across the edge of region 7, Triggers corrects it.
    GuardHearing(!PlayerIn(7));
    Game->UnitSetFlagB(kPrisoner, 0);

    // During the intro movie status 0 holds back triggers, hints and timers. Without a movie the
    // player is placed at waypoint 107 and play begins at once.
    if (Game->LevelIntroMoviePlaying() != 0) {
        s.sg_gameOrMovieStatus = 0;
        s.movie = 1;
    } else {
        Game->UnitPlaceAtWaypointAndForget(kPlayer, 107);
        s.sg_gameOrMovieStatus = 2;
    }
}

// The order matters. End checks also run during cut-scenes, and they come before the triggers, so
// a flag raised below is judged a frame later. The second end-state test stops play in the very
// frame the mission ends.
void LevelUpdate() {
    RunFirstFrameOnce();
    EndChecks();
    if (levelState.sg_gameOrMovieStatus != 2 || Game->MissionGetEndState() != 0) return;
    Triggers();
    Hints();
    TimersRun(Timers(), &TimerRanOut);
    AlarmSpawnPoint();
}

void BeforeLevelSave() { Game->ClockGetHands(149, &levelState.clockHours, &levelState.clockMinutes); }

// The timer-flag words index the flags and the light words name the lights the generator switches:
// a block whose copies differ from the module's tables is refused. The rat group is this start's.
bool ValidateLoadedState() {
    LevelState& s = levelState;
    s.ratGroup = startRatGroup;
    for (int32_t i = 0; i < kTimerCount; ++i) {
        if (s.timerFlag[i] != kTimerFlags[i]) return false;
    }
    for (int32_t i = 0; i < kLightIdCount; ++i) {
        if (s.lightIds[i] != kLightIds[i]) return false;
    }
    for (int32_t i = 0; i < kLightRecordCount; ++i) {
        // Only the id is compared; the state changes during play and may rightly differ.
        if (s.lightRecords[i].id != lightRecordTable[i].id) return false;
    }
    return true;
}
