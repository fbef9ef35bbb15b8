/*
 * Keeps the table of seats and moves units on and off them. seatAdd ties an entry to a waypoint
 * key, seatFindNearestFree picks an entry for a unit, and seatSitDown puts the unit there.
 * seatStandUp either empties the seat or leaves its pending word set, and StandUpSeatedOccupants
 * tries those again. A key of -1 marks a free entry, so searches by key or by unit pass over it.
 */
#include "ai/SeatTable.h"

#include <cfloat>

#include "Core/Angles.h"
#include "Core/ByteStream.h"
#include "Core/DebugMessage.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOManager.h"
#include "objects/Unit.h"
#include "objects/ViewTests.h"
#include "shell/GameLinks.h"
#include "world/WaypointManager.h"

SeatTable* g_pSeatTable = nullptr;

namespace seattable {

constexpr int32_t kSitAction = 156;
constexpr int32_t kSitAtOnceAction = 316;
// The alternative seated actions, chosen by the soldier flag that the script row UnitSetFlagF sets.
constexpr int32_t kAltSitAction = 163;
constexpr int32_t kAltSitAtOnceAction = 317;
constexpr uint32_t kAltSeatedFlag = 1u << 5;
constexpr int32_t kStandAction = 157;
// The soldier's sit mode (the mode choice and the soldier's speed know it by this number).
constexpr int32_t kSitMode = MOVE_SIT;
constexpr int32_t kWalkMode = 2;
constexpr float kSeatOffset = 50.0f;
constexpr float kStepSpeed = 350.0f;
constexpr float kStepTurnRate = 140.0f;
constexpr float kSeatCone = 20.0f;
// The reach squared, 300 * 300, to be compared with a squared distance.
constexpr float kSeatReach2 = 90000.0f;

// Null and non-unit objects both give null, so callers need one test for either.
CHLOUnit* AsUnit(CHLO* hlo) { return hlo != nullptr && hlo->IsUnit() ? static_cast<CHLOUnit*>(hlo) : nullptr; }

// The seat's waypoint position and direction; false when the key names no waypoint.
bool SeatPlace(int32_t key, FVEC3* position, FVEC3* direction)
{
    // The key of a free entry, -1, fails this range test too. On false the outputs are left
    // unwritten.
    if (g_pWaypointManager == nullptr || key < 0 || key >= g_pWaypointManager->GetCount()) return false;
    const FVEC3* at = g_pWaypointManager->GetPosition(key);
    const FVEC3* angles = g_pWaypointManager->GetDirection(key);
    if (at == nullptr || angles == nullptr) return false;
    *position = *at;
    *direction = *angles;
    return true;
}

void SwitchMoveMode(CHLOUnit* unit, int32_t mode)
{
    // Leaving early when the mode is unchanged keeps PreviousMoveMode from being overwritten with
    // the current mode and the change flag from being raised for nothing.
    if (unit->MoveMode == mode) return;
    if (CHLOGrunt* soldier = AsGrunt(unit)) soldier->PreviousMoveMode = unit->MoveMode;
    unit->MoveMode = mode;
    unit->Flags |= HLOF_MODECHANGED;
}

}  // namespace seattable

void seatTableClear(SeatTable* table)
{
    if (table == nullptr) return;
    for (int i = 0; i < SeatTable::kSeats; ++i) {
        table->keys[i] = -1;
        table->pending[i] = 0;
        table->occupants[i] = nullptr;
    }
}

int seatAdd(SeatTable* table, int32_t key)
{
    // A key of -1 is refused because storing it would leave the entry looking free.
    if (table == nullptr || key == -1 || seatFindByKey(table, key) >= 0) return 0;
    for (int i = 0; i < SeatTable::kSeats; ++i) {
        if (table->keys[i] != -1) continue;
        table->keys[i] = key;
        table->pending[i] = 0;
        table->occupants[i] = nullptr;
        return 1;
    }
    return 0;
}

int seatRemove(SeatTable* table, int32_t key)
{
    const int index = seatFindByKey(table, key);
    if (index < 0) return 0;
    table->keys[index] = -1;
    return 1;
}

