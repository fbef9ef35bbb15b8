// Level10: the set-up, the first frame, the per-frame checks and the timers.
#include "levels/Level10/Level10.h"

#include "levels/frame/LevelSpeech.h"

// Sets the level up and then runs it frame by frame. LevelInit resets the state and loads the
// level's data, and FirstFrameInit gives units, regions and spawn points their starting rules,
// leaving out parts that a restored save must not repeat. LevelUpdate then makes the per-frame
// checks in a fixed order, lets expired timers act through TimerAction and adjusts the spawn
// points last. They work together through levelState: campZone tells where the player is,
// escortState how far the escort has come, and the bits in lf, lf2 and lf3 what has already
// happened.
LevelState levelState;
LEVEL_STATE_BLOCK(levelState, 396)

Level10Banks banks;
uint8_t objectiveKeys[OBJ_COUNT];
int32_t contextKind = 0;

namespace {

// Timer lengths in seconds, filled when the module is loaded.
const float timerLengths[kTimerCount] = {
    1.5f,                                   // 0
    10.0f, 10.0f, 10.0f, 10.0f,             // 1-4
    4.0f, 4.0f, 4.0f, 4.0f,                 // 5-8
    6.0f,                                   // 9
    360.0f,                                 // 10: the roll-call countdown
    10.0f, 2.0f, 4.0f, 0.75f, 0.2f,         // 11-15
    1.0f, 1.0f, 0.6f, 0.75f, 1.0f, 1.5f,    // 16-21
    30.0f, 5.0f,                            // 22, 23
    3.0f, 3.0f, 3.0f,                       // 24-26
    5.0f, 1.0f, 4.0f, 1.0f,                 // 27-30
    5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 5.0f,     // 31-36
    1.5f, 0.5f,                             // 37, 38
};

// The countdown in the HUD's milliseconds; unit 460's hold limit; the height beyond the gate.
const uint32_t kCountdownMs = static_cast<uint32_t>(360.0f * 1000.0f);
// Compared with UnitTimeInState when timer 27 expires, so it has to stay in milliseconds although
// the timer lengths are in seconds.
const uint32_t kHoldLimitMs = static_cast<uint32_t>(5.0f * 1000.0f);
// Comes to 4105; BeyondGate counts a prisoner as through when the third coordinate of his position
// reaches it.
const float kBeyondGateZ = 100.0f + 4005.0f;

const LevelAnimSlot kSlots[] = {
    {"STANDING_PATROL_STANCE_WITH_RIFLE", "upright_stance_with_rifle.prs"},
    {"GUARD_PATROL_WITH_RIFLE", "guard_patrol_with_rifle.prs"},
    {"STANDING_STANCE_WITH_RIFLE", "upright_relaxed_with_rifle.prs"},
    {"STANDING_WALK_WITH_RIFLE", "upright_walk_with_rifle.prs"},
    {"SIT_PAPERWORK", "Sat_Desk_Paper_Work.prs"},
    {"TUNE_RADIO_STANDING", "Tune_Radio_Standing.prs"},
    {"LOOK_AT_NOTICE_START", "Look_at_Notice_start.prs"},
    {"LOOK_AT_NOTICE_MID", "Look_at_Notice_mid.prs"},
    {"LOOK_AT_NOTICE_END", "Look_at_Notice_end.prs"},
    {"UPRIGHT_STAMP_PASS", "Upright_Stamp_Pass.prs"},
    {"UPRIGHT_USE_WIRECUTTERS", "Upright_WireCutters.prs"},
    {"KNEELING_TWIDDLING", "kneeling_generic_action.prs"},
    {"WASH", "Wash.prs"},
    {"SHAKE_OUT", "ShakeOut.prs"},
    {"SIT_SPOON", "Sat_Spoon.prs"},
    {"SIT_EAT_SPOON", "Sat_Eat_Spoon.prs"},
    {"SAT_READING", "Sat_Reading.prs"},
    {"EXERCISE", "SitUps_and_PushUps.prs"},
    {"CHANGE_CLOTHES", "Change_Uniform.prs"},
    {"CHANGE_CLOTHES_KNEEL", "Change_Uniform_Kneeling.prs"},
    {"CHANGE_CLOTHES_CRAWL", "Change_Uniform_Prone.prs"},
    {"DRINK_STANDING", "Drink_Standing.prs"},
    {"SURRENDER", "Surrender_Brodwyn.prs"},
    {"SURRENDER_2", "Upright_Surrender.prs"},
};

// The exit officer's lines: the game keeps the record's address for the level's lifetime.
IdCheckLines exitCheckLines = {nullptr, {91, 774, 0, 817}};

// Returns the state to its starting values. Speakers, the hiding region and the spawn records use
// -1 for none, because 0 could be read as a real index.
void ResetLevelState() {
    LevelState& s = levelState;
    for (int32_t i = 0; i < kTimerCount; ++i) {
        s.timerRunning[i] = 0;
        s.timerRemaining[i] = 0.0f;
    }
    s.lf = 0;
    s.lf2 = 0;
    s.campZone = 0;
    s.escortState = 0;
    s.conversation = 0;
    s.proximityZone = 0;
    s.cutScene = 0;
    s.gateOpenedZone = 0;
    s.blockingLine = 0;
    contextKind = 0;
    ResetCampCounters();
    s.blockingSpeaker = -1;
    s.hidingRegion = -1;
    s.ambientSpeaker = -1;
    s.lastAmbientSpeaker = -1;
    s.unusedHundred = 100;
    for (int32_t& point : s.spawnedFrom) point = -1;
    // Clears the low twelve bits but spares LF3_PROXIMITY_UPDATE; bits from 0x1000 upwards keep
    // their value, unlike lf and lf2, which are zeroed whole.
    s.lf3 &= LF3_PROXIMITY_UPDATE | ~0xFFFu;
}

// ---- Per-frame checks ---------------------------------------------------------------------------

void CampZoneTracking() {
    const LevelState& s = levelState;
    int32_t next = 0;
    // A zone changes when the player is in the new region and no longer in the old one, so
    // standing where two overlap cannot flip it back and forth. From zone 1, being in both 6 and 5
    // changes nothing; leaving 5 gives zone 2. Zones 2 and 3 lead back to 1, not to each other.
    if (s.campZone == 1) {
        if (UnitIn(kPlayer, 6) && !UnitIn(kPlayer, 5)) {
            next = 2;
        } else if (UnitIn(kPlayer, 12) && !UnitIn(kPlayer, 0)) {
            next = 3;
        }
    } else if (s.campZone == 2) {
        if (UnitIn(kPlayer, 5) && !UnitIn(kPlayer, 6)) next = 1;
    } else if (s.campZone == 3) {
        if (UnitIn(kPlayer, 0) && !UnitIn(kPlayer, 12)) next = 1;
    }
    if (next != 0) EnterCampZone(next);
}

void Hints() {
    LevelState& s = levelState;
    if (!(s.lf & (LF_OUTSIDE_HINT | LF_PASS_STAMPED)) && (s.lf & LF_LEFT_CAMP) && PlayerIn(12)) {
        Game->HudShowHint(0xB2644A89u);
        s.lf |= LF_OUTSIDE_HINT;
        // One hint per call: if the gramophone hint is due as well, it waits for the next frame
        // instead of following this one at once.
        return;
    }
    if (!(s.lf & LF_GRAMOPHONE_HINT) && Game->SoundEnvIsOn(33) == 1 && PlayerIn(53)) {
        Game->HudShowHint(0xD4474D6Cu);
        s.lf |= LF_GRAMOPHONE_HINT;
    }
}

// A region watched by a timer: staying in it until the timer runs out forbids it (the timer's
// action sets the bit).
void WatchedRegion(int32_t region, uint32_t forbiddenBit, int32_t timer, int32_t watcher, bool warn) {
    // The stay has to be unbroken, since leaving stops the timer. Once the forbidden bit is set,
    // stepping in takes LF3_ALLOWED away at once with no new countdown, and a dead watcher starts
    // none.
    LevelState& s = levelState;
    const LevelTimers timers = Timers();
    if (PlayerIn(region)) {
        if (s.lf & forbiddenBit) {
            s.lf3 &= ~LF3_ALLOWED;
        } else if (!TimerRunning(timers, timer) && Game->UnitIsDead(watcher) != 1) {
            if (warn) {
                StopAmbientLine();
                Game->UnitSayDefault(watcher, 802, banks.common.speech, 600.0f);
            }
            TimerStart(timers, timer);
        }
    } else {
        TimerStop(timers, timer);
    }
}

void AllowedArea() {
    LevelState& s = levelState;
    // Worked out afresh on each call: the bit is granted here and the tests below can take it
    // away, so no refusal from an earlier frame lingers. In uniform, region 10 is refused; without
    // it, everything outside region 64 is.
    s.lf3 |= LF3_ALLOWED;
    const bool inCamp = PlayerIn(64);
    if (Game->GruntWearsUniform(kPlayer, kUniform) == 1) {
        if (PlayerIn(10)) s.lf3 &= ~LF3_ALLOWED;
    } else {
        if (!inCamp) s.lf3 &= ~LF3_ALLOWED;
        // With the monitor on, the watched regions are left alone, and a timer already running
        // ends without setting its bit, because TimerAction checks the monitor again.
        if (inCamp && !Monitor()) {
            WatchedRegion(0, LF_REGION0_FORBIDDEN, 1, kGateOfficer, false);
            WatchedRegion(8, LF_REGION8_FORBIDDEN, 4, kUnit205, true);
        }
    }
    // Hiding counts in movement mode 0 alone; in another mode the region is forgotten and the
    // hides are not searched.
    if (Game->UnitIsMovementMode0(kPlayer) != 1) {
        s.hidingRegion = -1;
        return;
    }
    static const int32_t kCampHides[] = {22, 21, 19, 20, 17, 18, 14, 15, 16};
    static const int32_t kOtherHides[] = {23, 24, 25};
    const int32_t* hides = inCamp ? kCampHides : kOtherHides;
    const int32_t count = inCamp ? 9 : 3;
    s.hidingRegion = -1;
    // The first match wins, so where hides overlap the order of the table decides: in both 22 and
    // 21, the camp list yields 22. Being in a hide also withdraws LF3_ALLOWED, even in uniform.
    for (int32_t i = 0; i < count; ++i) {
        if (!PlayerIn(hides[i])) continue;
        s.hidingRegion = hides[i];
        s.lf3 &= ~LF3_ALLOWED;
        break;
    }
}

// Compares the zone saved by OpenCampGate with the present one: opened from zone 1, the gate
// counts as crossed in zone 3, and the other way round.
bool PlayerCrossed() {
    const LevelState& s = levelState;
    return (s.gateOpenedZone == 1 && s.campZone == 3) || (s.gateOpenedZone == 3 && s.campZone == 1);
}

bool BeyondGate(int32_t prisoner) {
    float position[3] = {0.0f, 0.0f, 0.0f};
    Game->HLOGetPosition(position, prisoner);
    return position[2] >= kBeyondGateZ;
}

// Holds an opened gate open until it may close: the player must have changed sides and be out of
// the 300 range. LF2_GATE_CLOSING then keeps the check above from opening the door again on the
// next frame.
void Gate() {
    LevelState& s = levelState;
    if (!(s.lf2 & LF2_GATE_OPENED)) return;
    if (!(s.lf2 & LF2_GATE_CLOSING) && Game->DoorIsOpen(kGate) == 0) Game->DoorOpen(kGate);
    if ((s.lf2 & LF2_GATE_CLOSING) || Game->UnitsWithinRange(kPlayer, kGate, 300.0f, 1) != 0 || !PlayerCrossed()) return;
    if (s.escortState == 0) {
        Game->DoorClose(kGate, 0);
        s.lf2 |= LF2_GATE_CLOSING;
        return;
    }
    // During an escort both prisoners must also be past the gate line and out of range, otherwise
    // the door would shut with one of them still on the wrong side or in the doorway.
    if (BeyondGate(kPrisoner140) && BeyondGate(kPrisoner141) &&
        Game->UnitsWithinRange(kPrisoner141, kGate, 300.0f, 1) == 0 &&
        Game->UnitsWithinRange(kPrisoner140, kGate, 300.0f, 1) == 0) {
        Game->DoorClose(kGate, 0);
        s.lf2 |= LF2_GATE_CLOSING;
    }
}

void EscortPrisoner(int32_t prisoner, uint32_t bit, int32_t waypoint) {
    LevelState& s = levelState;
    // Two distances keep the bit from flickering: it is lost beyond 1000 and won back within 500.
    // At 700 a prisoner keeps whatever state he had, following his waypoint if he was near and
    // waiting if he was not.
    if ((s.lf3 & bit) && Game->UnitsWithinRange(prisoner, kPlayer, 1000.0f, 1) == 0) {
        Game->UnitSetAIState(prisoner, 2);
        s.lf3 &= ~bit;
        Game->UnitSetTarget(prisoner, kPlayer);
    } else if (!(s.lf3 & bit) && Game->UnitsWithinRange(prisoner, kPlayer, 500.0f, 1) == 1) {
        Game->UnitClearTarget(prisoner);
        // UnitSetTarget replaced his route when he fell behind, so the route is given again: in
        // state 2 a move to his waypoint, in state 3 a return to AI state 0.
        if (s.escortState == 2) {
            float position[3] = {0.0f, 0.0f, 0.0f};
            Game->WaypointGetPosition(position, waypoint);
            Game->UnitMoveTo(prisoner, position[0], position[1], position[2]);
        } else if (s.escortState == 3) {
            Game->UnitSetAIState(prisoner, 0);
        }
        s.lf3 |= bit;
    }
}

void Escort() {
    LevelState& s = levelState;
    if (s.escortState == 0) return;
    EscortPrisoner(kPrisoner140, LF3_140_NEAR, 17);
    EscortPrisoner(kPrisoner141, LF3_141_NEAR, 16);
    if (s.lf2 & LF2_BOTH_AT_EXIT) return;
    // The exit officer starts asking for the stamped pass when both prisoners are near and stops
    // when neither is. With just one near the setting stays, so a single straggler does not toggle
    // it.
    const uint32_t both = LF3_140_NEAR | LF3_141_NEAR;
    if (!(s.lf3 & LF3_EXIT_ASKS_PASS) && (s.lf3 & both) == both) {
        Game->UnitSetCheckIdItem(kExitOfficer, kStampedPass);
        s.lf3 |= LF3_EXIT_ASKS_PASS;
    } else if ((s.lf3 & LF3_EXIT_ASKS_PASS) && (s.lf3 & both) == 0) {
        Game->UnitClearCheckIdItem(kExitOfficer, kStampedPass);
        s.lf3 &= ~LF3_EXIT_ASKS_PASS;
    }
}

void LeftCamp() {
    LevelState& s = levelState;
    // Happens once, when the player is out of region 12 and inside one of 41, 42 or 43. It hands
    // the gate check to kGateChecker, ready for the way back.
    if ((s.lf & LF_LEFT_CAMP) || PlayerIn(12)) return;
    if (!PlayerIn(41) && !PlayerIn(42) && !PlayerIn(43)) return;
    SetGateChecker(0);
    SayLine(kPlayer, 791);
    s.lf |= LF_LEFT_CAMP;
}

// The first three triggers return after acting, so no two of the four act in the same frame; one
// that is still due is met on a later frame, as its own condition has not been used up.
void TriggerChain() {
    LevelState& s = levelState;
    const LevelTimers timers = Timers();
    const bool guardAlive = Game->UnitIsDead(kGuard459) != 1;
    if ((s.lf & LF_GRAMOPHONE_BROKEN) && !(s.lf2 & LF2_GUARD_TO_GRAMOPHONE) && !Monitor() && guardAlive) {
        // Timer 17 would sit the guard down, while timer 16 stands him up and sends him to
        // waypoint 148, so a pending 17 must be stopped first.
        TimerStop(timers, 17);
        TimerStart(timers, 16);
        s.lf2 |= LF2_GUARD_TO_GRAMOPHONE;
        return;
    }
    if (!Monitor() && guardAlive && !(s.lf & (LF_TIMETABLE_WARNING | LF_TIMETABLE_PICKED)) &&
        Game->UnitIsSeated(kGuard459) == 1 && PlayerIn(52)) {
        if (Game->UnitIsSpeaking(kGuard459) == 1) Game->UnitStopSpeech(kGuard459);
        Game->UnitFaceUnit(kGuard459, kPlayer, 21);
        SayLine(kGuard459, 857);
        s.lf |= LF_TIMETABLE_WARNING;
        return;
    }
    if (TimerRunning(timers, 10) && !Monitor() && PlayerIn(39)) {
        Game->HudStartTimer(0);
        // Stopped before the cut-scene is requested; left running, timer 10 would expire later and
        // report the roll call as missed. What the player wears then decides between the normal
        // and the failed scene.
        TimerStop(timers, 10);
        static const int32_t kPreRollCallPrisoners[] = {486, 487, 488};
        for (const int32_t unit : kPreRollCallPrisoners) Game->HLODeactivate(unit);
        if (Game->GruntWearsUniform(kPlayer, kUniform) != 1) {
            Game->PlayerRequestMovementMode(2);
            RequestCutScene("Level10_Roll_Call", CS_ROLL_CALL);
        } else {
            RequestCutScene("Level10_Roll_Call_Failed", CS_ROLL_CALL_FAILED);
        }
        return;
    }
    if (!(s.lf & LF_AIDE_REQUESTED) && (s.lf & LF_PASS_STAMPED) && !PlayerIn(38)) {
        Game->HLOActivate(kAide);
        Game->HLOSetFlag8(kAide);
        RequestCutScene("Level10_Kommondants_Aide", CS_AIDE);
        s.lf |= LF_AIDE_REQUESTED;
    }
}

void FerretSuspicion() {
    TimerStart(Timers(), 22);
    Game->UnitSetTarget(kFerret, kPlayer);
}

void HutExitCheck() {
    LevelState& s = levelState;
    if ((s.lf2 & LF2_HUT_EXIT_CHECKED) || !(s.lf & LF_PASS_PICKED) || (!PlayerIn(54) && !PlayerIn(63))) return;
    const LevelTimers timers = Timers();
    if ((s.lf & LF_WEARS_UNIFORM) && TimerRunning(timers, 10) && !(s.lf2 & LF2_COMMENT_789)) {
        SayLine(kPlayer, 789);
        s.lf2 |= LF2_COMMENT_789;
    }
    if (!(s.lf2 & LF2_FERRET_ANSWERED)) FerretSuspicion();
    TimerStartFor(timers, 9, Game->RandomFloat(6.0f, 8.0f));
    s.lf2 |= LF2_HUT_EXIT_CHECKED;
}

void MonitorSpawnPoints() {
    LevelState& s = levelState;
    const int32_t monitor = Game->DetectionMonitorIsEnabled();
    // LF3_MONITOR_SPAWNS remembers the last monitor state, so the set-up runs once when it goes on
    // and the reset once when it goes off. The point is chosen by the zone at that moment;
    // changing zones while the monitor is on does not choose again.
    if (monitor == 1 && !(s.lf3 & LF3_MONITOR_SPAWNS)) {
        if (s.campZone == 1 || s.campZone == 2) Game->SpawnPointSetup(19, 2, 3, 1);
        if (s.campZone == 3) Game->SpawnPointSetup(240, 2, 3, 2);
        s.lf3 |= LF3_MONITOR_SPAWNS;
        Game->GruntSelectItemAt(kUnit149, 1);
        if (Game->UnitGetMovementState(kUnit149) == 309) Game->UnitRequestAction(kUnit149, 0);
    } else if (monitor != 1 && (s.lf3 & LF3_MONITOR_SPAWNS)) {
        // Which point was set up is not recorded, so both are reset.
        Game->SpawnPointReset(19, 1);
        Game->SpawnPointReset(240, 1);
        s.lf3 &= ~LF3_MONITOR_SPAWNS;
    }
}

// ---- Timers -------------------------------------------------------------------------------------

void EscortStep(int32_t prisoner, int32_t waypoint, uint32_t bit) {
    // A prisoner in range starts walking and is marked near. One out of range just loses the bit,
    // and EscortPrisoner sends him to the same waypoint when the player comes within 500 while
    // escortState is 2.
    LevelState& s = levelState;
    if (Game->UnitsWithinRange(prisoner, kPlayer, 1000.0f, 1) == 1) {
        float position[3] = {0.0f, 0.0f, 0.0f};
        Game->WaypointGetPosition(position, waypoint);
        Game->UnitMoveTo(prisoner, position[0], position[1], position[2]);
        s.lf3 |= bit;
    } else {
        s.lf3 &= ~bit;
    }
}

void HoldOrDeactivate(int32_t unit, int32_t timer) {
    // Starts its own timer again until the unit has spent 3001 milliseconds in its state. For unit
    // 514, timer 18 fires after 0.6 seconds: found at 2500 it waits another round and is
    // deactivated at about 3100.
    if (Game->UnitTimeInState(unit) < 3001) {
        TimerStart(Timers(), timer);
    } else {
        Game->HLODeactivate(unit);
    }
}

void StartPowEscort() {
    SetGateChecker(1);
    Game->UnitStartDistracted(kPrisoner140, 95);
    Game->UnitStartDistracted(kPrisoner141, 95);
    const LevelTimers timers = Timers();
    // By the timer table 15 takes 0.2 seconds and 14 takes 0.75, so prisoner 141 sets off first.
    // The action of 14 moves escortState to 2 once both have had their first step.
    TimerStart(timers, 15);
    TimerStart(timers, 14);
    levelState.lf2 |= LF2_ESCORT_STARTED;
}

void TimerAction(int32_t timer) {
    LevelState& s = levelState;
    const LevelTimers timers = Timers();
    switch (timer) {
    case 1:
        // The monitor may have come on after the countdown began, so it is tested again at expiry;
        // in that case the region is not marked forbidden.
        if (!Monitor()) s.lf |= LF_REGION0_FORBIDDEN;
        break;
    case 4:
        if (!Monitor()) s.lf |= LF_REGION8_FORBIDDEN;
        break;
    case 9: SayLine(kPlayer, 825); break;
    case 10:
        // With the monitor on, the mission ends directly; otherwise the missed roll call gets its
        // cut-scene.
        if (Monitor()) {
            Game->SoundPlayMusic(banks.common.music, 25, 1);
            Game->MissionEnd(1, 0);
        } else {
            RequestCutScene("Level10_Roll_Call_Missed", CS_ROLL_CALL_MISSED);
        }
        break;
    case 13:
        if (!(s.lf2 & LF2_FERRET_ANSWERED)) FerretSuspicion();
        break;
    case 14:
        EscortStep(kPrisoner140, 17, LF3_140_NEAR);
        s.escortState = 2;
        break;
    case 15: EscortStep(kPrisoner141, 16, LF3_141_NEAR); break;
    case 16:
        Game->UnitClearTarget(kGuard459);
        Game->UnitStartDistracted(kGuard459, 95);
        if (Game->UnitIsSeated(kGuard459) == 1) Game->SeatStandUp(kGuard459, 0);
        Game->UnitSetWaypoint(kGuard459, 148);
        Game->UnitResumeWaypoints(kGuard459);
        break;
    case 17:
        Game->SeatSitDown(147, kGuard459, 1);
        Game->UnitSetAIState(kGuard459, 2);
        break;
    case 18: HoldOrDeactivate(514, 18); break;
    case 19: HoldOrDeactivate(513, 19); break;
    case 21: StartPowEscort(); break;
    case 23:
        StopAmbientLine();
        SayLine(kPlayer, 775);
        break;
    case 24: NextIdleAction(520); break;
    case 25: NextIdleAction(519); break;
    case 27:
        if (Game->UnitTimeInState(kUnit460) > kHoldLimitMs) {
            Game->HLODeactivate(kUnit460);
        } else {
            TimerStart(timers, 27);
        }
        break;
    case 28:
        Game->UnitSetWaypoint(kAide, 41);
        Game->UnitSetAIState(kAide, 0);
        Game->UnitResumeWaypoints(kAide);
        break;
    case 29:
        Game->UnitRequestAction(kAide, 290);
        TimerStart(timers, 28);
        break;
    case 30: AmbientChatter(); break;
    case 31:
    case 32:
    case 33:
    case 34:
    case 35:
    // Maps timers 31 to 36 onto spawn points 281 to 286, the same six that FirstFrameInit puts in
    // group 3. Renumbering either set means changing the offset.
    case 36: Game->SpawnPointSetup(250 + timer, 1, 1, 3); break;
    case 37: Game->SoundPlay(banks.common.level, 849); break;
    case 38:
        Game->UnitPlaceAtWaypointAndForget(kKommandant, 79);
        Game->UnitPlaceAtWaypointAndForget(kCompanion, 90);
        Game->UnitSetWaypoint(kKommandant, 80);
        Game->UnitSetWaypoint(kCompanion, 91);
        Game->UnitSetAIState(kKommandant, 0);
        Game->UnitSetAIState(kCompanion, 0);
        break;
    default: break;
    }
}

}  // namespace

