#include "world/Zone.h"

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

void CZone::RehomeMovingInstances() {
    // Only the instances listed when the pass begins: one hung on this zone's own root is added
    // back at the end of this very list and would be met again for ever.
    CEnvInstance* last = movingList;
    while (last != nullptr && last->nextMover != nullptr) last = last->nextMover;
    CEnvInstance* instance = movingList;
    while (instance != nullptr) {
        CEnvInstance* next = instance == last ? nullptr : instance->nextMover;
        CEnvInstance* parent = instance->parent;
        if (parent != nullptr && !parent->IsMover()) {
            CEnvInstance* root = parent->GetRoot();
            if (root->zone == nullptr || root->zone->FindPortalContaining(instance) == nullptr) {
                instance->Detach();
                // The bit kept it here; AddChild registers it with the zone it belongs to now.
                instance->stateFlags &= ~INSTS_BETWEENZONES;
                parent->AddChild(instance);
            }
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
}
