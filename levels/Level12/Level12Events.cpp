// Level12: the event handler, the context actions, the fence cut and what follows lines of speech.
#include "levels/Level12/Level12.h"

#include "levels/frame/LevelSpeech.h"

namespace {

// One row describes one mission objective. A unit of 0 or more ties the objective to that unit and
// leaves value unread; -1 makes InitialiseMission pass value instead.
struct ObjectiveRow {
    uint32_t textId;
    int32_t secondRegion;
    uint32_t noteId;
    int32_t unit;   // -1: a value instead
    int32_t value;
};
// Rows are indexed by ObjectiveIndex, so their order must follow that enum: the third row is OBJ_C
// and carries value 134. The first two are tied to Tallowin, so their 0 is not used.
const ObjectiveRow kObjectives[OBJ_COUNT] = {
    {0x969DA598u, 54, 0x8734AD84u, kTallowin, 0}, {0x969DA52Eu, 54, 0xE94DB9DCu, kTallowin, 0},
    {0x969DA5F5u, 54, 0x5D1C5E4Cu, -1, 134},      {0x969DA575u, 55, 0x5E7133F0u, -1, 285},
    {0x969DA5AEu, 55, 0xEA20D460u, -1, 286},      {0x969DA518u, 56, 0x8459C038u, -1, 246},
    {0x969DA5C3u, 56, 0x300827A8u, -1, 287},      {0x969DA558u, 56, 0x85EF76E6u, -1, 236},
};

// Runs on EvMissionStart, in a fresh game and in a restored one. The objective keys are not part
// of LevelState, so they are filled here in both cases, before Complete or Show can look one up.
void InitialiseMission() {
    LevelState& s = levelState;
    const int32_t objects[] = {253, 252, 249, 239, 242, 244, 245, 248, 416, 414, 422, 407, 406, 408,
                               391, 392, 254, 251, 250, 240, 241, 247, 261, 262, 136, 266, 265};
    for (const int32_t object : objects) Game->HLOActivate(object);
    for (int32_t i = 0; i < kTimerCount; ++i) TimerStop(Timers(), i);
    // The clock starts at the present game time, so that the first timer pass does not count the
    // time before the mission began.
    s.timerClock = Game->GetGameTime();
    Game->MissionSetMapView(10, 0, 0.0f);
    for (int32_t i = 0; i < OBJ_COUNT; ++i) {
        const ObjectiveRow& row = kObjectives[i];
        // The key is stored in one byte, so the game's objective keys have to fit in 0 to 255.
        objectiveKeys[i] = static_cast<uint8_t>(Game->MissionAddObjective(row.textId, 10, row.secondRegion, -1, 0, 0.0f));
        Game->MissionAddObjectiveNote(objectiveKeys[i], row.noteId);
        if (row.unit >= 0) {
            Game->MissionSetObjectiveUnit(objectiveKeys[i], row.unit);
        } else {
            Game->MissionSetObjectiveValue(objectiveKeys[i], row.value);
        }
    }
    Game->MissionShowObjective(Objective(OBJ_A), 0);
    s.objectiveStage = 1;
    Game->SeatAdd(261);
    Game->SeatAdd(317);
    // Seating unit 442 and setting its AI state belong to a fresh start; a restored game stops
    // here so that the unit is not put back in its opening position.
    if (restoredFromSave) return;
    Game->SeatSitDown(261, kUnit442, 1);
    Game->UnitSetAIState(kUnit442, 2);
}

// Gives 12 before the cutters are picked up, 13 once they are and 14 once the fence is cut. The
// cut is tested first because the pick-up flag is normally still set by then. ContextAction turns
// the result into a line.
int32_t Unit442Selector() {
    const uint32_t f = levelState.flags;
    if (f & LF_FENCE_CUT) return 14;
    return (f & LF_CUTTERS_PICKED) ? 13 : 12;
}

// The action offered to the player's unit; the kind is remembered for the action's use.
int32_t ContextQuery() {
    LevelState& s = levelState;
    // Cleared first, so that a query which finds nothing leaves ContextAction with no action to
    // run.
    contextKind = 0;
    // A running blocking line withholds both conversations, but the fence and the leap below can
    // still be offered. Pushing an object withholds Tallowin's conversation alone.
    if (!BlockingLineRuns()) {
        if (!s.pushing) {
            s.tallowinTalk = TallowinSelector();
            if (s.tallowinTalk != 0) {
                // While timer 15 runs, being within 200 and having sight of Tallowin is enough.
                // Otherwise the view cone test decides, with Tallowin as its first unit, the
                // reverse of the test for unit 442 below.
                const bool near = TimerRunning(Timers(), 15)
                                      ? Game->UnitsWithinRange(kPlayer, kTallowin, 200.0f, 1) == 1 &&
                                            Game->UnitCanSee(kPlayer, kTallowin, 1, 0) == 1
                                      : Game->UnitInViewCone(kTallowin, kPlayer, 1, 200.0f, 0, 1) == 1;
                if (near) {
                    contextKind = 1;
                    return 17;
                }
            }
        }
        s.talk442 = Unit442Selector();
        if (Game->UnitInViewCone(kPlayer, kUnit442, 0, 200.0f, 1, 0) == 1) {
            contextKind = 2;
            return 17;
        }
    }
    // Reached when no conversation was offered, so talk takes precedence over the fence where both
    // are possible. Once LF_FENCE_CUT is set the fence is not offered again.
    if (Game->GruntIsHolding(kPlayer, kWireCutters) == 1 && !(s.flags & LF_FENCE_CUT) &&
        Game->PlayerInRegion(34) == 1) {
        contextKind = 3;
        return 35;
    }
    if (Game->PlayerInRegion(50) == 1 || Game->GruntHiddenInRegion(kPlayer, 50, 45.0f) == 1) {
        contextKind = 4;
        return 31;
    }
    return 0;
}

// The nearest of the three fence points; equal distances go to the later point.
int32_t NearestFencePoint() {
    // The huge start value makes a point lose the comparison if its distance is not filled in.
    float distance[3] = {1.0e30f, 1.0e30f, 1.0e30f};
    for (int32_t i = 0; i < 3; ++i) Game->UnitDistanceToWaypoint(kPlayer, 133 + i, &distance[i]);
    // Both comparisons are strict, which sends ties to the later point: distances 5, 5, 9 fail
    // here and give 2, while 7, 7, 7 give 3.
    if (distance[0] < distance[1] && distance[0] < distance[2]) return 1;
    return distance[1] < distance[2] ? 2 : 3;
}

// The fence: the action starts a 5 s timed cut at the nearest point; the action held until the
// game reports the timed action done swaps the point's fence piece for its cut one.
void CutFence() {
    LevelState& s = levelState;
    if (!(s.flags & LF_CUTTING)) {
        // A refused request returns before LF_CUTTING is set, so the next use of the action tries
        // to start the cut again.
        if (Game->UnitRequestAction(kPlayer, 111) != 1) return;
        s.fencePoint = NearestFencePoint();
        // Points 1 to 3 map to waypoints 133 to 135, the same ones NearestFencePoint measured.
        Game->GruntStepToWaypoint(kPlayer, 132 + s.fencePoint);
        Game->PlayerStartTimedAction(kPlayer, 10, banks.wireCutters, 1349, 112, 122, 5000.0f);
        s.flags |= LF_CUTTING;
        return;
    }
    // Later uses arrive here with LF_CUTTING set and change nothing until the timed action is
    // done.
    if (Game->PlayerTimedActionDone() != 1) return;
    Game->UnitRequestAction(kPlayer, 113);
    Game->SoundPlay(banks.wireCutters, 1032);
    const struct {
        int32_t whole;
        int32_t cut;
    } pieces[3] = {{407, 401}, {406, 404}, {408, 405}};
    // The check keeps the index within the table, as a fencePoint of 0 would read before its
    // start. Point 2, for example, hides 406 and shows 404.
    if (s.fencePoint >= 1 && s.fencePoint <= 3) {
        Game->HLODeactivate(pieces[s.fencePoint - 1].whole);
        Game->HLOActivate(pieces[s.fencePoint - 1].cut);
    }
    // Setting LF_FENCE_CUT also moves unit 442's talk to selector 14 and lets SightingAnswer raise
    // the fence alarm when the player is next seen.
    s.flags = (s.flags & ~LF_CUTTING) | LF_FENCE_CUT;
    s.fencePoint = 0;
    Complete(OBJ_C);
    Show(OBJ_D);
    s.objectiveStage = 4;
}

// Acts on what the last ContextQuery stored, both the kind and the talk selectors, and does not
// check the conditions again. The query therefore has to come first.
void ContextAction(int32_t unit) {
    LevelState& s = levelState;
    if (unit != kPlayer) return;
    switch (contextKind) {
    case 1: TallowinSpeaks(s.tallowinTalk); break;
    case 2: {
        Game->UnitSetTarget(kUnit442, kPlayer);
        Game->UnitRequestAction(kUnit442, 160);
        const int32_t line = s.talk442 == 12 ? 802 : s.talk442 == 13 ? 803 : s.talk442 == 14 ? 804 : 0;
        if (line) SayLine(kUnit442, line);
        break;
    }
    case 3: CutFence(); break;
    case 4: Game->UnitLeapWithShout(kPlayer, 400.0f); break;
    default: break;
    }
}

// His arrival at waypoint 278 comes back through WaypointReached, which starts the timers for his
// work there.
void TallowinBackToWork() {
    Game->UnitSetWaypoint(kTallowin, 278);
    Game->UnitSetAIState(kTallowin, 0);
}

// Continues the story when a line ends, chosen by speaker and blocking line together. A pair that
// matches no branch leaves the blocking line as it is.
void SpeechEnded(int32_t speaker) {
    LevelState& s = levelState;
    const int32_t line = s.speakerLine;
    if (speaker == kTallowin) {
        Game->UnitClearTarget(kTallowin);
        switch (line) {
        case 849:
            ClearLine();
            Game->UnitStartDistracted(kTallowin, 80);
            Game->UnitSetWaypoint(kTallowin, 122);
            TimerStart(Timers(), 18);
            s.flags |= LF_TALLOWIN_FIRST_LINE;
            break;
        case 850:
            ClearLine();
            s.flags2 |= LF2_BACK_AT_WORK;
            TallowinBackToWork();
            Game->UnitSetDistractedMode3(kTallowin);
            break;
        case 851:
            ClearLine();
            // While the hut counts as occupied Tallowin is not sent back to work; just the line is
            // cleared.
            if (!s.hutOccupied) {
                TallowinBackToWork();
                Game->UnitSetDistractedMode3(kTallowin);
            }
            break;
        case 853:
            TallowinBackToWork();
            s.flags |= LF_LINE_853_ENDED;
            ClearLine();
            break;
        case 805:
            TallowinBackToWork();
            ClearLine();
            break;
        case 806:
        case 807:
        case 852: ClearLine(); break;
        default: break;
        }
    } else if (speaker == kFerret && line == 808) {
        // Undoes what WaypointReached set up at waypoint 105, where Tallowin was aimed at unit 257
        // and 257 at the player.
        Game->UnitClearTarget(kTallowin);
        Game->UnitClearTarget(kFerret);
        Game->UnitSetAIState(kFerret, 0);
        ClearLine();
    } else if (speaker == kDriver && line == 816) {
        ClearLine();
    } else if (speaker == kUnit442 && (line == 802 || line == 803 || line == 804)) {
        ClearLine();
    } else if (speaker == kUnit481 && line == 854) {
        Show(OBJ_B);
        ClearLine();
        TimerStart(Timers(), 33);
        Game->UnitSetAIState(kTallowin, 2);
        Game->UnitSetTarget(kTallowin, kPlayer);
        Game->UnitClearTarget(kUnit481);
        Game->UnitRequestAction(kUnit481, 0);
        Game->UnitSetWaypoint(kUnit481, 316);
        Game->UnitResumeWaypoints(kUnit481);
        s.flags2 |= LF2_481_WALKS;
    }
}

void WaypointReached(int32_t unit, int32_t waypoint) {
    LevelState& s = levelState;
    const LevelTimers timers = Timers();
    if (unit == kTallowin && waypoint == 278) {
        Game->UnitSetDistractedMode2(kTallowin);
        // After the search, Tallowin resumes work only if timer 20 is not running. The 1 s start
        // of timer 15 also switches ContextQuery to its range and sight test for that time.
        if (s.flags & LF_SEARCH_OVER) {
            if (!TimerRunning(timers, 20)) {
                TimerStart(timers, 21);
                Game->GruntStepToWaypoint(kTallowin, 278);
                TimerStartFor(timers, 15, 1.0f);
            }
        } else {
            TimerStart(timers, 2);
            TimerStart(timers, 21);
            Game->GruntStepToWaypoint(kTallowin, 278);
        }
    } else if (unit == kFerret) {
        if (waypoint == 103 || waypoint == 104) {
            Game->UnitResumeWaypoints(kFerret);
        } else if (waypoint == 105) {
            if (!(s.flags & LF_FERRET_SPOKE)) {
                SayLine(kFerret, 808);
                Game->UnitSetAIState(kFerret, 2);
                Game->UnitSetTarget(kFerret, kPlayer);
                Game->UnitSetTarget(kTallowin, kFerret);
                s.flags |= LF_FERRET_SPOKE;
            } else {
                Game->UnitSetAIState(kFerret, 0);
            }
        } else if (waypoint == 122) {
            Game->UnitSetAIState(kFerret, 2);
            Game->UnitRequestAction(kFerret, 205);
            TimerStart(timers, 17);
        } else if (waypoint == 123) {
            Game->UnitSetAIState(kFerret, 2);
            TimerStartFor(timers, 9, 0.0f);
        }
    } else if (unit == 258 || unit == 259) {
        // 258 walks waypoints 100-102 and home to 132, 259 124-126 and home to 127.
        const int32_t base = unit == 258 ? 100 : 124;
        const int32_t home = unit == 258 ? 132 : 127;
        const int32_t timer = unit == 258 ? 7 : 8;
        // For unit 259 the base is 124: it passes 124 and 125, stops at 126 to face the player,
        // and at 127 starts timer 8 with no delay.
        if (waypoint == base || waypoint == base + 1) {
            Game->UnitResumeWaypoints(unit);
        } else if (waypoint == base + 2) {
            Game->UnitSetAIState(unit, 2);
            Game->UnitSetTarget(unit, kPlayer);
        } else if (waypoint == home) {
            Game->UnitSetAIState(unit, 2);
            TimerStartFor(timers, timer, 0.0f);
        }
    } else if ((unit == 265 && waypoint == 163) || (unit == 266 && waypoint == 171)) {
        // Arrivals count only while the pair is returning. Each unit has its own bit, so one
        // arrival does not stand for both.
        if (s.flags2 & LF2_PAIR_RETURNING) {
            s.flags2 |= unit == 265 ? LF2_265_ARRIVED : LF2_266_ARRIVED;
            Game->UnitSetAIState(unit, 2);
            Game->UnitSetRotationFromWaypoint(unit, waypoint);
        }
    } else if (unit == kTruck && waypoint == 196) {
        Game->VehicleSetThrottle(kTruck, 25.0f);
    } else if (unit == kTruck && waypoint == 202) {
        StopTruck();
    }
    // Outside the chain above, so it applies to whichever unit reaches these two waypoints.
    if (waypoint == 136 || waypoint == 146) Game->UnitSetAIState(unit, 0);
}

// Passengers scatter according to LF2_DRIVER_SAW: if the driver saw the player they target him,
// otherwise each walks to its own waypoint. The driver is not in the table and is handled at the
// end.
void VehicleLeft(int32_t unit, int32_t vehicle) {
    const LevelState& s = levelState;
    if (vehicle != kTruck) return;
    const bool seen = (s.flags2 & LF2_DRIVER_SAW) != 0;
    const struct {
        int32_t unit;
        int32_t waypoint;
    } passengers[] = {{272, 204}, {273, 210}, {274, 274}, {471, 212}};
    for (const auto& passenger : passengers) {
        if (passenger.unit != unit) continue;
        Game->UnitStartDistracted(unit, 25);
        if (seen) {
            Game->UnitSetDistractedMode3(unit);
            Game->UnitTarget(unit, kPlayer);
        } else {
            Game->UnitSetWaypoint(unit, passenger.waypoint);
            Game->UnitSetAIState(unit, 0);
        }
    }
    if (unit == kDriver) {
        Game->UnitStartDistracted(kDriver, 1);
        if (seen) Game->UnitAttackFor(kDriver, kPlayer, 21);
    }
}

void DriverSeesTarget(int32_t unit) {
    LevelState& s = levelState;
    // A truck that has already stopped makes a sighting by the driver count for nothing, so the
    // stop and the alarm are not started again.
    if (unit != kDriver || (s.flags2 & LF2_TRUCK_STOPPED)) return;
    Game->UnitStartDistracted(kDriver, 200);
    StopTruck();
    Game->DetectionMonitorSetAttackTime(Game->GetGameTime());
    Game->DetectionMonitorEnable(1);
    // The driver's line is dropped if another blocking line is running; the stop, the monitor and
    // LF2_DRIVER_SAW do not depend on it.
    if (!BlockingLineRuns()) SayLine(kDriver, 816);
    s.flags2 |= LF2_DRIVER_SAW;
}

int32_t SightingAnswer(int32_t seen, int32_t seer) {
    const LevelState& s = levelState;
    if (seen != kPlayer) return 0;
    // Comes before the answers, so a sighting after the cut raises the alarm even in an allowed
    // area. A seer of -1 does not raise it.
    if (seer != -1 && (s.flags & LF_FENCE_CUT) && !(s.flags & LF_FENCE_ALARM)) RaiseFenceAlarm();
    // A forbidden area outranks pushing: a player who does both gets 10, not 8.
    if (!levelState.areaLegal) return 10;
    return levelState.pushing ? 8 : 0;
}

int32_t PickUpAnswer(int32_t item) {
    if (item == kWireCutters) {
        float distance = 1.0e30f;
        // The cutters stay out of reach while object 416 is less than 80 from waypoint 247: 79
        // refuses them, 80 goes on to the pushing test. An unfilled distance does not block them.
        Game->UnitDistanceToWaypoint(416, 247, &distance);
        if (distance < 80.0f) return 0;
    }
    return levelState.pushing ? 0 : 1;
}

void UnitSpawned(int32_t unit) {
    if (unit == 321) {
        Game->UnitAttack(321, kPlayer);
        Game->UnitSetScriptValueA(321, 1);
    }
    // Unit 321 goes through both parts, the attack and the shared setup; 267 and 268 get the
    // shared setup alone.
    if (unit != 321 && unit != 267 && unit != 268) return;
    Game->HLOSetFlag8Value(unit, 1);
    Game->UnitStartDistracted(unit, 45);
    Game->UnitSetDistractedMode3(unit);
}

void SearcherHurt(int32_t unit) {
    LevelState& s = levelState;
    if (unit != kFerret && unit != 258 && unit != 259) return;
    // Hurting a searcher matters only during the search and only until LF2_SEARCH_ENDED_EARLY is
    // set, so a second injury does not end it again. That bit also makes EvSightingSecond answer
    // 12 for the player.
    if (!(s.flags & LF_SEARCH_RUNS) || (s.flags2 & LF2_SEARCH_ENDED_EARLY)) return;
    Game->UnitStopSpeech(unit);
    float position[3];
    Game->HLOGetPosition(position, unit);
    Game->UnitMakeNoiseAt(unit, 760, 800.0f, 2, position[0], position[1], position[2]);
    EndSearchEarly();
    s.flags2 |= LF2_SEARCH_ENDED_EARLY;
}

void Surrendered(int32_t unit) {
    const LevelState& s = levelState;
    // A mission that already has an end state, or the workshop's discovery, keeps surrender from
    // failing it a second time.
    if (unit != kPlayer || Game->MissionGetEndState() != 0 || (s.flags & LF_DISCOVERED)) return;
    // A push in progress is stopped before the mission fails; -1 means there is none.
    if (s.pushedObject != -1) Game->GruntStopPushing(kPlayer, s.pushedObject);
    MissionFail(banks.standard.music);
}

// After a restore: the patrol's conversation and the blocking line from their starts, the watch's
// combat mode from the search's trigger.
void LevelRestored() {
    LevelState& s = levelState;
    if (s.patrolTalking) {
        PlayPatrolConversation(s.patrolUnit, false);
    } else {
        s.patrolTalking = 0;
    }
    // The saved block has no field for the combat mode, so it is derived again from the search
    // flag.
    SetWatchCombat((s.flags & LF_SEARCH_TRIGGERED) ? 1 : 0);
    if (s.speakerUnit != -1) {
        SayLine(s.speakerUnit, s.speakerLine);
    } else {
        ClearLine();
    }
}

}  // namespace

