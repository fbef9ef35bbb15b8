// Level14: the ticket collector's and the Gestapo inspector's checks, seat by seat along the
// train, of the passengers, the player and his companion.
#include "levels/Level14/Level14.h"

namespace {

// Runs the two inspection rounds as loops driven by events. A move-on bit makes the update step to
// the next stop and send the inspector there; his arrival brings a request, the end of that line
// makes the passenger show a ticket, and the end of the answer sets the move-on bit again. The
// variable currentPassenger tells whether he is between stops (-1), at a stop, or dealing with the
// player or companion. Timers 16 and 17 push on a round that gets stuck. An interrupted round
// keeps its stop and resumes once the detection monitor is off.
struct StopRow {
    int32_t seat;
    // Arrival is tested against this waypoint with a tolerance of 200 units; if he ends his route
    // elsewhere he is sent here again.
    int32_t waypoint;        // where the inspector stands
    // Used when timer 5 expires, so the escort follows the inspector with a delay instead of
    // walking beside him.
    int32_t escortWaypoint;  // where the escort stands
    // The same unit can serve several stops: 183 sits at stops 3, 4 and 11. A unit number
    // therefore does not identify a stop.
    int32_t passenger;
};
// The collector walks from stop 8 towards 0, the inspector from 0 to 15; stop 7 is the player's
// own seat.
const StopRow kStops[kStopCount] = {
    {101, 12, 25, 188}, {100, 13, 27, 104}, {98, 15, 29, 105}, {96, 16, 31, 183}, {86, 9, 33, 183}, {95, 8, 35, 185},
    {94, 7, 35, 186},   {59, 6, 6, 85},     {85, 5, 37, 184},  {93, 17, 39, 187}, {92, 18, 41, 188}, {91, 19, 43, 183},
    {90, 20, 45, 184},  {89, 11, 47, 184},  {88, 10, 49, 187}, {87, 21, 51, 188},
};

// A stop index read from the block, bounded to the table.
const StopRow& Stop(int32_t stop) { return kStops[stop < 0 ? 0 : (stop >= kStopCount ? kStopCount - 1 : stop)]; }
// Out-of-range stops count as empty, so the collector's -1 after his round and the inspector's 16
// after his are never used as an index.
bool StopOccupied(int32_t stop) { return stop >= 0 && stop < kStopCount && levelState.stopOccupied[stop] == 1; }
int32_t Clamp(int32_t value, int32_t lo, int32_t hi) { return value < lo ? lo : (value > hi ? hi : value); }
bool Monitor() { return Game->DetectionMonitorIsEnabled() != 0; }

void CollectorSays(int32_t line) {
    StopAmbientLine();
    Game->UnitSay(kCollector, line, banks.level, 600.0f, nullptr);
}

// The alert that an interrupted inspection raises, while the player is in the first carriages.
void RaiseAlert() {
    // A monitor already running keeps its attack time. Enabling it also holds back
    // InspectionResumptions until it is off again.
    if (Game->DetectionMonitorIsEnabled() == 0 && levelState.carriage < 5) {
        Game->DetectionMonitorSetAttackTime(Game->GetGameTime());
        Game->DetectionMonitorEnable(1);
    }
}

// Opens the check of one stop. With a seated passenger and the player within 1200 units the
// exchange is spoken; otherwise timer 2 stands in for it and then sends the collector on.
void CollectorAtStop() {
    LevelState& s = levelState;
    if (StopOccupied(s.collectorStop) && Game->UnitsWithinRange(kPlayer, kCollector, 1200.0f, 1) == 1) {
        Game->UnitSetTarget(kCollector, PassengerAtStop(s.collectorStop));
        // The request picks the form of the answer: 849 leads to variant 0 and 822 to variant 1.
        // They come from different banks, hence the two calls.
        if (Game->RandomInt(0, 1) == 1) {
            SayTrackedLevelLine(kCollector, 849);
        } else {
            SayBlockingLine(kCollector, 822);
        }
    } else {
        StartTimer(2);
    }
    // A value other than -1 also keeps CollectorMeets from running while he stands at the stop.
    SetCurrentPassenger(s.collectorStop);
    // Time limit for the stop: if the exchange does not finish, timer 16 gives the passenger up
    // and moves on.
    StartTimer(16);
}

void GestapoAtStop() {
    LevelState& s = levelState;
    if (StopOccupied(s.gestapoStop) && Game->UnitsWithinRange(kPlayer, kInspector, 1200.0f, 1) == 1) {
        SayBlockingLine(kInspector, 852);
    } else {
        StartTimer(3);
    }
    Game->UnitSetTarget(kInspector, PassengerAtStop(s.gestapoStop));
    SetCurrentPassenger(s.gestapoStop);
    StartTimer(17);
}

void PassengerShowsTicket(int32_t variant, int32_t unit) {
    // A listed passenger's idle timer could otherwise start an idle action in the middle of
    // showing the ticket.
    StopIdleTimer(unit);
    Game->GruntGiveItem(unit, kPassengerTicket);
    Game->GruntSelectItemByKey(unit, kPassengerTicket);
    Game->UnitRequestAction(unit, 166);
    Game->UnitStopSpeech(unit);
    // Picks the answer by unit and variant: unit 186 with variant 1 says 826, unit 104 with
    // variant 0 says 809. The pairs must agree with IsTicketAnswer, or the end of the answer would
    // go unrecognised and the inspector would wait for his time limit.
    int32_t line = variant ? 825 : 809;
    if (unit == 184) {
        line = variant ? 823 : 807;
    } else if (unit == 183) {
        line = variant ? 824 : 808;
    } else if (unit == 186 || unit == 188) {
        line = variant ? 826 : 816;
    }
    SayBlockingLine(unit, line);
}

// Whether the line is the unit's answer to an inspector.
bool IsTicketAnswer(int32_t unit, int32_t line) {
    // Both variants are accepted for each unit, as the variant chosen is not stored.
    switch (unit) {
    case 104:
    case 105:
    case 185:
    case 187: return line == 809 || line == 825;
    case 186:
    case 188: return line == 816 || line == 826;
    case 184: return line == 807 || line == 823;
    case 183: return line == 808 || line == 824;
    default: return false;
    }
}

// Ends an exchange at a stop. The collector's inspecting bit decides whose round advances; only a
// bit is set here, and the next update takes the step.
void InspectorMovesOn() {
    LevelState& s = levelState;
    if (s.progressFlags & PF_COLLECTOR_INSPECTING) {
        StopAmbientLine();
        Game->UnitStopSpeech(kCollector);
        Game->UnitSay(kCollector, 769, banks.level, 600.0f, nullptr);
        Game->UnitClearTarget(kCollector);
        s.progressFlags |= PF_COLLECTOR_MOVE_ON;
    } else {
        Game->UnitClearTarget(kInspector);
        s.progressFlags |= PF_GESTAPO_MOVE_ON;
    }
    // Back to "between stops", which lets the player or the companion be checked on the way.
    s.currentPassenger = -1;
}

// Called when the inspector has reached waypoint 2 at the end of his search. The objective is
// completed at once, even if the removal itself has to wait.
void RemoveGestapoGroup() {
    LevelState& s = levelState;
    Game->MissionCompleteObjective(Objective(OBJ_E));
    if (s.progressFlags & PF_GESTAPO_REMOVED) return;
    // The pair vanishes only with the player outside region 16 and the escort back at waypoint 4.
    // Otherwise the escort is ordered there once, and timer 10 repeats the attempt.
    if (Game->PlayerInRegion(16) != 1 && Game->UnitNearWaypoint(kEscort, 4, 200.0f) == 1) {
        Game->HLODeactivate(kInspector);
        Game->HLODeactivate(kEscort);
        StopTimer(17);
        s.progressFlags |= PF_GESTAPO_REMOVED;
    } else if (!(s.progressFlags & PF_REMOVAL_ORDERED)) {
        s.progressFlags |= PF_REMOVAL_ORDERED;
        MoveToWaypoint(kEscort, 4);
        StartTimer(10);
    }
}

// The inspector checks the player or his companion when he meets them between stops.
void GestapoMeets() {
    LevelState& s = levelState;
    if (Game->UnitsWithinRange(kPlayer, kInspector, 200.0f, 1) == 1 && Game->UnitCanSee(kInspector, kPlayer, 1, 0) == 1) {
        // A running timer 19 means a check is already under way. The return also keeps the
        // companion from being checked in the same pass.
        if (TimerOn(19)) return;
        // Cancels a pending step, so the inspector does not walk off to the next stop in the
        // middle of the check.
        s.progressFlags &= ~PF_GESTAPO_MOVE_ON;
        s.currentPassenger = kPlayer;
        Game->UnitSetTarget(kInspector, kPlayer);
        // At 180 units he still walks up, and UpdateGestapoCheck halts him once he is within 150;
        // at 120 he halts here at once.
        if (Game->UnitsWithinRange(kInspector, kPlayer, 150.0f, 1) == 0) {
            s.sceneFlags |= SF_GESTAPO_WALKS_TO_PLAYER;
            Game->UnitTarget(kInspector, kPlayer);
        } else {
            Game->UnitSetAIState(kInspector, 2);
        }
        Game->UnitSetAIState(kEscort, 2);
        Game->UnitSetTarget(kEscort, kPlayer);
        SayBlockingLine(kInspector, 852);
        // The player gets until this timer runs out; its expiry turns the Gestapo against him.
        StartTimer(19);
    } else if (Game->UnitsWithinRange(kCompanion, kInspector, 300.0f, 1) == 1 &&
               Game->UnitCanSee(kInspector, kCompanion, 1, 0) == 1 && !TimerOn(19)) {
        s.progressFlags &= ~PF_GESTAPO_MOVE_ON;
        s.currentPassenger = kCompanion;
        // The companion has to leave the seat before being made to face the inspector.
        if (Game->UnitIsSeated(kCompanion) == 1) Game->SeatStandUp(kCompanion, 0);
        Game->UnitSetTarget(kCompanion, kInspector);
        Game->UnitSetAIState(kInspector, 2);
        Game->UnitSetTarget(kInspector, kCompanion);
        Game->UnitSetAIState(kEscort, 2);
        Game->UnitSetTarget(kEscort, kCompanion);
        SayBlockingLine(kInspector, 852);
        StartTimer(19);
    }
}

// The collector turns to the player, or to the companion, when he meets them between stops.
void CollectorMeets() {
    LevelState& s = levelState;
    // The starting values make the test below fail if the distance call stores nothing: 10000 is
    // too far, and no distance is less than 0.
    float toPlayer = 10000.0f;
    float toPassenger = 0.0f;
    Game->UnitsDistance(kCollector, kPlayer, &toPlayer, 1);
    Game->UnitsDistance(kCollector, PassengerAtStop(s.collectorStop), &toPassenger, 1);
    const bool bothOff = !TimerOn(0) && !TimerOn(1);
    // The player is stopped only when nearer than the passenger due next. At 150 units against 400
    // the collector turns to him; with the passenger at 100 he goes on to his stop.
    if (toPlayer < 200.0f && toPlayer < toPassenger && Game->UnitCanSee(kCollector, kPlayer, 1, 0) == 1) {
        if (!bothOff) return;
        s.progressFlags &= ~PF_COLLECTOR_MOVE_ON;
        s.currentPassenger = kPlayer;
        Game->UnitSetTarget(kCollector, kPlayer);
        if (Game->UnitsWithinRange(kCollector, kPlayer, 150.0f, 1) == 1) {
            Game->UnitSetAIState(kCollector, 2);
        } else {
            Game->UnitTarget(kCollector, kPlayer);
            s.sceneFlags |= SF_COLLECTOR_WALKS_TO_PLAYER;
        }
        CollectorSays(849);
        // Starts the demand: timer 0 repeats the request and starts timer 1, timer 1 brings
        // warning 768, the end of the warning starts timer 11, and timer 11 raises the alarm.
        // Showing the ticket breaks the chain.
        StartTimer(0);
    } else if (Game->UnitsWithinRange(kCompanion, kCollector, 300.0f, 1) == 1 &&
               Game->UnitCanSee(kCollector, kCompanion, 1, 0) == 1 && bothOff) {
        s.progressFlags &= ~PF_COLLECTOR_MOVE_ON;
        s.currentPassenger = kCompanion;
        if (Game->UnitIsSeated(kCompanion) == 1) Game->SeatStandUp(kCompanion, 0);
        Game->UnitSetTarget(kCompanion, kCollector);
        Game->UnitSetAIState(kCollector, 2);
        Game->UnitSetTarget(kCollector, kCompanion);
        CollectorSays(849);
        StartTimer(0);
    }
}

}  // namespace

