// Level21: the mission start, the cut-scene ends and the game's events.
#include "levels/Level21/Level21.h"

namespace {

// Turns the game's events into changes of levelState, which the per-frame checks then read, and
// applies what follows from each cut-scene. LevelOnEvent picks the handler by event code and
// answers queries by writing into args. MissionStart has to run before objectives are completed or
// shown, because it fetches their keys from the rows of this type. Some events depend on an
// earlier one: ContextAction uses the trap site stored by the last ActionQuery, and VehicleLeft
// reads the vehicle that VehicleBoarded recorded.
struct ObjectiveRow {
    uint32_t textId;
    int32_t secondRegion;
    uint32_t noteId;
    bool byUnit;   // MissionSetObjectiveUnit, else MissionSetObjectiveValue
    int32_t value;
};
// The rows stand in the order of ObjectiveIndex. Row i supplies objectiveKeys[i], so moving a row
// changes which objective the OBJ_ names complete.
const ObjectiveRow kObjectives[OBJ_COUNT] = {
    {0x969DA598u, 23, 0x8734AD84u, false, 182},
    {0x969DA52Eu, 23, 0xE94DB9DCu, true, kUniform},
    {0x969DA5F5u, 21, 0x5D1C5E4Cu, false, 181},
    {0x969DA575u, 20, 0x5E7133F0u, false, 183},
};

void MissionStart() {
    LevelState& s = levelState;
    for (int32_t i = 0; i < kTimerCount; ++i) {
        s.timerOn[i] = 0;
        s.timerLeft[i] = 0.0f;
    }
    // Starts the timer clock from now, so that time before the mission start is not taken off a
    // timer.
    s.lastTickMs = Game->GetGameTime();
    Game->MissionSetMapView(16, 0, 0.0f);
    for (int32_t i = 0; i < OBJ_COUNT; ++i) {
        const ObjectiveRow& row = kObjectives[i];
        // The keys are kept as bytes, so a key has to lie within 0 to 255 to survive the cast.
        objectiveKeys[i] = static_cast<uint8_t>(Game->MissionAddObjective(row.textId, 16, row.secondRegion, -1, 0, 0.0f));
        Game->MissionAddObjectiveNote(objectiveKeys[i], row.noteId);
        if (row.byUnit) {
            Game->MissionSetObjectiveUnit(objectiveKeys[i], row.value);
        } else {
            Game->MissionSetObjectiveValue(objectiveKeys[i], row.value);
        }
    }
    // Only the first objective is shown at the start. The second appears on the first boarding,
    // the third with the uniform and the fourth at the courtyard.
    Game->MissionShowObjective(Objective(OBJ_1), 0);
    Game->UnitSetCanMove(kRider, 0);
    Game->VehicleSetValue(kBike, 0.4f);
    Game->WeaponSetValueB(36, 0, 0);
    Game->HLOSetDamageable(36, 0);
    Game->HLOSetDamageable(37, 0);
}

void UnitKilled(int32_t unit) {
    LevelState& s = levelState;
    // Done before the switch, so that mgGunner does not go on naming a dead unit.
    if (unit == s.mgGunner) s.mgGunner = -1;
    switch (unit) {
    case kPlayer:
        // A death after the mission has been decided must not turn the result into a failure.
        if (Game->MissionGetEndState() == 0) {
            MuteVehicles();
            MissionFail(banks.music);
        }
        break;
    case kGuard: Game->UnitStopSpeech(kGuard); break;
    // If 39 had already boarded, VehicleBoarded has released unit 40 and nothing is left to do.
    case 39:
        // Tank A goes without its gunner.
        if (!(s.progressA & PA_GUNNER_ABOARD)) Game->UnitEndDistracted(40);
        break;
    case 57:
        Game->UnitSetAIState(s.tankId, 2);
        Game->VehicleSetValue(s.tankId, 0.0f);
        break;
    case 60:
        // The second crew member takes over the machine gun.
        if (Game->UnitIsDead(61) == 0 && s.mgGunner != 61) {
            // 61 takes the same route as 60: at waypoint 133 WaypointReached makes it board 59,
            // and VehicleBoarded then ends its distraction and records it as gunner.
            Game->UnitStartDistracted(61, 90);
            Game->UnitSetDistractedMode3(61);
            Game->UnitSetWaypoint(61, 133);
            Game->UnitResumeWaypoints(61);
        }
        break;
    default: break;
    }
}

void ItemPickedUp(int32_t unit, int32_t item) {
    if (unit != kPlayer) return;
    if (item == kTrapItem) {
        Game->HudShowHint(0xE8991403u);
        levelState.progressA |= PA_ITEM3;
    } else if (item == kUniform) {
        Game->MissionCompleteObjective(Objective(OBJ_2));
        Game->MissionShowObjective(Objective(OBJ_3), 1);
    }
}

void VehicleDestroyed(int32_t vehicle) {
    // Comes first and for every destroyed vehicle, so that the catch-up pass does not move a
    // wreck. An id that was not tracked is ignored.
    UntrackVehicle(vehicle);
    // On foot playerVehicle is -1, so losing a vehicle the player has already left does not fail
    // the mission.
    if (vehicle == levelState.playerVehicle) MissionFail(banks.music);
}

void WaypointReached(int32_t unit, int32_t waypoint) {
    LevelState& s = levelState;
    if (unit == kBike && waypoint == 14) {
        // The bike has got through to waypoint 14. Timer 0 (3.0) leaves the message up for a
        // moment before StopAndFail; the test keeps a second arrival from restarting it.
        if (!TimerRunning(Timers(), 0)) {
            Game->HudShowMessage(0x20415DEDu);
            StartTimer(0);
        }
    } else if (unit == kBike && waypoint == 8) {
        Game->VehicleSetValue(kBike, 0.4f);
    } else if (unit == kBike && waypoint == 6) {
        s.progressA |= PA_TRAP_HINT_DONE;
    } else if (unit == 39 && waypoint == 62) {
        Game->GruntBoardVehicleSeat(39, 38, 1);
    } else if ((unit == 60 || unit == 61) && waypoint == 133) {
        Game->GruntBoardVehicle(unit, 59);
    } else if (unit == 66 && waypoint == 163) {
        // From here the player has 2.0 on timer 6 to be in region 24 or 29, or the mission fails.
        s.progressB |= PB_TRUCK_PLACED;
        Game->VehicleSetValue(66, 0.0f);
        StartTimer(6);
    } else if (unit == kGuard && waypoint == 192) {
        if (s.progressA & PA_GUARD_SENT) Game->UnitSetTarget(kGuard, kPlayer);
    }
}

void VehicleBoarded(int32_t unit, int32_t vehicle) {
    LevelState& s = levelState;
    if (unit == kPlayer) {
        if (!(s.progressA & PA_FIRST_BOARDING)) {
            Game->MissionCompleteObjective(Objective(OBJ_1));
            Game->MissionShowObjective(Objective(OBJ_2), 1);
            Game->HudShowMessageFormatted(0x77C9CAB2u, 1, Game->LocaleGetCodeString(19), Game->LocaleGetCodeString(24));
            Game->HudShowMessageFormatted(0x77C9CADFu, 1, Game->LocaleGetCodeString(21), Game->LocaleGetCodeString(22));
            s.progressA |= PA_FIRST_BOARDING;
        }
        // Boarding inside region 5 exempts the player from the trap at once, as he would otherwise
        // be hit where he stands. Elsewhere the exemption is decided when timer 3 ends.
        if (Game->UnitInRegion(vehicle, 5) == 1) {
            s.progressA |= PA_SAFE_IN_TRAP;
        } else {
            StartTimer(3);
        }
        s.playerVehicle = vehicle;
    } else if (unit == 39 && vehicle == 38) {
        Game->UnitEndDistracted(40);
        Game->UnitEndDistracted(39);
        s.progressA |= PA_GUNNER_ABOARD;
    } else if ((unit == 60 || unit == 61) && vehicle == 59) {
        Game->UnitEndDistracted(unit);
        s.mgGunner = unit;
    }
}

void VehicleLeft(int32_t unit) {
    LevelState& s = levelState;
    if (unit == kPlayer) {
        // Copied before playerVehicle is cleared. Leaving the bike gives lastVehicle 4 and
        // playerVehicle -1, and the truck check in Triggers needs the 4.
        s.lastVehicle = s.playerVehicle;
        s.playerVehicle = -1;
        // The grace timer belongs to the vehicle just left, so it stops with the ride.
        s.timerOn[3] = 0;
    } else if (unit == kRider) {
        // A rider who comes off the bike without hitting the trap dies as well; after a hit
        // TrapChecks has already killed him.
        if (!(s.progressA & PA_TRAP_HIT)) Game->UnitKill(kRider);
    } else if (unit == 67) {
        Game->UnitEndDistracted(67);
    }
}

void LineEnded(int32_t unit, int32_t stopped) {
    LevelState& s = levelState;
    if (unit != kGuard) return;
    if (stopped == 0 && (s.guardLine == 9 || s.guardLine == 10)) Game->UnitClearTarget(kGuard);
    // Cleared for every line of the guard that ends, so that Triggers does not stop speech that is
    // already over.
    s.guardLine = -1;
}

// The context-action query: the trap can be laid at site A (region 1) or B (region 2) while the
// player holds item 3 and has not laid it.
int32_t ActionQuery() {
    LevelState& s = levelState;
    // Cleared on every query, so that ContextAction cannot use a site the player has since walked
    // away from. Both sites give the same answer, 19, and trapSite tells them apart.
    s.trapSite = 0;
    int32_t answer = 0;
    if (Game->GruntIsHolding(kPlayer, kTrapItem) == 1 && !(s.progressA & PA_TRAP_LAID)) {
        if (Game->PlayerInRegion(1) == 1) {
            answer = 19;
            s.trapSite = 1;
        } else if (Game->PlayerInRegion(2) == 1) {
            answer = 19;
            s.trapSite = 2;
        }
    }
    return answer;
}

void ContextAction() {
    LevelState& s = levelState;
    if (s.trapSite != 1 && s.trapSite != 2) return;
    Game->GruntRemoveItemById(kPlayer, kTrapItem);
    // Set before the scene starts, so that further queries no longer offer the trap.
    s.progressA |= PA_TRAP_LAID;
    if (s.trapSite == 1) {
        PlayCutScene("Level21_SetTrapA", 3);
    } else {
        PlayCutScene("Level21_SetTrapB", 4);
    }
}

}  // namespace

