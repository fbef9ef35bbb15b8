// Level10's camp population: the proximity list switched on near the player, the camp prisoners
// placed per proximity zone, the outside group with its spawn points, and the ambient chatter.
#include "levels/Level10/Level10.h"

// The camp prisoners by slot; slots 1 and 2 form the first pair, 4 and 5 the second.
const int32_t kCampPrisoners[kCampPrisonerCount] = {517, 520, 519, 518, 525, 523, 522, 521, 524, 526, 527};

namespace {

constexpr int32_t kProximityCount = 10;
const int32_t kProximityList[kProximityCount] = {150, 149, 444, 447, 151, 154, 155, 156, 157, 158};
// UnitsWithinRange is asked with this one range both for switching a unit on and for switching it
// off, so there is no dead band between the two.
constexpr float kProximityRange = 4000.0f;

// Each zone's waypoint per prisoner slot (-1: the slot is not used there) and its limit.
struct ProximityZoneRow {
    // Column i belongs to kCampPrisoners[i], so the two tables must keep the same slot order.
    // Slots 1 and 2, and slots 4 and 5, are either both set or both -1 in every row;
    // SetProximityZone tests just the first of each pair.
    int32_t waypoints[kCampPrisonerCount];
    // Upper bound on the prisoners placed, pairs included. It may be lower than the number of
    // waypoints: zone 8 has six waypoints and a limit of 3, which gives one pair and one single.
    int32_t limit;
};
// Indexed by zone number. Row 0 keeps the numbering aligned; SetProximityZone returns for zone 0
// before it reads a row.
const ProximityZoneRow kZones[kProximityZoneCount] = {
    {{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, 0},
    {{-1, -1, -1, -1, -1, -1, -1, 234, 236, 235, 233}, 4},
    {{194, 203, 204, 195, -1, -1, -1, -1, -1, -1, -1}, 4},
    {{-1, 198, 197, 196, 199, 200, -1, -1, -1, -1, -1}, 5},
    {{228, 225, 226, 229, 232, 231, -1, 227, -1, -1, -1}, 7},
    {{-1, 206, 207, -1, -1, -1, -1, -1, -1, -1, 205}, 3},
    {{-1, -1, -1, 222, 224, 223, -1, 220, -1, -1, -1}, 4},
    {{217, -1, -1, 215, -1, -1, 216, 219, -1, -1, -1}, 4},
    {{-1, 211, 210, -1, 214, 213, -1, 209, 212, -1, -1}, 3},
};

// The outside group, the units spawned for it and the points that feed them.
const int32_t kOutsideGroup[3] = {552, 553, 554};
constexpr int32_t kFirstSpawned = 548;
constexpr int32_t kFirstOutsidePoint = 281;
constexpr int32_t kOutsidePointCount = 6;
// Timers 31 to 36 run parallel to points 281 to 286, one timer per point.
constexpr int32_t kFirstOutsideTimer = 31;

int32_t proximityFrames = 0;
int32_t proximityIndex = 0;

// Pair slots are filled two at a time by SetProximityZone and skipped by FindFreeSlot. They are
// also the slots whose prisoners AmbientChatter considers as speakers.
bool IsPairSlot(int32_t slot) { return slot == 1 || slot == 2 || slot == 4 || slot == 5; }

// Activates or deactivates on a change alone: a unit already in the wanted state is left
// untouched, and so is one for which the range query answers neither 0 nor 1.
void ProximityTest(int32_t unit) {
    const int32_t near = Game->UnitsWithinRange(kPlayer, unit, kProximityRange, 0);
    const bool active = Game->HLOIsActive(unit) == 1;
    if (near == 1 && !active) {
        Game->HLOActivate(unit);
    } else if (near == 0 && active) {
        Game->HLODeactivate(unit);
    }
}

// The flag has to be cleared along with the units, because SetProximityZone refreshes the list on
// the return to zone 0 just when it finds the flag clear.
void DisableProximityUpdateSystem() {
    levelState.lf3 &= ~LF3_PROXIMITY_UPDATE;
    for (const int32_t unit : kProximityList) Game->HLODeactivate(unit);
}

void ClearIncidentalPOWs() {
    for (const int32_t prisoner : kCampPrisoners) Game->HLODeactivate(prisoner);
    // Unit 543 is activated together with prisoner 526 in PlaceCampPrisoner, so it has to go when
    // he goes.
    Game->HLODeactivate(543);
}

// The prisoner walks 50.0 ahead of the waypoint, along its direction.
void StepAhead(int32_t id, int32_t waypoint) {
    float position[3] = {0.0f, 0.0f, 0.0f};
    float angles[3] = {0.0f, 0.0f, 0.0f};
    float direction[3] = {0.0f, 0.0f, 0.0f};
    Game->WaypointGetPosition(position, waypoint);
    Game->WaypointGetDirection(angles, waypoint);
    Game->ScriptAnglesToDirection(angles, direction);
    // With the waypoint at (100, 200, 0) and a direction of (1, 0, 0) the target is (150, 200, 0).
    for (int32_t i = 0; i < 3; ++i) position[i] += 50.0f * direction[i];
    Game->GruntStepToPosition(id, position, angles, 0.0f);
}

// The prisoner is activated and put on his waypoint first; the step ahead, movement state and item
// then apply to a unit that is already in place.
void PlaceCampPrisoner(int32_t waypoint, int32_t id) {
    Game->HLOActivate(id);
    Game->UnitPlaceAtWaypointAndForget(id, waypoint);
    switch (id) {
    case 517:
        StepAhead(id, waypoint);
        Game->GruntSetMovementState(517, 254);
        break;
    case 518: Game->GruntSetMovementState(518, 148); break;
    case 519:
        StepAhead(id, waypoint);
        Game->GruntSetMovementState(519, 175);
        break;
    case 520:
        StepAhead(id, waypoint);
        Game->GruntSetMovementState(520, 176);
        break;
    case 521:
        StepAhead(id, waypoint);
        Game->GruntSetMovementState(521, 277);
        Game->GruntSelectItemByKey(521, 536);
        break;
    case 522:
        Game->GruntSetMovementState(522, 309);
        Game->GruntSelectItemByKey(522, 541);
        break;
    case 523:
    case 525: Game->GruntSetMovementState(id, 1); break;
    case 524:
        StepAhead(id, waypoint);
        Game->GruntSetMovementState(524, 271);
        Game->GruntSelectItemByKey(524, 535);
        break;
    case 526:
        Game->GruntSetMovementState(526, 276);
        Game->HLOActivate(543);
        break;
    case 527: Game->GruntSetMovementState(527, 253); break;
    default: break;
    }
    // Gives the first idle action. Prisoners without a case in NextIdleAction, such as 517 or 526,
    // pass through it without effect.
    NextIdleAction(id);
}

// From a random slot upward, wrapping, the first usable slot of the zone whose prisoner is not
// placed yet: a non-pair slot with a waypoint. Gives up after one round of the slots.
int32_t FindFreeSlot(const ProximityZoneRow& zone) {
    int32_t slot = Game->RandomInt(0, kCampPrisonerCount - 1);
    // The number of tries equals the number of slots, so one full round tests each slot once,
    // wherever the random start lies.
    for (int32_t tries = 0; tries < kSlotSearchTries; ++tries) {
        if (slot < 0 || slot >= kCampPrisonerCount) slot = 0;
        // Being active is what marks a prisoner as placed, which relies on SetProximityZone having
        // deactivated them all beforehand. Example for zone 8 with start slot 9: slots 9, 10 and 0
        // to 6 are rejected for a missing waypoint or as pair slots, and slot 7 is returned if
        // prisoner 521 is not active.
        if (zone.waypoints[slot] != -1 && !IsPairSlot(slot) && Game->HLOIsActive(kCampPrisoners[slot]) != 1) {
            return slot;
        }
        slot = slot + 1 < kCampPrisonerCount ? slot + 1 : 0;
    }
    return -1;
}

// The spawned unit's record in the block, or null for another unit.
int32_t* SpawnRecord(int32_t unit) {
    // The null result doubles as the membership test: IsSpawnedCampUnit and the three spawn
    // handlers rely on it to ignore other units.
    if (unit < kFirstSpawned || unit >= kFirstSpawned + kSpawnedUnitCount) return nullptr;
    return &levelState.spawnedFrom[unit - kFirstSpawned];
}

}  // namespace

// Both counters live outside levelState, so resetting or restoring the block does not touch them.
void ResetCampCounters() {
    proximityFrames = 0;
    proximityIndex = 0;
}

// Tests the whole list in one go, so that the units near the player are right at once instead of
// over the many calls ProximityUpdate needs.
void ProximityRefresh() {
    for (const int32_t unit : kProximityList) ProximityTest(unit);
}

void ProximityUpdate() {
    ++proximityFrames;
    // Works on every second call and tests one unit each time, so a full pass over the ten units
    // takes 20 calls.
    if (proximityFrames % 2 != 0) return;
    const SectionTimer timer(0, "proximity");
    if (proximityIndex < 0 || proximityIndex >= kProximityCount) proximityIndex = 0;
    const int32_t unit = kProximityList[proximityIndex];
    // Advanced before the test for a dead unit; otherwise the index would stay on that unit and
    // the rest of the list would no longer be updated.
    proximityIndex = (proximityIndex + 1) % kProximityCount;
    if (Game->UnitIsDead(unit) == 1) return;
    ProximityTest(unit);
}

// Zones change by way of zone 0: a nonzero zone is left for 0 when the player is out of its
// regions, and a new one is chosen on a later call. Walking from region 30 to region 31 therefore
// goes from zone 6 to 0 in one call and to 7 in the next.
void ProximityZones() {
    const LevelState& s = levelState;
    switch (s.proximityZone) {
    case 0:
        if (s.campZone == 1) {
            static const int32_t kRegions[] = {34, 30, 31, 32, 33};
            static const int32_t kZonesFor[] = {5, 6, 7, 8, 4};
            // The two arrays are read in parallel and the first region that matches wins: a player
            // in both 34 and 30 gets zone 5.
            for (int32_t i = 0; i < 5; ++i) {
                if (!UnitIn(kPlayer, kRegions[i])) continue;
                SetProximityZone(kZonesFor[i]);
                // Zone 6 brings two more units that are not in the prisoner table. Leaving the
                // zone in case 6 below undoes this, so the two places must stay in step.
                if (kZonesFor[i] == 6) {
                    Game->HLOActivate(kTailor);
                    if (!(levelState.lf & LF_ROLL_CALL_PASSED)) Game->HLOActivate(kUnit460);
                }
                break;
            }
        } else if (s.campZone == 2) {
            if (UnitIn(kPlayer, 29) || UnitIn(kPlayer, 60) || UnitIn(kPlayer, 55)) {
                SetProximityZone(1);
            } else if (UnitIn(kPlayer, 37)) {
                SetProximityZone(2);
            } else if (UnitIn(kPlayer, 35)) {
                SetProximityZone(3);
            } else if (UnitIn(kPlayer, 33)) {
                SetProximityZone(4);
            }
        }
        break;
    case 1:
        if (!UnitIn(kPlayer, 29) && !UnitIn(kPlayer, 60) && !UnitIn(kPlayer, 55)) SetProximityZone(0);
        break;
    case 6:
        if (!UnitIn(kPlayer, 30)) {
            SetProximityZone(0);
            Game->HLODeactivate(kTailor);
            if (!(levelState.lf & LF_ROLL_CALL_PASSED)) Game->HLODeactivate(kUnit460);
        }
        break;
    default: {
        // Zones 2, 3, 4, 5, 7 and 8 each end when the player leaves their one region.
        static const int32_t kZoneRegion[kProximityZoneCount] = {-1, -1, 37, 35, 33, 34, -1, 31, 32};
        const int32_t zone = s.proximityZone;
        // Zones 0, 1 and 6 have their own cases and hold -1 here, which keeps them from being
        // tested against a region.
        if (zone >= 0 && zone < kProximityZoneCount && kZoneRegion[zone] >= 0 && !UnitIn(kPlayer, kZoneRegion[zone])) {
            SetProximityZone(0);
        }
        break;
    }
    }
}

// Clears the old population, then either resumes the proximity list (zone 0) or switches that list
// off and fills the new zone with prisoners, pairs first and singles after.
void SetProximityZone(int32_t zone) {
    const SectionTimer timer(1, "zone placing");
    LevelState& s = levelState;
    // The ambient speaker may be one of the prisoners deactivated next, so his line is stopped
    // first.
    StopAmbientLine();
    ClearIncidentalPOWs();
    // A zone out of range still ends the ambient line and clears the prisoners, but leaves
    // proximityZone as it was.
    if (zone < 0 || zone >= kProximityZoneCount) return;
    s.proximityZone = zone;
    if (zone == 0) {
        if (!(s.lf3 & LF3_PROXIMITY_UPDATE)) {
            ProximityRefresh();
            s.lf3 |= LF3_PROXIMITY_UPDATE;
        }
        return;
    }
    // Must come before CountActiveUnits, so that the ten list units no longer take up room in the
    // count.
    DisableProximityUpdateSystem();
    const ProximityZoneRow& row = kZones[zone];
    // Fills up to 14 active units. With 11 active in zone 4, n is 3, below the limit of 7: the
    // first pair takes two, the second pair no longer fits, and one single follows.
    int32_t n = 14 - Game->CountActiveUnits();
    if (n < 0) n = 0;
    if (n > row.limit) n = row.limit;
    if (n == 0) return;
    // A pair is placed whole or not at all; with n at 1 the remaining place goes to a single.
    if (row.waypoints[1] != -1 && n >= 2) {
        PlaceCampPrisoner(row.waypoints[1], kCampPrisoners[1]);
        PlaceCampPrisoner(row.waypoints[2], kCampPrisoners[2]);
        n -= 2;
    }
    if (row.waypoints[4] != -1 && n >= 2) {
        PlaceCampPrisoner(row.waypoints[4], kCampPrisoners[4]);
        PlaceCampPrisoner(row.waypoints[5], kCampPrisoners[5]);
        n -= 2;
    }
    for (; n > 0; --n) {
        const int32_t slot = FindFreeSlot(row);
        if (slot < 0) break;
        PlaceCampPrisoner(row.waypoints[slot], kCampPrisoners[slot]);
    }
}

void NextIdleAction(int32_t id) {
    // Used by 519 and 520 alone, which also start a timer of their own; the other units just
    // request an action.
    const float delay = Game->RandomFloat(3.0f, 6.0f);
    const LevelTimers timers = Timers();
    switch (id) {
    case 520:
        Game->UnitRequestAction(520, Game->RandomInt(0, 2) == 0 ? 159 : 160);
        TimerStartFor(timers, 24, delay);
        break;
    case 519: {
        const int32_t k = Game->RandomInt(0, 3);
        // 159 covers two of the four values, so it is twice as likely as 161 or 162.
        Game->UnitRequestAction(519, k == 0 ? 161 : (k == 1 ? 162 : 159));
        TimerStartFor(timers, 25, delay);
        break;
    }
    case 523:
    case 525:
    case 553:
    case 554: {
        // The values 0 to 15 map onto actions 241 to 256: 0 to 11 give 241 to 252, 12 to 14 give
        // 254 to 256, and 15 keeps the preset 253. A draw of 13 gives 255.
        const int32_t k = Game->RandomInt(0, 15);
        int32_t action = 253;
        if (k >= 0 && k <= 11) {
            action = k + 241;
        } else if (k >= 12 && k <= 14) {
            action = 254 + (k - 12);
        }
        Game->UnitRequestAction(id, action);
        break;
    }
    case 524: Game->UnitRequestAction(524, Game->RandomInt(0, 1) == 1 ? 258 : 257); break;
    default: break;
    }
}

// LF3_OUTSIDE_GROUP remembers whether the group is present, so asking for the state it already has
// sets up or resets nothing again.
void SetOutsideGroup(int32_t on) {
    LevelState& s = levelState;
    const bool present = (s.lf3 & LF3_OUTSIDE_GROUP) != 0;
    if (on == 1 && !present) {
        for (int32_t p = kFirstOutsidePoint; p < kFirstOutsidePoint + kOutsidePointCount; ++p) {
            Game->SpawnPointSetup(p, 1, 1, 3);
        }
        for (const int32_t unit : kOutsideGroup) Game->HLOActivate(unit);
        Game->UnitPlaceAtWaypointAndForget(552, 280);
        Game->GruntSetMovementState(552, 278);
        Game->UnitPlaceAtWaypointAndForget(553, 287);
        Game->UnitPlaceAtWaypointAndForget(554, 288);
        // 553 and 554 get no movement state here as 552 does; their idle actions are started by
        // these calls.
        NextIdleAction(553);
        NextIdleAction(554);
    } else if (on == 0 && present) {
        for (int32_t p = kFirstOutsidePoint; p < kFirstOutsidePoint + kOutsidePointCount; ++p) {
            Game->SpawnPointReset(p, 0);
        }
        // CampUnitRetired may have left timers running for these points; they are stopped so that
        // none runs on after the group is gone.
        for (int32_t t = kFirstOutsideTimer; t < kFirstOutsideTimer + kOutsidePointCount; ++t) TimerStop(Timers(), t);
        for (const int32_t unit : kOutsideGroup) Game->HLODeactivate(unit);
    }
    if (on == 1) {
        s.lf3 |= LF3_OUTSIDE_GROUP;
    } else {
        s.lf3 &= ~LF3_OUTSIDE_GROUP;
    }
}

void AmbientChatter() {
    const SectionTimer timer(2, "chatter");
    LevelState& s = levelState;
    // A new line needs the prisoners present and nobody speaking: no blocking line, no ambient
    // speaker and no conversation.
    if ((s.lf3 & LF3_CAMP_PRISONERS) && s.blockingLine == 0 && s.ambientSpeaker == -1 && s.conversation == 0) {
        // Starting value and hearing range in one: a prisoner at 600 or farther is not chosen.
        float best = 600.0f;
        int32_t candidate = -1;
        float d = 0.0f;  // the last distance measured
        int32_t slot = Game->RandomInt(0, kCampPrisonerCount - 1);
        for (int32_t k = 0; k < kCampPrisonerCount; ++k) {
            if (slot < 0 || slot >= kCampPrisonerCount) slot = 0;
            if (IsPairSlot(slot)) {
                const int32_t prisoner = kCampPrisoners[slot];
                // The previous speaker is passed over, so that nearby prisoners take turns.
                if (Game->UnitsDistance(kPlayer, prisoner, &d, 1) == 1 && d < best && prisoner != s.lastAmbientSpeaker) {
                    best = d;
                    candidate = prisoner;
                }
            }
            // The walk reaches the last slot once in its eleven steps wherever it starts, so this
            // test runs once per call.
            if (slot == kCampPrisonerCount - 1 && Game->PlayerNearUnit(kChatterUnit, 400.0f) == 1) {
                candidate = kChatterUnit;
                best = d;
            }
            slot = slot + 1 < kCampPrisonerCount ? slot + 1 : 0;
        }
        if (best > 1500.0f) {
            candidate = s.lastAmbientSpeaker;
        } else {
            // Also stores -1 when nobody was found, which lets the previous speaker be chosen
            // again. A prisoner alone near the player thus speaks in every second round that gets
            // this far.
            s.lastAmbientSpeaker = candidate;
        }
        if (candidate != -1) {
            Game->UnitSayDefault(candidate, 3543, banks.common.speech, 200.0f);
            s.ambientSpeaker = candidate;
        }
    }
    // Restarted whether or not anyone spoke; without it a call that found the way blocked would
    // end the chatter.
    TimerStartFor(Timers(), 30, Game->RandomFloat(1.0f, 4.0f));
}

bool IsSpawnedCampUnit(int32_t unit) { return SpawnRecord(unit) != nullptr; }

// Holds the same ids as the cases of NextIdleAction; a unit added to one has to be added to the
// other.
bool IsIdleCampUnit(int32_t unit) {
    return unit == 519 || unit == 520 || unit == 523 || unit == 524 || unit == 525 || unit == 553 || unit == 554;
}

// A spawned unit walks to a random point of the group that it does not stand near. The draw is
// repeated at most a bounded number of times, keeping the last.
void CampUnitSpawned(int32_t unit, int32_t point) {
    int32_t* record = SpawnRecord(unit);
    if (!record) return;
    *record = point;
    int32_t waypoint = kFirstOutsidePoint + Game->RandomInt(0, kOutsidePointCount - 1);
    // The first draw above counts, so up to 15 redraws follow. The bound ends the loop even if the
    // unit stands near every waypoint of the group.
    for (int32_t draws = 1; draws < kSpawnWaypointDraws && Game->UnitNearWaypoint(unit, waypoint, 400.0f) == 1; ++draws) {
        waypoint = kFirstOutsidePoint + Game->RandomInt(0, kOutsidePointCount - 1);
    }
    Game->UnitSetWaypoint(unit, waypoint);
    Game->UnitResumeWaypoints(unit);
}

// A spawned unit taken back: its point spawns again 5 to 15 s later while the camp prisoners are
// present. A recorded point that is none of the group's restarts no timer.
void CampUnitRetired(int32_t unit) {
    int32_t* record = SpawnRecord(unit);
    if (!record) return;
    if (levelState.lf3 & LF3_CAMP_PRISONERS) {
        const int32_t point = *record;
        if (point >= kFirstOutsidePoint && point < kFirstOutsidePoint + kOutsidePointCount) {
            // Point 283 starts timer 33, for example.
            TimerStartFor(Timers(), kFirstOutsideTimer + (point - kFirstOutsidePoint), Game->RandomFloat(5.0f, 15.0f));
        }
    }
    *record = -1;
}

// Reads the record without clearing it, because CampUnitRetired still needs the point to pick the
// timer.
void CampUnitAtWaypoint(int32_t unit) {
    const int32_t* record = SpawnRecord(unit);
    if (!record) return;
    Game->UnitSetAIState(unit, 2);
    Game->SpawnPointReset(*record, 0);
}
