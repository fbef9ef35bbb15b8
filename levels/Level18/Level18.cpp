// Level18: the set-up, the first frame and the per-frame checks.
#include "levels/Level18/Level18.h"

#include "levels/frame/LevelSpeech.h"

// Runs the level from loading to its end. LevelInit clears the state and loads banks and
// animations, FirstFrameInit registers spawn points, objectives and the distraction, and
// LevelUpdate then makes its checks in a fixed order each frame. Timers mostly do not act
// themselves: TimerAction raises a flag or progress bit that the checks pick up in a later frame.
// Bits in progressA make one-time things happen once. An alarm undoes the work and fight set-up,
// and AfterAlarm puts it back.
LevelState levelState;
LEVEL_STATE_BLOCK(levelState, 428)

Level18Banks banks;
// Filled in FirstFrameInit with the keys the game hands out, in OBJ_ order; the entries mean
// nothing before that.
uint8_t objectiveKeys[OBJ_COUNT];
OwAnim* bandsawAnim = nullptr;
// Stays -1 until FirstFrameInit registers the distraction; EndDistraction and OpenDistraction pass
// it to the game.
int32_t distraction = -1;
// Set to 1 in the first frame of an alarm and back to 0 by AfterAlarm, so it also tells that an
// alarm has just ended.
int32_t alarmSpawnArmed = 0;
int32_t talkTarget = 0;
uint32_t trainSpannerEmitter = 0;
uint32_t sabotagedTrainEmitter = 0;
uint32_t bandsawRepairEmitter = 0;
// The order matters: SetDistractionAvailable switches entry 1, which has to stay kFighterA.
TalkEntry talkTable[kTalkCount] = {{kAgent, 1}, {kFighterA, 0}, {kTurncoat, 1}};

