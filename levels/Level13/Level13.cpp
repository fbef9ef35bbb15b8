// Level13: the set-up, the mission start, the first frame, the per-frame triggers, the timers and
// the routines the event handler shares.
#include "levels/Level13/Level13.h"

#include "levels/frame/LevelSpeech.h"

// Runs a mission as a chain of small per-frame checks that all read and write one shared state
// block. LevelInit resets that block and loads the sound banks and animations, StartMission
// registers the objectives and sets the status value that LevelUpdate waits for, and LevelUpdate
// then calls the steps in a fixed order. Most steps test the player's region against progress
// flags, so a line, hint or alarm is not repeated every frame; delayed effects go through numbered
// timers that end in TimerAction. A restored game skips the parts of the set-up that would
// overwrite saved progress.
LevelState levelState;
LEVEL_STATE_BLOCK(levelState, 244)

Level13Banks banks;
// Maps an OBJ_ index to the key that MissionAddObjective returned, cut to one byte. StartMission
// refills it for new and restored games alike, because it does so before its restoredFromSave
// check.
uint8_t objectiveKeys[OBJ_COUNT];
int32_t contextKind = 0;

namespace {

// Lengths in seconds, indexed by the timer numbers that TimerStart and TimerAction use. Entry 0
// also feeds the HUD countdown, where 70.0 becomes 70000 milliseconds, so changing it keeps both
// in step.
const float timerLengths[kTimerCount] = {70.0f, 2.5f, 4.0f, 2.5f, 20.0f, 3.0f, 15.0f, 2.0f,
                                         3.0f,  2.0f, 2.5f, 5.0f, 2.0f,  3.0f, 2.0f};
constexpr uint32_t kFerretUnspawnMs = 4000;  // unit 358's time in its state before it goes

// The guards whose presence in hut 104 fails the mission, checked two a frame.
const int32_t kHutCheck[kHutCheckCount] = {393, 188, 199, 473, 325, 161, 162, 487};
// With the eight guards listed, two a frame means each guard is looked at again after four frames.
constexpr int32_t kHutChecksPerFrame = 2;
// Starting content of the proximity list. In the live copy, -1 marks a free slot: RemoveProximity
// writes it and AddProximity fills it, so the list never grows beyond this size.
const int32_t kInitialProximity[kProximityCount] = {251, 250, 243, 246, 188, 199, 382, 136, 393, 473};

// The proximity step: one unit every second frame, round robin; not saved.
int32_t proximityCounter = 0;
int32_t proximityIndex = 0;

const LevelAnimSlot kSlots[] = {
    {"STANDING_PATROL_STANCE_WITH_RIFLE", "upright_stance_with_rifle.prs"},
    {"GUARD_PATROL_WITH_RIFLE", "guard_patrol_with_rifle.prs"},
    {"STANDING_STANCE_WITH_RIFLE", "upright_relaxed_with_rifle.prs"},
    {"STANDING_WALK_WITH_RIFLE", "upright_walk_with_rifle.prs"},
    {"RIDE_TROLLEY", "Ride_Trolley.prs"},
    {"PULL_ROPE_SIGNAL_START", "Pull_Rope_Signal_Start.prs"},
    {"PULL_ROPE_SIGNAL", "Pull_Rope_Signal.prs"},
    {"PULL_ROPE_SIGNAL_END", "Pull_Rope_Signal_End.prs"},
    {"LOOK_AT_NOTICE_START", "Look_at_Notice_start.prs"},
    {"LOOK_AT_NOTICE_MID", "Look_at_Notice_mid.prs"},
    {"LOOK_AT_NOTICE_END", "Look_at_Notice_end.prs"},
    {"SURRENDER", "Surrender_Tallowin.prs"},
    {"SURRENDER_2", "Surrender_Varnek.prs"},
    {"SURRENDER_3", "Upright_Surrender.prs"},
    {"DRUNK", "Drunk.prs"},
};

// Holds the end marker alone, so this level supplies no face-talk entries of its own.
FaceTalkEntry faceTalkTable[] = {FACE_TALK_END};

// Does not touch the zone, the timer clock or the status value. StartMission sets the clock and
// the status on every start, but the zone only for a new game.
void ResetLevelState() {
    LevelState& s = levelState;
    for (int32_t i = 0; i < kTimerCount; ++i) {
        s.timerRunning[i] = 0;
        s.timerRemaining[i] = 0.0f;
    }
    s.progress = 0;
    s.escape = 0;
    s.distractionCount = 0;
    s.distractionRecord = 0;
    s.reserved136[0] = 0;
    s.reserved136[1] = 0;
    s.ropeState = 0;
    s.distractionState = DS_NONE;
    s.chaseCounter = 0;
    s.trackedLine = 0;
    s.trackedSpeaker = -1;
    s.hutChatterLine = 0;
    s.benchChatterLine = 0;
    s.playerUnit = kFirstPlayer;
    s.cutScene = 0;
    s.hutCheckIndex = 0;
    proximityCounter = 0;
    proximityIndex = 0;
    s.hutRegion = -1;
    for (int32_t i = 0; i < kProximityCount; ++i) s.proximity[i] = kInitialProximity[i];
    // Clears only the bits this level uses and keeps the rest of the word, then records the camp
    // lights as on.
    s.control = (s.control & ~CF_USED_BITS) | CF_CAMP_LIGHTS;
}

// Brings a unit's active state in line with its distance from the player, calling the engine only
// when the two disagree. The result says whether the unit is near, not whether anything changed.
// Units 243, 246, 250 and 251 react at 8000, twice the range of the others.
bool ProximityRangeTest(int32_t unit, bool placeFerret) {
    const float range = (unit == 243 || unit == 246 || unit == 250 || unit == 251) ? 8000.0f : 4000.0f;
    const bool near = Game->UnitsWithinRange(Player(), unit, range, 0) == 1;
    const bool active = Game->HLOIsActive(unit) == 1;
    if (near && !active) {
        Game->HLOActivate(unit);
        // Only UpdateProximityAll asks for this placement. The round-robin step passes false, so
        // unit 188 is not moved to waypoint 116 when the player merely walks back into range.
        if (placeFerret && unit == 188) {
            Game->UnitPlaceAtWaypointAndForget(188, 116);
            Game->UnitSetWaypoint(188, 116);
            Game->UnitSetAIState(188, 2);
        }
    } else if (!near && active) {
        Game->HLODeactivate(unit);
    }
    return near;
}

// Spreads the range tests over time. Every second call moves on to the next filled slot, so with
// ten filled slots a given unit is tested once in 20 calls.
void UpdateProximityStep() {
    LevelState& s = levelState;
    if (!(s.control & CF_PROXIMITY)) return;
    if (++proximityCounter < 2) return;
    proximityCounter = 0;
    int32_t unit = -1;
    // Skips free slots, and the bound ends the search when the list is empty. It tries one slot
    // fewer than the list holds, so the slot used last time is not reached again in the same call.
    for (int32_t tried = 0; tried < kProximityCount - 1 && unit == -1; ++tried) {
        proximityIndex = (proximityIndex + 1) % kProximityCount;
        unit = s.proximity[proximityIndex];
    }
    if (unit == -1) return;
    // A dead unit loses its slot here, which keeps it from being activated or deactivated by
    // distance and leaves room for AddProximity.
    if (Game->UnitIsDead(unit) == 1) {
        RemoveProximity(unit);
    } else {
        ProximityRangeTest(unit, false);
    }
}

// Does the work for leaving the old zone first, then the work for entering the new one, and stores
// the new zone last. Code called from here therefore still sees the old value in the state block.
void ChangeZone(int32_t next) {
    LevelState& s = levelState;
    const int32_t from = s.zone;
    if (from == ZONE_HUT_104) {
        SetHut104Occupied(0);
        Game->DoorClose(300, 0);
    }
    if (next == ZONE_CAMP_2 && from == ZONE_OUTSIDE_CAMP) {
        Game->SpawnPointAddUnit(161, 1);
        Game->SpawnPointAddUnit(162, 1);
    } else if (next == ZONE_OUTSIDE_CAMP) {
        Game->SpawnPointAddUnit(161, 2);
        Game->SpawnPointAddUnit(162, 2);
        if (from == ZONE_TUNNEL) {
            const int32_t guards[] = {241, 243, 246, 247};
            for (const int32_t guard : guards) Game->HLOActivate(guard);
        }
    } else if (next == ZONE_HUT_104) {
        SetHut104Occupied(1);
    } else if (next == ZONE_TUNNEL) {
        Game->HLOActivate(375);
        if (!(s.control & CF_TUNNEL_LINE)) {
            float rotation[3] = {0.0f, 0.0f, 0.0f};
            Game->HLOGetRotation(rotation, Player());
            // The line is spoken only when the player's heading lies strictly between 100 and 260:
            // 180 passes, 90 does not. A failed test leaves CF_TUNNEL_LINE clear, so a later entry
            // can still trigger it.
            if (rotation[1] > 100.0f && rotation[1] < 260.0f) {
                SayLine(Player(), 776);
                s.control |= CF_TUNNEL_LINE;
            }
        }
    }
    s.zone = next;
}

// Makes at most one zone change per call. Which regions count depends on the current zone, so
// overlapping regions do not make the zone flip back and forth.
void ZoneMachine() {
    LevelState& s = levelState;
    switch (s.zone) {
    case ZONE_CAMP_1:
        if (PlayerUnitIn(6)) ChangeZone(ZONE_CAMP_2);
        break;
    case ZONE_CAMP_2:
        // The order matters: region 5 wins first, then being outside region 10 means the camp was
        // left, and region 57 is looked at only while the player is still inside region 10.
        if (PlayerUnitIn(5)) {
            ChangeZone(ZONE_CAMP_1);
        } else if (!PlayerUnitIn(10)) {
            ChangeZone(ZONE_OUTSIDE_CAMP);
        } else if (PlayerUnitIn(57)) {
            ChangeZone(ZONE_HUT_104);
        }
        break;
    case ZONE_OUTSIDE_CAMP: {
        if (Game->MissionGetEndState() == 0) {
            const int32_t guards[] = {243, 246, 383, 384, 382};
            for (const int32_t guard : guards) {
                if (Game->UnitInRegion(guard, 70) != 1) continue;
                Game->HudCloseMessage();
                Game->HudShowMessage(0x0DB655FFu);
                Game->PlayerSetControl(0);
                MissionFail(banks.standard.music);
                // Stops at the first guard found, so the message and the failure are not issued
                // twice. The region tests below still run in this frame.
                break;
            }
        }
        if (PlayerUnitIn(10)) {
            ChangeZone(ZONE_CAMP_2);
        } else if (PlayerUnitIn(62)) {
            ChangeZone(ZONE_HUT_104);
        }
        break;
    }
    case ZONE_HUT_104:
        // Region 65 is shared with the tunnel. A player in both 65 and 66 stays in whichever of
        // the two zones is current: the hut is left only once 65 is left too, and the tunnel only
        // once 66 is left.
        if (!PlayerUnitIn(57) && !PlayerUnitIn(24) && !PlayerUnitIn(65)) {
            ChangeZone(PlayerUnitIn(66) ? ZONE_TUNNEL : ZONE_CAMP_2);
        }
        break;
    case ZONE_TUNNEL:
        if (PlayerUnitIn(65) && !PlayerUnitIn(66)) {
            ChangeZone(ZONE_HUT_104);
        } else if (!PlayerUnitIn(66)) {
            ChangeZone(ZONE_OUTSIDE_CAMP);
        }
        break;
    default: break;
    }
}

// Drives the distraction from the DS_INIT that TriggerDistraction sets. It waits for the tracked
// line to end, sends unit 453 off, waits until 453 has left region 32, then spends one frame in
// DS_RUN starting speech, timers and the chase. The chase part below runs in that same frame and
// goes on until DistractionOver clears CF_CHASE.
void DistractionStep() {
    LevelState& s = levelState;
    const LevelTimers timers = Timers();
    switch (s.distractionState) {
    case DS_INIT:
        if (TrackedLinePlays()) break;
        Game->UnitStartDistracted(453, 40);
        Game->UnitSetWaypoint(453, 109);
        Game->UnitResumeWaypoints(453);
        Game->UnitSetDistractedMode2(453);
        s.distractionState = DS_LEAVING;
        break;
    case DS_LEAVING:
        if (Game->UnitInRegion(453, 32) == 0) s.distractionState = DS_RUN;
        break;
    case DS_RUN:
        Game->UnitStopSpeech(453);
        Game->UnitSayDefault(453, 851, banks.standard.speech, 1200.0f);
        Game->UnitStartDistracted(325, 40);
        Game->UnitStartDistracted(241, 40);
        s.control |= CF_CHASE;
        Game->UnitStopSpeech(325);
        Game->UnitSay(325, 510, banks.guard, 1200.0f, nullptr);
        TimerStart(timers, 0);
        TimerStart(timers, 4);
        TimerStart(timers, 9);
        TimerStart(timers, 10);
        Game->HudStartTimer(static_cast<uint32_t>(timerLengths[0] * 1000.0f));
        s.distractionState = DS_RUNNING;
        break;
    default: break;
    }
    if (!(s.control & CF_CHASE)) return;
    // While 325 is not within 300 of 453, the target order is renewed only now and then. Counting
    // from 0, the first order comes on the 51st such frame; the counter then restarts at 1, so the
    // next follows 50 frames later.
    if (Game->UnitsWithinRange(325, 453, 300.0f, 1) == 0) {
        if (s.chaseCounter > 49) {
            Game->UnitTarget(325, 453);
            s.chaseCounter = 0;
        }
        ++s.chaseCounter;
    } else {
        const int32_t state = Game->UnitGetAIState(325);
        // States 2 and 9 are left alone, so the state is not set again on every frame spent within
        // range.
        if (state != 2 && state != 9) Game->UnitSetAIState(325, 2);
    }
}

// Even rope states 2, 4 and 6 wait for someone to reach region 72, and each accepts different
// units. EscapeeArrived moves the state to the next odd number, which ends the waiting and stops
// the same arrival from counting twice.
void ArrivalCheck() {
    const LevelState& s = levelState;
    if (!(s.escape & EF_ROPE_SCENE_ENDED)) return;
    if (s.ropeState == 2) {
        if (Game->UnitInRegion(kFirstPlayer, 72) == 1) EscapeeArrived(kFirstPlayer);
    } else if (s.ropeState == 4) {
        if (Game->UnitInRegion(377, 72) == 1) {
            EscapeeArrived(377);
        } else if (Game->UnitInRegion(378, 72) == 1) {
            EscapeeArrived(378);
        }
    } else if (s.ropeState == 6) {
        if (Game->UnitInRegion(380, 72) == 1) {
            EscapeeArrived(380);
        } else if (Game->UnitInRegion(379, 72) == 1) {
            EscapeeArrived(379);
        }
    }
}

// Checks a slice of the guard list per frame and keeps its place in the saved state. A hit returns
// without advancing the index.
void HutCheck() {
    LevelState& s = levelState;
    if (Game->MissionGetEndState() != 0) return;
    for (int32_t i = 0; i < kHutChecksPerFrame; ++i) {
        const int32_t guard = kHutCheck[s.hutCheckIndex];
        // A guard who is out of action may lie in region 24 without failing the mission.
        if (Game->UnitIsOutOfAction(guard) == 0 && Game->UnitInRegion(guard, 24) == 1) {
            StopChatter();
            Game->HudCloseMessage();
            Game->HudShowMessage(0x0DB655FFu);
            Game->PlayerSetControl(0);
            if (Player() == kFirstPlayer) {
                Game->UnitRequestActionOrIdle(kFirstPlayer, 1, 124);
            } else if (Player() == kSecondPlayer) {
                Game->UnitRequestActionOrIdle(kSecondPlayer, 1, 125);
            }
            MissionFail(banks.standard.music);
            return;
        }
        s.hutCheckIndex = (s.hutCheckIndex + 1) % kHutCheckCount;
    }
}

// Swaps the cast for the tunnel part: one group is deactivated, then the escapees and their guards
// are activated. NoiseAndTunnel sets PF_ENTERED_TUNNEL straight after the call, so it does not
// repeat.
void EnteredTunnel() {
    const int32_t away[] = {358, 325, 188, 393, 473, 487, 375, 453, 254, 251, 250, 240, 392};
    for (const int32_t unit : away) Game->HLODeactivate(unit);
    const int32_t unlisted[] = {358, 393, 188, 251, 250, 473};
    // Deactivating is not enough for units on the proximity list: the round-robin step would
    // activate them again as soon as the player came near.
    for (const int32_t unit : unlisted) RemoveProximity(unit);
    const int32_t escapees[] = {kSecondPlayer, 377, 378, 379, 380};
    for (const int32_t unit : escapees) Game->HLOActivate(unit);
    const int32_t guards[] = {383, 384, 382};
    for (const int32_t unit : guards) Game->HLOActivate(unit);
    // Comes after the removals above, which free slots. AddProximity drops a unit without notice
    // when the list is full.
    AddProximity(382);
    Game->HLOActivate(391);
    for (const int32_t unit : escapees) {
        Game->UnitStartDistracted(unit, 25);
        Game->UnitSetDistractedMode1(unit);
    }
    Game->UnitSetWaypoint(199, 162);
    Game->UnitSetHomeWaypoint(199, 162);
    Game->UnitPlaceAtWaypointAndForget(382, 206);
    Game->UnitSetWaypoint(382, 206);
    Game->UnitSetAIState(382, 2);
}

// Handles at most one event per call, in the order of the branches. An engaged player makes no
// noise, but can still trigger the tunnel entry and the line of unit 380.
void NoiseAndTunnel() {
    LevelState& s = levelState;
    const bool engaged = Game->GruntIsEngaged(Player()) != 0;
    const auto inNoiseRegion = [] { return PlayerUnitIn(47) || PlayerUnitIn(48); };
    // The flag makes sound 855 play once per visit instead of every frame. While it is set and the
    // player is not engaged, the function returns here, so the other events wait until a frame
    // after regions 47 and 48 are left.
    if ((s.progress & PF_IN_NOISE_REGION) && !engaged) {
        if (!inNoiseRegion()) s.progress &= ~PF_IN_NOISE_REGION;
        return;
    }
    if (!engaged && inNoiseRegion()) {
        Game->SoundPlay(banks.standard.level, 855);
        s.progress |= PF_IN_NOISE_REGION;
    } else if (!(s.progress & PF_NOISE46) && PlayerUnitIn(46) && !engaged) {
        Game->SoundPlay(banks.standard.level, 856);
        if (Game->UnitGetAlertness(393) == 1) Game->UnitSetAlertness(393, 2);
        s.progress |= PF_NOISE46;
    } else if (!(s.progress & PF_ENTERED_TUNNEL) && (s.progress & PF_ITEM351) && PlayerUnitIn(50)) {
        EnteredTunnel();
        s.progress |= PF_ENTERED_TUNNEL;
    } else if (!(s.progress & PF_380_LINE) && (s.progress & PF_SWAP_STARTED) && PlayerUnitIn(52)) {
        SayLine(380, 819);
        s.progress |= PF_380_LINE;
    }
}

// Lights out holds until the player comes back into the camp through region 45 with generator 3
// still whole; then they come on again.
void CampReEntry() {
    LevelState& s = levelState;
    if (!(s.progress & PF_LIGHTS_OUT) || (s.progress & PF_REENTRY_HANDLED) || !PlayerUnitIn(45)) return;
    if (!(s.progress & PF_GEN3_DONE)) {
        s.progress &= ~PF_LIGHTS_OUT;
        Game->SoundEnvOn(14);
        SetCampLights(1);
    }
    // Set even when generator 3 is done. In that case the lights stay off and this check does not
    // come back to them.
    s.progress |= PF_REENTRY_HANDLED;
}

// Raises the alarm once the player enters region 8 with PF_ITEM351 set and generator 3 not yet
// done. CF_REGION8_ALARM keeps it from being raised again on every frame spent there.
void Region8Alarm() {
    LevelState& s = levelState;
    if ((s.control & CF_REGION8_ALARM) || (s.progress & PF_GEN3_DONE) || !(s.progress & PF_ITEM351)) return;
    if (Game->PlayerInRegion(8) != 1) return;
    Game->DetectionMonitorEnable(1);
    Game->DetectionMonitorSetAttackTime(Game->GetGameTime());
    Game->SetAlarmLevel(1, 1);
    Game->UnitAttackFor(241, Player(), 16);
    s.control |= CF_REGION8_ALARM;
}

void KillZones() {
    const LevelTimers timers = Timers();
    // Timer 2 doubles as a latch: while it runs, the zones do not trigger again. When it ends
    // after 4 seconds, TimerAction kills the player without testing the regions a second time, so
    // stepping out does not help by itself.
    if (TimerRunning(timers, 2)) return;
    if (!PlayerUnitIn(53) && !PlayerUnitIn(54)) return;
    const int32_t gunners[] = {243, 246, 384, 383};
    for (const int32_t gunner : gunners) {
        Game->UnitAttackFor(gunner, Player(), 16);
        Game->UnitSetScriptValueA(gunner, 1);
    }
    TimerStart(timers, 2);
    Game->DetectionMonitorEnable(1);
    Game->SetAlarmLevel(1, 1);
}

// Publishes two results: the CF_PERMITTED bit, and the hut region the player is in. A permitted
// region returns early and leaves hutRegion as it was; otherwise it is cleared first, and set only
// while the detection monitor is on and the player is in movement mode 0.
void PermittedAreas() {
    LevelState& s = levelState;
    const int32_t permitted[] = {32, 31, 30, 28, 29, 25, 26, 27};
    for (const int32_t region : permitted) {
        if (PlayerUnitIn(region)) {
            s.control |= CF_PERMITTED;
            return;
        }
    }
    s.control &= ~CF_PERMITTED;
    s.hutRegion = -1;
    if (Game->DetectionMonitorIsEnabled() != 1 || Game->UnitIsMovementMode0(Player()) != 1) return;
    const int32_t huts[] = {20, 19, 17, 18, 15, 16, 12, 13, 14};
    for (const int32_t region : huts) {
        if (Game->PlayerInRegion(region) == 1) {
            s.hutRegion = region;
            return;
        }
    }
}

// Acts on the detection monitor being switched on or off, using CF_ALARM_SPAWNING to remember the
// last state seen. The zone at the moment of the alarm decides between spawn points 6 and 2.
void AlarmSpawning() {
    LevelState& s = levelState;
    if (Game->DetectionMonitorIsEnabled() == 1) {
        if (!(s.control & CF_ALARM_SPAWNING)) {
            if (s.zone == ZONE_OUTSIDE_CAMP) {
                Game->SpawnPointSetup(6, 2, 3, 2);
            } else {
                Game->SpawnPointSetup(2, 2, 3, 1);
            }
            s.control |= CF_ALARM_SPAWNING;
        }
        // Called on every frame of the alarm, so a distraction triggered while it lasts is ended
        // as well. With none under way, the call returns at once.
        DistractionOver();
        Game->UnitSetDistractedMode3(453);
    } else if (s.control & CF_ALARM_SPAWNING) {
        // Both points are reset because the state does not record which one was set up, and the
        // zone may have changed since.
        Game->SpawnPointReset(2, 1);
        Game->SpawnPointReset(6, 1);
        s.control &= ~CF_ALARM_SPAWNING;
        GuardPosts();
    }
}

void Hints() {
    LevelState& s = levelState;
    // Either bit of the mask suppresses the first hint, so a player who already has PF_ITEM365 is
    // not shown it.
    if (!(s.progress & (PF_HINT_GENERATOR | PF_ITEM365)) && PlayerUnitIn(42)) {
        Game->HudShowHint(0xEF849C3Eu);
        s.progress |= PF_HINT_GENERATOR;
    } else if (!(s.progress & PF_HINT_SABOTAGE) && (PlayerUnitIn(43) || PlayerUnitIn(44))) {
        Game->HudShowHint(0xF694A496u);
        s.progress |= PF_HINT_SABOTAGE;
    }
}

// Starts the two-second timer 12, whose action opens the swap cut scene. The flag is set at once,
// so waiting in region 64 does not restart the timer.
void SwapTrigger() {
    LevelState& s = levelState;
    if ((s.progress & PF_SWAP_STARTED) || (s.control & CF_ON_TROLLEY)) return;
    if (Game->UnitInRegion(kFirstPlayer, 64) != 1) return;
    TimerStart(Timers(), 12);
    Game->UnitSetFlagH(399, 0);
    Game->UnitSetFlagH(400, 0);
    s.progress |= PF_SWAP_STARTED;
}

// SetHut104Occupied activates unit 459 only when PF_ITEM351 is set, so the activity test also
// holds this line back until then.
void Unit459FirstLine() {
    LevelState& s = levelState;
    if ((s.progress & PF_459_FIRST_LINE) || Game->HLOIsActive(459) != 1 || s.zone != ZONE_HUT_104) return;
    if (Game->UnitInRegion(kFirstPlayer, 62) != 1) return;
    Game->UnitRequestAction(459, 160);
    Game->UnitSetTarget(459, Player());
    SayLine(459, 792);
    s.progress |= PF_459_FIRST_LINE;
}

void Waypoint146Step() {
    LevelState& s = levelState;
    if (s.progress & PF_WAYPOINT146) return;
    if (Game->UnitInRegion(kFirstPlayer, 63) != 1 || Game->UnitNearWaypoint(kFirstPlayer, 146, 200.0f) != 1) return;
    float rotation[3] = {0.0f, 0.0f, 0.0f};
    Game->HLOGetRotation(rotation, Player());
    // Needs a heading strictly between 200 and 340, so 270 passes and 90 does not. The step flag
    // stays clear on failure, and the test repeats on the next frame.
    if (!(rotation[1] > 200.0f && rotation[1] < 340.0f)) return;
    SayLine(kFirstPlayer, 994);
    Game->MissionCompleteObjective(Objective(OBJ_D));
    // With PF_ITEM365 already set, OBJ_E is not shown and OBJ_F takes its place as the objective
    // shown with 1.
    if (s.progress & PF_ITEM365) {
        Game->MissionShowObjective(Objective(OBJ_F), 1);
        Game->MissionShowObjective(Objective(OBJ_G), 0);
    } else {
        Game->MissionShowObjective(Objective(OBJ_E), 1);
        Game->MissionShowObjective(Objective(OBJ_F), 0);
        Game->MissionShowObjective(Objective(OBJ_G), 0);
    }
    s.progress |= PF_WAYPOINT146;
}

void BenchExchange() {
    LevelState& s = levelState;
    if (s.benchChatterLine != 0 || s.trackedLine != 0 || s.hutChatterLine != 0) return;
    if ((s.progress & PF_BENCH_824) || Game->UnitInRegion(kFirstPlayer, 55) != 1) return;
    if (!(s.progress & PF_BENCH_823)) {
        ChatterLine(474, 823);
        s.progress |= PF_BENCH_823;
    } else {
        ChatterLine(474, 824);
        s.progress |= PF_BENCH_824;
    }
}

void Region61Line() {
    LevelState& s = levelState;
    if ((s.progress & PF_377_LINE) || Game->UnitInRegion(kFirstPlayer, 61) != 1) return;
    Game->UnitSetTarget(377, Player());
    SayLine(377, 786);
    s.progress |= PF_377_LINE;
}

// Receives the number of a timer that has run out. Timers 1, 5, 7, 11 and 14 have no action here.
void TimerAction(int32_t timer) {
    LevelState& s = levelState;
    const LevelTimers timers = Timers();
    switch (timer) {
    case 0:
        SayLine(325, 802);
        TimerStart(timers, 8);
        break;
    case 2:
        Game->UnitSay(243, 0, banks.gun, 5000.0f, nullptr);
        Game->UnitKill(Player());
        break;
    case 3:
        // Polls every 2.5 seconds until unit 358 has been in its state for more than 4000 ms. At
        // 3000 ms it starts the timer again, and the next look, at about 5500 ms, deactivates the
        // unit.
        if (Game->UnitTimeInState(358) > kFerretUnspawnMs) {
            Game->HLODeactivate(358);
        } else {
            TimerStart(timers, 3);
        }
        break;
    case 4:
        if (TimerRunning(timers, 0)) {
            SayLine(325, 803);
            TimerStart(timers, 4);
        }
        break;
    case 6:
        // If another line is active at this moment, the chatter is dropped and not postponed,
        // because the timer is not started again.
        if (s.zone == ZONE_HUT_104 && s.trackedLine == 0 && s.benchChatterLine == 0) ChatterLine(447, 768);
        break;
    case 8: DistractionOver(); break;
    case 9:
        Game->UnitAttackFor(241, 453, 4);
        Game->UnitSetScriptValueA(241, 1);
        break;
    case 10:
        Game->UnitStopSpeech(325);
        Game->UnitSay(325, 510, banks.guard, 1200.0f, nullptr);
        break;
    case 12: StartLevelCutScene("Level13_Player_Swap", CS_SWAP); break;
    case 13:
        if (!(s.progress & PF_LIGHTS_OUT_REACHED)) {
            SayLine(Player(), 806);
            Game->MissionShowObjective(Objective(OBJ_D), 1);
        }
        break;
    default: break;
    }
}

struct ObjectiveRow {
    uint32_t textId;
    int32_t region;
    uint32_t noteId;
    int32_t unit;  // -1: a value instead
    int32_t value;
};
// Rows must stand in the order of the OBJ_ constants, since StartMission stores each key under its
// row number. A row with a unit of 0 or more ignores its value field.
const ObjectiveRow kObjectives[OBJ_COUNT] = {
    {0x969DA598u, 67, 0x8734AD84u, 452, 0},  {0x969DA52Eu, 67, 0xE94DB9DCu, 453, 0},
    {0x969DA5F5u, 68, 0x5D1C5E4Cu, 351, 0},  {0x969DA575u, 68, 0x5E7133F0u, -1, 148},
    {0x969DA518u, 68, 0x8459C038u, 365, 0},  {0x969DA5AEu, 68, 0xEA20D460u, -1, 148},
    {0x969DA5C3u, 68, 0x300827A8u, -1, 145}, {0x969DA558u, 67, 0x85EF76E6u, -1, 207},
    {0x969DA583u, 69, 0x31BE9176u, -1, 163}, {0x9DA5988Bu, 69, 0xE1AC6312u, -1, 163},
};

void ActivateLevelHLOs() {
    Game->PlayerSetUnit(Player());
    const int32_t objects[] = {253, 252, 249, 239, 242, 244, 245, 248, 392, 373, 374, 398, 351, 365, 330, 328, 329, 332,
                               331, 337, 338, 340, 339, 341, 349, 348, 346, 347, 343, 345, 344, 342, 254, 240, 241, 247};
    for (const int32_t object : objects) Game->HLOActivate(object);
}

}  // namespace

