// A small world for the game-object tests: the demo statistics tables loaded from the test's
// folder, box models written by the object writer, a floor whose top is at y 0, a ledge floating
// with its top at y 300 over the origin, a landscape tile far away, and the HLO manager with the
// game's factory and seams; objects are made from creation records as the environment reader
// hands them over.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "StatsTestSupport.h"
#include "WorldTestSupport.h"
#include "objects/HLO.h"
#include "objects/HLODef.h"
#include "objects/HLOFactory.h"
#include "objects/HLOManager.h"
#include "objects/HLOSeams.h"
#include "objects/Stats.h"
#include "render/TextureManager.h"
#include "shell/GameDataTables.h"
#include "shell/Kelm.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/Environment.h"

namespace hlotest {

// An object with no model of its own, for the manager's lists: its Process runs a test's step.
class ListObject : public CHLO {
public:
    ListObject(int32_t type, uint8_t player, int32_t id, int8_t priority, bool active) : CHLO(type, player, id) {
        Priority = priority;
        if (active) Flags |= HLOF_ACTIVE;
    }
    void Process() override {
        ++processed;
        if (step) step(this);
    }
    void (*step)(ListObject*) = nullptr;
    int processed = 0;
};

class ObjectWorldTest : public worldtest::WorldFileTest {
protected:
    void SetUp() override {
        WorldFileTest::SetUp();
        if (HasFatalFailure()) return;
        statstest::WriteFolder(root_);
        ASSERT_EQ(loadGameDataTables(), 1);
        for (const char* name : {"Crate", "Barrel", "FenceBoard", "Hut", "HutRuin", "TargetBoard", "Door", "Tile"})
            WriteBox(name, 10.0f, FVEC3{0, 10, 0});
        WriteBox("Floor", 2000.0f, FVEC3{0, -2000, 0});
        WriteBox("Ledge", 50.0f, FVEC3{0, -50, 0});
        MEM_OWNER("HLOTestSupport", "SetUp");
        env_ = std::make_unique<CEnvironment>(nullptr, textures_.get(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr, nullptr);
        g_pEnvironment = env_.get();
        savedTextures_ = g_pWorldTextureManager;
        g_pWorldTextureManager = textures_.get();
        const FVEC3 one{1, 1, 1};
        floor_ = env_->CreateInstance("Floor", env_->FindOrLoadModel(-1, "Floor"), &one, FVEC3{}, FVEC3{}, 0, 0);
        ledge_ = env_->CreateInstance("Ledge", env_->FindOrLoadModel(-1, "Ledge"), &one, FVEC3{0, 300, 0}, FVEC3{}, 0, 0);
        CEnvObject* tile = env_->FindOrLoadModel(-1, "Tile");
        tile->objectType = OTYPE_LANDSCAPE;
        tile_ = env_->CreateInstance("Tile", tile, &one, FVEC3{50000, -3000, 50000}, FVEC3{}, 0, 0);
        env_->ComputeWorldBox();
        manager_ = std::make_unique<CHLOManager>(kHLOPlayers, kHLOTypes);
        g_pHLOManager = manager_.get();
        registerHLOCallbacks();
        InstallHLOSeams();
        // Each test is a load of its own: a kind's "not built yet" report comes once in it.
        ResetHLOFactoryReports();
    }
    void TearDown() override {
        RemoveHLOSeams();
        if (manager_ != nullptr) manager_->PurgeHLOs();
        g_pHLOManager = nullptr;
        manager_.reset();
        FreeStatTables();
        ResetHLOFactoryReports();
        g_pWorldTextureManager = savedTextures_;
        env_.reset();
        g_pEnvironment = nullptr;
        WorldFileTest::TearDown();
    }

    static void WriteBox(const std::string& name, float half, FVEC3 at) {
        evo::Model m;
        evo::ModelNode node = worldtest::BoxNode(name);
        node.vertices.clear();
        node.faces.clear();
        worldtest::AddBox(node, half, at);
        m.nodes.push_back(node);
        worldtest::WriteFile(name + ".evo", evo::WriteModel(m));
    }

    // A creation record as the reader fills one: the model, the stat, the place, starting active.
    static void Fill(_HLODEF& def, const char* model, const char* name, const char* stat, int32_t statType,
                     const FVEC3& at) {
        _HLODEF::CopyName(def.ObjectName, sizeof def.ObjectName, model, "model name");
        _HLODEF::CopyName(def.ScriptName, sizeof def.ScriptName, name, "script name");
        def.ScriptNameHash = CalcHashNoCase(name);
        _HLODEF::CopyName(def.StatName, sizeof def.StatName, stat, "stat name");
        def.StatType = statType;
        def.Position = at;
        def.Flags = HLOF_ACTIVE;
        def.ID = -1;
        def.InstanceKind = -1;
    }
    CHLO* Make(const char* model, const char* name, const char* stat, int32_t statType, const FVEC3& at) {
        HLODefLease def;
        Fill(*def, model, name, stat, statType, at);
        return manager_->CreateHLO(*def);
    }

    std::unique_ptr<CEnvironment> env_;
    std::unique_ptr<CHLOManager> manager_;
    CTextureManager* savedTextures_ = nullptr;

public:
    // The world's pieces (public, so that case tables can name them).
    CEnvInstance* floor_ = nullptr;
    CEnvInstance* ledge_ = nullptr;
    CEnvInstance* tile_ = nullptr;
};

}  // namespace hlotest
