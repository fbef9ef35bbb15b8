// Level03: the set-up, the first frame, the per-frame checks, the alarm guards and the timers.
#include "levels/Level03/Level03.h"

#include "levels/frame/LevelSpeech.h"

// Runs the level from one state block: LevelInit resets it and loads the data, and LevelUpdate
// then makes the frame's checks, lets expired timers act and releases onlookers. The centre is
// kGuard's routine around an object that he or the player can carry, told through the flagsE and
// flagsF bits and a set of numbered timers. Beside it run a second guard who fires at waypoints
// and a group of guards deployed during an alarm. Checks mostly start timers, and TimerAction does
// the delayed part, often by starting the next timer.
LevelState levelState;
LEVEL_STATE_BLOCK(levelState, 360)

LevelBanks banks;
uint8_t objectiveKey = 0;
// The position in this table is also the index into s.onlookerUntil, so changing the order would
// give saved times to other units.
const int32_t kOnlookers[kOnlookerCount] = {142, 148, 149, 198, 194, 181};
// Runs parallel to s.alarmPost: entry i there is the post of guard i here.
const int32_t kAlarmGuards[kAlarmGuardCount] = {141, 134, 202, 203, 204, 140, 135};
// The state stores positions in this table, not waypoint numbers; post 4, for instance, is
// waypoint 161.
const int32_t kAlarmPosts[kAlarmPostCount] = {135, 136, 137, 138, 161, 162, 163};

