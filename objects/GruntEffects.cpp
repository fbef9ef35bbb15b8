// What a soldier shows of himself besides his body each frame: the light of a lamp he holds
// (a spot light on the lamp's connector, made again every frame, since dynamic lights last one
// frame) and the flames and smoke of a soldier who burns.
#include "Core/Clock.h"
#include "Core/Hash.h"
#include "Core/RandomTables.h"
#include "media/anim/AnimInstance.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/WeaponStats.h"
#include "render/Lights.h"
#include "render/RenderDevice.h"
#include "render/TextureManager.h"
#include "shell/Kelm.h"
#include "world/Environment.h"
#include "world/Particle.h"
#include "world/ParticleManager.h"

namespace grunteffects {

constexpr int kLampLightList = 2;
constexpr FVEC3 kLampOffset{1.0f, 46.0f, -3.5f};
constexpr FVEC3 kLampDirection{-90.0f, 0.0f, 0.0f};
constexpr float kLampInner = 5.0f;
constexpr float kLampOuter = 10.0f;
constexpr float kLampRange = 1000.0f;
constexpr float kLampScale = 1.8f;
constexpr float kFlameSpacing = 0.02f;
constexpr int32_t kFlameJoints = 22;
constexpr int kSmokeChance = 10;

CLights* Lights() {
    CLights* lights = g_pEnvironment != nullptr ? g_pEnvironment->GetLights() : nullptr;
    if (lights == nullptr && g_pRenderDevice != nullptr) lights = g_pRenderDevice->GetLights();
    return lights;
}

}  // namespace grunteffects

void CHLOGrunt::ShowLamp()
{
    using namespace grunteffects;
    const CHLOInventory* const item = CurrentItem;
    const WeaponStat* const weapon = AsWeapon(item) != nullptr ? item->GetWeaponStat() : nullptr;
    if (weapon == nullptr || weapon->searchlight == 0) return;
    CAnimInstance* const anim = GetAnimInstance();
    if (anim == nullptr) return;
    const int connector = anim->FindConnector(weapon->holdNodeHash);
    const _MATRIX* const matrix = connector >= 0 ? anim->CalcConnectorMatrix(connector) : nullptr;
    CLights* const lights = Lights();
    if (matrix == nullptr || lights == nullptr) return;
    const int slot = lights->AddDynamicLight(kLampLightList, plat::LIGHT_SPOT);
    if (slot == CLights::kNone) return;
    // The light follows the connector: its position and direction are the connector's.
    if (LightRecord* record = lights->GetLight(slot)) {
        record->matrix = matrix;
        record->flags |= LIGHT_ATTACHED;
    }
    lights->SetPosition(slot, kLampOffset);
    lights->SetDirection(slot, kLampDirection);
    lights->SetSpotAngles(slot, kLampInner, kLampOuter);
    lights->SetRangeAttenuation(slot, kLampRange, 0.0f, 0.0f);
    lights->SetColours(slot, CColour(0.0f, 0.0f, 0.0f, 1.0f), CColour(1.0f, 1.0f, 1.0f, 1.0f), 0.0f);
    CTexturePage* const beam = g_pWorldTextureManager != nullptr ? g_pWorldTextureManager->FindTexture("SearchlightProjected") : nullptr;
    lights->SetProjectedTexture(slot, beam);
    lights->SetScale(slot, kLampScale);
    lights->SwitchOn(slot);
}

void CHLOGrunt::SpawnBurnFlames()
{
    using namespace grunteffects;
    // No intensity, no flames (and no spacing of 0 to count by).
    if (BurnIntensity <= 0.0f || g_pParticleManager == nullptr) return;
    // Only a body drawn at its full detail burns visibly.
    if (Instance == nullptr || (Instance->stateFlags & INSTS_SHOWINGLOD) != 0) return;
    FlameTimer -= GameFrameTime() * BurnIntensity;
    const float spacing = kFlameSpacing * BurnIntensity;
    while (FlameTimer < 0.0f) {
        FlameTimer += spacing;
        FVEC3 at;
        if (!GetJointPosition(RandIntBelow(kFlameJoints), &at)) GetPosition(&at);
        if (CParticle* flame = g_pParticleManager->AddParticle(at, PT_SCALEABLE_FLAME)) {
            flame->SetSize(RandFloatRange(40.0f, 100.0f) * BurnIntensity);
            const int lifetime = RandIntRange(static_cast<int>(100.0f * BurnIntensity), static_cast<int>(300.0f * BurnIntensity));
            if (lifetime > 0) flame->SetLifetime(static_cast<uint32_t>(lifetime));
        }
        if (RandIntBelow(kSmokeChance) == 0) g_pParticleManager->AddParticle(at, PT_ALPHA_SMOKE);
    }
}
