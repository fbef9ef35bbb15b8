// owdyn run: a headless physics scenario. Objects are placed by their ".dyn" names on flat ground
// or in a level's world, timed commands push, freeze and release them, the dynamics
// manager steps at a fixed frame time and a state line per object is printed at an interval.
#include "ScenarioRunner.h"
#include "RagDollScenario.h"

#include "BikeScenario.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Core/Clock.h"
#include "Core/MemBuffers.h"
#include "Core/MemTrack.h"
#include "Core/TimeSource.h"
#include "dynamics/BikeDynObject.h"
#include "dynamics/DynamicDataManager.h"
#include "dynamics/DrivablePlaneDynObject.h"
#include "dynamics/DynMaths.h"
#include "dynamics/DynamicsManager.h"
#include "dynamics/HalfTrackDynObject.h"
#include "dynamics/HeliDynObject.h"
#include "dynamics/PlaneDynObject.h"
#include "dynamics/RagDollDynObject.h"
#include "dynamics/SimpleDynObject.h"
#include "dynamics/TankDynObject.h"
#include "dynamics/TrainDynObject.h"
#include "dynamics/WheeledDynObject.h"
#include "media/anim/NodeOverrideList.h"
#include "tools/owenv/LevelWorld.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"

namespace owdyn_scenario {

struct Command {
    int atMs = 0;
    std::string what;
    std::string name;
    FVEC3 a;
    FVEC3 b;
};

struct VehicleKind;

struct Placed {
    std::string name;
    // The vehicle kind's entry, or null for a simple object.
    const VehicleKind* kind = nullptr;
    std::unique_ptr<CDynDataRecord> record;
    std::unique_ptr<CEnvInstance> instance;
    std::unique_ptr<CSimpleDynObject> object;
    std::unique_ptr<CWheeledDynObject> car;
    std::unique_ptr<CTankDynObject> tank;
    std::unique_ptr<CTrainDynObject> train;
    std::unique_ptr<CHalfTrackDynObject> halfTrack;
    std::unique_ptr<CDrivablePlaneDynObject> taxiPlane;
    std::unique_ptr<CHeliDynObject> heli;
    std::unique_ptr<CPlaneDynObject> plane;
    std::unique_ptr<CBikeDynObject> bike;
    // Until the vehicle makes it, the runner keeps the node-override list that turns propellers.
    std::unique_ptr<CNodeOverrideList> overrides;
    // The instances the creator puts in the record's slots (tracks, wheels, parts).
    std::vector<std::unique_ptr<CEnvInstance>> slotInstances;
};

// One scenario line's words. Every number is checked as it is read: one the line needs must be
// there, and every one must be a finite number within the range the line allows; the first that
// is not is reported with the file and line, and the line (and with it the file) is refused.
class LineReader {
public:
    LineReader(std::istringstream& words, const char* path, int line) : m_words(words), m_path(path), m_line(line) {}

    bool Ok() const { return m_ok; }
    std::string Word() {
        std::string word;
        m_words >> word;
        return word;
    }
    // A missing optional number reads as 0.
    float Number(const char* what, double lo, double hi, bool required = true) {
        std::string token;
        if (!(m_words >> token)) {
            if (required) Refuse("%s is missing", what);
            return 0.0f;
        }
        char* end = nullptr;
        const double value = std::strtod(token.c_str(), &end);
        if (end == token.c_str() || *end != '\0' || !std::isfinite(value) || value < lo || value > hi) {
            Refuse("%s %s is not a number from %.10g to %.10g", what, token.c_str(), lo, hi);
            return 0.0f;
        }
        return static_cast<float>(value);
    }
    int Whole(const char* what, int lo, int hi) {
        const float value = Number(what, lo, hi);
        if (m_ok && value != std::floor(value)) Refuse("%s %g is not a whole number", what, static_cast<double>(value));
        return static_cast<int>(value);
    }
    FVEC3 Vec(const char* what, double lo, double hi, bool required = true) {
        FVEC3 v;
        v.x = Number(what, lo, hi, required);
        v.y = Number(what, lo, hi, required);
        v.z = Number(what, lo, hi, required);
        return v;
    }

private:
    void Refuse(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        if (!m_ok) return;
        m_ok = false;
        char text[256];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        std::fprintf(stderr, "owdyn: %s:%d: %s: scenario refused\n", m_path, m_line, text);
    }

    std::istringstream& m_words;
    const char* m_path;
    int m_line;
    bool m_ok = true;
};

// The ranges of a scenario's numbers: places and sizes in world units, times in milliseconds
// (an hour at most), the values of timed commands (forces, speeds, demands, angles).
constexpr double kLargestPlace = 1.0e6;
constexpr int kLongestRun = 3600000;
constexpr int kLongestFrame = 1000;
constexpr double kLargestCommandValue = 1.0e7;

std::unique_ptr<CDynDataRecord> LoadRecord(const std::string& folder, const std::string& dynName,
                                           int kind = DYN_SIMPLE) {
    const std::string path = folder + "/" + dynName + ".dyn";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "owdyn: no file %s\n", path.c_str());
        return nullptr;
    }
    std::stringstream text;
    text << in.rdbuf();
    MEM_OWNER("owdyn", "LoadRecord");
    return CDynamicDataManager::ParseText(kind, text.str().c_str(), path.c_str());
}