// The index is bounded, so a stop of -1 yields the passenger of stop 0, not an error. Callers that
// care must test the stop first.
int32_t PassengerAtStop(int32_t stop) { return Stop(stop).passenger; }

int32_t StopOfSeat(int32_t seat) {
    for (int32_t stop = 0; stop < kStopCount; ++stop) {
        if (kStops[stop].seat == seat) return stop;
    }
    return -1;
}

// A stop is bounded to the sixteen stops, so the word never indexes past stopOccupied.
void SetCurrentPassenger(int32_t value) {
    // Unit numbers 85 and 86 lie above the highest stop index, 15, so one word can hold either
    // kind without confusion.
    if (value == kPlayer || value == kCompanion || value == -1) {
        levelState.currentPassenger = value;
    } else {
        levelState.currentPassenger = Clamp(value, 0, kStopCount - 1);
    }
}

void TriggerTicketCollector() {
    Game->UnitStartDistracted(kCollector, 31);
    Game->HLOSetFlag8(kCollector);
    static const int32_t kCollectorBehaviours[] = {30, 7, 9, 28, 22, 24, 31};
    for (const int32_t behaviour : kCollectorBehaviours) Game->UnitDisableBehaviour(kCollector, behaviour);
    Game->UnitClearThreats(kCollector);
    Game->UnitSetScriptValueB(kCollector, 1);
    // Waypoint 5 below belongs to stop 8. The collector is sent there directly and no move-on bit
    // is set, since that would step him past his first stop.
    levelState.collectorStop = 8;
    MoveToWaypoint(kCollector, 5);
    levelState.progressFlags |= PF_COLLECTOR_INSPECTING;
}

