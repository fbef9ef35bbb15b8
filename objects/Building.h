// A building (HLO type 3): takes damage from hits, weapons and blasts and breaks in two steps: the
// first starts a short falling stage (Flags 0x400, one second on Timer), the second swaps its model
// for the destroyed model its stat names (with smoke), or takes it out of the level without one.
#pragma once

#include <cstdint>

#include "objects/HLO.h"

class ByteReader;
class ByteWriter;
struct HLOKindEntry;
struct StructureStat;

// Buildings made since start-up.
extern int32_t g_buildingCount;

class CHLOBuilding : public CHLO {
public:
    static constexpr uint32_t kFallMs = 1000;
    static constexpr size_t kSaveSize = 4;

    CHLOBuilding(const _HLODEF& def, const StatHead* stat);

    void Hit(const FVEC3* direction, float amount, CHLO* attacker) override;
    void SliceUpdate() override;

    void TakeHit(float amount);
    // The hit sound (event 8 of the building's bank) and the weapon's damage.
    void HitByWeapon(uint16_t damage);
    // force: a destroyed building restored from a save takes its destroyed form at once.
    void ApplyDamage(CHLO* attacker, float amount, int force);

    const StructureStat* GetStructureStat() const;
    // True once the destroyed model has taken the building's place.
    bool ShowsDestroyedModel() const { return m_swapped; }
    static const HLOKindEntry& KindEntry();
    static bool SaveKind(const CHLO* hlo, ByteWriter& out);
    static void RestoreKind(CHLO* hlo, ByteReader& in);

    float Life = 0.0f;
    CEnvInstance* DestroyedInstance = nullptr;

private:
    bool FallingStageRuns() const;
    // The destroyed instance takes the building's place (once).
    void SwapToDestroyed();
    void StartSmoke();
    bool m_swapped = false;
};
