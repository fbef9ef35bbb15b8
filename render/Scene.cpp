/*
 * Tears a scene down by deleting its triangle objects from the back, then its buffers.
 */
#include "render/Scene.h"

#include "Core/MemTrack.h"
#include "render/TriObject.h"

CScene::~CScene()
{
    while (!m_triObjects.empty()) {
        MEM_OWNER("Scene", "CScene::~CScene");
        delete m_triObjects.back();
        m_triObjects.pop_back();
    }
    m_buffers.clear();
}
