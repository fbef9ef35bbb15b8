// The vehicle's physics binding: the record of its propulsion kind from the ".dyn" cache, the part
// models (wheels, moving parts, tracks, running gear, the fork) made under the vehicle's instance
// and put into the record's instance slots, then the kind's physics object set up on them.
#include <algorithm>
#include <cstdio>

#include "Core/DebugMessage.h"
#include "Core/Hash.h"
#include "Core/MemTrack.h"
#include "dynamics/BikeDynObject.h"
#include "dynamics/DrivablePlaneDynObject.h"
#include "dynamics/DynamicDataManager.h"
#include "dynamics/DynamicsManager.h"
#include "dynamics/HalfTrackDynObject.h"
#include "dynamics/HeliDynObject.h"
#include "dynamics/PlaneDynObject.h"
#include "dynamics/TankDynObject.h"
#include "dynamics/TrainDynObject.h"
#include "dynamics/WheeledDynObject.h"
#include "media/anim/AnimInstance.h"
#include "objects/HLOVehicle.h"
#include "objects/Stats.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/Environment.h"

namespace hlovehiclebinding {

// The physics flag of the vehicle's own instance (from the ".env" instance record).
constexpr uint32_t kPhysicsFlag = 0x200000;
// The kind number MakePart gives every part instance it creates, whatever the vehicle's
// propulsion.
constexpr int32_t kPartInstanceKind = 12;
// Wheel cells are counted from the start of that wheel's own block. For a car's first wheel, whose
// block starts at cell 31, the radius is in cell 32, the position in cells 35 to 37, the model
// name in cell 42 and the made instance in cell 43.
constexpr int kWheelNameCell = 11;
constexpr int kWheelRadiusCell = 1;
constexpr int kWheelPositionCell = 4;

// Wheel count and first wheel cell of each ground kind's record.
struct WheelCells {
    // The index of the cell that holds the wheel count, not the count itself.
    int count;
    // Index of the first cell of wheel 0; the later blocks follow at steps of kDynWheelCells.
    int first;
};
constexpr WheelCells kCarWheels{30, 31};
constexpr WheelCells kTankWheels{21, 22};
// The wheels start two cells after the count here, not one, because cell 22 between them holds the
// half-track's steering value.
constexpr WheelCells kHalfTrackWheels{21, 23};
constexpr WheelCells kTrainWheels{24, 25};
constexpr WheelCells kBikeWheels{27, 28};
constexpr WheelCells kPlaneWheels{19, 20};

constexpr int kCarPartHeightCell = 3;
// The car's part blocks are 8 cells long, starting at 110. Part 1 starts at 118, with its offset
// in 118 to 120, its model name in 124 and its instance slot in 125.
constexpr int kCarPartCountCell = 109;
constexpr int kCarPartsCell = 110;
constexpr int kCarPartCells = 8;
constexpr int kCarPartSlot = 7;
// Plane part blocks are 10 cells long, so part 1 starts at 83, with its name in 91 and its
// instance slot in 92.
constexpr int kPlanePartCountCell = 72;
constexpr int kPlanePartsCell = 73;
constexpr int kPlanePartCells = 10;
constexpr int kPlanePartSlot = 9;
// A slot constant names the cell that receives the instance; the model name is read from the cell
// just before it, here 16 and 18.
constexpr int kFirstTrackSlot = 17;
constexpr int kSecondTrackSlot = 19;
constexpr int kTrainFlagsCell = 16;
constexpr int kFirstAnimSlot = 18;
constexpr int kSecondAnimSlot = 20;
constexpr int kTrainLoopCell = 21;
constexpr int kForkOffsetCell = 82;
constexpr int kForkSlot = 85;
constexpr int kCarSteeringCell = 2;
constexpr int kBikeSteeringCell = 2;
constexpr int kHalfTrackSteeringCell = 22;

// Reads three consecutive cells as a point and flips the sign of x, so cells of 2, 3, 4 at scale 1
// give (-2, 3, 4). Every part offset goes through here, which keeps the record's x direction and
// the model's in agreement.
FVEC3 DataOffset(const CDynDataRecord& record, int cell, float scale)
{
    return FVEC3{-record.F(cell) * scale, record.F(cell + 1) * scale, record.F(cell + 2) * scale};
}

// Counts from the record index fixed-size arrays, so they are forced into 0 to most: with most 2,
// a stored -1 gives 0 and a stored 5 gives 2.
int ClampedCount(const CDynDataRecord& record, int cell, int most)
{
    const int32_t count = record.I(cell);
    if (count < 0) return 0;
    return count > most ? most : count;
}

}  // namespace hlovehiclebinding