// Reached from the movie-ended event, or straight from the caller when the scene could not start,
// so no case may rely on the scene having been shown.
void CutSceneEnded(int32_t number) {
    LevelState& s = levelState;
    Game->TimeSince(&s.lastTickMs);  // the cut-scene's time does not count against the timers
    // Back to 2 before the cases run; until then LevelUpdate skips its checks and timers.
    s.sg_gameOrMovieStatus = 2;
    Game->SoundPlayMusic(banks.music, 24, 1);
    switch (number) {
    case 2:
        Game->HLODeactivate(69);
        Game->HLODeactivate(70);
        break;
    case 3:
    case 4:
        // Scene 3 (site A) puts the player at waypoint 13, scene 4 (site B) at 12.
        Game->UnitPlaceAtWaypointAndForget(kPlayer, number == 3 ? 13 : 12);
        SetTrap();
        Game->UnitRequestAction(kPlayer, 0);
        break;
    case 6:
        Game->HLODeactivate(80);
        Game->HLODeactivate(81);
        Game->VehiclePlaceAtWaypoint(kBike, 185, 0);
        // Unit 23 is held from here: script value 1 is set below, and the animation-finished event
        // sets it back to 0 once the unit's movement state reads 281.
        Game->GruntSetMovementState(23, 280);
        Game->UnitStartDistracted(23, 200);
        Game->UnitSetScriptValueB(23, 1);
        Game->UnitClearThreats(23);
        Game->UnitSetAIState(23, 2);
        StartTimer(2);
        StartTimer(5);
        TrackVehicle(27);
        TrackVehicle(26);
        // Only objective 3 is closed here, unlike in CourtyardEntry: this path needs the uniform,
        // and picking it up has completed objective 2.
        Game->MissionCompleteObjective(Objective(OBJ_3));
        Game->MissionShowObjective(Objective(OBJ_4), 1);
        Game->UnitStartDistracted(88, 200);
        break;
    case 7:
        MuteVehicles();
        Game->ScreenFadeOut(0.0f, 0, 0, 0);
        Succeed();
        break;
    default: break;
    }
}

