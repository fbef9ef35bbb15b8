// The world's one particle ring: a fixed number of slots carved from the global heap at each
// level load, handed out by kind, stepped once per frame. Nothing is allocated during play: a
// new particle takes the next unlocked slot, live or not.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Core/Vector.h"
#include "world/Particle.h"
#include "world/ParticleKind.h"

class ByteReader;
class ByteWriter;
class CClock;
class CEnvObject;
class CLights;
class CLinearBuffer;
class COrderTable;
class COrderTableHeap;
class CRenderCamera;
class CRenderDevice;
class CSpriteRender;
struct RenderEffect;
struct TimerRecord;

// What one viewport's draw pass of the ring works with: the viewport's camera and order table,
// the device, the world light set and the effect sprite sheet.
struct ParticleDrawView {
    const CRenderCamera* camera = nullptr;
    COrderTable* table = nullptr;
    COrderTableHeap* heap = nullptr;
    CRenderDevice* device = nullptr;
    CLights* lights = nullptr;
    CSpriteRender* sprites = nullptr;
    int nightVision = 0;
};

class CParticleManager {
public:
    static constexpr uint32_t kDefaultCapacity = 250;
    static constexpr uint32_t kAgeLimitMs = 15000;
    static constexpr uint32_t kNoStamp = 0xFFFFFFFFu;

    // The capacity is the byte budget divided by a particle's size; no slots until Allocate.
    CParticleManager(_PARTICLEKIND* kinds, size_t byteBudget, const CClock* clock);
    ~CParticleManager();
    CParticleManager(const CParticleManager&) = delete;
    CParticleManager& operator=(const CParticleManager&) = delete;

    // Takes the slots from the arena and frees them all; false when the arena lacks room.
    bool Allocate(CLinearBuffer* arena);
    // Drops the slots without releasing them: the arena is reset by the level's end.
    void ForgetParticles() { m_particles = nullptr; }
    void Reset();

    // A particle of the kind set up from its row, or null (no slots, every slot locked, a ring
    // found full in this game millisecond, or a kind with no row, which is reported).
    CParticle* AddParticle(const FVEC3& position, uint32_t kind, CEnvObject* model = nullptr);
    CParticle* AddFlash(const FVEC3& position, float size, uint32_t ms);
    void KillEmitterParticles(uint8_t emitterIndex);
    // The region effect: count particles of the kind at random points of the region, spread over
    // durationMs by timers of the timer pool (several staggered ones when the spacing is below a
    // frame). Nothing below 200 ms or for a count of 0; an unknown region or kind is refused with
    // a report.
    void SpawnInRegion(int32_t regionIndex, uint32_t durationMs, uint32_t count, uint32_t kind, bool protect,
                       uint32_t delayMs);
    // The timers' callback: one particle of the timer's kind in its region.
    static void RegionEffectCallback(TimerRecord* timer);
    int32_t IndexOf(const CParticle* particle) const;
    CParticle* Particle(uint32_t index) const
    {
        return m_particles != nullptr && index < m_capacity ? &m_particles[index] : nullptr;
    }

    void Update();
    // The draw pass of one viewport: sprites go into the order table (a dying particle only
    // while the game clock is stopped), model particles are drawn at once. Slots that reach the
    // drawing step are counted (GetConsideredCount).
    void Render(const ParticleDrawView& view);
    uint32_t GetConsideredCount() const { return m_consideredCount; }

    // The save block: one record of kRecordSize bytes per slot. Load resets the ring, restores
    // min(count, capacity) records and always moves the reader on by count records; a record
    // with a kind that has no row leaves its slot free, with a report.
    static constexpr size_t kRecordSize = 140;
    bool Save(ByteWriter& out) const { return Save(out, m_capacity); }
    // Exactly count records; slots beyond the ring's capacity are saved free.
    bool Save(ByteWriter& out, uint32_t count) const;
    void Load(ByteReader& in, uint32_t count);

    uint32_t GetLiveCount() const { return m_liveCount; }
    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetCursor() const { return m_cursor; }
    uint32_t GetVisitedCount() const { return m_visitedCount; }
    uint32_t GetRefusedCount() const { return m_refusedCount; }
    float GetSizeFactor() const { return m_sizeFactor; }
    void SetSizeFactor(float factor) { m_sizeFactor = factor; }
    const _PARTICLEKIND* GetKinds() const { return m_kinds; }
    uint32_t NowMs() const;
    float GetFrameTime() const { return m_frameTime; }

    // Used by CParticle::Free.
    void ParticleFreed()
    {
        if (m_liveCount > 0) --m_liveCount;
    }

private:
    void StepParticle(CParticle& p, float dt, uint32_t now);
    void RunKindBehaviour(CParticle& p, float dt, uint32_t now, uint32_t age);
    void SpawnFlameChild(const CParticle& parent, uint32_t now);
    void DrawSprite(CParticle& p, const ParticleDrawView& view) const;
    void DrawModel(CParticle& p, const ParticleDrawView& view);

    _PARTICLEKIND* m_kinds = nullptr;
    const CClock* m_clock = nullptr;
    CParticle* m_particles = nullptr;
    uint32_t m_ownsParticles = 1;
    uint32_t m_capacity = 0;
    uint32_t m_cursor = 0;
    uint32_t m_visitedCount = 0;
    uint32_t m_consideredCount = 0;
    float m_frameTime = 0.0f;
    uint32_t m_liveCount = 0;
    float m_sizeFactor = 1.0f;
    uint32_t m_fullStamp = kNoStamp;
    uint32_t m_refusedCount = 0;
    // The light set's first light, read once by the first lit model particle.
    int32_t m_sunSlot = -1;
};

// The draw override of a model particle at the time now: its own colour when set (additive for
// render mode 4), else a fade to clear over a timed life; false for none.
bool ParticleModelOverride(const CParticle& p, int32_t renderMode, uint32_t now, RenderEffect& out);

// The world's particle ring; null before start-up and after shut-down.
extern CParticleManager* g_pParticleManager;
