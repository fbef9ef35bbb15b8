// Level14: the event handler.
#include "levels/Level14/Level14.h"

namespace {

// Turns the game's event codes into changes of the level's state: LevelOnEvent unpacks the
// argument words, hands them to a handler and writes the answers to queries back into the same
// array. Handlers set or clear bits in levelState and start or stop timers, which the inspection
// code and later events read back. Deaths, alarms, sightings and ended speeches also interrupt or
// advance the two inspections. Small scenes run as chains of events, where the end of a line sends
// a unit to a waypoint and its arrival brings the next line.
bool IsCivilian(int32_t unit) { return unit >= 183 && unit <= 188; }

// A death first interrupts whichever inspection is running, whoever died; the stop routines set a
// resume bit, so InspectionResumptions can pick the round up again once the detection monitor is
// off. The consequences particular to the unit follow.
void UnitKilled(int32_t unit, int32_t killer) {
    LevelState& s = levelState;
    RemoveListed(unit);
    if (s.progressFlags & PF_COLLECTOR_INSPECTING) {
        CollectorStopInspecting();
    } else if (s.progressFlags & PF_GESTAPO_INSPECTING) {
        GestapoStopInspecting();
    }
    if (unit == kPlayer || unit == kCompanion) {
        if (MissionOver()) return;
        if (unit == kCompanion) Game->PlayerCameraFollowUnit(kCompanion);
        // Units 103 to 105 end the mission whoever kills them, while civilians 183 to 188 do so
        // only when the player is the killer.
        FailMission();
    } else if (unit == 103 || unit == 104 || unit == 105 || (IsCivilian(unit) && killer == kPlayer)) {
        if (MissionOver()) return;
        Game->PlayerSetControl(0);
        FailMission();
    } else if (unit == 72) {
        // The bit is also set when item 106 is picked from a pocket, so it cannot be handed over a
        // second time here.
        if (s.trainFlags & TF_ITEM106_TAKEN) return;
        if (Game->GruntIsCaptured(72) == 1) {
            Game->GruntRemoveItemById(72, 106);
            Game->PlayerGiveItem(106);
        } else {
            Game->GruntRemoveItemByIdFlag(72, 106);
        }
        // RestoreAfterLoad reads this bit; without it a load would give item 106 back to unit 72.
        s.trainFlags |= TF_ITEM106_TAKEN;
    } else if (unit == kCollector) {
        s.progressFlags &= ~(PF_COLLECTOR_INSPECTING | PF_COLLECTOR_MOVE_ON);
        StopTimer(16);
        // When timer 18 runs out it marks the arrival of the Gestapo as due in the variant without
        // the collector, unless that arrival has already started.
        StartTimer(18);
    } else if (unit == kInspector || unit == kEscort) {
        if (unit == kInspector) {
            s.progressFlags &= ~(PF_GESTAPO_INSPECTING | PF_GESTAPO_MOVE_ON);
            Game->UnitEndDistracted(kEscort);
            MoveToWaypoint(kEscort, 4);
            // Timer 10 goes on checking whether the escort, just sent to waypoint 4, can be
            // removed out of the player's sight region.
            StartTimer(10);
            StopTimer(17);
            s.progressFlags |= PF_GESTAPO_KILLED;
        }
        if (s.gestapoLosses < kStopCount) s.gestapoLosses += 1;
        // Inspector and escort each add one loss, so killing both gives 2 and marks the group
        // absent. From then on the collector's alarm enables spawn kinds 4 and 5 instead of
        // relying on the Gestapo.
        if (!(s.trainFlags & TF_GESTAPO_ABSENT) && s.gestapoLosses >= 2) {
            s.trainFlags = (s.trainFlags & ~TF_ALERT) | TF_GESTAPO_ABSENT;
        }
    } else if (unit == 170 || unit == 172 || unit == 173) {
        const int32_t kind = unit == 170 ? 1 : (unit == 172 ? 2 : 3);
        // The point is disabled when the count runs out; later kills change nothing more.
        int32_t& left = s.spawnsLeft[kind - 1];
        // The old count is kept to catch the single step from 1 to 0: before is 1, left becomes 0
        // and the point is disabled. The next kill finds before at 0 and passes by. The floor of
        // -1000 keeps the count from falling without end.
        const int32_t before = left;
        if (left > -1000) left -= 1;
        if (before > 0 && left <= 0) DisableSpawnKind(kind);
    }
}

void ItemTaken(int32_t unit, int32_t item) {
    LevelState& s = levelState;
    // Taking the objective item closes the Gestapo part of the level: objectives B and A are
    // completed, C is shown, and the listed guards, the inspector and the escort are deactivated.
    // Timer 17 must stop too, or its expiry would order a deactivated inspector onwards.
    if (unit == kPlayer && item == kObjectiveItem) {
        Game->MissionCompleteObjective(Objective(OBJ_B));
        Game->MissionCompleteObjective(Objective(OBJ_A));
        Game->MissionShowObjective(Objective(OBJ_C), 1);
        static const int32_t kRearGuards[] = {128, 72, 39, 134};
        for (const int32_t guard : kRearGuards) {
            Game->HLODeactivate(guard);
            RemoveListed(guard);
        }
        Game->HLODeactivate(kInspector);
        Game->HLODeactivate(kEscort);
        s.trainFlags = (s.trainFlags & ~TF_ALERT) | TF_GESTAPO_ABSENT;
        StopTimer(17);
        s.progressFlags |= PF_ITEM69_TAKEN | PF_OBJECTIVE_B;
        ReleaseOffDutyGuards();
        // The hint has its own bit, so picking the item up again does not repeat it.
        if (!(s.progressFlags & PF_HINT_ITEM69)) {
            Game->HudShowHint(0xADEF360Fu);
            s.progressFlags |= PF_HINT_ITEM69;
        }
    } else if (item == 135 || item == 136) {
        RemoveListed(164);
        if (Game->HLOIsActive(228) == 1) Game->UnitSetCanMove(228, 0);
        s.sceneFlags |= SF_WEAPON_TAKEN;
    }
}

void WaypointReached(int32_t unit, int32_t waypoint) {
    if (unit == 39 && (waypoint == 63 || waypoint == 66)) {
        // Waypoints 63 and 66 are mere stopovers for unit 39, who is sent on at once.
        Game->UnitResumeWaypoints(39);
    } else if (unit == 133 && waypoint == 74) {
        if (!MissionOver()) {
            Game->UnitSetAIState(133, 2);
            SayBlockingLine(133, 854);
        }
    } else if (unit == 133 && waypoint == 71) {
        Game->UnitEndDistracted(133);
    }
    if (waypoint == 64 || waypoint == 67 || waypoint == 71 || waypoint == 171) Game->UnitSetAIState(unit, 0);
}

void SpeechEnded(int32_t unit) {
    LevelState& s = levelState;
    if (s.scriptRunning == 0) return;
    // While an ambient speaker is recorded, the next speech to end is taken as his, whichever unit
    // reports it, and the tracked line is not looked at.
    if (s.ambientSpeaker != -1) {
        s.ambientSpeaker = -1;
        return;
    }
    const int32_t line = TrackedLine();
    if (unit == 228 && line == 850) {
        Game->UnitEndDistracted(228);
        ClearBlockingLine();
        Game->UnitSetWaypoint(133, 74);
        Game->UnitResumeWaypoints(133);
    } else if (unit == 133 && line == 854) {
        Game->UnitSetWaypoint(133, 71);
        Game->UnitResumeWaypoints(133);
        Game->UnitSetDistractedMode3(133);
        ClearBlockingLine();
    } else if (unit == 103 && (s.sceneFlags & SF_ORMESBY_COOLING)) {
        ClearBlockingLine();
        StopAmbientLine();
        Game->UnitSayDefault(104, 784, banks.speech, 600.0f);
    } else {
        InspectionSpeechEnded(unit);
    }
}

// Works out the answer to a sighting, and for the companion also acts on it. For the player the
// order of tests decides: a raised alarm gives 1 even outside the train, being outside gives 10,
// and only inside do the collector's and the Gestapo's own grudges count.
int32_t SightingAnswer(int32_t seen, int32_t seer) {
    LevelState& s = levelState;
    const bool gestapo = seer == kInspector || seer == kEscort;
    if (seen == kPlayer) {
        if (s.progressFlags & PF_ALARM) return 1;
        if (!(s.trainFlags & TF_INSIDE)) return 10;
        if (seer == kCollector && (s.progressFlags & PF_COLLECTOR_RELEASED)) return 1;
        if (gestapo && (s.sceneFlags & SF_GESTAPO_AGAINST_PLAYER)) return 1;
        return 0;
    }
    if (seen != kCompanion) return 0;
    // Within 700 units of the player the companion is ignored, even during an alarm.
    if (Game->UnitsWithinRange(kPlayer, kCompanion, 700.0f, 1) == 1) return 0;
    bool hostile = false;
    if (seer == kCollector && !(s.progressFlags & PF_TICKET_SHOWN) && (s.progressFlags & PF_COLLECTOR_RELEASED)) {
        CollectorStopInspecting();
        hostile = true;
    }
    if ((s.progressFlags & PF_ALARM) || ((s.sceneFlags & SF_GESTAPO_AGAINST_PLAYER) && gestapo)) hostile = true;
    if (!hostile) return 0;
    if (gestapo) {
        GestapoStopInspecting();
        // The stop routine has just set the resume bit, so it must be cleared afterwards;
        // otherwise the inspection would start again when the monitor goes off. The collector's
        // branch follows the same order.
        s.progressFlags &= ~PF_GESTAPO_RESUMES;
    } else if (seer == kCollector) {
        CollectorStopInspecting();
        s.progressFlags &= ~PF_COLLECTOR_RESUMES;
    }
    if (Game->UnitIsSeated(kCompanion) == 1) Game->SeatStandUp(kCompanion, 0);
    return 1;
}

bool RotationWithin(bool front) {
    float rotation[3] = {0.0f, 0.0f, 0.0f};
    Game->HLOGetRotation(rotation, kPlayer);
    // The front range wraps round zero, hence the "or": 350 and 20 both count as front, 180 as
    // rear, and 90 as neither. The limits themselves are excluded, and the angle is expected
    // between 0 and 360.
    return front ? (rotation[1] < 45.0f || rotation[1] > 315.0f) : (rotation[1] > 135.0f && rotation[1] < 225.0f);
}

// Event 42: the action offered to the player, or the answer word left as the game preset it.
void ContextAction(int* answer) {
    const LevelState& s = levelState;
    if (!(s.progressFlags & (PF_TICKET_SHOWN | PF_COLLECTOR_RELEASED)) &&
        (TimerOn(0) || TimerOn(1) || TimerOn(11) || TrackedLine() == 768) &&
        Game->GruntIsHolding(kPlayer, kTicketItem) == 1 && Game->UnitsWithinRange(kPlayer, kCollector, 200.0f, 1) == 1 &&
        Game->UnitIsFacing(kPlayer, kCollector, 120.0f) == 1 && Game->UnitCanTakeAction(kPlayer, 209) == 1) {
        *answer = 21;
        return;
    }
    const auto still = [] {
        return Game->UnitIsMovementMode1(kPlayer) == 0 && Game->UnitIsMovementMode0(kPlayer) == 0;
    };
    if ((Game->PlayerInRegion(8) == 1 || Game->PlayerInRegion(9) == 1) && still() && RotationWithin(true)) {
        *answer = 31;
    } else if ((Game->PlayerInRegion(11) == 1 || Game->PlayerInRegion(10) == 1) && still() && RotationWithin(false)) {
        *answer = 31;
    }
}

void ContextActionUsed(int32_t unit, int32_t action) {
    LevelState& s = levelState;
    if (unit != kPlayer) return;
    if (action == 21) {
        Game->UnitRequestAction(kPlayer, 209);
        Game->HudSetValue(0);
        // Set when the action is requested, not when the animation ends, so a demand expiring in
        // the meantime finds the ticket shown. PlayerTicketAnimationEnded later sends the
        // collector on.
        s.progressFlags |= PF_TICKET_SHOWN;
        StopTimer(0);
        StopTimer(1);
        StopTimer(11);
    } else if (action == 31) {
        Game->UnitLeapWithShout(kPlayer, 425.0f);
    }
}

void DoorChanged(int32_t door, int32_t state, int32_t unit) {
    LevelState& s = levelState;
    // Only a change to state 2 matters. The bits for the seven doors are cleared for the player
    // alone, whereas door 167 counts whoever operates it.
    if (state != 2) return;
    if (unit == kPlayer) {
        static const struct {
            int32_t door;
            uint32_t bit;
        } kDoors[] = {{91, TF_DOOR91_CLOSED}, {92, TF_DOOR92_CLOSED}, {94, TF_DOOR94_CLOSED}, {95, TF_DOOR95_CLOSED},
                      {96, TF_DOOR96_CLOSED}, {97, TF_DOOR97_CLOSED}, {98, TF_DOOR98_CLOSED}};
        for (const auto& d : kDoors) {
            if (d.door == door) s.trainFlags &= ~d.bit;
        }
    }
    if (door == 167) {
        // This bit also lifts the ban on weapon pick-ups in the pick-up query.
        s.trainFlags |= TF_DOOR167_OPENED;
        Game->DoorSetMode(167, 1);
    }
}

}  // namespace

