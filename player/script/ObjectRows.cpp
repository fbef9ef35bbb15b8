// The object rows: identity and kind, activation, the side an object belongs to, the side-relation
// table, placement, the object's model and a few object flags. Each row finds its object through
// the HLO manager on every call; a row given an identifier that names nothing (or an object of
// another kind) does nothing and answers its failure value.
#include "Core/DebugMessage.h"
#include "objects/HLO.h"
#include "objects/HLOFactory.h"
#include "objects/HLOManager.h"
#include "objects/HLOVehicle.h"
#include "objects/Target.h"
#include "objects/Unit.h"
#include "player/SpawnZones.h"
#include "player/script/ScriptHandles.h"
#include "player/script/ScriptRows.h"
#include "player/script/UnitRowHelpers.h"
#include "shell/LevelStart.h"
#include "world/EnvInstance.h"

using unitrows::Object;

namespace objectrows {

// Object flag bits the rows set.
constexpr uint32_t kNeverExcluded = 0x8;  // always updated in full, even far from the camera
// HLOSetFrozen sets this bit on whatever object it finds; for a unit it also switches the unit's
// own ability to move, so the two have to change together.
constexpr uint32_t kFrozen = 0x10;
// Bits of the model instance's flags word the rows test.
constexpr uint32_t kModelFlag2 = 0x2;
constexpr uint32_t kItemModelHidden = 0x10000;
// A target object's hit bit.
constexpr int32_t kTargetHit = 0x4;

// The spawn information of an identifier follows what the script did with the object.
void MarkSpawnActive(int32_t id, int active) { spawnzones::SpawnSetUnitActive(id, active); }

// Sets or clears the given bit and leaves the others alone: with Flags at 0x11, bit 0x8 on gives
// 0x19, and off again gives 0x11. The object comes back so that the flag rows can hand it to the
// script; null means the identifier named nothing.
CHLO* SetFlag(int32_t id, uint32_t bit, bool on) {
    CHLO* object = Object(id);
    if (object == nullptr) return nullptr;
    if (on) object->Flags |= bit;
    else object->Flags &= ~bit;
    return object;
}

}  // namespace objectrows

// Unlike HLOActivate and HLODeactivate, this changes only the spawn information; the object is
// neither looked up nor switched.
void script::MarkSpawnUnitActive(int32_t id, int32_t active) { objectrows::MarkSpawnActive(id, active); }

int32_t script::HLOIsUnit(int32_t hlo) {
    const CHLO* object = Object(hlo);
    return object != nullptr ? object->IsUnit() : 0;
}

int32_t script::HLOIsActive(int32_t hlo) {
    const CHLO* object = Object(hlo);
    return object != nullptr && (object->Flags & HLOF_ACTIVE) != 0 ? 1 : 0;
}

// Activate runs only when the active flag is clear, so repeating the row does not activate twice.
// The spawn information is marked either way, which brings it back in step if the object became
// active by another route.
void script::HLOActivate(int32_t hlo) {
    CHLO* object = Object(hlo);
    if (object == nullptr) return;
    if ((object->Flags & HLOF_ACTIVE) == 0) object->Activate(1);
    objectrows::MarkSpawnActive(hlo, 1);
}

// There is no test of the active flag here, so Activate(0) is called even on an object that is
// already inactive.
void script::HLODeactivate(int32_t hlo) {
    CHLO* object = Object(hlo);
    if (object == nullptr) return;
    object->Activate(0);
    objectrows::MarkSpawnActive(hlo, 0);
}

// Answers 1 only when this call changed the side. An object already on that side answers 0, just
// as a missing object or a refused player number does, so 0 alone does not mean failure.
int32_t script::HLOSetPlayer(int32_t hlo, int32_t player) {
    CHLO* object = Object(hlo);
    if (object == nullptr) return 0;
    if (player < 0 || player >= kHLOPlayers) {
        DebugMessage("HLOSetPlayer: player %d of object %d refused (players 0 to %d)", player, hlo, kHLOPlayers - 1);
        return 0;
    }
    if (object->Player == player) return 0;
    object->SetPlayer(player);
    // The side is read back from the object, so the answer reports what SetPlayer really left
    // there and not merely that it was called.
    return object->Player == player ? 1 : 0;
}

int32_t script::HLOGetPlayer(int32_t hlo) {
    const CHLO* object = Object(hlo);
    return object != nullptr ? object->Player : 255;
}

// The vector starts at zero and is written even when the object is missing, so a caller cannot
// tell an unknown identifier from an object standing at the origin.
float* script::HLOGetPosition(float* out, int32_t hlo) {
    if (out == nullptr) return nullptr;
    FVEC3 at{};
    if (const CHLO* object = Object(hlo)) object->GetPosition(&at);
    unitrows::WriteVector(out, at);
    return out;
}