// The car's commands; false when the command is not one of them.
bool CarCommand(CWheeledDynObject& car, const Command& c) {
    if (c.what == "throttle") {
        car.SetThrottle(c.a.x);
    } else if (c.what == "steer") {
        car.SetSteering(c.a.x);
    } else if (c.what == "ride") {
        car.SetRidden(c.a.x != 0.0f ? 1 : 0);
    } else if (c.what == "open") {
        car.OpenNearestPart(c.a.x, c.a.y, c.a.z);
    } else if (c.what == "close") {
        car.ClosePart(static_cast<int8_t>(static_cast<int>(c.a.x)));
    } else if (c.what == "place") {
        car.SetPlacement(c.a, c.b);
    } else if (c.what == "wreck") {
        car.drive = 0.0f;
        car.Wreck();
    } else if (c.what == "save") {
        // A save-and-restore round trip, as the vehicle unit's save writer and reader make it.
        float w, x, y, z, drive;
        FVEC3 linear, angular;
        car.GetOrientation(w, x, y, z);
        const int awake = car.IsAwake();
        car.GetMotion(linear, angular, drive);
        car.SetMotion(linear, angular, drive);
        car.SetOrientation(w, x, y, z);
        car.Freeze(awake);
    } else {
        return false;
    }
    return true;
}

void PrintCar(int now, const std::string& name, CWheeledDynObject& car) {
    const plat::PhysVec3 at = plat::PhysBodyGetPosition(car.GetChassisBody());
    FVEC3 rotation, v;
    car.GetRotation(rotation);
    car.GetLinearVelocity(v);
    const uint32_t flags = car.GetFlags();
    const float sinceGrounded = static_cast<float>(GameMilliseconds()) * 0.001f - car.GetLastGroundedTime();
    std::printf("t=%5d %-10s pos %8.1f %8.1f %8.1f rot %6.1f %6.1f %6.1f speed %6.2f spin %7.2f steer %5.2f"
                " flags%s%s%s%s grounded %.2f s ago\n",
                now, name.c_str(), static_cast<double>(at.x * 100.0f), static_cast<double>(at.y * 100.0f),
                static_cast<double>(at.z * 100.0f), static_cast<double>(rotation.x), static_cast<double>(rotation.y),
                static_cast<double>(rotation.z),
                static_cast<double>(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) * 0.01f),
                static_cast<double>(car.GetWheelSpin()), static_cast<double>(car.GetSteeringPosition()),
                (flags & CDynObject::kFlagEnabled) != 0 ? " enabled" : "",
                (flags & CDynObject::kFlagDisabled) != 0 ? " disabled" : "",
                (flags & CWheeledDynObject::kFlagWasAwake) != 0 ? " awake" : "",
                (flags & CWheeledDynObject::kFlagRidden) != 0 ? " ridden" : "", static_cast<double>(sinceGrounded));
}

// Fills every instance slot of a vehicle record with a fresh instance at the position, as the
// vehicle's creator does with the models the names stand for.
void FillSlots(Placed& p, const FVEC3& at) {
    CDynDataRecord& record = *p.record;
    for (int cell = 0; cell < record.CellCount(); ++cell) {
        if (record.Type(cell) != CDynDataRecord::CELL_SLOT) continue;
        auto slot = std::make_unique<CEnvInstance>();
        slot->SetPosition(at, 0);
        record.SetInstance(cell, slot.get());
        p.slotInstances.push_back(std::move(slot));
    }
}

// Reads a vehicle line's "NAME DYN X Y Z YAW", loads the record of the kind and gives the vehicle a
// main instance at the place and (when asked) the record its slot instances; false when there is
// no record.
bool ReadVehicle(LineReader& words, const char* dataFolder, int kind, bool fillSlots, Placed& p, FVEC3& at,
                 FVEC3& angles) {
    p.name = words.Word();
    const std::string dynName = words.Word();
    at = words.Vec("the place", -kLargestPlace, kLargestPlace);
    const float yaw = words.Number("the yaw", -kLargestPlace, kLargestPlace, false);
    angles = FVEC3{0.0f, yaw, 0.0f};
    if (!words.Ok()) {
        return false;
    }
    p.record = LoadRecord(dataFolder, dynName, kind);
    p.instance = std::make_unique<CEnvInstance>();
    p.instance->SetPosition(at, 0);
    if (p.record == nullptr) {
        return false;
    }
    if (fillSlots) FillSlots(p, at);
    return true;
}

// The commands every vehicle kind driven on one body takes alike (riding, the speed factor, a move,
// a wreck); false when the command is not one of them.
template <typename Vehicle>
bool BodyVehicleCommand(Vehicle& vehicle, const Command& c) {
    if (c.what == "ride") {
        vehicle.SetRidden(c.a.x != 0.0f ? 1 : 0);
    } else if (c.what == "speed") {
        vehicle.SetSpeedFactor(c.a.x);
    } else if (c.what == "move") {
        vehicle.MoveTo(c.a, c.b);
    } else if (c.what == "wreck") {
        vehicle.SetWrecked();
    } else {
        return false;
    }
    return true;
}

// A save-and-restore round trip of a vehicle driven on one body, as the vehicle unit's save writer
// and reader make it: the kind's own velocity state goes through roundTrip between the orientation
// taken and the orientation and awake state given back.
template <typename RoundTrip>
void BodyVehicleSaveRoundTrip(CBodyVehicleDynObject& vehicle, RoundTrip roundTrip) {
    const plat::PhysQuat q = vehicle.GetOrientation();
    const int awake = vehicle.IsAwake();
    roundTrip();
    vehicle.SetOrientation(q);
    vehicle.RestoreAwake(awake);
}

// The tank's commands; false when the command is not one of them.
bool TankCommand(CTankDynObject& tank, const Command& c) {
    if (c.what == "track") {
        tank.SetTrackDemand(c.a.x, c.a.y);
    } else if (c.what == "close") {
        tank.ClosePart(static_cast<int>(c.a.x));
    } else if (c.what == "save") {
        BodyVehicleSaveRoundTrip(tank, [&tank] {
            FVEC3 linear, angular;
            float first = 0.0f, second = 0.0f;
            tank.GetVelocityState(linear, angular, first, second);
            tank.SetVelocityState(linear, angular, first, second);
        });
    } else {
        return BodyVehicleCommand(tank, c);
    }
    return true;
}

