/*
 * Keeps loaded animations in a singly linked list that owns them. AddAnimation looks a file up by
 * the hash of its base name and reads it only if that hash is not yet listed. Pointers handed out
 * stay valid until RemoveAnimation or Flush deletes the animation, so players must let go of them
 * first.
 */
#include "media/anim/AnimManager.h"

#include "Core/MemTrack.h"

CAnimManager* g_pAnimManager = nullptr;
int g_AnimEventsEnabled = 1;

CAnimManager::~CAnimManager() { Flush(); }

CAnim* CAnimManager::AddAnimation(const char* fileName) {
    if (fileName == nullptr) return nullptr;
    // Folders do not count: two files with the same base name in different folders give the
    // animation loaded first.
    if (CAnim* known = FindAnim(AnimNameHash(fileName))) return known;
    MEM_OWNER("AnimManager", "CAnimManager::AddAnimation");
    CAnim* anim = new CAnim;
    if (!anim->Read(fileName)) {
        MEM_OWNER("AnimManager", "CAnimManager::AddAnimation");
        delete anim;
        return nullptr;
    }
    CAnim** tail = &m_first;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = anim;
    return anim;
}

CAnim* CAnimManager::FindAnim(uint32_t nameHash) const {
    for (CAnim* anim = m_first; anim != nullptr; anim = anim->next) {
        if (anim->nameHash == nameHash) return anim;
    }
    return nullptr;
}

void CAnimManager::RemoveAnimation(CAnim* anim) {
    for (CAnim** link = &m_first; *link != nullptr; link = &(*link)->next) {
        if (*link == anim) {
            *link = anim->next;
            MEM_OWNER("AnimManager", "CAnimManager::RemoveAnimation");
            delete anim;
            return;
        }
    }
}

void CAnimManager::Flush() {
    while (m_first != nullptr) {
        // The next pointer is read before the delete, since it lies inside the deleted object.
        CAnim* following = m_first->next;
        MEM_OWNER("AnimManager", "CAnimManager::Flush");
        delete m_first;
        m_first = following;
    }
}

// Reaches only animations registered at the time of the call; those added later need another call.
void CAnimManager::SetEventCallback(AnimEventCallback callback) {
    for (CAnim* anim = m_first; anim != nullptr; anim = anim->next) {
        for (AnimEvent* event = anim->events; event != nullptr; event = event->next) event->callback = callback;
    }
}

int CAnimManager::Count() const {
    int n = 0;
    for (const CAnim* anim = m_first; anim != nullptr; anim = anim->next) ++n;
    return n;
}
