// A unit setting off a charge it comes upon: a charge laid to go off at a touch, lying under a
// soldier's feet or in a vehicle's path, blows up there. Timed charges wait for their fuse and
// remote ones for the detonator, so whoever lays one is not blown up by it as he steps away.
#include "Core/Vector.h"
#include "objects/HLOManager.h"
#include "objects/HLOWeapon.h"
#include "objects/Unit.h"
#include "objects/WeaponStats.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"

namespace unitcharges {

constexpr float kVehicleReach = 50.0f;
constexpr float kSoldierReach = 400.0f;
// A soldier's box is widened and deepened by half again for the test.
constexpr float kSoldierBoxGrowth = 1.5f;

// A charge lying placed (no soldier carries it, it was laid) and laid to go off at a touch. The
// weapon's own fields first: nearly every weapon in the lists is carried, and its class is read
// from its stat, a line of its own.
bool IsContactCharge(const CHLOWeapon& weapon)
{
    return weapon.carried == 0 && weapon.Carrier == nullptr && weapon.usedFlag != 0 && weapon.fireMode == FIRE_MODE_64 &&
           CHLOInventory::WeaponClassOf(&weapon) == WEAPON_C4_CHARGE;
}

// The charge's top: its position raised by its model's height.
FVEC3 ChargeTop(const CHLOWeapon& charge)
{
    FVEC3 at;
    charge.GetPosition(&at);
    const BoundRecord* bounds = charge.Instance != nullptr ? charge.Instance->GetObjectBounds() : nullptr;
    if (bounds != nullptr) at.y += bounds->maximum.y - bounds->minimum.y;
    return at;
}

// Whether the point, in the soldier's own space, lies inside its box widened and deepened.
bool InsideGrownBox(const CEnvInstance& instance, const BoundRecord& box, const FVEC3& point)
{
    FVEC3 local;
    instance.WorldToLocalPoint(nullptr, point, local);
    const float halfX = box.halfExtents.x * kSoldierBoxGrowth;
    const float halfZ = box.halfExtents.z * kSoldierBoxGrowth;
    return local.x >= box.centre.x - halfX && local.x <= box.centre.x + halfX && local.z >= box.centre.z - halfZ &&
           local.z <= box.centre.z + halfZ && local.y >= box.minimum.y && local.y <= box.maximum.y;
}

}  // namespace unitcharges

void CHLOUnit::TriggerChargesNear(int isVehicle)
{
    using namespace unitcharges;
    if (g_pHLOManager == nullptr) return;
    const BoundRecord* box = nullptr;
    if (isVehicle == 0) {
        box = Instance != nullptr ? Instance->GetObjectBounds() : nullptr;
        if (box == nullptr) return;
    }
    FVEC3 here;
    GetPosition(&here);
    const float reach = isVehicle != 0 ? kVehicleReach : kSoldierReach;
    for (int32_t player = 0; player < kHLOPlayers; ++player) {
        for (CHLO* hlo = g_pHLOManager->GetActiveList(player, HLOT_WEAPON); hlo != nullptr; hlo = hlo->Next) {
            CHLOWeapon* charge = AsWeapon(hlo);
            if (charge == nullptr || !IsContactCharge(*charge)) continue;
            FVEC3 at;
            charge->GetPosition(&at);
            if (Vec3LengthSq(Vec3Sub(at, here)) > reach * reach) continue;
            if (isVehicle == 0 && !InsideGrownBox(*Instance, *box, ChargeTop(*charge))) continue;
            CHLOWeapon::DetonateCharge(charge, this);
            return;
        }
    }
    return;
}