// First deals with the player or companion, as long as the ticket is neither shown nor given up
// on, then takes one step along the route if the move-on bit is set.
void UpdateCollectorCheck() {
    LevelState& s = levelState;
    if (!(s.progressFlags & (PF_TICKET_SHOWN | PF_COLLECTOR_RELEASED))) {
        if (s.currentPassenger == kPlayer) {
            if ((TimerOn(0) || TimerOn(1)) && Game->UnitsWithinRange(kPlayer, kCollector, 300.0f, 1) == 0) {
                // The player walks off: the warning comes at the next timer pass.
                StopTimer(0);
                StartTimerFor(1, 0.0f);
            }
            if ((s.sceneFlags & SF_COLLECTOR_WALKS_TO_PLAYER) && Game->UnitsWithinRange(kCollector, kPlayer, 150.0f, 1) == 1) {
                Game->UnitSetAIState(kCollector, 2);
                Game->UnitSetTarget(kCollector, kPlayer);
                s.sceneFlags &= ~SF_COLLECTOR_WALKS_TO_PLAYER;
            }
        } else if (s.currentPassenger == kCompanion) {
            // If the player comes up while the companion is being asked, the demand passes to him
            // and the running timers are kept.
            if (Game->UnitsWithinRange(kPlayer, kCollector, 200.0f, 1) == 1) {
                Game->UnitSetTarget(kCollector, kPlayer);
                s.currentPassenger = kPlayer;
            }
        } else if (s.currentPassenger == -1) {
            CollectorMeets();
        }
    }
    if (!(s.progressFlags & PF_COLLECTOR_MOVE_ON)) return;
    s.progressFlags &= ~PF_COLLECTOR_MOVE_ON;
    s.collectorStop -= 1;
    // Restarted for the walk to the stop; it is started again on arrival, so walk and exchange
    // each have their own limit.
    StartTimer(16);
    if (s.collectorStop <= -1) {
        s.collectorStop = -1;
        Game->UnitClearTarget(kCollector);
        s.progressFlags &= ~PF_COLLECTOR_INSPECTING;
        ClearBlockingLine();
        if (!(s.progressFlags & PF_ARRIVAL_STARTED)) {
            // The end of the round calls for the Gestapo's arrival. The other bit is cleared
            // because the collector is still there for the scene.
            s.trainFlags = (s.trainFlags & ~TF_ARRIVAL_WITHOUT_COLLECTOR) | TF_ARRIVAL_DUE;
        }
        return;
    }
    // Passes over the player's own seat: from 8 the step gives 7, which becomes 6, and he walks to
    // waypoint 7.
    if (s.collectorStop == 7) s.collectorStop = 6;
    MoveToWaypoint(kCollector, Stop(s.collectorStop).waypoint);
}