int seatFindByKey(const SeatTable* table, int32_t key)
{
    // Without the -1 test a search would return the first free entry as if it were a seat.
    if (table == nullptr || key == -1) return -1;
    for (int i = 0; i < SeatTable::kSeats; ++i)
        if (table->keys[i] == key) return i;
    return -1;
}

int seatFindByUnit(const SeatTable* table, const CHLO* unit)
{
    // A null unit would otherwise match the first seat that has a key but no occupant.
    if (table == nullptr || unit == nullptr) return -1;
    for (int i = 0; i < SeatTable::kSeats; ++i)
        if (table->keys[i] != -1 && table->occupants[i] == unit) return i;
    return -1;
}

int seatIsOccupiedBy(const SeatTable* table, const CHLO* unit) { return seatFindByUnit(table, unit) >= 0 ? 1 : 0; }

// Seats a unit in three stages: the checks, the action request, then the move and the table entry.
// The request comes before any change to the table, so a refusal leaves the seat as it was.
int seatSitDown(SeatTable* table, int index, CHLO* hlo, int32_t mode)
{
    using namespace seattable;
    CHLOUnit* unit = AsUnit(hlo);
    if (table == nullptr || index < 0 || index >= SeatTable::kSeats || unit == nullptr) return 0;
    // A seat whose waypoint does not exist has no place to sit at.
    FVEC3 w, r;
    if (!SeatPlace(table->keys[index], &w, &r)) {
        DebugMessage("seatSitDown: seat %d has no waypoint %d", index, static_cast<int>(table->keys[index]));
        return 0;
    }
    const CHLOGrunt* soldier = AsGrunt(unit);
    const bool alternative = soldier != nullptr && (soldier->GruntFlags2 & kAltSeatedFlag) != 0;
    // For example, mode 1 picks 316, or 317 for a soldier with the alternative flag; any other
    // mode picks 156 or 163.
    const int32_t action = alternative ? (mode == 1 ? kAltSitAtOnceAction : kAltSitAction)
                                       : (mode == 1 ? kSitAtOnceAction : kSitAction);
    if (unit->RequestAction(action) != 1) return 0;
    FVEC3 forward;
    AnglesToDirection(r, forward);
    // The sitting point lies 50 units from the waypoint along its direction: a waypoint at (100,
    // 0, 200) facing (0, 0, 1) seats the unit at (100, 0, 250).
    const FVEC3 x = Vec3Add(w, Vec3Scale(forward, kSeatOffset));
    if (mode == 1)
        unit->PlaceAt(&x, &r);
    else
        unit->StepTowards(&x, r.y, 0.0f, kStepSpeed, kStepTurnRate);
    SwitchMoveMode(unit, kSitMode);
    if (CHLOGrunt* sitting = AsGrunt(unit)) sitting->StartMovementStateAnim(sitting->MovementState, 0);
    // The base is the final seat even while the unit is still stepping towards it.
    unit->BasePosition = x;
    unit->BaseRotation = r;
    table->occupants[index] = unit;
    // Clears an old stand-up request, which would otherwise make the next retry lift the new
    // occupant.
    table->pending[index] = 0;
    return 1;
}

int seatStandUp(SeatTable* table, CHLO* hlo, int force)
{
    using namespace seattable;
    const int index = seatFindByUnit(table, hlo);
    CHLOUnit* unit = AsUnit(hlo);
    if (index < 0 || unit == nullptr) return 0;
    // Set before the checks, so that each refusal below leaves the request standing for
    // seatRetryStandUps. Success does not clear it, but the retry skips empty seats.
    table->pending[index] = 1;
    // Force skips both the crowding test and the action request, so the seat is emptied at once.
    if (force == 0) {
        FVEC3 here;
        unit->GetPosition(&here);
        // A squared limit: a MoveRadius of 40 gives 1.5 * 1600 = 2400, so another soldier nearer
        // than about 49 units blocks the way.
        const float limit = 1.5f * unit->MoveRadius * unit->MoveRadius;
        bool crowded = false;
        for (int player = 0; player < kHLOPlayers && g_pHLOManager != nullptr && !crowded; ++player) {
            for (CHLO* other = g_pHLOManager->GetActiveList(player, HLOT_SOLDIER); other != nullptr; other = other->Next) {
                // The unit is at distance 0 from itself and would always block its own rise.
                if (other == unit) continue;
                FVEC3 at;
                other->GetPosition(&at);
                if (Vec3LengthSq(Vec3Sub(at, here)) < limit) {
                    // The break leaves only this list; the flag also ends the loop over the
                    // players.
                    crowded = true;
                    break;
                }
            }
        }
        if (crowded) return 0;
        if (unit->RequestAction(kStandAction) != 1) return 0;
    }
    table->occupants[index] = nullptr;
    SwitchMoveMode(unit, kWalkMode);
    return 1;
}

