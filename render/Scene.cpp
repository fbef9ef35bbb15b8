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

void CScene::AddTriObject(CTriObject* object)
{
    if (object != nullptr) m_triObjects.push_back(object);
}

CTriObject* CScene::GetTriObject(int index) const
{
    return index >= 0 && index < GetTriObjectCount() ? m_triObjects[static_cast<size_t>(index)] : nullptr;
}

uint8_t* CScene::AddBuffer(size_t bytes)
{
    MEM_OWNER("Scene", "CScene::AddBuffer");
    m_buffers.push_back(std::make_unique<uint8_t[]>(bytes));
    return m_buffers.back().get();
}