// Interrupts the round without losing its place, since collectorStop is untouched. It sets the
// resume bit even if no round was running, so a caller who wants a final stop must clear that bit
// afterwards.
void CollectorStopInspecting() {
    LevelState& s = levelState;
    s.currentPassenger = -1;
    Game->UnitEndDistracted(kCollector);
    Game->UnitSetScriptValueA(kCollector, 0);
    Game->UnitSetScriptValueB(kCollector, 0);
    RaiseAlert();
    StopTimer(16);
    s.progressFlags = (s.progressFlags & ~(PF_COLLECTOR_INSPECTING | PF_COLLECTOR_MOVE_ON)) | PF_COLLECTOR_RESUMES;
}

// The Gestapo's counterpart, releasing the escort along with the inspector. Calling it twice
// leaves the round in the same state.
void GestapoStopInspecting() {
    LevelState& s = levelState;
    s.currentPassenger = -1;
    Game->UnitEndDistracted(kInspector);
    Game->UnitEndDistracted(kEscort);
    RaiseAlert();
    Game->UnitSetScriptValueA(kInspector, 0);
    Game->UnitSetScriptValueB(kInspector, 0);
    StopTimer(17);
    s.progressFlags = (s.progressFlags & ~(PF_GESTAPO_INSPECTING | PF_GESTAPO_MOVE_ON)) | PF_GESTAPO_RESUMES;
}