// Wraps the timer arrays inside levelState, so each caller can build its own copy and still work
// on the same timers.
LevelTimers Timers() {
    return LevelTimers{levelState.timerRunning, levelState.timerRemaining, kTimerCount, &levelState.timerClock,
                       timerLengths};
}

// A tracked speaker of -1 means that no blocking line is being spoken.
bool TrackedLinePlays() { return levelState.trackedSpeaker != -1; }

void SayLine(int32_t unit, int32_t line) {
    SayBlockingLine(levelState.trackedLine, levelState.trackedSpeaker, unit, line, banks.standard.speech);
}

void ClearLine() { ClearBlockingLine(levelState.trackedLine, levelState.trackedSpeaker); }

bool PlayerUnitIn(int32_t region) { return Game->UnitInRegion(Player(), region) == 1; }

bool StartLevelCutScene(const char* name, int32_t kind) {
    return StartCutScene(name, kind, levelState.sg_gameOrMovieStatus, levelState.cutScene);
}

// Does nothing once the mission has an end state, so a second cause cannot fail it again.
void FailMission() {
    if (Game->MissionGetEndState() != 0) return;
    MissionFail(banks.standard.music);
}

void SetCampLights(int32_t on) {
    LevelState& s = levelState;
    s.control = on ? (s.control | CF_CAMP_LIGHTS) : (s.control & ~CF_CAMP_LIGHTS);
    const int32_t lights[] = {36, 39, 75, 76, 77, 78, 34};
    for (const int32_t light : lights) Game->LightSetSwitchedOn(light, on);
    const int32_t guards[] = {254, 251, 250, 240, 241, 243, 246, 247};
    // Pairs light 40 + i with guards[i]: for i = 3 that is light 43 and unit 240. Both arms must
    // use the same pairing, so that each guard distracted by the dark is released when the lights
    // return.
    for (int32_t i = 0; i < 8; ++i) {
        if (on) {
            Game->LightSwitchOn(40 + i);
            Game->UnitEndDistracted(guards[i]);
        } else {
            Game->LightSwitchOff(40 + i);
            Game->UnitStartDistracted(guards[i], 100);
        }
    }
}

