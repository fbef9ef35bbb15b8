// The tank of the demo data (bin/data/Dynamics) on the demo level's vehicle apron: it breaks
// through the fence across the ramp's deck, each board's damage handler told the blow, and drives
// on; a crate standing in its way in the apron's south part is pushed aside. owdyn run's
// "yard-tank" scenario prints the same.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "Core/MemTrack.h"
#include "OsTestSupport.h"
#include "dynamics/DynDataRecord.h"
#include "dynamics/SimpleDynObject.h"
#include "dynamics/TankDynObject.h"
#include "platform/os/Os.h"
#include "tests/unit/DemoYardSupport.h"
#include "tests/unit/DynamicsLevelSupport.h"
#include "tools/owenv/LevelWorld.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"

namespace demoyardtanktest {

// What the fence boards' damage handlers were told, each blow handed on to the handler the
// level gave the board.
struct BoardBlows {
    static constexpr int kBoards = 3;
    static inline CEnvInstance* boards[kBoards] = {};
    static inline InstanceDamageHandler handlers[kBoards] = {};
    static inline int calls[kBoards] = {};
    static inline float amounts[kBoards] = {};
    static inline CEnvInstance* strikers[kBoards] = {};
    static int Told(CEnvInstance* instance, float amount, CEnvInstance* other) {
        for (int k = 0; k < kBoards; ++k) {
            if (boards[k] != instance) continue;
            ++calls[k];
            amounts[k] = amount;
            strikers[k] = other;
            return handlers[k] != nullptr ? handlers[k](instance, amount, other) : 1;
        }
        return 1;
    }
};

class DemoYardTankTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* file : {"/Demo.env", "/Demo.OCT", "/Dynamics/DemoTank.dyn", "/Dynamics/Crate.dyn"}) {
            if (!std::filesystem::exists(demoyard::DataFolder() + file))
                GTEST_SKIP() << "the demo level or its tank and crate are not built";
        }
        folder_ = std::filesystem::current_path();
        MEM_OWNER("DemoYardTankTest", "SetUp");
        ASSERT_TRUE(demoyard::LoadDemoYard(world_, yard_));
        level_ = std::make_unique<dynlevel::DynamicsLevel>();
        // As at the engine's start: the simple objects' material first, so that the tank meets
        // crates through its pair callbacks.
        CSimpleDynObject::CreateMaterial();
    }
    void TearDown() override {
        if (level_ != nullptr) {
            if (tank_ != nullptr) level_->Manager().RemoveObject(tank_.get());
            if (crate_ != nullptr) level_->Manager().RemoveObject(crate_.get());
        }
        tank_.reset();
        crate_.reset();
        if (yard_ != nullptr) {
            for (CEnvInstance* i : {&main_, &crateInstance_}) i->Detach();
            for (auto& slot : slots_) slot->Detach();
        }
        slots_.clear();
        level_.reset();
        world_.reset();
        if (!folder_.empty()) std::filesystem::current_path(folder_);
    }
    // The demo tank at (x, z) on the apron turned by yaw degrees, its main and slot instances in
    // the yard's zone as its creator would put them, settled onto its wheels.
    void PlaceTank(float x, float z, float yaw) {
        const FVEC3 at{x, 80.0f, z};
        tankRecord_ = demoyard::LoadDemoRecord("DemoTank", DYN_TANK);
        ASSERT_NE(tankRecord_, nullptr);
        demoyard::PlaceVehicleInstances(*tankRecord_, *yard_, main_, at, slots_);
        tank_ = std::make_unique<CTankDynObject>();
        ASSERT_TRUE(tank_->SetUp(at, FVEC3{0.0f, yaw, 0.0f}, &main_, *tankRecord_));
        level_->Manager().AddObject(tank_.get());
        Run(0.5f);
    }
    void Run(float seconds) { level_->Step(static_cast<int>(seconds * 50.0f + 0.5f)); }
    plat::PhysVec3 TankAt() const { return plat::PhysBodyGetPosition(tank_->GetBody()); }
    float TankUp() const {
        float m[16];
        plat::PhysBodyGetTransform(tank_->GetBody(), m);
        return m[5];
    }

    // From the apron's south edge north up the ramp at the demand until the tank's centre is a
    // metre past the fence line or 8 s have gone; the boards' handlers are watched, or taken away
    // so that the fence is fixed world geometry.
    void DriveIntoTheFence(bool breakable, float demand) {
        CEnvironment& env = world_->GetEnvironment();
        for (int k = 0; k < BoardBlows::kBoards; ++k) {
            const std::string name = "VehicleFence_" + std::to_string(k);
            CEnvInstance* board = env.FindInstance(name.c_str());
            ASSERT_NE(board, nullptr) << name;
            ASSERT_NE(board->damageHandler, nullptr) << name << " is not breakable";
            BoardBlows::boards[k] = board;
            BoardBlows::handlers[k] = board->damageHandler;
            BoardBlows::calls[k] = 0;
            board->SetDamageCallback(breakable ? &BoardBlows::Told : nullptr);
        }
        // Wholly on the apron, its rear 40 short of the south edge and the kerb beyond it.
        PlaceTank(750, 100, 0);
        tank_->SetTrackDemand(demand, demand);
        for (int tenth = 0; tenth < 80 && TankAt().z < kFenceZ + 1.0f; ++tenth) Run(0.1f);
    }

    static constexpr float kFenceZ = 7.0f;     // metres (make_demo_world.py)
    static constexpr float kHalfLength = 2.6f;  // the demo tank's hull, centre to front
    static constexpr float kHalfWidth = 1.5f;

    std::filesystem::path folder_;
    std::unique_ptr<CLevelWorld> world_;
    CEnvInstance* yard_ = nullptr;
    std::unique_ptr<dynlevel::DynamicsLevel> level_;
    CEnvInstance main_;
    CEnvInstance crateInstance_;
    std::vector<std::unique_ptr<CEnvInstance>> slots_;
    std::unique_ptr<CDynDataRecord> tankRecord_;
    std::unique_ptr<CDynDataRecord> crateRecord_;
    std::unique_ptr<CTankDynObject> tank_;
    std::unique_ptr<CSimpleDynObject> crate_;
};

