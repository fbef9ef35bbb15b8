#include "world/ParticleManager.h"

#include "Core/MemTrack.h"

CParticleManager* g_pParticleManager = nullptr;

CParticleManager::CParticleManager(int capacity)
{
    if (capacity < 0) capacity = 0;
    m_capacity = capacity;
    if (capacity > 0) {
        MEM_OWNER("ParticleManager", "CParticleManager::CParticleManager");
        m_particles = new CParticle[static_cast<size_t>(capacity)];
    }
}

CParticleManager::~CParticleManager()
{
    MEM_OWNER("ParticleManager", "CParticleManager::~CParticleManager");
    delete[] m_particles;
}

CParticle* CParticleManager::AddParticle(const FVEC3& position, int kind, int /*extra*/)
{
    if (m_fullThisFrame || m_used >= m_capacity) {
        m_fullThisFrame = true;
        return nullptr;
    }
    CParticle* p = &m_particles[m_used++];
    *p = CParticle{};
    p->position = position;
    p->kind = kind;
    p->count = TemplateCount(kind);
    return p;
}

void CParticleManager::NewFrame()
{
    m_used = 0;
    m_fullThisFrame = false;
}

int32_t CParticleManager::TemplateCount(int kind) const
{
    return kind >= 0 && kind < kKindCount ? m_templateCount[kind] : 0;
}

void CParticleManager::SetTemplateCount(int kind, int32_t count)
{
    if (kind >= 0 && kind < kKindCount) m_templateCount[kind] = count;
}
