/*
 * Flies a plane by integrating demands without a physics body. The setters scale their inputs into
 * demands, Update eases turn rate, speed and climb towards them, derives attitude and bank, and
 * moves the position, and PostStep turns the propeller and writes position and angles to the
 * instance. SetUp has to run before the setters, because it resets the object and loads the limits
 * they multiply by. Outside the flying mode the plane still moves, but its turn, attitude and bank
 * no longer reach the angles.
 */
#include "dynamics/PlaneDynObject.h"

#include <algorithm>
#include <cmath>

#include "Core/Angles.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "dynamics/DynDataRecord.h"
#include "dynamics/VehicleNodes.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"

namespace plane_dyn_object {
// Cells of the plane record.
constexpr int kCellLargestSpeed = 0;
constexpr int kCellLargestClimb = 1;
constexpr int kCellLargestAttitude = 2;
constexpr int kCellLargestBank = 3;
constexpr int kCellPropeller = 4;
constexpr int kCellPropellerAxis = 5;
constexpr int kCellPropellerNode = 6;

float Finite(float value, const char* what) {
    if (std::isfinite(value)) {
        return value;
    }
    DebugMessage("plane: %s is not a finite number; taken as 0", what);
    return 0.0f;
}
}  // namespace plane_dyn_object

CPlaneDynObject::CPlaneDynObject() = default;

void CPlaneDynObject::SetUp(const FVEC3& position, const FVEC3& angles, CEnvInstance* instance,
                            const CDynDataRecord& record, CNodeOverrideList* overrides, int entry) {
    using namespace plane_dyn_object;
    *this = CPlaneDynObject();
    m_position = position;
    m_angles = angles;
    m_instance = instance;
    m_largestSpeed = record.F(kCellLargestSpeed);
    m_largestClimb = record.F(kCellLargestClimb);
    m_largestAttitude = record.F(kCellLargestAttitude);
    m_largestBank = record.F(kCellLargestBank);
    // The axis and node cells are read only when the propeller cell is not zero. The flag is set
    // only after the claim succeeds, so PostStep turns nothing that another user holds.
    if (record.I(kCellPropeller) != 0) {
        m_propellerAxis = std::clamp(static_cast<int>(record.I(kCellPropellerAxis)), 0, 2);
        if (VehicleClaimNode(overrides, entry, record.S(kCellPropellerNode), instance, "plane")) {
            m_flags |= kFlagHasPropeller;
            m_overrides = overrides;
            m_propellerEntry = entry;
        }
    }
    m_flags |= kFlagEnabled;
}

void CPlaneDynObject::SetTurn(float value) { m_turnDemand = plane_dyn_object::Finite(value, "the turn") * m_turnScale; }

void CPlaneDynObject::SetSpeed(float value, int atOnce) {
    m_speedDemand = plane_dyn_object::Finite(value, "the speed") * m_largestSpeed;
    if (atOnce != 0) {
        m_speed = m_speedDemand;
    }
}

void CPlaneDynObject::SetClimb(float value, int atOnce) {
    m_climbDemand = plane_dyn_object::Finite(value, "the climb") * m_largestClimb;
    if (atOnce != 0) {
        m_climb = m_climbDemand;
    }
}

// Gives the velocity of the last Update; a SetSpeed with atOnce does not show here until the next
// one.
FVEC3& CPlaneDynObject::GetVelocity(FVEC3& out) const {
    out = m_velocity;
    return out;
}

void CPlaneDynObject::Enable(int on) {
    if (on != 0) {
        m_flags |= kFlagEnabled;
    } else {
        m_flags &= ~kFlagEnabled;
    }
}

// A climb of 250 with a largest climb of 500 and a largest attitude of 70 gives 35. The clamp uses
// the absolute limit, so its bounds stay in order for a negative one.
float CPlaneDynObject::AttitudeTarget(float climb, float largestClimb, float largestAttitude) {
    // Without a largest climb there is no share of it to climb by.
    const float share = largestClimb != 0.0f ? climb / largestClimb : 0.0f;
    const float limit = std::fabs(largestAttitude);
    float target = std::clamp(share * largestAttitude, -limit, limit);
    if (target > 180.0f) {
        target -= 360.0f;
    }
    return target;
}

void CPlaneDynObject::Update(float dt) {
    if ((m_flags & kFlagEnabled) == 0) {
        return;
    }
    // The turn rate changes by 32 per second, so going from 0 to a full 90 takes about 2.8 seconds
    // and the bank, derived from it below, builds up as gradually.
    m_turnRate = ApproachValue(m_turnRate, m_turnDemand, dt * 32.0f);
    m_speed = ApproachValue(m_speed, m_speedDemand, dt * m_speedRate);
    m_climb = ApproachValue(m_climb, m_climbDemand, dt * m_climbRate);
    m_angularRates = FVEC3{0.0f, m_turnRate, 0.0f};
    if (m_mode == kModeFlying) {
        m_angles = Vec3Add(m_angles, Vec3Scale(m_angularRates, dt));
    }
    // At zero speed the attitude holds its last value. Its easing runs on the game clock's frame
    // time, not on dt.
    if (m_speed != 0.0f) {
        const float target = AttitudeTarget(m_climb, m_largestClimb, m_largestAttitude);
        m_attitude = ApproachValue(m_attitude, target, 5.0f * GameFrameTime());
        if (m_mode == kModeFlying) {
            m_angles.x = m_attitude * -4.0f;
        }
    }
    if (m_angles.x > 180.0f) {
        m_angles.x -= 360.0f;
    }
    if (m_angles.z > 180.0f) {
        m_angles.z -= 360.0f;
    }
    // The direction uses yaw alone, so attitude and bank do not bend the path; the climb then
    // replaces the vertical part.
    AnglesToDirection(FVEC3{0.0f, m_angles.y, 0.0f}, m_direction);
    m_velocity = Vec3Scale(m_direction, m_speed);
    m_velocity.y = m_climb;
    m_position = Vec3Add(m_position, Vec3Scale(m_velocity, dt));
    const float limit = std::fabs(m_largestBank);
    // A turn rate of 45 with a largest bank of 45 gives -22.5, and rates beyond 90 are held at the
    // limit.
    const float bank = std::clamp(-(m_turnRate / 90.0f * m_largestBank), -limit, limit);
    if (m_mode == kModeFlying) {
        m_angles.z = bank;
    }
}

void CPlaneDynObject::PostStep(float dt) {
    if ((m_flags & kFlagEnabled) == 0) {
        return;
    }
    bool turned = false;
    if ((m_flags & kFlagHasPropeller) != 0) {
        // The node gets the current angle before the advance, and the angle runs on even without
        // an instance.
        turned = VehicleTurnNode(m_overrides, m_propellerEntry, m_propellerAxis, m_propellerAngle);
        m_propellerAngle = VehicleAdvanceSpin(m_propellerAngle, dt);
    }
    if (m_instance == nullptr) {
        return;
    }
    FVEC3 before;
    // Read before SetPosition, because the zone change takes both the old and the new position.
    m_instance->GetPosition(before);
    if (g_pEnvironment != nullptr) {
        g_pEnvironment->ChangeZoneAfterMove(m_instance, before, m_position);
    }
    m_instance->SetPosition(m_position, 1);
    m_instance->SetRotation(m_angles);
    if (turned) {
        m_instance->Invalidate();
    }
}