void AlarmRaised(int32_t unit) {
    LevelState& s = levelState;
    AllPassengersReact();
    if (s.progressFlags & PF_COLLECTOR_INSPECTING) {
        CollectorStopInspecting();
    } else if (s.progressFlags & PF_GESTAPO_INSPECTING) {
        GestapoStopInspecting();
    }
    InspectionAlarm(unit);
    // The rest is the errand of unit 164, who sends the inspector to waypoint 31. It is run once,
    // and not after the general alarm.
    if (unit != 164 || (s.progressFlags & (PF_OFF_DUTY_ORDERED | PF_ALARM))) return;
    const bool inspectorActive = Game->HLOIsActive(kInspector) == 1;
    const bool monitor = Game->DetectionMonitorIsEnabled() != 0;
    // Can still be true here, because the branch above stops only the collector when both
    // inspections are marked as running.
    if ((inspectorActive || monitor) && (s.progressFlags & PF_GESTAPO_INSPECTING)) {
        GestapoStopInspecting();
        MoveToWaypoint(kEscort, 31);
    }
    if (!inspectorActive && !monitor) {
        // The off-duty soldier does not bring the inspector while the player is in region 16.
        if (Game->PlayerInRegion(16) == 1) return;
        Game->HLOActivate(kInspector);
    }
    // Asked afresh, since inspectorActive was read before the activation just above.
    if (Game->HLOIsActive(kInspector) == 1) MoveToWaypoint(kInspector, 31);
    s.progressFlags |= PF_OFF_DUTY_ORDERED;
}