// At 0.4 of full demands (faster, a tank rides over even a fixed fence): every board of the
// fence across the deck is told the tank's capped blow of 100 by the tank's own instance and
// breaks (it leaves the world's collisions), and the tank drives on over the deck; without their
// handlers the same boards are fixed world geometry and hold it at the fence.
TEST_F(DemoYardTankTest, TheTankBreaksThroughTheFenceOnTheDeckAndDrivesOn) {
    for (const bool breakable : {true, false}) {
        SCOPED_TRACE(breakable ? "breakable fence" : "fixed fence");
        if (!breakable) {
            // A fresh level: the first run broke the boards.
            TearDown();
            SetUp();
        }
        DriveIntoTheFence(breakable, 0.4f);
        if (!breakable) {
            EXPECT_LT(TankAt().z, kFenceZ - 1.5f) << "held with its front at the fence, on the ramp";
            continue;
        }
        for (int k = 0; k < BoardBlows::kBoards; ++k) {
            SCOPED_TRACE(k);
            EXPECT_GE(BoardBlows::calls[k], 1) << "never told";
            EXPECT_FLOAT_EQ(BoardBlows::amounts[k], 100.0f);
            EXPECT_EQ(BoardBlows::strikers[k], &main_);
            EXPECT_NE(BoardBlows::boards[k]->flags & INSTF_DISABLED, 0u) << "still standing";
            ASSERT_NE(BoardBlows::boards[k]->damage, nullptr);
            EXPECT_LT(BoardBlows::boards[k]->damage->health, 0.0f);
        }
        EXPECT_GT(TankAt().z, kFenceZ + 1.0f) << "its centre a metre past the fence line";
        EXPECT_GT(TankAt().y, 1.2f) << "on the deck";
    }
}

// Half demands southwards through the apron's open south part: the crate standing turned across
// the tank's west front corner is shoved clear of the strip the tank sweeps, and the tank rolls
// on past where the crate stood, upright.
TEST_F(DemoYardTankTest, ACrateInItsWayIsPushedAside) {
    const FVEC3 crateAt{545.0f, 100.0f, -80.0f};
    crateRecord_ = demoyard::LoadDemoRecord("Crate", DYN_SIMPLE);
    ASSERT_NE(crateRecord_, nullptr);
    crateInstance_.SetPosition(crateAt, 0);
    yard_->AddChild(&crateInstance_);
    crate_ = std::make_unique<CSimpleDynObject>();
    crate_->SetUp(crateAt, FVEC3{0.0f, 45.0f, 0.0f}, &crateInstance_, *crateRecord_);
    level_->Manager().AddObject(crate_.get());
    PlaceTank(700, 240, 180);
    const plat::PhysVec3 tankStart = TankAt();
    const plat::PhysVec3 crateStart = plat::PhysBodyGetPosition(crate_->GetBody());
    ASSERT_LT(std::fabs(crateStart.x - tankStart.x), kHalfWidth + 0.2f) << "the crate stands in its way";
    tank_->SetTrackDemand(0.5f, 0.5f);
    Run(1.0f);
    tank_->SetTrackDemand(0.0f, 0.0f);
    Run(2.0f);
    const plat::PhysVec3 tank = TankAt();
    const plat::PhysVec3 crate = plat::PhysBodyGetPosition(crate_->GetBody());
    // The crate is 0.6 m across.
    EXPECT_GT(std::hypot(crate.x - crateStart.x, crate.z - crateStart.z), 0.5f) << "the crate moved";
    EXPECT_GT(std::fabs(crate.x - tank.x), kHalfWidth + 0.3f) << "and out of the tank's strip";
    EXPECT_LT(tank.z - kHalfLength, crateStart.z) << "the tank's front went on past where it stood";
    EXPECT_GT(TankUp(), 0.98f);
}

