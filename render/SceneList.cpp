#include "render/SceneList.h"

#include "Core/MemTrack.h"
#include "render/RenderContext.h"

CSceneList* g_pSceneList = nullptr;

CSceneList::CSceneList(CRenderContext* context) : m_context(context ? context : GetWorldRenderContext()) {}

CSceneList::~CSceneList() { Clear(); }

CScene* CSceneList::AddScene() {
    MEM_OWNER("SceneList", "CSceneList::AddScene");
    auto* node = new ListNode<CScene>;
    if (m_head) {
        node->Append(m_head);
    } else {
        m_head = node;
    }
    ++m_count;
    return node->Data();
}

void CSceneList::Clear() {
    if (m_head) m_head->DeleteList();
    m_head = nullptr;
    m_count = 0;
}