namespace {

// Seconds, by timer number. Timers 3 to 7 drive the fight steps: started together they run out at
// 1.5, 5.5, 9.5, 13.5 and 17.5 seconds, all inside the 20 seconds of timer 1, which ends the
// fight.
const float timerLengths[kTimerCount] = {30.0f, 20.0f, 1.0f,  1.5f, 5.5f,  9.5f, 13.5f, 17.5f,
                                         3.0f,  6.0f,  1.5f,  0.5f, 0.85f, 1.25f, 0.3f, 0.55f,
                                         0.3f,  2.25f, 3.45f, 2.25f, 3.45f, 2.25f, 3.45f};
// Goes into the saved block through ResetLevelState. What a timer really does when it runs out is
// decided in TimerAction, so change that and not this table.
const int32_t kTimerFlagTable[kTimerCount] = {7, 20, 23, 15, 16, 17, 18, 19, 7, 7, 8, 8,
                                              8, 8,  8,  8,  8,  8,  8,  8,  8, 8, 8};

const LevelAnimSlot kSlots[] = {
    {"SURRENDER", "Surrender_Tallowin.prs"},
    {"STANDING_PATROL_STANCE_WITH_RIFLE", "upright_stance_with_rifle.prs"},
    {"GUARD_PATROL_WITH_RIFLE", "guard_patrol_with_rifle.prs"},
    {"STANDING_STANCE_WITH_RIFLE", "upright_relaxed_with_rifle.prs"},
    {"STANDING_WALK_WITH_RIFLE", "upright_walk_with_rifle.prs"},
    {"CHANGE_CLOTHES", "Change_Uniform.prs"},
    {"CHANGE_CLOTHES_KNEEL", "Change_Uniform_Kneeling.prs"},
    {"CHANGE_CLOTHES_CRAWL", "Change_Uniform_Prone.prs"},
    {"PICKAXE", "PickAxe.prs"},
    {"DISTRACTION_JIGGLE", "Distraction_Fight_Jiggle.prs"},
    {"DISTRACTION_JIGGLE_HEADCOVER", "Distraction_Fight_Jiggle_HeadCover.prs"},
    {"DISTRACTION_DODGE_LEFT", "Distraction_Fight_Dodge_Left_Full.prs"},
    {"KNEELING_TWIDDLING", "kneeling_generic_action.prs"},
    {"TURN_STEAM_TAP", "Turn_Steam_Tap.prs"},
    {"UPRIGHT_FIX_VEHICLE", "Upright_Fix_Vehicle.prs"},
    {"UPRIGHT_FIX_VEHICLE_START", "Upright_Fix_Vehicle_start.prs"},
    {"UPRIGHT_TALK02", "upright_Talk02.prs"},
    {"DROP_OBJECT_STANDING", "Drop_Object_Standing.prs"},
    {"HOLD_BOX", "Hold_Box.prs"},
};

// Every line uses the default talking face: the table holds only its end entry.
FaceTalkEntry faceTalkTable[] = {FACE_TALK_END};

struct ObjectiveRow {
    uint32_t textId;
    int32_t secondRegion;
    uint32_t noteId;
    int32_t unit;
};
// Rows stand in OBJ_ order, because FirstFrameInit stores the key of row i in objectiveKeys[i].
const ObjectiveRow kObjectives[OBJ_COUNT] = {
    {0x969DA598u, 33, 0x8734AD84u, kAgent}, {0x969DA52Eu, 34, 0xE94DB9DCu, 61},
    {0x969DA5F5u, 33, 0x5D1C5E4Cu, kAgent}, {0x969DA575u, 35, 0x5E7133F0u, 143},
    {0x969DA5AEu, 36, 0xEA20D460u, kGuard119}, {0x969DA518u, 37, 0x8459C038u, 80},
    {0x969DA5C3u, 38, 0x300827A8u, kTurncoat},
};

// Clears the saved block's progress together with module variables that live outside it, so
// nothing from an earlier run, such as an armed alarm spawn or an old emitter handle, carries
// over.
void ResetLevelState() {
    LevelState& s = levelState;
    for (int32_t i = 0; i < kTimerCount; ++i) {
        s.timerOn[i] = 0;
        s.timerLeft[i] = 0.0f;
        s.timerFlag[i] = kTimerFlagTable[i];
    }
    for (int32_t& flag : s.flags) flag = 0;
    s.legalArea = 0;
    s.progressA = 0;
    s.movie = 0;
    s.conversation = 0;
    s.zone = 0;
    alarmSpawnArmed = 0;
    talkTarget = 0;
    trainSpannerEmitter = 0;
    sabotagedTrainEmitter = 0;
    bandsawRepairEmitter = 0;
    firstFrameDone = 0;
    s.lastLine = 0;
    s.lastSpeaker = -1;
}

// Takes a braced list of unit ids of any length, the size being deduced from the list, and
// switches them all one way.
template <int N>
void SetActive(const int32_t (&units)[N], bool on) {
    for (const int32_t unit : units) {
        if (on) {
            Game->HLOActivate(unit);
        } else {
            Game->HLODeactivate(unit);
        }
    }
}

bool PlayerUnitIn(int32_t region) { return Game->UnitInRegion(kPlayer, region) == 1; }

// ---- Per-frame checks -------------------------------------------------------------------------

void EndChecks() {
    LevelState& s = levelState;
    if (Game->MissionGetEndState() != 0) return;
    if (s.flags[FL_TRAIN_IN_EXIT_ZONE] == 1) {
        Game->MissionCompleteObjective(Objective(OBJ_7));
        MissionSucceed(banks.common.music);
        Game->ScreenFadeOut(0.0f, 1, 1, 1);
    } else if (s.flags[FL_DEAD] == 1 || s.flags[FL_PLAYER_ARRESTED] == 1) {
        MissionFail(banks.common.music);
    }
}

// Keeps active only the units needed where the player is. The zone goes from 0 to 1 on entering
// region 24, from 1 to 3 in region 26, and from 3 back to 1 in region 24 or 25. PA_ZONE_A and
// PA_ZONE_C follow the zone, so both must be changed with it.
void Zones() {
    LevelState& s = levelState;
    const LevelTimers timers = Timers();
    if (s.zone == 0) {
        if (!(s.progressA & PA_ZONE_A) && PlayerUnitIn(24)) {
            SetActive({kAgent, 114, 113, 111, 112, 148}, false);
            SetActive({156, kEngineer}, true);
            Game->UnitSetRotationFromWaypoint(kEngineer, 72);
            Game->UnitRequestAction(kEngineer, 134);
            SetActive({160, kTrainGuard}, true);
            s.zone = 1;
            s.progressA |= PA_ZONE_A;
        }
    } else if (s.zone == 1) {
        if (!(s.progressA & PA_ZONE_C) && PlayerUnitIn(26)) {
            Game->HLODeactivate(kMechanic);
            // Timers 19 and 20 play the mechanic's work sounds at his position, so they stop along
            // with him. The same goes for 17 and 18 and unit 159.
            TimerStop(timers, 19);
            TimerStop(timers, 20);
            SetActive({kFighterA, kFighterB, 159}, false);
            TimerStop(timers, 17);
            TimerStop(timers, 18);
            SetActive({113, 111, 112, 148}, false);
            // Going on to zone 3 uses up the distraction, whether or not it was started.
            EndDistraction();
            SetActive({kAgent, 114, 124, 125, 147, kTurncoat}, true);
            s.zone = 3;
            // PA_ZONE_C_ENTERED is not cleared on the way back to zone 1, so it records that the
            // player has been here at least once.
            s.progressA = (s.progressA & ~PA_ZONE_A) | PA_ZONE_C_ENTERED | PA_ZONE_C;
        }
    } else if (s.zone == 3) {
        if (!(s.progressA & PA_ZONE_A) && (PlayerUnitIn(24) || PlayerUnitIn(25))) {
            SetActive({124, 125, 147, kTurncoat}, false);
            SetActive({kAgent, 114, 113, 111, 112, 148}, true);
            s.zone = 1;
            s.progressA = (s.progressA & ~PA_ZONE_C) | PA_ZONE_A;
        }
        // The zone is tested again because the block above may just have changed it to 1.
        if (s.zone == 3 && Alarm() && Game->GetAlarmLevel() == 1 && Game->UnitIsSeated(156) == 1) {
            Game->SeatStandUp(156, 0);
        }
    }
}

// One step of the fight: the first sequence flag that is set.
void FightStep() {
    int32_t* flags = levelState.flags;
    for (int32_t k = FL_FIGHT_SEQUENCE_1; k < FL_FIGHT_SEQUENCE_1 + 5; ++k) {
        if (flags[k] != 1) continue;
        flags[k] = 0;
        switch (k - FL_FIGHT_SEQUENCE_1) {
        case 0:
            Game->UnitRequestAction(kFighterA, 98);
            Game->UnitRequestAction(kFighterB, 101);
            StartTimer(12);
            break;
        case 1:
            // An example of the timing: fighter B starts action 99, timer 15 makes fighter A
            // answer with action 187 after 0.55 seconds, and timer 13 plays the fist sound after
            // 1.25.
            Game->UnitRequestAction(kFighterB, 99);
            StartTimer(15);
            StartTimer(13);
            break;
        case 2:
        case 3:
            Game->UnitRequestAction(kFighterA, 98);
            StartTimer(16);
            StartTimer(12);
            break;
        default:
            Game->UnitRequestAction(kFighterB, 98);
            StartTimer(14);
            StartTimer(12);
            break;
        }
        return;
    }
}

void Triggers() {
    LevelState& s = levelState;
    int32_t* flags = s.flags;
    if (flags[FL_START_SHOVELLING] == 1) flags[FL_START_SHOVELLING] = 0;

    if (!(s.progressA & PA_GUARDS_TALKED)) {
        // Waits until no other conversation is running. The bit is set at the start, so the talk
        // is not begun a second time, even if an alarm cuts it short.
        if (s.conversation == 0 && Game->PlayerInRegion(39) == 1 && Game->UnitIsSeated(111) == 1) {
            StartConversation(1);
            s.progressA |= PA_GUARDS_TALKED;
        }
    } else if (s.conversation == 1 && Alarm()) {
        // Besides stopping the queue, the conversation number must return to 0, or checks that
        // wait for a free conversation would stay blocked.
        Game->SpeechQueueStop(s.speechQueue);
        s.conversation = 0;
        Game->UnitSetAIState(111, 2);
        Game->UnitSetAIState(112, 2);
    }

    // Refreshed each frame from whether the player is in a vehicle, so a value written elsewhere
    // lasts only until this line.
    flags[FL_IN_EXIT_ZONE] = Game->GruntIsInVehicle(kPlayer);

    // Timer 0 raises this flag 30 seconds after it is started. The saw runs again, and the
    // mechanic and the guard are sent back to waypoints 85 and 15. Both flags are cleared at the
    // end so that this happens once per repair.
    if (flags[FL_BANDSAW_REPAIRED] == 1) {
        Game->SoundReleaseEmitter(&bandsawRepairEmitter);
        Game->EmitterStop(4, 0);
        Game->SoundEnvOn(14);
        Game->HLOPlayModelAnim(kBandsaw, bandsawAnim, -99999);
        Game->UnitRequestAction(kMechanic, 0);
        Game->UnitSetWaypoint(kMechanic, 85);
        Game->UnitSetDistractedFlag(kBandsawGuard, 0);
        Game->UnitClearTarget(kBandsawGuard);
        Game->UnitSetWaypoint(kBandsawGuard, 15);
        Game->UnitResumeWaypoints(kBandsawGuard);
        flags[FL_BANDSAW_REPAIRED] = 0;
        flags[FL_BANDSAW_BROKEN] = 0;
    }

    if (flags[FL_DISTRACTION_STARTED] == 1) {
        // Both fighters have to arrive before conversation 3 starts. Their position flags are
        // cleared first, otherwise the conversation would be started again in the next frame.
        if (flags[FL_FIGHT_STARTED] == 0 && flags[FL_FIGHTER_A_IN_POSITION] == 1 &&
            flags[FL_FIGHTER_B_IN_POSITION] == 1) {
            flags[FL_FIGHTER_A_IN_POSITION] = 0;
            flags[FL_FIGHTER_B_IN_POSITION] = 0;
            StartConversation(3);
        } else if (flags[FL_FIGHT_STARTED] == 1 && flags[FL_FIGHT_ENDED] == 0) {
            FightStep();
        }
    }

    if (flags[FL_FIGHT_ENDED] == 1) {
        SayBlocking(kGuard119, 817);
        flags[FL_FIGHT_ENDED] = 0;
    }

    if (flags[FL_STARTLED_BIRDS] == 0 && Game->UnitInRegion(kPlayer, 22) != 0) {
        flags[FL_STARTLED_BIRDS] = 1;
        float position[3] = {0.0f, 0.0f, 0.0f};
        Game->WaypointGetPosition(position, 69);
        // Group 21 is the one LevelInit puts in place with BoidsPutInRegion.
        Game->BoidsStartle(21, position, kPlayer, 2000.0f);
    }

    if (!(s.progressA & PA_FLYBY) && PlayerUnitIn(11)) {
        Game->HLOActivate(kFlyby);
        Game->VehicleSetValue(kFlyby, 1.0f);
        Game->VehicleSetThrottle(kFlyby, 100.0f);
        s.progressA |= PA_FLYBY;
    }

    if (!(s.progressA & PA_OBJECTIVE5_DONE) && Game->MissionCheckObjective(Objective(OBJ_5), 1, 0) == 1 &&
        PlayerUnitIn(13)) {
        Game->MissionCompleteObjective(Objective(OBJ_5));
        s.progressA |= PA_OBJECTIVE5_DONE;
    }

    // The guard speaks only while he is active, not captured, and there is no alarm. Having item
    // bit PA_ITEM80 or a sabotaged train makes the remark pointless, so either one holds it back.
    if (!(s.progressA & (PA_COMMENT_146 | PA_ITEM80)) && flags[FL_SABOTAGED_TRAIN] == 0 && !Alarm() &&
        Game->HLOIsActive(kTrainGuard) == 1 && Game->GruntIsCaptured(kTrainGuard) == 0 &&
        Game->PlayerInRegion(19) == 1) {
        Game->UnitSayFlatDefault(kTrainGuard, 822, banks.common.speech);
        StartTimer(9);
        s.progressA |= PA_COMMENT_146;
    }

    const uint32_t needed = PA_HAS_143 | PA_OBJECTIVE5_DONE | PA_HAS_80;
    // Comparing with the whole mask asks for all three bits; a plain test for non-zero would show
    // the objective after the first of them.
    if (!(s.progressA & PA_OBJECTIVE7_SHOWN) && (s.progressA & needed) == needed) {
        Game->MissionShowObjective(Objective(OBJ_7), 1);
        s.progressA |= PA_OBJECTIVE7_SHOWN;
    }
}

void WorkSound(int32_t unit) {
    float position[3] = {0.0f, 0.0f, 0.0f};
    Game->HLOGetPosition(position, unit);
    Game->SoundPlayDesc(banks.common.level, 772, position[0], position[1], position[2], 1000.0f);
}

// Called with the number of the timer that has run out. Most cases just set a flag or bit for
// later, while the others act at once or start the next timer of a chain.
void TimerAction(int32_t timer) {
    LevelState& s = levelState;
    switch (timer) {
    case 0: s.flags[FL_BANDSAW_REPAIRED] = 1; break;
    case 1: s.flags[FL_FIGHT_ENDED] = 1; break;
    case 2: s.flags[FL_TRAIN_IN_EXIT_ZONE] = 1; break;
    // Maps timer 3 to the first sequence flag and timer 7 to the fifth, which relies on the five
    // flags being numbered in a row. FightStep counts on the same order.
    case 3: case 4: case 5: case 6: case 7: s.flags[FL_FIGHT_SEQUENCE_1 + timer - 3] = 1; break;
    case 8: s.progressA |= PA_TIMER8; break;
    case 9: s.progressA |= PA_TIMER9; break;
    // Gives the mechanic his item, sets him to work and begins his sounds. Both FirstFrameInit and
    // AfterAlarm come here by starting timer 10, which leaves 1.5 seconds before he starts.
    case 10:
        Game->GruntGiveItem(kMechanic, 171);
        Game->GruntSelectItemByKey(kMechanic, 171);
        Game->UnitRequestAction(kMechanic, 307);
        StartTimer(19);
        break;
    case 12: case 13: Game->UnitSay(kFighterA, 120, banks.fist, 1000.0f, nullptr); break;
    case 14: case 15: Game->UnitRequestAction(kFighterA, 187); break;
    case 16: Game->UnitRequestAction(kFighterB, 187); break;
    // Two sounds per start: unit 159 is heard after 2.25 seconds and again 3.45 seconds later, and
    // timer 18 does not start 17 again. Timers 19 and 20, and 21 and 22, work the same way.
    case 17: WorkSound(159); StartTimer(18); break;
    case 19: WorkSound(kMechanic); StartTimer(20); break;
    case 21: WorkSound(160); StartTimer(22); break;
    case 18: WorkSound(159); break;
    case 20: WorkSound(kMechanic); break;
    case 22: WorkSound(160); break;
    default: break;  // timer 11 only runs out
    }
}

// Stops the 20-second end timer and the five step timers together; with any step timer left
// running, its sequence flag would still be raised after the fight was called off.
void StopFightTimers() {
    Game->HudStartTimer(0);
    StopTimer(1);
    for (int32_t i = 3; i <= 7; ++i) StopTimer(i);
    StopConversationIf(3);
}

// Workers back to work, fighters back to their places.
void AfterAlarm() {
    // Both points are reset because the code does not record which one the alarm set up.
    Game->SpawnPointReset(63, 1);
    Game->SpawnPointReset(66, 1);
    // Cleared here so that this runs once, in the first frame without an alarm.
    alarmSpawnArmed = 0;
    StartTimer(10);
    const int32_t fighters[2][2] = {{kFighterA, 78}, {kFighterB, 38}};
    for (const auto& fighter : fighters) {
        Game->UnitSetWaypoint(fighter[0], fighter[1]);
        Game->UnitGoKneel(fighter[0]);
        Game->UnitSetAIState(fighter[0], 0);
        Game->UnitResumeWaypoints(fighter[0]);
    }
    // Each row is a unit, its item and the timer of its first work sound. The items must match
    // those AlarmHandling takes away.
    const int32_t workers[2][3] = {{159, 170, 17}, {160, 172, 21}};
    for (const auto& worker : workers) {
        Game->UnitGoKneel(worker[0]);
        Game->GruntGiveItem(worker[0], worker[1]);
        Game->GruntSelectItemByKey(worker[0], worker[1]);
        Game->UnitRequestAction(worker[0], 307);
        StartTimer(worker[2]);
    }
    Game->UnitGoKneel(kAgent);
}

// Kept as the level has it: at alarm level 1 the clean-up runs in every frame, not once.
void AlarmHandling() {
    LevelState& s = levelState;
    if (!Alarm()) {
        if (alarmSpawnArmed) AfterAlarm();
        return;
    }
    if (!alarmSpawnArmed) {
        // The point is chosen once, by where the player is in the alarm's first frame: 66 inside
        // region 13, 63 anywhere else. Moving later in the same alarm does not change it.
        if (Game->PlayerInRegion(13) == 1) {
            Game->SpawnPointSetup(66, 2, 3, 2);
        } else {
            Game->SpawnPointSetup(63, 2, 3, 1);
        }
        alarmSpawnArmed = 1;
    }
    if (Game->GetAlarmLevel() != 1) return;
    StopFightTimers();
    StopFight();
    s.flags[FL_FIGHT_STARTED] = 0;
    // The item is taken away and timers 19 and 20 are stopped, so the mechanic neither holds his
    // tool nor makes work sounds during the alarm. Timer 10 brings both back afterwards.
    Game->GruntRemoveItemById(kMechanic, 171);
    Game->UnitRequestAction(kMechanic, 0);
    Game->UnitTakePose(kMechanic);
    Game->UnitSetAIState(kMechanic, 2);
    StopTimer(19);
    StopTimer(20);
    // Has to come after StopFight, which requests action 0 for both fighters and would otherwise
    // replace action 135.
    Game->UnitRequestAction(kFighterA, 135);
    Game->UnitTakePose(kFighterA);
    Game->UnitSetAIState(kFighterA, 2);
    Game->GruntRemoveItemById(159, 170);
    Game->UnitRequestAction(159, 0);
    Game->UnitTakePose(159);
    StopTimer(17);
    StopTimer(18);
    Game->GruntRemoveItemById(160, 172);
    Game->UnitRequestAction(160, 0);
    Game->UnitTakePose(160);
    StopTimer(21);
    StopTimer(22);
    Game->UnitRequestAction(kFighterB, 135);
    Game->UnitTakePose(kFighterB);
    Game->UnitSetAIState(kFighterB, 2);
    Game->UnitTakePose(kAgent);
}

// Shows at most one message per frame. A player standing in two of the regions gets the second one
// in the next frame, as the first bit is set by then.
void Hints() {
    LevelState& s = levelState;
    if (!(s.progressA & PA_HINT_REGION16) && Game->UnitInRegion(kPlayer, 16) != 0) {
        Game->HudShowMessage(0xCCC77184u);
        s.progressA |= PA_HINT_REGION16;
    } else if (!(s.progressA & PA_HINT_REGION15) && PlayerUnitIn(15)) {
        Game->HudShowHint(0x8BE23B8Cu);
        s.progressA |= PA_HINT_REGION15;
    } else if (!(s.progressA & PA_HINT_REGION20) && PlayerUnitIn(20)) {
        Game->HudShowHint(0x9081AC37u);
        s.progressA |= PA_HINT_REGION20;
    } else if (!(s.progressA & PA_HINT_REGION17) && PlayerUnitIn(17)) {
        Game->HudShowHint(0x06689C7Du);
        s.progressA |= PA_HINT_REGION17;
    } else if (!(s.progressA & (PA_HINT_REGION19 | PA_ITEM80)) && Game->UnitIsDead(kTrainGuard) == 0 &&
               PlayerUnitIn(19)) {
        Game->HudShowHint(0x670BEA26u);
        s.progressA |= PA_HINT_REGION19;
    }
}

}  // namespace