namespace {

// Length of each timer by its number, 0 to 21, as StartTimer uses it. Timers 3 and 4 are started
// with lengths of their own through TimerStartFor instead.
const float kTimerLengths[kTimerCount] = {20.0f, 60.0f, 3.0f, 4.0f, 2.0f, 20.0f, 5.0f, 9.0f, 5.0f, 2.2f, 3.0f,
                                          10.0f, 17.0f, 15.0f, 3.0f, 3.0f, 5.0f, 5.0f, 2.0f, 5.0f, 3.0f, 1.0f};
constexpr uint32_t kCleanUpDelayMs = 5000;
// Random draws for a free alarm post before the first free post in table order is taken: a
// generator answering one number, or a block marking every post taken, then still ends.
constexpr int32_t kPostDraws = 16;

const LevelAnimSlot kSlots[] = {
    {"STANDING_PATROL_STANCE_WITH_RIFLE", "upright_stance_with_rifle.prs"},
    {"GUARD_PATROL_WITH_RIFLE", "guard_patrol_with_rifle.prs"},
    {"STANDING_STANCE_WITH_RIFLE", "upright_relaxed_with_rifle.prs"},
    {"STANDING_WALK_WITH_RIFLE", "upright_walk_with_rifle.prs"},
    {"CHANGE_CLOTHES", "Change_Uniform.prs"},
    {"CHANGE_CLOTHES_KNEEL", "Change_Uniform_Kneeling.prs"},
    {"CHANGE_CLOTHES_CRAWL", "Change_Uniform_Prone.prs"},
    {"TELEPHONE_PICKUP", "Telephone_Pickup.prs"},
    {"TELEPHONE_SPEAK", "Telephone_Speak.prs"},
    {"TELEPHONE_PUTDOWN", "Telephone_Putdown.prs"},
    {"SURRENDER", "Surrender_Brodwyn.prs"},
};

FaceTalkEntry faceTalkTable[] = {FACE_TALK_END};

// Puts the block to its values for a new game. In the unit, waypoint and post words -1 means none,
// while 0 in onlookerUntil means no time is set.
void ResetLevelState() {
    LevelState& s = levelState;
    for (int32_t i = 0; i < kTimerCount; ++i) {
        s.timerRunning[i] = 0;
        s.timerRemaining[i] = 0.0f;
    }
    s.flagsE = 0;
    s.unused180 = 0;
    s.firingWaypoint = -1;
    s.distractedGuard = 146;
    s.lives211 = 1;
    for (int32_t& word : s.rideWords) word = 10;
    s.unused208 = 0;
    s.spawn126Word = -1;
    s.speakerLine = 0;
    s.speakerUnit = -1;
    s.reach8 = 0.0f;
    s.reach16 = 0.0f;
    s.sg_gameOrMovieStatus = 2;
    s.cutScene = 0;
    s.talkTarget = -1;
    s.walkState = -1;
    s.chaseFrames = 0;
    s.lastReported = -1;
    s.lives203204 = 2;
    for (uint32_t& until : s.onlookerUntil) until = 0;
    for (int32_t i = 0; i < kAlarmGuardCount; ++i) s.alarmPost[i] = -1;
    for (int32_t& taken : s.postTaken) taken = 0;
    s.clockHours = 12;
    s.clockMinutes = 39;
    // Sets two bits, clears seven and keeps the rest. With FF_REGION19 already set, the first
    // check made outside region 19 takes the leaving branch and gives unit 109 its flag value 0.
    s.flagsF = (s.flagsF | FF_REGION19 | FF_OUTSIDE_8_9) &
               ~(FF_140_RELEASED | FF_END_BEGUN | FF_135_CARRIES | FF_TALK_RUNS | FF_ALARM_SPAWNS |
                 FF_PLAYER_CARRIES | FF_TALKED_ABOUT);
    firstFrameDone = 0;
}

// ---- The distracted guard firing at waypoints -------------------------------------------------

int32_t PairedWaypoint(int32_t waypoint) {
    switch (waypoint) {
    case 130: return 151;
    case 151: return 130;
    case 131: return 152;
    case 152: return 131;
    case 132: return 153;
    case 153: return 132;
    default: return waypoint;
    }
}

// Begins the firing phase; a firingWaypoint other than -1 is what tells DistractionCheck that it
// runs. Timer 4 starts the alternation with timer 3, and timer 5 limits the whole phase to its
// 20.0.
void StartFiring(int32_t waypoint) {
    LevelState& s = levelState;
    const int32_t guard = s.distractedGuard;
    Game->UnitStartDistracted(guard, 65);
    Game->UnitAttackWaypoint(guard, waypoint);
    Game->UnitSetScriptValueA(guard, 1);
    StopTimer(3);
    StopTimer(6);
    s.firingWaypoint = waypoint;
    TimerStartFor(Timers(), 4, 0.6f);
    StartTimer(5);
}

// Moves the fire to the paired waypoint. Script value A is lowered before the new order and raised
// after it, so the change of target happens with the value at 0.
void NextVolley() {
    LevelState& s = levelState;
    if (s.distractedGuard == -1 || s.firingWaypoint == -1) return;
    s.firingWaypoint = PairedWaypoint(s.firingWaypoint);
    Game->UnitSetScriptValueA(s.distractedGuard, 0);
    Game->UnitAttackWaypoint(s.distractedGuard, s.firingWaypoint);
    Game->UnitSetScriptValueA(s.distractedGuard, 1);
}

void DistractionCheck() {
    LevelState& s = levelState;
    const int32_t guard = s.distractedGuard;
    if (guard == -1) return;
    // Waiting phase: firing starts only in an alarm and while the guard cannot see the player. The
    // region picks the first waypoint, 15 giving 130, 16 giving 131 and 17 giving 153.
    if (s.firingWaypoint == -1) {
        if (!Alarm() || Game->UnitCanSee(guard, kPlayer, 1, 0) == 1) return;
        if (PlayerIn(15)) {
            StartFiring(130);
        } else if (PlayerIn(16)) {
            StartFiring(131);
        } else if (PlayerIn(17)) {
            StartFiring(153);
        }
        return;
    }
    Game->DetectionMonitorSetAttackTime(s.timerClock);
    // Firing at waypoints stands in for a target he cannot see, so sight of the player ends it at
    // once.
    if (Game->UnitCanSee(guard, kPlayer, 1, 0) == 1) {
        EndGuardDistraction();
        return;
    }
    if (!PlayerIn(15) && !PlayerIn(16) && !PlayerIn(17)) StartTimer(6);
}

// ---- Alarm guards -----------------------------------------------------------------------------

int32_t DrawFreePost() {
    LevelState& s = levelState;
    for (int32_t draw = 0; draw < kPostDraws; ++draw) {
        const int32_t post = Game->RandomInt(0, 6);
        if (post >= 0 && post < kAlarmPostCount && s.postTaken[post] == 0) return post;
    }
    for (int32_t post = 0; post < kAlarmPostCount; ++post) {
        if (s.postTaken[post] == 0) return post;
    }
    return -1;
}

// Sends up to three of the active, living alarm guards to free posts and keeps the others where
// they are. Unit 139 stands outside the table and is handled first.
void DeployAlarmGuards() {
    LevelState& s = levelState;
    Game->UnitAttackFor(139, kPlayer, 16);
    Game->UnitSetScriptValueA(139, 1);
    int32_t posted = 0;
    for (int32_t i = 0; i < kAlarmGuardCount; ++i) {
        const int32_t guard = kAlarmGuards[i];
        if (Game->HLOIsActive(guard) != 1 || Game->UnitIsDead(guard) != 0) continue;
        // Once three are posted the next guard gets -1 even though posts are free. The two routine
        // guards are never posted, and skipping them does not use up a place.
        const int32_t post = (posted < 3 && guard != kSecondGuard && guard != kGuard) ? DrawFreePost() : -1;
        if (post >= 0) {
            ++posted;
            s.postTaken[post] = 1;
            s.alarmPost[i] = post;
            Game->UnitStartDistracted(guard, 100);
            Game->UnitSetWaypoint(guard, kAlarmPosts[post]);
            Game->UnitResumeWaypoints(guard);
            Game->UnitSetDistractedMode3(guard);
            Game->UnitAttackFor(guard, kPlayer, 16);
        } else {
            Game->UnitSetAIState(guard, 2);
            Game->UnitAttackFor(guard, kPlayer, 16);
            // A guard without a post is frozen on the spot. Posted guards must still walk, so they
            // are frozen only by AlarmGuardAtPost.
            Game->HLOSetFrozen(guard, 1);
        }
        Game->UnitSetScriptValueA(guard, 1);
    }
}

// ---- Main checks ------------------------------------------------------------------------------

void CleanUp() {
    const int32_t units[] = {202, 134, 135, 139};
    bool again = false;
    for (const int32_t unit : units) {
        if (Game->HLOIsActive(unit) != 1) continue;
        if (Game->UnitTimeInState(unit) > kCleanUpDelayMs) {
            Game->HLODeactivate(unit);
        } else {
            again = true;
        }
    }
    if (again) StartTimer(19);
}

// Takes index 0 to 2 for points 124 to 126. A point with no live units is removed and marked used.
// Otherwise its pending bit makes MainChecks ask again in later frames, even after the player has
// left the region.
void CheckSpawnPoint(int32_t index) {
    LevelState& s = levelState;
    static const int32_t kPoints[3] = {124, 125, 126};
    static const uint32_t kUsed[3] = {FE_USED_124, FE_USED_125, FE_USED_126};
    static const uint32_t kPending[3] = {FE_PENDING_124, FE_PENDING_125, FE_PENDING_126};
    if (Game->SpawnPointGetLiveCount(kPoints[index]) == 0) {
        Game->SpawnPointRemove(kPoints[index]);
        s.flagsE |= kUsed[index];
        // The last of the three bits closes the matter: with 124 and 125 used, finding 126 empty
        // sets FE_ALL_USED, and MainChecks then leaves the alarm spawn points alone.
        if ((s.flagsE & (FE_USED_124 | FE_USED_125 | FE_USED_126)) == (FE_USED_124 | FE_USED_125 | FE_USED_126)) {
            s.flagsE |= FE_ALL_USED;
        }
    } else {
        s.flagsE |= kPending[index];
    }
}

// Runs the frame's checks in a fixed order. Many act on a change only, comparing a region or the
// alarm with a bit that remembers the last state; without those bits their calls would repeat each
// frame.
void MainChecks() {
    LevelState& s = levelState;
    // 1. The exit.
    if (!(s.flagsF & FF_END_BEGUN) && Game->UnitIsDead(kPlayer) == 0 && PlayerIn(0)) {
        Game->PlayerRequestMovementMode(3);
        Game->SetMovieSystemFlagB();
        s.flagsF |= FF_END_BEGUN;
        if (Game->TriggerEMovie("Level03_MissionComplete", 6) != 0) {
            // Status 0 makes LevelUpdate return early, which halts the checks and timers for the
            // length of the cut-scene.
            s.sg_gameOrMovieStatus = 0;
            s.cutScene = 6;
        } else {
            // Without the cut-scene its end would never come and the level could never end.
            ExitCutSceneOver();
        }
        if (Game->MissionGetEndState() != 0) return;
    }
    // 2.
    if (s.flagsE & FE_ONLOOKERS_ACTIVE) Game->SetAlarmLevel(1, 1);
    if (Alarm()) Game->DetectionMonitorSetAttackTime(Game->GetGameTime());
    // 3.
    DistractionCheck();
    // 4.
    if (Alarm() && Game->GetAlarmLevel() == 0 && Game->PlayerUnitInRegion(14) == 1) {
        Game->SetAlarmLevel(1, 0);
        Game->UnitKill(kPlayer);
    }
    // 5.
    if (!(s.flagsE & FE_REGION20) && PlayerIn(20)) {
        s.flagsE |= FE_REGION20;
        Game->HLOActivate(181);
        Game->HLOActivate(194);
        s.flagsE |= FE_ONLOOKERS_ACTIVE;
        const int32_t vehicles[] = {177, 174, 182, 188};
        for (const int32_t vehicle : vehicles) {
            Game->HLOActivate(vehicle);
            Game->VehicleSetValue(vehicle, 0.0f);
            Game->VehicleSetDriving(vehicle, 0);
        }
    }
    // 6.
    if (PlayerIn(22) && !(s.flagsE & (FE_135_SENT | FE_ROUTINE_OVER)) && !TimerOn(14)) {
        if (!(s.flagsE & FE_SOUND_STARTED)) {
            s.flagsE |= FE_SOUND_STARTED;
            Game->SoundEnvOn(11);
            StartTimer(1);
            StartTimer(13);
        }
        StartTimer(14);
        StopTimer(12);
        StopTimer(13);
    }
    // 7.
    if (!Alarm()) {
        // Outside an alarm, guards 140 and 141 watch the player in regions 1 and 2. Leaving starts
        // timer 20 and returning stops it, so they lose interest only after he has been away for
        // its full 3.0.
        if (PlayerIn(1) || PlayerIn(2)) {
            if (!(s.flagsE & FE_140_141_TARGET)) {
                Game->UnitSetTarget(140, kPlayer);
                Game->UnitSetTarget(141, kPlayer);
                s.flagsE |= FE_140_141_TARGET;
            }
            StopTimer(20);
        } else if ((s.flagsE & FE_140_141_TARGET) && !TimerOn(20)) {
            StartTimer(20);
        }
    }
    // 8.
    if (TimerOn(8) && Game->UnitsWithinRange(kPlayer, kGuard, s.reach8, 1) == 0) s.timerRemaining[8] = 0.0f;
    if (TimerOn(16) && Game->UnitsWithinRange(kPlayer, kGuard, s.reach16, 1) == 0) s.timerRemaining[16] = 0.0f;
    // 9.
    if ((s.flagsE & FE_CHASE) && Game->UnitsWithinRange(kPlayer, kGuard, 300.0f, 1) == 1) {
        Game->UnitSetAIState(kGuard, 2);
        Game->UnitSetTarget(kGuard, kPlayer);
        s.flagsE &= ~FE_CHASE;
    }
    // 10.
    if (!(s.flagsE & FE_REGION18) && PlayerIn(18)) {
        s.flagsE |= FE_REGION18;
        CleanUp();
        const int32_t units[] = {180, 183, 184, 198, 199};
        for (const int32_t unit : units) Game->HLOActivate(unit);
        Game->AllUnitsSetAlertness(4);
    } else if (!(s.flagsE & FE_REGION6) && PlayerIn(6)) {
        s.flagsE |= FE_REGION6;
        Game->SpawnPointSetup(157, 1, 0, 6);
        Game->SpawnPointSetup(158, 1, 0, 7);
    } else if (!(s.flagsE & FE_REGION7) && PlayerIn(7)) {
        s.flagsE |= FE_REGION7;
        Game->SpawnPointSetup(160, 2, 0, 9);
    }
    // 11, 12.
    if (!(s.flagsE & FE_ALL_USED)) {
        // FF_ALARM_SPAWNS remembers the alarm of the last frame, so the set-up runs when it begins
        // and the reset when it ends.
        if (Alarm() && !(s.flagsF & FF_ALARM_SPAWNS)) {
            Game->UnitEndDistracted(kGuard);
            if (!(s.flagsE & FE_USED_126)) {
                Game->SpawnPointSetup(126, 2, 3, 1);
                s.spawn126Word = 126;
            }
            s.flagsF |= FF_ALARM_SPAWNS;
            if (!TimerOn(10)) StartTimer(10);
        } else if (!Alarm() && (s.flagsF & FF_ALARM_SPAWNS)) {
            Game->SpawnPointReset(124, 1);
            Game->SpawnPointReset(125, 1);
            Game->SpawnPointReset(126, 1);
            s.flagsF &= ~FF_ALARM_SPAWNS;
            Game->SoundEnvOff(26);
            Game->SoundEnvOff(27);
            Game->SoundEnvOff(28);
            // Without this, an alarm that ended before timer 10 ran out would still have its three
            // sounds switched on.
            StopTimer(10);
        }
        if (PlayerIn(10) || (s.flagsE & FE_PENDING_124)) CheckSpawnPoint(0);
        if (PlayerIn(11) || (s.flagsE & FE_PENDING_125)) CheckSpawnPoint(1);
        if (PlayerIn(12) || (s.flagsE & FE_PENDING_126)) {
            CheckSpawnPoint(0);
            CheckSpawnPoint(1);
            CheckSpawnPoint(2);
            Game->SpawnPointReset(124, 1);
            Game->SpawnPointReset(125, 1);
            Game->SpawnPointReset(126, 1);
        }
    }
    // 13.
    if (!(s.flagsE & FE_ROUTINE_OVER)) {
        if (PlayerIn(8) || PlayerIn(9)) {
            s.flagsF &= ~FF_OUTSIDE_8_9;
        } else {
            s.flagsF |= FF_OUTSIDE_8_9;
        }
    }
    // 14.
    if (s.flagsE & FE_DEPLOYED) {
        if (PlayerIn(9)) {
            Game->DetectionMonitorSetAttackTime(Game->GetGameTime());
        } else {
            StandDownAlarmGuards();
            s.flagsE &= ~FE_DEPLOYED;
        }
    } else if (Alarm() && PlayerIn(9)) {
        DeployAlarmGuards();
        s.flagsE |= FE_DEPLOYED;
    }
    // 15.
    if (!(s.flagsF & FF_REGION19) && PlayerIn(19)) {
        s.flagsF |= FF_REGION19;
        Game->UnitSetFlagH(109, 1);
        if (s.distractedGuard != -1) {
            Game->GruntExitVehicle(s.distractedGuard);
            Game->UnitEndDistracted(s.distractedGuard);
        }
    } else if ((s.flagsF & FF_REGION19) && !PlayerIn(19)) {
        s.flagsF &= ~FF_REGION19;
        Game->UnitSetFlagH(109, 0);
    }
    // 16.
    if (s.flagsE & FE_CHASE) {
        // Repeats the order to go for the player every 50 frames. At 0 it is given and the count
        // becomes 1; it is given again when the count reaches 50. Setting the count to 0 therefore
        // brings the order at once.
        if (s.chaseFrames <= 0 || s.chaseFrames >= 50) {
            Game->UnitTarget(kGuard, kPlayer);
            s.chaseFrames = 0;
        }
        ++s.chaseFrames;
    }
    // 17.
    if (!(s.flagsE & FE_HINT18) && TimerOn(1)) {
        const bool near = Game->UnitNearWaypoint(kPlayer, kObjectWaypoint, 2100.0f) == 1;
        if (near && !TimerOn(18)) {
            StartTimer(18);
        } else if (!near && TimerOn(18)) {
            StopTimer(18);
        }
    }
    // 18.
    if ((s.flagsE & FE_PUT_DOWN_UNSEEN) && Game->UnitsWithinRange(kPlayer, kGuard, 300.0f, 1) == 1 &&
        Game->UnitCanSee(kGuard, kPlayer, 1, 0) == 1) {
        Game->UnitSetTarget(kGuard, kPlayer);
        Say(kGuard, 854);
        StartTimer(8);
        float distance = 0.0f;
        Game->UnitsDistance(kPlayer, kGuard, &distance, 1);
        // The reach is measured from where the guard noticed the player: at a distance of 200 it
        // becomes 350, and going beyond that makes check 8 cut timer 8 short.
        s.reach8 = distance + 150.0f;
        s.flagsE = (s.flagsE & ~FE_PUT_DOWN_UNSEEN) | FE_135_SPOTTED;
    }
    // 19.
    if (!(s.flagsF & FF_140_RELEASED) && PlayerIn(2)) {
        Game->HLOSetFrozen(kSecondGuard, 0);
        s.flagsF |= FF_140_RELEASED;
    }
}

// Sends the guard to the object once. Timers 13 and 14 both lead here, and FE_135_SENT stops the
// second. He has to leave his seat before he can be moved.
void GuardForObject() {
    LevelState& s = levelState;
    if (s.flagsE & FE_135_SENT) return;
    s.flagsE |= FE_135_SENT;
    if (Game->UnitIsSeated(kGuard)) Game->SeatStandUp(kGuard, 0);
    Game->UnitStartDistracted(kGuard, 45);
    float position[3] = {0.0f, 0.0f, 0.0f};
    Game->WaypointGetPosition(position, kObjectWaypoint);
    Game->UnitMoveTo(kGuard, position[0], position[1], position[2]);
}

// Called by TimersRun with the number of a timer that has run out. Several cases first ask whether
// their unit still exists or the situation still holds, since it may have changed while the timer
// ran.
void TimerAction(int32_t timer) {
    LevelState& s = levelState;
    switch (timer) {
    case 1:
        Game->SoundEnvOff(11);
        if (Game->UnitIsDead(kGuard) == 0 && Game->UnitIsSeated(kGuard) == 0) {
            Game->UnitEndDistracted(kGuard);
            SendGuardToSeat();
        }
        // Set here although nobody picked the object up: taking it stops timer 1, so reaching this
        // case means the time for it has passed.
        s.flagsE |= FE_OBJECT_TAKEN;
        break;
    case 3:
        if (s.distractedGuard == -1) break;
        Game->GruntResetItemState(s.distractedGuard);
        // Timers 3 and 4 start each other. The item stays out for 1 to 2 and away for 2 to 4, and
        // each return moves the fire to the other waypoint of the pair.
        TimerStartFor(Timers(), 4, Game->RandomFloat(1.0f, 2.0f));
        NextVolley();
        break;
    case 4:
        if (s.distractedGuard == -1) break;
        Game->GruntPutAwayItem(s.distractedGuard);
        TimerStartFor(Timers(), 3, Game->RandomFloat(2.0f, 4.0f));
        break;
    case 5:
    case 6:
        if (s.distractedGuard != -1) Game->UnitClearThreats(s.distractedGuard);
        EndGuardDistraction();
        break;
    case 7:
        s.flagsE |= FE_ROUTINE_OVER;
        Game->UnitEndDistracted(kGuard);
        break;
    case 8:
        // Without an alarm the guard says 857, and timer 7 then ends the routine. In an alarm
        // nothing follows.
        if (!Alarm()) {
            Say(kGuard, 857);
            StartTimer(7);
        }
        break;
    case 9: Say(kPlayer, 850); break;
    case 10:
        Game->SoundEnvOn(26);
        Game->SoundEnvOn(27);
        Game->SoundEnvOn(28);
        break;
    case 12:
        // Starts the sound if the player has not already done so by entering region 22; the same
        // bit guards both places.
        if (!(s.flagsE & FE_SOUND_STARTED)) {
            s.flagsE |= FE_SOUND_STARTED;
            Game->SoundEnvOn(11);
            StartTimer(1);
            StartTimer(13);
        }
        break;
    case 13:
    case 14: GuardForObject(); break;
    case 15: Say(kGuard, 852); break;
    case 16: Say(kGuard, 802); break;
    case 17:
        Game->UnitClearTarget(kGuard);
        // Walks the guard home in stages: from 176 he goes on to 177, and from there to his seat.
        // At another value only his target is cleared.
        if (s.walkState == 176) {
            s.walkState = 177;
            Game->UnitSetWaypoint(kGuard, 177);
            Game->UnitResumeWaypoints(kGuard);
        } else if (s.walkState == 177) {
            SendGuardToSeat();
            Game->UnitEndDistracted(kGuard);
        }
        break;
    case 18:
        if (TimerOn(1)) {
            Game->HudCloseMessage();
            Game->HudShowHint(0x249D7880u);
            s.flagsE |= FE_HINT18;
        }
        break;
    case 19: CleanUp(); break;
    case 20:
        Game->UnitClearTarget(140);
        Game->UnitClearTarget(141);
        Game->UnitClearThreats(140);
        Game->UnitClearThreats(141);
        Game->GruntStopAction(140);
        s.flagsE &= ~FE_140_141_TARGET;
        break;
    case 21:
        // Asks whoever carries the object for action 230, the player before the guard. A dead
        // guard cannot act, so his carrying bit is dropped instead.
        if (s.flagsF & FF_PLAYER_CARRIES) {
            Game->UnitRequestAction(kPlayer, 230);
        } else if (s.flagsF & FF_135_CARRIES) {
            if (Game->UnitIsDead(kGuard) == 0) {
                Game->UnitRequestAction(kGuard, 230);
            } else {
                s.flagsF &= ~FF_135_CARRIES;
            }
        }
        break;
    default: break;
    }
}

// Lets go of each onlooker whose time has passed. A time equal to the clock still waits one more
// frame. The entry is cleared even if the unit is not in movement mode 0, so it is considered
// once.
void ReleaseOnlookers() {
    LevelState& s = levelState;
    for (int32_t i = 0; i < kOnlookerCount; ++i) {
        if (s.onlookerUntil[i] == 0 || s.onlookerUntil[i] >= s.timerClock) continue;
        if (Game->UnitIsMovementMode0(kOnlookers[i]) == 1) Game->UnitSetDistractedMode1(kOnlookers[i]);
        s.onlookerUntil[i] = 0;
    }
}

}  // namespace