void StartGestapoArrival(int32_t variant) {
    LevelState& s = levelState;
    StopAmbientLine();
    // Carriage 4's passengers are seated for the scene; the player's carriage stays his.
    if (s.carriage != 4) PopulateCarriage(4);
    const char* movie = variant == 1 ? "CutSceneGestapoOnlyArrive" : "CutSceneGestapoArrive";
    // The hits bit is dropped only if the scene really starts, because EndGestapoArrival is what
    // sets it again.
    if (StartCutScene(movie, 2, s.scriptRunning, s.cutScene)) s.trainFlags &= ~TF_HITS_CHECKED;
}

void EndGestapoArrival() {
    LevelState& s = levelState;
    // Seats the passengers back in the player's carriage, as the scene may have taken them to
    // carriage 4.
    PopulateCarriage(s.carriage);
    Game->DoorClose(92, 0);
    Game->UnitEndDistracted(kCollector);
    Game->UnitSetScriptValueB(kCollector, 0);
    // Timer 23 deactivates the collector later, after his state has lasted more than 3000, and
    // restarts itself until then.
    StartTimer(23);
    // Both timers would otherwise set the collector's move-on bit again after his round has been
    // closed.
    StopTimer(16);
    StopTimer(2);
    s.progressFlags &= ~(PF_COLLECTOR_INSPECTING | PF_COLLECTOR_MOVE_ON);
    s.trainFlags |= TF_HITS_CHECKED;
}

void StartGestapoInspection() {
    LevelState& s = levelState;
    Game->HLOActivate(kInspector);
    Game->HLOActivate(kEscort);
    s.trainFlags &= ~TF_GESTAPO_ABSENT;
    Game->UnitStartDistracted(kInspector, 31);
    Game->UnitStartDistracted(kEscort, 31);
    Game->HLOSetFlag8(kInspector);
    Game->HLOSetFlag8(kEscort);
    Game->UnitSetScriptValueB(kInspector, 1);
    s.progressFlags |= PF_GESTAPO_INSPECTING | PF_GESTAPO_MOVE_ON;
    // With the move-on bit set, the first update raises -1 to 0, so the round begins at stop 0.
    s.gestapoStop = -1;
    // With an alert already on, the round is put off at once; the resume bit lets it begin from
    // stop 0 later.
    if (Game->DetectionMonitorIsEnabled() == 1) GestapoStopInspecting();
    Game->MissionShowObjective(Objective(OBJ_E), 1);
}

void UpdateGestapoCheck() {
    LevelState& s = levelState;
    // Once timer 19 has run out, the player and companion are no longer checked, but the walk from
    // stop to stop below still goes on.
    if (!(s.sceneFlags & SF_GESTAPO_DONE_CHECKING)) {
        if (s.currentPassenger == kPlayer) {
            // The player walks off: the check ends at the next timer pass.
            if (TimerOn(19) && Game->UnitsWithinRange(kPlayer, kInspector, 200.0f, 1) == 0) s.timerLeft[19] = 0.0f;
            if ((s.sceneFlags & SF_GESTAPO_WALKS_TO_PLAYER) && Game->UnitsWithinRange(kInspector, kPlayer, 150.0f, 1) == 1) {
                Game->UnitSetAIState(kInspector, 2);
                Game->UnitSetTarget(kInspector, kPlayer);
                s.sceneFlags &= ~SF_GESTAPO_WALKS_TO_PLAYER;
            }
        } else if (s.currentPassenger == kCompanion) {
            if (Game->UnitsWithinRange(kPlayer, kInspector, 300.0f, 1) == 1) {
                Game->UnitSetTarget(kInspector, kPlayer);
                s.currentPassenger = kPlayer;
            }
        } else if (s.currentPassenger == -1) {
            GestapoMeets();
        }
    }
    // Both bits are needed: a move-on left over from an interrupted round must not advance the
    // stop.
    if ((s.progressFlags & (PF_GESTAPO_INSPECTING | PF_GESTAPO_MOVE_ON)) != (PF_GESTAPO_INSPECTING | PF_GESTAPO_MOVE_ON)) {
        return;
    }
    s.progressFlags &= ~PF_GESTAPO_MOVE_ON;
    s.gestapoStop += 1;
    StartTimer(17);
    if (s.gestapoStop == 7) {
        // The companion's seat is checked only while he is near it.
        if (Game->UnitNearWaypoint(kCompanion, 60, 300.0f) == 1) {
            MoveToWaypoint(kInspector, 6);
            // Leaving this at -1 lets GestapoMeets take up the companion on the way to the seat.
            s.currentPassenger = -1;
        } else {
            s.gestapoStop = 8;
        }
    }
    if (s.gestapoStop < kStopCount) {
        MoveToWaypoint(kInspector, Stop(s.gestapoStop).waypoint);
        // Timers already running are left alone, so a quick series of stops does not keep putting
        // off the escort's move.
        if (!TimerOn(4)) StartTimer(4);
        if (!TimerOn(5)) StartTimer(5);
        return;
    }
    s.gestapoStop = kStopCount;
    // Swaps one bit for the other: InspectorRouteEnded then treats waypoint 2 as the end of the
    // search, and timer 5 sends the escort to waypoint 4 instead of to a stop.
    s.progressFlags = (s.progressFlags & ~PF_GESTAPO_INSPECTING) | PF_GESTAPO_SEARCH_ENDED;
    Game->UnitClearTarget(kInspector);
    StopTimer(17);
    MoveToWaypoint(kInspector, 2);
    StartTimer(4);
    StartTimer(5);
}

