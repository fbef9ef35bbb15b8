// The pursuer catch-up pass: each listed vehicle that is far away, not faced and off screen is
// placed at a random spot behind the chased vehicle, when that spot is inside the world, has room
// ahead along the chased heading and lies clear of the other listed vehicles.
#include "levels/frame/CatchUpPursuers.h"

#include "levels/frame/LevelFrame.h"

namespace {

// The lists the chase levels keep are sixteen long; a longer one reads its positions row by row.
constexpr int32_t kHeldPositions = 32;

float SquaredDistance3(const float* a, const float* b) {
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    const float dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// The listed vehicles' positions, read once a pass: the tests between placements only ask the
// world and move nothing, and a placement moves only the vehicle placed, so its slots are read
// again then. An id that names nothing keeps the zero the row leaves; a free slot crowds no spot.
class ListedPositions {
public:
    ListedPositions(const int32_t* pursuers, int32_t count) : pursuers_(pursuers), count_(count) {
        held_ = count <= kHeldPositions;
        if (!held_) return;
        for (int32_t j = 0; j < count; ++j) Read(j);
        // The slots the crowding sweep reads past the list: free, at the origin.
        for (int32_t j = count; j < Sweep(); ++j) x_[j] = y_[j] = z_[j] = 0.0f, live_[j] = 0;
    }

    // The listed vehicle's position (zero for a free slot).
    void At(int32_t j, float* out) const {
        out[0] = out[1] = out[2] = 0.0f;
        if (!held_) {
            if (pursuers_[j] != -1) Game->HLOGetPosition(out, pursuers_[j]);
        } else if (pursuers_[j] != -1) {
            out[0] = x_[j], out[1] = y_[j], out[2] = z_[j];
        }
    }

    void Moved(int32_t vehicle) {
        if (!held_) return;
        for (int32_t j = 0; j < count_; ++j)
            if (pursuers_[j] == vehicle) Read(j);
    }

    // Whether another listed vehicle lies nearer the spot than the separation.
    bool Crowd(int32_t self, const float* spot, float separation) {
        const float limit = separation * separation;
        if (!held_) {
            for (int32_t j = 0; j < count_; ++j) {
                if (j == self || pursuers_[j] == -1) continue;
                float position[3];
                At(j, position);
                if (SquaredDistance3(position, spot) < limit) return true;
            }
            return false;
        }
        // Every held slot in one sweep without branches, which the compiler lays out four or eight
        // slots at a time; the same sums, term by term, as above. Free slots and the vehicle being
        // placed count for nothing (their mask is 0 for the sweep).
        const int32_t own = live_[self];
        live_[self] = 0;
        const float sx = spot[0], sy = spot[1], sz = spot[2];
        int32_t near = 0;
        for (int32_t j = 0; j < Sweep(); ++j) {
            const float dx = x_[j] - sx;
            const float dy = y_[j] - sy;
            const float dz = z_[j] - sz;
            near += live_[j] & -static_cast<int32_t>(dx * dx + dy * dy + dz * dz < limit);
        }
        live_[self] = own;
        return near != 0;
    }

private:
    // The slots the crowding sweep reads: the list up to the next four (a list of up to 32 stays
    // within the held slots).
    int32_t Sweep() const { return (count_ + 3) & ~3; }

    void Read(int32_t j) {
        float at[3] = {0.0f, 0.0f, 0.0f};
        if (pursuers_[j] != -1) Game->HLOGetPosition(at, pursuers_[j]);
        x_[j] = at[0], y_[j] = at[1], z_[j] = at[2];
        live_[j] = pursuers_[j] != -1 ? 1 : 0;
    }

    const int32_t* pursuers_;
    int32_t count_;
    bool held_ = false;
    // Only the slots below Sweep() are written and read.
    float x_[kHeldPositions];
    float y_[kHeldPositions];
    float z_[kHeldPositions];
    int32_t live_[kHeldPositions];  // 1 for a held slot that names a vehicle
};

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
    // The chased heading is the same for every spot tested this pass.
    float ahead[3] = {0.0f, 0.0f, 0.0f};
    bool aheadKnown = false;
    ListedPositions positions(pursuers, count);

    for (int32_t i = 0; i < count; ++i) {
        const int32_t pursuer = pursuers[i];
        if (pursuer == -1 || Game->HLOIsActive(pursuer) == 0 || Game->VehicleHasActiveDriver(pursuer) == 0) continue;
        float position[3];
        positions.At(i, position);
        if (!(SquaredDistance3(position, origin) > rules.farther * rules.farther)) continue;
        if (Game->UnitIsFacing(facer, pursuer, 135.0f) != 0 || Game->UnitOnScreen(pursuer, 135.0f) != 0) continue;

        const float angles[3] = {0.0f, Game->RandomFloat(-45.0f, 45.0f) + heading[1] + 180.0f, 0.0f};
        float direction[3] = {0.0f, 0.0f, 0.0f};
        Game->ScriptAnglesToDirection(angles, direction);
        const float spread = Game->RandomFloat(rules.spreadMin, rules.spreadMax);
        const float spot[3] = {origin[0] + spread * direction[0], origin[1] + spread * direction[1],
                               origin[2] + spread * direction[2]};
        if (Game->WorldPointInside(spot) != 1) continue;

        if (!aheadKnown) {
            Game->ScriptAnglesToDirection(heading, ahead);
            aheadKnown = true;
        }
        // The ray row reads points as vectors and tests their horizontal parts (x, z).
        const float to[3] = {spot[0] + 10000.0f * ahead[0], spot[1], spot[2] + 10000.0f * ahead[2]};
        float hit[3] = {0.0f, 0.0f, 0.0f};
        if (Game->WorldRayHit(spot, to, hit) == 1) {
            const float dx = hit[0] - spot[0];
            const float dz = hit[2] - spot[2];
            if (dx * dx + dz * dz < rules.clearance * rules.clearance) continue;
        }
        if (positions.Crowd(i, spot, rules.separation)) continue;
        Game->VehiclePlaceAt(pursuer, spot, heading, 1);
        positions.Moved(pursuer);
    }
}
