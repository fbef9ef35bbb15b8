#include "world/Zone.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "Core/MemTrack.h"
#include "world/AnimatedInstanceLink.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/Portal.h"

CEnvInstance* g_pRootInstance = nullptr;
CZone* g_pRootZone = nullptr;

namespace zone {

template <class F>
void ForSubtree(CEnvInstance* instance, F& apply) {
    apply(instance);
    for (CEnvInstance* child = instance->firstChild; child != nullptr; child = child->nextSibling) {
        ForSubtree(child, apply);
    }
}

}  // namespace zone

void CZone::AddMoving(CEnvInstance* instance, uint32_t bits) {
    if (instance == nullptr) return;
    auto add = [this, bits](CEnvInstance* i) {
        if (!i->IsMover()) return;
        i->stateFlags |= bits;
        for (CEnvInstance* listed = movingList; listed != nullptr; listed = listed->nextMover) {
            // Listed already: pushing it again would close the list into a loop.
            if (listed == i) return;
        }
        i->nextMover = movingList;
        movingList = i;
        MoverLinkedFirst(i);
    };
    zone::ForSubtree(instance, add);
}

void CZone::RemoveMoving(CEnvInstance* instance, uint32_t bits) {
    if (instance == nullptr) return;
    auto remove = [this, bits](CEnvInstance* i) {
        if (!i->IsMover()) return;
        i->stateFlags &= ~bits;
        for (CEnvInstance** link = &movingList; *link != nullptr; link = &(*link)->nextMover) {
            if (*link == i) {
                *link = i->nextMover;
                MoverUnlinked(i);
                break;
            }
        }
        i->nextMover = nullptr;
    };
    zone::ForSubtree(instance, remove);
}

CPortal* CZone::FindPortalContaining(const CEnvInstance* instance) const {
    if (instance == nullptr || instance->object == nullptr) return nullptr;
    // The object's whole-object sphere (a hierarchical object's current bounds), radius as
    // stored, centre moved by the instance's stored position.
    const BoundRecord* bounds = nullptr;
    if (instance->object->objectType == OTYPE_TRANSFORMANIM) bounds = AnimatedInstanceLink().GetCurrentBounds(instance);
    if (bounds == nullptr) bounds = &instance->object->objectBounds;
    const FVEC3 centre = Vec3Add(bounds->sphere.centre, instance->position);
    for (CPortal* portal = portalList; portal != nullptr; portal = portal->nextPortal) {
        if (portal->ContainsPoint(centre, bounds->sphere.radius)) return portal;
    }
    return nullptr;
}

namespace zone {

// A parent's children in list order, as the re-homing pass last left them, walked once per pass:
// the movers it moves lie near the end, so a child is looked for from the back.
struct ChildList {
    CEnvInstance* parent = nullptr;
    std::vector<CEnvInstance*> children;
};

class ChildLists {
public:
    // Moves the child to the end of its parent's children, as a detach and re-add does; false
    // (nothing changed) when the parent does not list it.
    bool MoveToEnd(CEnvInstance* parent, CEnvInstance* child) {
        std::vector<CEnvInstance*>& children = For(parent).children;
        size_t at = children.size();
        while (at > 0 && children[at - 1] != child) --at;
        if (at == 0) return false;
        if (at == children.size()) return true;
        CEnvInstance** link = at == 1 ? &parent->firstChild : &children[at - 2]->nextSibling;
        *link = child->nextSibling;
        children.back()->nextSibling = child;
        child->nextSibling = nullptr;
        children.erase(children.begin() + static_cast<std::ptrdiff_t>(at - 1));
        children.push_back(child);
        return true;
    }
    void Forget() { m_used = 0; }

private:
    ChildList& For(CEnvInstance* parent) {
        for (size_t i = 0; i < m_used; ++i) {
            if (m_lists[i].parent == parent) return m_lists[i];
        }
        // Few parents hold the listed movers; past that the oldest is walked again when met.
        ChildList& list = m_lists[m_used < kLists ? m_used++ : (m_next++ % kLists)];
        list.parent = parent;
        list.children.clear();
        MEM_OWNER("Zone", "CZone::RehomeMovingInstances");
        for (CEnvInstance* child = parent->firstChild; child != nullptr; child = child->nextSibling) list.children.push_back(child);
        return list;
    }

    static constexpr size_t kLists = 8;
    ChildList m_lists[kLists];
    size_t m_used = 0;
    size_t m_next = 0;
};

}  // namespace zone