// Returns 1 for codes the level knows and 0 for the rest. Queries hand their result back by
// writing into the answer slot of args.
int LevelOnEvent(int code, int* args) {
    LevelState& s = levelState;
    switch (code) {
    case EvMissionStart::code: InitialiseMission(); return 1;
    case EvUnitKilled::code: UnitKilled(args[EvUnitKilled::unit]); return 1;
    case EvItemPickedUp::code:
        if (args[EvItemPickedUp::unit] == kPlayer && args[EvItemPickedUp::item] == kWireCutters) {
            Complete(OBJ_A);
            Show(OBJ_C);
            s.flags |= LF_CUTTERS_PICKED;
        }
        return 1;
    case EvWaypointReached::code:
        WaypointReached(args[EvWaypointReached::unit], args[EvWaypointReached::waypoint]);
        return 1;
    case EvUnitArrived::code: {
        const int32_t unit = args[EvUnitArrived::unit];
        if (unit == 261 || unit == 262 || unit == 265 || unit == 266) Game->UnitEndDistracted(unit);
        return 1;
    }
    // Known events that need no action here still return 1, unlike unknown codes.
    case EvSpawnZoneEntered::code:
    case EvVehicleBoarded::code:
    case EvSearchOver::code:
    case EvIdCheckJudged::code:
    case EvIdleAtPost::code:
    case EvUnitRetired::code: return 1;
    case EvCompleteLevel::code: MissionSucceed(banks.standard.music); return 1;
    case EvMovieEnded::code:
        s.sg_gameOrMovieStatus = 2;
        Game->SoundPlayMusic(banks.standard.music, 24, 1);
        // After the discovery cut-scene the mission is failed here, once the film has ended.
        if (s.cutScene == 2) {
            MissionFail(banks.standard.music);
            Game->HudShowMessage(0xB44879F2u);
        }
        return 1;
    case EvContextActionUsed::code: ContextAction(args[EvContextActionUsed::unit]); return 1;
    case EvVehicleLeft::code: VehicleLeft(args[EvVehicleLeft::unit], args[EvVehicleLeft::vehicle]); return 1;
    case EvSpeechEnded::code: SpeechEnded(args[EvSpeechEnded::unit]); return 1;
    case EvSighting::code:
        args[EvSighting::answer] = SightingAnswer(args[EvSighting::seen], args[EvSighting::seer]);
        return 1;
    case EvSightingSecond::code:
        args[EvSightingSecond::answer] =
            (args[EvSightingSecond::seen] == kPlayer && (s.flags2 & LF2_SEARCH_ENDED_EARLY)) ? 12 : 0;
        return 1;
    case EvContextActionQuery::code:
        if (args[EvContextActionQuery::unit] != kPlayer) return 1;
        args[EvContextActionQuery::answer] = 0;
        args[EvContextActionQuery::answer] = ContextQuery();
        return 1;
    case EvDropQuery::code: args[EvDropQuery::answer] = 1; return 1;
    case EvPickUpQuery::code: args[EvPickUpQuery::answer] = PickUpAnswer(args[EvPickUpQuery::item]); return 1;
    case EvSpeechQueueEnded::code:
        // The end of the patrol's conversation is what raises the fence alarm. LevelRestored
        // restarts a conversation that was saved midway, so the alarm still follows after a load.
        if (s.patrolTalking) {
            s.patrolUnit = -1;
            RaiseFenceAlarm();
        }
        s.patrolTalking = 0;
        return 1;
    case EvAlarmNoise::code:
        // The driver is left out so that the distraction begun in DriverSeesTarget is not ended by
        // the noise.
        if (args[EvAlarmNoise::unit] != kDriver) Game->UnitEndDistracted(args[EvAlarmNoise::unit]);
        return 1;
    case EvSurrenderQuery::code: args[EvSurrenderQuery::answer] = 1; return 1;
    case EvUnitSurrendered::code: Surrendered(args[EvUnitSurrendered::unit]); return 1;
    case EvAlarmTimeoutQuery::code: args[EvAlarmTimeoutQuery::answer] = s.hidingRegion; return 1;
    case EvPlayerFirstSeen::code: DriverSeesTarget(args[EvPlayerFirstSeen::unit]); return 1;
    case EvTimedActionCancelled::code:
        // A cancelled cut makes the same closing request as a finished one, then clears the flag,
        // so the next use starts a full 5 s again. The old fencePoint can stay, as that start
        // overwrites it.
        if (s.flags & LF_CUTTING) {
            Game->UnitRequestAction(kPlayer, 113);
            s.flags &= ~LF_CUTTING;
        }
        return 1;
    case EvDisguiseQuery::code: args[EvDisguiseQuery::answer] = s.areaLegal; return 1;
    case EvUnitSpawned::code: UnitSpawned(args[EvUnitSpawned::unit]); return 1;
    case EvBigObjectTaken::code:
        s.pushedObject = args[EvBigObjectTaken::object];
        s.pushing = 1;
        return 1;
    case EvBigObjectReleased::code:
        // The posts are recomputed while pushing and pushedObject still describe the push; both
        // are reset afterwards.
        RecomputePostsCovered();
        s.pushedObject = -1;
        s.pushing = 0;
        return 1;
    case EvUnitHurt::code: SearcherHurt(args[EvUnitHurt::unit]); return 1;
    case EvLevelRestored::code: LevelRestored(); return 1;
    default: return 0;
    }
}
