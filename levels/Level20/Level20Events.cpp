// Level20: the event handler: the context actions (the companion, the fence cut, notices, the
// refuelling and the start), the cut-scenes' ends, sightings, kills, vehicles and the restore.
#include "levels/Level20/Level20.h"

namespace {

// The cut places, in fence order: region, step waypoint, section, cut section, flag.
struct CutPlace {
    int32_t region;
    int32_t stepWaypoint;
    int32_t section;
    int32_t cutSection;
    uint32_t bit;
    // Passed to ConnectFenceLink when the cut is made: 1.0 for the first place, 400.0 for the
    // other two. Restored joins with 400.0 whichever place it was.
    float cost;
};
const CutPlace kCutPlaces[3] = {
    {1, 169, 156, 159, FB_CUT_REGION1, 1.0f},
    {22, 168, 157, 160, FB_CUT_REGION22, 400.0f},
    {23, 167, 158, 161, FB_CUT_REGION23, 400.0f},
};

// Rows are tried in order, so if regions overlapped the earlier row would win. -1 means no cut
// place, and a caller must test for it before indexing.
int32_t CutPlaceHere() {
    for (int32_t i = 0; i < 3; ++i) {
        if (PlayerIn(kCutPlaces[i].region)) return i;
    }
    return -1;
}

// The notice regions and what each shows.
struct Notice {
    int32_t region;
    int32_t waypoint;
    uint32_t message;
};
const Notice kNotices[3] = {{25, 170, 0xE00672B2u}, {26, 171, 0xE0067204u}, {27, 172, 0xE00672DFu}};

int32_t NoticeHere() {
    // For the 8.0 seconds of timer 9 a notice counts as absent, so it is not offered again at once
    // and UseAction goes on to its plane steps.
    if (TimerRunning(Timers(), 9)) return -1;
    for (int32_t i = 0; i < 3; ++i) {
        if (PlayerIn(kNotices[i].region)) return i;
    }
    return -1;
}

bool FuelVehicleAtThePlane() {
    const LevelState& s = levelState;
    // The destroyed flag is tested first, so a wreck standing in region 28 does not count. One
    // vehicle left is enough.
    return (!(s.flagsB & FB_155_DESTROYED) && Game->UnitInRegion(kFuel155, 28) == 1) ||
           (!(s.flagsB & FB_154_DESTROYED) && Game->UnitInRegion(kFuel154, 28) == 1);
}

bool CanRefuel() {
    return !(levelState.flagsA & FA_REFUELLED) && Has(150) && PlayerIn(4) && FuelVehicleAtThePlane();
}

bool CanStart() {
    const uint32_t a = levelState.flagsA;
    return (a & FA_REFUELLED) && !(a & FA_STARTED) && Has(7) && Game->UnitInRegion(kCompanion, 7) == 1 && PlayerIn(7);
}

// The order sets the priority: talk (17) beats the rest, then the fence (35) is the only other
// choice until it is cut, and only afterwards come the notices, the refuelling and the start (19).
// 0 offers nothing. ContextUsed takes the same numbers back.
int32_t ContextQuery() {
    LevelState& s = levelState;
    if (companionTalkable == 1 && Game->UnitInViewCone(kPlayer, kCompanion, 1, 200.0f, 0, 1) == 1) {
        s.talkPartner = kCompanion;
        return 17;
    }
    if (!(s.flagsA & FA_FENCE_CUT)) return Has(114) && CutPlaceHere() >= 0 ? 35 : 0;
    if (NoticeHere() >= 0 || CanRefuel() || CanStart()) return 19;
    return 0;
}

// Picks the line for the first step not yet done. With region 14's hint shown and item 148 held
// but region 7 not reached, the line is 852; once everything up to the refuelling is done, it is
// the default 856.
void CompanionAnswers() {
    const uint32_t a = levelState.flagsA;
    int32_t line = 856;
    if (!(a & FA_HINT_REGION14)) {
        line = 850;
    } else if (!Has(148)) {
        line = 851;
    } else if (!(a & FA_REGION7)) {
        line = 852;
    } else if (!(a & FA_REFUELLED)) {
        line = 854;
    }
    Game->UnitSayDefault(kCompanion, line, banks.standard.speech, 600.0f);
}

// Works in two stages over repeated calls. The first starts the timed action and sets FA_CUTTING;
// later calls return until PlayerTimedActionDone gives 1, and then the fence is opened and the
// flag cleared. Event 64 clears the flag instead if the cutting is broken off.
void CutFence() {
    LevelState& s = levelState;
    Game->MissionSetState(0);
    const int32_t place = CutPlaceHere();
    if (place < 0) return;
    const CutPlace& cut = kCutPlaces[place];
    if (s.flagsA & FA_CUTTING) {
        if (Game->PlayerTimedActionDone() != 1) return;
        Game->UnitStopSpeech(kPlayer);
        Game->SoundPlay(banks.wireCutters, 1032);
        // The end of this line, reported by event 35, puts the mission state back to 1.
        SayLine(kPlayer, 808);
        Game->UnitRequestAction(kPlayer, 113);
        Game->HLODeactivate(cut.section);
        Game->HLOActivate(cut.cutSection);
        ConnectFenceLink(place, cut.cost);
        s.flagsB |= cut.bit;
        Game->RouteRepathAfterCuts();
        s.flagsA |= FA_FENCE_CUT;
        Game->MissionCompleteObjective(Objective(O1));
        Game->MissionShowObjective(Objective(O2), 1);
        Game->MissionShowObjective(Objective(O3), 0);
        Game->GruntRemoveItemById(kPlayer, 114);
        s.flagsA &= ~FA_CUTTING;
        return;
    }
    if (Game->UnitRequestAction(kPlayer, 111) != 1) return;
    Game->GruntStepToWaypoint(kPlayer, cut.stepWaypoint);
    Game->PlayerStartTimedAction(kPlayer, 10, banks.wireCutters, 1349, 112, 122, 5000.0f);
    s.flagsA |= FA_CUTTING;
}

void UseAction() {
    LevelState& s = levelState;
    const int32_t notice = NoticeHere();
    if (notice >= 0) {
        Game->UnitSetRotationFromWaypoint(kPlayer, kNotices[notice].waypoint);
        Game->HudShowMessage(kNotices[notice].message);
        StartTimer(9);
        return;
    }
    if (!(s.flagsA & FA_REFUELLED) && PlayerIn(4)) {
        if (Game->DetectionMonitorIsEnabled() == 1) {
            Game->HudShowMessage(0xC3C864A1u);
            return;
        }
        Game->TriggerEMovie("Plane_Refuel", 6);
        s.pendingMovie = 2;
        s.sg_gameOrMovieStatus = 0;
        return;
    }
    if (!(s.flagsA & FA_REFUELLED) || (s.flagsA & FA_STARTED) || !Has(7)) return;
    companionTalkable = 0;
    s.flagsA |= FA_START_TAKEN;
    Game->UnitStopSpeech(kPlayer);
    Game->UnitStopSpeech(kCompanion);
    Game->GruntRemoveItemById(kPlayer, 7);
    Game->UnitStopFollowInMission(kCompanion);
    Game->UnitSetAIState(kCompanion, 2);
    Game->UnitSetFlagG(kCompanion, 0);
    Game->UnitStartDistracted(kCompanion, 200);
    Game->UnitClearTarget(kCompanion);
    Game->UnitPlaceAtWaypointAndForget(kCompanion, 164);
    Game->TriggerEMovie("Level20_Start_Plane", 6);
    s.sg_gameOrMovieStatus = 0;
    s.pendingMovie = 3;
    s.flagsA |= FA_STARTED;
    if (Game->GruntIsInVehicle(kPlayer) == 0) {
        Game->GruntSetMovementState(kPlayer, 2);
        Game->GruntBoardVehicle(kPlayer, kPlane);
    }
}

void ContextUsed(int32_t type) {
    if (type == 17) {
        if (levelState.talkPartner == kCompanion) CompanionAnswers();
    } else if (type == 35) {
        CutFence();
    } else if (type == 19) {
        UseAction();
    }
}

void MovieEnded() {
    LevelState& s = levelState;
    s.sg_gameOrMovieStatus = 2;
    Game->SoundPlayMusic(banks.standard.music, 24, 1);
    switch (s.pendingMovie) {
    case 0: break;
    case 1:
        Game->UnitGoKneel(kPlayer);
        Game->UnitGoKneel(kCompanion);
        break;
    case 2:
        Game->PlayerSetControl(1);
        Game->HLODeactivate(151);
        s.flagsA |= FA_REFUELLED;
        Game->MissionCompleteObjective(Objective(O7));
        Game->MissionShowObjective(Objective(O8), 1);
        break;
    case 3:
        Game->PlayerSetControl(1);
        Game->UnitToggle(kPlane, 1);
        Game->GruntBoardVehicle(kCompanion, kPlane);
        Game->UnitSetFlagG(kCompanion, 0);
        Game->VehicleDynamicsDisable(kPlane);
        s.flagsB &= ~FB_1;
        s.flagsA &= ~(FA_80000 | FA_START_TAKEN);
        // Marks the ending as begun, so that Triggers cannot start END_LEVEL a second time. The
        // chain goes on with pendingMovie 4, whose end calls Succeed.
        s.flagsA |= FA_END_STARTED;
        Game->TriggerEMovie("END_LEVEL", 6);
        s.sg_gameOrMovieStatus = 0;
        s.pendingMovie = 4;
        break;
    case 4:
        Game->MissionCompleteObjective(Objective(O8));
        Succeed();
        break;
    default: Game->ScriptDebugPrint("Unhandled Movie being fed to the script"); break;
    }
}

// The result goes back through event 37, and disguiseAnswer keeps the matching answer for event
// 65: 0 goes with result 10, 1 with result 0. The companion's result 1 leaves disguiseAnswer as it
// was.
int32_t Spotted(int32_t seen, int32_t seer, int32_t flag) {
    LevelState& s = levelState;
    if (seen == kCompanion) return 1;
    if (seen != kPlayer) {
        s.disguiseAnswer = 1;
        return 0;
    }
    if (flag == 1) {
        s.disguiseAnswer = 0;
        return 10;
    }
    if (!PlayerIn(2)) {
        s.disguiseAnswer = 1;
        return 0;
    }
    if (!(s.flagsA & FA_WARNED)) {
        if (seer == 104) {
            Game->UnitSayDefault(104, 849, banks.standard.speech, 600.0f);
            StartTimer(0);
            s.flagsA |= FA_WARNED;
        }
        s.disguiseAnswer = 1;
        return 0;
    }
    if (!TimerRunning(Timers(), 0)) {
        s.disguiseAnswer = 0;
        return 10;
    }
    s.disguiseAnswer = 1;
    return 0;
}

void UnitKilled(int32_t victim, int32_t killer) {
    LevelState& s = levelState;
    if (victim == kPlayer) {
        s.flagsA |= FA_FAIL_KILLED;
        return;
    }
    if (victim == kCompanion) {
        s.flagsA |= FA_FAIL_COMPANION_KILLED;
        Game->ScreenNoiseOn();
        Game->PlayerSetControl(0);
        Game->PlayerCameraFollowUnit(kCompanion);
        return;
    }
    if (victim == kGuard && !(s.flagsB & FB_ITEM113_DONE)) {
        // Set in both cases, so Restored does not give the guard the item again. If the guard is
        // captured, the item passes straight to the player and O6 is complete; otherwise O6 points
        // to item 113 and picking it up completes the objective.
        s.flagsB |= FB_ITEM113_DONE;
        if (Game->GruntIsCaptured(kGuard) == 1) {
            Game->GruntRemoveItemById(kGuard, 113);
            Game->PlayerGiveItem(113);
            Game->MissionCompleteObjective(Objective(O6));
        } else {
            Game->GruntRemoveItemByIdFlag(kGuard, 113);
            Game->MissionSetObjectiveUnit(Objective(O6), 113);
        }
    }
    if ((s.flagsB & FB_VEHICLE_KILL_ALARM) || killer != kPlayer || Game->GruntIsInVehicle(kPlayer) != 1) return;
    // The player's first kill from a vehicle is only counted; the second raises the alarm. The
    // flag set below ends the counting, so this alarm is raised once.
    if (++s.vehicleKills < 2) return;
    Game->DetectionMonitorEnable(1);
    Game->SetAlarmLevel(1, 1);
    s.flagsB |= FB_VEHICLE_KILL_ALARM;
}

void ItemPickedUp(int32_t item) {
    LevelState& s = levelState;
    switch (item) {
    case 7:
        if (Game->UnitInRegion(kCompanion, 24) == 1 && !(s.flagsB & FB_ATTACKER_SET)) {
            StartTimerFor(4, Game->RandomFloat(10.0f, 20.0f));
        }
        Game->MissionCompleteObjective(Objective(O4));
        break;
    case 113: Game->MissionCompleteObjective(Objective(O6)); break;
    case 148: Game->MissionCompleteObjective(Objective(O3)); break;
    case 150: Game->MissionCompleteObjective(Objective(O5)); break;
    default: break;
    }
}

void VehicleDestroyed(int32_t vehicle) {
    LevelState& s = levelState;
    if (vehicle == kFuel154) s.flagsB |= FB_154_DESTROYED;
    if (vehicle == kFuel155) s.flagsB |= FB_155_DESTROYED;
    const uint32_t both = FB_154_DESTROYED | FB_155_DESTROYED;
    // Losing one vehicle is allowed, and after the refuelling both may go. The surrender flag is
    // reused here to make FailureCheck fail the mission.
    if ((s.flagsB & both) == both && !(s.flagsA & FA_REFUELLED)) {
        Game->PlayerSetControl(0);
        Game->ScreenNoiseOn();
        s.flagsA |= FA_FAIL_SURRENDER;
    }
}

void WaypointReached(int32_t unit, int32_t waypoint) {
    switch (waypoint) {
    case 44:
    case 46:
    case 48:
        Game->UnitSetAIState(unit, 2);
        Game->UnitStartDistracted(unit, 50);
        Game->GruntStepToWaypoint(unit, waypoint);
        Game->GruntSelectItemByKey(unit, 171);
        Game->GruntApplyUpperBodyRule(unit, 12);
        // Timer 8 ends the halt after 4 to 7 seconds. Its action moves kGuard, not the unit given
        // here, so these three stops belong on the guard's route.
        StartTimerFor(8, Game->RandomFloat(4.0f, 7.0f));
        // Storing this waypoint instead of the next would send the guard back to the same stop.
        levelState.guardNextWaypoint = Game->WaypointGetNext(waypoint);
        break;
    case 64:
    case 183:
    case 195: Game->HLODeactivate(unit); break;
    case 196:
    case 197:
        Game->GruntStepToWaypoint(unit, waypoint);
        Game->UnitRequestAction(unit, 205);
        break;
    default: break;
    }
}

// Boarding and leaving: [0] the unit, [1] the vehicle.
void Boarded(int32_t unit, int32_t vehicle) {
    LevelState& s = levelState;
    if (unit == kPlayer && vehicle == kPlane) {
        if (s.flagsA & FA_STARTED) {
            Game->VehicleDynamicsDisable(kPlane);
        } else {
            Game->UnitStopSpeech(kPlayer);
            Game->UnitSayFlat(kPlayer, 824, banks.standard.level, nullptr);
            Game->UnitStopFollowInMission(kCompanion);
        }
        s.flagsB |= FB_IN_PLANE;
    } else if (unit == kPlayer && (vehicle == kFuel154 || vehicle == kFuel155)) {
        // Boarding either fuel vehicle moves O7 from value 198 to 173 and from region 40 to 34;
        // leaving the vehicle does not move it back.
        Game->MissionSetObjectiveValue(Objective(O7), 173);
        Game->MissionSetObjectiveRegion(Objective(O7), 34);
        s.flagsB |= FB_IN_FUEL_VEHICLE;
    } else if (unit == kCompanion && (s.flagsA & FA_STARTED)) {
        Game->MissionSetState(0);
    }
}

void Left(int32_t unit, int32_t vehicle) {
    LevelState& s = levelState;
    if (unit == kPlayer && vehicle == kPlane) {
        Game->VehicleDynamicsEnable(kPlane);
        s.flagsB &= ~FB_IN_PLANE;
    } else if (unit == kPlayer && (vehicle == kFuel154 || vehicle == kFuel155)) {
        s.flagsB &= ~FB_IN_FUEL_VEHICLE;
    } else if (unit == kCompanion && vehicle == kPlane) {
        companionTalkable = 1;
        s.flagsA &= ~FA_START_TAKEN;
    }
}

void Restored() {
    LevelState& s = levelState;
    // The first frame may have cut all three links, so the places the player opened are joined
    // again from their saved bits, and one repath then serves them all.
    for (int32_t place = 0; place < 3; ++place) {
        if (s.flagsB & kCutPlaces[place].bit) ConnectFenceLink(place, 400.0f);
    }
    Game->RouteRepathAfterCuts();
    if (s.speakerUnit != -1) {
        SayLine(s.speakerUnit, s.speakerLine);
    } else {
        ClearLine();
    }
    if ((s.flagsA & FA_STARTED) && (s.flagsB & FB_IN_PLANE)) {
        Game->VehicleDynamicsDisable(kPlane);
    } else {
        Game->VehicleDynamicsEnable(kPlane);
    }
    if (!(s.flagsB & FB_ITEM113_DONE)) {
        Game->GruntGiveItem(kGuard, 113);
        Game->GruntSetCurrentItem(kGuard, 113);
    }
}

void GuardDisturbed() {
    // Otherwise timer 8 could run out during the disturbance and send the guard on along the
    // route.
    TimerStop(Timers(), 8);
    Game->GruntApplyUpperBodyRule(kGuard, 13);
    Game->UnitEndDistracted(kGuard);
    Game->GruntSelectItemAt(kGuard, 1);
}

}  // namespace