// Restarts interrupted rounds once the detection monitor is off. Each resume bit is consumed, so a
// round is restarted once per interruption.
void InspectionResumptions() {
    LevelState& s = levelState;
    if ((s.progressFlags & PF_COLLECTOR_RESUMES) && !Monitor()) {
        s.progressFlags |= PF_COLLECTOR_INSPECTING | PF_COLLECTOR_MOVE_ON;
        // Makes up for the step the move-on bit will take: interrupted at 5, the index becomes 6
        // and the next update brings it back to 5.
        s.collectorStop = Clamp(s.collectorStop + 1, 0, 8);
        Game->UnitStartDistracted(kCollector, 31);
        Game->UnitSetDistractedMode2(kCollector);
        // After his alarm the collector resumes his round without this value being set again.
        if (!(s.progressFlags & PF_COLLECTOR_RELEASED)) Game->UnitSetScriptValueB(kCollector, 1);
        // These two kinds are the ones his alarm may have enabled.
        DisableSpawnKind(4);
        DisableSpawnKind(5);
        s.progressFlags &= ~PF_COLLECTOR_RESUMES;
    }
    if ((s.progressFlags & PF_GESTAPO_RESUMES) && !Monitor()) {
        Game->UnitStartDistracted(kInspector, 31);
        Game->UnitStartDistracted(kEscort, 31);
        if (s.progressFlags & PF_GESTAPO_SEARCH_ENDED) {
            MoveToWaypoint(kEscort, 4);
            MoveToWaypoint(kInspector, 2);
        } else {
            s.progressFlags = (s.progressFlags & ~PF_GESTAPO_ALARM_SAID) | PF_GESTAPO_INSPECTING | PF_GESTAPO_MOVE_ON;
            // The inspector counts upwards, so his index goes back by one: 5 becomes 4 and the
            // update returns to 5. A round not yet begun stays at -1 and starts at 0.
            if (s.gestapoStop > 0) s.gestapoStop -= 1;
            if (!(s.sceneFlags & SF_GESTAPO_AGAINST_PLAYER)) Game->UnitSetScriptValueB(kInspector, 1);
        }
        s.progressFlags &= ~PF_GESTAPO_RESUMES;
    }
}

void InspectorRouteEnded(int32_t unit) {
    LevelState& s = levelState;
    if (unit == kCollector) {
        if (!(s.progressFlags & PF_COLLECTOR_INSPECTING)) return;
        const int32_t waypoint = Stop(s.collectorStop).waypoint;
        if (Game->UnitNearWaypoint(kCollector, waypoint, 200.0f) != 0) {
            // A running timer 2 means this stop is already being handled as an empty one; a
            // repeated arrival must not open it again.
            if (!TimerOn(2)) CollectorAtStop();
        } else {
            MoveToWaypoint(kCollector, waypoint);
        }
        return;
    }
    if (unit != kInspector) return;
    if (s.progressFlags & PF_GESTAPO_INSPECTING) {
        if (s.gestapoStop != 7) {
            const int32_t waypoint = Stop(s.gestapoStop).waypoint;
            if (Game->UnitNearWaypoint(kInspector, waypoint, 200.0f) != 0) {
                GestapoAtStop();
            } else {
                MoveToWaypoint(kInspector, waypoint);
            }
        } else if (Game->UnitNearWaypoint(kInspector, 6, 200.0f) != 0) {
            if (Game->UnitsWithinRange(kCompanion, kInspector, 1200.0f, 1) == 1) SayBlockingLine(kInspector, 852);
            Game->UnitSetTarget(kInspector, kCompanion);
        } else {
            MoveToWaypoint(kInspector, 6);
        }
    } else if (s.progressFlags & PF_GESTAPO_SEARCH_ENDED) {
        if (Game->UnitNearWaypoint(kInspector, 2, 200.0f) == 1) {
            RemoveGestapoGroup();
        } else {
            MoveToWaypoint(kInspector, 2);
        }
    }
}

