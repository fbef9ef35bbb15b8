/*
 * Gathers the flagged instances of the level's instance list into a null-ended array. The array is
 * replaced on each rebuild, so a pointer obtained from GetBoxes must not be kept past one.
 */
#include "ai/ClimbBoxCache.h"

#include "Core/MemTrack.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"

CClimbBoxCache* g_pClimbBoxCache = nullptr;

CClimbBoxCache::CClimbBoxCache()
{
    MEM_OWNER("CClimbBoxCache", "CClimbBoxCache::CClimbBoxCache");
    // A lone null entry lets callers walk the list before the first rebuild.
    m_boxes.reset(new CEnvInstance*[1]{nullptr});
}

CClimbBoxCache::~CClimbBoxCache()
{
    MEM_OWNER("CClimbBoxCache", "CClimbBoxCache::~CClimbBoxCache");
    m_boxes.reset();
    m_count = 0;
}

void CClimbBoxCache::UpdateCache(const CEnvironment* environment)
{
    MEM_OWNER("CClimbBoxCache", "CClimbBoxCache::UpdateCache");
    m_boxes.reset();
    int32_t count = 0;
    CEnvInstance* first = environment != nullptr ? environment->GetFirstInstance() : nullptr;
    for (CEnvInstance* i = first; i != nullptr; i = i->nextInstance)
        if ((i->flags & kClimbBoxInstanceFlag) != 0) ++count;
    // The first pass counts and the second fills. The extra slot holds the null, so three boxes
    // need four entries, and a null environment yields just the null.
    m_boxes.reset(new CEnvInstance*[static_cast<size_t>(count) + 1]);
    int32_t n = 0;
    for (CEnvInstance* i = first; i != nullptr && n < count; i = i->nextInstance)
        if ((i->flags & kClimbBoxInstanceFlag) != 0) m_boxes[n++] = i;
    m_boxes[n] = nullptr;
    m_count = n;
}

void CreateClimbBoxCache()
{
    if (g_pClimbBoxCache != nullptr) return;
    MEM_OWNER("CClimbBoxCache", "initGameSystem");
    g_pClimbBoxCache = new CClimbBoxCache;
}

void RebuildClimbBoxCache()
{
    if (g_pClimbBoxCache != nullptr) g_pClimbBoxCache->UpdateCache(g_pEnvironment);
}

void DeleteClimbBoxCache()
{
    MEM_OWNER("CClimbBoxCache", "gameShutDown");
    delete g_pClimbBoxCache;
    g_pClimbBoxCache = nullptr;
}
