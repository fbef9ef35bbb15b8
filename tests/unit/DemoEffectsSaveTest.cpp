// The demo level started headless with its chimney smoking and its gun firing, and launches in
// flight: a save made through the game's save chain restores every particle, trail and projectile
// and saves back to the same bytes, and the effects' frames allocate nothing once running.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DemoLevelFiles.h"
#include "DemoLevelWindowTest.h"
#include "FileTestSupport.h"
#include "GameWindowTestSupport.h"
#include "OsTestSupport.h"

#include "Core/Clock.h"
#include "ai/Behaviour.h"
#include "Core/Input.h"
#include "Core/MemTrack.h"
#include "platform/os/Os.h"
#include "shell/Game.h"
#include "shell/InGameFrame.h"
#include "shell/LevelStart.h"
#include "shell/GameSystem.h"
#include "shell/Shell.h"
#include "shell/StageFlow.h"
#include "shell/StageSequencer.h"
#include "world/AATracerManager.h"
#include "world/EmitterManager.h"
#include "world/Environment.h"
#include "world/ParticleManager.h"
#include "world/ProjectileManager.h"
#include "world/TrailManager.h"

namespace demo_effects_save_test {


class DemoEffectsSaveTest : public demolevelfiles::DemoLevelWindowTest {
protected:
    void SetUp() override
    {
        DemoLevelWindowTest::SetUp();
        if (IsSkipped()) return;
        // The soldiers stay where the test puts them: their behaviours never want them.
        SetBehaviourFactory(&CreateInertBehaviour);
        StartDemoGame();
        ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
        ASSERT_NE(g_pProjectileManager, nullptr);
        ASSERT_NE(g_pParticleManager, nullptr);
        ASSERT_NE(g_pTrailManager, nullptr);
    }
    void TearDown() override
    {
        DemoLevelWindowTest::TearDown();
        SetBehaviourFactory(nullptr);
        levels_.reset();
    }
    static void RunSteppedFrames(int count, uint32_t stepMs) { demolevelfiles::RunSteppedFrames(count, stepMs); }
    // A slow arc with a trail and smoke over the yard, long-lived so that it is in flight when
    // the game is saved.
    static CProjectile* Launch(float x)
    {
        _PROJECTILEINFO info;
        info.Clear();
        info.start = FVEC3{x, 300.0f, 0.0f};
        info.kind = CProjectile::KIND_BALLISTIC;
        info.flags = CProjectile::FLAG_TRAIL | CProjectile::FLAG_SMOKE | CProjectile::FLAG_TIMED;
        info.speed = 300.0f;
        info.heading = 30.0f;
        info.elevation = 70.0f;
        info.trailRed = 1.0f;
        info.trailGreen = 0.5f;
        info.trailBlue = 0.25f;
        info.trailAlpha = 1.0f;
        CProjectile* p = g_pProjectileManager->Fire(info);
        if (p != nullptr) p->SetLifetime(60000);
        return p;
    }
    std::vector<uint8_t> Save() const
    {
        EXPECT_EQ(writeSaveFile(0, nullptr, g_pGame), 1);
        return std::vector<uint8_t>(g_pGame->saveBuffer, g_pGame->saveBuffer + g_pGame->saveBufferSize);
    }
};

TEST_F(DemoEffectsSaveTest, ASaveRestoresTheEffectsInFlightAndSavesBackTheSameBytes)
{
    RunSteppedFrames(40, 40);
    ASSERT_NE(Launch(-200.0f), nullptr);
    ASSERT_NE(Launch(200.0f), nullptr);
    RunSteppedFrames(10, 40);
    const uint32_t particles = g_pParticleManager->GetLiveCount();
    const uint32_t trails = g_pTrailManager->CountInUse();
    const uint32_t projectiles = g_pProjectileManager->GetActiveCount();
    EXPECT_GT(particles, 0u);
    EXPECT_GE(trails, 2u);
    EXPECT_GE(projectiles, 2u);
    std::vector<FVEC3> positions;
    for (uint32_t i = 0; i < g_pProjectileManager->GetCapacity(); ++i) {
        const CProjectile* p = g_pProjectileManager->Projectile(i);
        if (!p->IsFree()) positions.push_back(p->position);
    }

    const std::vector<uint8_t> first = Save();
    // owsave finds the four effect blocks where the chain put them.
    const std::string owsave = plat::ProgramDirectory() + "/owsave";
    if (std::filesystem::exists(owsave)) {
        const std::string path = root_ + "/effects.sav";
        {
            std::ofstream file(path, std::ios::binary);
            file.write(reinterpret_cast<const char*>(first.data()), static_cast<std::streamsize>(first.size()));
        }
        int code = -1;
        const std::string dump = filetest::RunCommand(owsave + " dump " + path + " --world 2>&1", code);
        EXPECT_EQ(code, 0) << dump;
        const size_t listed = dump.find("projectiles:\n");
        ASSERT_NE(listed, std::string::npos) << dump;
        size_t flying = 0;
        for (size_t at = dump.find("kind 102 state 99", listed); at != std::string::npos;
             at = dump.find("kind 102 state 99", at + 1))
            ++flying;
        EXPECT_EQ(flying, 2u) << dump;
        EXPECT_NE(dump.find("(PT_ALPHA_SMOKE)"), std::string::npos) << dump;
        EXPECT_NE(dump.find("emitter 0 countdown"), std::string::npos) << dump;
    }
    // The world moves on, then the save is restored over it.
    RunSteppedFrames(5, 40);
    ASSERT_EQ(readSaveFile(nullptr, g_pGame), 1);
    restoreLevelState(g_pGame);
    EXPECT_EQ(g_pParticleManager->GetLiveCount(), particles);
    EXPECT_EQ(g_pTrailManager->CountInUse(), trails);
    EXPECT_EQ(g_pProjectileManager->GetActiveCount(), projectiles);
    std::vector<FVEC3> restored;
    for (uint32_t i = 0; i < g_pProjectileManager->GetCapacity(); ++i) {
        const CProjectile* p = g_pProjectileManager->Projectile(i);
        if (!p->IsFree()) restored.push_back(p->position);
    }
    ASSERT_EQ(restored.size(), positions.size());
    for (size_t i = 0; i < positions.size(); ++i) EXPECT_EQ(std::memcmp(&restored[i], &positions[i], sizeof(FVEC3)), 0);
    for (uint32_t i = 0; i < g_pProjectileManager->GetCapacity(); ++i) {
        const CProjectile* p = g_pProjectileManager->Projectile(i);
        if (!p->IsFree() && (p->flags & CProjectile::FLAG_TRAIL) != 0) {
            EXPECT_NE(p->trail, nullptr) << i;
        }
    }

    const std::vector<uint8_t> second = Save();
    ASSERT_EQ(first.size(), second.size());
    // The header keeps the clocks and the count of saves made; the chain after it repeats.
    size_t differ = kSaveChainOffset;
    while (differ < first.size() && first[differ] == second[differ]) ++differ;
    EXPECT_EQ(differ, first.size()) << "the saves first differ at byte " << differ;
}

TEST_F(DemoEffectsSaveTest, TheEffectsFramesAllocateNothingOnceRunning)
{
    // The effects' own steps, in the game's order, with launches now and then.
    const auto frame = [](int i) {
        g_pGameClock->AdvanceMs(40);
        if (i % 50 == 0) Launch(static_cast<float>(i % 400) - 200.0f);
        g_pProjectileManager->Update();
        g_pTrailManager->Update();
        g_pProjectileManager->CallUpdateHooks();
        if (g_pAATracerManager != nullptr) g_pAATracerManager->Update();
        UpdateLevelEmitters();
        g_pParticleManager->Update();
    };
    frame(0);
    const uint32_t before = MemAllocationCounter();
    for (int i = 1; i < 1000; ++i) frame(i);
    EXPECT_EQ(MemAllocationCounter(), before);
    EXPECT_GT(g_pParticleManager->GetLiveCount() + g_pProjectileManager->GetActiveCount(), 0u);
    // The counter does count this program's allocations.
    MEM_OWNER("DemoEffectsSaveTest", "probe");
    auto* probe = new int(3);
    EXPECT_GT(MemAllocationCounter(), before);
    MEM_OWNER("DemoEffectsSaveTest", "probe");
    delete probe;
}

}  // namespace demo_effects_save_test
