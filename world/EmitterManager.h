// The level's particle emitters: chimney smoke, dust, drips, fires and sparks placed in the
// ".env" emitter section, held in a fixed array that scripts and particles address by index.
// Spare emitters are taken at run time for fire and smoke; spawning builds on these records.
#pragma once

#include <cstdint>
#include <vector>

#include "Core/Vector.h"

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
    const EmitterName* GetNameList();
    int32_t GetCount() const { return static_cast<int32_t>(m_emitters.size()); }

    // The kind's own growth, for files before version 53: the growing flag (0x20000 of the
    // kind) and the growth rate. The particle kinds install it; until then kinds do not grow.
    using KindGrowthQuery = int (*)(int32_t kind, float* growthRate);
    static void SetKindGrowthQuery(KindGrowthQuery query);

private:
    std::vector<_EMITTER> m_emitters;
    std::vector<EmitterName> m_names;
};

// Made by the game-system initialiser; null before and after.
extern CEmitterManager* g_pEmitterManager;
