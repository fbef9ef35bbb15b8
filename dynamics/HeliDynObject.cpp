/*
 * Flies a helicopter by integrating demands instead of using a physics body. The setters multiply
 * their inputs by scales and limits to get demands; Update moves speed, climb, bank and pitch
 * towards their targets and integrates the flight position and angles; PostStep then turns the
 * rotor nodes, adds the wobble and hands the result to the instance. The wobble enters only the
 * shown position and angles, so it does not build up in the flight path. SetUp has to come first
 * because it resets the whole object, and both step methods return at once while the enabled flag
 * is clear.
 */
#include "dynamics/HeliDynObject.h"

#include <algorithm>
#include <cmath>

#include "Core/Angles.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/RandomTables.h"
#include "dynamics/DynDataRecord.h"
#include "dynamics/DynWorldQueries.h"
#include "render/SurfaceManager.h"
#include "render/SurfaceProp.h"
#include "dynamics/VehicleNodes.h"
#include "dynamics/WheelDust.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/EnvObject.h"
#include "world/HitInfo.h"
#include "world/Particle.h"
#include "world/ParticleManager.h"

namespace heli_dyn_object {
// Cells of the helicopter record.
constexpr int kCellLargestSpeed = 0;
constexpr int kCellLargestClimb = 1;
constexpr int kCellLargestBank = 2;
constexpr int kCellLargestPitch = 3;
constexpr int kCellMainAxis = 4;
constexpr int kCellMainNode = 5;
constexpr int kCellTailAxis = 6;
constexpr int kCellTailNode = 7;
constexpr float kDownwashReach = 4000.0f;
constexpr uint32_t kDownwashRayMask = 0x2801;
// The dust particle's kind and the flags it gets (dusty ground is the flag every kind's dust reads).
constexpr int kDustParticleKind = 9;
constexpr uint32_t kDustParticleFlags = 0x20;

// Stops a NaN or infinity at the door: Update adds to position and angles each step, so one bad
// value would stay in them for good.
float Finite(float value, const char* what) {
    if (std::isfinite(value)) {
        return value;
    }
    DebugMessage("helicopter: %s is not a finite number; taken as 0", what);
    return 0.0f;
}

// One wobble axis: a random push within +-limit, the speed held within +-limit, the offset within
// +-1 (stopping there).
void WobbleAxis(float& offset, float& velocity, float limit, float t) {
    // With a limit of 4.5 and a t of 0.02 one push changes the speed by at most 0.09. The speed is
    // zeroed when the offset reaches its stop, so the next push can lead straight back inwards.
    velocity = std::clamp(velocity + t * RandFloatRange(-limit, limit), -limit, limit);
    offset += t * velocity;
    if (offset > 1.0f || offset < -1.0f) {
        offset = offset > 0.0f ? 1.0f : -1.0f;
        velocity = 0.0f;
    }
}
}  // namespace heli_dyn_object

CHeliDynObject::CHeliDynObject() = default;

// Assigning a fresh object first drops demands, limits, flags and rotor state from earlier use, so
// the other assignments must follow it. A rotor whose node name is missing or whose claim fails
// keeps the entry -1.
void CHeliDynObject::SetUp(const FVEC3& position, const FVEC3& angles, CEnvInstance* instance,
                           const CDynDataRecord& record, CNodeOverrideList* overrides, int mainEntry, int tailEntry) {
    using namespace heli_dyn_object;
    *this = CHeliDynObject();
    m_mode = kModeFlying;
    m_position = position;
    m_angles = angles;
    m_instance = instance;
    // A record value outside 0 to 2 is pulled to the nearest axis, so 7 becomes 2.
    m_mainAxis = std::clamp(static_cast<int>(record.I(kCellMainAxis)), 0, 2);
    m_tailAxis = std::clamp(static_cast<int>(record.I(kCellTailAxis)), 0, 2);
    m_overrides = overrides;
    if (record.S(kCellMainNode) != nullptr && record.S(kCellMainNode)[0] != '\0' &&
        VehicleClaimNode(overrides, mainEntry, record.S(kCellMainNode), instance, "helicopter")) {
        m_mainEntry = mainEntry;
    }
    if (record.S(kCellTailNode) != nullptr && record.S(kCellTailNode)[0] != '\0' &&
        VehicleClaimNode(overrides, tailEntry, record.S(kCellTailNode), instance, "helicopter")) {
        m_tailEntry = tailEntry;
    }
    SetLimits(record.F(kCellLargestBank), record.F(kCellLargestPitch));
    SetSpeedLimits(record.F(kCellLargestSpeed), record.F(kCellLargestClimb));
    m_downwash = 0.0f;
    m_flags |= kFlagEnabled;
}

