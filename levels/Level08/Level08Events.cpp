// Level08: the event handler, the depot officer and his telephone, the checkpoint and the supply
// truck, and the items.
#include "levels/Level08/Level08.h"

#include "levels/frame/LevelSpeech.h"

namespace {

// Turns the game's event codes into level state. LevelOnEvent reads what it needs from args,
// passes the longer cases to the helpers before it and writes query answers back into the same
// array. The helpers share the timers and levelState, whose named flags and bits let one event
// prepare the next. The officer's call shows this: a sighting makes him ask, waypoint 4 brings him
// to the telephone, movement states 243 and 244 swap objects 222 and 227, and an injury breaks it
// off. A restored mission skips the opening seatings.
void InitialiseMission() {
    levelState.timerClock = Game->GetGameTime();
    Game->GruntSetMovementState(kPlayer, 329);
    Game->GruntSetMovementState(kPlayer, 18);
    Game->SeatAdd(120);
    Game->SeatAdd(113);
    if (restoredFromSave) return;
    Game->SeatSitDown(120, 190, 1);
    Game->SeatSitDown(113, kSleeper, 1);
}

bool PlayerInAnyRegion(const int32_t* regions, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        if (Game->PlayerInRegion(regions[i])) return true;
    }
    return false;
}

// The last step of the sighting rules: unit 230's line, once, and the player counts as legal.
int32_t Legal(int32_t seer) {
    LevelState& s = levelState;
    if (!(s.bits & B_LINE_854) && seer == 230) {
        Game->UnitSetAIState(230, 2);
        Game->UnitSetTarget(230, kPlayer);
        SayLine(230, 854, 600.0f);
        s.bits |= B_LINE_854;
    }
    SetNamed(NF_LEGAL_AREA);
    return 0;
}

// Counterpart of Legal: clears the flag that EvDisguiseQuery hands out and answers 10 instead of
// 0. The direct answers 1 and 8 in Sighting leave that flag as it was.
int32_t Illegal() {
    SetNamed(NF_LEGAL_AREA, 0);
    return 10;
}

// Sets two flags with different jobs: NF_OFFICER_QUESTION keeps Sighting from asking again, while
// NF_OFFICER_CALLING makes it answer legal until the end of movement state 244 clears the flag.
void OfficerAsks() {
    Game->UnitStartDistracted(kOfficer, 65);
    Game->UnitSayFlatDefault(kOfficer, 849, banks.speech);
    Game->UnitSetWaypoint(kOfficer, -1);
    Game->UnitSetAIState(kOfficer, 2);
    Game->UnitRequestAction(kOfficer, 27);
    TimerStartFor(Timers(), 5, 4.0f);
    SetNamed(NF_OFFICER_QUESTION);
    SetNamed(NF_OFFICER_CALLING);
}

// Event 37: how a spotter reacts to the unit it sees.
int32_t Sighting(int32_t seen, int32_t seer, int32_t flag) {
    const LevelTimers timers = Timers();
    if (seen != kPlayer) {
        SetNamed(NF_LEGAL_AREA);
        return 0;
    }
    // Comes before the region test because both conditions hold wherever the player stands: once
    // the officer has finished his call, a sighting of the player is illegal even outside the
    // depot regions.
    if (flag == 1 || Named(NF_OFFICER_CALL_MADE)) return Illegal();
    static const int32_t kDepotRegions[] = {7, 17, 18, 19};
    // Timer 0 is the second of grace that ItemPickedUp starts for item 210. While it runs the
    // answer is 1 and Legal is not entered, so the legal flag does not change.
    if (!PlayerInAnyRegion(kDepotRegions, 4)) return TimerRunning(timers, 0) ? 1 : Legal(seer);
    if (seer != kOfficer) return Illegal();
    if (!Named(NF_OFFICER_QUESTION) && Game->DetectionMonitorIsEnabled() == 0 &&
        Game->UnitHasSeenTarget(kOfficer, kPlayer) == 1) {
        OfficerAsks();
        return Legal(seer);
    }
    // Tested before the calling flag, so the papers outweigh the call: in region 17, with the
    // question asked and the call under way, the officer answers 8 for a player holding 210 and 0
    // for one who is not.
    if (Game->GruntIsHolding(kPlayer, 210) || TimerRunning(timers, 0)) return 8;
    if (Named(NF_OFFICER_CALLING)) return Legal(seer);
    return Illegal();
}