// Gives a view with pointers into levelState, so starting or stopping a timer through it changes
// the saved block directly.
LevelTimers Timers() {
    return LevelTimers{levelState.timerRunning, levelState.timerRemaining, kTimerCount, &levelState.timerClock,
                       kTimerLengths};
}
void StartTimer(int32_t timer) { TimerStart(Timers(), timer); }
void StopTimer(int32_t timer) { TimerStop(Timers(), timer); }
bool TimerOn(int32_t timer) { return TimerRunning(Timers(), timer); }
// Alarm means here that the detection monitor is enabled. The alarm level is a separate value, and
// check 4 in MainChecks relies on the two being able to differ.
bool Alarm() { return Game->DetectionMonitorIsEnabled() == 1; }
bool PlayerIn(int32_t region) { return Game->PlayerInRegion(region) == 1; }
void Say(int32_t unit, int32_t line) {
    SayBlockingLine(levelState.speakerLine, levelState.speakerUnit, unit, line, banks.speech);
}
void ClearLine() { ClearBlockingLine(levelState.speakerLine, levelState.speakerUnit); }

void ObjectSound() {
    float position[3] = {0.0f, 0.0f, 0.0f};
    Game->HLOGetPosition(position, kPlacedObject);
    Game->SoundPlayDesc(banks.level, 805, position[0], position[1], position[2], 1000.0f);
}