// With the default scale of 90 a value of 0.5 asks for 45 degrees per second, which Update takes
// over without easing.
void CHeliDynObject::SetTurn(float value) { m_turnDemand = heli_dyn_object::Finite(value, "the turn") * m_turnScale; }

// The demand uses the largest speed held at this moment, so a later SetSpeedLimits does not
// rescale it. With a largest speed of 2000, a value of 0.5 demands 1000; atOnce skips the easing
// in Update.
void CHeliDynObject::SetSpeed(float value, int atOnce) {
    m_speedDemand = heli_dyn_object::Finite(value, "the speed") * m_largestSpeed;
    if (atOnce != 0) {
        m_speed = m_speedDemand;
    }
}

void CHeliDynObject::SetClimb(float value, int atOnce) {
    m_climbDemand = heli_dyn_object::Finite(value, "the climb") * m_largestClimb;
    if (atOnce != 0) {
        m_climb = m_climbDemand;
    }
}

void CHeliDynObject::SetLimits(float largestBank, float largestPitch) {
    m_largestBank = heli_dyn_object::Finite(largestBank, "the largest bank");
    m_largestPitch = heli_dyn_object::Finite(largestPitch, "the largest pitch");
}

void CHeliDynObject::SetSpeedLimits(float largestSpeed, float largestClimb) {
    m_largestSpeed = heli_dyn_object::Finite(largestSpeed, "the largest speed");
    m_largestClimb = heli_dyn_object::Finite(largestClimb, "the largest climb");
}

// Switching off freezes flight, rotors and wobble but keeps the demands, so flight resumes from
// the same state when switched on again.
void CHeliDynObject::Enable(int on) {
    if (on != 0) {
        m_flags |= kFlagEnabled;
    } else {
        m_flags &= ~kFlagEnabled;
    }
}

// The turn is divided by the share of bank in use. With both limits 45 and a turn rate of 45, full
// bank gives -22.5 and half bank gives -45. Taking the limits by absolute value keeps the clamp's
// bounds in order when a record holds a negative one.
float CHeliDynObject::PitchTarget(float turnRate, float bank, float largestBank, float largestPitch) {
    // Without a largest bank there is no share of it to lean by.
    const float share = largestBank != 0.0f ? bank / largestBank : 0.0f;
    if (share == 0.0f) {
        return 0.0f;
    }
    return std::clamp(-(turnRate / 90.0f / share * largestPitch), -std::fabs(largestPitch), std::fabs(largestPitch));
}

