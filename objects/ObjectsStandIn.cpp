#include "objects/ObjectsStandIn.h"

#include "Core/ServiceTrace.h"
#include "objects/HLOGrunt.h"
#include "objects/Unit.h"
#include "player/LocalPlayer.h"

ObjectsStandInAnswers g_objectsStandIn;

namespace objectsstandin {
// Local player 0's controlled unit, when it is one (the answers below come from it unless a test
// set its own player object).
const CHLOUnit* ControlledUnit() {
    const CHLO* unit = g_localPlayers[0].controlledUnit;
    return unit != nullptr && unit->IsUnit() ? static_cast<const CHLOUnit*>(unit) : nullptr;
}
}  // namespace objectsstandin

int32_t PlayerUnitId() {
    if (g_objectsStandIn.playerUnitId >= 0) return g_objectsStandIn.playerUnitId;
    const CHLOUnit* unit = objectsstandin::ControlledUnit();
    return unit != nullptr ? unit->ID : -1;
}

int32_t PlayerOutOfPlay() {
    if (g_objectsStandIn.playerUnitId >= 0) return g_objectsStandIn.playerOutOfPlay;
    // Not at his death: the side's next soldier may still take over after the wait.
    return g_localPlayers[0].OutOfPlay() ? 1 : 0;
}

bool PlayerPosition(FVEC3* position) {
    if (g_objectsStandIn.playerUnitId < 0) {
        const CHLOUnit* unit = objectsstandin::ControlledUnit();
        if (unit == nullptr) return false;
        if (position) unit->GetPosition(position);
        return true;
    }
    if (position) {
        *position = FVEC3{g_objectsStandIn.playerPosition[0], g_objectsStandIn.playerPosition[1],
                          g_objectsStandIn.playerPosition[2]};
    }
    return true;
}

CEnvInstance* PlayerInstance() {
    if (g_objectsStandIn.playerUnitId >= 0 || g_objectsStandIn.playerInstance != nullptr) return g_objectsStandIn.playerInstance;
    const CHLOUnit* unit = objectsstandin::ControlledUnit();
    return unit != nullptr ? unit->Instance : nullptr;
}

bool UnitRecordFromHLODef(const _HLODEF*, UnitCreationRecord*) { return false; }
void RunDeferredSetUps() { TraceStandInCall("objects", "CHLOGrunt::DeferredSetUp"); }
void BindHLOModelReferences() { TraceStandInCall("objects", "CHLOManager::BindModelReferences"); }
bool FindMuzzleLightWeapon(CEnvInstance*, MuzzleLightWeapon*) {
    TraceStandInCall("objects", "FindMuzzleLightWeapon");
    return false;
}
void KeepMuzzleLight(CHLOInventory*, int slot) { TraceStandInCall("objects", "KeepMuzzleLight %d", slot); }

bool LocalPlayerUnit(int32_t player, LocalPlayerUnitState* out) {
    // A soldier under the player's control answers for itself: alive, its side, its head joint in
    // the world and its instance.
    if (player >= 0 && player < kMaxLocalPlayers) {
        if (const CHLOGrunt* soldier = AsGrunt(g_localPlayers[player].controlledUnit)) {
            if (out != nullptr) {
                out->unit = soldier;
                out->active = soldier->Life > 0.0f ? 1 : 0;
                out->side = soldier->Player;
                if (!soldier->GetJointPosition(kUnitHeadJoint, &out->head)) soldier->GetPosition(&out->head);
                out->instance = soldier->Instance;
            }
            return true;
        }
    }
    const auto& units = g_objectsStandIn.localPlayerUnits;
    if (player < 0 || static_cast<size_t>(player) >= units.size() || units[static_cast<size_t>(player)].unit == nullptr)
        return false;
    if (out) *out = units[static_cast<size_t>(player)];
    return true;
}
