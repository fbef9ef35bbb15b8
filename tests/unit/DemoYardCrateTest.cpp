// Twenty crates tumbling on the built demo level's yard (its ground, the apron's ramp and slope):
// the ground effect casts its ray only for crates drawn lately, and once the level's first frames
// are behind it a step allocates nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "Core/MemBuffers.h"
#include "Core/MemTrack.h"
#include "Core/RandomTables.h"
#include "dynamics/DynWorldQueries.h"
#include "dynamics/SimpleDynObject.h"
#include "render/SurfaceManager.h"
#include "render/SurfaceProp.h"
#include "tests/unit/DemoYardCrates.h"
#include "tests/unit/DemoYardSupport.h"
#include "tests/unit/DynamicsLevelSupport.h"
#include "tools/owenv/LevelWorld.h"
#include "world/ParticleKind.h"
#include "world/ParticleManager.h"

namespace demoyardcratetest {

class DemoYardCrateTest : public ::testing::Test {
protected:
    static constexpr int kCrates = 20;
    static constexpr uint32_t kDustKind = 9;

    void SetUp() override {
        if (!std::filesystem::exists(demoyard::DataFolder() + "/Demo.OCT"))
            GTEST_SKIP() << "the demo level is not built (target demo_level)";
        MEM_OWNER("DemoYardCrateTest", "SetUp");
        ASSERT_TRUE(demoyard::LoadDemoYard(world_, yard_));
        // Every surface throws dust and one chip of debris.
        savedSurfaces_ = GetSurfaceManager();
        for (int i = 0; i < 64; ++i) {
            _SURFACEPROP surface;
            surface.flags = 0x40;
            surface.debris.variantCount = 1;
            surface.debris.minCount = surface.debris.maxCount = 1;
            surface.debris.minSize = surface.debris.maxSize = 5.0f;
            surfaces_.Add(surface);
        }
        SetSurfaceManager(&surfaces_);
        level_ = std::make_unique<dynlevel::DynamicsLevel>();
        particles_ = std::make_unique<CParticleManager>(
            g_particleKinds, CParticleManager::kDefaultCapacity * sizeof(CParticle), &level_->Clock());
        arena_ = std::make_unique<CLinearBuffer>(CParticleManager::kDefaultCapacity * sizeof(CParticle) + 1024,
                                                 "DemoYardCrateTest particles");
        ASSERT_TRUE(particles_->Allocate(arena_.get()));
        savedParticles_ = g_pParticleManager;
        g_pParticleManager = particles_.get();
        record_ = demoyard::LoadDemoRecord("Crate", DYN_SIMPLE);
        ASSERT_NE(record_, nullptr);
        record_->SetI(20, CSimpleDynObject::kEffectDust | CSimpleDynObject::kEffectDebris);
        CSimpleDynObject::CreateMaterial();
        SeedRandomTables(3);
        for (int i = 0; i < kCrates; ++i) {
            const FVEC3 at = yardcrates::CrateStart(i);
            instances_.push_back(std::make_unique<CEnvInstance>());
            instances_.back()->SetPosition(at, 0);
            yard_->AddChild(instances_.back().get());
            crates_.push_back(std::make_unique<CSimpleDynObject>());
            crates_.back()->SetUp(at, FVEC3{0.0f, static_cast<float>(i * 17 % 90), 0.0f}, instances_.back().get(),
                                  *record_);
            level_->Manager().AddObject(crates_.back().get());
        }
    }
    void TearDown() override {
        if (level_ != nullptr) {
            for (auto& crate : crates_) level_->Manager().RemoveObject(crate.get());
        }
        crates_.clear();
        for (auto& instance : instances_) instance->Detach();
        g_pParticleManager = savedParticles_;
        particles_.reset();
        level_.reset();
        SetSurfaceManager(savedSurfaces_);
        world_.reset();
    }

    // Frames of 20 ms, the world pass drawing the crates or not after each step; the crates are
    // thrown up again every second.
    void Run(int frames, bool drawn) {
        for (int i = 0; i < frames; ++i) {
            if (frame_++ % 50 == 0) yardcrates::ThrowUp(crates_);
            level_->Step(1);
            ++CEnvInstance::s_renderFrame;
            if (drawn) {
                for (auto& instance : instances_) instance->renderStamp = CEnvInstance::s_renderFrame;
            }
        }
    }
    int Particles(uint32_t kind) const {
        int count = 0;
        for (uint32_t i = 0; i < particles_->GetCapacity(); ++i) {
            const CParticle* p = particles_->Particle(i);
            count += p != nullptr && p->IsLive() && p->kind == kind ? 1 : 0;
        }
        return count;
    }

    std::unique_ptr<CLevelWorld> world_;
    CEnvInstance* yard_ = nullptr;
    CSurfaceManager surfaces_;
    CSurfaceManager* savedSurfaces_ = nullptr;
    std::unique_ptr<dynlevel::DynamicsLevel> level_;
    std::unique_ptr<CLinearBuffer> arena_;
    std::unique_ptr<CParticleManager> particles_;
    CParticleManager* savedParticles_ = nullptr;
    std::unique_ptr<CDynDataRecord> record_;
    std::vector<std::unique_ptr<CEnvInstance>> instances_;
    std::vector<std::unique_ptr<CSimpleDynObject>> crates_;
    int frame_ = 0;
};

TEST_F(DemoYardCrateTest, TheGroundEffectCastsItsRayOnlyForCratesDrawnLately) {
    Run(50, false);
    const uint32_t rays = DynRayCastCount();
    Run(100, false);
    EXPECT_GT(plat::PhysWorldGetStats(level_->Manager().GetWorld()).contactJoints, 0) << "the crates are on the ground";
    EXPECT_EQ(DynRayCastCount(), rays) << "nothing drawn: no ray";
    EXPECT_EQ(particles_->GetLiveCount(), 0u) << "and no dust or debris";
    // Drawn, the crates raise dust and knock out chips where they land, at the shared countdown's
    // pace: none in the first quarter of a second, then one puff every 0.1..0.5 s.
    Run(100, true);
    EXPECT_GT(DynRayCastCount(), rays);
    const int dust = Particles(kDustKind);
    EXPECT_GE(dust, 3);
    EXPECT_EQ(Particles(CSurfaceDebris::kChunkParticleKind), dust) << "one chip with every puff";
}

// The first frame makes the meshes of the level's static world, which sizes the physics kit's
// touched-triangle lists for the largest of them; from the first second on, steps of crates
// landing, tumbling and thrown up again (a crate first lies across its most triangles after the
// third throw) take no memory from the tracker.
TEST_F(DemoYardCrateTest, AStepAllocatesNothingOnceTheLevelIsUnderWay) {
    Run(50, false);
    const uint32_t before = MemAllocationCounter();
    Run(350, false);
    EXPECT_EQ(MemAllocationCounter(), before);
    // Drawn, the crates' ground effects cast their rays and raise dust and chips: nothing either.
    Run(10, true);
    const uint32_t drawn = MemAllocationCounter();
    Run(100, true);
    EXPECT_EQ(MemAllocationCounter(), drawn);
}

}  // namespace demoyardcratetest