void CHeliDynObject::Downwash(float dt) {
    using namespace heli_dyn_object;
    // The countdown sets the next ray by height: a hit 1000 units down gives d = 0.25 and so
    // another ray after a quarter of the full wait, while a miss leaves it at 1.
    m_downwash -= dt;
    if (m_downwash > 0.0f) {
        return;
    }
    m_downwash = 1.0f;
    if (g_pEnvironment == nullptr || m_instance == nullptr) {
        return;
    }
    const float theta = RandFloatRange(0.0f, kTwoPi);
    const float f = RandFloatRange(0.0f, 1.0f);
    // Squaring f crowds the rays towards the middle: an f of 0.5 lands at a quarter of the radius.
    const float radius = f * f * m_instance->GetWorldSphere().w;
    // From under the helicopter: its position lowered by its object's height.
    const float height = DownwashHeight(m_instance->object);
    const FVEC3 start{m_position.x + radius * std::cos(theta), m_position.y - height,
                      m_position.z + radius * std::sin(theta)};
    const FVEC3 end{start.x, start.y - kDownwashReach, start.z};
    DynRayResult hit;
    if (DynCastRayThroughZones(m_instance->GetRoot(), start, end, &hit, kDownwashRayMask, nullptr) == 0) {
        return;
    }
    const float d = (start.y - hit.point.y) / kDownwashReach;
    if (d > 0.0f) {
        m_downwash = d;
    }
    const CSurfaceManager* surfaces = GetSurfaceManager();
    const _SURFACEPROP* surface =
        surfaces != nullptr ? surfaces->GetSurface(hit.surface & CSurfaceManager::kSurfaceMask) : nullptr;
    if (surface == nullptr || (surface->flags & kDustSurfaceFlag) == 0 || g_pParticleManager == nullptr) {
        return;
    }
    // Lower flight throws dust up faster: at d = 0.25 the upward part reaches up to 75, at d = 1
    // it is 0. The first refused particle ends the loop.
    for (int i = 0; i < 2; ++i) {
        const FVEC3 at{hit.point.x + RandFloatRange(-200.0f, 200.0f), hit.point.y,
                       hit.point.z + RandFloatRange(-200.0f, 200.0f)};
        CParticle* dust = g_pParticleManager->AddParticle(at, kDustParticleKind);
        if (dust == nullptr) {
            return;
        }
        dust->fadeFactor = RandFloatRange(3.0f, 6.0f);
        dust->direction = FVEC3{0.0f, RandFloatRange(0.0f, (1.0f - d) * 100.0f), 0.0f};
        dust->speed = 1.0f;
        dust->SetSize(50.0f);
        dust->SetEndSize(RandFloatRange(500.0f, 1500.0f));
        dust->SetDuration(static_cast<uint32_t>(RandFloatRange(3000.0f, 8000.0f)));
        dust->ComputeGrowthRate();
        dust->flags |= kDustParticleFlags;
        dust->SetPackedColour(surface->words[0]);  // the surface's colour
    }
}

float CHeliDynObject::DownwashHeight(const CEnvObject* object) {
    if (object == nullptr) {
        return 0.0f;
    }
    const BoundRecord& bounds = object->GetBounds();
    // The floor of 0 keeps an inverted box from lifting the ray's start above the helicopter.
    return std::max(bounds.maximum.y - bounds.minimum.y, 0.0f);
}

void CHeliDynObject::Update(float dt) {
    if ((m_flags & kFlagEnabled) == 0) {
        return;
    }
    // Runs before the integration below, so the ray starts from the previous step's position.
    Downwash(dt);
    m_turnRate = m_turnDemand;
    m_speed = ApproachValue(m_speed, m_speedDemand, dt * m_speedRate);
    m_climb = ApproachValue(m_climb, m_climbDemand, dt * m_climbRate);
    m_angularRates = FVEC3{0.0f, m_turnRate, 0.0f};
    m_angles = Vec3Add(m_angles, Vec3Scale(m_angularRates, dt));
    if (m_mode == kModeFlying) {
        // Bank follows the share of the largest speed: 1000 of 2000 with a largest bank of 45 aims
        // at 22.5. Outside the flying mode it returns to 0 at a third of the rate.
        const float target = m_largestSpeed != 0.0f ? m_speed / m_largestSpeed * m_largestBank : 0.0f;
        m_bank = std::clamp(ApproachValue(m_bank, target, dt * 24.0f), -std::fabs(m_largestBank),
                            std::fabs(m_largestBank));
    } else {
        m_bank = ApproachValue(m_bank, 0.0f, dt * 8.0f);
    }
    m_angles.x = m_bank;
    if (m_angles.x > 180.0f) {
        m_angles.x -= 360.0f;
    }
    if (m_angles.z > 180.0f) {
        m_angles.z -= 360.0f;
    }
    // Only the yaw gives the travel direction, so bank and pitch tilt the helicopter without
    // bending its path; the vertical speed comes from the climb alone.
    AnglesToDirection(FVEC3{0.0f, m_angles.y, 0.0f}, m_direction);
    FVEC3 velocity = Vec3Scale(m_direction, m_speed);
    velocity.y = m_climb;
    m_position = Vec3Add(m_position, Vec3Scale(velocity, dt));
    const float target = PitchTarget(m_turnRate, m_bank, m_largestBank, m_largestPitch);
    // Scaling by the speed share offsets the division in PitchTarget: at half speed, once the bank
    // has settled, a turn rate of 45 gives a target of -45 and a written angle of -22.5, the same
    // as at full speed. The sign also holds when flying backwards, since share and q are then both
    // negative.
    const float q = m_largestSpeed != 0.0f && m_speed < m_largestSpeed ? m_speed / m_largestSpeed : 1.0f;
    m_pitch = ApproachValue(m_pitch, target, dt * 32.0f);
    m_angles.z = m_pitch * q;
}

