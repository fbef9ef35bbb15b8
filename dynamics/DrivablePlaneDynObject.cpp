/*
 * Drives a plane along the ground as one rigid body carrying two boxes and up to four wheel
 * spheres fixed to it. SetUp reads the record, makes the body, installs the material pairs and
 * attaches the models. Update then turns throttle and steering into forces, and PostStep copies
 * the resulting pose to the main, wheel and part instances. Contact callbacks find their way back
 * to the wheel or plane through user data set on models and body. The material numbers are shared
 * by all planes, while MakeStatic and MakeDynamic switch one plane between a fixed obstacle and a
 * moving body.
 */
#include "dynamics/DrivablePlaneDynObject.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "dynamics/DynDataRecord.h"
#include "dynamics/DynMaths.h"
#include "dynamics/DynamicsManager.h"
#include "dynamics/VehicleDust.h"
#include "dynamics/HalfTrackDynObject.h"
#include "dynamics/SimpleDynObject.h"
#include "dynamics/TankDynObject.h"
#include "dynamics/TrainDynObject.h"
#include "dynamics/VehicleNodes.h"
#include "dynamics/VehiclePose.h"
#include "dynamics/WheeledDynObject.h"
#include "world/EnvInstance.h"

// A number of -1 means no material yet. Each number is paired with the world generation it was
// made in, and one without the other does not tell whether the material can be used.
int CDrivablePlaneDynObject::s_bodyMaterial = -1;
int CDrivablePlaneDynObject::s_wheelMaterial = -1;
uint32_t CDrivablePlaneDynObject::s_bodyGeneration = 0;
uint32_t CDrivablePlaneDynObject::s_wheelGeneration = 0;

// The numbers are only handed out in the world they were made in.
int CDrivablePlaneDynObject::BodyMaterial() { return CDynamicsManager::LiveKindMaterial(s_bodyMaterial, s_bodyGeneration); }
int CDrivablePlaneDynObject::WheelMaterial() { return CDynamicsManager::LiveKindMaterial(s_wheelMaterial, s_wheelGeneration); }

