// The soldier's experience and skills, its stamina and breathing, the visible breath in cold
// weather and the healing pool that a medi kit fills.
#include <cmath>

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/RandomTables.h"
#include "media/anim/AnimInstance.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOManager.h"
#include "objects/Stats.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/Particle.h"
#include "world/ParticleManager.h"

namespace gruntexperience {

constexpr int32_t kLastRow = kExperienceLevelCount - 1;
constexpr int32_t kBreathParticle = 9;
constexpr int32_t kHeadJoint = 21;
constexpr uint32_t kPuffInterval = 200;
constexpr uint32_t kPuffDrawnWithin = 2000;
constexpr int32_t kColdTemperature = 4;
constexpr float kHealPerMillisecond = 0.015f;

// The index of one skill bit in SkillLevels, or -1 for anything that is not a single skill bit.
int SkillIndex(uint32_t skill)
{
    switch (skill) {
    case SKILL_LOCKPICK: return 0;
    case SKILL_PICKPOCKET: return 1;
    case SKILL_REPAIR: return 2;
    case SKILL_GERMANSPEAKING: return 3;
    default: return -1;
    }
}

bool RowGiven(int32_t row)
{
    for (int kind = 1; kind < kExperienceValues; ++kind)
        if (g_experienceTable[row][kind] != 0.0f) return true;
    return false;
}

// The breathing record's callback: the user word is the soldier's identifier.
void BreathPuffCallback(uint32_t user, float phase)
{
    if (g_pHLOManager == nullptr) return;
    if (CHLOGrunt* soldier = AsGrunt(g_pHLOManager->GetHLO(static_cast<int32_t>(user)))) soldier->BreathPuff(phase);
}

}  // namespace gruntexperience

float CHLOGrunt::ApplyExperienceModifier(int kind, float value) const
{
    using namespace gruntexperience;
    if (kind < 1 || kind > 16) return value;
    int32_t row = ExperienceLevel < 0 ? 0 : (ExperienceLevel > kLastRow ? kLastRow : ExperienceLevel);
    if (kind >= 4 && CurrentItem != nullptr && HasLockpickSkillFor(CurrentItem)) {
        const int32_t level = SkillLevels[0] < 4 ? SkillLevels[0] : 4;
        row += level + 1;
    }
    // A high level with the lock pick's bonus would pass the table's last row: it is the last.
    if (row > kLastRow) row = kLastRow;
    // A level the table gives no row for (no modifier file, or a level it leaves out) scales
    // nothing, rather than making every scaled value 0.
    if (!RowGiven(row)) return value;
    return value * g_experienceTable[row][kind];
}

void CHLOGrunt::AddExperience(int32_t points)
{
    if (points <= 0 || ExperienceLevel != kMaxExperienceLevel) PendingExperience += points;
}

void CHLOGrunt::SetExperienceLevel(int32_t level)
{
    ExperienceLevel = level < 0 ? 0 : (level > kMaxExperienceLevel ? kMaxExperienceLevel : level);
}

int CHLOGrunt::RaiseSkillLevel(uint32_t skill)
{
    const int index = gruntexperience::SkillIndex(skill);
    if (index < 0 || (Skills & skill) == 0 || SkillLevels[index] >= kMaxSkillLevel) return 0;
    ++SkillLevels[index];
    return 1;
}

int32_t CHLOGrunt::GetSkillLevel(uint32_t skill) const
{
    const int index = gruntexperience::SkillIndex(skill);
    return index >= 0 && (Skills & skill) != 0 ? SkillLevels[index] : 0;
}

void CHLOGrunt::AddSkillFlags(uint32_t bits, int raise)
{
    SkillsUsed |= bits;
    if (!raise) return;
    for (int i = 0; i < 4; ++i) {
        const uint32_t skill = 1u << i;
        if ((Skills & skill) != 0 && SkillLevels[i] < kMaxSkillLevel) {
            ++SkillLevels[i];
            return;
        }
    }
}