// ---- Shared routines ----------------------------------------------------------------------------

LevelTimers Timers() {
    // Holds pointers into levelState and not copies of it, so a change made through one returned
    // view is seen through the next.
    return LevelTimers{levelState.timerRunning, levelState.timerRemaining, kTimerCount, &levelState.timerClock,
                       timerLengths};
}

bool Monitor() { return Game->DetectionMonitorIsEnabled() == 1; }
bool PlayerIn(int32_t region) { return Game->PlayerInRegion(region) == 1; }
bool UnitIn(int32_t unit, int32_t region) { return Game->UnitInRegion(unit, region) == 1; }

void Complete(ObjectiveIndex index) { Game->MissionCompleteObjective(Objective(index)); }
void Show(ObjectiveIndex index) { Game->MissionShowObjective(Objective(index), 1); }

void StopAmbientLine() {
    LevelState& s = levelState;
    if (s.ambientSpeaker == -1) return;
    Game->UnitStopSpeech(s.ambientSpeaker);
    s.ambientSpeaker = -1;
}

// The ambient line is cut first so that it does not run over the blocking line; the speaker and
// line are then recorded in levelState.
void SayLine(int32_t unit, int32_t line) {
    StopAmbientLine();
    SayBlockingLine(levelState.blockingLine, levelState.blockingSpeaker, unit, line, banks.common.speech);
}