// Moves the exchange on by the speaker and the tracked line. Any line of the collector or
// inspector counts as handled; for others the result is true only for a ticket answer.
bool InspectionSpeechEnded(int32_t unit) {
    LevelState& s = levelState;
    const int32_t line = TrackedLine();
    if (unit == kCollector) {
        if (line == 822 || line == 849) {
            // Must come before the passenger speaks, since clearing afterwards would wipe out the
            // newly tracked answer.
            ClearBlockingLine();
            if (s.collectorStop != -1) PassengerShowsTicket(line == 822 ? 1 : 0, PassengerAtStop(s.collectorStop));
        } else if (line == 768) {
            StartTimer(11);
            ClearBlockingLine();
        }
        return true;
    }
    if (unit == kInspector) {
        const int32_t p = s.currentPassenger;
        if (line == 852 && p != kPlayer && p != kCompanion && p != -1) {
            PassengerShowsTicket(0, PassengerAtStop(s.gestapoStop));
        }
        return true;
    }
    if (!IsTicketAnswer(unit, line)) return false;
    ClearBlockingLine();
    Game->GruntRemoveItemById(unit, kPassengerTicket);
    PlayIdleAction(unit);
    InspectorMovesOn();
    return true;
}

void InspectionAlarm(int32_t unit) {
    LevelState& s = levelState;
    if (unit == kCollector) {
        // Comes first because it ends the collector's distraction; the new one is started below.
        CollectorStopInspecting();
        MoveToWaypoint(kCollector, 22);
        Game->UnitSetDistractedMode3(kCollector);
        Game->UnitStartDistracted(kCollector, 90);
        // Spawn kinds 4 and 5 answer his alarm only when there is no Gestapo on the train to do
        // so.
        if (s.trainFlags & TF_GESTAPO_ABSENT) {
            EnableSpawnKind(4);
            EnableSpawnKind(5);
        }
        return;
    }
    if (unit == kInspector && !(s.progressFlags & PF_GESTAPO_ALARM_SAID)) {
        StopAmbientLine();
        Game->UnitStopSpeech(kInspector);
        Game->UnitSayDefault(kInspector, 853, banks.speech, 600.0f);
        s.progressFlags |= PF_GESTAPO_ALARM_SAID;
    }
    if (unit == kInspector || unit == kEscort) GestapoStopInspecting();
}

void InspectionAlertOver(int32_t unit) {
    if (unit == kCollector) {
        StopTimer(0);
        StopTimer(1);
        StopTimer(11);
        CollectorStopInspecting();
    } else if (unit == kInspector) {
        if (TimerOn(19)) {
            // During a check the stop is left to the expiry of timer 19, which also turns the
            // Gestapo against the player; a direct stop would miss that.
            levelState.timerLeft[19] = 0.0f;
        } else {
            GestapoStopInspecting();
        }
    }
}

void PlayerTicketAnimationEnded() {
    LevelState& s = levelState;
    Game->HudSetValue(1);
    Game->UnitStopSpeech(kCollector);
    CollectorSays(769);
    // The next move-on takes him back to the stop he was heading for.
    s.collectorStop = Clamp(s.collectorStop + 1, -1, kStopCount);
    s.trackedLine = 0;
    s.currentPassenger = -1;
    s.progressFlags |= PF_COLLECTOR_MOVE_ON;
    Game->UnitClearTarget(kCollector);
}

