#include "world/EmitterManager.h"

#include "Core/DebugMessage.h"
#include "Core/Hash.h"
#include "Core/MemTrack.h"
#include "Core/TextScan.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/RegionManager.h"

#include <cstring>

CEmitterManager* g_pEmitterManager = nullptr;

namespace emittermanager {

constexpr size_t kTokenSize = 64;  // tokens of at most 63 characters
constexpr float kShortestInterval = 0.2f;
CEmitterManager::KindGrowthQuery s_kindGrowth = nullptr;

void Token(const char** cursor, const char* end, char (&token)[kTokenSize])
{
    token[0] = '\0';
    if (TextLeft(*cursor, end)) sscanf1(cursor, "%s", token);
}

}  // namespace emittermanager

CEmitterManager::CEmitterManager(int32_t count)
{
    MEM_OWNER("EmitterManager", "CEmitterManager::CEmitterManager");
    m_emitters.assign(static_cast<size_t>(count > 0 ? count : 0), _EMITTER{});
    m_names.assign(m_emitters.size() + 1, EmitterName{});
    ClearAll();
}

void CEmitterManager::SetKindGrowthQuery(KindGrowthQuery query) { emittermanager::s_kindGrowth = query; }

void CEmitterManager::ClearAll()
{
    for (_EMITTER& e : m_emitters) {
        e.region = nullptr;
        e.flags = 0;
        e.attached = nullptr;
        e.unsetWords[0] = e.unsetWords[1] = 0;
    }
}

int CEmitterManager::Read(const char** cursor, const char* end, int32_t version)
{
    using namespace emittermanager;
    if (version < 38) return 1;
    char token[kTokenSize];
    Token(cursor, end, token);
    if (std::strcmp(token, "<EMIT>") != 0) {
        DebugMessage("Emitter section: \"%s\" where \"<EMIT>\" must stand", token);
        return 0;
    }
    size_t slot = 0;
    Token(cursor, end, token);
    while (token[0] == '*') {
        _EMITTER scratch;
        const bool keep = slot < m_emitters.size();
        if (!keep)
            DebugMessage("Emitter section: more than %zu emitters; the record is dropped", m_emitters.size());
        _EMITTER& e = keep ? m_emitters[slot] : scratch;
        sscanf1(cursor, "%f", &e.startDelay);
        e.countdown = e.startDelay;
        sscanf1(cursor, "%f %f %f %d", &e.position.x, &e.position.y, &e.position.z, &e.kind);
        sscanf1(cursor, "%f %f %f", &e.velocityFrom.x, &e.velocityFrom.y, &e.velocityFrom.z);
        sscanf1(cursor, "%f %f %f", &e.velocityTo.x, &e.velocityTo.y, &e.velocityTo.z);
        sscanf1(cursor, "%f %f %f", &e.size, &e.endSizeFrom, &e.endSizeTo);
        bool growsFromKind = false;
        if (version >= 53) {
            int32_t regionHash = 0;
            sscanf1(cursor, "%f %d", &e.growthRate, &regionHash);
            e.region = regionHash != 0 && g_pRegionManager != nullptr
                           ? g_pRegionManager->FindRegion(static_cast<uint32_t>(regionHash))
                           : nullptr;
        } else {
            e.region = nullptr;
            e.growthRate = 0.0f;
            growsFromKind = s_kindGrowth != nullptr && s_kindGrowth(e.kind, &e.growthRate) != 0;
        }
        sscanf1(cursor, "%f %f", &e.lifetimeFrom, &e.lifetimeTo);
        sscanf1(cursor, "%f", &e.activeTime);
        e.activeTimeLeft = e.activeTime;
        sscanf1(cursor, "%f %f", &e.intervalFrom, &e.intervalTo);
        char instanceName[kTokenSize];
        Token(cursor, end, instanceName);
        int32_t flags = 0;
        sscanf1(cursor, "%d", &flags);
        e.flags = static_cast<uint32_t>(flags);
        if (version < 53) e.flags = (e.flags & ~EMITF_GROWING) | (growsFromKind ? EMITF_GROWING : 0u);
        ReadLabelledString(cursor, nullptr, e.name, sizeof e.name);
        e.nameHash = CalcHash(e.name);
        sscanf1(cursor, "%f %f %f %f", &e.red, &e.green, &e.blue, &e.alpha);

        e.attached = nullptr;
        bool found = true;
        if (std::strcmp(instanceName, "-NULL_OBJECT-") != 0) {
            e.attached = g_pEnvironment != nullptr ? g_pEnvironment->FindInstance(instanceName) : nullptr;
            found = e.attached != nullptr;
        }
        if ((e.flags & EMITF_TIMED) == 0) {
            if (e.intervalFrom < kShortestInterval) {
                DebugMessage("Emitter \"%s\": delay %.3f raised to %.1f", e.name, e.intervalFrom, kShortestInterval);
                e.intervalFrom = kShortestInterval;
            }
            if (e.intervalTo < kShortestInterval) {
                DebugMessage("Emitter \"%s\": delay %.3f raised to %.1f", e.name, e.intervalTo, kShortestInterval);
                e.intervalTo = kShortestInterval;
            }
        }
        e.flags = (e.flags & ~EMITF_INITIALLYACTIVE) | ((e.flags & EMITF_ACTIVE) != 0 ? EMITF_INITIALLYACTIVE : 0u);
        e.flags |= EMITF_FROMFILE;
        if (e.kind < 0 || e.kind >= kEmitterKinds) {
            DebugMessage("Emitter \"%s\": kind %d is no particle kind; it never spawns", e.name, e.kind);
            e.flags |= EMITF_BADKIND;
        }
        if (!found) {
            // The slot is left to the next record, as the file format has always done.
            DebugMessage("Emitter \"%s\": instance \"%s\" not found; the emitter is dropped", e.name, instanceName);
            e.flags = 0;
        } else if (keep) {
            ++slot;
        }
        Token(cursor, end, token);
    }
    if (std::strcmp(token, "</EMIT>") != 0) {
        DebugMessage("Emitter section: \"%s\" where \"</EMIT>\" must stand", token);
        return 0;
    }
    return 1;
}

_EMITTER* CEmitterManager::GetEmitter(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_emitters.size()) return nullptr;
    return &m_emitters[static_cast<size_t>(index)];
}

_EMITTER* CEmitterManager::FindEmitter(uint32_t nameHash)
{
    for (_EMITTER& e : m_emitters) {
        if ((e.flags & (EMITF_ACTIVE | EMITF_RESERVED)) != 0 && e.nameHash == nameHash) return &e;
    }
    return nullptr;
}

const EmitterName* CEmitterManager::GetNameList()
{
    size_t n = 0;
    for (const _EMITTER& e : m_emitters) {
        if ((e.flags & (EMITF_ACTIVE | EMITF_RESERVED)) != 0) m_names[n++] = EmitterName{e.nameHash, e.name};
    }
    m_names[n] = EmitterName{};
    return m_names.data();
}