void ClearLine() { ClearBlockingLine(levelState.blockingLine, levelState.blockingSpeaker); }

void RequestCutScene(const char* name, int32_t number) {
    LevelState& s = levelState;
    // A refused scene that is not an ending is simply dropped. For a refused ending, CutSceneEnded
    // runs inside this call, so a caller must have its own state in order beforehand.
    if (StartCutScene(name, number, s.sg_gameOrMovieStatus, s.cutScene)) return;
    // Without an ending's cut-scene its end would never come and the mission could never end.
    if (number == CS_ROLL_CALL_FAILED || number == CS_ROLL_CALL_MISSED || number == CS_CAPTURED || number == CS_END) {
        CutSceneEnded(number);
    }
}

// Swaps the gate check between two units: 1 gives it to kGateOfficer, with the region kind on for
// 12 and off for 0, and another value gives it to kGateChecker the opposite way. The released unit
// loses both regions, so the two do not check at the same time.
void SetGateChecker(int32_t on) {
    const int32_t checker = on == 1 ? kGateOfficer : kGateChecker;
    const int32_t released = on == 1 ? kGateChecker : kGateOfficer;
    Game->RegionSetKindOff(on == 1 ? 0 : 12, 3);
    Game->RegionSetKindOn(on == 1 ? 12 : 0, 3);
    Game->UnitCheckIdInRegion(checker, 0, nullptr);
    Game->UnitCheckIdInRegion(checker, 12, nullptr);
    Game->UnitSetCheckIdItem(checker, kStampedPass);
    Game->UnitSetCheckIdDone(checker, 0);
    Game->UnitRemoveCheckIdRegion(released, 0);
    Game->UnitRemoveCheckIdRegion(released, 12);
    if (on == 1) {
        levelState.lf3 |= LF3_OFFICER_CHECKS;
    } else {
        levelState.lf3 &= ~LF3_OFFICER_CHECKS;
    }
}