// Breaks the call off after an injury by undoing the swap made at state 243: 222 comes back, and
// 227 leaves the officer's hands before it is deactivated. Clearing the bit keeps a second injury
// from repeating this.
void PutTelephoneDown() {
    Game->UnitRequestAction(kOfficer, 230);
    Game->UnitStopSpeech(kOfficer);
    Game->HLOActivate(222);
    Game->GruntRemoveItemById(kOfficer, 227);
    Game->HLODeactivate(227);
    Game->GruntSelectItemAt(kOfficer, 1);
    levelState.bits &= ~B_OFFICER_AT_PHONE;
}

void AnimationFinished(int32_t unit) {
    LevelState& s = levelState;
    const int32_t state = Game->UnitGetMovementState(unit);
    if (state == 243) {
        Game->HLODeactivate(222);
        Game->HLOActivate(227);
        Game->GruntGiveItem(kOfficer, 227);
        Game->GruntSelectItemByKey(kOfficer, 227);
        SayLine(kOfficer, 850, 600.0f);
        Game->UnitRequestAction(kOfficer, 231);
    } else if (state == 244) {
        SetNamed(NF_OFFICER_CALLING, 0);
        SetNamed(NF_OFFICER_CALL_MADE);
        Game->HLOActivate(222);
        Game->GruntRemoveItemById(kOfficer, 227);
        Game->HLODeactivate(227);
        Game->GruntSelectItemAt(kOfficer, 1);
        Game->DetectionMonitorEnable(1);
        Game->SetAlarmLevel(0, 0);
    } else if (state == 230 && (s.bits & B_CHECKING_TRUCK)) {
        // The supply truck drives on after the check.
        Game->VehicleSetDriving(kSupplyTruck, 1);
        s.bits &= ~B_CHECKING_TRUCK;
    }
}

void WaypointReached(int32_t unit, int32_t waypoint) {
    LevelState& s = levelState;
    switch (waypoint) {
    case 4:
        if (unit == kOfficer) {
            Game->GruntStepToWaypoint(kOfficer, 4);
            Game->UnitRequestAction(kOfficer, 229);
            Game->UnitEndDistracted(kOfficer);
            TimerStartFor(Timers(), 4, 1.0f);
            s.bits |= B_OFFICER_AT_PHONE;
        } else {
            if (!Game->GruntIsCaptured(238)) Game->UnitRequestAction(238, 0);
            Game->UnitSetWaypoint(238, 56);
            Game->UnitResumeWaypoints(238);
            Game->UnitSetDistractedMode3(238);
        }
        break;
    case 47:
    case 56:
        Game->UnitSetDistractedMode2(238);
        Game->GruntStepToWaypoint(unit, waypoint);
        Game->UnitRequestAction(unit, 205);
        break;
    case 103:
        Game->VehicleSetDriving(kSupplyTruck, 0);
        Game->GruntApplyUpperBodyRule(kCheckpointGuard, 30);
        // Region 3's papers check is lifted while the supply truck stands here. Waypoint 104 sends
        // the guard to 114, and his arrival there puts the check back.
        Game->UnitRemoveCheckIdRegion(kCheckpointGuard, 3);
        s.bits |= B_CHECKING_TRUCK;
        SayLine(kCheckpointGuard, 851, 1000.0f);
        Game->UnitSetWaypoint(kCheckpointGuard, 115);
        Game->UnitSetAIState(kCheckpointGuard, 0);
        ClearLine();
        break;
    case 104: Game->UnitSetWaypoint(kCheckpointGuard, 114); break;
    case 111:
        Game->HLODeactivate(kSupplyTruck);
        Game->LightSwitchOff(59);
        Game->LightSwitchOff(60);
        // LevelRestored reads this bit, so clearing it keeps lights 59 and 60 off when a later
        // save is loaded.
        s.bits &= ~B_SUPPLY_TRUCK;
        break;
    case 114:
        Game->GruntStepToWaypoint(unit, 114);
        Game->UnitCheckIdInRegion(kCheckpointGuard, 3, nullptr);
        break;
    case 117: Game->UnitRequestAction(unit, 216); break;
    default: break;
    }
}

void CheckJudged(int32_t checker, int32_t accepted) {
    // Placed before the test of accepted because the hint is due at the first judgement by 204,
    // whether the pass was accepted or refused.
    if (checker == 204 && !Named(NF_HELP_BUILD_AREA)) {
        Game->HudShowHint(0xC39F5B8Du);
        SetNamed(NF_HELP_BUILD_AREA);
    }
    if ((checker != kCheckpointGuard && checker != 204) || accepted != 1) return;
    Game->UnitSetWaypoint(194, 81);
    Game->UnitSetWaypoint(kCheckpointGuard, 115);
    TimerStartFor(Timers(), 2, 4.0f);
    Game->MissionSetObjectiveValue(Objective(OBJ_E), 128);
    // From now on EvSightingSecond no longer answers 10 for a player who is inside a vehicle in
    // region 0.
    SetNamed(NF_PASS_SHOWN);
}