// A non-zero line number marks a running conversation. The state does not say which of the two
// partners is speaking, so both are silenced.
void StopChatter() {
    LevelState& s = levelState;
    if (s.benchChatterLine != 0) {
        s.benchChatterLine = 0;
        Game->UnitStopSpeech(474);
        Game->UnitStopSpeech(475);
    }
    if (s.hutChatterLine != 0) {
        s.hutChatterLine = 0;
        Game->UnitStopSpeech(447);
        Game->UnitStopSpeech(446);
    }
}

void ChatterLine(int32_t unit, int32_t line) {
    LevelState& s = levelState;
    Game->UnitStopSpeech(unit);
    if (Game->RandomInt(0, 1) == 0) Game->UnitRequestAction(unit, 160);
    Game->UnitSayDefault(unit, line, banks.standard.speech, unit == 474 ? 600.0f : 180.0f);
    // The speaker decides which conversation the line belongs to: 474 and 475 use the bench field,
    // any other unit the hut field. StopChatter and BenchExchange rely on these fields.
    if (unit == 474 || unit == 475) {
        s.benchChatterLine = static_cast<int16_t>(line);
    } else {
        s.hutChatterLine = static_cast<int16_t>(line);
    }
}

// Uses the record that FirstFrameInit creates, so it must not run before that. DistractionStep
// does nothing in DS_OFFERED until TriggerDistraction is called.
void ActivateDistraction() {
    Game->HLOActivate(453);
    Game->MissionSetDistractionActive(levelState.distractionRecord, 1);
    levelState.distractionState = DS_OFFERED;
}