void OpenCampGate() {
    LevelState& s = levelState;
    if (s.lf2 & LF2_GATE_OPENED) return;
    // Recorded before the gate opens because PlayerCrossed needs the side it was opened from; the
    // early return keeps a second call from overwriting it.
    s.gateOpenedZone = s.campZone;
    s.lf2 |= LF2_GATE_OPENED;
    Game->DoorOpen(kGate);
    Game->DoorSetFlags(kGate, 16, 0);
}

void StartRollCallCountdown() {
    // The display and timer 10 are separate clocks, one given 360000 milliseconds and the other
    // 360 seconds from timerLengths. Change one length and the other must follow, or the display
    // will not match the real end.
    Game->HudStartTimer(kCountdownMs);
    TimerStart(Timers(), 10);
    Show(OBJ_F);
}

void StartInspectionConversation() {
    const int32_t queue = Game->SpeechQueueCreate();
    const struct {
        int32_t unit;
        int32_t line;
    } lines[] = {{kKommandant, 819}, {kExitOfficer, 777}, {kKommandant, 820}, {kExitOfficer, 784},
                 {kKommandant, 822}, {kExitOfficer, 785}, {kKommandant, 776}, {kExitOfficer, 786}};
    for (const auto& l : lines) {
        Game->SpeechQueueAddUnitLine(queue, l.unit, l.line, banks.common.speech, 600.0f, 0, 1);
    }
    StopAmbientLine();
    Game->SpeechQueuePlay(queue);
    levelState.conversation = 3;
}