// The object exists twice, once as carried and once as placed. The carried one is activated before
// it is given and the placed one is then removed; PutObjectDown makes the reverse exchange.
void TakeObject(int32_t unit) {
    Game->HLOActivate(kCarriedObject);
    Game->GruntGiveItem(unit, kCarriedObject);
    Game->GruntSelectItemByKey(unit, kCarriedObject);
    Game->HLODeactivate(kPlacedObject);
    Game->SoundEnvOff(11);
    ObjectSound();
}

void PutObjectDown(int32_t unit) {
    Game->GruntRemoveItemById(unit, kCarriedObject);
    Game->HLODeactivate(kCarriedObject);
    Game->HLOActivate(kPlacedObject);
    ObjectSound();
}

// Neither this nor the two functions above touches the carrying bits in flagsF, so keeping those
// in step is the caller's task.
void DropObject(int32_t unit) {
    Game->GruntSetMovementState(unit, 2);
    Game->GruntDropItemByKey(unit, kCarriedObject);
}

// Starts the pick-up for the guard or, for any other unit, for the player. Timers 1 and 13 stop
// first: otherwise the object's time could run out in someone's hands, or the guard be sent to
// fetch it.
void TakeObjectFromWaypoint(int32_t unit) {
    LevelState& s = levelState;
    StopTimer(1);
    StopTimer(13);
    if (unit == kGuard) {
        Game->GruntStepToWaypoint(kGuard, kObjectWaypoint);
        Game->UnitRequestAction(kGuard, 229);
        s.flagsF |= FF_135_CARRIES;
        StartTimer(15);
        s.flagsE |= 0x21u;
        return;
    }
    Game->GruntStepToWaypoint(kPlayer, kObjectWaypoint);
    Game->UnitRequestAction(kPlayer, 229);
    Game->PlayerSetControl(0);
    Game->HudSetValue(0);
    StartTimer(9);
    // If the player takes it, a living guard gets up and gives chase. The zeroed frame count makes
    // the next check 16 repeat the order straight away.
    if (!(s.flagsE & FE_135_DEAD)) {
        if (Game->UnitIsSeated(kGuard)) Game->SeatStandUp(kGuard, 0);
        Game->UnitTarget(kGuard, kPlayer);
        s.chaseFrames = 0;
        s.flagsE |= FE_CHASE;
    }
    s.flagsE |= FE_PLAYER_TOOK | FE_OBJECT_TAKEN;
}