// Gives the highest active index plus one, not the number of active entries: with only entries 0
// and 3 active the result is 4. Gaps are included, so a reader of the first n entries must still
// check each one's active field.
int32_t CHLOVehicle::NodeEntriesInUse() const
{
    for (int32_t i = CNodeOverrideList::kMaxEntries - 1; i >= 0; --i)
        if (TurretNodes.entries[i].active == 1) return i + 1;
    return 0;
}

// Makes one part as a child of the vehicle's instance, turned like the vehicle and placed either
// at its origin or at a local offset. It returns null when the part can't be made, and callers
// have to allow for that.
CEnvInstance* CHLOVehicle::MakePart(const char* modelName, int32_t loadMode, bool atOffset, const FVEC3& offset)
{
    using namespace hlovehiclebinding;
    // An empty model name means the record has no such part, so it returns without a message,
    // unlike a model that fails to load.
    if (modelName == nullptr || modelName[0] == '\0' || g_pEnvironment == nullptr || Instance == nullptr) return nullptr;
    char file[300];
    std::snprintf(file, sizeof file, "%s.pi2", modelName);
    CEnvObject* object = g_pEnvironment->FindOrLoadEnvObject(loadMode, file, 1, nullptr);
    if (object == nullptr) {
        DebugMessage("CHLOVehicle: the part model %s of %s cannot be loaded; the part is left out", file,
                     Stat != nullptr && Stat->name != nullptr ? Stat->name : "a vehicle");
        return nullptr;
    }
    FVEC3 position;
    Instance->GetPosition(position);
    const FVEC3 one{1.0f, 1.0f, 1.0f};
    CEnvInstance* part =
        g_pEnvironment->CreateInstance(modelName, object, &one, position, FVEC3{}, kPartInstanceKind, 0);
    if (part == nullptr) return nullptr;
    part->owner = this;
    Instance->AddChild(part);
    if (atOffset) {
        _MATRIX translation;
        translation.Identity();
        translation.SetTranslation(offset);
        FVEC3 at;
        // The offset is in the vehicle's own space; the world matrix turns and moves it, so a part
        // lands correctly on a vehicle that is already rotated.
        Instance->worldMatrix.TransformPoint(offset, at);
        part->SetPosition(at, 1);
    }
    FVEC3 rotation;
    Instance->GetRotation(rotation);
    part->SetRotation(rotation);
    part->CopyActiveLights(*Instance);
    part->SetCollidable(0, 0);
    return part;
}

