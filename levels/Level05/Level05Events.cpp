// Level05: the event handler, the context actions and what follows each cut-scene.
#include "levels/Level05/Level05.h"


#include "levels/frame/LevelUtility.h"

namespace {

// Answers the game's events: it updates the flags in levelState that the per-frame checks read,
// gives units their next orders and writes answers to queries back into the argument block.
// LevelOnEvent is the entry and passes the larger cases to the functions before it. A context
// action takes several events: the query records a choice in contextKind, its use starts the
// action, and a further use completes it or a cancellation drops it. When a movie ends, the status
// word returns to 2 and CutSceneEnded continues by the movie's name. The mission-start handler
// clears the same run of words as the level's reset, so those fields must stay adjacent.
void InitialiseMission() {
    LevelState& s = levelState;
    s.timer0Running = 0;
    s.timer0Remaining = 0.0f;
    for (int32_t* w = &s.timer0Fired; w <= &s.beenInRegion16; ++w) *w = 0;
    s.timerClock = Game->GetGameTime();
    s.cleared96 = 0;
    s.inHalfTrack = 0;
    s.cleared116 = 0;
    Game->GruntSetMovementState(kPlayer, 329);
    Game->GruntSetMovementState(kPlayer, 18);
}

// Sends the unit to the waypoint's coordinates, not to its number. UnitArrived later assigns the
// number itself for the posts it lists.
void MoveToWaypoint(int32_t unit, int32_t waypoint) {
    float position[3];
    Game->WaypointGetPosition(position, waypoint);
    Game->UnitMoveTo(unit, position[0], position[1], position[2]);
}

// ---- Context actions (events 42, 21, 64) ------------------------------------------------------

// Event 42 for the player: the first action that applies, with its answer (0 for none).
int32_t ContextQuery() {
    LevelState& s = levelState;
    // Cleared first, so that a query with no match also cancels an earlier choice and a following
    // use does nothing.
    contextKind = CK_NONE;
    if (!s.action194Done && Game->UnitInRegion(kPlayer, 1) && Game->UnitCanTakeAction(kPlayer, 194) == 1) {
        contextKind = CK_ACTION_194;
        return 5;
    }
    if (!s.codebookBurnt && Game->GruntHasItem(kPlayer, kCodebookItem) && Game->UnitInRegion(kPlayer, 10)) {
        contextKind = CK_BURN_CODEBOOK;
        return 19;
    }
    const int32_t state = Game->UnitGetMovementState(kPlayer);
    // Within region 8 this branch returns whatever it finds, so disabling vehicle 131 is not
    // considered there. Without the tool in hand the answer stays 0, but the hint may still be
    // shown once.
    if (!s.halfTrackRepaired && state != 201 && Game->UnitInRegion(kPlayer, 8)) {
        int32_t answer = 0;
        if (Game->GruntIsHolding(kPlayer, kTool)) {
            contextKind = CK_REPAIR;
            answer = 35;
        }
        if (!(s.flagsG & FG_TOOL_PICKED) && !s.toolHintShown && state != 202) {
            Game->HudShowHint(0x64AB986Fu);
            s.toolHintShown = 1;
        }
        return answer;
    }
    if (!(s.flagsG & FG_VEHICLE131_DISABLED) && Game->GruntIsHolding(kPlayer, kTool) && Game->PlayerInRegion(21) != 0) {
        contextKind = CK_DISABLE_131;
        return 35;
    }
    return 0;
}

// Used twice for one repair. The first call starts the timed action; a later call completes it,
// and until the action is done such calls return without effect.
void Repair() {
    LevelState& s = levelState;
    if (s.repairInProgress) {
        if (Game->PlayerTimedActionDone() != 1) return;
        Game->UnitRequestAction(kPlayer, 237);
        // Undoes the toggle to 0 that EndBriefing applied to the half-track.
        Game->UnitToggle(kHalfTrack, 1);
        s.repairInProgress = 0;
        s.halfTrackRepaired = 1;
    } else if (Game->UnitRequestAction(kPlayer, 235) == 1) {
        Game->GruntStepToWaypoint(kPlayer, 103);
        // Reached only when the game granted action 235. After a refusal repairInProgress stays 0,
        // so the next use simply tries again.
        Game->PlayerStartTimedAction(kPlayer, 10, toolBank, 1829, 236, 249, 5000.0f);
        s.repairInProgress = 1;
    }
}

// Follows the same two-call course as Repair, with its progress kept in a flag bit instead of a
// word.
void DisableVehicle131() {
    LevelState& s = levelState;
    if (s.flagsG & FG_DISABLING_131) {
        if (Game->PlayerTimedActionDone() != 1) return;
        Game->UnitRequestAction(kPlayer, 113);
        Game->UnitSetFlagH(kSecondVehicle, 0);
        // Drops the progress bit and sets the finished one together. From then on ContextQuery
        // stops offering the action, and the soldiers at waypoints 74 and 75 no longer board.
        s.flagsG = (s.flagsG & ~FG_DISABLING_131) | FG_VEHICLE131_DISABLED;
    } else if (Game->UnitRequestAction(kPlayer, 111) == 1) {
        Game->GruntStepToWaypoint(kPlayer, 119);
        Game->PlayerStartTimedAction(kPlayer, 10, toolBank, 1829, 112, 122, 5000.0f);
        s.flagsG |= FG_DISABLING_131;
    }
}

void BurnCodebook() {
    LevelState& s = levelState;
    const int32_t kGoons[] = {144, 145, 143};
    // Removed before the cut-scene, so none of them can walk into region 19 and fail the mission.
    for (const int32_t unit : kGoons) Game->HLODeactivate(unit);
    // Item 24 is held only for the cut-scene; CutSceneEnded takes it away and selects the codebook
    // item again.
    Game->GruntGiveItem(kPlayer, 24);
    Game->GruntSelectItemByKey(kPlayer, 24);
    // Set before the cut-scene starts. From here on a surrender no longer fails the mission.
    s.codebookBurnt = 1;
    // Without its cut-scene the mission could never end: what follows it runs at once.
    if (!StartLevelCutScene("Burn_Codebook")) CutSceneEnded("Burn_Codebook");
}

void ContextActionUsed() {
    LevelState& s = levelState;
    switch (contextKind) {
    case CK_REPAIR: Repair(); break;
    case CK_DISABLE_131: DisableVehicle131(); break;
    case CK_ACTION_194:
        Game->GruntStepToWaypoint(kPlayer, 112);
        Game->UnitRequestAction(kPlayer, 194);
        s.action194Done = 1;
        break;
    case CK_BURN_CODEBOOK: BurnCodebook(); break;
    default: break;
    }
}

// Clears the progress mark without setting the finished one, so the next use starts the work from
// the beginning. The actions requested, 237 and 113, are the same ones that end a completed job.
void TimedActionCancelled() {
    LevelState& s = levelState;
    if (s.repairInProgress) {
        s.repairInProgress = 0;
        Game->UnitRequestAction(kPlayer, 237);
    } else if (s.flagsG & FG_DISABLING_131) {
        s.flagsG &= ~FG_DISABLING_131;
        Game->UnitRequestAction(kPlayer, 113);
    }
}

// ---- Other events -----------------------------------------------------------------------------

void UnitKilled(int32_t unit) {
    LevelState& s = levelState;
    switch (unit) {
    case kPlayer: PlayerDeathFailure(); break;
    case 62:
    case 64:
    case 65:
    case 66:
        ++s.guardDeaths;
        // Units 62, 64, 65 and 66 share one counter. The second death disarms the spawn point
        // once; a third still counts but changes nothing, because the flag is already set.
        if (s.guardDeaths >= 2 && !(s.flagsG & FG_TWO_GUARDS_DEAD)) {
            // Armed again at the next alarm frame, with four units.
            s.alarmSpawnArmed = 0;
            s.flagsG |= FG_TWO_GUARDS_DEAD;
        }
        break;
    case 126:
        // 126 and 127 work as a pair: when one dies, the survivor is sent to its own waypoint, 75
        // for 127 and 74 for 126.
        if (!Game->UnitIsDead(127)) {
            MoveToWaypoint(127, 75);
            Game->UnitSetDistractedMode3(127);
        }
        break;
    case 127:
        if (!Game->UnitIsDead(126)) {
            MoveToWaypoint(126, 74);
            Game->UnitSetDistractedMode3(126);
        }
        break;
    case kMechanic: s.flagsG &= ~FG_MECHANIC_WORKS; break;
    default: break;
    }
}

void WaypointReached(int32_t unit, int32_t waypoint) {
    LevelState& s = levelState;
    switch (waypoint) {
    case 7:
        // Waypoint 7 matters only while the alarm has sent the mechanic there and he is not
        // captured.
        if ((s.flagsG & FG_MECHANIC_SENT) && Game->GruntIsCaptured(kMechanic) == 0) {
            Game->UnitRequestAction(kMechanic, 0);
            Game->UnitTakePose(kMechanic);
            Game->UnitSetAIState(kMechanic, 2);
        }
        break;
    case 47:
    case 57: Game->GruntStepToWaypoint(unit, waypoint); break;
    case 56:
        Game->GruntStepToWaypoint(unit, waypoint);
        // One unit's arrival starts another: reaching 56 sends unit 90 to waypoint 47, and
        // reaching 62 sends unit 91 to 57.
        MoveToWaypoint(90, 47);
        break;
    case 62:
        Game->GruntStepToWaypoint(unit, waypoint);
        MoveToWaypoint(91, 57);
        break;
    case 74:
    case 75:
        if (!(s.flagsG & FG_VEHICLE131_DISABLED)) {
            // The soldier is chosen by the waypoint and not by the unit that arrived: 74 means
            // 126, 75 means 127.
            const int32_t soldier = waypoint == 74 ? 126 : 127;
            Game->UnitEndDistracted(soldier);
            Game->GruntBoardVehicle(soldier, kSecondVehicle);
        }
        break;
    case 106:
        if (unit != kMechanic) break;
        // The mechanic walks on to 107 if the half-track is already repaired or the player is
        // within 100.0 of waypoint 106; otherwise he stops and begins action 234.
        if (s.halfTrackRepaired || Game->UnitNearWaypoint(kPlayer, 106, 100.0f)) {
            Game->UnitSetWaypoint(kMechanic, 107);
        } else {
            Game->GruntStepToWaypoint(kMechanic, 106);
            Game->UnitRequestAction(kMechanic, 234);
            s.flagsG |= FG_MECHANIC_WORKS;
        }
        break;
    default: break;
    }
}

// Completes the moves made by coordinates: a listed unit that stops within 50.0 of its post is
// given that waypoint. A unit that stops farther away, or is not listed, is left alone.
void UnitArrived(int32_t unit) {
    const struct {
        int32_t unit;
        int32_t waypoint;
    } posts[] = {{91, 57}, {126, 74}, {127, 75}};
    for (const auto& post : posts) {
        if (post.unit == unit && Game->UnitNearWaypoint(unit, post.waypoint, 50.0f)) Game->UnitSetWaypoint(unit, post.waypoint);
    }
}

void VehicleBoarded(int32_t unit, int32_t vehicle) {
    LevelState& s = levelState;
    if (unit != kPlayer) return;
    if (vehicle == kHalfTrack) {
        // Recorded for an unrepaired half-track too, since SpottedInHalfTrack looks for exactly
        // that case.
        s.inHalfTrack = 1;
        if (s.halfTrackRepaired) {
            Game->ScriptNop500(kHalfTrack, 1);
            // The hint for a repaired half-track appears once, while the one for an unrepaired
            // half-track appears at each boarding.
            if (!(s.flagsG & FG_BOARD_HINT)) {
                Game->HudShowHint(0xF75FC9C6u);
                s.flagsG |= FG_BOARD_HINT;
            }
        } else {
            Game->HudShowHint(0x21ED8E9Fu);
        }
        if (s.halfTrackRepaired && Game->UnitGetMovementState(kMechanic) == 248) Game->UnitRequestAction(kMechanic, 0);
    } else if (vehicle == kSecondVehicle) {
        s.flagsG |= FG_IN_VEHICLE131;
    }
}

void VehicleLeft(int32_t unit, int32_t vehicle) {
    LevelState& s = levelState;
    if (unit != kPlayer) return;
    if (vehicle == kHalfTrack) {
        s.inHalfTrack = 0;
        Game->ScriptNop500(kHalfTrack, 0);
        if (s.flagsG & FG_SEEN_IN_HALFTRACK) Game->UnitRequestActionOrIdle(kPlayer, 1, 124);
    } else if (vehicle == kSecondVehicle) {
        s.flagsG &= ~FG_IN_VEHICLE131;
    }
}

// Gives 0 when someone other than the player is seen, 1 when the disguise argument is not 1, and
// 10 when it is. In that last case the mechanic also drops his waypoint and takes the player as
// his target.
int32_t SightingAnswer(int32_t seen, int32_t seer, int32_t disguise) {
    if (seen != kPlayer) return 0;
    if (disguise != 1) return 1;
    if (seer == kMechanic) {
        Game->UnitSetWaypoint(kMechanic, -1);
        Game->UnitSetAIState(kMechanic, 2);
        Game->UnitSetTarget(kMechanic, kPlayer);
    }
    return 10;
}

void AnimationFinished(int32_t unit) {
    // Other finished animations are ignored; movement state 208 is the cue for the train crash,
    // whichever unit reports it.
    if (Game->UnitGetMovementState(unit) != 208) return;
    Game->HLODeactivate(147);
    Game->HLOActivate(146);
    Game->HLOSetDamageable(kCommander, 1);
    // The commander leaves the tank before being deactivated, and damage is allowed again first.
    Game->GruntExitVehicle(kCommander);
    Game->HLODeactivate(kCommander);
    StartLevelCutScene("Train_Crash");
}

}  // namespace