int LevelOnEvent(int code, int* args) {
    LevelState& s = levelState;
    switch (code) {
    case EvMissionStart::code: MissionStart(); return 1;
    case EvUnitKilled::code: UnitKilled(args[EvUnitKilled::unit]); return 1;
    case EvItemPickedUp::code: ItemPickedUp(args[EvItemPickedUp::unit], args[EvItemPickedUp::item]); return 1;
    case EvVehicleDestroyed::code: VehicleDestroyed(args[EvVehicleDestroyed::vehicle]); return 1;
    case EvWaypointReached::code:
        WaypointReached(args[EvWaypointReached::unit], args[EvWaypointReached::waypoint]);
        return 1;
    // These codes are accepted without any action; returning 1 keeps them apart from unknown
    // codes, which return 0.
    case 12:
    case 18:
    case 52:
    case 53:
    case 54:
    case 55:
    case 64:
    case 66: return 1;
    case EvCompleteLevel::code: Succeed(); return 1;
    case EvMovieEnded::code: CutSceneEnded(s.movie); return 1;
    case EvContextActionUsed::code:
        if (args[EvContextActionUsed::unit] == kPlayer) ContextAction();
        return 1;
    case EvVehicleBoarded::code: VehicleBoarded(args[EvVehicleBoarded::unit], args[EvVehicleBoarded::vehicle]); return 1;
    case EvVehicleLeft::code: VehicleLeft(args[EvVehicleLeft::unit]); return 1;
    case EvSpeechEnded::code: LineEnded(args[EvSpeechEnded::unit], args[EvSpeechEnded::ended]); return 1;
    case EvSighting::code:
        // Answers 10 only when the player is the one seen and either the disguise argument is 1 or
        // his cover is blown. With a disguise argument of 0 and his cover intact, the answer is 0.
        args[EvSighting::answer] =
            args[EvSighting::seen] == kPlayer && (args[EvSighting::disguise] == 1 || (s.progressA & PA_COVER_BLOWN)) ? 10 : 0;
        return 1;
    case EvSightingSecond::code: args[EvSightingSecond::answer] = (s.progressB & PB_ALARM) ? 1 : 0; return 1;
    case EvContextActionQuery::code:
        // For other units the answer is left as the game passed it in.
        if (args[EvContextActionQuery::unit] == kPlayer) args[EvContextActionQuery::answer] = ActionQuery();
        return 1;
    case EvDropQuery::code: args[EvDropQuery::answer] = 1; return 1;
    case EvPickUpQuery::code: args[EvPickUpQuery::answer] = 1; return 1;
    case EvSurrenderQuery::code: args[EvSurrenderQuery::answer] = 1; return 1;
    case EvUnitSurrendered::code:
        if (args[EvUnitSurrendered::unit] == kPlayer && Game->MissionGetEndState() == 0) MissionFail(banks.music);
        return 1;
    case EvAnimationFinished::code: {
        const int32_t unit = args[EvAnimationFinished::unit];
        // Unit 23, held after the courtyard, gets its perception back and turns on the player.
        if (Game->UnitGetMovementState(unit) == 281) {
            Game->UnitSetScriptValueB(unit, 0);
            Game->UnitTarget(unit, kPlayer);
        }
        return 1;
    }
    // Hands the retired unit the current stage (0 to 2), the same numbers under which
    // FirstFrameInit registers the spawn points.
    case EvUnitRetired::code: Game->SpawnPointSetUnitValue(args[EvUnitRetired::unit], s.spawnStage); return 1;
    case EvUnitHurt::code:
        if (args[EvUnitHurt::unit] == kGuard) Game->UnitStopSpeech(kGuard);
        return 1;
    case EvLevelRestored::code:
        // Object 6 is activated by SetTrap, which does not run again on a restore, so the saved
        // bit decides whether to bring it back.
        if (s.progressA & PA_TRAP_LAID) Game->HLOActivate(6);
        return 1;
    default: return 0;
    }
}