// Wraps the arrays of the saved block without copying them, so starting or stopping through the
// result changes levelState itself and running timers are saved with it.
LevelTimers Timers() {
    return LevelTimers{levelState.timerOn, levelState.timerLeft, kTimerCount, &levelState.lastTickMs, timerLengths};
}
void StartTimer(int32_t i) { TimerStart(Timers(), i); }
void StopTimer(int32_t i) { TimerStop(Timers(), i); }
// Tells whether there is an alarm at all; the alarm level is a separate question, which callers
// ask the game themselves.
bool Alarm() { return Game->DetectionMonitorIsEnabled() == 1; }

void SayBlocking(int32_t unit, int32_t line) {
    SayBlockingLine(levelState.lastLine, levelState.lastSpeaker, unit, line, banks.common.speech);
}
void ClearBlocking() { ClearBlockingLine(levelState.lastLine, levelState.lastSpeaker); }

void AgentSays(int32_t line) {
    Game->GruntSetMovementState(kAgent, 313);
    SayBlocking(kAgent, line);
}

// The index is the position of kFighterA in talkTable.
void SetDistractionAvailable(bool on) { talkTable[1].enabled = on ? 1 : 0; }

// Sends both fighters back to waypoints 78 and 38. It leaves the step timers and the fight flags
// alone, so a caller has to see to those as well, as AlarmHandling does.
void StopFight() {
    Game->HudStartTimer(0);
    Game->UnitRequestAction(kFighterA, 0);
    Game->UnitRequestAction(kFighterB, 0);
    Game->UnitSetWaypoint(kFighterA, 78);
    Game->UnitSetWaypoint(kFighterB, 38);
    Game->UnitResumeWaypoints(kFighterA);
    Game->UnitResumeWaypoints(kFighterB);
    Game->UnitSetDistractedFlag(kGuard119, 0);
}