void TriggerDistraction() {
    LevelState& s = levelState;
    s.progress &= ~PF_453_AT_112;
    ++s.distractionCount;
    s.distractionState = DS_INIT;
}

void DistractionOver() {
    LevelState& s = levelState;
    // The range test relies on the order of the enum: the states under way must lie between
    // DS_INIT and DS_RUNNING. In any other state the call has no effect.
    if (s.distractionState < DS_INIT || s.distractionState > DS_RUNNING) return;
    const LevelTimers timers = Timers();
    const int32_t stopped[] = {4, 0, 8, 9, 10, 11};
    // Stops the distraction's timers, or their pending lines and the attack by 241 would still
    // come after it has ended.
    for (const int32_t timer : stopped) TimerStop(timers, timer);
    Game->UnitStopSpeech(453);
    Game->UnitStopSpeech(325);
    Game->HudStartTimer(0);
    Game->UnitRequestAction(453, 0);
    Game->UnitEndDistracted(325);
    Game->UnitSetWaypoint(325, 114);
    Game->UnitResumeWaypoints(325);
    s.control &= ~CF_CHASE;
    Game->UnitEndDistracted(241);
    Game->UnitClearTarget(325);
    Game->UnitClearTarget(453);
    Game->UnitSetWaypoint(453, 113);
    Game->UnitResumeWaypoints(453);
    Game->UnitSetScriptValueA(241, 0);
    Game->UnitClearThreats(241);
    s.distractionState = DS_OVER;
}