namespace drivable_plane_dyn_object {
constexpr float kPi = 3.14159265358979f;
constexpr float kDegToRad = kPi / 180.0f;

// Cells of the drivable-plane record.
constexpr int kCellMass = 0;
// Vectors take three cells each, which is why the starts from here to the second box's offset lie
// 3 apart.
constexpr int kCellInertiaBox = 1;
constexpr int kCellCentreOfMass = 4;
constexpr int kCellBoxASize = 7;
constexpr int kCellBoxAOffset = 10;
constexpr int kCellBoxBSize = 13;
constexpr int kCellBoxBOffset = 16;
constexpr int kCellWheelCount = 19;
// The wheels fill the 52 cells from 20 to 71 and the parts the 20 cells from 73 to 92, so
// kMaxWheels cannot grow without regard to the cells that follow.
constexpr int kCellWheels = 20;
constexpr int kCellPartCount = 72;
constexpr int kCellParts = 73;
constexpr int kCellPropeller = 93;
constexpr int kCellPropellerAxis = 94;
constexpr int kCellPropellerNode = 95;
constexpr int kCellSpeed = 96;
constexpr int kCellRiddenSpeed = 97;
constexpr int kMaxWheels = 4;

float Seconds() { return static_cast<float>(GameMilliseconds()) * 0.001f; }

// Rotation rows about one axis (0 x, 1 y, 2 z) by the angle in radians.
void AxisRotation(int axis, float angle, float out[16]) {
    const float c = std::cos(angle), s = std::sin(angle);
    // Each row is the image of one axis: a turn of 90 degrees about z gives (0, 1, 0) as its first
    // row, so x goes to y.
    const float rx[16] = {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
    const float ry[16] = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
    const float rz[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float* pick = axis == 0 ? rx : (axis == 1 ? ry : rz);
    std::copy(pick, pick + 16, out);
}

// The set-up's rows: turned about z by the first angle, then about x by minus the third, then about
// y by 90 minus the second (degrees).
void SetUpRows(const FVEC3& degrees, float R[9]) {
    float z[16], x[16], y[16], t[16], m[16];
    AxisRotation(2, degrees.x * kDegToRad, z);
    AxisRotation(0, -degrees.z * kDegToRad, x);
    // For the angles (0, 90, 0) no turn is left and the rows are the identity. For (0, 0, 0) this
    // turn is 90 degrees and the first row, the body's x axis, becomes (0, 0, -1).
    AxisRotation(1, (90.0f - degrees.y) * kDegToRad, y);
    MatrixMultiply4x4(z, x, t);
    MatrixMultiply4x4(t, y, m);
    const float rows[9] = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
    std::copy(rows, rows + 9, R);
}
// Shared by every taxiing plane: first puff after 0.5 s, then every 0.3..0.7 s; the tank's puff.
CVehicleDust& Dust() {
    static CVehicleDust dust(VehicleDustStyle{0.5f, 0.3f, 0.7f, 3000.0f, 500.0f, 2000.0f, 2000.0f});
    return dust;
}

}  // namespace drivable_plane_dyn_object

CDrivablePlaneDynObject::CDrivablePlaneDynObject() : CBodyVehicleDynObject("drivable plane") {
    // PlaneOfBody looks for this same tag before it casts, so the two strings must stay equal.
    SetTag("DPLD");
    m_flags |= kFlagPropellerAllowed;
}

CDrivablePlaneDynObject::~CDrivablePlaneDynObject() { DestroyBody(); }

void CDrivablePlaneDynObject::DestroyBody() {
    // The loop relies on wheelCount still describing the current wheels array, so this has to run
    // before either is replaced. Models are released ahead of the body they are attached to.
    for (int i = 0; i < wheelCount; ++i) {
        wheels[i].model.Release();
    }
    for (CDynCollisionModel& box : boxes) {
        box.Release();
    }
    DestroyBodyOnly();
}

void CDrivablePlaneDynObject::CreateMaterials() {
    CDynamicsManager::KindMaterial(s_bodyMaterial, s_bodyGeneration);
    CDynamicsManager::KindMaterial(s_wheelMaterial, s_wheelGeneration);
}

void CDrivablePlaneDynObject::PlaceBody(const FVEC3& position, const FVEC3& angles) {
    VehiclePlaceBody(body, position, angles, centreOfMass);
}

bool CDrivablePlaneDynObject::SetUp(const FVEC3& position, const FVEC3& angles, CEnvInstance* inst,
                                    const CDynDataRecord& record, CEnvInstance* nodeInst,
                                    CNodeOverrideList* overrideList, int entry) {
    using namespace drivable_plane_dyn_object;
    // The record is checked before the old body is torn down, so a rejected record leaves an
    // earlier set-up as it was.
    plat::PhysWorld* world = SetUpWorld(record, DYN_DRIVABLEPLANE, "drivable-plane", kCellWheelCount, kMaxWheels,
                                        kCellPartCount, kMaxParts);
    if (world == nullptr) {
        return false;
    }
    const int wheelsInRecord = record.I(kCellWheelCount);
    const int partsInRecord = record.I(kCellPartCount);
    DestroyBody();

    // 1. Mass, inertia, centre of mass and the propeller's override entry.
    ReadMassAndCentre(record, kCellMass, kCellInertiaBox, kCellCentreOfMass);
    const FVEC3 c{centreOfMass[0], centreOfMass[1], centreOfMass[2]};
    instance = inst;
    nodeInstance = nodeInst;
    // Cleared first because SetUp can run again on the same object: a record without a propeller,
    // or a node that cannot be claimed, must not leave the old entry turning.
    overrides = nullptr;
    propellerEntry = -1;
    propellerAngle = 0.0f;
    m_flags &= ~kFlagHasPropeller;
    if (record.I(kCellPropeller) != 0) {
        // The axis later picks a rotation, so a record value outside 0..2 is pulled to the nearest
        // end; 7 becomes 2.
        propellerAxis = std::clamp(static_cast<int>(record.I(kCellPropellerAxis)), 0, 2);
        if (VehicleClaimNode(overrideList, entry, record.S(kCellPropellerNode), nodeInstance, "drivable plane")) {
            m_flags |= kFlagHasPropeller;
            overrides = overrideList;
            propellerEntry = entry;
        }
    }

    // 2. Wheels and parts.
    wheelCount = wheelsInRecord;
    // Each wheel's address is handed out below as its contact's spare word, so the array must not
    // be reallocated while the models are in use.
    wheels = wheelCount > 0 ? std::make_unique<Wheel[]>(static_cast<size_t>(wheelCount)) : nullptr;
    VehicleReadWheels(record, kCellWheels, 2, wheels.get(), wheelCount, this, instance);
    partCount = partsInRecord;
    for (int i = 0; i < partCount; ++i) {
        parts[i].Read(record, kCellParts + kDynPartCells * i, instance);
    }

    // 3. The body.
    if (!CreateBody(world)) {
        // The wheels and parts already follow the new record here, but with a null body Update
        // only moves the parts and PostStep does nothing.
        return false;
    }
    float R[9];
    SetUpRows(angles, R);
    // The returned position is kept because step 7 sets it once more after the models are attached
    // and the body is enabled.
    const plat::PhysVec3 start = VehiclePlaceBodyRows(body, position, R, centreOfMass);
    plat::PhysBodySetDamping(body, 0.0f, 0.0f);
    SetBoxMassAndInertia(body, mass, inertiaBox);

    // 4. Materials, contact parameters and callbacks.
    const uint32_t generation = CDynamicsManager::WorldGeneration();
    // Materials are made anew when one is missing or comes from an earlier world. The pair
    // settings below are written at each set-up in any case.
    if (s_bodyMaterial < 0 || s_wheelMaterial < 0 || s_bodyGeneration != generation ||
        s_wheelGeneration != generation) {
        CreateMaterials();
    }
    if (s_bodyMaterial < 0 || s_wheelMaterial < 0) {
        DebugMessage("drivable plane: no material left for the body or the wheels; it collides as the default material");
    } else {
        const int ground = CDynamicsManager::kWorldMaterial;
        plat::PhysContactParams wheelGround;
        wheelGround.type = 2;
        // The two friction values differ, so the result depends on a contact's direction, and
        // PlaneWheelContact has to supply it. The body's two values are equal and need no
        // direction.
        wheelGround.friction1 = 1.0f;
        wheelGround.friction2 = FLT_MAX;
        wheelGround.softness = 0.001f;
        wheelGround.slip1 = 1.0f;
        plat::PhysMaterialSetPairParams(world, s_wheelMaterial, ground, wheelGround);
        plat::PhysContactParams bodyGround;
        bodyGround.type = 2;
        bodyGround.friction1 = bodyGround.friction2 = 10.0f;
        bodyGround.softness = 0.002f;
        plat::PhysMaterialSetPairParams(world, s_bodyMaterial, ground, bodyGround);
        plat::PhysMaterialSetContactCallback(world, s_wheelMaterial, ground, &CDrivablePlaneDynObject::PlaneWheelContact);
        plat::PhysMaterialSetContactCallback(world, s_bodyMaterial, ground, &CDrivablePlaneDynObject::PlaneBodyContact);
        plat::PhysMaterialSetPairCallback(world, s_wheelMaterial, ground, &CDrivablePlaneDynObject::PlaneCrushPair);
        plat::PhysMaterialSetPairCallback(world, s_bodyMaterial, ground, &CDrivablePlaneDynObject::PlaneCrushPair);
        const int simple = CSimpleDynObject::GetMaterial();
        // A negative number means the simple objects have no material, so there is no pair to
        // install with them.
        if (simple >= 0) {
            plat::PhysMaterialSetPairCallback(world, s_bodyMaterial, simple, &AcceptPairContacts);
            plat::PhysMaterialSetPairCallback(world, s_wheelMaterial, simple, &AcceptPairContacts);
        }
        SetVehiclePairs(true);
    }
    // A missing material (-1) becomes 0, the default one. If only one of the two is missing, the
    // pair settings above were skipped for both.
    const int bodyMaterial = std::max(s_bodyMaterial, 0);
    const int wheelMaterial = std::max(s_wheelMaterial, 0);

    // 5. The two boxes.
    const int sizeCells[2] = {kCellBoxASize, kCellBoxBSize};
    const int offsetCells[2] = {kCellBoxAOffset, kCellBoxBOffset};
    for (int b = 0; b < 2; ++b) {
        boxes[b].CreateBox(body, bodyMaterial, VehicleBodyAxes(record, sizeCells[b], 0.01f));
        boxOffsets[b] = VehicleBodyAxes(record, offsetCells[b], 0.01f);
        boxes[b].SetTransform(boxOffsets[b]);
        // The spare word is 0 for a box, so a box never passes for a wheel in LiveContactWheel.
        // The record is a member because the model keeps pointing at it after SetUp returns.
        boxContacts[b] = CDynModelOwner{instance, nullptr, body, 0};
        boxes[b].SetUserData(&boxContacts[b]);
    }

    // 6. The wheels.
    for (int i = 0; i < wheelCount; ++i) {
        Wheel& w = wheels[i];
        const int base = kCellWheels + kDynWheelCells * i;
        const float radius = record.F(base + 7) * 0.01f;
        // Written as a negated test so that a NaN radius is refused as well. The skipped wheel
        // keeps a null model, which AddModelsToSpace, MakeStatic and MakeDynamic test for, yet its
        // instance is still placed in PostStep.
        if (!(radius > 0.0f)) {
            DebugMessage("drivable plane: wheel %d has no collision radius; it takes no part in contacts", i);
            continue;
        }
        w.model.CreateSphere(body, wheelMaterial, radius);
        const FVEC3 extra = VehicleBodyAxes(record, base + 8, 0.01f);
        // Models are placed relative to the centre of mass, then shifted by the record's extra
        // offset: position 2.0, centre 0.5 and extra 0.1 give 1.6. The result is stored because
        // MakeDynamic needs it again.
        w.offset = FVEC3{w.position.x - c.x + extra.x, w.position.y - c.y + extra.y, w.position.z - c.z + extra.z};
        w.model.SetTransform(w.offset);
        // The spare word carries the wheel's own address, which PlaneWheelContact reads back to
        // find the wheel and its plane.
        w.contact = CDynModelOwner{w.instance, nullptr, body, reinterpret_cast<uintptr_t>(&w)};
        w.model.SetUserData(&w.contact);
    }
    AddModelsToSpace();

    // 7.
    plat::PhysBodyEnable(body);
    plat::PhysBodySetPosition(body, start);
    plat::PhysBodySetDamping(body, 0.5f, 1.0f);
    speedFactor = unriddenSpeedFactor = record.F(kCellSpeed);
    riddenSpeedFactor = record.F(kCellRiddenSpeed);
    for (int i = 0; i < partCount; ++i) {
        // The parts are sent towards closed rather than set there; Update moves them over the
        // following steps.
        ClosePart(i);
    }
    throttle = taxiSpeed = steering = 0.0f;
    m_flags = (m_flags & ~(kFlagStatic | kFlagDisabled)) | kFlagEnabled;
    lastSteadyTime = Seconds();
    return true;
}

void CDrivablePlaneDynObject::SetVehiclePairs(bool on) {
    plat::PhysWorld* world = CDynamicsManager::CurrentWorld();
    if (world == nullptr || s_bodyMaterial < 0 || s_wheelMaterial < 0) {
        return;
    }
    // The last row is the plane's own kind, so planes also react to each other. The callbacks
    // belong to pairs of materials, not to single objects.
    const int kinds[][2] = {{CWheeledDynObject::ChassisMaterial(), CWheeledDynObject::WheelMaterial()},
                            {CHalfTrackDynObject::HullMaterial(), CHalfTrackDynObject::SteeredWheelMaterial()},
                            {CTankDynObject::HullMaterial(), CTankDynObject::WheelMaterial()},
                            {CTrainDynObject::HullMaterial(), CTrainDynObject::WheelMaterial()},
                            {s_bodyMaterial, s_wheelMaterial}};
    for (const auto& kind : kinds) {
        // A kind without both its materials has no pair to install or clear.
        if (kind[0] < 0 || kind[1] < 0) {
            continue;
        }
        if (on) {
            CDynamicsManager::InstallVehicleGroup(s_bodyMaterial, s_wheelMaterial, kind[0], kind[1],
                                                  &CDynamicsManager::DynObjectPairCallback);
            continue;
        }
        // Clears four pairs per kind, each of the plane's two materials against each of the
        // other's. The pairs with the ground and the simple objects stay.
        for (const int own : {s_bodyMaterial, s_wheelMaterial}) {
            plat::PhysMaterialClearCallbacks(world, own, kind[0]);
            plat::PhysMaterialClearCallbacks(world, own, kind[1]);
        }
    }
}

void CDrivablePlaneDynObject::AddModelsToSpace() {
    boxes[0].AddToSpace();
    boxes[1].AddToSpace();
    // Models on the same body may overlap and must not push each other apart. With four wheels
    // that makes 1 box pair, 8 box-wheel pairs and 6 wheel pairs.
    boxes[0].IgnoreCollisionWith(&boxes[1]);
    for (int i = 0; i < wheelCount; ++i) {
        if (wheels[i].model.GetModel() == nullptr) {
            continue;
        }
        wheels[i].model.AddToSpace();
        boxes[0].IgnoreCollisionWith(&wheels[i].model);
        boxes[1].IgnoreCollisionWith(&wheels[i].model);
        // Running j only below i takes each wheel pair once and names only wheels already added.
        for (int j = 0; j < i; ++j) {
            wheels[i].model.IgnoreCollisionWith(&wheels[j].model);
        }
    }
}

void CDrivablePlaneDynObject::SetThrottle(float value) {
    // The factor is applied when the value is set, so a later change of speedFactor leaves the
    // stored throttle alone. Update multiplies by it again: an input of 1 with a factor of 5
    // settles at a taxi speed of 5 and a thrust of 25.
    throttle = Finite(value, "the throttle") * speedFactor;
}

void CDrivablePlaneDynObject::SetSteering(float value) {
    steering = Finite(value, "the steering");
}

int CDrivablePlaneDynObject::NearestPart(float x, float y, float z) const {
    if (partCount <= 0 || body == nullptr) {
        return -1;
    }
    float bodyTransform[16];
    plat::PhysBodyGetTransform(body, bodyTransform);
    int best = -1;
    float bestDistance = FLT_MAX;
    for (int i = 0; i < partCount; ++i) {
        // The part's place on the body, measured from the centre of mass.
        const FVEC3& p = parts[i].position;
        const float local[4] = {p.x - centreOfMass[0], p.y - centreOfMass[1], p.z - centreOfMass[2], 1.0f};
        float at[4];
        Vec4Transform(local, bodyTransform, at);
        // The transformed place is in physics units and the query in world units, hence the factor
        // 100: 1.5 is compared as 150.
        const float dx = at[0] * 100.0f - x, dy = at[1] * 100.0f - y, dz = at[2] * 100.0f - z;
        const float d = dx * dx + dy * dy + dz * dz;
        // Squared distances order the same way as distances, so no root is needed. On a tie the
        // lower index stays, and a NaN coordinate makes each comparison fail and the result -1.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

uint8_t CDrivablePlaneDynObject::OpenNearestPart(float x, float y, float z) {
    const int index = NearestPart(x, y, z);
    if (index < 0) {
        return kNoPart;
    }
    parts[index].target = 1;
    // The moving mark makes PostStep place the part even while the body sleeps.
    parts[index].moving = 1;
    return static_cast<uint8_t>(index);
}

uint8_t CDrivablePlaneDynObject::SnapNearestPartOpen(float x, float y, float z) {
    const int index = NearestPart(x, y, z);
    if (index < 0) {
        return kNoPart;
    }
    parts[index].target = 1;
    parts[index].moving = 1;
    parts[index].angle = parts[index].openAngle;
    // The angle is already at its end, so the part may have stopped counting as moving by the next
    // PostStep; this flag has it posed all the same.
    m_flags |= kFlagWasAwake;
    return static_cast<uint8_t>(index);
}

void CDrivablePlaneDynObject::ClosePart(int index) {
    if (index < 0 || index >= partCount) {
        return;
    }
    parts[index].target = 0;
    parts[index].moving = 1;
}

void CDrivablePlaneDynObject::MakeStatic() {
    if ((m_flags & kFlagStatic) != 0 || body == nullptr) {
        return;
    }
    // With kFlagEnabled cleared, Update still moves the parts but adds no forces.
    m_flags = (m_flags | kFlagStatic | kFlagDisabled) & ~kFlagEnabled;
    plat::PhysBodyDisable(body);
    auto freeze = [](CDynCollisionModel& model, float matrix[16]) {
        if (model.GetModel() == nullptr) {
            return;
        }
        // The world transform has to be read while the model is still attached, since it follows
        // from the body's pose. Only then is the model detached and fixed at that place.
        plat::PhysModelGetTransform(model.GetModel(), matrix);
        plat::PhysModelSetBody(model.GetModel(), nullptr);
        plat::PhysModelSetStaticTransform(model.GetModel(), matrix);
    };
    freeze(boxes[0], boxStatic[0]);
    freeze(boxes[1], boxStatic[1]);
    for (int i = 0; i < wheelCount; ++i) {
        freeze(wheels[i].model, wheels[i].staticMatrix);
    }
    SetVehiclePairs(false);
}

void CDrivablePlaneDynObject::MakeDynamic() {
    if ((m_flags & kFlagStatic) == 0 || body == nullptr) {
        return;
    }
    m_flags = (m_flags & ~(kFlagStatic | kFlagDisabled)) | kFlagEnabled;
    plat::PhysBodyEnable(body);
    for (int b = 0; b < 2; ++b) {
        if (boxes[b].GetModel() != nullptr) {
            plat::PhysModelSetBody(boxes[b].GetModel(), body);
            // The static transform was a place in the world, so after attaching the model its
            // offset on the body must be set again.
            boxes[b].SetTransform(boxOffsets[b]);
        }
    }
    for (int i = 0; i < wheelCount; ++i) {
        if (wheels[i].model.GetModel() != nullptr) {
            plat::PhysModelSetBody(wheels[i].model.GetModel(), body);
            wheels[i].model.SetTransform(wheels[i].offset);
        }
    }
    // Restarting the time here keeps the static period from counting as time without steady
    // ground.
    lastSteadyTime = drivable_plane_dyn_object::Seconds();
    SetVehiclePairs(true);
}

void CDrivablePlaneDynObject::SetFlags(uint32_t flags) {
    if ((flags & kFlagStatic) != 0) {
        // Both switches test the old flags to see whether there is anything to do, so the new word
        // is stored only afterwards. It replaces all bits, including the propeller and ridden
        // ones.
        MakeStatic();
    } else {
        MakeDynamic();
    }
    m_flags = flags;
}

void CDrivablePlaneDynObject::MoveTo(const FVEC3& position, const FVEC3& angles) {
    // FinishMove wakes the body without a test of its own, so a null body must be caught here.
    if (body == nullptr) {
        return;
    }
    PlaceBody(position, angles);
    FinishMove(position, wheels.get(), wheelCount);
}

void CDrivablePlaneDynObject::SetWrecked() {
    for (int b = 0; b < 2; ++b) {
        // The boxes now name an owner with an instance but no body, so code that reads the owner
        // record finds no vehicle behind them. The wheels' records are left alone.
        boxContacts[b] = CDynModelOwner{instance, nullptr, nullptr, 0};
        boxes[b].SetUserData(&boxContacts[b]);
    }
}

void CDrivablePlaneDynObject::GetVelocityState(FVEC3& linear, FVEC3& angular) const {
    GetLinearVelocity(linear);
    angular = body != nullptr ? Vec3Scale(GameVec(plat::PhysBodyGetAngularVelocity(body)), 100.0f) : FVEC3{};
}

void CDrivablePlaneDynObject::SetVelocityState(const FVEC3& linear, const FVEC3& angular) {
    SetBodyVelocities(linear, angular);
}

void CDrivablePlaneDynObject::UpdateModelsInSpace() {
    boxes[0].UpdateInSpace();
    boxes[1].UpdateInSpace();
}

void CDrivablePlaneDynObject::MoveParts(float dt) {
    for (int i = 0; i < partCount; ++i) {
        parts[i].Move(dt);
    }
}

float CDrivablePlaneDynObject::SteeringStrength(float speed, float factor, float taxi) {
    // The strength grows with speed and stops at 5: a speed of 0.4 with a factor of 5 gives 2, a
    // speed of 3 gives 5 instead of 15. A negative taxi speed flips the sign, so steering reverses
    // when backing up.
    const float h = std::min(speed * factor, 5.0f);
    return taxi < 0.0f ? -h : h;
}

void CDrivablePlaneDynObject::Update(float dt) {
    using namespace drivable_plane_dyn_object;
    // Done before the early returns so that parts also open and close on a static or disabled
    // plane.
    MoveParts(dt);
    if ((m_flags & kFlagEnabled) == 0 || body == nullptr) {
        lastSteadyTime = Seconds();
        return;
    }
    if ((m_flags & kFlagDisabled) != 0) {
        return;
    }
    const plat::PhysVec3 v = plat::PhysBodyGetLinearVelocity(body);
    // The time stands still while the body drops faster than 2.5, so its distance from the current
    // time tells how long the drop has lasted.
    if (v.y > -2.5f) {
        lastSteadyTime = Seconds();
    }
    const float gap = throttle - taxiSpeed;
    // The taxi speed closes three times the gap per second: from 2 towards 5 with a dt of 0.02 it
    // goes to 2.18. Within 0.01 it takes the throttle exactly, so it can reach a true 0 and stop
    // waking the body below. A dt above 1/3 would overshoot.
    taxiSpeed = std::fabs(gap) < 0.01f ? throttle : taxiSpeed + gap * dt * 3.0f;
    if (taxiSpeed != 0.0f && !plat::PhysBodyIsEnabled(body)) {
        plat::PhysBodyEnable(body);
    }
    float frame[16];
    plat::PhysBodyGetTransform(body, frame);
    const float thrust = speedFactor * taxiSpeed;
    if (thrust != 0.0f) {
        // The push goes along the body's x axis, the first row of its transform.
        plat::PhysBodyAddForce(body, plat::PhysVec3{frame[0] * thrust, frame[1] * thrust, frame[2] * thrust});
    }
    // A standing plane has a strength of 0 and cannot turn on the spot.
    const float h = SteeringStrength(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), speedFactor, taxiSpeed);
    const float side = h * steering;
    if (side != 0.0f) {
        // The side force acts 10 units behind the body's origin along its x axis, so it turns the
        // plane: a force of 2 there gives a turning moment of 20.
        const plat::PhysVec3 at{frame[12] - 10.0f * frame[0], frame[13] - 10.0f * frame[1], frame[14] - 10.0f * frame[2]};
        plat::PhysBodyAddForceAtPosition(body, plat::PhysVec3{frame[8] * side, frame[9] * side, frame[10] * side}, at);
    }
}

void CDrivablePlaneDynObject::PostStep(float dt) {
    using namespace drivable_plane_dyn_object;
    if (body == nullptr) {
        return;
    }
    // Stands outside the awake test below, so the propeller keeps turning on a parked, sleeping
    // plane.
    if ((m_flags & kFlagHasPropeller) != 0 && (m_flags & kFlagPropellerAllowed) != 0 && overrides != nullptr &&
        propellerEntry >= 0) {
        VehicleTurnNode(overrides, propellerEntry, propellerAxis, propellerAngle);
        propellerAngle = VehicleAdvanceSpin(propellerAngle, dt);
        if (nodeInstance != nullptr) {
            nodeInstance->Invalidate();
        }
    }
    bool partMoving = false;
    for (int i = 0; i < partCount; ++i) {
        partMoving = partMoving || parts[i].moving != 0;
    }
    // A sleeping body is posed in two cases: once after it fell asleep, so that its final pose
    // arrives, and while a part is still moving on it.
    if (plat::PhysBodyIsEnabled(body) || (m_flags & kFlagWasAwake) != 0 || partMoving) {
        float bodyTransform[16];
        plat::PhysBodyGetTransform(body, bodyTransform);
        // The main instance is posed first because this call yields the zone that the second box,
        // the wheels' contact records and the wheel instances take over.
        CEnvInstance* zone = VehiclePoseMainInstance(instance, bodyTransform, centreOfMass, boxContacts[0]);
        boxContacts[1].secondInstance = zone;
        for (int i = 0; i < wheelCount; ++i) {
            Wheel& w = wheels[i];
            w.contact.secondInstance = zone;
            PlaceBodyWheel(w.instance, w.spin, w.position, zone, bodyTransform);
        }
        for (int i = 0; i < partCount; ++i) {
            float local[16];
            parts[i].LocalMatrix(centreOfMass, local);
            VehiclePlaceOnBody(parts[i].instance, local, bodyTransform);
        }
    }
    // Comes last, because the test above needs the state left by the previous step.
    NoteWhetherAwake();
}

void CDrivablePlaneDynObject::RemoveModelsFromSpace() {
    boxes[0].RemoveFromSpace();
    boxes[1].RemoveFromSpace();
    for (int i = 0; i < wheelCount; ++i) {
        wheels[i].model.RemoveFromSpace();
    }
}

float CDrivablePlaneDynObject::GetImpactDamage(float speed) { return ImpactValue(mass, speed); }

// The given model is set to ignore both boxes and all wheels. The wheel count is returned even
// when the model is null.
int CDrivablePlaneDynObject::IgnoreCollisionWith(CDynCollisionModel* model) {
    if (model != nullptr) {
        model->IgnoreCollisionWith(&boxes[0]);
        model->IgnoreCollisionWith(&boxes[1]);
        for (int i = 0; i < wheelCount; ++i) {
            model->IgnoreCollisionWith(&wheels[i].model);
        }
    }
    return wheelCount;
}

CDrivablePlaneDynObject* CDrivablePlaneDynObject::PlaneOfBody(plat::PhysBody* body) {
    return static_cast<CDrivablePlaneDynObject*>(ObjectOfBody(body, "DPLD"));
}

int CDrivablePlaneDynObject::PlaneWheelContact(const plat::PhysModelPair& pair, plat::PhysContact& contact) {
    if (DropsWheelContact(contact)) {
        return 0;
    }
    const Wheel* wheel = LiveContactWheel<Wheel>(pair);
    // Returning 0 drops a contact and 1 keeps it, so a contact without a live wheel stays, with
    // the pair's own parameters.
    if (wheel == nullptr) {
        return 1;
    }
    const CDrivablePlaneDynObject* plane = wheel->owner;
    float frame[16];
    SetRollingDirection(plane->body, contact, frame);
    if ((wheel->flags & kWheelFreeSlip) != 0) {
        contact.params.slip1 = contact.params.slip2 = 1.0f;
    }
    // A sleeping plane raises no dust.
    if (plane->IsAwake() != 0) {
        const plat::PhysVec3 v = plat::PhysBodyGetLinearVelocity(plane->body);
        // Comparing squares spares the root; the limit is a speed of 0.5 in physics units.
        const bool fast = v.x * v.x + v.y * v.y + v.z * v.z >= 0.5f * 0.5f;
        drivable_plane_dyn_object::Dust().Raise(wheel->instance != nullptr ? wheel->instance : plane->instance, contact,
                                                fast);
    }
    return 1;
}

int CDrivablePlaneDynObject::PlaneBodyContact(const plat::PhysModelPair& /*pair*/, plat::PhysContact& /*contact*/) {
    // Keeps the contact exactly as the pair parameters made it.
    return 1;
}

int CDrivablePlaneDynObject::PlaneCrushPair(plat::PhysPairResult& result) {
    CDrivablePlaneDynObject* plane = PlaneOfBody(result.body1);
    // Without a touch or a plane on the first body there is nothing to crush, and the pair goes on
    // as usual.
    if (!result.touch || plane == nullptr || plane->body == nullptr) {
        return 1;
    }
    const plat::PhysVec3 v = plat::PhysBodyGetLinearVelocity(plane->body);
    // The throttle's size is added to the speed, so a plane held at a standstill but still pushing
    // has an impact too. A velocity of (3, 0, 4) with a throttle of -10 counts as 5 + 10 = 15.
    const float impact =
        plane->GetImpactDamage(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) + std::fabs(plane->throttle));
    return VehicleCrushContacts(result, impact, plane->instance, false, 0.0f);
}