// Closes the distraction for good: the available bit gives way to PA_DISTRACTION_SPENT, and the
// fight flags are cleared so that Triggers takes no further step of it.
void EndDistraction() {
    LevelState& s = levelState;
    Game->MissionSetDistractionActive(distraction, 0);
    SetDistractionAvailable(false);
    StopFightTimers();
    Game->UnitStopSpeech(kGuard119);
    Game->UnitPlaceAtWaypointAndForget(kGuard119, 45);
    Game->UnitSetWaypoint(kGuard119, -1);
    s.progressA = (s.progressA & ~PA_DISTRACTION_AVAILABLE) | PA_DISTRACTION_SPENT;
    s.flags[FL_FIGHT_ENDED] = 0;
    s.flags[FL_DISTRACTION_STARTED] = 0;
    s.flags[FL_FIGHT_STARTED] = 0;
    s.flags[FL_DISTRACTION_ENDED] = 1;
    StopConversationIf(4);
    // Timer 0 would otherwise run the bandsaw repair in Triggers, giving orders to a mechanic whom
    // Zones has just deactivated.
    StopTimer(0);
    Game->UnitSetDistractedFlag(kBandsawGuard, 0);
    Game->UnitClearTarget(kBandsawGuard);
}

// Three things have to agree: the talk entry, the game's own distraction and the progress bit.
// EndDistraction turns off the same three.
void OpenDistraction() {
    SetDistractionAvailable(true);
    Game->MissionSetDistractionActive(distraction, 1);
    levelState.progressA |= PA_DISTRACTION_AVAILABLE;
}

