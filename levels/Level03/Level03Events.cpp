// Level03: the event handler: guard 135's routine and the object, the lines, the onlookers, the
// spawned units, the vehicle ride and the queries' answers.
#include "levels/Level03/Level03.h"

#include "levels/frame/LevelSpeech.h"

namespace {

// FF_TALK_RUNS marks the queued conversation. While it is set LineEnded ignores single line ends,
// LevelRestored starts the conversation again, and the end of the speech queue clears it.
bool TalkRuns() { return (levelState.flagsF & FF_TALK_RUNS) != 0; }

void InitialiseMission() {
    LevelState& s = levelState;
    // Stale timers must not run out in the new mission, so running marks and remaining times are
    // cleared before the clock is taken from the game time.
    for (int32_t i = 0; i < kTimerCount; ++i) {
        s.timerRunning[i] = 0;
        s.timerRemaining[i] = 0.0f;
    }
    s.timerClock = Game->GetGameTime();
    s.flagsE = 0;
    s.unused180 = 0;
    // flagsE is wiped whole, but flagsF is masked: apart from the two bits named here, its
    // contents survive the start.
    s.flagsF = (s.flagsF & ~FF_ALARM_SPAWNS) | FF_OUTSIDE_8_9;
    Game->SeatAdd(kSeat);
    // The seat is registered on both paths, but guard 135 is seated only on a fresh start, because
    // a restored game may have him elsewhere in his routine.
    if (!restoredFromSave) Game->SeatSitDown(kSeat, kGuard, 1);
}

// Fails the mission once: a nonzero end state returns early, so a death after a surrender changes
// nothing. Surrender passes putDown true, so the object is put down before it is dropped; death
// passes false and only drops it.
void PlayerLost(bool putDown) {
    LevelState& s = levelState;
    if (Game->MissionGetEndState() != 0) return;
    s.flagsF |= FF_END_BEGUN;
    // Timer 9 counts as well as the carry flag, so the object is also released while that timer is
    // running and FF_PLAYER_CARRIES is not yet set.
    if (TimerOn(9) || (s.flagsF & FF_PLAYER_CARRIES)) {
        Game->UnitStopSpeech(kPlayer);
        if (putDown) PutObjectDown(kPlayer);
        DropObject(kPlayer);
        const int32_t kTimers1[] = {9, 21, 7, 15, 16, 17};
        for (const int32_t timer : kTimers1) StopTimer(timer);
        s.flagsF &= ~FF_PLAYER_CARRIES;
    }
    MissionFail(banks.music);
}

// Called for a kill made while the player holds item 159. An onlooker reacts when within 2500 of
// the dead unit, not within 1000 of the player and unable to see him. One 2000 from the body and
// 1500 from the player turns if he has no view of him; one 800 from the player is skipped.
void OnlookersTurn(int32_t dead) {
    LevelState& s = levelState;
    for (int32_t i = 0; i < kOnlookerCount; ++i) {
        const int32_t onlooker = kOnlookers[i];
        if (onlooker == dead) continue;
        if (Game->UnitsWithinRange(onlooker, dead, 2500.0f, 1) != 1) continue;
        if (Game->UnitsWithinRange(onlooker, kPlayer, 1000.0f, 1) == 1) continue;
        if (Game->UnitCanSee(onlooker, kPlayer, 1, 0) == 1) continue;
        // 198 first walks to waypoint 128, and WaypointReached turns him to the player there. He
        // leaves the loop body early, so no end time is stored for him.
        if (onlooker == 198) {
            Game->UnitStartDistracted(198, 65);
            Game->UnitSetDistractedMode3(198);
            Game->UnitSetWaypoint(198, 128);
            Game->UnitSetAIState(198, 0);
            continue;
        }
        Game->UnitStartDistracted(onlooker, 5);
        if (onlooker == 181 || onlooker == 194) {
            Game->UnitSetDistractedMode1(onlooker);
        } else {
            Game->UnitSetDistractedMode0(onlooker);
        }
        Game->UnitFaceUnit(onlooker, kPlayer, 16);
        // The end time is absolute, on the scale of timerClock: at a clock of 60000 it falls
        // between 75000 and 90000.
        s.onlookerUntil[i] = s.timerClock + static_cast<uint32_t>(Game->RandomInt(15000, 30000));
    }
}

void UnitKilled(int32_t unit) {
    LevelState& s = levelState;
    if (unit == kPlayer) {
        PlayerLost(false);
        return;
    }
    // This runs before the per-unit cases, so the onlookers react whichever unit died, except the
    // player, whose death has already returned.
    if (Game->GruntIsHolding(kPlayer, 159) == 1) OnlookersTurn(unit);
    // distractedGuard is the unit that last boarded vehicle 109 without being the player.
    // Resetting it to -1 keeps the distraction from being ended a second time for him.
    if (unit == s.distractedGuard) {
        EndGuardDistraction();
        s.distractedGuard = -1;
    }
    switch (unit) {
    case kGuard: {
        // The chase bit goes together with the life, and FE_135_DEAD later keeps a put-down by the
        // player from being marked as unseen.
        s.flagsE = (s.flagsE & ~FE_CHASE) | FE_135_DEAD;
        const int32_t kTimers2[] = {7, 15, 16, 17};
        for (const int32_t timer : kTimers2) StopTimer(timer);
        if (s.flagsF & FF_135_CARRIES) {
            DropObject(kGuard);
            s.flagsF &= ~FF_135_CARRIES;
        }
        break;
    }
    case 146: Game->SpawnPointSetup(133, 1, 0, 2); break;
    case 203:
    case 204:
        // 203 and 204 draw on one shared counter. With 2 left, the first death leaves 1 and the
        // second reaches 0, which resets point 126 and marks it used, whichever of the two died.
        if (--s.lives203204 <= 0) {
            Game->SpawnPointReset(126, 0);
            s.flagsE |= FE_USED_126 | FE_ALL_USED;
        }
        break;
    case 211:
        if (--s.lives211 <= 0) Game->SpawnPointReset(133, 0);
        break;
    default: break;
    }
}

void StopAndConverse() {
    Game->UnitSetWaypoint(kGuard, -1);
    Game->UnitSetAIState(kGuard, 2);
}

// At most one branch of the chain applies, but the alarm post check below it still runs for the
// same arrival once the guards are deployed.
void WaypointReached(int32_t unit, int32_t waypoint) {
    LevelState& s = levelState;
    if (unit == 134 && waypoint == 165) {
        Game->HLODeactivate(134);
    } else if (unit == kGuard && waypoint == 37 && (s.flagsE & FE_WALKING_BACK)) {
        Game->UnitSetWaypoint(kGuard, -1);
        Game->UnitSetAIState(kGuard, 2);
        Game->SeatSitDown(kSeat, kGuard, 1);
        s.flagsE &= ~FE_WALKING_BACK;
    } else if (unit == kGuard && (waypoint == 63 || waypoint == 64)) {
        Game->UnitResumeWaypoints(kGuard);
    } else if (unit == kGuard && waypoint == 176) {
        // AnimationFinished sends him here after he has put the object down. He targets his
        // partner and halts before the conversation starts; the end of the speech queue releases
        // both targets.
        Game->UnitSetTarget(kGuard, kSecondGuard);
        StopAndConverse();
        StartConversation();
    } else if (unit == kGuard && waypoint == 177) {
        StopAndConverse();
        StartTimer(17);
    } else if ((unit == 140 || unit == 141) && waypoint == 174) {
        Game->HLODeactivate(unit);
    } else if (unit == 198 && waypoint == 128) {
        Game->UnitStartDistracted(198, 25);
        Game->UnitSetDistractedMode1(198);
        Game->UnitFaceUnit(198, kPlayer, 16);
    } else if (unit == 211 && waypoint == 134) {
        Game->GruntBoardVehicle(211, 109);
        Game->UnitEndDistracted(211);
    } else if (waypoint == 65) {
        Game->UnitSetAIState(unit, 0);
    }
    if (!(s.flagsE & FE_DEPLOYED)) return;
    for (int32_t i = 0; i < kAlarmGuardCount; ++i) {
        // alarmPost holds an index into kAlarmPosts, not a waypoint, so it is range checked before
        // use. If entry 2 is 1, the guard kAlarmGuards[2] counts as arrived only at
        // kAlarmPosts[1].
        const int32_t post = s.alarmPost[i];
        if (kAlarmGuards[i] == unit && post >= 0 && post < kAlarmPostCount && kAlarmPosts[post] == waypoint) {
            AlarmGuardAtPost(unit);
        }
    }
}

void VehicleRideSpawns() {
    LevelState& s = levelState;
    // FE_BOARDED_109 makes the switch of spawn points a one-time step. If one of the three words
    // is zero or less the bit stays clear, so a later boarding by the player tries again.
    if (s.flagsE & FE_BOARDED_109) return;
    if (s.rideWords[0] <= 0 || s.rideWords[1] <= 0 || s.rideWords[2] <= 0) return;
    const int32_t kPoints3[] = {157, 158, 160};
    for (const int32_t point : kPoints3) Game->SpawnPointReset(point, 0);
    Game->SpawnPointSetup(154, 4, 0, 3);
    Game->SpawnPointSetup(156, 4, 0, 4);
    Game->SpawnPointSetup(155, 4, 0, 5);
    // The bit also alters other handlers: UnitSpawned sends 196, 197, 200 and 201 to waypoint 143,
    // and UnitRetired starts regrouping them.
    s.flagsE |= FE_BOARDED_109;
}

void LineEnded(int32_t unit) {
    LevelState& s = levelState;
    if (TalkRuns()) return;
    // The number is copied first because the branches call Say and ClearLine, which deal with the
    // current line.
    const int32_t line = s.speakerLine;
    if (unit == kPlayer) {
        if (line == 850) {
            Say(kPlayer, 853);
        } else if (line == 853) {
            ClearLine();
            StartTimer(21);
        } else if (line == 855) {
            Say(kGuard, 856);
        } else if (line == 801) {
            // lastReported is the unit that began the latest identity check, so the answer 802
            // comes from whoever stopped the player.
            if (s.lastReported == kGuard) {
                s.flagsF |= FF_TALKED_ABOUT;
                Say(kGuard, 802);
            } else if (s.lastReported == kSecondGuard) {
                // The second guard answers only after his conversation with 135 is over; before
                // that, unit 210 is given the item task and the exchange ends without 802.
                if (s.flagsE & FE_TALK_OVER) {
                    s.flagsF |= FF_TALKED_ABOUT;
                    Say(kSecondGuard, 802);
                } else {
                    Game->UnitTakeItemTask(210, kPlayer, kSecondGuard);
                    ClearLine();
                }
            }
        }
    } else if (unit == kSecondGuard && line == 802) {
        BreakOffRoutine();
        ClearLine();
    } else if (unit == kGuard) {
        if (line == 852) {
            StartTimer(21);
            ClearLine();
        } else if (line == 854 || line == 857) {
            ClearLine();
        } else if (line == 856) {
            SendGuardToSeat();
            Game->UnitEndDistracted(kGuard);
            ClearLine();
        } else if (line == 802) {
            BreakOffRoutine();
            ClearLine();
        }
    }
}

void ContextAction(int32_t action) {
    LevelState& s = levelState;
    if (action == 19) {
        TakeObjectFromWaypoint(kPlayer);
    } else if (action == 28) {
        if (Game->UnitIsSpeaking(kPlayer) == 0 && s.speakerLine == 0 && !Alarm() && s.talkTarget == kGuard) {
            Say(kPlayer, 855);
            s.flagsE |= FE_ANSWERED;
            StopTimer(7);
            StopTimer(8);
        } else if (!(s.flagsF & FF_TALKED_ABOUT)) {
            // Timer 16 was started when 135 began his check, so speaking to him in time stops it.
            if (s.lastReported == kGuard) StopTimer(16);
            Say(kPlayer, 801);
        }
    }
}

int32_t ActionQuery(int32_t current) {
    LevelState& s = levelState;
    // Cleared on each query so that ContextAction never acts on a target from an earlier position
    // or view.
    s.talkTarget = -1;
    if (s.flagsE & FE_OBJECT_TAKEN) {
        // The offer to speak to 135 stands only while timer 7 or 8 runs, he has spotted the loss,
        // and he has not been answered. ContextAction sets FE_ANSWERED and stops both timers,
        // which withdraws it.
        if ((s.flagsE & FE_135_SPOTTED) && !(s.flagsE & FE_ANSWERED) && (TimerOn(7) || TimerOn(8)) &&
            Game->UnitInViewCone(kPlayer, kGuard, 1, 200.0f, 0, 1) == 1) {
            s.talkTarget = kGuard;
            return 28;
        }
    } else if ((s.flagsE & FE_SOUND_STARTED) && Game->UnitNearWaypoint(kPlayer, kObjectWaypoint, 100.0f) == 1 &&
               Game->UnitCanTakeAction(kPlayer, 229) == 1) {
        return 19;
    }
    // With nothing to offer, the game's own choice of action is passed back unchanged.
    return current;
}

// The object changes hands when the animation ends, not when it starts. The movement state tells
// which one it was: 243 for taking, 244 for putting down. The carry bits follow the object and
// must match it, since death, injury and restoring rely on them.
void AnimationFinished(int32_t unit) {
    LevelState& s = levelState;
    const int32_t state = Game->UnitGetMovementState(unit);
    if (state == 243) {
        TakeObject(unit);
        if (unit == kPlayer) s.flagsF |= FF_PLAYER_CARRIES;
        if (unit == kGuard) s.flagsF |= FF_135_CARRIES;
    } else if (state == 244) {
        PutObjectDown(unit);
        if (unit == kPlayer) {
            s.flagsF &= ~FF_PLAYER_CARRIES;
            Game->PlayerSetControl(1);
            Game->HudSetValue(1);
            // Recorded only while 135 is alive and there is no alarm.
            if (!(s.flagsE & FE_135_DEAD) && !Alarm()) s.flagsE |= FE_PUT_DOWN_UNSEEN;
        } else if (unit == kGuard) {
            s.flagsF &= ~FF_135_CARRIES;
            Game->GruntSelectItemAt(kGuard, 2);
            // If the routine has been broken off he is simply released; otherwise he walks on to
            // waypoint 176, where the conversation begins.
            if (s.flagsE & FE_ROUTINE_OVER) {
                Game->UnitEndDistracted(kGuard);
            } else {
                Game->UnitStartDistracted(kGuard, 25);
                s.walkState = 176;
                Game->UnitSetWaypoint(kGuard, 176);
                Game->UnitResumeWaypoints(kGuard);
                Game->UnitCheckIdInRegion(kGuard, 21, nullptr);
                Game->RegionSetKindOff(21, 3);
                // From here on, a first sight of the player can make 135 go after him.
                s.flagsE |= FE_135_PUT_DOWN;
            }
        }
    }
}

void UnitSpawned(int32_t unit) {
    const LevelState& s = levelState;
    // Shared orders for reinforcements: the waypoint is turned into a position, which becomes the
    // assault point, and alertness is held at 4 or above.
    const auto assault = [](int32_t u, int32_t waypoint) {
        float position[3] = {0.0f, 0.0f, 0.0f};
        Game->WaypointGetPosition(position, waypoint);
        Game->UnitSetAssaultPoint(u, 0, position);
        Game->UnitSetMinAlertness(u, 4);
        Game->UnitStartDistracted(u, 5);
        Game->UnitSetDistractedMode3(u);
    };
    const bool ride = (s.flagsE & FE_BOARDED_109) != 0;
    switch (unit) {
    // 211 is sent to waypoint 134, where WaypointReached makes him board vehicle 109 and ends his
    // distraction.
    case 211:
        Game->UnitStartDistracted(211, 65);
        Game->UnitSetWaypoint(211, 134);
        Game->UnitResumeWaypoints(211);
        Game->UnitSetMinAlertness(211, 4);
        Game->UnitSetDistractedMode3(211);
        break;
    case 212: assault(212, 142); break;
    case 213: assault(213, 143); break;
    case 214: assault(214, 144); break;
    case 196:
    case 197: assault(unit, ride ? 143 : 118); break;
    case 200:
    case 201: assault(unit, ride ? 143 : 119); break;
    case 203:
    case 204:
        // Before the alarm guards are deployed, 203 and 204 get no orders here.
        if (s.flagsE & FE_DEPLOYED) {
            Game->UnitStartDistracted(unit, 100);
            Game->UnitSetAIState(unit, 2);
            Game->UnitSetTarget(unit, kPlayer);
        }
        break;
    default: break;
    }
}

void UnitRetired(int32_t unit) {
    if (!(levelState.flagsE & FE_BOARDED_109)) return;
    if (unit == 196 || unit == 197 || unit == 200 || unit == 201) {
        // Groups 4 and 5 are the numbers VehicleRideSpawns passes last for points 156 and 155. The
        // unit is removed from its old point before it is added to the new group.
        const int32_t group = (unit == 196 || unit == 197) ? 4 : 5;
        Game->SpawnPointRemoveUnit(unit);
        Game->SpawnPointAddUnit(unit, group);
        Game->SpawnUnitSetGroup(unit, group);
    } else if (unit >= 212 && unit <= 214) {
        VehicleRideSpawns();
    }
}

void GuardHurt() {
    LevelState& s = levelState;
    Game->UnitEndDistracted(kGuard);
    // A hurt guard gives up the object at once, so the carry bit is cleared here without waiting
    // for a put-down animation to finish.
    if (s.flagsF & FF_135_CARRIES) {
        Game->UnitStopSpeech(kGuard);
        StopTimer(15);
        PutObjectDown(kGuard);
        DropObject(kGuard);
        s.flagsF &= ~FF_135_CARRIES;
        Game->GruntSelectItemAt(kGuard, 2);
    }
    Game->UnitStopSpeech(kGuard);
    StopTimer(21);
    // Whichever of the two timers was pending, the wait is cut short: 8 is stopped and 7 is
    // started with no time left.
    if (TimerOn(8) || TimerOn(7)) {
        StopTimer(8);
        TimerStartFor(Timers(), 7, 0.0f);
    }
}

void LevelRestored() {
    LevelState& s = levelState;
    if (s.speakerUnit != -1 && s.speakerLine != 0) {
        Say(s.speakerUnit, s.speakerLine);
        if (s.speakerLine == 857) StartTimer(7);
    } else {
        ClearLine();
    }
    if (TalkRuns()) StartConversation();
    // The HUD value is derived from the carry bit: 0 while the player carries the object, 1
    // otherwise, as after a put-down.
    Game->HudSetValue((s.flagsF & FF_PLAYER_CARRIES) ? 0 : 1);
}

void AlarmRaised() {
    Game->DetectionMonitorEnable(1);
    Game->SetAlarmLevel(1, 1);
    Game->DetectionMonitorSetAttackTime(Game->GetGameTime());
}

}  // namespace