// Turns the two guards to face each other and queues one line for each, 803 before 804. The
// queue's handle goes into the state block so that it can still be reached after this call.
void StartConversation() {
    LevelState& s = levelState;
    Game->UnitSetTarget(kGuard, kSecondGuard);
    Game->UnitSetTarget(kSecondGuard, kGuard);
    s.speechQueue = Game->SpeechQueueCreate();
    Game->SpeechQueueAddUnitLine(s.speechQueue, kGuard, 803, banks.speech, 600.0f, 0, 1);
    Game->SpeechQueueAddUnitLine(s.speechQueue, kSecondGuard, 804, banks.speech, 600.0f, 0, 1);
    Game->SpeechQueuePlay(s.speechQueue);
    Game->UnitDisableBehaviour(kGuard, 24);
    Game->UnitDisableBehaviour(kSecondGuard, 24);
    s.flagsF |= FF_TALK_RUNS;
}

// Takes the guard out of his routine wherever he is in it. The listed timers are stopped because
// their actions would make him speak or walk again, and FE_ROUTINE_OVER keeps MainChecks from
// starting timer 14 anew.
void BreakOffRoutine() {
    LevelState& s = levelState;
    Game->UnitEndDistracted(kGuard);
    s.flagsE &= ~FE_CHASE;
    if (s.flagsE & FE_135_PUT_DOWN) Game->UnitRemoveCheckIdRegion(kGuard, 21);
    if (s.flagsF & FF_135_CARRIES) {
        StopTimer(15);
        Game->UnitStopSpeech(kGuard);
        Game->UnitRequestAction(kGuard, 230);
        s.flagsF &= ~FF_135_CARRIES;
    }
    Game->HLOSetFrozen(kSecondGuard, 0);
    const int32_t timers[] = {7, 8, 12, 13, 16, 17};
    for (const int32_t timer : timers) StopTimer(timer);
    s.flagsF |= FF_140_RELEASED;
    s.flagsE |= FE_ROUTINE_OVER;
}