void seatRetryStandUps(SeatTable* table)
{
    if (table == nullptr) return;
    // Retries are unforced, so a seat still blocked stays pending for the next call.
    for (int i = 0; i < SeatTable::kSeats; ++i)
        if (table->occupants[i] != nullptr && table->pending[i] == 1) seatStandUp(table, table->occupants[i], 0);
}

int seatFindNearestFree(const SeatTable* table, const CHLO* unit)
{
    using namespace seattable;
    if (table == nullptr || unit == nullptr) return -1;
    FVEC3 p;
    unit->GetPosition(&p);
    float best = FLT_MAX;
    int result = -1;
    for (int i = 0; i < SeatTable::kSeats; ++i) {
        if (table->keys[i] == -1 || table->occupants[i] != nullptr) continue;
        FVEC3 w, r;
        if (!SeatPlace(table->keys[i], &w, &r)) continue;
        // The cone opens from the seat's waypoint along its yaw, so it is the unit's place that is
        // tested, not where the unit looks.
        if (!isInFieldOfView(&w, r.y, &p, kSeatCone)) continue;
        const float d2 = Vec3LengthSq(Vec3Sub(p, w));
        // A unit exactly 300 units away still counts, and of two equally near seats the lower
        // index wins.
        if (d2 < best && d2 <= kSeatReach2) {
            best = d2;
            result = i;
        }
    }
    return result;
}

void seatSave(const SeatTable* table, ByteWriter& out)
{
    // A missing table is written as an empty one, so the record keeps its size: 3 arrays * 32
    // entries * 4 bytes = 384.
    SeatTable empty;
    seatTableClear(&empty);
    const SeatTable& t = table != nullptr ? *table : empty;
    for (int32_t key : t.keys) out.I32(key);
    for (int32_t word : t.pending) out.I32(word);
    for (const CHLO* occupant : t.occupants) out.I32(occupant != nullptr ? GameLinks().GetHLOId(occupant) : -1);
}

void seatLoad(SeatTable* table, ByteReader& in)
{
    const size_t start = in.Position();
    if (table == nullptr) {
        // The record is skipped even without a table, so that whatever follows in the stream is
        // read from the right place.
        in.Skip(SeatTable::kSaveBytes);
        return;
    }
    for (int32_t& key : table->keys) key = in.I32();
    for (int32_t& word : table->pending) word = in.I32();
    for (CHLO*& occupant : table->occupants) {
        const int32_t id = in.I32();
        // Ids are resolved here at once, so the objects must already be known to GameLinks when
        // the table is loaded.
        occupant = id == -1 ? nullptr : GameLinks().GetHLO(id);
    }
    in.Seek(start + SeatTable::kSaveBytes);
    for (int i = 0; i < SeatTable::kSeats; ++i) {
        FVEC3 w, r;
        // Without a waypoint manager no key can be checked, so the entries are kept as read.
        if (table->keys[i] == -1 || g_pWaypointManager == nullptr || seattable::SeatPlace(table->keys[i], &w, &r)) continue;
        DebugMessage("Load: seat %d names no waypoint %d; the seat is freed", i, static_cast<int>(table->keys[i]));
        table->keys[i] = -1;
        table->pending[i] = 0;
        table->occupants[i] = nullptr;
    }
}

void StandUpSeatedOccupants() { seatRetryStandUps(g_pSeatTable); }
