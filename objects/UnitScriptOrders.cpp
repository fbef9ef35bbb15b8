/*
 * Carries a unit's attack, hold-fire, fire-delay, engage and aim values through a save and back.
 * Saving gathers the units that have something set into plain Orders records, then writes them
 * behind a tag, a version and a count. Loading judges that header first, reads and checks the
 * records into a vector, and only then writes them into live units. Units and targets travel as
 * ids, so g_pHLOManager must already hold the loaded objects when the restore runs.
 */
#include "objects/UnitScriptOrders.h"

#include <cmath>
#include <vector>

#include "Core/ByteStream.h"
#include "Core/DebugMessage.h"
#include "Core/Hash.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOManager.h"
#include "objects/Unit.h"
#include "objects/HLOVehicleSave.h"
#include "shell/SaveState.h"

namespace unitorders {

// The unit types whose records the save walk writes, in its order.
constexpr int32_t kUnitTypes[] = {HLOT_VEHICLE, HLOT_SOLDIER, HLOT_ANIMAL};
// The joints a soldier can aim at (0: none chosen yet).
constexpr int32_t kLastJoint = 21;

// One unit's values, detached from the unit, with the target as an id instead of a pointer. An id
// or target of -1 stands for none.
struct Orders {
    int32_t id = -1;
    int32_t attackOrder = 0;
    int32_t target = -1;
    int32_t holdFire = 0;
    uint32_t fireDelayTime = 0;
    int32_t engaged = 0;
    int32_t joint = 0;
    FVEC3 firePoint{};
};

// One nonzero word, a target or the soldier's fire-point flag is enough. TargetJoint is not asked,
// so a soldier with only a joint chosen gets no record.
bool HasOrders(const CHLOUnit& unit) {
    const CHLOGrunt* soldier = AsGrunt(&unit);
    return unit.AttackOrderWord != 0 || unit.AttackOrderTarget != nullptr || unit.HoldFireWord != 0 ||
           unit.FireDelayTime != 0 || unit.EngagedWord != 0 ||
           (soldier != nullptr && (soldier->GruntFlags2 & GRUNTF2_ATTACKPOINT) != 0);
}

// A unit that is no soldier keeps the default joint 0 and zero point, which pass IsSound on
// loading.
Orders OrdersOf(const CHLOUnit& unit) {
    Orders o;
    o.id = unit.ID;
    o.attackOrder = unit.AttackOrderWord;
    // An address means nothing after a load, so the id is stored; Apply turns -1 back into a null
    // target.
    o.target = CHLO::IdOf(unit.AttackOrderTarget);
    o.holdFire = unit.HoldFireWord;
    o.fireDelayTime = unit.FireDelayTime;
    o.engaged = unit.EngagedWord;
    if (const CHLOGrunt* soldier = AsGrunt(&unit)) {
        o.joint = soldier->TargetJoint;
        o.firePoint = soldier->AttackPoint;
    }
    return o;
}

std::vector<Orders> Collect() {
    std::vector<Orders> found;
    if (g_pHLOManager == nullptr) return found;
    for (const int32_t type : kUnitTypes) {
        g_pHLOManager->WalkSaved(type, kInstanceNotSaved, [&found](CHLO* hlo) {
            // The casts are unchecked, so IsUnit has to be asked before them.
            if (hlo->IsUnit() && HasOrders(*static_cast<const CHLOUnit*>(hlo)))
                found.push_back(OrdersOf(*static_cast<const CHLOUnit*>(hlo)));
            return true;
        });
    }
    return found;
}

// The reads must keep the order of the write loop in SaveUnitScriptOrders; two swapped lines would
// still read, but into the wrong fields.
Orders ReadOrders(ByteReader& in) {
    Orders o;
    o.id = in.I32();
    o.attackOrder = in.I32();
    o.target = in.I32();
    o.holdFire = in.I32();
    o.fireDelayTime = in.U32();
    o.engaged = in.I32();
    o.joint = in.I32();
    o.firePoint.x = in.F32();
    o.firePoint.y = in.F32();
    o.firePoint.z = in.F32();
    return o;
}

bool IsWord(int32_t value) { return value == 0 || value == 1; }

// A record's values are the rows' own: words of 0 or 1, a joint the soldier has, a finite point.
bool IsSound(const Orders& o) {
    // A joint of 21 passes and 22 fails. The ids are not judged here, because Apply looks them up
    // and skips a record whose unit is not found.
    return IsWord(o.attackOrder) && IsWord(o.holdFire) && IsWord(o.engaged) && o.joint >= 0 && o.joint <= kLastJoint &&
           std::isfinite(o.firePoint.x) && std::isfinite(o.firePoint.y) && std::isfinite(o.firePoint.z);
}

void Apply(const Orders& o) {
    CHLO* hlo = g_pHLOManager != nullptr ? g_pHLOManager->GetHLO(o.id) : nullptr;
    if (hlo == nullptr || !hlo->IsUnit()) return;
    CHLOUnit& unit = *static_cast<CHLOUnit*>(hlo);
    unit.AttackOrderWord = o.attackOrder;
    // The target is looked up afresh among the loaded objects, and -1 is never passed to the
    // lookup.
    unit.AttackOrderTarget = o.target != -1 ? g_pHLOManager->GetHLO(o.target) : nullptr;
    unit.HoldFireWord = o.holdFire;
    unit.FireDelayTime = o.fireDelayTime;
    unit.EngagedWord = o.engaged;
    if (CHLOGrunt* soldier = AsGrunt(&unit)) {
        soldier->TargetJoint = o.joint;
        soldier->AttackPoint = o.firePoint;
    }
}

}  // namespace unitorders