// Goes through the propulsion kind twice: first to fetch the record from the matching table, then,
// once the record is known to exist, to make the parts and the physics object. The kind's set-up
// reports success only by filling Dynamics, which is tested afterwards.
void CHLOVehicle::BindPhysics()
{
    using namespace hlovehiclebinding;
    // Each kind's selection clears its part fields first.
    for (CEnvInstance*& wheel : WheelParts) wheel = nullptr;
    for (float& spin : WheelSpin) spin = 0.0f;
    WheelCount = 0;
    // A drivable plane has at most two body parts, the same limit InitDrivablePlaneDynamics clamps
    // to, so only those two entries are cleared for it.
    if (Propulsion == PROP_DRIVABLEPLANE) BodyParts[0] = BodyParts[1] = nullptr;
    else for (CEnvInstance*& part : BodyParts) part = nullptr;

    const VehicleStat* vstat = GetVehicleStat();
    if (vstat == nullptr || g_pDynamicDataManager == nullptr || Instance == nullptr) return;
    const char* name = vstat->modelName;
    CDynDataRecord* data = nullptr;
    switch (Propulsion) {
    case PROP_WHEELS:
    case PROP_TRUCK: data = g_pDynamicDataManager->GetWheeledVehicleData(name); break;
    case PROP_TRACKS: data = g_pDynamicDataManager->GetTrackedVehicleData(name); break;
    case PROP_HALFTRACKS: data = g_pDynamicDataManager->GetHalfTrackedVehicleData(name); break;
    case PROP_BIKE: data = g_pDynamicDataManager->GetBikeVehicleData(name); break;
    case PROP_TRAIN:
    case PROP_TROLLY: data = g_pDynamicDataManager->GetTrainVehicleData(name); break;
    case PROP_DRIVABLEPLANE: data = g_pDynamicDataManager->GetDrivablePlaneVehicleData(name); break;
    case PROP_CHINOOK:
    case PROP_APACHE: data = g_pDynamicDataManager->GetHeliData(name); break;
    case PROP_AIRPLANE: data = g_pDynamicDataManager->GetPlaneData(name); break;
    default: return;
    }
    if (data == nullptr) {
        DebugMessage("CHLOVehicle: no physics record \"%s\" for %s; it moves without physics", name, vstat->name);
        return;
    }
    // A physics object needs a physics world to be made in.
    const bool world = g_pDynamicsManager != nullptr && CDynamicsManager::CurrentWorld() != nullptr;
    // The conditional applies to the whole "and", so enable is 1 only when the instance has the
    // flag and a physics world exists. With 0, the ground kinds and the drivable plane still get
    // their visible parts, only no physics object.
    const int enable = (Instance->flags & kPhysicsFlag) != 0 && world ? 1 : 0;
    switch (Propulsion) {
    case PROP_WHEELS:
    case PROP_TRUCK: InitWheeledDynamics(*data, enable); break;
    case PROP_TRACKS: InitTrackedDynamics(*data, enable, false); break;
    case PROP_HALFTRACKS: InitTrackedDynamics(*data, enable, true); break;
    case PROP_BIKE: InitBikeDynamics(*data, enable); break;
    case PROP_TRAIN:
    case PROP_TROLLY: InitTrainDynamics(*data, enable); break;
    case PROP_DRIVABLEPLANE: InitDrivablePlaneDynamics(*data, enable); break;
    case PROP_CHINOOK:
    case PROP_APACHE:
        // Helicopters and airplanes don't look at the instance's physics flag; a current world is
        // enough.
        if (world) InitHeliDynamics(*data);
        break;
    case PROP_AIRPLANE:
        if (world) InitPlaneDynamics(*data);
        break;
    default: break;
    }
    // Dynamics is still null here when physics was not enabled or the kind's set-up refused; the
    // parts already made stay on the vehicle.
    if (Dynamics == nullptr) {
        DynamicsActive = 0;
        return;
    }
    DynamicsActive = 1;
    if (g_pDynamicsManager != nullptr) g_pDynamicsManager->AddObject(Dynamics);
    // The exhaust's connector, on an animated model that names one.
    ExhaustMatrix = nullptr;
    // The flag must be tested before the cast, since only an animated instance may be treated as a
    // CAnimInstance.
    if ((Instance->stateFlags & INSTS_ANIMATED) != 0) {
        auto* anim = static_cast<CAnimInstance*>(Instance);
        // Being static, the hash is computed once, on the first animated vehicle bound, and reused
        // after that.
        static const uint32_t kExhaustHash = CalcHash("CONNECTOR_EXHAUST");
        const int connector = anim->FindConnector(kExhaustHash);
        // Index 0 is a valid connector; only a negative result means the model has none, and
        // ExhaustMatrix then stays null.
        if (connector >= 0) ExhaustMatrix = anim->CalcConnectorMatrix(connector);
    }
    // A trolley shares the train's set-up, so Dynamics is a CTrainDynObject here and the cast
    // holds. The lock is what sets the two kinds apart.
    if (Propulsion == PROP_TROLLY) static_cast<CTrainDynObject*>(Dynamics)->SetLocked(1);
}