// CutSceneEnded may run before this returns, so callers should finish their own state changes
// first.
void PlayCutScene(const char* name, int32_t number) {
    // A cut-scene the game cannot start ends at once, so that the story goes on.
    if (!StartCutScene(name, number, levelState.sg_gameOrMovieStatus, levelState.movie)) CutSceneEnded(number);
}

void LevelInit() {
    ResetLevelState();
    banks.common.music = LoadMusicBank("18");
    banks.common.level = LoadLevelBank("18");
    banks.wrench = Game->SoundLoadBank("Wrench.sbk");
    banks.fist = Game->SoundLoadBank("FIST.sbk");
    banks.common.speech = LoadSpeechBank("18");
    Game->AnimLoadStandardSet();
    Game->AnimLoadShowPassSet();
    Game->AnimLoadLadderSet();
    Game->AnimLoadSittingSet();
    // The slot count is worked out from the array, so a new row in kSlots needs no other change.
    BindLevelAnimations(kSlots, static_cast<int32_t>(sizeof kSlots / sizeof kSlots[0]), IDLE_STANDARD);
    bandsawAnim = Game->AnimLoad("OW_NL02_bandsaw.prs");
    Game->LoadEnvironment("OW_Level18.env");
    Game->LocaleSetLevelFile("OW_Level18.loc");
    Game->FaceTalkSetTable(faceTalkTable);
    Game->MissionLoadMapImages("MAPS_18.img");
    Game->BoidsPutInRegion(21, 8, 0);
    FinishLevelInit();
}