void EnterCampZone(int32_t zone) {
    LevelState& s = levelState;
    // Work for leaving the old zone comes first, then work for the new one; campZone itself still
    // holds the old zone until the last line.
    const int32_t old = s.campZone;
    if (old == 2) {
        Game->HLODeactivate(kUnit188);
        Game->HLODeactivate(kUnit205);
    } else if (old == 3) {
        if (Game->HLOIsActive(kAide) == 1) Game->HLODeactivate(kAide);
    }
    if (zone == 1) {
        if (old == 3) {
            Game->SpawnPointAddUnit(161, 1);
            Game->SpawnPointAddUnit(162, 1);
            // While the countdown runs, the camp prisoners and the outside group are not brought
            // back, so returning from zone 3 moves units 161 and 162 alone.
            if (!TimerRunning(Timers(), 10)) {
                s.lf3 |= LF3_CAMP_PRISONERS;
                SetOutsideGroup(1);
            }
        }
        if ((s.lf & LF_ESCAPED) && (s.lf & LF_TIMETABLE_PICKED) && !(s.lf & LF_END_REQUESTED)) {
            // The flag first: a refused cut-scene ends the mission at once.
            s.lf |= LF_END_REQUESTED;
            RequestCutScene("Level10_End_Level", CS_END);
        }
    } else if (zone == 2) {
        Game->HLOActivate(kUnit188);
        Game->HLOActivate(kUnit205);
        // Sends three prisoners out once, and just during the countdown. They are the ones
        // TriggerChain deactivates when the player reaches region 39.
        if (!(s.lf2 & LF2_PRE_ROLL_CALL_SENT) && TimerRunning(Timers(), 10)) {
            const struct {
                int32_t unit;
                int32_t waypoint;
            } prisoners[] = {{486, 162}, {487, 170}, {488, 175}};
            for (const auto& p : prisoners) Game->HLOActivate(p.unit);
            for (const auto& p : prisoners) Game->UnitSetAIState(p.unit, 0);
            for (const auto& p : prisoners) Game->UnitSetWaypoint(p.unit, p.waypoint);
            for (const auto& p : prisoners) Game->UnitResumeWaypoints(p.unit);
            for (const auto& p : prisoners) Game->UnitStartDistracted(p.unit, 200);
            for (const auto& p : prisoners) Game->UnitSetFlagE(p.unit, 1);
            s.lf2 |= LF2_PRE_ROLL_CALL_SENT;
        }
    } else if (zone == 3) {
        // Moves 161 and 162 to group 2, whose points (240 and 23 to 26) were registered in
        // FirstFrameInit; coming back from zone 3 adds them to group 1 again.
        Game->SpawnPointAddUnit(161, 2);
        Game->SpawnPointAddUnit(162, 2);
        s.lf3 &= ~LF3_CAMP_PRISONERS;
        SetOutsideGroup(0);
    }
    s.campZone = zone;
}