void PrintTank(int now, const std::string& name, const CTankDynObject& tank) {
    const plat::PhysVec3 at = plat::PhysBodyGetPosition(tank.GetBody());
    FVEC3 angles, v;
    tank.GetAngles(angles);
    tank.GetLinearVelocity(v);
    const uint32_t flags = tank.GetFlags();
    std::printf("t=%5d %-10s pos %8.1f %8.1f %8.1f rot %6.1f %6.1f %6.1f speed %6.2f tracks %6.2f %6.2f"
                " frames %5.2f %5.2f flags%s%s%s%s%s%s\n",
                now, name.c_str(), static_cast<double>(at.x * 100.0f), static_cast<double>(at.y * 100.0f),
                static_cast<double>(at.z * 100.0f), static_cast<double>(angles.x), static_cast<double>(angles.y),
                static_cast<double>(angles.z), static_cast<double>(Vec3Length(v) * 0.01f),
                static_cast<double>(tank.GetTrackSpeed(0)), static_cast<double>(tank.GetTrackSpeed(1)),
                static_cast<double>(tank.GetTrackFrame(0)), static_cast<double>(tank.GetTrackFrame(1)),
                (flags & CDynObject::kFlagEnabled) != 0 ? " enabled" : "",
                (flags & CDynObject::kFlagDisabled) != 0 ? " disabled" : "",
                (flags & CTankDynObject::kFlagWasAwake) != 0 ? " awake" : "",
                (flags & CTankDynObject::kFlagRidden) != 0 ? " ridden" : "",
                (flags & CTankDynObject::kFlagWrecked) != 0 ? " wrecked" : "",
                (flags & CTankDynObject::kFlagTouchedTrain) != 0 ? " touched-train" : "");
}

// The train's commands; false when the command is not one of them.
bool TrainCommand(CTrainDynObject& train, const Command& c) {
    if (c.what == "throttle") {
        train.SetThrottle(c.a.x);
    } else if (c.what == "lock") {
        train.SetLocked(c.a.x != 0.0f ? 1 : 0);
    } else if (c.what == "save") {
        BodyVehicleSaveRoundTrip(train, [&train] {
            FVEC3 linear, angular;
            float speed = 0.0f;
            train.GetVelocityState(linear, angular, speed);
            train.SetVelocityState(linear, angular, speed);
        });
    } else {
        return BodyVehicleCommand(train, c);
    }
    return true;
}

void PrintTrain(int now, const std::string& name, const CTrainDynObject& train) {
    const plat::PhysVec3 at = plat::PhysBodyGetPosition(train.GetBody());
    FVEC3 angles, v;
    train.GetAngles(angles);
    train.GetLinearVelocity(v);
    const uint32_t flags = train.GetFlags();
    std::printf("t=%5d %-10s pos %8.1f %8.1f %8.1f rot %6.1f %6.1f %6.1f speed %6.2f drive %6.2f"
                " frames %5.2f %5.2f flags%s%s%s%s%s%s\n",
                now, name.c_str(), static_cast<double>(at.x * 100.0f), static_cast<double>(at.y * 100.0f),
                static_cast<double>(at.z * 100.0f), static_cast<double>(angles.x), static_cast<double>(angles.y),
                static_cast<double>(angles.z), static_cast<double>(Vec3Length(v) * 0.01f),
                static_cast<double>(train.GetSpeed()), static_cast<double>(train.GetAnimFrame(0)),
                static_cast<double>(train.GetAnimFrame(1)), (flags & CDynObject::kFlagEnabled) != 0 ? " enabled" : "",
                (flags & CDynObject::kFlagDisabled) != 0 ? " disabled" : "",
                (flags & CTrainDynObject::kFlagWasAwake) != 0 ? " awake" : "",
                (flags & CTrainDynObject::kFlagRidden) != 0 ? " ridden" : "",
                (flags & CTrainDynObject::kFlagLocked) != 0 ? " locked" : "",
                train.GetParkedMark() != 0.0f ? " parked" : "");
}

// The half-track's commands; false when the command is not one of them.
bool HalfTrackCommand(CHalfTrackDynObject& halfTrack, const Command& c) {
    if (c.what == "drive") {
        halfTrack.SetDriveDemand(c.a.x);
    } else if (c.what == "steer") {
        halfTrack.SetSteering(c.a.x);
    } else if (c.what == "save") {
        BodyVehicleSaveRoundTrip(halfTrack, [&halfTrack] {
            FVEC3 linear, angular;
            float speed = 0.0f;
            halfTrack.GetVelocityState(linear, angular, speed);
            halfTrack.SetVelocityState(linear, angular, speed);
        });
    } else {
        return BodyVehicleCommand(halfTrack, c);
    }
    return true;
}

void PrintHalfTrack(int now, const std::string& name, const CHalfTrackDynObject& halfTrack) {
    const plat::PhysVec3 at = plat::PhysBodyGetPosition(halfTrack.GetBody());
    const plat::PhysVec3 v = plat::PhysBodyGetLinearVelocity(halfTrack.GetBody());
    FVEC3 angles;
    halfTrack.GetAngles(angles);
    const uint32_t flags = halfTrack.GetFlags();
    std::printf("t=%5d %-10s pos %8.1f %8.1f %8.1f rot %6.1f %6.1f %6.1f speed %6.2f drive %6.2f steer %5.2f"
                " frames %5.2f %5.2f flags%s%s%s%s%s%s\n",
                now, name.c_str(), static_cast<double>(at.x * 100.0f), static_cast<double>(at.y * 100.0f),
                static_cast<double>(at.z * 100.0f), static_cast<double>(angles.x), static_cast<double>(angles.y),
                static_cast<double>(angles.z), static_cast<double>(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z)),
                static_cast<double>(halfTrack.GetSpeed()), static_cast<double>(halfTrack.GetSteering()),
                static_cast<double>(halfTrack.GetTrackFrame(0)), static_cast<double>(halfTrack.GetTrackFrame(1)),
                (flags & CDynObject::kFlagEnabled) != 0 ? " enabled" : "",
                (flags & CDynObject::kFlagDisabled) != 0 ? " disabled" : "",
                (flags & CHalfTrackDynObject::kFlagWasAwake) != 0 ? " awake" : "",
                (flags & CHalfTrackDynObject::kFlagRidden) != 0 ? " ridden" : "",
                (flags & CHalfTrackDynObject::kFlagWrecked) != 0 ? " wrecked" : "",
                (flags & CHalfTrackDynObject::kFlagParked) != 0 ? " parked" : "");
}