float* script::HLOGetRotation(float* out, int32_t hlo) {
    if (out == nullptr) return nullptr;
    FVEC3 rotation{};
    if (const CHLO* object = Object(hlo)) object->GetRotation(&rotation);
    unitrows::WriteVector(out, rotation);
    return out;
}

int32_t script::HLOIsHit(int32_t hlo) {
    CHLO* object = Object(hlo);
    if (object == nullptr) return 0;
    // A unit answers whether its statistics keep it from being targeted: a soldier's base human row,
    // a dog's animal row; a vehicle never.
    if (object->IsUnit()) return static_cast<const CHLOUnit*>(object)->GetStatClass() != 0 ? 1 : 0;
    // The cast gives null for an object that is not a target, which then falls through to 0.
    if (const CHLOTarget* target = dynamic_cast<const CHLOTarget*>(object))
        return (target->TargetFlags & objectrows::kTargetHit) != 0 ? 1 : 0;
    return 0;
}

int32_t script::HLOIsGrunt(int32_t hlo) {
    const CHLO* object = Object(hlo);
    return object != nullptr && object->Type == HLOT_SOLDIER ? 1 : 0;
}

OwHLO* script::HLOSetFlag8(int32_t hlo) { return ToScript(objectrows::SetFlag(hlo, objectrows::kNeverExcluded, true)); }
OwHLO* script::HLOClearFlag8(int32_t hlo) {
    return ToScript(objectrows::SetFlag(hlo, objectrows::kNeverExcluded, false));
}
// Only the value 1 sets the flag; 2 or -1 clears it. HLOSetDamageable and HLOSetFrozen differ:
// there any nonzero value means on.
OwHLO* script::HLOSetFlag8Value(int32_t hlo, int32_t on) {
    return ToScript(objectrows::SetFlag(hlo, objectrows::kNeverExcluded, on == 1));
}

int32_t script::HLOGetType(int32_t hlo) {
    const CHLO* object = Object(hlo);
    return object != nullptr ? object->Type : -1;
}

// The answer is an identifier, not a count of objects, and 0 also stands for a manager that is
// absent or has no lookup array.
int32_t script::HLOGetManagerValue() {
    if (g_pHLOManager == nullptr || !g_pHLOManager->HasLookupArray()) return 0;
    return static_cast<int32_t>(g_pHLOManager->HighestID);
}

int32_t script::HLOModelSetTransform(int32_t hlo, float x, float y, float z) {
    CHLO* object = Object(hlo);
    if (object == nullptr || object->Instance == nullptr) return 0;
    return object->Instance->SetPosition(FVEC3{x, y, z}, 1);
}

// The vector is read last in the test, so angles holds a value only once the whole condition has
// passed.
int32_t script::HLOModelApply(int32_t hlo, const float* rotation) {
    CHLO* object = Object(hlo);
    FVEC3 angles;
    if (object == nullptr || object->Instance == nullptr || !unitrows::ReadVector(rotation, &angles)) return 0;
    return object->Instance->SetRotation(angles);
}

// For an unknown object both outputs keep what the caller had in them, whereas HLOGetPosition
// writes zeros; set them beforehand. Either pointer may be null to skip that answer.
void script::HLOGetPositionAndModel(int32_t hlo, float* outPosition, OwEnvInstance** outInstance) {
    const CHLO* object = Object(hlo);
    if (object == nullptr) return;
    if (outPosition != nullptr) {
        FVEC3 at;
        object->GetPosition(&at);
        unitrows::WriteVector(outPosition, at);
    }
    // This is the instance the object is attached to, the same one HLOGetGroundInstance answers,
    // not the object's own model.
    if (outInstance != nullptr) *outInstance = ToScript(object->ParentInstance);
}

// The model itself stays; what changes is its position and its parent. The old parent is let go
// before the new one is attached, and a null parent leaves the object detached with its light
// source untouched.
void script::HLOReplaceModel(int32_t hlo, const float* position, OwEnvInstance* parent) {
    CHLO* object = Object(hlo);
    FVEC3 at;
    if (object == nullptr || object->Instance == nullptr || !unitrows::ReadVector(position, &at)) return;
    object->Instance->SetPosition(at, 0);
    object->DetachFromParent();
    object->SetParentInstance(nullptr);
    if (parent == nullptr) return;
    object->AttachToInstance(ToGame(parent));
    object->SetLightSource(ToGame(parent));
}

int32_t script::HLOGetKey(int32_t hlo) {
    const CHLO* object = Object(hlo);
    return object != nullptr ? object->ID : -1;
}