void CZone::RehomeMovingInstances() {
    // Only the instances listed when the pass begins: one hung on this zone's own root is added
    // back at the end of this very list and would be met again for ever.
    CEnvInstance* last = movingList;
    while (last != nullptr && last->nextMover != nullptr) last = last->nextMover;
    // A childless mover that goes back under its parent and into this same list is moved in place
    // with the links kept here (the link that holds the walk's instance, the list's end, its
    // parent's children, walked once): the same lists and order as a detach and re-add, without walking
    // the whole list and the parent's children for each. Anything else takes the detach and
    // re-add, after which the kept links are found again.
    CEnvInstance** held = &movingList;
    CEnvInstance** end = nullptr;
    zone::ChildLists children;
    CEnvInstance* instance = movingList;
    while (instance != nullptr) {
        CEnvInstance* next = instance == last ? nullptr : instance->nextMover;
        CEnvInstance* parent = instance->parent;
        CEnvInstance* root = parent != nullptr && !parent->IsMover() ? parent->GetRoot() : nullptr;
        if (root == nullptr || (root->zone != nullptr && root->zone->FindPortalContaining(instance) != nullptr)) {
            if (held != nullptr) held = &instance->nextMover;
            instance = next;
            continue;
        }
        if (held == nullptr || *held != instance) {
            held = &movingList;
            while (*held != nullptr && *held != instance) held = &(*held)->nextMover;
        }
        const bool between = (instance->stateFlags & INSTS_BETWEENZONES) != 0;
        // Detaching takes it out of the between-zones list or its root's zone's list; re-adding
        // puts it at the head of the between-zones list or the end of its root's zone's list.
        const bool backBetween =
            (parent->stateFlags & INSTS_BETWEENZONES) != 0 || (instance->flags & INSTF_BETWEENZONES) != 0;
        const bool inPlace = this == g_pRootZone && *held == instance && instance->firstChild == nullptr &&
                             instance->IsMover() && (between || root->zone == this) && (backBetween || root->zone == this);
        if (inPlace && children.MoveToEnd(parent, instance)) {
            if (end == &instance->nextMover) end = held;
            *held = instance->nextMover;
            if (end == nullptr) {
                end = held;
                while (*end != nullptr) end = &(*end)->nextMover;
            }
            MoverUnlinked(instance);
            if (backBetween) {
                instance->stateFlags |= INSTS_BETWEENZONES;
                instance->nextMover = movingList;
                movingList = instance;
                MoverLinkedFirst(instance);
                if (held == &movingList) held = &instance->nextMover;
                if (end == &movingList) end = &instance->nextMover;
            } else {
                instance->stateFlags &= ~INSTS_BETWEENZONES;
                *end = instance;
                instance->nextMover = nullptr;
                MoverLinkedLast(instance);
                if (held == end) held = &instance->nextMover;
                end = &instance->nextMover;
            }
        } else {
            instance->Detach();
            // The bit kept it here; AddChild registers it with the zone it belongs to now.
            instance->stateFlags &= ~INSTS_BETWEENZONES;
            parent->AddChild(instance);
            held = nullptr;
            end = nullptr;
            children.Forget();
        }
        instance = next;
    }
}

FVEC3& CZone::GetCentre(FVEC3& out) const {
    out = FVEC3{(boxMaximum.x - boxMinimum.x) * 0.5f + boxMinimum.x, (boxMaximum.y - boxMinimum.y) * 0.5f + boxMinimum.y,
                (boxMaximum.z - boxMinimum.z) * 0.5f + boxMinimum.z};
    return out;
}

float CZone::GetHalfWidth() const { return (boxMaximum.x - boxMinimum.x) * 0.5f; }

const std::vector<CEnvInstance*>& CZone::QueryMovers() {
    if (m_queryMoversEpoch != s_moverEpoch) {
        m_queryMovers.clear();
        for (CEnvInstance* mover = movingList; mover != nullptr; mover = mover->nextMover) {
            if (mover->TakesQueries()) m_queryMovers.push_back(mover);
        }
        m_queryMoversEpoch = s_moverEpoch;
    }
    return m_queryMovers;
}

// A mover that takes no query when linked is left out, as a gathering leaves it out; switching it
// on or letting it take rays later calls MoversChanged.
void CZone::MoverLinkedFirst(CEnvInstance* instance) {
    if (!QueryMoversCurrent() || !instance->TakesQueries()) return;
    MEM_OWNER("Zone", "CZone::QueryMovers");
    m_queryMovers.insert(m_queryMovers.begin(), instance);
}

void CZone::MoverLinkedLast(CEnvInstance* instance) {
    if (!QueryMoversCurrent() || !instance->TakesQueries()) return;
    MEM_OWNER("Zone", "CZone::QueryMovers");
    m_queryMovers.push_back(instance);
}

void CZone::MoverUnlinked(const CEnvInstance* instance) {
    if (!QueryMoversCurrent()) return;
    const auto at = std::find(m_queryMovers.begin(), m_queryMovers.end(), instance);
    if (at != m_queryMovers.end()) m_queryMovers.erase(at);
}

void CZone::DrawMovingInstances(const ZoneFrustum& frustum) {
    for (CEnvInstance* instance = movingList; instance != nullptr; instance = instance->nextMover) {
        if (instance->linkMode != TRANSFORMMODE_ABSOLUTE && instance->parent != nullptr) {
            instance->parent->Render(&frustum, CEnvInstance::kRenderTestFrustum);
        }
        instance->Render(&frustum, CEnvInstance::kRenderTestFrustum);
    }
}

void CZone::Free() {
    RemoveOcTree();
    while (portalList != nullptr) {
        CPortal* next = portalList->nextPortal;
        MEM_OWNER("Zone", "CZone::Free");
        delete portalList;
        portalList = next;
    }
    portalCount = 0;
    movingList = nullptr;
    MoversChanged();
}