// The drivable plane's commands; false when the command is not one of them.
bool TaxiPlaneCommand(CDrivablePlaneDynObject& plane, const Command& c) {
    if (c.what == "throttle") {
        plane.SetThrottle(c.a.x);
    } else if (c.what == "steer") {
        plane.SetSteering(c.a.x);
    } else if (c.what == "static") {
        plane.MakeStatic();
    } else if (c.what == "dynamic") {
        plane.MakeDynamic();
    } else if (c.what == "open") {
        std::printf("open nearest part: %d\n", plane.OpenNearestPart(c.a.x, c.a.y, c.a.z));
    } else if (c.what == "snap") {
        std::printf("snap nearest part open: %d\n", plane.SnapNearestPartOpen(c.a.x, c.a.y, c.a.z));
    } else if (c.what == "close") {
        plane.ClosePart(static_cast<int>(c.a.x));
    } else if (c.what == "save") {
        BodyVehicleSaveRoundTrip(plane, [&plane] {
            FVEC3 linear, angular;
            plane.GetVelocityState(linear, angular);
            plane.SetVelocityState(linear, angular);
        });
    } else {
        return BodyVehicleCommand(plane, c);
    }
    return true;
}

void PrintTaxiPlane(int now, const std::string& name, const CDrivablePlaneDynObject& plane) {
    const plat::PhysVec3 at = plat::PhysBodyGetPosition(plane.GetBody());
    FVEC3 angles, v;
    plane.GetAngles(angles);
    plane.GetLinearVelocity(v);
    const uint32_t flags = plane.GetFlags();
    std::printf("t=%5d %-10s pos %8.1f %8.1f %8.1f rot %6.1f %6.1f %6.1f speed %6.2f taxi %6.2f prop %6.1f"
                " part %5.2f flags%s%s%s%s%s\n",
                now, name.c_str(), static_cast<double>(at.x * 100.0f), static_cast<double>(at.y * 100.0f),
                static_cast<double>(at.z * 100.0f), static_cast<double>(angles.x), static_cast<double>(angles.y),
                static_cast<double>(angles.z), static_cast<double>(Vec3Length(v) * 0.01f),
                static_cast<double>(plane.GetTaxiSpeed()), static_cast<double>(plane.GetPropellerAngle()),
                static_cast<double>(plane.PartCount() > 0 ? plane.GetPart(0).angle : 0.0f),
                (flags & CDynObject::kFlagEnabled) != 0 ? " enabled" : "",
                (flags & CDynObject::kFlagDisabled) != 0 ? " disabled" : "",
                (flags & CDrivablePlaneDynObject::kFlagWasAwake) != 0 ? " awake" : "",
                (flags & CDrivablePlaneDynObject::kFlagRidden) != 0 ? " ridden" : "",
                (flags & CDrivablePlaneDynObject::kFlagStatic) != 0 ? " static" : "");
}

// The flying kinds' commands (turn, speed and climb with "at once" as the second value, limits,
// flight mode); false when the command is not one of them.
template <typename Flying>
bool FlyingCommand(Flying& flying, const Command& c) {
    if (c.what == "turn") {
        flying.SetTurn(c.a.x);
    } else if (c.what == "speed") {
        flying.SetSpeed(c.a.x, static_cast<int>(c.a.y));
    } else if (c.what == "climb") {
        flying.SetClimb(c.a.x, static_cast<int>(c.a.y));
    } else if (c.what == "mode") {
        flying.SetMode(static_cast<int>(c.a.x));
    } else if (c.what == "move") {
        flying.SetPosition(c.a);
        flying.SetAngles(c.b);
    } else {
        return false;
    }
    return true;
}

bool HeliCommand(CHeliDynObject& heli, const Command& c) {
    if (c.what == "limits") {
        heli.SetLimits(c.a.x, c.a.y);
    } else if (c.what == "speedlimits") {
        heli.SetSpeedLimits(c.a.x, c.a.y);
    } else {
        return FlyingCommand(heli, c);
    }
    return true;
}

bool PlaneCommand(CPlaneDynObject& plane, const Command& c) { return FlyingCommand(plane, c); }

void PrintHeli(int now, const std::string& name, const CHeliDynObject& heli) {
    const FVEC3& at = heli.GetPosition();
    const FVEC3& angles = heli.GetShownAngles();
    std::printf("t=%5d %-10s pos %8.1f %8.1f %8.1f rot %6.1f %6.1f %6.1f speed %7.1f climb %6.1f bank %5.1f"
                " pitch %5.1f rotor %5.1f spin %4.2f mode %d flags%s\n",
                now, name.c_str(), static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(at.z),
                static_cast<double>(angles.x), static_cast<double>(angles.y), static_cast<double>(angles.z),
                static_cast<double>(heli.GetSpeed()), static_cast<double>(heli.GetClimbSpeed()),
                static_cast<double>(heli.GetBank()), static_cast<double>(heli.GetPitch()),
                static_cast<double>(heli.GetRotorAngle()), static_cast<double>(heli.GetSpinFactor()), heli.GetMode(),
                (heli.GetFlags() & CDynObject::kFlagEnabled) != 0 ? " enabled" : "");
}