bool InspectionTimerExpired(int32_t timer) {
    LevelState& s = levelState;
    // Read once for the demand timers 0, 1 and 11, whose expiry does nothing after the ticket has
    // been shown.
    const bool ticketShown = (s.progressFlags & PF_TICKET_SHOWN) != 0;
    switch (timer) {
    case 0:
        if (!ticketShown) {
            CollectorSays(849);
            StartTimer(1);
        }
        return true;
    case 1:
        // The collector's warning and alarm are his own lines of the level bank.
        if (!ticketShown) SayTrackedLevelLine(kCollector, 768);
        return true;
    case 2:
        // Reached after a stop where nothing was said, because it was empty or the player was too
        // far away.
        Game->UnitClearTarget(kCollector);
        PlayIdleAction(PassengerAtStop(s.collectorStop));
        s.progressFlags |= PF_COLLECTOR_MOVE_ON;
        s.currentPassenger = -1;
        return true;
    case 3:
        Game->UnitClearTarget(kInspector);
        PlayIdleAction(PassengerAtStop(s.gestapoStop));
        s.progressFlags |= PF_GESTAPO_MOVE_ON;
        s.currentPassenger = -1;
        return true;
    case 4: return true;
    // While the search runs, the escort goes to his place beside the inspector's stop, for example
    // waypoint 29 for stop 2; otherwise he returns to waypoint 4.
    case 5: MoveToWaypoint(kEscort, (s.progressFlags & PF_GESTAPO_INSPECTING) ? Stop(s.gestapoStop).escortWaypoint : 4); return true;
    case 10:
        if (s.progressFlags & PF_GESTAPO_REMOVED) return true;
        // Besides the places, both must have been in their state for more than 3000. Failing any
        // condition, both are ordered back and the timer starts again.
        if (Game->PlayerInRegion(16) != 1 && Game->UnitNearWaypoint(kEscort, 4, 200.0f) == 1 &&
            Game->UnitTimeInState(kInspector) > 3000 && Game->UnitTimeInState(kEscort) > 3000) {
            Game->HLODeactivate(kInspector);
            Game->HLODeactivate(kEscort);
            s.trainFlags = (s.trainFlags & ~TF_ALERT) | TF_GESTAPO_ABSENT;
            StopTimer(17);
            s.progressFlags |= PF_GESTAPO_REMOVED;
        } else {
            MoveToWaypoint(kEscort, 4);
            MoveToWaypoint(kInspector, 2);
            StartTimer(10);
        }
        return true;
    case 11:
        if (!ticketShown) {
            SayTrackedLevelLine(kCollector, 850);
            // Set before the alarm is raised, so SightingAnswer already treats the collector as
            // hostile to the player and the update stops asking for the ticket.
            s.progressFlags |= PF_COLLECTOR_RELEASED;
            Game->UnitClearTarget(kCompanion);
            AlarmRaised(kCollector);
        }
        return true;
    case 16:
        // Lost on his way: routed to the same stop again; stuck with a passenger: he skips him.
        if (s.currentPassenger == -1) {
            // From 4 this gives 5, and the move-on step returns to 4. In the other branch the
            // index stays, so the step goes on to the next stop.
            s.collectorStop = Clamp(s.collectorStop + 1, 0, 8);
            Game->UnitClearTarget(kCollector);
        } else {
            Game->UnitClearTarget(kCollector);
            PlayIdleAction(PassengerAtStop(s.collectorStop));
            s.currentPassenger = -1;
        }
        s.progressFlags |= PF_COLLECTOR_MOVE_ON;
        return true;
    case 17:
        if (s.currentPassenger == -1) {
            // The same correction in the inspector's direction: 3 becomes 2 and the step returns
            // to 3.
            s.gestapoStop = Clamp(s.gestapoStop - 1, 0, kStopCount - 1);
            Game->UnitClearTarget(kInspector);
        } else {
            Game->UnitClearTarget(kInspector);
            PlayIdleAction(PassengerAtStop(s.gestapoStop));
            s.currentPassenger = -1;
        }
        s.progressFlags |= PF_GESTAPO_MOVE_ON;
        return true;
    case 18:
        if (!(s.progressFlags & PF_ARRIVAL_STARTED)) s.trainFlags |= TF_ARRIVAL_DUE | TF_ARRIVAL_WITHOUT_COLLECTOR;
        return true;
    case 19:
        // Stopping sets the resume bit, so the round can go on after the alert, but with the bits
        // below it no longer checks the player or companion.
        GestapoStopInspecting();
        Game->UnitClearTarget(kCompanion);
        s.sceneFlags |= SF_GESTAPO_DONE_CHECKING | SF_GESTAPO_AGAINST_PLAYER;
        return true;
    case 23:
        if (Game->UnitTimeInState(kCollector) > 3000) {
            // A captured collector is left in place, and the timer is not started again for him.
            if (Game->HLOIsActive(kCollector) == 1 && Game->GruntIsCaptured(kCollector) == 0) Game->HLODeactivate(kCollector);
        } else {
            StartTimer(23);
        }
        return true;
    default: return false;
    }
}