// Keys (137) and papers (210) may come in either order; whichever is second shows OBJ_E. With the
// papers first, 210 finds NF_GOT_KEYS unset and shows nothing, then 137 finds NF_GOT_PAPERS set
// and shows it.
void ItemPickedUp(int32_t item) {
    LevelState& s = levelState;
    if (item == 207) {
        Game->MissionCompleteObjective(Objective(OBJ_A));
        Game->MissionShowObjective(Objective(OBJ_B), 1);
        s.bits |= B_ITEM207;
    } else if (item == 137) {
        Game->MissionCompleteObjective(Objective(OBJ_C));
        SetNamed(NF_GOT_KEYS);
        Game->UnitPlaceAtWaypointAndForget(194, 81);
        if (Named(NF_GOT_PAPERS)) Game->MissionShowObjective(Objective(OBJ_E), 1);
    } else if (item == 210) {
        Game->MissionCompleteObjective(Objective(OBJ_D));
        SetNamed(NF_GOT_PAPERS);
        SetNamed(NF_HELP_PAPERS);
        SetNamed(NF_HELP_GET_PAPERS);
        SetNamed(NF_ILLEGAL_OVER, 0);
        TimerStartFor(Timers(), 0, 1.0f);
        if (Named(NF_GOT_KEYS)) Game->MissionShowObjective(Objective(OBJ_E), 1);
    }
}

// Compares both the unit and the recorded line, so the end of some other speech by the same unit
// changes nothing here.
void SpeechEnded(int32_t unit) {
    LevelState& s = levelState;
    const int32_t line = s.speakerLine;
    if (unit == kCheckpointGuard && line == 851) {
        if (s.bits & B_CHECKING_TRUCK) {
            Game->UnitSetWaypoint(kCheckpointGuard, 115);
            Game->UnitSetAIState(kCheckpointGuard, 0);
        }
        ClearLine();
    } else if (unit == kOfficer && line == 850) {
        if (Named(NF_OFFICER_CALLING) && Game->UnitNearWaypoint(kOfficer, 4, 50.0f)) Game->UnitRequestAction(kOfficer, 230);
        ClearLine();
    } else if (unit == 230 && line == 854) {
        Game->UnitClearTarget(230);
        Game->UnitSetAIState(230, 0);
        ClearLine();
    }
}

void SetLights(int32_t first, int32_t second, bool on) {
    if (on) {
        Game->LightSwitchOn(first);
        Game->LightSwitchOn(second);
    } else {
        Game->LightSwitchOff(first);
        Game->LightSwitchOff(second);
    }
}

// Rebuilds what follows from the saved state: the blocking line is said again if a speaker was
// recorded, and both pairs of lights are set from the trucks' present condition instead of being
// saved themselves.
void LevelRestored() {
    LevelState& s = levelState;
    if (s.speakerUnit != -1) {
        SayLine(s.speakerUnit, s.speakerLine, 600.0f);
    } else {
        ClearLine();
    }
    SetLights(59, 60, (s.bits & B_SUPPLY_TRUCK) && Game->HLOIsActive(kSupplyTruck));
    SetLights(34, 38, Game->GruntIsInVehicle(kPlayer) != 0);
}

}  // namespace