// Returns 1 for a code the level handles and 0 for the rest. Answers go back through args, and the
// slot differs by code: args[1] for 42 and 65, args[2] for 37, 38, 44, 45 and 47, while 59 can
// write both.
int LevelOnEvent(int code, int* args) {
    LevelState& s = levelState;
    switch (code) {
    case 0:
    case 54:
    case 63:
    case 69: return 1;
    case 1: UnitKilled(args[0], args[1]); return 1;
    case 5: ItemPickedUp(args[1]); return 1;
    case 8: VehicleDestroyed(args[0]); return 1;
    case 10: WaypointReached(args[0], args[1]); return 1;
    case 12:
        if (args[0] == kCompanion && Game->UnitNearWaypoint(kCompanion, 54, 50.0f) == 1) Game->UnitSetWaypoint(kCompanion, 54);
        return 1;
    case 19: Succeed(); return 1;
    case 20: MovieEnded(); return 1;
    case 21: ContextUsed(args[1]); return 1;
    case 28: Boarded(args[0], args[1]); return 1;
    case 29: Left(args[0], args[1]); return 1;
    case 35:
        if (s.sg_gameOrMovieStatus == 0) return 1;
        // Only the ends of 821 and 822 start the wait for another remark; once 823 has been said
        // none is left.
        if (args[0] == kGuard && (s.speakerLine == 821 || s.speakerLine == 822) && !(s.flagsB & FB_SAID823)) {
            StartTimerFor(7, Game->RandomFloat(5.0f, 10.0f));
        }
        if (args[0] == kPlayer && s.speakerLine == 808) Game->MissionSetState(1);
        // Comes last because the two tests above still read speakerLine.
        if (args[0] == kGuard || args[0] == kPlayer) ClearLine();
        return 1;
    case 37: args[2] = Spotted(args[0], args[1], args[3]); return 1;
    case 38: args[2] = ((s.flagsB & FB_VEHICLE_KILL_ALARM) && args[0] == kPlayer) ? 12 : 0; return 1;
    case 42: args[1] = ContextQuery(); return 1;
    case 44:
    case 45: args[2] = 1; return 1;
    case 47: args[2] = ((s.flagsA & FA_STARTED) && args[1] == kPlane) ? 0 : 1; return 1;
    case 52:
    case 76:
        if (args[0] == kGuard) GuardDisturbed();
        return 1;
    case 59:
        args[2] = (s.flagsA & (FA_FAIL_SURRENDER | FA_FAIL_COMPANION_SURRENDER)) ? 0 : 1;
        if (args[0] == kCompanion) args[1] = 125;
        return 1;
    case 60:
        if (args[0] == kPlayer) {
            s.flagsA |= FA_FAIL_SURRENDER;
            Game->UnitRequestActionOrIdle(kCompanion, 1, 125);
        } else if (args[0] == kCompanion) {
            s.flagsA |= FA_FAIL_COMPANION_SURRENDER;
            Game->MissionSetFlag(0);
            Game->PlayerCameraLeaveMode4();
            Game->PlayerSetControl(0);
            Game->ScreenNoiseOn();
            Game->PlayerCameraFollowUnit(kCompanion);
        }
        return 1;
    case 64:
        if (s.flagsA & FA_CUTTING) {
            s.flagsA &= ~FA_CUTTING;
            Game->UnitRequestAction(kPlayer, 113);
            Game->MissionSetState(1);
        }
        return 1;
    case 65: args[1] = s.disguiseAnswer; return 1;
    case 68:
        // Leads to a hint 3.5 seconds later, shown once however often the event comes.
        if (args[1] == 129 && !Has(117)) StartTimer(1);
        return 1;
    case 73:
        if (args[1] == 113) {
            Game->MissionCompleteObjective(Objective(O6));
            Game->HudShowMessage(0xD35FB071u);
            // Keeps UnitKilled from handling the item a second time if the guard dies later, and
            // Restored from giving it back.
            s.flagsB |= FB_ITEM113_DONE;
        }
        return 1;
    case 77: Restored(); return 1;
    case 81:
        if (args[0] == kPlane) Game->UnitStopFollowInMission(kCompanion);
        return 1;
    default: return 0;
    }
}