void PrintPlane(int now, const std::string& name, const CPlaneDynObject& plane) {
    const FVEC3& at = plane.GetPosition();
    const FVEC3& angles = plane.GetAngles();
    std::printf("t=%5d %-10s pos %8.1f %8.1f %8.1f rot %6.1f %6.1f %6.1f speed %7.1f climb %7.1f attitude %5.1f"
                " propeller %5.1f flags%s%s\n",
                now, name.c_str(), static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(at.z),
                static_cast<double>(angles.x), static_cast<double>(angles.y), static_cast<double>(angles.z),
                static_cast<double>(plane.GetSpeed()), static_cast<double>(plane.GetClimbSpeed()),
                static_cast<double>(plane.GetClimbAttitude()), static_cast<double>(plane.GetPropellerAngle()),
                (plane.GetFlags() & CDynObject::kFlagEnabled) != 0 ? " enabled" : "",
                (plane.GetFlags() & CPlaneDynObject::kFlagHasPropeller) != 0 ? " propeller" : "");
}

// What a scenario line names each vehicle kind by, how its record is read and its object made,
// and the kind's timed commands and state line.
struct VehicleKind {
    const char* key;
    int dynKind;
    // Whether the record's instance slots get instances (the flying kinds have none to fill).
    bool fillsSlots;
    // What "unknown ... command" calls the kind.
    const char* commandNoun;
    // Makes the vehicle in the placed entry; the object to add to the manager, or null when the
    // vehicle was not made.
    CDynObject* (*make)(Placed& p, const FVEC3& at, const FVEC3& angles);
    bool (*command)(Placed& p, const Command& c);
    void (*print)(int now, Placed& p);
};

const VehicleKind kVehicleKinds[] = {
    {"car", DYN_CAR, true, "car",
     [](Placed& p, const FVEC3& at, const FVEC3& angles) -> CDynObject* {
         p.car = std::make_unique<CWheeledDynObject>();
         p.car->Init(at, angles, p.instance.get(), *p.record, 1);
         return p.car.get();
     },
     [](Placed& p, const Command& c) { return CarCommand(*p.car, c); },
     [](int now, Placed& p) { PrintCar(now, p.name, *p.car); }},
    {"tank", DYN_TANK, true, "tank",
     [](Placed& p, const FVEC3& at, const FVEC3& angles) -> CDynObject* {
         p.tank = std::make_unique<CTankDynObject>();
         return p.tank->SetUp(at, angles, p.instance.get(), *p.record) ? p.tank.get() : nullptr;
     },
     [](Placed& p, const Command& c) { return TankCommand(*p.tank, c); },
     [](int now, Placed& p) { PrintTank(now, p.name, *p.tank); }},
    {"train", DYN_TRAIN, true, "train",
     [](Placed& p, const FVEC3& at, const FVEC3& angles) -> CDynObject* {
         p.train = std::make_unique<CTrainDynObject>();
         return p.train->SetUp(at, angles, p.instance.get(), *p.record, 1) ? p.train.get() : nullptr;
     },
     [](Placed& p, const Command& c) { return TrainCommand(*p.train, c); },
     [](int now, Placed& p) { PrintTrain(now, p.name, *p.train); }},
    {"halftrack", DYN_HALFTRACK, true, "half-track",
     [](Placed& p, const FVEC3& at, const FVEC3& angles) -> CDynObject* {
         p.halfTrack = std::make_unique<CHalfTrackDynObject>();
         return p.halfTrack->SetUp(at, angles, p.instance.get(), *p.record) ? p.halfTrack.get() : nullptr;
     },
     [](Placed& p, const Command& c) { return HalfTrackCommand(*p.halfTrack, c); },
     [](int now, Placed& p) { PrintHalfTrack(now, p.name, *p.halfTrack); }},
    {"taxiplane", DYN_DRIVABLEPLANE, true, "taxiing plane",
     [](Placed& p, const FVEC3& at, const FVEC3& angles) -> CDynObject* {
         p.taxiPlane = std::make_unique<CDrivablePlaneDynObject>();
         p.overrides = std::make_unique<CNodeOverrideList>();
         const bool made = p.taxiPlane->SetUp(at, angles, p.instance.get(), *p.record, p.instance.get(),
                                              p.overrides.get(), p.overrides->Add());
         return made ? p.taxiPlane.get() : nullptr;
     },
     [](Placed& p, const Command& c) { return TaxiPlaneCommand(*p.taxiPlane, c); },
     [](int now, Placed& p) { PrintTaxiPlane(now, p.name, *p.taxiPlane); }},
    {"heli", DYN_HELI, false, "flying",
     [](Placed& p, const FVEC3& at, const FVEC3& angles) -> CDynObject* {
         p.overrides = std::make_unique<CNodeOverrideList>();
         const int entry = p.overrides->Add();
         p.overrides->Add();
         p.heli = std::make_unique<CHeliDynObject>();
         p.heli->SetUp(at, angles, p.instance.get(), *p.record, p.overrides.get(), entry, entry + 1);
         return p.heli.get();
     },
     [](Placed& p, const Command& c) { return HeliCommand(*p.heli, c); },
     [](int now, Placed& p) { PrintHeli(now, p.name, *p.heli); }},
    {"plane", DYN_PLANE, false, "flying",
     [](Placed& p, const FVEC3& at, const FVEC3& angles) -> CDynObject* {
         p.overrides = std::make_unique<CNodeOverrideList>();
         const int entry = p.overrides->Add();
         p.plane = std::make_unique<CPlaneDynObject>();
         p.plane->SetUp(at, angles, p.instance.get(), *p.record, p.overrides.get(), entry);
         return p.plane.get();
     },
     [](Placed& p, const Command& c) { return PlaneCommand(*p.plane, c); },
     [](int now, Placed& p) { PrintPlane(now, p.name, *p.plane); }},
    // A motorbike lies riderless on its side until a rider is on.
    {"bike", DYN_BIKE, true, "motorbike",
     [](Placed& p, const FVEC3& at, const FVEC3& angles) -> CDynObject* {
         p.bike = std::make_unique<CBikeDynObject>();
         return p.bike->Init(at, angles, p.instance.get(), *p.record, 1) ? p.bike.get() : nullptr;
     },
     [](Placed& p, const Command& c) { return BikeCommand(*p.bike, c.what, c.a, c.b); },
     [](int now, Placed& p) { PrintBike(now, p.name, *p.bike); }},
};

