/*
 * Runs the damage and destruction of a building, from the first hit to the swap of its model. Hits
 * and weapon damage pass through TakeHit, which takes off the armour, into ApplyDamage, which
 * lowers Life and drives the stages. When Life runs out a flag and Timer start the falling stage,
 * and SliceUpdate later calls TakeHit with no damage to finish it. The destroyed model is created
 * with the building and kept hidden, so the final step only exchanges two instances. A restored
 * building with no life left takes that final form directly.
 */
#include "objects/Building.h"

#include <cstdio>

#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "Core/RandomTables.h"
#include "media/sound/Sound.h"
#include "objects/HLODef.h"
#include "objects/HLOFactory.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOManager.h"
#include "objects/Stats.h"
#include "player/LevelEvents.h"
#include "render/DecalManager.h"
#include "shell/Kelm.h"
#include "world/BlastManager.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/Particle.h"
#include "world/ParticleKind.h"
#include "world/ParticleManager.h"

int32_t g_buildingCount = 0;

namespace hlobuilding {

constexpr int kHitSound = 8;
constexpr float kHitSoundRange = 750.0f;
constexpr int kHitSoundPriority = 7;
// The smoke of a building that breaks into its destroyed model: puffs of a random size between
// these fractions of the building's reach, living 1.7 to 2.4 seconds.
constexpr int kSmokePuffs = 12;
constexpr float kSmokeSizeLow = 0.1f;
constexpr float kSmokeSizeHigh = 0.7f;
constexpr int kSmokeLifeLow = 1700;
constexpr int kSmokeLifeHigh = 2400;

// The signed difference keeps the test right when the millisecond counter wraps: with time
// 0xFFFFFFF0 and now 0x10 the difference is 32, so the time has come, although now is the smaller
// number. It holds while the two lie less than 2^31 ms apart.
bool TimeHasCome(uint32_t now, uint32_t time) { return static_cast<int32_t>(now - time) >= 0; }

}  // namespace hlobuilding

CHLOBuilding::CHLOBuilding(const _HLODEF& def, const StatHead* stat) : CHLO(def, stat)
{
    // Without an instance there is nothing to damage or swap, so Life stays 0 and the building is
    // not counted.
    if (Instance == nullptr) return;
    const StructureStat* structure = GetStructureStat();
    Life = structure != nullptr && structure->objectStat != nullptr ? static_cast<float>(structure->objectStat->life)
                                                                    : 0.0f;
    const char* ruin = stat != nullptr ? stat->altModelName : "";
    if (ruin[0] != '\0' && g_pEnvironment != nullptr) {
        FVEC3 rotation;
        GetRotation(&rotation);
        // The destroyed model waits hidden at twice the world's maximum corner, out of the level,
        // until SwapToDestroyed gives it the building's position.
        const FVEC3 outside = Vec3Scale(g_pEnvironment->GetWorldMax(), 2.0f);
        DestroyedInstance = CreateOwnInstance(ruin, stat->altModel, -1, &Instance->scale, outside, rotation);
        if (DestroyedInstance != nullptr) {
            DestroyedInstance->CopyActiveLights(*Instance);
            DestroyedInstance->SetVisible(0, 1);
            // Both instances name this building as owner, so whatever finds the destroyed model in
            // the world still reaches the same object.
            DestroyedInstance->owner = this;
            DestroyedInstance->flags |= INSTF_RUNTIME;
        }
    }
    Instance->flags |= INSTF_RUNTIME;
    ++g_buildingCount;
}

const StructureStat* CHLOBuilding::GetStructureStat() const
{
    // The type tag is checked before the cast, so a stat of another kind gives null and callers
    // must allow for that.
    return Stat != nullptr && Stat->type == STAT_BUILDING ? static_cast<const StructureStat*>(Stat) : nullptr;
}

bool CHLOBuilding::FallingStageRuns() const { return (Flags & HLOF_FALLING) != 0; }

