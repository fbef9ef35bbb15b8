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
};

FVEC3 ReadVec(std::istringstream& in) {
    FVEC3 v;
    in >> v.x >> v.y >> v.z;
    return v;
}

std::unique_ptr<CDynDataRecord> LoadRecord(const std::string& folder, const std::string& dynName) {
    const std::string path = folder + "/" + dynName + ".dyn";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "owdyn: no file %s\n", path.c_str());
        return nullptr;
    }
    std::stringstream text;
    text << in.rdbuf();
    MEM_OWNER("owdyn", "LoadRecord");
    return CDynamicDataManager::ParseText(DYN_SIMPLE, text.str().c_str(), path.c_str());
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

    auto find = [&placed](const std::string& name) -> CSimpleDynObject* {
        for (Placed& p : placed) {
            if (p.name == name) return p.object.get();
        }
        return nullptr;
    };
    for (int now = 0; now <= runMs; now += frameMs) {
        for (const Command& c : commands) {
            if (c.atMs < now - frameMs || c.atMs >= now) continue;
            CSimpleDynObject* object = find(c.name);
            if (object == nullptr) {
                std::fprintf(stderr, "owdyn: no object %s\n", c.name.c_str());
                continue;
            }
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