// The vehicle kind a scenario line's first word names, or null.
const VehicleKind* FindVehicleKind(const std::string& key) {
    for (const VehicleKind& kind : kVehicleKinds) {
        if (key == kind.key) return &kind;
    }
    return nullptr;
}

// Loads the level's world from the data root (the folder above the ".dyn" folder) with its
// octrees, zones on; the zone root objects are placed under. False (reported) when either fails.
bool LoadScenarioWorld(const std::string& dynFolder, const std::string& levelName, const std::string& zoneName,
                       std::unique_ptr<CLevelWorld>& level, CEnvInstance*& zone) {
    const std::filesystem::path here = std::filesystem::current_path();
    const std::string root = std::filesystem::path(dynFolder).parent_path().string();
    MEM_OWNER("owdyn", "LoadScenarioWorld");
    level = std::make_unique<CLevelWorld>();
    const bool loaded = level->Load(root.c_str(), levelName.c_str()) == 1 &&
                        level->GetEnvironment().LoadOcTrees() == 1;
    std::filesystem::current_path(here);
    if (!loaded) {
        level.reset();
        return false;
    }
    CEnvironment& env = level->GetEnvironment();
    env.SetZoneMode(1);
    zone = env.FindInstance(zoneName.c_str());
    if (zone == nullptr) {
        std::fprintf(stderr, "owdyn: no zone %s in level %s\n", zoneName.c_str(), levelName.c_str());
        level.reset();
        return false;
    }
    return true;
}

// The object's main and slot instances become children of the zone root, so that its world
// contacts are searched from there.
void LinkUnderZone(Placed& p, CEnvInstance* zone) {
    if (p.instance != nullptr) {
        zone->AddChild(p.instance.get());
    }
    for (auto& slot : p.slotInstances) {
        zone->AddChild(slot.get());
    }
}

// 'watch INSTANCE' (after a world line): every blow the world instance's damage handler is told
// is printed with the time, the blow and who struck it, then handed on to the handler the
// instance had, so that a run shows a vehicle breaking what it drives through.
struct WatchedInstance {
    CEnvInstance* instance = nullptr;
    InstanceDamageHandler handler = nullptr;
    std::string name;
};

struct WatchLog {
    std::vector<WatchedInstance> watched;
    const std::vector<Placed>* placed = nullptr;
    int nowMs = 0;
};

WatchLog& Watches() {
    static WatchLog log;
    return log;
}

int WatchedDamage(CEnvInstance* instance, float amount, CEnvInstance* other) {
    const WatchLog& log = Watches();
    for (const WatchedInstance& w : log.watched) {
        if (w.instance != instance) continue;
        std::string by = other != nullptr ? "an unplaced instance" : "nothing";
        if (log.placed != nullptr) {
            for (const Placed& p : *log.placed) {
                if (other != nullptr && p.instance.get() == other) by = p.name;
            }
        }
        const int answer = w.handler != nullptr ? w.handler(instance, amount, other) : 1;
        const bool broken = (instance->flags & INSTF_DISABLED) != 0;
        std::printf("t=%5d %-10s told impact %.1f by %s: health %.1f, %s, answer %d\n", log.nowMs, w.name.c_str(),
                    static_cast<double>(amount), by.c_str(),
                    static_cast<double>(instance->damage != nullptr ? instance->damage->health : 0.0f),
                    broken ? "broken" : "standing", answer);
        return answer;
    }
    return 1;
}

// False (reported by the caller) for an instance the level does not hold or one without a
// damage handler: wrapping a handler where there was none would change what a vehicle feels.
bool WatchInstance(CEnvironment& env, const std::string& name) {
    CEnvInstance* instance = env.FindInstance(name.c_str());
    if (instance == nullptr || instance->damageHandler == nullptr) return false;
    if (instance->damageHandler == &WatchedDamage) return true;
    Watches().watched.push_back(WatchedInstance{instance, instance->damageHandler, name});
    instance->SetDamageCallback(&WatchedDamage);
    return true;
}

void UnlinkFromZone(Placed& p) {
    if (p.instance != nullptr) {
        p.instance->Detach();
    }
    for (auto& slot : p.slotInstances) {
        slot->Detach();
    }
}

}  // namespace owdyn_scenario