// walkState holds the waypoint he is heading for, so timer 17 can tell this last stretch, 37, from
// the stops at 176 and 177.
void SendGuardToSeat() {
    LevelState& s = levelState;
    s.walkState = 37;
    Game->UnitSetWaypoint(kGuard, 37);
    Game->UnitResumeWaypoints(kGuard);
    s.flagsE |= FE_WALKING_BACK;
}

// Returns to the waiting phase. The guard's number is kept, so DistractionCheck can start the
// firing again; timers 3 to 6 are stopped even when there is no guard.
void EndGuardDistraction() {
    LevelState& s = levelState;
    if (s.distractedGuard != -1) {
        Game->UnitEndDistracted(s.distractedGuard);
        Game->GruntResetItemState(s.distractedGuard);
        Game->UnitSetScriptValueA(s.distractedGuard, 0);
    }
    for (int32_t timer = 3; timer <= 6; ++timer) StopTimer(timer);
    s.firingWaypoint = -1;
}

// Undoes DeployAlarmGuards for the whole table, whether or not a guard had a post, and frees the
// posts. A post left marked would be missing from the next deployment.
void StandDownAlarmGuards() {
    LevelState& s = levelState;
    Game->UnitSetScriptValueA(139, 0);
    Game->UnitClearThreats(139);
    for (int32_t i = 0; i < kAlarmGuardCount; ++i) {
        const int32_t guard = kAlarmGuards[i];
        Game->UnitSetScriptValueA(guard, 0);
        Game->UnitClearThreats(guard);
        Game->UnitEndDistracted(guard);
        s.alarmPost[i] = -1;
        Game->HLOSetFrozen(guard, 0);
    }
    for (int32_t& taken : s.postTaken) taken = 0;
}

