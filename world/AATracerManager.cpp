#include "world/AATracerManager.h"

#include "Core/DebugMessage.h"
#include "Core/MemTrack.h"
#include "Core/RandomTables.h"
#include "Core/TextScan.h"

#include <cctype>

CAATracerManager* g_pAATracerManager = nullptr;

namespace aatracermanager {

// The shortest gun record: three numbers of at least one character and a blank.
constexpr long kShortestGun = 6;

}  // namespace aatracermanager

int CAATracer::Init(const char** cursor)
{
    sscanf1(cursor, "%f%f%f", &position.x, &position.y, &position.z);
    countdown = RandFloatRange(1.5f, 4.0f);
    shotsLeft = RandIntRange(2, 10);
    aimOffset.y = 100000.0f;
    aimOffset.x = RandFloatRange(-50000.0f, 50000.0f);
    aimOffset.z = RandFloatRange(-50000.0f, 50000.0f);
    aimDrift.x = RandFloatRange(-40000.0f, 40000.0f);
    aimDrift.y = 0.0f;
    aimDrift.z = RandFloatRange(-40000.0f, 40000.0f);
    return 1;
}

CAATracerManager::~CAATracerManager() { Purge(); }

void CAATracerManager::Purge()
{
    delete[] m_tracers;
    m_tracers = nullptr;
    m_count = 0;
}

int CAATracerManager::Read(const char** cursor, const char* end, int32_t /*version*/)
{
    Purge();
    char keyword[64];
    int32_t count = 0;
    sscanf1(cursor, "%s %d", keyword, &count);
    if (count <= 0) return 1;
    const long room = (end - *cursor) / aatracermanager::kShortestGun + 1;
    if (count > room) {
        DebugMessage("Tracer section: %d guns announced, the text holds at most %ld", count, room);
        count = static_cast<int32_t>(room);
    }
    MEM_OWNER("AATracerManager", "CAATracerManager::Read");
    m_tracers = new CAATracer[static_cast<size_t>(count)];
    m_count = count;
    for (int32_t i = 0; i < count; ++i) m_tracers[i].Init(cursor);
    return 1;
}