// A watch line before any world, naming an instance the level does not hold, or one without a
// damage handler (whose wrapping would change what a vehicle feels) is reported and the run fails.
TEST(OwdynYardTankRunTest, AWatchItCannotServeIsReported) {
    const std::string owdyn = plat::ProgramDirectory() + "/owdyn";
    const std::string data = plat::ProgramDirectory() + "/data";
    for (const std::string& file : {owdyn, data + "/Demo.env"}) {
        if (!std::filesystem::exists(file)) GTEST_SKIP() << file << " is not built";
    }
    const struct {
        const char* lines;
        const char* name;
    } cases[] = {
        {"watch VehicleFence_0\n", "VehicleFence_0"},
        {"world Demo Yard\nwatch NoSuchInstance\n", "NoSuchInstance"},
        {"world Demo Yard\nwatch VehicleApron\n", "VehicleApron"},
    };
    const std::filesystem::path scenario =
        std::filesystem::temp_directory_path() / ("owdyn_watch_" + std::to_string(getpid()) + ".scn");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        std::ofstream(scenario) << "run 100\n" << c.lines;
        int status = -1;
        const std::string out =
            ostest::RunCommand(owdyn + " run " + scenario.string() + " --data " + data + "/Dynamics 2>&1", status);
        EXPECT_NE(status, 0) << out;
        EXPECT_NE(out.find(std::string("no instance ") + c.name + " with a damage handler to watch"), std::string::npos)
            << out;
    }
    std::filesystem::remove(scenario);
}

// The scenario's own run: status 0, each board's handler told the blow and the board broken, the
// tank at the slope's foot at the end and the crate beside the apron.
TEST(OwdynYardTankRunTest, TheScenarioPrintsTheFenceBreakingAndTheCratePushedAside) {
    const std::string owdyn = plat::ProgramDirectory() + "/owdyn";
    const std::string data = plat::ProgramDirectory() + "/data";
    for (const std::string& file : {owdyn, data + "/Demo.env", data + "/Dynamics/DemoTank.dyn"}) {
        if (!std::filesystem::exists(file)) GTEST_SKIP() << file << " is not built";
    }
    const char* source = std::getenv("OSTWICK_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    int status = -1;
    const std::string out = ostest::RunCommand(owdyn + " run " + source + "/data/dynamics/scenarios/YardTank.scn --data " +
                                                   data + "/Dynamics 2>&1",
                                               status);
    EXPECT_EQ(status, 0) << out;
    for (int k = 0; k < 3; ++k) {
        const std::string told = "VehicleFence_" + std::to_string(k) + " told impact 100.0 by tank:";
        const size_t at = out.find(told);
        ASSERT_NE(at, std::string::npos) << told << "\n" << out;
        EXPECT_NE(out.find("broken", at), std::string::npos);
    }
    // The last state lines: "t= 9500 NAME pos X Y Z ...".
    const auto lastPosition = [&out](const std::string& name, float& x, float& z) {
        const size_t line = out.rfind("t= 9500 " + name);
        const size_t pos = line == std::string::npos ? line : out.find(" pos ", line);
        float y = 0.0f;
        return pos != std::string::npos && std::sscanf(out.c_str() + pos, " pos %f %f %f", &x, &y, &z) == 3;
    };
    float x = 0.0f, z = 0.0f;
    ASSERT_TRUE(lastPosition("tank", x, z)) << out;
    EXPECT_GT(z, 850.0f) << "down the slope beyond the fence";
    EXPECT_LT(z, 950.0f) << "short of the apron's north edge";
    ASSERT_TRUE(lastPosition("crate", x, z)) << out;
    EXPECT_LT(x, 700.0f - 150.0f - 30.0f) << "pushed west of the tank's strip (1.5 m each side; the crate 0.6 m)";
}

}  // namespace demoyardtanktest