void CHeliDynObject::PostStep(float dt) {
    if ((m_flags & kFlagEnabled) == 0) {
        return;
    }
    // The nodes take the current angle before it advances, so the first step after SetUp shows
    // angle 0.
    const bool turnedMain = VehicleTurnNode(m_overrides, m_mainEntry, m_mainAxis, m_rotorAngle);
    const bool turnedTail = VehicleTurnNode(m_overrides, m_tailEntry, m_tailAxis, m_rotorAngle);
    m_rotorAngle = VehicleAdvanceSpin(m_rotorAngle, dt);

    // The spin factor and the wobble run on the game clock's frame time.
    const float t = GameFrameTime();
    // The factor needs two seconds of game time to run from 1 to 0 or back. It scales the wobble
    // alone; the rotor angle advances without it.
    if (m_mode == kModeWindDown) {
        m_spinFactor = std::max(m_spinFactor - t * 0.5f, 0.0f);
    } else {
        m_spinFactor = std::min(m_spinFactor + t * 0.5f, 1.0f);
    }
    if (g_pEnvironment != nullptr && (g_pEnvironment->GetFlags() & 1u) != 0) {
        m_spinFactor = 0.0f;
    }
    heli_dyn_object::WobbleAxis(m_wobble.x, m_wobbleVelocity.x, 4.5f, t);
    heli_dyn_object::WobbleAxis(m_wobble.y, m_wobbleVelocity.y, 3.0f, t);
    heli_dyn_object::WobbleAxis(m_wobble.z, m_wobbleVelocity.z, 4.5f, t);

    const float s = m_spinFactor;
    m_shownAngles = FVEC3{WrapAngle(m_angles.x + 7.0f * s * m_wobble.x), WrapAngle(m_angles.y + 5.0f * s * m_wobble.y),
                          WrapAngle(m_angles.z + 10.0f * s * m_wobble.z)};
    // The sideways shift along x uses the wobble's z and the other way round, which ties each
    // shift to the tilt about the other axis.
    m_shownPosition = Vec3Add(m_position, Vec3Scale(FVEC3{50.0f * m_wobble.z, 90.0f * m_wobble.y, 50.0f * m_wobble.x}, s));
    if (m_instance == nullptr) {
        return;
    }
    m_instance->SetRotation(m_shownAngles);
    FVEC3 before;
    // The old position is read before SetPosition overwrites it, as the zone change needs both
    // ends of the move.
    m_instance->GetPosition(before);
    if (g_pEnvironment != nullptr) {
        g_pEnvironment->ChangeZoneAfterMove(m_instance, before, m_shownPosition);
    }
    m_instance->SetPosition(m_shownPosition, 1);
    if (turnedMain || turnedTail) {
        m_instance->Invalidate();
    }
}
