// The engine root's list of scenes over a render context. No part of the game adds a scene yet;
// the engine root makes the list, and empties it at every reset and at shut-down.
#pragma once

#include "Core/ListTemp.h"
#include "Core/MemTrack.h"
#include "render/Scene.h"

class CRenderContext;

class CSceneList {
public:
    // Null takes the world's render context.
    explicit CSceneList(CRenderContext* context);
    ~CSceneList();
    CSceneList(const CSceneList&) = delete;
    CSceneList& operator=(const CSceneList&) = delete;

    // A new empty scene at the list's end, owned by the list.
    // The game keeps the list empty; the tests fill it.
    CScene* AddScene() {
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
    // Deletes every scene with its node.
    void Clear();

    int GetCount() const { return m_count; }
    CRenderContext* GetContext() const { return m_context; }

private:
    CRenderContext* m_context = nullptr;
    int m_count = 0;
    ListNode<CScene>* m_head = nullptr;
};

extern CSceneList* g_pSceneList;