void CancelDistraction() {
    LevelState& s = levelState;
    if (s.distractionState == DS_WITHDRAWN) return;
    DistractionOver();
    Game->HLODeactivate(453);
    // Must follow DistractionOver, which may store DS_OVER. The final DS_WITHDRAWN makes a
    // repeated cancel return early.
    s.distractionState = DS_WITHDRAWN;
    Game->MissionSetDistractionActive(s.distractionRecord, 0);
}

// Exchanges the units around the hut for the ones seated in it, and back. While the hut is
// occupied the proximity system is off, so the listed guards stay inactive. Both halves choose
// between 459 and the pair 451 and 452 by PF_ITEM351 as it stands at the time of the call.
void SetHut104Occupied(int32_t on) {
    LevelState& s = levelState;
    const int32_t seated[] = {475, 443, 447, 446, 474};
    if (on) {
        DisableProximityUpdateSystem();
        Game->HLODeactivate(254);
        Game->HLODeactivate(240);
        for (const int32_t unit : seated) Game->HLOActivate(unit);
        Game->HLOActivate(375);
        const struct {
            int32_t seat;
            int32_t unit;
        } seats[] = {{171, 475}, {172, 443}, {174, 447}, {173, 446}, {176, 474}};
        for (const auto& seat : seats) Game->SeatSitDown(seat.seat, seat.unit, 1);
        for (const int32_t unit : seated) Game->UnitSetAIState(unit, 2);
        Game->UnitStartDistracted(443, 200);
        if (s.progress & PF_ITEM351) {
            Game->HLOActivate(459);
            Game->SeatSitDown(177, 459, 1);
            Game->UnitPlaceAtWaypointAndForget(375, 152);
        } else {
            Game->HLOActivate(451);
            Game->HLOActivate(452);
            Game->SeatSitDown(175, 451, 1);
        }
        TimerStart(Timers(), 6);
        return;
    }
    StopChatter();
    for (const int32_t unit : seated) Game->SeatStandUp(unit, 1);
    for (const int32_t unit : seated) Game->HLODeactivate(unit);
    Game->HLODeactivate(375);
    if (s.progress & PF_ITEM351) {
        Game->SeatStandUp(459, 1);
        Game->HLODeactivate(459);
    } else {
        Game->SeatStandUp(451, 1);
        Game->HLODeactivate(451);
        Game->HLODeactivate(452);
    }
    // Tests the whole list at once, so guards near the hut are there straight away. The
    // round-robin step alone would need up to 20 frames for ten units.
    UpdateProximityAll();
    s.control |= CF_PROXIMITY;
    Game->HLOActivate(254);
    Game->HLOActivate(240);
}