// Fills the wheel arrays and the record's wheel slots together. It must run before the physics
// object is set up, because that object is handed the same record.
void CHLOVehicle::MakeWheelParts(CDynDataRecord& data, int countCell, int firstCell, int most, bool carHeight)
{
    using namespace hlovehiclebinding;
    // The smaller of the physics object's limit and the vehicle's array size wins, so neither is
    // overrun.
    const int count = ClampedCount(data, countCell, most < kVehicleMaxWheels ? most : kVehicleMaxWheels);
    WheelCount = 0;
    for (int i = 0; i < count; ++i) {
        const int base = firstCell + kDynWheelCells * i;
        FVEC3 offset = DataOffset(data, base + kWheelPositionCell, 1.0f);
        // A car's wheels stand at its record's height, whatever their own records say.
        if (carHeight) offset.y = data.F(kCarPartHeightCell);
        WheelOffsets[i] = offset;
        WheelRadii[i] = data.F(base + kWheelRadiusCell);
        // The part may be null if its model is missing. The wheel still counts and keeps its
        // offset and radius, so code walking up to WheelCount must check each pointer.
        WheelParts[i] = MakePart(data.S(base + kWheelNameCell), 0, true, offset);
        data.SetInstance(base + kWheelNameCell + 1, WheelParts[i]);
        WheelCount = i + 1;
    }
}

// Wheels and moving parts come first, then the physics object, which takes the record with its
// instance slots filled.
void CHLOVehicle::InitWheeledDynamics(CDynDataRecord& data, int enable)
{
    using namespace hlovehiclebinding;
    MakeWheelParts(data, kCarWheels.count, kCarWheels.first, CWheeledDynObject::kMaxWheels, true);
    BodyPartCount = ClampedCount(data, kCarPartCountCell, CWheeledDynObject::kMaxParts);
    for (int i = 0; i < BodyPartCount; ++i) {
        const int base = kCarPartsCell + kCarPartCells * i;
        FVEC3 offset = DataOffset(data, base, 1.0f);
        // Parts add the record's height to their own y, while wheels are set to it outright: with
        // height 0.5, a part at y 0.25 ends at 0.75, but a wheel at y 0.25 ends at 0.5.
        offset.y += data.F(kCarPartHeightCell);
        BodyPartOffsets[i] = offset;
        BodyParts[i] = MakePart(data.S(base + kCarPartSlot - 1), 0, true, offset);
        data.SetInstance(base + kCarPartSlot, BodyParts[i]);
    }
    SteeringRange = data.F(kCarSteeringCell);
    if (enable != 0) {
        MEM_OWNER("hloVehicle", "CHLOVehicle::InitWheeledDynamics");
        auto* car = new CWheeledDynObject;
        FVEC3 position, rotation;
        Instance->GetPosition(position);
        GetRotation(&rotation);
        car->Init(position, rotation, Instance, data, 1);
        Dynamics = car;
    }
    Instance->ReattachToRoot();
    ThrottleImmediate = 0;
}

