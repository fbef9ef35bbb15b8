// How the animals of the demo level die: a killed critter bursts into its pieces (feathers for a
// chicken) and is switched off; a guard dog whose life falls below minus its maximum is blown
// apart and switched off, while one merely killed stays where it fell.
#include <gtest/gtest.h>

#include "DemoObjectsSupport.h"
#include "objects/HLOAnimal.h"
#include "objects/HLOCritter.h"
#include "objects/HLOManager.h"
#include "world/ParticleManager.h"
#include "world/ProjectileManager.h"

namespace animaldeathtest {

using demoobjects::DemoObjectsTest;

class AnimalDeathTest : public DemoObjectsTest {};

TEST_F(AnimalDeathTest, AKilledCritterBurstsAndAnOverkilledDogIsBlownApart)
{
    RunTheLevelsFirstFrame();
    ASSERT_NE(g_pParticleManager, nullptr);
    ASSERT_NE(g_pProjectileManager, nullptr);

    // A chicken of the yard's run, hit: feathers fly, and it is gone.
    CHLOCritter* chicken = nullptr;
    g_pHLOManager->ForEachOfType(HLOT_CRITTER_CHICKEN, [&chicken](CHLO* hlo) {
        auto* critter = static_cast<CHLOCritter*>(hlo);
        if (chicken == nullptr && critter->Alive != 0) chicken = critter;
        return 0;
    });
    ASSERT_NE(chicken, nullptr) << "the demo's set-up puts chickens in the yard";
    const uint32_t particles = g_pParticleManager->GetLiveCount();
    chicken->Hit(nullptr, 10.0f, nullptr);
    EXPECT_EQ(chicken->Alive, 0);
    EXPECT_EQ(chicken->Flags & HLOF_ACTIVE, 0u);
    const uint32_t burst = g_pParticleManager->GetLiveCount();
    EXPECT_GE(burst, particles + 8) << "two feathers for each of four pieces";
    chicken->Hit(nullptr, 10.0f, nullptr);
    EXPECT_EQ(g_pParticleManager->GetLiveCount(), burst) << "a dead critter bursts once";

    // The dog: killed outright it stays (its dying states play); far beyond its life it is blown
    // apart into nine pieces on projectiles and switched off.
    auto* dog = dynamic_cast<CHLOAnimal*>(Find("GuardDog"));
    ASSERT_NE(dog, nullptr);
    dog->Destructible = 1;
    dog->Flags2 |= HLOF2_DAMAGEABLE;
    const float most = dog->GetStatMaxLife();
    ASSERT_GT(most, 0.0f);
    dog->TakeDamage(dog->Life, nullptr, 1);
    EXPECT_EQ(dog->Life, 0.0f);
    EXPECT_NE(dog->Flags & HLOF_ACTIVE, 0u) << "a dog merely killed is not blown apart";

    dog->Reset();
    dog->Activate(1);
    dog->Destructible = 1;
    dog->Flags2 |= HLOF2_DAMAGEABLE;
    ASSERT_GT(dog->Life, 0.0f);
    const uint32_t flying = g_pProjectileManager->GetActiveCount();
    dog->TakeDamage(dog->Life + most + 1.0f, nullptr, 1);
    EXPECT_EQ(dog->Flags & HLOF_ACTIVE, 0u) << "blown apart, the dog is switched off";
    EXPECT_EQ(g_pProjectileManager->GetActiveCount(), flying + 9) << "nine pieces fly";
}

}  // namespace animaldeathtest
