// The demo level as the build makes it (bin/data/Demo.env and its octrees), for tests that run
// physics in its yard: loaded with zones on, the working folder put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Core/MemTrack.h"
#include "dynamics/DynDataRecord.h"
#include "dynamics/DynamicDataManager.h"

#include "platform/os/Os.h"
#include "tools/owenv/LevelWorld.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"

namespace demoyard {

inline std::string DataFolder() { return plat::ProgramDirectory() + "/data"; }

// Loads the demo level into world and finds the yard's zone root.
inline ::testing::AssertionResult LoadDemoYard(std::unique_ptr<CLevelWorld>& world, CEnvInstance*& yard) {
    const std::filesystem::path folder = std::filesystem::current_path();
    world = std::make_unique<CLevelWorld>();
    const bool loaded = world->Load(DataFolder().c_str(), "Demo") == 1 && world->GetEnvironment().LoadOcTrees() == 1;
    std::filesystem::current_path(folder);
    if (!loaded) return ::testing::AssertionFailure() << "the demo level did not load";
    world->GetEnvironment().SetZoneMode(1);
    yard = world->GetEnvironment().FindInstance("Yard");
    if (yard == nullptr) return ::testing::AssertionFailure() << "the demo level has no Yard";
    return ::testing::AssertionSuccess();
}

// The built demo record (bin/data/Dynamics/NAME.dyn) of the kind, or null when it does not parse.
inline std::unique_ptr<CDynDataRecord> LoadDemoRecord(const char* name, int kind) {
    const std::string path = DataFolder() + "/Dynamics/" + name + ".dyn";
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    MEM_OWNER("DemoYardSupport", "LoadDemoRecord");
    return CDynamicDataManager::ParseText(kind, text.str().c_str(), path.c_str());
}

// A vehicle's main instance and one new instance for each slot of its record, placed at the
// position in the zone as the vehicle's creator would put them (its world contacts are searched
// from there); the slot instances are kept in slots.
inline void PlaceVehicleInstances(CDynDataRecord& record, CEnvInstance& zone, CEnvInstance& main, const FVEC3& at,
                                  std::vector<std::unique_ptr<CEnvInstance>>& slots) {
    main.SetPosition(at, 0);
    zone.AddChild(&main);
    for (int cell = 0; cell < record.CellCount(); ++cell) {
        if (record.Type(cell) != CDynDataRecord::CELL_SLOT) continue;
        slots.push_back(std::make_unique<CEnvInstance>());
        slots.back()->SetPosition(at, 0);
        zone.AddChild(slots.back().get());
        record.SetInstance(cell, slots.back().get());
    }
}

// A demo vehicle's instances: its main instance and one for each instance slot of its record, as
// the vehicle's creator makes them.
struct VehicleInstances {
    // The demo record of the kind read from the built ".dyn" file, its main and slot instances
    // placed at `at` in the yard's zone (the wheels' world contacts are searched from there).
    // Null when the file does not make a record of the kind.
    std::unique_ptr<CDynDataRecord> Record(CEnvInstance* yard, const char* name, int kind, const FVEC3& at) {
        auto record = LoadDemoRecord(name, kind);
        if (record == nullptr) return nullptr;
        PlaceVehicleInstances(*record, *yard, main, at, slots);
        return record;
    }
    // Takes the instances out of the yard (before the world goes) and frees the slots'.
    void Release() {
        main.Detach();
        for (auto& slot : slots) slot->Detach();
        slots.clear();
    }

    CEnvInstance main;
    std::vector<std::unique_ptr<CEnvInstance>> slots;
};

}  // namespace demoyard
