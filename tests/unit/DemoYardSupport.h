// The demo level as the build makes it (bin/data/Demo.env and its octrees), for tests that run
// physics in its yard: loaded with zones on, the working folder put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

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

}  // namespace demoyard