// Deactivates the listed units but keeps them on the list, so UpdateProximityAll can bring them
// back later.
void DisableProximityUpdateSystem() {
    LevelState& s = levelState;
    s.control &= ~CF_PROXIMITY;
    for (const int32_t unit : s.proximity) {
        if (unit != -1) Game->HLODeactivate(unit);
    }
}

void UpdateProximityAll() {
    for (const int32_t unit : levelState.proximity) {
        if (unit != -1) ProximityRangeTest(unit, true);
    }
}

// Takes the first free slot and does not look for duplicates. RemoveProximity clears only the
// first match, so a unit added twice would stay listed after one removal.
void AddProximity(int32_t unit) {
    for (int32_t& slot : levelState.proximity) {
        if (slot != -1) continue;
        slot = unit;
        return;
    }
}

void RemoveProximity(int32_t unit) {
    for (int32_t& slot : levelState.proximity) {
        if (slot != unit) continue;
        slot = -1;
        return;
    }
}

void GuardPosts() {
    Game->UnitSetWaypoint(188, 116);
    Game->UnitSetHomeWaypoint(188, 116);
    Game->UnitSetWaypoint(199, 117);
    Game->UnitSetAIState(199, 0);
    Game->UnitSetHomeWaypoint(382, 206);
    // After the rope scene, unit 382 is sent to waypoint 159 while its home waypoint remains 206.
    if (levelState.escape & EF_ROPE_SCENE_ENDED) {
        Game->UnitSetWaypoint(382, 159);
        Game->UnitSetAIState(382, 0);
    }
}

