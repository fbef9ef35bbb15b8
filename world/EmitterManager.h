// The level's particle emitters: chimney smoke, dust, drips, fires and sparks placed in the
// ".env" emitter section, held in a fixed array that scripts and particles address by index.
// Spare emitters are taken at run time for fire and smoke; spawning builds on these records.
#pragma once

#include <cstdint>
#include <vector>

#include "Core/Vector.h"

class ByteReader;
class ByteWriter;
class CEnvInstance;
struct _REGION;

constexpr uint32_t EMITF_ACTIVE = 0x1;
constexpr uint32_t EMITF_TIMED = 0x2;
constexpr uint32_t EMITF_RESERVED = 0x4;
constexpr uint32_t EMITF_COLOURED = 0x8;
constexpr uint32_t EMITF_GROWING = 0x10;
constexpr uint32_t EMITF_GROWTHFROMSIZES = 0x20;
constexpr uint32_t EMITF_JITTER = 0x40;
constexpr uint32_t EMITF_INITIALLYACTIVE = 0x80;
constexpr uint32_t EMITF_FROMFILE = 0x100;
constexpr uint32_t EMITF_WORLDVELOCITY = 0x200;
constexpr uint32_t EMITF_ALTBLEND = 0x400;
constexpr uint32_t EMITF_ALWAYS = 0x800;
// Emitters whose kind names no particle kind never spawn.
constexpr uint32_t EMITF_BADKIND = 0x80000000u;

constexpr int kEmitterNameSize = 128;
constexpr int32_t kEmitterKinds = 27;  // particle kinds 0..26

struct _EMITTER {
    float countdown = 0.0f;
    float startDelay = 0.0f;
    FVEC3 position;
    int32_t kind = 0;
    float intervalFrom = 0.0f, intervalTo = 0.0f;
    FVEC3 velocityFrom, velocityTo;
    float size = 0.0f;
    float endSizeTo = 0.0f, endSizeFrom = 0.0f;
    float lifetimeFrom = 0.0f, lifetimeTo = 0.0f;
    float growthRate = 0.0f;
    float activeTimeLeft = 0.0f, activeTime = 0.0f;
    _REGION* region = nullptr;
    float red = 0.0f, green = 0.0f, blue = 0.0f, alpha = 0.0f;
    CEnvInstance* attached = nullptr;
    uint32_t flags = 0;
    char name[kEmitterNameSize] = {};
    uint32_t nameHash = 0;
    uint32_t unsetWords[2] = {0, 0};
    CEnvInstance* ground = nullptr;
};

struct EmitterName {
    uint32_t nameHash = 0;
    const char* name = nullptr;
};

namespace emittermanager {
// What a kind of emitter grows at (the tests install it); null: no kind grows.
extern int (*g_kindGrowth)(int32_t kind, float* growthRate);
}

class CEmitterManager {
public:
    static constexpr int32_t DEFAULT_COUNT = 40;

    explicit CEmitterManager(int32_t count = DEFAULT_COUNT);

    // Reads the emitter section; 1, or 0 without "<EMIT>" or its end word. Files before version
    // 38 have none. Reads nothing at or past end.
    int Read(const char** cursor, const char* end, int32_t version);
    void ClearAll();
    _EMITTER* GetEmitter(int32_t index);
    _EMITTER* FindEmitter(uint32_t nameHash);
    const EmitterName* GetNameList() {
        size_t n = 0;
        for (const _EMITTER& e : m_emitters) {
            if ((e.flags & (EMITF_ACTIVE | EMITF_RESERVED)) != 0) m_names[n++] = EmitterName{e.nameHash, e.name};
        }
        m_names[n] = EmitterName{};
        return m_names.data();
    }
    int32_t GetCount() const { return static_cast<int32_t>(m_emitters.size()); }

    // Every active or reserved emitter without an attached instance takes the instance found
    // under its position as the one whose drawing lets it run. Called once the level is read.
    void ResolveGroundInstances();
    // The first emitter neither active nor reserved, made active with nothing attached and a
    // countdown of 0; null when all are taken. The caller fills in the rest.
    _EMITTER* GetFreeEmitter();
    // The operations scripts and cut-scenes reach by index: each refuses an index outside the
    // array with a report and answers 0, else 1. Stop with killParticles kills the emitter's
    // live particles first; SetAlwaysRun lets it spawn while its instance is not drawn.
    int Start(int32_t index);
    int Stop(int32_t index, int killParticles);
    int SetAlwaysRun(int32_t index);

    // One frame of dt seconds: every active emitter that is seen spawns when its countdown runs out.
    void Update(float dt);

    // The save block: maxRecords records of kSaveRecordSize bytes, the emitters from the file
    // first in index order, the rest marked free (index 255). Returns the number of emitters saved.
    static constexpr size_t kSaveRecordSize = 16;
    static constexpr uint8_t kNoRecord = 255;
    uint32_t Save(ByteWriter& out, uint32_t maxRecords) const;
    // Applies records until the first free one; a record naming no emitter is skipped with a
    // report. The reader is left after the last record read: the chain moves on by itself.
    uint32_t Load(ByteReader& in, uint32_t maxRecords);
    // Every emitter's active flag from its initially-active flag (before Load).
    void RestoreActive();

    // The kind's own growth, for files before version 53: the growing flag (0x20000 of the
    // kind) and the growth rate. The particle kinds install it; until then kinds do not grow.
    using KindGrowthQuery = int (*)(int32_t kind, float* growthRate);
    static void SetKindGrowthQuery(KindGrowthQuery query) { emittermanager::g_kindGrowth = query; }

private:
    void Spawn(_EMITTER& e, int32_t index);

    std::vector<_EMITTER> m_emitters;
    std::vector<EmitterName> m_names;
};

// Made by the game-system initialiser; null before and after.
extern CEmitterManager* g_pEmitterManager;

// The level start's and the frame renderer's calls: resolve the ground instances, and one update
// of the installed manager by the game clock's frame time. Nothing without a manager.
void StartLevelEmitters();
void UpdateLevelEmitters();