namespace {

void Surrendered(int32_t unit) {
    if (MissionOver() || (unit != kPlayer && unit != kCompanion)) return;
    if (unit == kPlayer) {
        Game->UnitRequestActionOrIdle(kCompanion, 1, 125);
        Game->PlayerSetControl(0);
    } else {
        Game->MissionSetFlag(0);
        Game->PlayerCameraFollowUnit(kCompanion);
    }
    FailMission();
}

void UnitSpawned(int32_t unit) {
    const auto assault = [](int32_t u, int32_t waypoint) {
        float position[3] = {0.0f, 0.0f, 0.0f};
        Game->WaypointGetPosition(position, waypoint);
        Game->UnitSetAssaultPoint(u, 0, position);
    };
    if (unit == 173 || unit == 172) {
        assault(unit, unit == 173 ? 136 : 106);
        Game->UnitStartDistracted(unit, 25);
        Game->UnitSetDistractedMode1(unit);
    } else if (unit == 170) {
        assault(170, 132);
    }
}

void CutSceneEnded() {
    LevelState& s = levelState;
    // Set before the branches, so the level's script counts as running again for
    // StartGestapoInspection and for the speech events that follow; SpeechEnded ignores them at 0.
    s.scriptRunning = 2;
    Game->SoundPlayMusic(banks.music, 24, 1);
    if (s.cutScene == 2) {
        EndGestapoArrival();
        StartGestapoInspection();
        // Keeps the end of the collector's round and timer 18 from marking the arrival as due a
        // second time.
        s.progressFlags |= PF_ARRIVAL_STARTED;
    } else if (s.cutScene == 4) {
        Game->ScreenFadeOut(0.0f, 0, 0, 0);
        Game->CameraSetActive(4);
        MissionSucceed(banks.music);
    }
}

}  // namespace