// Names are compared without regard to case, and an unknown name does nothing. BurnCodebook also
// calls this directly when its cut-scene does not start, so the steps must not depend on a movie
// having played.
void CutSceneEnded(const char* name) {
    if (LevelTextEqualNoCase(name, "Level05_Briefing")) {
        EndBriefing();
    } else if (LevelTextEqualNoCase(name, "Train_Crash")) {
        const int32_t kKept[] = {73, 67, 69, 68, 66, 126, 127};
        // The distance is measured from where the player stands now, so this has to come before he
        // is moved to waypoint 144 at the end of the branch.
        for (const int32_t unit : kKept) KeepOrDeactivate(unit);
        PlaceVehicle(kTrain, 99);
        Game->UnitKill(kTrain);
        Game->VehiclePlaceAtWaypoint(kTank, 100, 0);
        Game->UnitKill(kTank);
        Game->HLOActivate(71);
        Game->HLOActivate(70);
        Game->UnitDisableDamage(71);
        Game->UnitDisableDamage(70);
        Game->UnitSetCanMove(70, 0);
        Game->HLOActivate(42);
        Game->UnitStartDistracted(70, 200);
        Game->VehicleSetDriving(42, 1);
        Game->UnitKill(82);
        Game->HLOSetFrozen(83, 0);
        Game->UnitPlaceAtWaypointAndForget(kPlayer, 144);
    } else if (LevelTextEqualNoCase(name, "Burn_Codebook")) {
        Game->ScreenFadeOut(0.0f, 1, 1, 1);
        Game->UnitPlaceAtWaypointAndForget(kPlayer, 148);
        Game->GruntRemoveItemById(kPlayer, 24);
        Game->GruntSelectItemByKey(kPlayer, kCodebookItem);
        Game->UnitPlaceAtWaypointAndForget(85, 145);
        Game->UnitPlaceAtWaypointAndForget(157, 147);
        Game->UnitPlaceAtWaypointAndForget(159, 146);
        Game->UnitFaceUnit(159, kPlayer, 0);
        Game->MissionSetNameId(0x0F7C6082u);
        MissionSucceed(banks.music);
    } else if (LevelTextEqualNoCase(name, "Level05_Goons_in_field")) {
        const struct {
            int32_t unit;
            int32_t place;
            int32_t waypoint;
        } goons[] = {{144, 116, 113}, {145, 118, 115}, {143, 117, 114}};
        // Each step is done for all three units before the next begins: activate, place, give the
        // waypoint, set the AI state. Unit 144, for example, is placed at 116 and then sent to
        // 113.
        for (const auto& g : goons) Game->HLOActivate(g.unit);
        for (const auto& g : goons) Game->UnitPlaceAtWaypointAndForget(g.unit, g.place);
        for (const auto& g : goons) Game->UnitSetWaypoint(g.unit, g.waypoint);
        for (const auto& g : goons) Game->UnitSetAIState(g.unit, 0);
        Game->UnitRequestAction(143, 0);
        Game->UnitStartDistracted(143, 99);
    }
}