// The complement is computed in a type wider than the flag byte, hence the cast back to eight bits
// before the mask is applied.
OwHLO* script::HLOSetDamageable(int32_t hlo, int32_t on) {
    CHLO* object = Object(hlo);
    if (object == nullptr) return nullptr;
    if (on != 0) object->Flags2 |= HLOF2_DAMAGEABLE;
    else object->Flags2 &= static_cast<uint8_t>(~HLOF2_DAMAGEABLE);
    return ToScript(object);
}

int32_t script::HLOSetFrozen(int32_t hlo, int32_t on) {
    CHLO* object = Object(hlo);
    if (object == nullptr) return 0;
    if (on != 0) object->Flags |= objectrows::kFrozen;
    else object->Flags &= ~objectrows::kFrozen;
    CHLOUnit* unit = unitrows::AsUnit(object);
    // An object that is no unit keeps the frozen bit set above but has no movement switch. For a
    // unit the answer is whether it can move afterwards, so a successful freeze is expected to
    // answer 0, the same as a missing object.
    if (unit == nullptr) return object->IsUnit();
    unit->SetCanMove(on == 0 ? 1 : 0);
    return unit->CanMove();
}

OwEnvInstance* script::HLOGetGroundInstance(int32_t hlo) {
    const CHLO* object = Object(hlo);
    return object != nullptr ? ToScript(object->ParentInstance) : nullptr;
}

void script::HLOModelReset(int32_t hlo, const float* position) {
    CHLO* object = Object(hlo);
    FVEC3 at;
    if (object == nullptr || object->Instance == nullptr || !unitrows::ReadVector(position, &at)) return;
    object->Instance->SetPosition(at, 0);
}

int32_t script::GetPlayerSide() { return g_localSide; }

void script::SidesMakeFriendly(int32_t sideA, int32_t sideB) {
    const int32_t a = unitrows::SideIndex(sideA);
    const int32_t b = unitrows::SideIndex(sideB);
    if (a < 0 || b < 0) return;
    g_sideRelation[a][b] = 0;
    g_sideRelation[b][a] = 0;
}

// Only A's row changes. If both were hostile, SidesAreHostile(A, B) now answers 0 while
// SidesAreHostile(B, A) still answers 1.
void script::SideMakeFriendlyOneWay(int32_t sideA, int32_t sideB) {
    const int32_t a = unitrows::SideIndex(sideA);
    const int32_t b = unitrows::SideIndex(sideB);
    if (a < 0 || b < 0) return;
    g_sideRelation[a][b] = 0;
}

void script::SidesMakeHostile(int32_t sideA, int32_t sideB) {
    const int32_t a = unitrows::SideIndex(sideA);
    const int32_t b = unitrows::SideIndex(sideB);
    if (a < 0 || b < 0) return;
    g_sideRelation[a][b] = 1;
    g_sideRelation[b][a] = 1;
}

// The order of the arguments matters, since the table can differ by direction. A side that has no
// index answers 0, the same as a friendly pair.
int32_t script::SidesAreHostile(int32_t sideA, int32_t sideB) {
    const int32_t a = unitrows::SideIndex(sideA);
    const int32_t b = unitrows::SideIndex(sideB);
    if (a < 0 || b < 0) return 0;
    return g_sideRelation[a][b];
}

OwHLO* script::HLOGetById(int32_t hlo) { return ToScript(Object(hlo)); }

// Shows a hidden model again without its children; a visible one is left as it is.
void script::HLOModelShow(OwHLO* object) {
    CHLO* found = ToGame(object);
    if (found == nullptr || found->Instance == nullptr) return;
    if ((found->Instance->flags & INSTF_HIDDEN) == 0) return;
    found->Instance->SetVisible(1, 0);
}

// Only items and weapons are accepted, and the bit is written straight into the model's flags
// without going through SetVisible as HLOModelShow does.
void script::ItemSetVisible(int32_t item, int32_t on) {
    CHLO* object = Object(item);
    if (object == nullptr || object->Instance == nullptr) return;
    if (object->Type != HLOT_INVENTORY && object->Type != HLOT_WEAPON) return;
    if (on != 0) object->Instance->flags &= ~objectrows::kItemModelHidden;
    else object->Instance->flags |= objectrows::kItemModelHidden;
}

int32_t script::HLOModelHasFlag2(int32_t hlo) {
    const CHLO* object = Object(hlo);
    if (object == nullptr || object->Instance == nullptr) return 0;
    return (object->Instance->flags & objectrows::kModelFlag2) != 0 ? 1 : 0;
}

// As with HLOSetFlag8Value, any value other than 1 clears the bit.
void script::HLOModelSetFlag2(int32_t hlo, int32_t on) {
    CHLO* object = Object(hlo);
    if (object == nullptr || object->Instance == nullptr) return;
    if (on == 1) object->Instance->flags |= objectrows::kModelFlag2;
    else object->Instance->flags &= ~objectrows::kModelFlag2;
}