// Freezing the guard on arrival makes him hold the post; StandDownAlarmGuards releases him.
void AlarmGuardAtPost(int32_t unit) {
    Game->UnitSetAIState(unit, 2);
    Game->UnitSetTarget(unit, kPlayer);
    Game->HLOSetFrozen(unit, 1);
    Game->UnitEndDistracted(unit);
}

// Completes the mission. MainChecks calls this directly when the closing movie does not start.
void ExitCutSceneOver() {
    Game->ScreenFadeOut(0.0f, 0, 0, 0);
    MissionSucceed(banks.music);
}

void SetClock() {
    Game->ClockSetHands(228, static_cast<uint32_t>(levelState.clockHours),
                        static_cast<uint32_t>(levelState.clockMinutes));
}

// The reset comes first because SetClock later reads the 12:39 it writes. The clock is set only
// after the level data is loaded, as object 228 belongs to the level.
void LevelInit() {
    ResetLevelState();
    LoadStandardBanks("03", banks);
    Game->SetGameWord(banks.speech);
    Game->AnimLoadStandardSet();
    Game->AnimLoadShowPassSet();
    Game->AnimLoadTowerFallSet();
    Game->AnimLoadGrenadeSet();
    Game->AnimLoadSittingSet();
    Game->AnimLoadLadderSet();
    BindLevelAnimations(kSlots, static_cast<int32_t>(sizeof kSlots / sizeof kSlots[0]), IDLE_STANDARD);
    Game->FaceTalkSetTable(faceTalkTable);
    LoadLevelData("OW_Level03.env", "OW_Level03.loc", "MAPS_3.img");
    SetClock();
    FinishLevelInit();
}

