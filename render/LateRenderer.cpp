/*
 * Holds a fixed array that Add fills and Render empties, passing each entry to the scene world and
 * then starting again from zero.
 */
#include "render/LateRenderer.h"

#include "Core/MemTrack.h"
#include "render/SceneWorld.h"

CLateRenderer::CLateRenderer()
{
    MEM_OWNER("LateRenderer", "CLateRenderer::CLateRenderer");
    m_entries = new Entry[kCapacity];
}

CLateRenderer::~CLateRenderer()
{
    MEM_OWNER("LateRenderer", "CLateRenderer::~CLateRenderer");
    delete[] m_entries;
}

void CLateRenderer::Add(CEnvInstance* instance, uint32_t crossing)
{
    if (m_count >= m_capacity) return;
    m_entries[m_count].crossing = crossing;
    m_entries[m_count].instance = instance;
    ++m_count;
}

void CLateRenderer::Render()
{
    // Stays 1 while the entries are drawn, so that code can ask through IsRendering.
    m_rendering = 1;
    for (int i = 0; i < m_count; ++i) {
        GetSceneWorld()->DrawInstance(m_entries[i].instance, nullptr, m_entries[i].crossing == 0 ? 2 : 0);
    }
    m_count = 0;
    m_rendering = 0;
}