// Accepts an arrival only if the unit belongs to the current rope state: 2 goes to 3, 4 to 5 and 6
// to 7. The middle step turns the camp lights back on, and the last one starts the closing cut
// scene.
void EscapeeArrived(int32_t unit) {
    LevelState& s = levelState;
    if (unit == kFirstPlayer && s.ropeState == 2) {
        s.ropeState = 3;
    } else if ((unit == 377 || unit == 378) && s.ropeState == 4) {
        s.ropeState = 5;
        s.progress &= ~PF_LIGHTS_OUT;
        Game->SoundEnvOn(14);
        SetCampLights(1);
    } else if ((unit == 379 || unit == 380) && s.ropeState == 6) {
        s.ropeState = 7;
        Game->UnitRequestAction(Player(), 0);
        StartLevelCutScene("Level13_Complete", CS_COMPLETE);
    }
}

void SwapPlayer() {
    LevelState& s = levelState;
    Game->UnitSetFlagH(399, 0);
    Game->UnitSetFlagH(400, 0);
    Game->PlayerSetUnit(kSecondPlayer);
    Game->HLOSetPlayer(kFirstPlayer, 2);
    Game->HLOSetPlayer(kSecondPlayer, 0);
    // Must change together with the engine's player unit, since it is the saved record of who is
    // being played.
    s.playerUnit = kSecondPlayer;
    Game->UnitStartDistracted(kFirstPlayer, 25);
    Game->UnitSetDistractedMode1(kFirstPlayer);
    Game->UnitSetAIState(kFirstPlayer, 2);
    Game->UnitSetWaypoint(kFirstPlayer, -1);
    Game->UnitPlaceAtWaypointAndForget(kFirstPlayer, 178);
    Game->GruntRemoveItemById(kFirstPlayer, 351);
    // PlayerGiveItem names no unit, so it has to come after PlayerSetUnit for item 351 to pass to
    // the second player.
    Game->PlayerGiveItem(351);
    Game->MissionCompleteObjective(Objective(OBJ_H));
    Game->MissionShowObjective(Objective(OBJ_I), 1);
    const int32_t open[] = {OBJ_D, OBJ_F, OBJ_E, OBJ_G};
    for (const int32_t index : open) {
        // Completes only those leftover objectives for which the check returns 1, and leaves the
        // others as they are.
        if (Game->MissionCheckObjective(Objective(index), 1, 0) == 1) Game->MissionCompleteObjective(Objective(index));
    }
    Game->LadderSetEnabled(374, 1);
}