int RunScenario(const char* path, const char* dataFolder) {
    using namespace owdyn_scenario;
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "owdyn: cannot read %s\n", path);
        return 1;
    }
    // A run that ended early leaves no watched instances behind for the next one.
    Watches() = WatchLog{};
    CHandTimeSource source;
    CClock clock(&source);
    g_pGameClock = &clock;
    // The rag-doll pool stamps its last-used times on the real clock: the runner's one clock
    // serves for both.
    CClock* const savedRealClock = g_pRealClock;
    g_pRealClock = &clock;
    MEM_OWNER("owdyn", "RunScenario");
    auto manager = std::make_unique<CDynamicsManager>(100);
    g_pDynamicsManager = manager.get();
    CSimpleDynObject::CreateMaterial();
    CWheeledDynObject::CreateMaterials();
    CTankDynObject::CreateMaterials();
    CTrainDynObject::CreateMaterials();
    CHalfTrackDynObject::CreateMaterials();
    CDrivablePlaneDynObject::CreateMaterials();
    CBikeDynObject::CreateMaterials();
    // Rag-dolls: their material after the vehicles' (they push off every vehicle material), and
    // the soldiers whose bodies they take (the first one builds the pool).
    CRagDollDynObject::CreateMaterial();
    owdyn_ragdoll::SoldierSet soldiers;

    int frameMs = 20;
    int printMs = 100;
    int runMs = 1000;
    float groundHeight = 0.0f;
    std::vector<Placed> placed;
    std::vector<Command> commands;
    struct Block {
        FVEC3 at;
        FVEC3 size;
        float tilt;
    };
    std::vector<Block> blocks;
    // 'world LEVEL ZONE': the level's world (read from the data folder above --data) instead of
    // the flat ground; placed objects' instances are linked under the zone root.
    std::unique_ptr<CLevelWorld> level;
    std::unique_ptr<CLinearBuffer> levelHeap;
    CLinearBuffer* savedHeap = g_pGlobalHeap;
    CEnvInstance* zone = nullptr;
    const std::string dataPath = std::filesystem::absolute(dataFolder).string();
    dataFolder = dataPath.c_str();
    std::string line;
    int lineNumber = 0;
    int status = 0;
    bool refused = false;
    while (!refused && std::getline(in, line)) {
        ++lineNumber;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream text(line);
        LineReader words(text, path, lineNumber);
        const std::string key = words.Word();
        if (key.empty()) continue;
        if (key == "frame") {
            frameMs = words.Whole("the frame time", 1, kLongestFrame);
        } else if (key == "print") {
            printMs = words.Whole("the print interval", 0, kLongestRun);
        } else if (key == "run") {
            runMs = words.Whole("the run time", 0, kLongestRun);
        } else if (key == "ground") {
            groundHeight = words.Number("the ground height", -kLargestPlace, kLargestPlace);
        } else if (key == "world") {
            const std::string levelName = words.Word();
            const std::string zoneName = words.Word();
            if (level != nullptr || !LoadScenarioWorld(dataPath, levelName, zoneName, level, zone)) {
                std::fprintf(stderr, "owdyn: %s:%d: world %s not loaded\n", path, lineNumber, levelName.c_str());
                g_pDynamicsManager = nullptr;
                manager.reset();
                g_pGameClock = nullptr;
                return 1;
            }
            MEM_OWNER("owdyn", "level heap");
            levelHeap = std::make_unique<CLinearBuffer>(256 * 1024, "owdyn level heap");
            g_pGlobalHeap = levelHeap.get();
            manager->AllocateLevelBuffers();
            soldiers.SetZone(zone);
        } else if (key == "watch") {
            const std::string name = words.Word();
            if (level == nullptr || !WatchInstance(level->GetEnvironment(), name)) {
                std::fprintf(stderr, "owdyn: %s:%d: no instance %s with a damage handler to watch\n", path,
                             lineNumber, name.c_str());
                status = 1;
            }
        } else if (key == "figure") {
            // figure MODEL: later soldiers stand on the model's skeleton, loaded by the level's
            // environment as the game loads its models (after a 'world' line).
            const std::string model = words.Word();
            CEnvObject* object = level != nullptr ? level->GetEnvironment().FindOrLoadModel(-1, model.c_str()) : nullptr;
            if (!soldiers.UseModel(object)) {
                std::fprintf(stderr, "owdyn: %s:%d: figure %s not loaded (it needs a world line first)\n", path,
                             lineNumber, model.c_str());
                status = 1;
            }
        } else if (key == "object") {
            Placed p;
            p.name = words.Word();
            const std::string dynName = words.Word();
            const FVEC3 at = words.Vec("the place", -kLargestPlace, kLargestPlace);
            const FVEC3 angles = words.Vec("an angle", -kLargestPlace, kLargestPlace, false);
            if (!words.Ok()) {
                refused = true;
                break;
            }
            p.record = LoadRecord(dataFolder, dynName);
            if (p.record == nullptr) {
                std::fprintf(stderr, "owdyn: %s:%d: object %s not placed\n", path, lineNumber, p.name.c_str());
                status = 1;
                continue;
            }
            p.instance = std::make_unique<CEnvInstance>();
            p.instance->SetPosition(at, 0);
            p.object = std::make_unique<CSimpleDynObject>();
            p.object->SetUp(at, angles, p.instance.get(), *p.record);
            manager->AddObject(p.object.get());
            placed.push_back(std::move(p));
        } else if (const VehicleKind* kind = FindVehicleKind(key)) {
            // KIND NAME DYN X Y Z YAW: a vehicle of one of the kinds in the table
            Placed p;
            FVEC3 at, angles;
            CDynObject* made = nullptr;
            if (ReadVehicle(words, dataFolder, kind->dynKind, kind->fillsSlots, p, at, angles)) {
                made = kind->make(p, at, angles);
            }
            if (!words.Ok()) {
                refused = true;
                break;
            }
            if (made == nullptr) {
                std::fprintf(stderr, "owdyn: %s:%d: %s %s not made\n", path, lineNumber, key.c_str(), p.name.c_str());
                status = 1;
                continue;
            }
            p.kind = kind;
            manager->AddObject(made);
            placed.push_back(std::move(p));
        } else if (key == "soldier") {
            // soldier NAME x y z: standing in its pose, ready to become a rag-doll.
            const std::string name = words.Word();
            const FVEC3 at = words.Vec("the place", -kLargestPlace, kLargestPlace);
            if (!words.Ok()) {
                refused = true;
                break;
            }
            if (!soldiers.Place(name, at)) {
                std::fprintf(stderr, "owdyn: %s:%d: soldier %s not placed\n", path, lineNumber, name.c_str());
                status = 1;
            }
        } else if (key == "block") {
            // block x y z sx sy sz tilt: a fixed box of the world's material, turned about x by the
            // tilt (degrees), for ramps, slopes and walls.
            const FVEC3 at = words.Vec("the place", -kLargestPlace, kLargestPlace);
            const FVEC3 size = words.Vec("a size", 1.0, kLargestPlace);
            const float tilt = words.Number("the tilt", -360.0, 360.0, false);
            if (words.Ok()) blocks.push_back(Block{at, size, tilt});
        } else if (key == "at") {
            Command c;
            c.atMs = words.Whole("the time", 0, kLongestRun);
            c.what = words.Word();
            c.name = words.Word();
            c.a = words.Vec("a value", -kLargestCommandValue, kLargestCommandValue, false);
            c.b = words.Vec("a value", -kLargestCommandValue, kLargestCommandValue, false);
            commands.push_back(c);
        } else {
            std::fprintf(stderr, "owdyn: %s:%d: unknown line '%s'\n", path, lineNumber, key.c_str());
            status = 1;
        }
        refused = !words.Ok();
    }
    if (refused) {
        // Nothing of a refused file runs.
        status = 1;
        runMs = -1;
    }
    soldiers.FinishLoading();
    // Flat ground of the world material, its top at the ground height, unless a level's world is
    // the ground.
    plat::PhysModel* ground = nullptr;
    if (zone == nullptr) {
        ground = plat::PhysModelCreateBox(manager->GetWorld(), nullptr, CDynamicsManager::kWorldMaterial,
                                          plat::PhysVec3{400.0f, 1.0f, 400.0f});
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, groundHeight * 0.01f - 0.5f, 0, 1};
        plat::PhysModelSetStaticTransform(ground, m);
        plat::PhysSpaceInsert(ground);
    } else {
        for (Placed& p : placed) {
            LinkUnderZone(p, zone);
        }
    }
    std::vector<plat::PhysModel*> blockModels;
    for (const Block& b : blocks) {
        plat::PhysModel* box = plat::PhysModelCreateBox(manager->GetWorld(), nullptr, CDynamicsManager::kWorldMaterial,
                                                        KitVec(Vec3Scale(b.size, 0.01f)));
        if (box == nullptr) continue;  // refused by the physics layer, which reported it
        const float a = b.tilt * 0.01745329f;
        const float t[16] = {1, 0, 0, 0, 0, std::cos(a), std::sin(a), 0, 0, -std::sin(a), std::cos(a), 0,
                             b.at.x * 0.01f, b.at.y * 0.01f, b.at.z * 0.01f, 1};
        plat::PhysModelSetStaticTransform(box, t);
        plat::PhysSpaceInsert(box);
        blockModels.push_back(box);
    }

    Watches().placed = &placed;
    auto find = [&placed](const std::string& name) -> Placed* {
        for (Placed& p : placed) {
            if (p.name == name) return &p;
        }
        return nullptr;
    };
    for (int now = 0; now <= runMs; now += frameMs) {
        for (const Command& c : commands) {
            if (c.atMs < now - frameMs || c.atMs >= now) continue;
            if (soldiers.Has(c.name)) {
                if (!soldiers.Command(c.what, c.name, c.a)) {
                    std::fprintf(stderr, "owdyn: unknown soldier command %s\n", c.what.c_str());
                }
                continue;
            }
            Placed* found = find(c.name);
            if (found == nullptr) {
                std::fprintf(stderr, "owdyn: no object %s\n", c.name.c_str());
                continue;
            }
            if (found->kind != nullptr) {
                if (!found->kind->command(*found, c)) {
                    std::fprintf(stderr, "owdyn: unknown %s command %s\n", found->kind->commandNoun, c.what.c_str());
                }
                continue;
            }
            CSimpleDynObject* object = found->object.get();
            if (c.what == "push") {
                object->Push(c.a, c.b);
            } else if (c.what == "freeze") {
                object->MakeStatic();
            } else if (c.what == "unfreeze") {
                object->MakeDynamic();
            } else {
                std::fprintf(stderr, "owdyn: unknown command %s\n", c.what.c_str());
            }
        }
        if (now > 0) {
            Watches().nowMs = now;
            clock.AdvanceMs(static_cast<uint32_t>(frameMs));
            manager->Step();
        }
        if (printMs > 0 && now % printMs == 0) {
            for (Placed& p : placed) {
                if (p.kind != nullptr) {
                    p.kind->print(now, p);
                    continue;
                }
                plat::PhysBody* body = p.object->GetBody();
                const plat::PhysVec3 at = plat::PhysBodyGetPosition(body);
                const plat::PhysVec3 v = plat::PhysBodyGetLinearVelocity(body);
                float t[16];
                plat::PhysBodyGetTransform(body, t);
                const float tilt = std::acos(std::fmax(-1.0f, std::fmin(1.0f, t[5]))) * 57.29578f;
                std::printf("t=%5d %-10s pos %8.1f %8.1f %8.1f tilt %6.1f speed %6.2f %s flags 0x%x contacts %d\n", now,
                            p.name.c_str(), static_cast<double>(at.x * 100.0f), static_cast<double>(at.y * 100.0f),
                            static_cast<double>(at.z * 100.0f), static_cast<double>(tilt),
                            static_cast<double>(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z)),
                            p.object->IsAwake() ? "awake " : "asleep", p.object->GetFlags(),
                            plat::PhysBodyContactCount(body));
            }
            soldiers.Print(now);
        }
    }
    soldiers.Clear();
    Watches() = WatchLog{};
    for (Placed& p : placed) {
        UnlinkFromZone(p);
    }
    placed.clear();
    if (ground != nullptr) {
        plat::PhysModelDestroy(ground);
    }
    for (plat::PhysModel* box : blockModels) {
        plat::PhysModelDestroy(box);
    }
    if (level != nullptr) {
        manager->ReleaseLevelBuffers();
    }
    g_pDynamicsManager = nullptr;
    manager.reset();
    level.reset();
    g_pGlobalHeap = savedHeap;
    levelHeap.reset();
    g_pGameClock = nullptr;
    g_pRealClock = savedRealClock;
    return status;
}
