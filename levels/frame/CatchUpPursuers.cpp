// The pursuer catch-up pass: each listed vehicle that is far away, not faced and off screen is
// placed at a random spot behind the chased vehicle, when that spot is inside the world, has room
// ahead along the chased heading and lies clear of the other listed vehicles.
#include "levels/frame/CatchUpPursuers.h"

#include "levels/frame/LevelFrame.h"

namespace {

float SquaredDistance3(const float* a, const float* b) {
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    const float dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

bool CrowdedBy(const int32_t* pursuers, int32_t count, int32_t self, const float* spot, float separation) {
    for (int32_t j = 0; j < count; ++j) {
        if (j == self || pursuers[j] == -1) continue;
        float position[3] = {0.0f, 0.0f, 0.0f};
        Game->HLOGetPosition(position, pursuers[j]);
        if (SquaredDistance3(position, spot) < separation * separation) return true;
    }
    return false;
}

}  // namespace

void CatchUpPursuers(const int32_t* pursuers, int32_t count, const CatchUpRules& rules) {
    const int32_t vehicle = Game->GruntGetVehicle(rules.driver);
    if (vehicle == -1 || Game->GruntIsDriving(rules.driver, vehicle) == 0) return;

    float origin[3] = {0.0f, 0.0f, 0.0f};
    Game->HLOGetPosition(origin, vehicle);
    float heading[3] = {0.0f, 0.0f, 0.0f};
    Game->HLOGetRotation(heading, vehicle);
    heading[0] = 0.0f;
    heading[2] = 0.0f;
    const int32_t facer = rules.faceFromVehicle ? vehicle : rules.driver;

    for (int32_t i = 0; i < count; ++i) {
        const int32_t pursuer = pursuers[i];
        if (pursuer == -1 || Game->HLOIsActive(pursuer) == 0 || Game->VehicleHasActiveDriver(pursuer) == 0) continue;
        float position[3] = {0.0f, 0.0f, 0.0f};
        Game->HLOGetPosition(position, pursuer);
        if (!(SquaredDistance3(position, origin) > rules.farther * rules.farther)) continue;
        if (Game->UnitIsFacing(facer, pursuer, 135.0f) != 0 || Game->UnitOnScreen(pursuer, 135.0f) != 0) continue;

        const float angles[3] = {0.0f, Game->RandomFloat(-45.0f, 45.0f) + heading[1] + 180.0f, 0.0f};
        float direction[3] = {0.0f, 0.0f, 0.0f};
        Game->ScriptAnglesToDirection(angles, direction);
        const float spread = Game->RandomFloat(rules.spreadMin, rules.spreadMax);
        const float spot[3] = {origin[0] + spread * direction[0], origin[1] + spread * direction[1],
                               origin[2] + spread * direction[2]};
        if (Game->WorldPointInside(spot) != 1) continue;

        float ahead[3] = {0.0f, 0.0f, 0.0f};
        Game->ScriptAnglesToDirection(heading, ahead);
        // The ray row reads points as vectors and tests their horizontal parts (x, z).
        const float to[3] = {spot[0] + 10000.0f * ahead[0], spot[1], spot[2] + 10000.0f * ahead[2]};
        float hit[3] = {0.0f, 0.0f, 0.0f};
        if (Game->WorldRayHit(spot, to, hit) == 1) {
            const float dx = hit[0] - spot[0];
            const float dz = hit[2] - spot[2];
            if (dx * dx + dz * dz < rules.clearance * rules.clearance) continue;
        }
        if (CrowdedBy(pursuers, count, i, spot, rules.separation)) continue;
        Game->VehiclePlaceAt(pursuer, spot, heading, 1);
    }
}