// Registers objectives, seats and the timer clock for every start. A restored game returns before
// the hut and the proximity list are set up, as those would overwrite the loaded state.
void StartMission() {
    LevelState& s = levelState;
    s.sg_gameOrMovieStatus = 2;
    ActivateLevelHLOs();
    for (int32_t i = 0; i < kTimerCount; ++i) {
        s.timerRunning[i] = 0;
        s.timerRemaining[i] = 0.0f;
    }
    s.timerClock = Game->GetGameTime();
    Game->MissionSetMapView(11, 0, 0.0f);
    for (int32_t i = 0; i < OBJ_COUNT; ++i) {
        const ObjectiveRow& row = kObjectives[i];
        objectiveKeys[i] = static_cast<uint8_t>(Game->MissionAddObjective(row.textId, 11, row.region, -1, 0, 0.0f));
        Game->MissionAddObjectiveNote(objectiveKeys[i], row.noteId);
        if (row.unit >= 0) {
            Game->MissionSetObjectiveUnit(objectiveKeys[i], row.unit);
        } else {
            Game->MissionSetObjectiveValue(objectiveKeys[i], row.value);
        }
    }
    Game->MissionShowObjective(Objective(OBJ_A), 0);
    const int32_t seats[] = {171, 172, 174, 173, 175, 176, 177, 150};
    for (const int32_t seat : seats) Game->SeatAdd(seat);
    if (restoredFromSave) return;
    DisableProximityUpdateSystem();
    // These removals follow the call above on purpose: it deactivates units through the list, so
    // taking 382, 199 and 473 off first would leave them out.
    RemoveProximity(382);
    RemoveProximity(199);
    RemoveProximity(473);
    s.zone = ZONE_HUT_104;
    SetHut104Occupied(1);
}

void LevelInit() {
    ResetLevelState();
    banks.standard.music = LoadMusicBank("13");
    banks.standard.level = LoadLevelBank("13");
    banks.guard = Game->SoundLoadBank("GermanGuard.sbk");
    banks.tool = Game->SoundLoadBank("Wrench.sbk");
    banks.gun = Game->SoundLoadBank("MG42.sbk");
    banks.standard.speech = LoadSpeechBank("13");
    Game->AnimLoadStandardSet();
    Game->AnimLoadDogSet();
    Game->AnimLoadWireCuttersSet();
    Game->AnimLoadLadderSet();
    Game->AnimLoadTowerFallSet();
    Game->AnimLoadSittingSet();
    Game->AnimLoadSleepingSet();
    BindLevelAnimations(kSlots, static_cast<int32_t>(sizeof kSlots / sizeof kSlots[0]), IDLE_STANDARD);
    Game->FaceTalkSetTable(faceTalkTable);
    Game->LoadEnvironment("OW_Level13.env");
    Game->MissionLoadMapImages("MAPS_13.img");
    Game->LocaleSetLevelFile("OW_Level13.loc");
    FinishLevelInit();
}

void FirstFrameInit() {
    LevelState& s = levelState;
    Game->SoundPlayMusic(banks.standard.music, 24, 1);
    Game->SetDisguiseThreshold(3);
    const struct {
        int32_t key;
        int32_t value;
    } points[] = {{2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 2}, {7, 2}, {8, 2}};
    for (const auto& point : points) Game->SpawnPointAdd(point.key, point.value);
    Game->SpawnPointAddUnit(161, 1);
    Game->SpawnPointAddUnit(162, 1);
    // The keys 2 to 8 match the points table above, so a new spawn point needs both changed.
    for (int32_t key = 2; key <= 8; ++key) Game->SpawnPointSetFollowUp(key, 1, Player());
    const int32_t regions[] = {3, 4, 1, 2, 21, 22, 23};
    for (const int32_t region : regions) Game->RegionSetValueOn(region, 3);

    // The record starts inactive; ActivateDistraction switches it on by the number kept here.
    s.distractionRecord = Game->MissionAddDistraction(18, "Distraction #1\nOsric", 113, 1);
    Game->MissionAddDistractionUnit(s.distractionRecord, 453);
    Game->MissionSetDistractionActive(s.distractionRecord, 0);

    Game->UnitStartDistracted(375, 200);
    Game->UnitSetDistractedMode1(375);
    GuardPosts();
    Game->SidesSetEnemies(0, 2);
    Game->SideSetEnemyOneWay(2, 1);
    // New games only. SwapPlayer enables ladder 374 later, for example, and disabling it again on
    // a restored game would undo that.
    if (!restoredFromSave) {
        Game->LadderSetEnabled(374, 0);
        Game->UnitSetAlertness(393, 1);
        Game->SeatSitDown(150, 393, 1);
        s.zone = ZONE_HUT_104;
        Game->UnitSetFlagH(399, 0);
        Game->UnitSetFlagH(400, 0);
        SetCampLights(1);
    }
    Game->UnitSetHomeWaypoint(188, 116);
    Game->UnitSetFlagE(473, 1);
    Game->UnitSetFlagE(325, 1);
    const int32_t undamaged[] = {475, 474, 459, 453, 452, 451};
    for (const int32_t unit : undamaged) Game->UnitDisableDamage(unit);
}

// The first-frame work comes before both early returns. The end state is read once, so a step that
// fails the mission does not stop the later ones in that frame, and HutCheck therefore tests it
// again itself.
void LevelUpdate() {
    RunFirstFrameOnce();
    if (levelState.sg_gameOrMovieStatus != 2) return;
    if (Game->MissionGetEndState() != 0) return;
    // Runs first so that the steps below, such as AlarmSpawning and Unit459FirstLine, use the zone
    // of this frame.
    ZoneMachine();
    UpdateProximityStep();
    DistractionStep();
    ArrivalCheck();
    HutCheck();
    NoiseAndTunnel();
    CampReEntry();
    Region8Alarm();
    KillZones();
    PermittedAreas();
    AlarmSpawning();
    Hints();
    SwapTrigger();
    Unit459FirstLine();
    Waypoint146Step();
    BenchExchange();
    Region61Line();
    TimersRun(Timers(), &TimerAction);
}

// The hut-check index picks an entry of the hut-check list: a saved block with it outside the list
// is refused. The rope, distraction and zone states are only compared; the proximity list, the
// distraction record and the player unit are only passed on as ids.
bool ValidateLoadedState() {
    const int32_t index = levelState.hutCheckIndex;
    // HutCheck reads the list before it wraps the index, so a bad value would be used as it is.
    // With eight entries, 7 is accepted and 8 refused.
    return index >= 0 && index < kHutCheckCount;
}