// Serves tanks and half-tracks, which differ in their wheel cells, the steering value and the
// class of physics object.
void CHLOVehicle::InitTrackedDynamics(CDynDataRecord& data, int enable, bool halfTrack)
{
    using namespace hlovehiclebinding;
    const WheelCells& cells = halfTrack ? kHalfTrackWheels : kTankWheels;
    MakeWheelParts(data, cells.count, cells.first, kVehicleMaxWheels, false);
    TrackPartCount = 0;
    for (int slot : {kFirstTrackSlot, kSecondTrackSlot}) {
        const char* model = data.S(slot - 1);
        if (model == nullptr || model[0] == '\0') continue;
        // Tracks get no offset and sit at the vehicle's origin.
        CEnvInstance* track = MakePart(model, 3, false, FVEC3{});
        data.SetInstance(slot, track);
        // TrackParts is packed while the record slots are fixed: if the first track can't be made,
        // the second goes into TrackParts[0] but still into record slot 19.
        if (track != nullptr) TrackParts[TrackPartCount++] = track;
    }
    if (halfTrack) SteeringRange = data.F(kHalfTrackSteeringCell);
    Instance->ReattachToRoot();
    if (enable == 0) return;
    FVEC3 position, rotation;
    Instance->GetPosition(position);
    GetRotation(&rotation);
    if (halfTrack) {
        MEM_OWNER("hloVehicle", "CHLOVehicle::InitHalfTrackedDynamics");
        auto* object = new CHalfTrackDynObject;
        // The object becomes the vehicle's only if SetUp accepts it; otherwise it is deleted here
        // and Dynamics is not assigned.
        if (object->SetUp(position, rotation, Instance, data)) Dynamics = object;
        else delete object;
    } else {
        MEM_OWNER("hloVehicle", "CHLOVehicle::InitTrackedDynamics");
        auto* object = new CTankDynObject;
        if (object->SetUp(position, rotation, Instance, data)) Dynamics = object;
        else delete object;
    }
}

void CHLOVehicle::InitTrainDynamics(CDynDataRecord& data, int enable)
{
    using namespace hlovehiclebinding;
    MakeWheelParts(data, kTrainWheels.count, kTrainWheels.first, kVehicleMaxWheels, false);
    TrainPartCount = 0;
    const int32_t flags = data.I(kTrainFlagsCell);
    // Bit 0 of the flags asks for the part in slot 18, bit 1 for the one in slot 20. A value of 2
    // makes just the second, which becomes TrainParts[0].
    for (int bit = 0; bit < 2; ++bit) {
        if ((flags & (1 << bit)) == 0) continue;
        const int slot = bit == 0 ? kFirstAnimSlot : kSecondAnimSlot;
        CEnvInstance* part = MakePart(data.S(slot - 1), 3, false, FVEC3{});
        data.SetInstance(slot, part);
        // Null parts are left out, which lets the loop below use each entry without a check.
        if (part != nullptr) TrainParts[TrainPartCount++] = part;
    }
    Instance->ReattachToRoot();
    if (enable != 0) {
        MEM_OWNER("hloVehicle", "CHLOVehicle::InitTrainDynamics");
        FVEC3 position, rotation;
        Instance->GetPosition(position);
        GetRotation(&rotation);
        auto* object = new CTrainDynObject;
        if (object->SetUp(position, rotation, Instance, data, 1)) Dynamics = object;
        else delete object;
    } else {
        // Without a physics object the running gear is stopped and its state starts from zero, and
        // the loop distance is taken from the record.
        for (int i = 0; i < TrainPartCount; ++i) {
            TrainParts[i]->SetAnimRunning(0);
            TrainPartStates[i] = 0.0f;
        }
        TrainPartLoopDistance = data.F(kTrainLoopCell);
    }
    Instance->ReattachToRoot();
    ThrottleImmediate = 0;
}