// Writer and reader both take the tag from here, so changing the string would make existing chunks
// unrecognised.
uint32_t UnitOrdersTag() { return CalcHash("UNIT_ORDERS_SAVE"); }

bool SaveUnitScriptOrders(ByteWriter& out, size_t room) {
    using namespace unitorders;
    // Collecting first makes the count known before the first byte goes out, since the header
    // precedes the records.
    const std::vector<Orders> orders = Collect();
    // With nothing to keep, not even a header is written.
    if (orders.empty()) return out.Ok();
    const size_t size = kUnitOrdersHeaderSize + orders.size() * kUnitOrdersRecordSize;
    if (size > room) {
        DebugMessage("Save: no room for the script orders of %zu units (%zu bytes, %zu left); they are not saved",
                     orders.size(), size, room);
        return out.Ok();
    }
    out.U32(UnitOrdersTag());
    out.U32(kUnitOrdersVersion);
    out.U32(static_cast<uint32_t>(orders.size()));
    for (const Orders& o : orders) {
        out.I32(o.id);
        out.I32(o.attackOrder);
        out.I32(o.target);
        out.I32(o.holdFire);
        out.U32(o.fireDelayTime);
        out.I32(o.engaged);
        out.I32(o.joint);
        out.F32(o.firePoint.x);
        out.F32(o.firePoint.y);
        out.F32(o.firePoint.z);
    }
    return out.Ok();
}

void RestoreUnitScriptOrders(ByteReader& in) {
    using namespace unitorders;
    if (!in.CanRead(1, kUnitOrdersHeaderSize)) return;
    // Remembered because the three header reads move the reader, and a refused header has to be
    // given back.
    const size_t start = in.Position();
    const uint32_t tag = in.U32();
    const uint32_t version = in.U32();
    const uint32_t count = in.U32();
    // A save written without orders (or before they were saved) is zero here, or holds the
    // vehicles' chunk that follows: the reader stays where it was for it.
    if ((tag == 0 && version == 0 && count == 0) || tag == VehicleTurretBurnTag()) {
        in.Seek(start);
        return;
    }
    if (tag != UnitOrdersTag() || version != kUnitOrdersVersion) {
        DebugMessage("Load: the units' script orders are not readable (tag %08x, version %u); they are ignored", tag,
                     version);
        in.Seek(start);
        return;
    }
    if (!in.CanRead(count, kUnitOrdersRecordSize)) {
        DebugMessage("Load: the units' script orders count %u records, more than the save holds; they are ignored",
                     count);
        in.Seek(start);
        return;
    }
    // Every record is checked before any unit changes, so a damaged chunk changes nothing.
    std::vector<Orders> orders;
    // The count comes from the save, so memory is reserved only after it has passed the check
    // against the bytes left.
    orders.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const Orders o = ReadOrders(in);
        if (!IsSound(o)) {
            DebugMessage("Load: the script orders of unit %d are out of range; the units' orders are ignored", o.id);
            return;
        }
        orders.push_back(o);
    }
    for (const Orders& o : orders) Apply(o);
}