void RestoreAfterLoad() {
    LevelState& s = levelState;
    if (s.trackedSpeaker == -1) {
        ClearBlockingLine();
    } else if (s.trackedLineBank == 1) {
        SayTrackedLevelLine(s.trackedSpeaker, TrackedLine());
    } else {
        SayBlockingLine(s.trackedSpeaker, TrackedLine());
    }
    if (!(s.trainFlags & TF_ITEM106_TAKEN)) {
        Game->GruntGiveItem(72, 106);
        Game->GruntSetCurrentItem(72, 106);
    }
    PopulateCarriage(s.carriage);
    // Ambient lines are not replayed after a load. A speaker left here would make SpeechEnded take
    // the end of the replayed line as his and break the chain waiting for it.
    s.ambientSpeaker = -1;
    s.lastAmbientSpeaker = -1;
}

// Returns 1 for the codes it knows, even those it does nothing about, and 0 for others. Queries
// are answered by writing into args, so a handler must fill in its answer word before returning.
int LevelOnEvent(int code, int* args) {
    LevelState& s = levelState;
    switch (code) {
    case EvMissionStart::code: StartMission(); return 1;
    case EvUnitKilled::code: UnitKilled(args[EvUnitKilled::unit], args[EvUnitKilled::killer]); return 1;
    case EvItemPickedUp::code: ItemTaken(args[EvItemPickedUp::unit], args[EvItemPickedUp::item]); return 1;
    case EvWaypointReached::code:
        WaypointReached(args[EvWaypointReached::unit], args[EvWaypointReached::waypoint]);
        return 1;
    case EvVehicleDriveEnded::code:
    case EvSearchOver::code:
    case EvIdleAtPost::code:
    case EvUnitRetired::code: return 1;
    case EvUnitArrived::code: {
        const int32_t unit = args[EvUnitArrived::unit];
        if (unit == kCollector || unit == kInspector) {
            InspectorRouteEnded(unit);
        } else if (unit == kCompanion && s.companionHeld == 1) {
            Game->UnitSetWaypoint(kCompanion, s.hideWaypoint);
        }
        return 1;
    }
    case EvCompleteLevel::code: MissionSucceed(banks.music); return 1;
    case EvMovieEnded::code: CutSceneEnded(); return 1;
    case EvContextActionUsed::code:
        ContextActionUsed(args[EvContextActionUsed::unit], args[EvContextActionUsed::kind]);
        return 1;
    case EvDoorChanged::code:
        DoorChanged(args[EvDoorChanged::door], args[EvDoorChanged::state], args[EvDoorChanged::operatorUnit]);
        return 1;
    case EvSpeechEnded::code: SpeechEnded(args[EvSpeechEnded::unit]); return 1;
    case EvSighting::code:
        args[EvSighting::answer] = SightingAnswer(args[EvSighting::seen], args[EvSighting::seer]);
        return 1;
    case EvSightingSecond::code: args[EvSightingSecond::answer] = 0; return 1;
    case EvContextActionQuery::code:
        if (args[EvContextActionQuery::unit] == kPlayer) ContextAction(&args[EvContextActionQuery::answer]);
        return 1;
    case EvDropQuery::code: args[EvDropQuery::answer] = 1; return 1;
    case EvPickUpQuery::code: {
        const int32_t item = args[EvPickUpQuery::item];
        const bool weapon = item == 135 || item == 136 || item == 137 || item == 138 || item == 235;
        // The five weapon items are refused until door 167 has been opened; other items can be
        // taken from the start.
        args[EvPickUpQuery::answer] = ((s.trainFlags & TF_DOOR167_OPENED) || !weapon) ? 1 : 0;
        return 1;
    }
    case EvAlarmNoise::code: AlarmRaised(args[EvAlarmNoise::unit]); return 1;
    case EvIdCheckJudged::code:
        if (args[EvIdCheckJudged::checked] == kPlayer && args[EvIdCheckJudged::accepted] == 1) {
            s.progressFlags |= PF_PAPERS_PASSED;
        }
        return 1;
    case EvSurrenderQuery::code: {
        const int32_t unit = args[EvSurrenderQuery::unit];
        if (unit == kPlayer) {
            // The player's surrender is answered with 0 once the alarm is raised, while the
            // companion's is accepted either way.
            args[EvSurrenderQuery::answer] = (s.progressFlags & PF_ALARM) ? 0 : 1;
        } else if (unit == kCompanion) {
            args[EvSurrenderQuery::action] = 125;
            args[EvSurrenderQuery::answer] = 1;
        } else {
            args[EvSurrenderQuery::answer] = 0;
        }
        return 1;
    }
    case EvUnitSurrendered::code: Surrendered(args[EvUnitSurrendered::unit]); return 1;
    case EvPlayerFirstSeen::code:
        if (args[EvPlayerFirstSeen::unit] == 228) SayBlockingLine(228, 850);
        return 1;
    case EvAnimationFinished::code: {
        const int32_t unit = args[EvAnimationFinished::unit];
        // Movement state 222 tells the ticket animation from the player's others, so only its end
        // sends the collector on.
        if (unit == kPlayer && Game->UnitGetMovementState(kPlayer) == 222) PlayerTicketAnimationEnded();
        for (int32_t i = 0; i < kIdleCount; ++i) {
            // The test for -1 keeps an event without a unit from matching a list slot that holds
            // -1.
            if (unit == -1 || s.listedUnits[i] != unit) continue;
            PlayIdleAction(unit);
            args[EvAnimationFinished::value] = 1;
        }
        return 1;
    }
    case EvDisguiseQuery::code: args[EvDisguiseQuery::answer] = (s.trainFlags & TF_INSIDE) ? 1 : 0; return 1;
    case EvUnitSpawned::code: UnitSpawned(args[EvUnitSpawned::unit]); return 1;
    case EvPocketPicked::code:
        if (args[EvPocketPicked::item] == 106) {
            s.trainFlags |= TF_ITEM106_TAKEN;
            Game->HudShowMessage(0xD35FB071u);
        }
        return 1;
    case EvUnitHurt::code: {
        const int32_t unit = args[EvUnitHurt::unit];
        if (unit == 239 && !(s.sceneFlags & SF_239_ATTACKS)) {
            Game->UnitSetDistractedMode2(239);
            Game->UnitAttackFor(239, kPlayer, 21);
            s.sceneFlags |= SF_239_ATTACKS;
        }
        // Called for whichever unit was hurt; it reacts only to the collector and the inspector.
        InspectionAlertOver(unit);
        return 1;
    }
    case EvLevelRestored::code: RestoreAfterLoad(); return 1;
    default: return 0;
    }
}