// ---- The frame's hooks --------------------------------------------------------------------------

void LevelInit() {
    // Comes first because later steps fill in a state that is expected to be at its starting
    // values.
    ResetLevelState();
    LoadStandardBanks("10", banks.common);
    banks.officer = Game->SoundLoadBank("GermanOfficer.sbk");
    Game->SetGameWord(banks.common.speech);
    Game->AnimLoadStandardSet();
    Game->AnimLoadShowPassSet();
    Game->AnimLoadTowerFallSet();
    Game->AnimLoadBarterSet();
    Game->AnimLoadSittingSet();
    Game->AnimLoadSleepingSet();
    BindLevelAnimations(kSlots, static_cast<int32_t>(sizeof kSlots / sizeof kSlots[0]), IDLE_STANDARD);
    // No face-talk table: the level's lines use the default face.
    LoadLevelData("OW_Level10.env", "OW_Level10.loc", "MAPS_10.img");
    FinishLevelInit();
}

void FirstFrameInit() {
    LevelState& s = levelState;
    s.sg_gameOrMovieStatus = 2;
    Game->SoundPlayMusic(banks.common.music, 24, 1);
    Game->SetDisguiseThreshold(3);
    Game->SidesSetEnemies(0, 2);
    Game->SidesSetEnemies(1, 2);

    static const int32_t kGroup1Points[] = {19, 20, 21, 22};
    for (const int32_t point : kGroup1Points) Game->SpawnPointAdd(point, 1);
    static const int32_t kGroup2Points[] = {240, 23, 24, 26, 25};
    for (const int32_t point : kGroup2Points) Game->SpawnPointAdd(point, 2);
    for (int32_t point = 281; point <= 286; ++point) Game->SpawnPointAdd(point, 3);
    Game->SpawnPointAddUnit(161, 1);
    Game->SpawnPointAddUnit(162, 1);
    Game->SpawnPointAddUnit(548, 3);
    Game->SpawnPointAddUnit(549, 3);
    for (int32_t point = 281; point <= 286; ++point) Game->SpawnPointSetFollowUp(point, 0, 0);
    static const int32_t kGuardPoints[] = {19, 20, 21, 22, 240, 23, 24, 26, 25};
    for (const int32_t point : kGuardPoints) Game->SpawnPointSetFollowUp(point, 1, kPlayer);

    static const int32_t kValueRegions[] = {3, 4, 1, 2, 26, 27, 28};
    for (const int32_t region : kValueRegions) Game->RegionSetValueOn(region, 3);

    // On a restored start the saved state already tells who checks the gate; running this again
    // would put the officer back after LeftCamp had handed the check over.
    if (!restoredFromSave) {
        SetGateChecker(1);
        s.lf3 |= LF3_OFFICER_CHECKS;
    }

    Game->RegionSetKindOff(50, 3);
    Game->RegionSetKindOn(51, 3);
    // Filled in here because the bank number is not known until LevelInit has loaded the banks; it
    // must be set before the record is passed on below.
    exitCheckLines.bank = banks.common.level;
    Game->UnitCheckIdInRegion(kExitOfficer, 50, &exitCheckLines);
    Game->UnitCheckIdInRegion(kExitOfficer, 51, &exitCheckLines);
    // Cleared on a restored start too, so that Escort requests the pass check again if both
    // prisoners are near.
    s.lf3 &= ~LF3_EXIT_ASKS_PASS;
    Game->UnitSetTarget(kExitOfficer, kPlayer);

    ProximityRefresh();
    s.lf3 |= LF3_PROXIMITY_UPDATE;

    if (!restoredFromSave) {
        for (const int32_t prisoner : kCampPrisoners) Game->UnitStartDistracted(prisoner, 200);
        const struct {
            int32_t unit;
            int32_t item;
        } items[] = {{522, 541}, {521, 536}, {524, 535}};
        for (const auto& i : items) {
            Game->GruntGiveItem(i.unit, i.item);
            Game->GruntSelectItemByKey(i.unit, i.item);
        }
        s.lf3 |= LF3_CAMP_PRISONERS;
        SetProximityZone(6);
        s.lf3 &= ~LF3_OUTSIDE_GROUP;
        s.campZone = 1;
        s.proximityZone = 6;
        SetOutsideGroup(1);
    }

    // Also done after a restore. If the saved state has the gate opened and not yet closing, Gate
    // asks for it to be opened again.
    Game->DoorLock(kGate);
    Game->DoorSetMode(kGate, 1);
    Game->GruntGiveItem(kUnit149, 555);
    Game->GruntSelectItemByKey(kUnit149, 555);
    Game->UnitRequestAction(kUnit149, 296);

    if (!restoredFromSave) {
        // These two belong to zone 2, and EnterCampZone activates them when the player gets there;
        // a new game begins in zone 1 without them.
        Game->HLODeactivate(kUnit188);
        Game->HLODeactivate(kUnit205);
        Game->UnitPlaceAtWaypointAndForget(kUnit188, 53);
    }

    TimerStart(Timers(), 30);
    s.ambientSpeaker = -1;
    s.lastAmbientSpeaker = -1;
    static const int32_t kUndamaged[] = {kUnit460, kTailor, kPrisoner141, kPrisoner140};
    for (const int32_t unit : kUndamaged) Game->UnitDisableDamage(unit);
    Game->UnitSetFlagE(kKommandant, 1);
    Game->UnitSetFlagE(kCompanion, 1);
}

void LevelUpdate() {
    SectionUpdateBegins();
    RunFirstFrameOnce();
    // During a cut-scene or after the mission's end neither the checks nor the timers run, so
    // countdowns stand still.
    if (levelState.sg_gameOrMovieStatus != 2 || Game->MissionGetEndState() != 0) return;
    // First, so that the gate and the other checks after it work with this frame's zone and not
    // the last one's.
    CampZoneTracking();
    Hints();
    AllowedArea();
    if (levelState.lf3 & LF3_PROXIMITY_UPDATE) ProximityUpdate();
    if (levelState.lf3 & LF3_CAMP_PRISONERS) ProximityZones();
    Gate();
    Escort();
    LeftCamp();
    TriggerChain();
    HutExitCheck();
    // The timers run this frame even when a check above has just started a cut-scene.
    TimersRun(Timers(), &TimerAction);
    MonitorSpawnPoints();
}

// The proximity zone indexes the zone tables; every other word is only compared or passed on.
bool ValidateLoadedState() {
    // The counters are reset whatever the outcome; the result is false when the loaded zone would
    // index outside the tables, as -1 or kProximityZoneCount would.
    ResetCampCounters();
    return levelState.proximityZone >= 0 && levelState.proximityZone < kProximityZoneCount;
}
