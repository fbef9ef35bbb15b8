// What a soldier shows besides his body, in the running demo level (stepped through the game's
// own frame): a guard holding the demo's lamp throws a projected spot light from his hand every
// frame, and a burning guard gives off flames (and now and then smoke) from his joints while his
// intensity lasts.
#include <gtest/gtest.h>

#include <cstdio>

#include "DemoObjectsSupport.h"
#include "objects/HLODef.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOManager.h"
#include "objects/Stats.h"
#include "objects/WeaponStats.h"
#include "platform/gfx/GfxDevice.h"
#include "render/Lights.h"
#include "render/RenderDevice.h"
#include "world/Environment.h"
#include "world/Particle.h"
#include "world/ParticleKind.h"
#include "world/ParticleManager.h"

namespace demosoldiereffectstest {

using demoobjects::DemoObjectsTest;

class DemoSoldierEffectsTest : public DemoObjectsTest {
protected:
    static CHLOGrunt* Guard() { return AsGrunt(Find("PatrolGuard")); }
    static CHLOInventory* Give(CHLOGrunt* soldier, const char* stat) {
        HLODefLease def;
        std::snprintf(def->ObjectName, sizeof def->ObjectName, "Weapon");
        std::snprintf(def->StatName, sizeof def->StatName, "%s", stat);
        def->StatType = STAT_WEAPON;
        soldier->GetPosition(&def->Position);
        def->Flags = HLOF_ACTIVE;
        CHLO* made = g_pHLOManager->CreateHLO(*def);
        if (made != nullptr && made->ID == -1) made->ID = g_pHLOManager->GetNextFreeID();
        CHLOInventory* const item = AsInventory(made);
        return item != nullptr ? soldier->AddItem(item, soldier, 1) : nullptr;
    }
    // The frame gives its dynamic lights back once drawn, so the lamp is looked for on the
    // device: the spot lights the frame sent there with the lamp's range. Wiped before each
    // frame, so that only that frame's lights count.
    static int LampLights(FVEC3* at) {
        plat::GfxDevice* const device = g_pRenderDevice->GetGfxDevice();
        const CLights* const lights = g_pEnvironment->GetLights();
        int count = 0;
        for (int slot = 0; slot < lights->GetCapacity(); ++slot) {
            plat::Light light;
            if (device->GetLight(static_cast<uint32_t>(slot + lights->GetBaseIndex()), light) != plat::GFX_OK) continue;
            if (light.type != plat::LIGHT_SPOT || light.range != 1000.0f) continue;
            if (at != nullptr) *at = FVEC3{light.position.x, light.position.y, light.position.z};
            ++count;
        }
        return count;
    }
    static void WipeDeviceLights() {
        plat::GfxDevice* const device = g_pRenderDevice->GetGfxDevice();
        const CLights* const lights = g_pEnvironment->GetLights();
        for (int slot = 0; slot < lights->GetCapacity(); ++slot)
            device->SetLight(static_cast<uint32_t>(slot + lights->GetBaseIndex()), plat::Light{});
    }
    static void Frame() {
        WipeDeviceLights();
        Frames(1);
    }
    static int LiveOfKind(uint32_t kind) {
        int count = 0;
        for (uint32_t i = 0; i < g_pParticleManager->GetCapacity(); ++i) {
            const CParticle* p = g_pParticleManager->Particle(i);
            if (p != nullptr && p->IsLive() && p->kind == kind) ++count;
        }
        return count;
    }
};

TEST_F(DemoSoldierEffectsTest, AGuardsLampThrowsAProjectedSpotFromHisHand) {
    CHLOGrunt* const guard = Guard();
    ASSERT_NE(guard, nullptr);
    CLights* const lights = g_pEnvironment->GetLights();
    Frames(2);
    Frame();
    EXPECT_EQ(LampLights(nullptr), 0) << "no lamp, no light";
    const int used = lights->GetUsedCount();
    CHLOInventory* const lamp = Give(guard, "Lamp");
    ASSERT_NE(lamp, nullptr);
    ASSERT_NE(lamp->GetWeaponStat()->searchlight, 0);
    guard->SelectItem(lamp, 0);
    ASSERT_EQ(guard->CurrentItem, lamp);
    for (int i = 0; i < 20; ++i) {
        Frame();
        ASSERT_EQ(LampLights(nullptr), 1) << "the lamp shines in every frame, frame " << i;
    }
    EXPECT_EQ(lights->GetUsedCount(), used) << "each frame's light is given back: the slots do not run out";
    FVEC3 at;
    ASSERT_EQ(LampLights(&at), 1);
    FVEC3 body;
    guard->GetPosition(&body);
    EXPECT_LT(Vec3Length(Vec3Sub(at, body)), 250.0f) << "at the guard's hand";
    EXPECT_GT(at.y, body.y) << "above his feet";
    // Put away, no light from the next frame on.
    guard->SelectItem(nullptr, 0);
    Frame();
    EXPECT_EQ(LampLights(nullptr), 0);
}

TEST_F(DemoSoldierEffectsTest, ABurningGuardGivesOffFlamesWhileHisIntensityLasts) {
    CHLOGrunt* const guard = Guard();
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(g_pParticleManager, nullptr);
    Frames(2);
    const int before = LiveOfKind(PT_SCALEABLE_FLAME);
    // The level scripts set the intensity at once (no time).
    guard->SetBurnIntensity(1.0f, 0.0f);
    int smoke = 0;
    for (int i = 0; i < 50; ++i) {
        Frames(1);
        smoke = std::max(smoke, LiveOfKind(PT_ALPHA_SMOKE));
    }
    EXPECT_GE(LiveOfKind(PT_SCALEABLE_FLAME), before + 3) << "a flame every 20 ms of intensity 1, each up to 300 ms";
    EXPECT_GT(smoke, 0) << "one in ten with smoke";
    guard->SetBurnIntensity(0.0f, 0.0f);
    Frames(30);
    EXPECT_EQ(LiveOfKind(PT_SCALEABLE_FLAME), before) << "the flames die out with the fire";
}

}  // namespace demosoldiereffectstest