void FirstFrameInit() {
    LevelState& s = levelState;
    Game->SoundPlayMusic(banks.common.music, 24, 1);
    Game->SidesSetEnemies(0, 2);
    Game->SidesSetEnemies(1, 2);
    Game->SetDisguiseThreshold(2);

    const int32_t spawnKinds[5][2] = {{63, 1}, {64, 1}, {65, 1}, {66, 2}, {67, 2}};
    for (const auto& spawn : spawnKinds) Game->SpawnPointAdd(spawn[0], spawn[1]);
    // Relies on the spawn points being numbered 63 to 67 without a gap.
    for (int32_t k = 63; k <= 67; ++k) Game->SpawnPointSetFollowUp(k, 1, kPlayer);
    // Units 150 and 149 are entered under both numbers, 1 and 2, that the spawn points above were
    // added with.
    Game->SpawnPointAddUnit(150, 1);
    Game->SpawnPointAddUnit(149, 1);
    Game->SpawnPointAddUnit(150, 2);
    Game->SpawnPointAddUnit(149, 2);

    distraction = Game->MissionAddDistraction(19, "Distraction #1\nOsric", 40, 1);
    Game->MissionAddDistractionUnit(distraction, kFighterA);
    Game->MissionAddDistractionUnit(distraction, kFighterB);
    // Registered but switched off; OpenDistraction makes it available later.
    Game->MissionSetDistractionActive(distraction, 0);

    Game->MissionSetMapView(9, 0, 0.0f);
    for (int32_t i = 0; i < OBJ_COUNT; ++i) {
        const ObjectiveRow& row = kObjectives[i];
        // The key is kept in one byte, so it has to lie in 0 to 255.
        objectiveKeys[i] = static_cast<uint8_t>(Game->MissionAddObjective(row.textId, 9, row.secondRegion, -1, 0, 0.0f));
        Game->MissionAddObjectiveNote(objectiveKeys[i], row.noteId);
        Game->MissionSetObjectiveUnit(objectiveKeys[i], row.unit);
    }
    Game->MissionShowObjective(Objective(OBJ_1), 0);

    const int32_t kUnhurt[] = {kAgent, kFighterA, kFighterB, kTurncoat, 159, 160, kEngineer, kMechanic};
    for (const int32_t unit : kUnhurt) {
        Game->UnitDisableDamage(unit);
    }
    Game->UnitSetFlagG(kFighterA, 0);
    Game->UnitSetFlagG(kFighterB, 0);
    Game->UnitSetFlagH(130, 0);
    SetDistractionAvailable(false);

    Game->RegionSetKindOn(3, 2);
    const int32_t kCheckRegions[] = {3, 5, 6, 7, 8};
    for (const int32_t region : kCheckRegions) {
        // Region 3 is in the list for the loop below, which needs all five; it is skipped here
        // because it was just switched on.
        if (region != 3) Game->RegionSetKindOff(region, 2);
    }
    for (const int32_t region : kCheckRegions) Game->UnitCheckIdInRegion(kGuard119, region, nullptr);
    Game->RegionSetKindOn(10, 2);
    Game->RegionSetKindOff(31, 2);
    Game->UnitCheckIdInRegion(124, 10, nullptr);
    Game->UnitCheckIdInRegion(124, 31, nullptr);

    Game->GruntGiveItem(159, 170);
    Game->GruntSelectItemByKey(159, 170);
    Game->UnitRequestAction(159, 307);
    Game->GruntGiveItem(160, 172);
    Game->GruntSelectItemByKey(160, 172);
    Game->UnitRequestAction(160, 307);
    // Starts the work sounds of unit 160, the first after 2.25 seconds.
    StartTimer(21);
    Game->UnitSetFlagG(159, 0);
    Game->UnitSetFlagG(160, 0);
    Game->UnitSetFlagG(kMechanic, 0);
    StartTimer(10);

    Game->HLOPlayModelAnim(kBandsaw, bandsawAnim, -99999);

    // On a restored game these units keep their saved places and actions; moving them to their
    // starting waypoints would undo the player's progress.
    if (!restoredFromSave) {
        Game->GruntStepToWaypoint(kFighterA, 78);
        Game->UnitRequestAction(kFighterA, 134);
        Game->GruntStepToWaypoint(kFighterB, 38);
        Game->UnitRequestAction(kFighterB, 134);
        Game->GruntStepToWaypoint(kAgent, 98);
        Game->UnitRequestAction(kAgent, 134);
        Game->UnitSetDistractedFlag(kFighterA, 1);
        Game->UnitSetDistractedFlag(kFighterB, 1);
    }

    // LevelUpdate makes its checks only at status 2, so an intro film holds them back, and without
    // one they begin at once.
    if (Game->LevelIntroMoviePlaying() != 0) {
        s.sg_gameOrMovieStatus = 0;
        s.movie = 1;
    } else {
        s.sg_gameOrMovieStatus = 2;
    }
}

void LevelUpdate() {
    RunFirstFrameOnce();
    // Runs before the status test, so the end of the mission is noticed during a cut-scene too.
    // The line below asks for the end state again because this call may just have set it.
    EndChecks();
    if (levelState.sg_gameOrMovieStatus != 2 || Game->MissionGetEndState() != 0) return;
    Zones();
    Triggers();
    // Timers come after Triggers, so a flag raised here is acted on in the next frame. They come
    // before AlarmHandling, so if timer 10 hands the mechanic his item during a level 1 alarm, the
    // clean-up takes it back and stops timer 19 in the same frame.
    TimersRun(Timers(), &TimerAction);
    AlarmHandling();
    Hints();
}

// The conversation number chooses the lines event 77 plays again: a number outside 0..5 refuses
// the save. timerFlag is saved but never read, so it is not checked.
bool ValidateLoadedState() { return levelState.conversation >= 0 && levelState.conversation <= 5; }
