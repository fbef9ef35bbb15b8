/*
 * Empties the scene list through its head node, then resets head and count so Clear can run again.
 */
#include "render/SceneList.h"

#include "Core/MemTrack.h"
#include "render/RenderContext.h"

CSceneList* g_pSceneList = nullptr;

CSceneList::CSceneList(CRenderContext* context) : m_context(context ? context : GetWorldRenderContext()) {}

CSceneList::~CSceneList() { Clear(); }

void CSceneList::Clear() {
    if (m_head) m_head->DeleteList();
    m_head = nullptr;
    m_count = 0;
}