int CHLOGrunt::HasLockpickSkillFor(const CHLO* item) const
{
    return item != nullptr && item->Stat != nullptr && item->Stat->type == STAT_LOCKPICK && (Skills & SKILL_LOCKPICK) != 0
               ? 1
               : 0;
}

void CHLOGrunt::AddStamina(float amount)
{
    if (!IsLocallyControlled()) return;
    Stamina += amount;
    if (Stamina > MaxStamina * 0.5f) GruntFlags &= ~GRUNTF_OUTOFBREATH;
    if (Stamina > MaxStamina) Stamina = MaxStamina;
}

void CHLOGrunt::UseStamina(float amount)
{
    if (!IsLocallyControlled()) return;
    Stamina -= amount;
    if (Stamina < 0.0f) {
        Stamina = 0.0f;
        GruntFlags |= GRUNTF_OUTOFBREATH;
    }
}

void CHLOGrunt::UpdateBreathing()
{
    CAnimInstance* anim = GetAnimInstance();
    if (anim == nullptr) return;
    const float f = MaxStamina > 0.0f ? 1.0f - Stamina / MaxStamina : 0.0f;
    BreathAmplitude = f * 150.0f + BreathBase;
    BreathRate = f * 1.5f + 1.0f;
    anim->SetBreathing(BreathAmplitude, BreathRate, 10.0f);
    // The identifier is given after construction, so the callback's word follows it here.
    anim->SetBreathingCallback(&gruntexperience::BreathPuffCallback, static_cast<uint32_t>(ID));
}

void CHLOGrunt::BreathPuff(float phase)
{
    using namespace gruntexperience;
    const uint32_t now = GameMilliseconds();
    if (Life <= 0.0f || g_pEnvironment == nullptr || g_pEnvironment->GetTemperature() > kColdTemperature) return;
    if (!HasBeenDrawn() || now - GetLastDrawTime() > kPuffDrawnWithin) return;
    if (phase < 100.0f || phase >= 180.0f || now - BreathPuffTime <= kPuffInterval) return;
    BreathPuffTime = now;
    ++BreathPuffs;
    FVEC3 head;
    if (!GetJointPosition(kHeadJoint, &head)) return;
    // The joint's own axis is the head's facing: the soldier's view direction.
    FVEC3 view;
    GetViewDirection(&view);
    const float yaw = view.y * 3.14159265f / 180.0f;
    const FVEC3 axis{std::sin(yaw), 0.0f, std::cos(yaw)};
    if (g_pParticleManager == nullptr) return;
    CParticle* puff = g_pParticleManager->AddParticle(FVEC3{head.x + axis.x * 20.0f, head.y, head.z + axis.z * 20.0f},
                                                      kBreathParticle);
    if (puff == nullptr) return;
    puff->direction = axis;
    puff->SetSize(50.0f);
    puff->SetEndSize(50.0f);
    puff->SetLifetime(1000);
    puff->spareFloat = RandFloatRange(150.0f, 200.0f);
    puff->deceleration = 25.0f;
    puff->flags |= CParticle::FLAG_FADING | CParticle::FLAG_MOVING;
    puff->ComputeGrowthRate();
}

int CHLOGrunt::CanTakeMoreHealing() const
{
    if (GetLifeFraction() >= 1.0f) return 0;
    // Room is left while the pool does not yet fill the soldier up.
    return HealPool + Life < GetStatMaxLife() ? 1 : 0;
}

void CHLOGrunt::UpdateHealing()
{
    const uint32_t now = GameMilliseconds();
    if (HealPool > 0.0f && Life > 0.0f) {
        const float step = static_cast<float>(now - HealTime) * gruntexperience::kHealPerMillisecond;
        Heal(step);
        HealPool -= step;
        if (HealPool < 0.0f) HealPool = 0.0f;
    }
    HealTime = now;
}