// Returns 1 for a code it knows, including those that need no work, and 0 for the rest. Queries
// also need their answer slot in args filled before the return.
int LevelOnEvent(int code, int* args) {
    LevelState& s = levelState;
    switch (code) {
    case EvMissionStart::code: InitialiseMission(); return 1;
    case EvUnitKilled::code: {
        const int32_t unit = args[EvUnitKilled::unit];
        const int32_t killer = args[EvUnitKilled::killer];
        if (killer == kTruck || (killer == kPlayer && Game->GruntIsInVehicle(kPlayer))) SetNamed(NF_AGGRESSIVE_VEHICLE);
        if (unit == kPlayer) SetNamed(NF_DEAD);
        if (unit == kCheckpointGuard || unit == kOfficer) Game->UnitStopSpeech(unit);
        return 1;
    }
    case EvItemPickedUp::code: ItemPickedUp(args[EvItemPickedUp::item]); return 1;
    case EvWaypointReached::code:
        WaypointReached(args[EvWaypointReached::unit], args[EvWaypointReached::waypoint]);
        return 1;
    case EvUnitArrived::code:
    case EvContextActionUsed::code:
    case EvContextActionQuery::code:
    case EvAlarmNoise::code:
    case EvTimedActionCancelled::code:
    case EvUnitWoke::code: return 1;
    case EvCompleteLevel::code: TheEnd(); return 1;
    case EvMovieEnded::code:
        s.sg_gameOrMovieStatus = 2;
        // The pending cut-scene stays recorded.
        if (s.pendingCutScene == 1) TruckEndingOver();
        return 1;
    case EvVehicleBoarded::code:
        Game->ScriptNop500(kTruck, 1);
        SetLights(34, 38, true);
        return 1;
    case EvVehicleLeft::code: {
        Game->ScriptNop500(kTruck, 0);
        SetLights(34, 38, false);
        const int32_t guards[] = {kCheckpointGuard, 194, 195};
        for (const int32_t guard : guards) Game->UnitClearThreats(guard);
        if (Named(NF_END_LEVEL)) {
            Game->HLODeactivate(kTruck);
            Game->UnitPlaceAtWaypointAndForget(kPlayer, 23);
        }
        return 1;
    }
    case EvSpeechEnded::code: SpeechEnded(args[EvSpeechEnded::unit]); return 1;
    case EvSighting::code:
        args[EvSighting::answer] =
            Sighting(args[EvSighting::seen], args[EvSighting::seer], args[EvSighting::disguise]);
        return 1;
    case EvSightingSecond::code: {
        const int32_t seen = args[EvSightingSecond::seen];
        int32_t answer = 0;
        if (seen == kTruck || seen == kPlayer) {
            // The aggressive flag is tested first, so 12 wins over 10. Without it, a player on
            // foot in region 0 gets 10 even after showing the pass, and one in a vehicle gets 0
            // once it is shown.
            if (Named(NF_AGGRESSIVE_VEHICLE)) {
                answer = 12;
            } else if (Game->PlayerInRegion(0) && (!Named(NF_PASS_SHOWN) || !Game->GruntIsInVehicle(kPlayer))) {
                answer = 10;
            }
        }
        args[EvSightingSecond::answer] = answer;
        return 1;
    }
    case EvDropQuery::code: args[EvDropQuery::answer] = 1; return 1;
    case EvPickUpQuery::code: {
        const int32_t item = args[EvPickUpQuery::item];
        // 222 and 227 are the two objects that the telephone call swaps; picking either up would
        // upset that exchange, so both are refused.
        args[EvPickUpQuery::answer] = (item == 222 || item == 227) ? 0 : 1;
        return 1;
    }
    case EvLeaveVehicleQuery::code:
        // Refuses to let the player out while the vehicle is in region 0; a dead player is exempt.
        args[EvLeaveVehicleQuery::answer] = ((s.bits & B_VEHICLE_IN_REGION0) && !Named(NF_DEAD)) ? 0 : 1;
        return 1;
    case EvSpeechQueueEnded::code:
        if (s.conversation == 1) s.conversation = 0;
        return 1;
    case EvIdCheckJudged::code:
        CheckJudged(args[EvIdCheckJudged::checker], args[EvIdCheckJudged::accepted]);
        return 1;
    case EvSurrenderQuery::code:
        args[EvSurrenderQuery::answer] = args[EvSurrenderQuery::unit] == kPlayer ? 1 : 0;
        return 1;
    case EvUnitSurrendered::code: SetNamed(NF_ARRESTED); return 1;
    case EvAnimationFinished::code: AnimationFinished(args[EvAnimationFinished::unit]); return 1;
    case EvDisguiseQuery::code: args[EvDisguiseQuery::answer] = s.named[NF_LEGAL_AREA]; return 1;
    case EvUnitFellAsleep::code:
        if (args[EvUnitFellAsleep::unit] == kSleeper) Game->SeatSitDown(113, kSleeper, 0);
        return 1;
    case EvUnitHurt::code:
        if (args[EvUnitHurt::unit] == 189) {
            Game->UnitSetTarget(209, kPlayer);
        } else if (args[EvUnitHurt::unit] == kOfficer) {
            if (s.bits & B_OFFICER_AT_PHONE) PutTelephoneDown();
            Game->UnitEndDistracted(kOfficer);
            Game->UnitSetDistractedMode3(kOfficer);
        }
        return 1;
    case EvLevelRestored::code: LevelRestored(); return 1;
    default: return 0;
    }
}
