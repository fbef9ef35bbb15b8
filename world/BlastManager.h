// Blasts: explosions in the world. Each is a sphere that spreads from a point to its radius,
// damaging environment instances and units inside it, scorching burnable surfaces, breaking
// glass, throwing fire, smoke and debris, flashing a light, shaking cameras and sounding. The
// manager keeps them in a small ring taken from the global heap at level load; grenades, shells,
// destroyed instances and level scripts add them, and each unit asks once per frame whether a
// blast hurts it.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

class CClock;
class CEnvInstance;
class CHLO;
class CLinearBuffer;
class CParticle;

// ---- Option bits of a blast's flags ----
constexpr uint32_t BLASTF_LIVE = 0x1;
constexpr uint32_t BLASTF_DAMAGES = 0x2;       // damages instances, scorches; needed for units
constexpr uint32_t BLASTF_SHORTSMOKE = 0x4;    // short brown smoke (black with BLASTF_BLACK)
constexpr uint32_t BLASTF_FLASH = 0x8;         // light flash and fireballs while young
constexpr uint32_t BLASTF_BLACK = 0x10;
constexpr uint32_t BLASTF_STRONG = 0x20;       // instance factor 7 and scorch factor 3 throughout
constexpr uint32_t BLASTF_OWNERONLY = 0x40;    // only the owner's model in the instance pass
constexpr uint32_t BLASTF_LONG = 0x80;         // lifetime x 25, long grey smoke, no camera shake
constexpr uint32_t BLASTF_UNITS = 0x200;       // damages units
constexpr uint32_t BLASTF_GREYSMOKE = 0x400;   // short light grey smoke
constexpr uint32_t BLASTF_SOUND = 0x800;
constexpr uint32_t BLASTF_DEBRIS = 0x1000;     // a debris projectile each frame
constexpr uint32_t BLASTF_LARGE = 0x2000;      // particles at 1.75 x size, long smoke spread flat
constexpr uint32_t BLASTF_LATEPUFFS = 0x4000;  // smoke puffs in the last 899 ms
constexpr uint32_t BLASTF_CONE = 0x8000;       // units only inside the cone; particles thrown ahead

struct Blast {
    FVEC3 position;
    float yaw = 0.0f;        // degrees
    float coneAngle = 0.0f;  // degrees
    float radius = 0.0f;     // final radius
    float spread = 0.0f;     // current radius
    float damage = 0.0f;     // at the centre
    uint32_t endTime = 0;    // game ms
    CHLO* source = nullptr;  // the cause, handed to the units hit and to the noise
    CHLO* owner = nullptr;   // never damaged by the blast
    int32_t number = 0;
    uint32_t flags = 0;
    CEnvInstance* startObject = nullptr;  // where the blast's world queries start
    // The instances this blast has damaged: an instance keeps only the number of the last blast
    // that met it, which two blasts at once would overwrite in turn.
    static constexpr int kDamagedMemory = 16;
    CEnvInstance* damaged[kDamagedMemory] = {};
    int32_t damagedCount = 0;

    bool HasDamaged(const CEnvInstance* instance) const;
    void RememberDamaged(CEnvInstance* instance);
};

// What the blasts did, counted since the manager's last Clear (the tools print the differences).
struct BlastCounters {
    uint32_t instancesDamaged = 0;
    uint32_t panesShattered = 0;
    uint32_t particlesMade = 0;
    uint32_t projectilesThrown = 0;
    uint32_t noisePosted = 0;
    uint32_t unitsHit = 0;
};

class CBlastManager {
public:
    // Plays a blast's sound: position and sound bank.
    using SoundCallback = void (*)(const FVEC3& position, void* soundBank);

    static constexpr uint32_t kDefaultCapacity = 20;
    static constexpr float kFlashSeconds = 1.5f;

    explicit CBlastManager(uint32_t capacity);
    CBlastManager(const CBlastManager&) = delete;
    CBlastManager& operator=(const CBlastManager&) = delete;

    // Takes the ring from the heap (the global heap when none is given) and clears it; 1 when
    // the ring exists.
    int Create(CLinearBuffer* heap = nullptr);
    // Drops the ring without giving it back: the heap is reset with the level.
    void Forget() { m_blasts = nullptr; }
    void Clear();
    void SetSoundCallback(SoundCallback callback);
    // The game clock (g_pGameClock when none is set).
    void SetClock(const CClock* clock) { m_clock = clock; }

    // The record index; -1 (reported) before the ring exists.
    int AddBlast(const FVEC3& position, CEnvInstance* startObject, float radius, float damage, CHLO* source,
                 int makeNoise, uint32_t flags, CHLO* owner, float yaw, float coneAngle, void* soundBank);
    // Applies every live blast that has not hit the unit yet; eye null: no cover test.
    void DamageUnit(CHLO* unit, const FVEC3* eye);
    void Update();

    uint32_t GetCapacity() const { return m_capacity; }
    const Blast* GetBlast(uint32_t index) const
    {
        return m_blasts != nullptr && index < m_capacity ? &m_blasts[index] : nullptr;
    }
    int32_t GetSerial() const { return m_serial; }
    float GetFlashTime() const { return m_flashTime; }
    const BlastCounters& Counters() const { return m_counters; }
    void CountPanesShattered(uint32_t count) { m_counters.panesShattered += count; }

private:
    uint32_t NowMs() const;
    void DamagePass(Blast& blast);
    void StepEffects(Blast& blast, uint32_t index, int passes, uint32_t now, uint32_t frameCounter);
    void Fireball(const Blast& blast);
    void Smoke(const Blast& blast, uint32_t index, uint32_t now, uint32_t frameCounter, bool latePuff);
    void ThrowDebris(const Blast& blast);
    void Flash(float dt);

    Blast* m_blasts = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_next = 0;
    int32_t m_serial = 0;
    SoundCallback m_soundCallback = nullptr;
    float m_flashTime = -1.0f;
    uint32_t m_flashBlast = 0;
    const CClock* m_clock = nullptr;
    BlastCounters m_counters;
};

// The one manager (made by the game system); null before.
extern CBlastManager* g_pBlastManager;

// Flame particles for a blast: radius^2 x 0.000314159 x factor x 0.1 of them, around and a tenth
// of the radius below the position.
void SpawnBlastDebris(const FVEC3& position, float radius, float factor);