void CHLOVehicle::InitBikeDynamics(CDynDataRecord& data, int enable)
{
    using namespace hlovehiclebinding;
    MakeWheelParts(data, kBikeWheels.count, kBikeWheels.first, kVehicleMaxWheels, false);
    const char* fork = data.S(kForkSlot - 1);
    if (fork != nullptr && fork[0] != '\0') {
        // The fork's offset is scaled by 100, unlike the wheels', so 0.5 in the record becomes 50,
        // with x negated as well.
        ForkOffset = DataOffset(data, kForkOffsetCell, 100.0f);
        ForkPart = MakePart(fork, 0, true, ForkOffset);
        data.SetInstance(kForkSlot, ForkPart);
    }
    SteeringRange = data.F(kBikeSteeringCell);
    Instance->ReattachToRoot();
    if (enable != 0) {
        MEM_OWNER("hloVehicle", "CHLOVehicle::InitBikeDynamics");
        FVEC3 position, rotation;
        Instance->GetPosition(position);
        GetRotation(&rotation);
        auto* object = new CBikeDynObject;
        if (object->Init(position, rotation, Instance, data, 1)) {
            object->sweepMask = 0x71;
            Dynamics = object;
        } else {
            delete object;
        }
    }
    ThrottleImmediate = 0;
}

void CHLOVehicle::InitDrivablePlaneDynamics(CDynDataRecord& data, int enable)
{
    using namespace hlovehiclebinding;
    MakeWheelParts(data, kPlaneWheels.count, kPlaneWheels.first, kVehicleMaxWheels, false);
    BodyPartCount = ClampedCount(data, kPlanePartCountCell, 2);
    for (int i = 0; i < BodyPartCount; ++i) {
        const int base = kPlanePartsCell + kPlanePartCells * i;
        // Unlike a car's parts, these use their own offset with no common height added.
        BodyPartOffsets[i] = DataOffset(data, base, 1.0f);
        BodyParts[i] = MakePart(data.S(base + kPlanePartSlot - 1), 0, true, BodyPartOffsets[i]);
        data.SetInstance(base + kPlanePartSlot, BodyParts[i]);
    }
    if (enable == 0) return;
    MEM_OWNER("hloVehicle", "CHLOVehicle::InitDrivablePlaneDynamics");
    FVEC3 position, rotation;
    Instance->GetPosition(position);
    GetRotation(&rotation);
    auto* object = new CDrivablePlaneDynObject;
    // The turret node table is passed with the length from NodeEntriesInUse, so inactive entries
    // below the last active one are included.
    if (object->SetUp(position, rotation, Instance, data, Instance, &TurretNodes, NodeEntriesInUse())) Dynamics = object;
    else delete object;
}

// Makes no part models; only the physics object is set up, along with the turret nodes.
void CHLOVehicle::InitHeliDynamics(CDynDataRecord& data)
{
    MEM_OWNER("hloVehicle", "CHLOVehicle::InitHeliDynamics");
    FVEC3 position, rotation;
    Instance->GetPosition(position);
    GetRotation(&rotation);
    const int32_t n = NodeEntriesInUse();
    auto* object = new CHeliDynObject;
    object->SetUp(position, rotation, Instance, data, &TurretNodes, n, n + 1);
    Dynamics = object;
    // The model's height offset: its lowest point below the origin (negative), so a destination
    // on the ground, lowered by it, puts the model's underside there.
    if (Instance->object != nullptr) HeliHeightOffset = std::min(Instance->object->GetBounds().minimum.y, 0.0f);
}

void CHLOVehicle::InitPlaneDynamics(CDynDataRecord& data)
{
    MEM_OWNER("hloVehicle", "CHLOVehicle::InitPlaneDynamics");
    FVEC3 position, rotation;
    Instance->GetPosition(position);
    GetRotation(&rotation);
    auto* object = new CPlaneDynObject;
    object->SetUp(position, rotation, Instance, data, &TurretNodes, NodeEntriesInUse());
    Dynamics = object;
    // The airplane sets this to 1, while the wheeled, train and bike set-ups set it to 0.
    ThrottleImmediate = 1;
}