void CHLOBuilding::Hit(const FVEC3* /*direction*/, float amount, CHLO* /*attacker*/) { TakeHit(amount); }

// Filters a hit before ApplyDamage. During the falling stage hits are dropped until Timer is
// reached, and after it a building with no life ignores them. The attacker is not passed on from
// here.
void CHLOBuilding::TakeHit(float amount)
{
    const uint32_t now = GameMilliseconds();
    if (FallingStageRuns()) {
        if (!hlobuilding::TimeHasCome(now, Timer)) return;
    } else if (Life == 0.0f) {
        return;
    }
    if (const StructureStat* structure = GetStructureStat(); structure != nullptr && structure->objectStat != nullptr) {
        // The object stat's third column is the structure's armour.
        amount -= static_cast<float>(structure->objectStat->column3);
        // With an armour of 20 a hit of 50 does 30 and a hit of 10 does 0. The clamp keeps a weak
        // hit from adding life, and also keeps SliceUpdate's hit of 0 from turning negative.
        if (amount < 0.0f) amount = 0.0f;
    }
    ApplyDamage(nullptr, amount, 0);
}

void CHLOBuilding::HitByWeapon(uint16_t damage)
{
    if (g_pSoundManager != nullptr && SoundBank != nullptr) {
        FVEC3 position;
        GetPosition(&position);
        g_pSoundManager->PlaySound3D(SoundBank, hlobuilding::kHitSound, &position, hlobuilding::kHitSoundRange, 0,
                                     hlobuilding::kHitSoundPriority);
    }
    TakeHit(static_cast<float>(damage));
}

// Called twice in a normal destruction. The first call that empties Life starts the falling stage
// and returns; a call after Timer has run out ends it with the smoke and swap, or switches the
// building off when it has no destroyed model. With force set, both the waiting and the effects
// are skipped.
void CHLOBuilding::ApplyDamage(CHLO* attacker, float amount, int force)
{
    if ((Flags2 & HLOF2_DAMAGEABLE) == 0) return;
    const uint32_t now = GameMilliseconds();
    const bool falling = FallingStageRuns();
    if (force == 0) {
        if (falling) {
            if (!hlobuilding::TimeHasCome(now, Timer)) return;
        } else if (Life <= 0.0f) {
            return;
        }
    }
    // In the second step Life is already 0, so this block is passed over and the amount no longer
    // matters.
    if (Life > 0.0f) {
        Life -= amount;
        TellLevel(EvBuildingDamaged::code, {ID, IdOf(attacker)});
        if (Life > 0.0f) return;
    }
    Life = 0.0f;
    if (force == 0 && !falling) {
        Flags |= HLOF_FALLING;
        // A building with 100 life hit for 120 at time 5000 has Life 0 and Timer 6000; calls
        // before 6000 are turned away by the test above.
        Timer = now + kFallMs;
        const StructureStat* structure = GetStructureStat();
        if (attacker != nullptr && attacker->Type == HLOT_SOLDIER && attacker->IsPlayerSide() && structure != nullptr)
            CHLOGrunt::AddExperience(attacker, structure->column5);
        TellLevel(EvBuildingDestroyed::code, {ID, IdOf(attacker)});
        return;
    }
    if (force == 0) {
        // The flag goes first, so that later hits find a building with no life and no falling
        // stage and are ignored. The decals and the smoke use the model still standing, so both
        // must be handled before the swap replaces Instance.
        Flags &= ~HLOF_FALLING;
        if (g_pDecalManager != nullptr && Instance != nullptr) g_pDecalManager->HideDecalsOf(Instance);
        if (DestroyedInstance != nullptr) {
            StartSmoke();
        } else {
            Activate(0);
        }
    }
    if (force != 0 || DestroyedInstance != nullptr) SwapToDestroyed();
    if (g_pHLOManager != nullptr) g_pHLOManager->MarkAllShapesChanged();
    if (force == 0) TellLevel(EvBuildingDestroyed::code, {ID, IdOf(attacker)});
}