// Returns 1 for an event this level knows and 0 for other codes. Queries are answered by writing
// into args, so the answer slot has to be filled before the return.
int LevelOnEvent(int code, int* args) {
    LevelState& s = levelState;
    switch (code) {
    case EvMissionStart::code: InitialiseMission(); return 1;
    case EvUnitKilled::code: UnitKilled(args[EvUnitKilled::unit]); return 1;
    case EvItemPickedUp::code:
        if (args[EvItemPickedUp::unit] == kPlayer && args[EvItemPickedUp::item] == 163) Game->ItemSetVisible(231, 0);
        return 1;
    case EvVehicleDestroyed::code:
        if (args[EvVehicleDestroyed::vehicle] == 108) {
            Game->LightSwitchOff(52);
            AlarmRaised();
        }
        return 1;
    case EvWaypointReached::code:
        WaypointReached(args[EvWaypointReached::unit], args[EvWaypointReached::waypoint]);
        return 1;
    case EvUnitArrived::code:
        // 135 takes the object only after the sound has started, while it is still there and his
        // routine is intact. His reach is 150, against 100 for the player in ActionQuery.
        if (args[EvUnitArrived::unit] == kGuard && (s.flagsE & FE_SOUND_STARTED) &&
            !(s.flagsE & (FE_OBJECT_TAKEN | FE_ROUTINE_OVER)) &&
            Game->UnitNearWaypoint(kGuard, kObjectWaypoint, 150.0f) == 1) {
            TakeObjectFromWaypoint(kGuard);
        }
        return 1;
    case EvCompleteLevel::code: MissionSucceed(banks.music); return 1;
    case EvMovieEnded::code:
        s.sg_gameOrMovieStatus = 2;
        Game->SoundPlayMusic(banks.music, 24, 1);
        Game->PlayerSetControl(1);
        if (s.cutScene == 6) ExitCutSceneOver();
        return 1;
    case EvContextActionUsed::code: ContextAction(args[EvContextActionUsed::kind]); return 1;
    case EvDoorChanged::code:
        if (args[EvDoorChanged::door] == 157) s.flagsE |= FE_DOOR157;
        return 1;
    case EvVehicleBoarded::code:
        if (args[EvVehicleBoarded::vehicle] == 109) {
            if (args[EvVehicleBoarded::unit] == kPlayer) {
                // The test keeps the camera from entering mode 4 twice if it is already in it.
                if (!Game->PlayerCameraIsMode4()) Game->PlayerCameraEnterMode4();
                Game->PlayerLockViewToggle(1);
                VehicleRideSpawns();
            } else {
                s.distractedGuard = args[EvVehicleBoarded::unit];
            }
        }
        return 1;
    case EvVehicleLeft::code:
        if (args[EvVehicleLeft::vehicle] == 109) {
            s.distractedGuard = -1;
            if (args[EvVehicleLeft::unit] == kPlayer) {
                Game->PlayerCameraLeaveMode4();
                Game->PlayerLockViewToggle(0);
            }
        }
        return 1;
    case EvSpeechEnded::code: LineEnded(args[EvSpeechEnded::unit]); return 1;
    case EvSighting::code: {
        int32_t answer = 0;
        if (args[EvSighting::seen] == kPlayer) {
            // The answer stays 0 unless the player is the one seen. Once the routine is over or
            // disguise is 1 it is 1; otherwise it is 0 with FF_OUTSIDE_8_9 set and 10 without it.
            if ((s.flagsE & FE_ROUTINE_OVER) || args[EvSighting::disguise] == 1) {
                answer = 1;
            } else {
                answer = (s.flagsF & FF_OUTSIDE_8_9) ? 0 : 10;
            }
        }
        args[EvSighting::answer] = answer;
        return 1;
    }
    case EvSightingSecond::code: args[EvSightingSecond::answer] = (s.flagsE & FE_ONLOOKERS_ACTIVE) ? 1 : 0; return 1;
    case EvContextActionQuery::code:
        args[EvContextActionQuery::answer] = ActionQuery(args[EvContextActionQuery::answer]);
        return 1;
    case EvDropQuery::code: args[EvDropQuery::answer] = 1; return 1;
    case EvPickUpQuery::code: {
        const int32_t item = args[EvPickUpQuery::item];
        // While the player holds 218 every item is refused, not just the three named ones.
        const bool refused = item == kPlacedObject || item == 231 || item == kCarriedObject ||
                             Game->GruntIsHolding(kPlayer, kCarriedObject) == 1;
        args[EvPickUpQuery::answer] = refused ? 0 : 1;
        return 1;
    }
    case EvSpeechQueueEnded::code:
        if (TalkRuns()) {
            Game->UnitClearTarget(kGuard);
            Game->UnitClearTarget(kSecondGuard);
            Game->UnitEnableBehaviour(kGuard, 24);
            Game->UnitEnableBehaviour(kSecondGuard, 24);
            // Only a conversation that ran to its end starts timer 17; a stopped one is still
            // marked as over, so the second guard can answer from then on.
            if (args[EvSpeechQueueEnded::stopped] == 0) TimerStartFor(Timers(), 17, 1.0f);
            s.flagsE |= FE_TALK_OVER;
            s.flagsF &= ~FF_TALK_RUNS;
        }
        return 1;
    case EvAlarmNoise::code: {
        const int32_t unit = args[EvAlarmNoise::unit];
        // The routine is broken off for a noise from any unit, but the conversation is stopped
        // only when the noise concerns 140, 141 or 135.
        if (!(s.flagsE & FE_ROUTINE_OVER)) BreakOffRoutine();
        if (TalkRuns() && (unit == 140 || unit == 141 || unit == kGuard)) Game->SpeechQueueStop(s.speechQueue);
        return 1;
    }
    case EvIdCheckJudged::code: return 1;
    case EvSurrenderQuery::code:
        // Surrender is refused only while the player is in region 23 and door 157 has not yet
        // changed.
        if (args[EvSurrenderQuery::unit] == kPlayer && ((s.flagsE & FE_DOOR157) || !PlayerIn(23))) {
            args[EvSurrenderQuery::action] = 124;
            args[EvSurrenderQuery::answer] = 1;
        } else {
            args[EvSurrenderQuery::answer] = 0;
        }
        return 1;
    case EvUnitSurrendered::code:
        if (args[EvUnitSurrendered::unit] == kPlayer) PlayerLost(true);
        return 1;
    case EvPlayerFirstSeen::code:
        if (args[EvPlayerFirstSeen::unit] == kGuard && (s.flagsE & FE_135_PUT_DOWN) &&
            !(s.flagsE & FE_ROUTINE_OVER) && !TalkRuns()) {
            float position[3] = {0.0f, 0.0f, 0.0f};
            Game->HLOGetPosition(position, kPlayer);
            // He goes to where the player stood at this moment; the position is read once and does
            // not follow him. Timer 17 is stopped so it cannot run out during the chase.
            Game->UnitMoveTo(kGuard, position[0], position[1], position[2]);
            s.chaseFrames = 0;
            StopTimer(17);
            s.flagsE |= FE_CHASE;
        }
        return 1;
    case EvAnimationFinished::code: AnimationFinished(args[EvAnimationFinished::unit]); return 1;
    case EvDisguiseQuery::code: args[EvDisguiseQuery::answer] = (s.flagsF & FF_OUTSIDE_8_9) ? 1 : 0; return 1;
    case EvUnitSpawned::code: UnitSpawned(args[EvUnitSpawned::unit]); return 1;
    case EvUnitRetired::code: UnitRetired(args[EvUnitRetired::unit]); return 1;
    case EvIdCheckStartQuery::code:
        s.lastReported = args[EvIdCheckStartQuery::checker];
        if (s.lastReported == kGuard) {
            Game->UnitSetTarget(kGuard, kPlayer);
            StartTimer(16);
            StopTimer(17);
            float distance = 0.0f;
            Game->UnitsDistance(kPlayer, kGuard, &distance, 1);
            // The limit is relative to where the check began: at a distance of 350 it becomes 550,
            // leaving the player 200 to spare.
            s.reach16 = distance + 200.0f;
            s.flagsE &= ~FE_CHASE;
        }
        return 1;
    case EvUnitHurt::code:
        if (args[EvUnitHurt::unit] == kGuard) GuardHurt();
        return 1;
    case EvLevelRestored::code: LevelRestored(); return 1;
    case EvUnitLifeZero::code: {
        const int32_t unit = args[EvUnitLifeZero::unit];
        if (unit == 140 || unit == 141) AlarmRaised();
        return 1;
    }
    default: return 0;
    }
}