// Returns 1 for the codes it knows, including those that need no action here, and 0 for the rest.
// Queries are answered by writing into args, so the slot has to be filled before returning.
int LevelOnEvent(int code, int* args) {
    LevelState& s = levelState;
    switch (code) {
    case EvMissionStart::code: InitialiseMission(); return 1;
    case EvUnitKilled::code: UnitKilled(args[EvUnitKilled::unit]); return 1;
    case EvItemPickedUp::code:
        if (args[EvItemPickedUp::item] == kTool) s.flagsG |= FG_TOOL_PICKED;
        return 1;
    case EvVehicleDestroyed::code:
        if (args[EvVehicleDestroyed::vehicle] == kHalfTrack && s.inHalfTrack) {
            // The player's death is then handled by the kill event, which fails the mission if it
            // is still running.
            Game->UnitKill(kPlayer);
        } else if (args[EvVehicleDestroyed::vehicle] == 42) {
            Game->UnitKill(70);
            Game->UnitKill(71);
        }
        return 1;
    case EvWaypointReached::code:
        WaypointReached(args[EvWaypointReached::unit], args[EvWaypointReached::waypoint]);
        return 1;
    case EvUnitArrived::code: UnitArrived(args[EvUnitArrived::unit]); return 1;
    case EvSpawnZoneEntered::code:
    case EvDoorChanged::code:
    case EvSpeechEnded::code:
    case EvSearchOver::code:
    case EvIdCheckJudged::code:
    case EvIdleAtPost::code:
    case EvUnitRetired::code:
    case EvUnitSpawned::code: return 1;
    case EvCompleteLevel::code: MissionSucceed(banks.music); return 1;
    case EvMovieEnded::code:
        // Restored before the follow-up runs, so a change the follow-up makes to the status word
        // is not overwritten. With no argument block, only this line takes effect.
        s.sg_gameOrMovieStatus = 2;
        if (args) CutSceneEnded(LevelMovieEndFromBlock(args)->name);
        return 1;
    case EvContextActionUsed::code:
        if (args[EvContextActionUsed::unit] == kPlayer) ContextActionUsed();
        return 1;
    case EvVehicleBoarded::code:
        VehicleBoarded(args[EvVehicleBoarded::unit], args[EvVehicleBoarded::vehicle]);
        return 1;
    case EvVehicleLeft::code: VehicleLeft(args[EvVehicleLeft::unit], args[EvVehicleLeft::vehicle]); return 1;
    case EvSighting::code:
        args[EvSighting::answer] =
            SightingAnswer(args[EvSighting::seen], args[EvSighting::seer], args[EvSighting::disguise]);
        return 1;
    case EvSightingSecond::code: {
        const int32_t seen = args[EvSightingSecond::seen];
        const bool drivenHalfTrack = seen == kHalfTrack && Game->VehicleGetDriver(kHalfTrack) == kPlayer;
        // Answers 1 in two cases: the half-track is seen while the player drives it, or the
        // commander sees the player himself.
        args[EvSightingSecond::answer] = (drivenHalfTrack || (args[EvSightingSecond::seer] == kCommander && seen == kPlayer)) ? 1 : 0;
        return 1;
    }
    case EvContextActionQuery::code:
        // Asked for another unit, the player's pending choice stands.
        if (args[EvContextActionQuery::unit] == kPlayer) {
            const int32_t answer = ContextQuery();
            // A result of 0 is not written, so the value already in the slot stands.
            if (answer != 0) args[EvContextActionQuery::answer] = answer;
        }
        return 1;
    case EvDropQuery::code: args[EvDropQuery::answer] = 1; return 1;
    case EvPickUpQuery::code: {
        const int32_t item = args[EvPickUpQuery::item];
        // Items 31 and 133 are refused; the others may be picked up.
        args[EvPickUpQuery::answer] = (item == 31 || item == 133) ? 0 : 1;
        return 1;
    }
    case EvAlarmNoise::code:
        if (!s.quietWord && s.objectiveADone && !s.tankMoving) s.quietWord = 1;
        return 1;
    case EvSurrenderQuery::code:
        args[EvSurrenderQuery::answer] = args[EvSurrenderQuery::unit] == kPlayer ? 1 : 0;
        return 1;
    case EvUnitSurrendered::code:
        // Surrender fails the mission only while it is still running and the codebook is not yet
        // burnt.
        if (Game->MissionGetEndState() == 0 && !s.codebookBurnt) MissionFail(banks.music);
        return 1;
    case EvAnimationFinished::code: AnimationFinished(args[EvAnimationFinished::unit]); return 1;
    case EvTimedActionCancelled::code: TimedActionCancelled(); return 1;
    case EvDisguiseQuery::code: args[EvDisguiseQuery::answer] = 0; return 1;
    default: return 0;
    }
}