// Exchanges the two instance pointers, so the old model stays reachable through DestroyedInstance,
// hidden and disabled. The flag makes it a one-time step; a second exchange would bring the intact
// model back.
void CHLOBuilding::SwapToDestroyed()
{
    if (m_swapped || DestroyedInstance == nullptr || Instance == nullptr) return;
    m_swapped = true;
    FVEC3 position, rotation;
    // Read before Instance changes, since the destroyed model still stands outside the level.
    GetPosition(&position);
    GetRotation(&rotation);
    CEnvInstance* old = Instance;
    old->Detach();
    Instance = DestroyedInstance;
    DestroyedInstance = old;
    Instance->SetPosition(position, 1);
    // Goes through the building's own SetRotation, which must come after Instance points at the
    // new model.
    SetRotation(&rotation);
    if (ParentInstance != nullptr) ParentInstance->AddChild(Instance);
    Instance->Enable();
    Instance->SetVisible(1, 1);
    old->SetVisible(0, 1);
    old->Disable();
}

void CHLOBuilding::StartSmoke()
{
    if (g_pParticleManager == nullptr || Instance == nullptr) return;
    FVEC3 position;
    GetPosition(&position);
    const FVEC4& sphere = Instance->GetWorldSphere();
    // Puff sizes scale with the bounding sphere: a radius of 200 gives sizes from 20 to 140. A
    // sphere without a radius counts as 100, so the puffs never get size 0.
    const float reach = sphere.w > 0.0f ? sphere.w : 100.0f;
    for (int i = 0; i < hlobuilding::kSmokePuffs; ++i) {
        CParticle* puff = g_pParticleManager->AddParticle(position, PT_ALPHA_SMOKE);
        if (puff == nullptr) return;
        puff->SetSize(RandFloatRange(hlobuilding::kSmokeSizeLow, hlobuilding::kSmokeSizeHigh) * reach);
        puff->SetLifetime(static_cast<uint32_t>(RandIntRange(hlobuilding::kSmokeLifeLow, hlobuilding::kSmokeLifeHigh)));
    }
}

void CHLOBuilding::SliceUpdate()
{
    if (g_pBlastManager != nullptr) g_pBlastManager->DamageUnit(this, nullptr);
    // Nothing needs to hit a falling building to finish it: this hit of 0 reaches the second step
    // of ApplyDamage once Timer has run out.
    if (FallingStageRuns() && hlobuilding::TimeHasCome(GameMilliseconds(), Timer)) TakeHit(0.0f);
}

bool CHLOBuilding::SaveKind(const CHLO* hlo, ByteWriter& out)
{
    out.F32(static_cast<const CHLOBuilding*>(hlo)->Life);
    return out.Ok();
}

void CHLOBuilding::RestoreKind(CHLO* hlo, ByteReader& in)
{
    CHLOBuilding* building = static_cast<CHLOBuilding*>(hlo);
    const float life = in.F32();
    // Life is taken over only after a good read, so a short section leaves the constructor's
    // value.
    if (!in.Ok()) return;
    building->Life = life;
    // A building saved while it was falling also has Life 0, so it comes back already destroyed,
    // without the wait or the smoke.
    if (life <= 0.0f) building->ApplyDamage(nullptr, 1.0f, 1);
}

const HLOKindEntry& CHLOBuilding::KindEntry()
{
    // The list describes what SaveKind writes, so a value added there needs an entry here, a
    // larger count and a matching read in RestoreKind.
    static const HLOSaveField fields[] = {{"Life", 'f'}};
    static const HLOKindEntry entry{
        "CHLOBuilding", [](const _HLODEF& def, const StatHead* stat) -> CHLO* { return new CHLOBuilding(def, stat); },
        &CHLOBuilding::SaveKind, &CHLOBuilding::RestoreKind, nullptr, nullptr, fields, 1};
    return entry;
}