void FirstFrameInit() {
    LevelState& s = levelState;
    s.sg_gameOrMovieStatus = 2;
    Game->MissionSetMapView(4, 0, 0.0f);
    objectiveKey = static_cast<uint8_t>(Game->MissionAddObjective(0x969DA598u, 4, 26, -1, 0, 0.0f));
    Game->MissionAddObjectiveNote(objectiveKey, 0x8734AD84u);
    Game->MissionSetObjectiveValue(objectiveKey, 123);
    Game->MissionShowObjective(objectiveKey, 0);

    // The second number links the two lists: points of kind 1, which are 124, 125 and 126, draw on
    // the units of kind 1, 203 and 204.
    const struct {
        int32_t point;
        int32_t kind;
    } points[] = {{124, 1}, {125, 1}, {126, 1}, {133, 2}, {154, 3}, {156, 4}, {155, 5}, {157, 6}, {158, 7}, {160, 9}};
    for (const auto& p : points) Game->SpawnPointAdd(p.point, p.kind);
    const struct {
        int32_t unit;
        int32_t kind;
    } units[] = {{203, 1}, {204, 1}, {211, 2}, {212, 3}, {213, 3}, {214, 3}, {196, 6}, {197, 7}, {200, 9}, {201, 9}};
    for (const auto& u : units) Game->SpawnPointAddUnit(u.unit, u.kind);
    // The three alarm points name the player in their follow-up; the others get none.
    const int32_t kPoints1[] = {124, 125, 126};
    for (const int32_t point : kPoints1) Game->SpawnPointSetFollowUp(point, 1, kPlayer);
    const int32_t kPoints2[] = {133, 154, 156, 155, 157, 158, 160};
    for (const int32_t point : kPoints2) Game->SpawnPointSetFollowUp(point, 0, 0);

    Game->SoundPlayMusic(banks.music, 24, 1);
    Game->SetDisguiseThreshold(3);
    Game->HLOSetFlag20(139);
    if (!restoredFromSave) Game->ItemSetVisible(231, 1);
    Game->ItemSetVisible(kPlacedObject, 0);
    Game->ItemSetVisible(kCarriedObject, 0);
    Game->WeatherStartSlow(0.8f);
    Game->HLOSetFlag8(kGuard);
    Game->UnitSetCanMove(kGuard, 1);
    Game->RegionSetKindOff(1, 3);
    Game->RegionSetKindOn(2, 3);
    Game->UnitCheckIdInRegion(kSecondGuard, 1, nullptr);
    Game->UnitCheckIdInRegion(kSecondGuard, 2, nullptr);
    const int32_t kObjects3[] = {170, 171, 172, 175, 176};
    for (const int32_t object : kObjects3) Game->HLOActivate(object);

    // A restored game brings its own clock and timers in the block. Starting timer 12 here would
    // give it its full 17.0 again.
    if (!restoredFromSave) {
        s.timerClock = Game->GetGameTime();
        StartTimer(12);
        Game->UnitSetAIState(kGuard, 2);
    }
    const int32_t kUnits4[] = {212, 213, 214};
    for (const int32_t unit : kUnits4) Game->UnitSetFlagE(unit, 1);
}

// Checks come before timers, so a timer that check 8 cuts short is handled in the same frame. The
// end state is asked twice because the checks themselves can finish the mission.
void LevelUpdate() {
    RunFirstFrameOnce();
    if (levelState.sg_gameOrMovieStatus != 2 || Game->MissionGetEndState() != 0) return;
    MainChecks();
    if (Game->MissionGetEndState() != 0) return;
    TimersRun(Timers(), &TimerAction);
    ReleaseOnlookers();
}

// Reads the hands of clock 228 back into the block, since they may have moved on from the values
// SetClock gave them and the save would otherwise hold the old time.
void BeforeLevelSave() { Game->ClockGetHands(228, &levelState.clockHours, &levelState.clockMinutes); }

// The post words index the post tables: a post outside -1..6 or a taken flag other than 0 or 1
// refuses the block.
bool ValidateLoadedState() {
    const LevelState& s = levelState;
    for (const int32_t post : s.alarmPost) {
        if (post < -1 || post >= kAlarmPostCount) return false;
    }
    for (const int32_t taken : s.postTaken) {
        if (taken != 0 && taken != 1) return false;
    }
    return true;
}
