// owdyn run: a headless physics scenario. Objects are placed by their ".dyn" names on flat ground
// (no world file is loaded yet), timed commands push, freeze and release them, the dynamics
// manager steps at a fixed frame time and a state line per object is printed at an interval.
#include "ScenarioRunner.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Core/Clock.h"
#include "Core/MemTrack.h"
#include "Core/TimeSource.h"
#include "dynamics/DynamicDataManager.h"
#include "dynamics/DynamicsManager.h"
#include "dynamics/SimpleDynObject.h"
#include "dynamics/WheeledDynObject.h"
#include "world/EnvInstance.h"

namespace owdyn_scenario {

struct Command {
    int atMs = 0;
    std::string what;
    std::string name;
    FVEC3 a;
    FVEC3 b;
};

struct Placed {
    std::string name;
    std::unique_ptr<CDynDataRecord> record;
    std::unique_ptr<CEnvInstance> instance;
    std::unique_ptr<CSimpleDynObject> object;
    std::unique_ptr<CWheeledDynObject> car;
};

FVEC3 ReadVec(std::istringstream& in) {
    FVEC3 v;
    in >> v.x >> v.y >> v.z;
    return v;
}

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
    } else if (c.what == "impulse") {
        car.AddImpulse(c.a, c.b.x, nullptr);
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

}  // namespace owdyn_scenario

int RunScenario(const char* path, const char* dataFolder) {
    using namespace owdyn_scenario;
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "owdyn: cannot read %s\n", path);
        return 1;
    }
    CHandTimeSource source;
    CClock clock(&source);
    g_pGameClock = &clock;
    MEM_OWNER("owdyn", "RunScenario");
    auto manager = std::make_unique<CDynamicsManager>(100);
    g_pDynamicsManager = manager.get();
    CSimpleDynObject::CreateMaterial();
    CWheeledDynObject::CreateMaterials();

    int frameMs = 20;
    int printMs = 100;
    int runMs = 1000;
    float groundHeight = 0.0f;
    std::vector<Placed> placed;
    std::vector<Command> commands;
    std::string line;
    int lineNumber = 0;
    int status = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string key;
        if (!(words >> key)) continue;
        if (key == "frame") {
            words >> frameMs;
        } else if (key == "print") {
            words >> printMs;
        } else if (key == "run") {
            words >> runMs;
        } else if (key == "ground") {
            words >> groundHeight;
        } else if (key == "object") {
            Placed p;
            std::string dynName;
            words >> p.name >> dynName;
            const FVEC3 at = ReadVec(words);
            const FVEC3 angles = ReadVec(words);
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
        } else if (key == "car") {
            // car NAME DYN x y z yaw
            Placed p;
            std::string dynName;
            float yaw = 0.0f;
            words >> p.name >> dynName;
            const FVEC3 at = ReadVec(words);
            words >> yaw;
            p.record = LoadRecord(dataFolder, dynName, DYN_CAR);
            if (p.record == nullptr) {
                std::fprintf(stderr, "owdyn: %s:%d: car %s not made\n", path, lineNumber, p.name.c_str());
                status = 1;
                continue;
            }
            p.instance = std::make_unique<CEnvInstance>();
            p.instance->SetPosition(at, 0);
            p.car = std::make_unique<CWheeledDynObject>();
            p.car->Init(at, FVEC3{0.0f, yaw, 0.0f}, p.instance.get(), *p.record, 1);
            manager->AddObject(p.car.get());
            placed.push_back(std::move(p));
        } else if (key == "at") {
            Command c;
            words >> c.atMs >> c.what >> c.name;
            c.a = ReadVec(words);
            c.b = ReadVec(words);
            commands.push_back(c);
        } else {
            std::fprintf(stderr, "owdyn: %s:%d: unknown line '%s'\n", path, lineNumber, key.c_str());
            status = 1;
        }
    }
    // Flat ground of the world material, its top at the ground height.
    plat::PhysModel* ground = plat::PhysModelCreateBox(manager->GetWorld(), nullptr, CDynamicsManager::kWorldMaterial,
                                                       plat::PhysVec3{400.0f, 1.0f, 400.0f});
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, groundHeight * 0.01f - 0.5f, 0, 1};
    plat::PhysModelSetStaticTransform(ground, m);
    plat::PhysSpaceInsert(ground);

    auto find = [&placed](const std::string& name) -> Placed* {
        for (Placed& p : placed) {
            if (p.name == name) return &p;
        }
        return nullptr;
    };
    for (int now = 0; now <= runMs; now += frameMs) {
        for (const Command& c : commands) {
            if (c.atMs < now - frameMs || c.atMs >= now) continue;
            Placed* found = find(c.name);
            if (found == nullptr) {
                std::fprintf(stderr, "owdyn: no object %s\n", c.name.c_str());
                continue;
            }
            if (found->car != nullptr) {
                if (!CarCommand(*found->car, c)) {
                    std::fprintf(stderr, "owdyn: unknown car command %s\n", c.what.c_str());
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
            clock.AdvanceMs(static_cast<uint32_t>(frameMs));
            manager->Step();
        }
        if (printMs > 0 && now % printMs == 0) {
            const int contacts = plat::PhysWorldGetStats(manager->GetWorld()).contactJoints;
            for (Placed& p : placed) {
                if (p.car != nullptr) {
                    PrintCar(now, p.name, *p.car);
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
                            p.object->IsAwake() ? "awake " : "asleep", p.object->GetFlags(), contacts);
            }
        }
    }
    placed.clear();
    g_pDynamicsManager = nullptr;
    manager.reset();
    g_pGameClock = nullptr;
    return status;
}
