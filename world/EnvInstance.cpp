/*
 * Places world instances, links them into parent and child trees, keeps the mover lists in step
 * with those links, and handles damage, animation frames, bounds and render settings. A placement
 * ends in a new world matrix and inverse and drops the cached sphere; children then follow by a
 * shifted position or a rebuilt matrix, depending on their link mode. A root may own a zone whose
 * moving list holds movers of its tree, while movers at a portal go to g_pRootZone instead. Init
 * comes before Setup, because Setup reads the parent, link mode and state flags that Init clears.
 */
#include "world/EnvInstance.h"

#include "Core/Angles.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/EventLog.h"
#include "Core/Hash.h"
#include "Core/MatrixMaths.h"
#include "Core/MemTrack.h"
#include "Core/StrUtil.h"
#include "dynamics/PropPool.h"
#include "objects/HLODef.h"
#include "render/DecalManager.h"
#include "render/Lights.h"
#include "render/RenderContext.h"
#include "render/TextureManager.h"
#include "render/TexturePage.h"
#include "render/VAnimObject.h"
#include "render/VBufferObject.h"
#include "render/VertexBuffer.h"
#include "shell/GameLinks.h"
#include "shell/Kelm.h"
#include "world/AnimatedInstanceLink.h"
#include "world/BlastManager.h"
#include "world/EnvObject.h"
#include "world/OcTree.h"
#include "world/Portal.h"
#include "world/WorldLinks.h"
#include "world/Zone.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

CFastAllocator<CEnvInstance> g_EnvInstancePool;
// Starts at 1 while Init sets renderStamp to 0, so a fresh instance does not count as rendered in
// the current frame.
uint32_t CEnvInstance::s_renderFrame = 1;

namespace envinstance {

// The priority the prop pool gives to pieces broken off a destroyed instance.
constexpr int32_t kPiecePriority = 0x2fffffff;
// A destroyed instance's own blast: flame debris of 0.4 x its radius at half density, and the
// blast 75 above its placed position (damaging, units too).
constexpr float kBlastDebrisSize = 0.4f;
constexpr float kBlastDebrisFactor = 0.5f;
constexpr float kBlastRaise = 75.0f;
constexpr uint32_t kInstanceBlastFlags = 0x202;

// Accepts null, so callers can pass a parent that may be missing.
bool IsHierarchical(const CEnvInstance* instance) {
    return instance != nullptr && instance->object != nullptr && instance->object->objectType == OTYPE_TRANSFORMANIM;
}

// The portals belong to the root's zone, so the root is asked about the instance. A root without a
// zone answers false.
bool TouchesPortalOfRoot(CEnvInstance* root, const CEnvInstance* instance) {
    return root != nullptr && root->zone != nullptr && root->zone->FindPortalContaining(instance) != nullptr;
}

void UnlinkFromMovingList(CZone* zone, CEnvInstance* instance) {
    if (zone == nullptr) return;
    // Walks the address of each link instead of the nodes, so removing the first mover needs no
    // special case: link then points at zone->movingList itself.
    for (CEnvInstance** link = &zone->movingList; *link != nullptr; link = &(*link)->nextMover) {
        if (*link == instance) {
            *link = instance->nextMover;
            // Called before nextMover is cleared below, so the instance still names its old
            // successor here.
            zone->MoverUnlinked(instance);
            break;
        }
    }
    instance->nextMover = nullptr;
}

}  // namespace envinstance

// Hash 255 gives #0xFF. The buffer is returned by value, so two names in one message do not
// overwrite each other.
NameText FormatNameHash(uint32_t hash) {
    NameText out;
    std::snprintf(out.text, sizeof out.text, "#0x%X", hash);
    return out;
}

// Copies the plain settings only. The effect parameters, effect buffers and texture table stay as
// they are, because FreeRenderInfo deletes what an instance holds there and a shared pointer would
// be deleted twice.
void _RENDERINFO::CloneFrom(const _RENDERINFO& other) {
    mode = other.mode;
    effectIndex = other.effectIndex;
    sortFlags = other.sortFlags;
    bucketBias = other.bucketBias;
    secondParameter = other.secondParameter;
}

// Fills a view for drawing and returns false when nothing in it differs from a plain draw. The
// pointers in out still belong to this render info, so out must not be used after FreeRenderInfo.
// The mask lets just four sort flags through; other bits alone do not make an effect.
bool _RENDERINFO::ToEffect(RenderEffect& out) const {
    out = RenderEffect{};
    out.waving = effectParameters;
    out.geometry = static_cast<RenderEffectGeometry*>(effectBuffers);
    out.flags = static_cast<uint16_t>(sortFlags & (RenderEffect::DRAW_AT_ONCE | RenderEffect::LAST_BUCKET |
                                                   RenderEffect::FIRST_BUCKET | RenderEffect::NO_STENCIL));
    out.bucketOffset = bucketBias;
    if (materialTextures != nullptr && materialTextures->count > 0) out.reflections = &materialTextures->entries;
    out.depthBias = secondParameter;
    return out.waving != nullptr || out.geometry != nullptr || out.flags != 0 || out.bucketOffset != 0 ||
           out.reflections != nullptr || out.depthBias != 0;
}

// ---- Life cycle ----

void CEnvInstance::Init(CRenderContext* context, uint32_t flagsWord) {
    flags = flagsWord;
    CZone::MoversChanged();
    renderFlags = 0;
    stateFlags = 0;
    nextInstance = nullptr;
    firstChild = nullptr;
    nextSibling = nullptr;
    parent = nullptr;
    worldMatrix.Identity();
    inverseMatrix.Identity();
    ForgetSweepReach();
    renderContext = ContextOrWorld(context);
    collisionGroups = 0;
    tableIndex = -1;
    owner = nullptr;
    damageHandler = nullptr;
    object = nullptr;
    kind = 0;
    // Init overwrites pointers without freeing: damage here, renderInfo and zone further down. An
    // instance that still holds one of them has to go through Free first, or the memory is lost.
    damage = nullptr;
    memoryCount = static_cast<int32_t>(sizeof(CEnvInstance));
    visitStamp = 0;
    renderStamp = 0;
    renderTime = 0;
    worldSphere = FVEC4{};
    zoneWalkStamp = 0;
    animSpeed = 0.0f;
    animFrame = 0.0f;
    position = FVEC3{};
    rotation = FVEC3{};
    scale = FVEC3{1.0f, 1.0f, 1.0f};
    activeLightCount = 0;
    std::fill(std::begin(activeLights), std::end(activeLights), uint8_t{0});
    std::fill(std::begin(strongestLights), std::end(strongestLights), kNoLight);
    std::fill(std::begin(lightStrengths), std::end(lightStrengths), 0.0f);
    litBySun = 0;
    totalLight = 0.0f;
    apparentSize = 0.0f;
    linkMode = TRANSFORMMODE_ABSOLUTE;
    linkConnector = 0;
    nextMover = nullptr;
    overrideTexture = nullptr;
    renderCallback = nullptr;
    renderInfo = _RENDERINFO{};
    shrubList = -1;
    lastBlast = -1;
    sphereOffset = FVEC3{};
    zone = nullptr;
    nameHash = 0;
}

int CEnvInstance::Setup(int32_t kindValue, CEnvObject* objectValue, const FVEC3* scaleValue,
                        const FVEC3& positionValue, const FVEC3& rotationValue, const char* name) {
    kind = kindValue;
    SetName(name);
    object = objectValue;
    scale = scaleValue != nullptr ? *scaleValue : FVEC3{1.0f, 1.0f, 1.0f};
    ForgetSweepReach();
    // The object is assigned before this test because its flags choose between the two rotation
    // setters, and the choice ends up in INSTS_TURNED.
    if (object != nullptr && (object->objectFlags & OBJF_TURNED) != 0) {
        SetRotationTurned(rotationValue);
    } else {
        SetRotation(rotationValue);
    }
    // After Init INSTS_POSITIONSET is clear, so this first placement goes through even when it is
    // the origin the matrix already holds. Children are not moved.
    SetPosition(positionValue, 0);
    return 1;
}

void CEnvInstance::FreeRenderInfo() {
    MEM_OWNER("EnvInstance", "CEnvInstance::Free");
    // Deleted as a byte array, so whoever fills effectParameters has to allocate it with new
    // uint8_t[].
    delete[] static_cast<uint8_t*>(renderInfo.effectParameters);
    renderInfo.effectParameters = nullptr;
    // The effect's device buffers come with the render-effects file; until then nothing is held.
    renderInfo.effectBuffers = nullptr;
    if (renderInfo.materialTextures != nullptr) {
        MaterialTextureTable* table = renderInfo.materialTextures;
        // The table's entries member points at these same three arrays, so it owns nothing and
        // needs no delete of its own.
        delete[] table->used;
        delete[] table->replacement;
        delete[] table->values;
        delete table;
        renderInfo.materialTextures = nullptr;
    }
}

// Releases what the instance owns and nulls each pointer, so a second call does nothing. Links to
// the parent, the children and the moving lists are not touched here; Detach does that for the
// parent.
void CEnvInstance::Free() {
    if (zone != nullptr) {
        zone->Free();
        MEM_OWNER("EnvInstance", "CEnvInstance::Free");
        delete zone;
        zone = nullptr;
    }
    FreeRenderInfo();
    if (damage != nullptr) {
        MEM_OWNER("EnvInstance", "CEnvInstance::Free");
        delete damage;
        damage = nullptr;
    }
}

void CEnvInstance::CreateZone() {
    // An existing zone is kept together with its portals and movers. AddPortal, AddMover and
    // ReadOcTree do nothing useful until a zone is there.
    if (zone != nullptr) return;
    MEM_OWNER("EnvInstance", "CEnvInstance::CreateZone");
    zone = new CZone;
}

CPortal* CEnvInstance::AddPortal(CEnvInstance* target, const FPLANE& plane, uint32_t pointCount,
                                 const FVEC3* points, const FVEC4* visibilitySphere, int distanceLimited,
                                 int32_t id, int expand) {
    if (zone == nullptr) {
        DebugMessage("Portal of %s not added: the instance is not a zone root", GetName().c_str());
        return nullptr;
    }
    const CRenderContext* context = ContextOrWorld(renderContext);
    MEM_OWNER("EnvInstance", "CEnvInstance::AddPortal");
    auto* portal = new CPortal(context ? context->device : nullptr, context ? context->orderHeap : nullptr,
                               context ? context->orderTable : nullptr);
    char portalName[CPortal::kNameSize];
    // The count before the increment serves as the portal's number, so with two portals already
    // present the new name ends in :2.
    std::snprintf(portalName, sizeof portalName, "%s:%d", GetName().c_str(), zone->portalCount);
    if (!portal->Init(plane, pointCount, points, this, target, 0, 0, portalName, id, expand)) {
        MEM_OWNER("EnvInstance", "CEnvInstance::AddPortal");
        delete portal;
        return nullptr;
    }
    // Counted only after Init succeeded, so a refused portal leaves no gap in the numbering.
    ++zone->portalCount;
    if (visibilitySphere != nullptr) portal->visibilitySphere = *visibilitySphere;
    portal->distanceLimited = distanceLimited;
    // New portals go to the head, so the list runs from newest to oldest.
    portal->nextPortal = zone->portalList;
    zone->portalList = portal;
    memoryCount += static_cast<int32_t>(sizeof(CPortal));
    return portal;
}

// ---- Placement and matrices ----

void CEnvInstance::AskParentForSkeleton() {
    // A connector matrix comes out of the parent's skeleton, so the skeleton is evaluated before
    // GetParentTransform is asked. An absolute instance takes nothing from its parent and skips
    // the work.
    if (linkMode != TRANSFORMMODE_ABSOLUTE && envinstance::IsHierarchical(parent)) parent->EvaluateSkeleton(0);
}

// Builds the matrix from identity through scale, the z, x and y rotations and the translation, and
// multiplies in the parent's transform last, since a linked instance's position and angles are
// relative to the parent. Changing the order of these steps changes where and how the instance
// stands.
void CEnvInstance::BuildMatrix(const _MATRIX* parentTransform) {
    worldMatrix.Identity();
    worldMatrix.ScaleDiagonal(scale.x, scale.y, scale.z);
    worldMatrix.RotateZ(-rotation.z);
    worldMatrix.RotateX(-rotation.x);
    // A turned instance faces half a turn away: with rotation.y at 30 the yaw is 150 instead of
    // -30.
    const float yaw = (stateFlags & INSTS_TURNED) != 0 ? 180.0f - rotation.y : -rotation.y;
    worldMatrix.RotateY(yaw);
    worldMatrix.SetTranslation(position);
    if (linkMode != TRANSFORMMODE_ABSOLUTE && parentTransform != nullptr) {
        _MATRIX linked;
        MatrixMultiply(linked, worldMatrix, *parentTransform);
        worldMatrix = linked;
    }
    // If the inverse cannot be made it becomes identity, so that the inverse of an earlier
    // placement is not kept. World-to-local calls then return their input unchanged.
    if (!worldMatrix.GetInverse(inverseMatrix)) inverseMatrix.Identity();
    ForgetSweepReach();
    // GetWorldSphere recomputes the sphere on its next call; leaving the flag set would keep the
    // sphere at the old place.
    stateFlags &= ~INSTS_SPHEREVALID;
}

// Takes the parent's matrix from the caller, while RebuildMatrix looks it up itself. Neither
// evaluates the parent's skeleton or touches children.
void CEnvInstance::UpdateMatrix(const _MATRIX* parentMatrix) { BuildMatrix(parentMatrix); }

void CEnvInstance::RebuildMatrix() { BuildMatrix(GetParentTransform()); }

int CEnvInstance::SetRotation(const FVEC3& angles) {
    rotation = angles;
    Vec3WrapRange(rotation, 360.0f);
    // Cleared before the rebuild because BuildMatrix picks the yaw formula by this flag.
    // SetRotationTurned sets it at the same point for the same reason.
    stateFlags &= ~INSTS_TURNED;
    RebuildMatrix();
    stateFlags |= INSTS_ROTATIONCHANGED;
    return 1;
}

int CEnvInstance::SetRotationTurned(const FVEC3& angles) {
    rotation = angles;
    Vec3WrapRange(rotation, 360.0f);
    stateFlags |= INSTS_TURNED;
    RebuildMatrix();
    stateFlags |= INSTS_ROTATIONCHANGED;
    return 1;
}

int CEnvInstance::SetPosition(const FVEC3& newPosition, int propagate) {
    FVEC3 old;
    // A linked instance is compared by its stored position, because newPosition is relative to the
    // parent while the matrix holds the place in the world.
    if (linkMode != TRANSFORMMODE_ABSOLUTE) {
        old = position;
    } else {
        worldMatrix.GetTranslation(old);
    }
    // An unchanged position costs no inversion and returns 0. The flag must be set for that, so a
    // fresh instance, or a linked child whose flag MoveChildren cleared, is placed again even at
    // the same coordinates.
    if ((stateFlags & INSTS_POSITIONSET) != 0 && newPosition.x == old.x && newPosition.y == old.y &&
        newPosition.z == old.z) {
        return 0;
    }
    worldMatrix.SetTranslation(newPosition);
    if (linkMode != TRANSFORMMODE_ABSOLUTE) {
        AskParentForSkeleton();
        if (const _MATRIX* parentTransform = GetParentTransform()) {
            _MATRIX linked;
            MatrixMultiply(linked, worldMatrix, *parentTransform);
            worldMatrix = linked;
        }
    }
    if (!worldMatrix.GetInverse(inverseMatrix)) inverseMatrix.Identity();
    ForgetSweepReach();
    position = newPosition;
    stateFlags &= ~INSTS_SPHEREVALID;
    stateFlags |= INSTS_POSITIONSET;
    // Children get the difference, not the new position: going from 10 to 12 on x passes on 2.
    if (propagate) MoveChildren(Vec3Sub(newPosition, old));
    return 1;
}

// An absolute child stores a world position, so it is shifted by the move and passes the shift on
// to its own children. A linked child keeps its relative position and only has its matrix rebuilt.
// If the parent goes from 10 to 15 on x, an absolute child at 12 gets position 17, while a linked
// child at offset 2 still has position 2.
void CEnvInstance::MoveChildren(const FVEC3& move) {
    for (CEnvInstance* child = firstChild; child != nullptr; child = child->nextSibling) {
        if (child->linkMode == TRANSFORMMODE_ABSOLUTE) {
            child->SetPosition(Vec3Add(child->position, move), 1);
        } else {
            // Without this a later SetPosition with the same relative position would be skipped as
            // unchanged.
            child->stateFlags &= ~INSTS_POSITIONSET;
            child->RebuildMatrix();
        }
    }
}

// Sets position and angles with a single matrix build, where SetRotation and SetPosition in turn
// would each invert the matrix.
void CEnvInstance::SetPlacement(const FVEC3& newPosition, const FVEC3& angles, int turned) {
    FVEC3 old;
    if (linkMode != TRANSFORMMODE_ABSOLUTE) {
        old = position;
    } else {
        worldMatrix.GetTranslation(old);
    }
    // The same test as in SetPosition, but without an early return, since the angles may have
    // changed. It has to be made before position is overwritten, and it decides whether the
    // children are moved.
    const bool moved = (stateFlags & INSTS_POSITIONSET) == 0 || newPosition.x != old.x ||
                       newPosition.y != old.y || newPosition.z != old.z;
    rotation = angles;
    Vec3WrapRange(rotation, 360.0f);
    if (turned != 0) stateFlags |= INSTS_TURNED;
    else stateFlags &= ~INSTS_TURNED;
    position = newPosition;
    if (moved) AskParentForSkeleton();
    BuildMatrix(GetParentTransform());
    stateFlags |= INSTS_POSITIONSET | INSTS_ROTATIONCHANGED;
    if (moved) MoveChildren(Vec3Sub(newPosition, old));
}

void CEnvInstance::SetScale(const FVEC3& scaleValue) {
    if (scaleValue.x == scale.x && scaleValue.y == scale.y && scaleValue.z == scale.z) return;
    scale = scaleValue;
    ForgetSweepReach();
    AskParentForSkeleton();
    BuildMatrix(GetParentTransform());
}

// Null means there is nothing to multiply in: no parent, an absolute link, or a connector that
// cannot be looked up. BuildMatrix then takes the instance's position and angles as world values.
const _MATRIX* CEnvInstance::GetParentTransform() {
    if (parent == nullptr) return nullptr;
    switch (linkMode) {
    case TRANSFORMMODE_PARENTRELATIVE:
        return &parent->worldMatrix;
    case TRANSFORMMODE_CONNECTORRELATIVE:
        if (envinstance::IsHierarchical(parent) && AnimatedInstanceLink().IsInstalled()) {
            return AnimatedInstanceLink().GetConnectorMatrix(parent, linkConnector);
        }
        DebugMessage("ERROR : GetParentTransform, TRANSFORMMODE_CONNECTORRELATIVE used when parent is not "
                     "hierarchical");
        return nullptr;
    default:
        return nullptr;
    }
}

FVEC3& CEnvInstance::GetPosition(FVEC3& out) const {
    worldMatrix.GetTranslation(out);
    return out;
}

void CEnvInstance::GetPlacedPosition(FVEC3& out) const {
    // The position field of a linked instance is relative to its parent, so its world place is
    // read from the matrix. For an absolute one the field is already in world space.
    if (linkMode != TRANSFORMMODE_ABSOLUTE) {
        worldMatrix.GetTranslation(out);
    } else {
        out = position;
    }
}

void CEnvInstance::GetRotation(FVEC3& out) const {
    // A new object for each call, so no earlier direction carries over into the result. The other
    // overload leaves the object with the caller.
    CDirectionAngles fresh;
    GetRotation(out, fresh);
}

void CEnvInstance::GetRotation(FVEC3& out, CDirectionAngles& facing) const {
    // The angles from the origin to the point one ahead on the local z axis.
    FVEC3 origin;
    worldMatrix.GetTranslation(origin);
    FVEC3 ahead;
    // Going through the matrix rather than the rotation field makes the parent's turn count for
    // linked instances as well.
    worldMatrix.TransformPoint(FVEC3{0.0f, 0.0f, 1.0f}, ahead);
    facing.Get(Vec3Sub(ahead, origin), out);
    // A direction says nothing about roll, so z is reported as 0 even for a rolled instance.
    out.z = 0.0f;
    if (owner != nullptr && (WorldLinks().GetOwnerFlags(owner) & OWNER_TURNED) != 0) {
        // Adds half a turn for a turned owner: a yaw of 200 becomes 380 and wraps to 20.
        out.y = WrapRange(out.y + 180.0f, 360.0f);
    }
}

const FVEC4& CEnvInstance::GetWorldSphere() {
    // Without an object the stored sphere is returned as it stands, which after Init is all zeros.
    if (object == nullptr || (stateFlags & INSTS_SPHEREVALID) != 0) return worldSphere;
    const BSPHERE& sphere = object->objectBounds.sphere;
    FVEC3 centre = sphere.centre;
    // The offset is in the object's own space, so it is added before the transform and turns and
    // scales with the instance.
    if ((stateFlags & INSTS_SPHEREOFFSET) != 0) centre = Vec3Add(centre, sphereOffset);
    FVEC3 placed;
    worldMatrix.TransformPoint(centre, placed);
    // The largest scale axis is used so that the sphere still encloses an unevenly stretched
    // object: radius 2 with scale 1, 3, 1 gives 6.
    worldSphere = FVEC4{placed.x, placed.y, placed.z, sphere.radius * std::max({scale.x, scale.y, scale.z})};
    stateFlags |= INSTS_SPHEREVALID;
    return worldSphere;
}

const BoundRecord* CEnvInstance::GetObjectBounds() const { return object != nullptr ? &object->GetBounds() : nullptr; }

namespace envinstance {

// Picks the matrix for the four conversions below. A null node, an instance that is not
// hierarchical, or a node without a matrix falls back to the instance's own. The result is a
// reference into storage held elsewhere, so it is meant for use at once, not for keeping.
const _MATRIX& NodeOrInstance(const CEnvInstance* instance, const CEnvObject* node, bool inverse) {
    if (node != nullptr && IsHierarchical(instance)) {
        const _MATRIX* m = inverse ? AnimatedInstanceLink().GetNodeInverseMatrix(instance, node)
                                   : AnimatedInstanceLink().GetNodeMatrix(instance, node);
        if (m != nullptr) return *m;
    }
    return inverse ? instance->inverseMatrix : instance->worldMatrix;
}

}  // namespace envinstance

void CEnvInstance::LocalToWorldPoint(const CEnvObject* node, const FVEC3& in, FVEC3& out) const {
    envinstance::NodeOrInstance(this, node, false).TransformPoint(in, out);
}
void CEnvInstance::WorldToLocalPoint(const CEnvObject* node, const FVEC3& in, FVEC3& out) const {
    envinstance::NodeOrInstance(this, node, true).TransformPoint(in, out);
}
// Vectors go through TransformNormal, which leaves out the translation, so a direction does not
// pick up the instance's position.
void CEnvInstance::LocalToWorldVector(const CEnvObject* node, const FVEC3& in, FVEC3& out) const {
    envinstance::NodeOrInstance(this, node, false).TransformNormal(in, out);
}
void CEnvInstance::WorldToLocalVector(const CEnvObject* node, const FVEC3& in, FVEC3& out) const {
    envinstance::NodeOrInstance(this, node, true).TransformNormal(in, out);
}

// ---- Hierarchy ----

CEnvInstance* CEnvInstance::GetRoot() {
    // An instance without a parent is its own root, so the result is never null.
    CEnvInstance* root = this;
    while (root->parent != nullptr) root = root->parent;
    return root;
}

CEnvInstance* CEnvInstance::FindUnownedAncestor() {
    // The search starts with the instance itself and goes by INSTF_RUNTIME, not by the owner
    // pointer. Null comes back when the flag is set all the way up to the root.
    for (CEnvInstance* i = this; i != nullptr; i = i->parent) {
        if ((i->flags & INSTF_RUNTIME) == 0) return i;
    }
    return nullptr;
}

// Call it on the zone's own instance; the argument is the top of the subtree to enter. The walk
// goes on below an instance that is no mover itself, since movers may hang under it.
void CEnvInstance::AddMover(CEnvInstance* instance) {
    if (zone == nullptr || instance == nullptr) return;
    if (instance->IsMover()) {
        CEnvInstance** link = &zone->movingList;
        bool listed = false;
        // Runs to the end even after a match, because link has to end up at the tail for the
        // append.
        while (*link != nullptr) {
            // Listed already: appending again would close the list into a loop.
            if (*link == instance) listed = true;
            link = &(*link)->nextMover;
        }
        if (!listed) {
            *link = instance;
            instance->nextMover = nullptr;
            zone->MoverLinkedLast(instance);
        }
    }
    for (CEnvInstance* child = instance->firstChild; child != nullptr; child = child->nextSibling) AddMover(child);
}

void CEnvInstance::RemoveMover(CEnvInstance* instance) {
    if (zone == nullptr || instance == nullptr) return;
    if (instance->IsMover()) envinstance::UnlinkFromMovingList(zone, instance);
    for (CEnvInstance* child = instance->firstChild; child != nullptr; child = child->nextSibling) {
        if ((child->stateFlags & INSTS_BETWEENZONES) != 0) {
            // Such a child sits in the list of g_pRootZone, not in this zone's, so it is taken out
            // there and this walk does not go below it.
            if (g_pRootZone != nullptr) g_pRootZone->RemoveMoving(child, INSTS_BETWEENZONES);
        } else {
            RemoveMover(child);
        }
    }
}

// Chooses between two lists: an instance that touches a portal of its root's zone, or is already
// marked as between zones, goes to g_pRootZone, and the others go to the root's own zone.
void CEnvInstance::JoinMovers() {
    CEnvInstance* root = GetRoot();
    if (envinstance::TouchesPortalOfRoot(root, this) || (stateFlags & INSTS_BETWEENZONES) != 0) {
        if (g_pRootZone != nullptr) g_pRootZone->AddMoving(this, INSTS_BETWEENZONES);
    } else {
        root->AddMover(this);
    }
}

void CEnvInstance::LeaveMovers() {
    // Leaving goes by the flag and does not test the portals again, because the instance may have
    // moved away from them since it joined.
    if ((stateFlags & INSTS_BETWEENZONES) != 0) {
        if (g_pRootZone != nullptr) g_pRootZone->RemoveMoving(this, INSTS_BETWEENZONES);
    } else {
        GetRoot()->RemoveMover(this);
    }
}

// Appends at the tail, so children keep the order in which they were added. The child must not be
// an ancestor of this instance: the parent chain would close into a loop and GetRoot would never
// end.
void CEnvInstance::AddChild(CEnvInstance* child) {
    if (child == nullptr || child == this) return;
    // Taken out of its old parent first, so that nextSibling never serves two child lists.
    child->Detach();
    CEnvInstance** link = &firstChild;
    while (*link != nullptr) link = &(*link)->nextSibling;
    *link = child;
    child->nextSibling = nullptr;
    child->parent = this;
    if (!child->IsMover()) return;
    // Asked after the parent link is set, although this instance and the child now share the same
    // root either way.
    CEnvInstance* root = GetRoot();
    // A child also goes to g_pRootZone when its new parent is between zones, or when its own
    // INSTF_BETWEENZONES flag asks for it, whatever the portal test says.
    if (envinstance::TouchesPortalOfRoot(root, child) || (stateFlags & INSTS_BETWEENZONES) != 0 ||
        (child->flags & INSTF_BETWEENZONES) != 0) {
        if (g_pRootZone != nullptr) g_pRootZone->AddMoving(child, INSTS_BETWEENZONES);
    } else {
        root->AddMover(child);
    }
}

void CEnvInstance::Detach() {
    if (parent == nullptr) return;
    CEnvInstance** link = &parent->firstChild;
    while (*link != nullptr && *link != this) link = &(*link)->nextSibling;
    if (*link == nullptr) return;
    // Done while parent is still set, because LeaveMovers finds the right zone through GetRoot.
    // After the unlink the instance would be its own root and stay in the old zone's list.
    if (IsMover()) LeaveMovers();
    *link = nextSibling;
    nextSibling = nullptr;
    parent = nullptr;
}

void CEnvInstance::SetParentLink(int32_t mode, int32_t connector) {
    if (parent != nullptr) {
        if (mode == TRANSFORMMODE_CONNECTORRELATIVE) {
            // The connector is made active before the parent is invalidated and evaluated, so that
            // its matrix is there for the rebuild further down.
            AnimatedInstanceLink().SetConnectorActive(parent, connector);
            parent->Invalidate();
            parent->EvaluateSkeleton(0);
        } else if (linkMode == TRANSFORMMODE_CONNECTORRELATIVE) {
            // Released while linkConnector still names the old connector; it is overwritten below.
            AnimatedInstanceLink().ReleaseConnector(parent, linkConnector);
        }
    }
    const bool wasMover = IsMover() != 0;
    const int32_t oldMode = linkMode;
    linkMode = mode;
    linkConnector = connector;
    const bool isMover = IsMover() != 0;
    // The matrix is rebuilt here only when the mover state flips. Otherwise, as in a change from
    // parent-relative to connector-relative, the new link reaches the matrix with the next
    // rebuild.
    if (wasMover == isMover) return;
    if (!isMover) {
        // Leave while the old mode still makes it a mover, so that the list walks find it.
        linkMode = oldMode;
        LeaveMovers();
        linkMode = mode;
        RebuildMatrix();
        return;
    }
    // The matrix comes first so that JoinMovers tests the portals with the instance at its new
    // place.
    RebuildMatrix();
    JoinMovers();
}

void CEnvInstance::ReattachToRoot() {
    // Fetched before Detach, after which GetRoot would return the instance itself. A root finds
    // itself here and stays as it is.
    CEnvInstance* root = GetRoot();
    Detach();
    if (root != this) root->AddChild(this);
}

// ---- State ----

namespace envinstance {

// Visits parents before their children and leaves out the starting instance, which callers handle
// themselves. The callback must not relink instances, since the walk reads nextSibling after it
// returns.
template <class F>
void ForDescendants(CEnvInstance* instance, F&& apply) {
    for (CEnvInstance* child = instance->firstChild; child != nullptr; child = child->nextSibling) {
        apply(child);
        ForDescendants(child, apply);
    }
}

}  // namespace envinstance

// Returns the earlier state of this instance only. After a recursive call, restoring with that
// value gives every descendant the same state, not the one it had before.
int CEnvInstance::SetVisible(int visible, int recursive) {
    const int was = (flags & INSTF_HIDDEN) == 0 ? 1 : 0;
    auto apply = [visible](CEnvInstance* i) {
        if (visible) i->flags &= ~INSTF_HIDDEN; else i->flags |= INSTF_HIDDEN;
    };
    apply(this);
    if (recursive) envinstance::ForDescendants(this, apply);
    return was;
}

int CEnvInstance::SetCollidable(int collidable, int recursive) {
    const int was = (flags & INSTF_NOCOLLIDE) == 0 ? 1 : 0;
    auto apply = [collidable](CEnvInstance* i) {
        if (collidable) i->flags &= ~INSTF_NOCOLLIDE; else i->flags |= INSTF_NOCOLLIDE;
    };
    apply(this);
    if (recursive) envinstance::ForDescendants(this, apply);
    return was;
}

void CEnvInstance::Disable() {
    flags |= INSTF_DISABLED;
    envinstance::ForDescendants(this, [](CEnvInstance* i) { i->flags |= INSTF_DISABLED; });
}

int32_t CEnvInstance::Enable() {
    const int32_t wasDisabled = (flags & INSTF_DISABLED) != 0 ? 1 : 0;
    flags &= ~INSTF_DISABLED;
    if (wasDisabled != 0) CZone::MoversChanged();
    for (CEnvInstance* child = firstChild; child != nullptr; child = child->nextSibling) {
        // A child whose owner is not enabled stays disabled together with everything below it.
        // Disable makes no such exception, so Enable does not always undo it in full.
        if (child->owner == nullptr || (WorldLinks().GetOwnerFlags(child->owner) & OWNER_ENABLED) != 0) child->Enable();
    }
    return wasDisabled;
}

void CEnvInstance::SetRayWhenDisabled(bool on) {
    if (!on) {
        flags &= ~INSTF_RAYWHENDISABLED;
        return;
    }
    if ((flags & INSTF_RAYWHENDISABLED) != 0) return;
    flags |= INSTF_RAYWHENDISABLED;
    CZone::MoversChanged();
}

void CEnvInstance::CopyStateFlags(const CEnvInstance& other) {
    // Bits within INSTF_COPIEDSTATE come from the other instance and the rest stay. IsMover does
    // not read this word, so the moving lists need no update.
    flags = (flags & ~INSTF_COPIEDSTATE) | (other.flags & INSTF_COPIEDSTATE);
    CZone::MoversChanged();
}

int CEnvInstance::IsObjectKind() const {
    // Kinds 5, 11 to 13 and those above 18 fall outside the ranges, and so does 0, the value Init
    // gives.
    return ((kind >= 1 && kind <= 4) || (kind >= 6 && kind <= 10) || (kind >= 14 && kind <= 18)) ? 1 : 0;
}

int CEnvInstance::IsStaticRoot() const { return (parent == nullptr && owner == nullptr && !IsObjectKind()) ? 1 : 0; }

// With an owner only INSTS_OWNEDSTATIC decides; INSTS_MOVABLE and the link mode count only without
// one. Changing any of these on a listed instance calls for LeaveMovers before and JoinMovers
// after, as SetParentLink does, because RemoveMover passes over an instance that no longer counts
// as a mover.
int CEnvInstance::IsMover() const {
    if (owner != nullptr) return (stateFlags & INSTS_OWNEDSTATIC) == 0 ? 1 : 0;
    return ((stateFlags & INSTS_MOVABLE) != 0 || linkMode != TRANSFORMMODE_ABSOLUTE) ? 1 : 0;
}

// Unsigned subtraction stays right when the counter wraps: stamp 0xFFFFFFFF and frame 2 give 3.
int CEnvInstance::FramesSinceRendered() const { return static_cast<int>(s_renderFrame - renderStamp); }

// Only the hash is kept, with case ignored. No name gives 0, the same id EnvInstanceId returns for
// a null instance.
void CEnvInstance::SetName(const char* name) { nameHash = name != nullptr ? CalcHashNoCase(name) : 0; }

// ---- Lights ----

int CEnvInstance::AddActiveLight(uint8_t light) {
    for (int i = 0; i < activeLightCount; ++i) {
        if (activeLights[i] == light) return i;
    }
    // A full list returns kMaxActiveLights, one past the last slot, so the result has to be
    // checked before it is used as an index. A light already listed returns its old slot even
    // then.
    if (activeLightCount >= kMaxActiveLights) return kMaxActiveLights;
    activeLights[activeLightCount] = light;
    return activeLightCount++;
}

void CEnvInstance::CopyActiveLights(const CEnvInstance& other) {
    // The array is copied whole, so the count is clamped to keep loops over it within bounds.
    activeLightCount = std::clamp(other.activeLightCount, 0, kMaxActiveLights);
    std::copy(std::begin(other.activeLights), std::end(other.activeLights), std::begin(activeLights));
}

// ---- Damage ----

void CEnvInstance::MakeDamagable() {
    // An existing record is reused and reset, so its address stays the same while health, light,
    // sounds and blast return to their defaults.
    if (damage == nullptr) {
        MEM_OWNER("EnvInstance", "CEnvInstance::MakeDamagable");
        damage = new _DAMAGEINFO;
    }
    *damage = _DAMAGEINFO{};
    flags |= INSTF_DAMAGEABLE;
}

int CEnvInstance::Damage(float amount) {
    // A negative health marks an instance that is already destroyed, so the effects below run once
    // and the hit that destroys it is the one that returns 1. A blast that reaches it again
    // changes nothing.
    if ((flags & INSTF_DAMAGEABLE) == 0 || damage == nullptr || damage->health < 0.0f) return 0;
    damage->health -= amount;
    // Health of exactly 0 still stands: 10 less 10 returns 0 here, and a further hit of 1 takes it
    // to -1 and breaks it.
    if (damage->health >= 0.0f) return 0;

    damageHandler = nullptr;
    if (damage->light != kNoLight) {
        const CRenderContext* context = ContextOrWorld(renderContext);
        CLights* lights = context != nullptr && context->lights != nullptr ? context->lights : g_pWorldLights;
        if (lights != nullptr) lights->SetSwitchedOn(damage->light, 0);
    }
    if (damage->soundOff != -1) GameLinks().EnableEnvSound(damage->soundOff, 0);
    if (damage->soundOn != -1) GameLinks().EnableEnvSound(damage->soundOn, 1);

    int blast = 0;
    if (damage->blastRadius >= 0.0f && damage->blastDamage > 0.0f) {
        FVEC3 at;
        GetPlacedPosition(at);
        SpawnBlastDebris(at, damage->blastRadius * envinstance::kBlastDebrisSize, envinstance::kBlastDebrisFactor);
        at.y += envinstance::kBlastRaise;
        if (g_pBlastManager != nullptr) {
            g_pBlastManager->AddBlast(at, GetRoot(), damage->blastRadius, damage->blastDamage, nullptr, 0,
                                      envinstance::kInstanceBlastFlags, nullptr, 0.0f, 0.0f, nullptr);
        } else {
            DebugMessage("no blast manager: blast of %s (radius %.1f, damage %.1f) at %.1f %.1f %.1f not raised",
                         GetName().c_str(), damage->blastRadius, damage->blastDamage, at.x, at.y, at.z);
        }
        // Set even without a blast manager, so the pieces are told of the blast either way.
        blast = 1;
    }
    DetachPieces(damage->debrisObject, damage->pieceCount, blast);
    if (g_pDecalManager != nullptr) g_pDecalManager->HideDecalsOf(this);
    DamageChildren();
    flags |= INSTF_DISABLED;
    // Last, because GetRoot, the placed position and DamageChildren above all depend on the parent
    // link.
    Detach();
    return 1;
}

void CEnvInstance::DamageChildren() {
    CEnvInstance* child = firstChild;
    while (child != nullptr) {
        // Read beforehand, since the branches below may detach the child or append it elsewhere,
        // and both change nextSibling.
        CEnvInstance* next = child->nextSibling;
        if ((child->flags & INSTF_DAMAGEABLE) != 0 && child->damage != nullptr) {
            // One more than its health, so that the hit destroys it.
            child->Damage(child->damage->health + 1.0f);
        } else if (child->IsMover()) {
            // Movers outlive the destroyed instance: they pass to its parent, or become roots when
            // there is none.
            if (parent != nullptr) {
                parent->AddChild(child);
            } else {
                child->Detach();
            }
        } else {
            child->flags |= INSTF_DISABLED;
            child->DamageChildren();
            child->Detach();
        }
        child = next;
    }
}

int CEnvInstance::DetachPieces(CEnvObject* debris, int32_t count, int blast) {
    if (g_pPropPool == nullptr) return 0;
    return g_pPropPool->DetachPieces(this, debris, count, envinstance::kPiecePriority, blast, 1.0f, 0);
}

int CEnvInstance::DefaultDamageCallback(CEnvInstance* instance, float amount, CEnvInstance* other) {
    if (instance == nullptr) return 1;
    // Something moving struck the instance (a vehicle, a thrown prop): the log tells what and how hard.
    const float before = instance->damage != nullptr ? instance->damage->health : 0.0f;
    const int broken = instance->Damage(amount);
    EventLogLine("world", "instance %s struck by %s: %.2f, health %.2f -> %.2f%s", instance->GetName().c_str(),
                 other != nullptr ? other->GetName().c_str() : "nothing", amount, before,
                 instance->damage != nullptr ? instance->damage->health : 0.0f, broken != 0 ? ", broken" : "");
    // Returns 1 whether or not the instance broke; the outcome appears only in the log line.
    return 1;
}

// ---- Vertex animation ----

void CEnvInstance::SetAnimRunning(int run) {
    // Only the value 1 runs the animation; any other number, 2 included, pauses it.
    if (run == 1) flags &= ~INSTF_ANIMPAUSED; else flags |= INSTF_ANIMPAUSED;
}

namespace envinstance {

int FrameCountOf(const CEnvObject* object) {
    if (object == nullptr || object->vertexAnim == nullptr) return 0;
    return static_cast<int>(object->vertexAnim->FrameCount());
}

}  // namespace envinstance

int CEnvInstance::GetLastAnimFrame() const {
    const int count = envinstance::FrameCountOf(object);
    // Never below 1, because StepAnim uses it as the divisor of fmod and 0 would give NaN. An
    // object with 20 frames gives 19, one with a single frame gives 1.
    return count >= 2 ? count - 1 : 1;
}

void CEnvInstance::UpdateAnim() { StepAnim(g_pGameClock != nullptr ? g_pGameClock->GetFrameTime() : 0.0f); }

void CEnvInstance::StepAnim(float seconds) {
    if ((flags & INSTF_ANIMPAUSED) != 0) return;
    // From frame 4 at speed 30, half a second leads to 19; with a last frame of 10 the remainder
    // below makes that 9.
    animFrame += seconds * animSpeed;
    const float last = static_cast<float>(GetLastAnimFrame());
    if (animFrame >= last) {
        if ((flags & INSTF_ANIMSTOPATEND) != 0) {
            animFrame = last;
            // The speed is zeroed as well, so playing again needs a new animSpeed, not just an
            // earlier frame.
            animSpeed = 0.0f;
        } else {
            // A remainder, so that a long step cannot leave the frame past the last.
            animFrame = std::fmod(animFrame, last);
        }
    } else if (animFrame < 0.0f) {
        // Playing backwards: fmod keeps the sign, so -12 with a last frame of 10 gives -2 and then
        // 8. INSTF_ANIMSTOPATEND has no effect on this side.
        animFrame = std::fmod(animFrame, last);
        if (animFrame < 0.0f) animFrame += last;
    }
}

float CEnvInstance::GetDrawnAnimFrame() const {
    const int count = envinstance::FrameCountOf(object);
    const float highest = count > 1 ? static_cast<float>(count - 1) : 0.0f;
    // With one frame or none, animFrame may still run between 0 and 1, because GetLastAnimFrame
    // returns 1 there. The clamp keeps the drawn frame at 0.
    return std::clamp(animFrame, 0.0f, highest);
}

// ---- Query stages ----

void CEnvInstance::GetWorldBox(FVEC3& minimum, FVEC3& maximum) const {
    if (object == nullptr) {
        worldMatrix.GetTranslation(minimum);
        maximum = minimum;
        return;
    }
    const BoundRecord& box = object->GetBounds();
    // Starts inside out, so the first corner replaces both limits.
    minimum = FVEC3{1e30f, 1e30f, 1e30f};
    maximum = FVEC3{-1e30f, -1e30f, -1e30f};
    for (int corner = 0; corner < 8; ++corner) {
        // The three bits of corner choose the sides: 5 takes the maximum x, minimum y and maximum
        // z. All eight are needed, because after a rotation any of them may be the outermost.
        const FVEC3 local{(corner & 1) ? box.maximum.x : box.minimum.x, (corner & 2) ? box.maximum.y : box.minimum.y,
                          (corner & 4) ? box.maximum.z : box.minimum.z};
        FVEC3 placed;
        worldMatrix.TransformPoint(local, placed);
        minimum = FVEC3{std::min(minimum.x, placed.x), std::min(minimum.y, placed.y), std::min(minimum.z, placed.z)};
        maximum = FVEC3{std::max(maximum.x, placed.x), std::max(maximum.y, placed.y), std::max(maximum.z, placed.z)};
    }
}

// Only widens the box passed in, so the caller has to start it with sensible or inverted limits.
// force lets in instances flagged INSTF_NOTSOLID but never movers, and children are visited even
// when their parent is left out.
void CEnvInstance::AccumulateStaticBounds(FVEC3& minimum, FVEC3& maximum, int force) {
    if (!IsMover() && ((flags & INSTF_NOTSOLID) == 0 || force)) {
        FVEC3 low, high;
        GetWorldBox(low, high);
        minimum = FVEC3{std::min(minimum.x, low.x), std::min(minimum.y, low.y), std::min(minimum.z, low.z)};
        maximum = FVEC3{std::max(maximum.x, high.x), std::max(maximum.y, high.y), std::max(maximum.z, high.z)};
    }
    for (CEnvInstance* child = firstChild; child != nullptr; child = child->nextSibling) {
        child->AccumulateStaticBounds(minimum, maximum, force);
    }
}

int CEnvInstance::ReadOcTree(ByteReader& reader) {
    if (zone == nullptr) return 0;
    return ReadZoneOcTree(*zone, reader, GetName().c_str()) > 0 ? 1 : 0;
}

void CEnvInstance::LinkZoneOcTree() {
    if (zone == nullptr || zone->octree == nullptr) return;
    // The leaves keep what the table gives; a file numbered over another instance list is only
    // reported, since its entries then bind the wrong instances (walls and floors that do not stop).
    const int stray = zone->octree->LinkLeafInstances(this);
    if (stray > 0)
        DebugMessage("Octree of zone %s: %d leaf entries name no static instance of the zone; the octree file "
                     "does not match the world's instance list",
                     GetName().c_str(), stray);
}

// ---- Render info from the environment text ----

int CEnvInstance::InitRenderInfo(const _RENDERINFOBLOCK& block) {
    // Dropped first and set again by either part below, so a block that matches nothing leaves it
    // off.
    flags &= ~INSTF_USERENDERINFO;
    int setUp = 0;
    if ((block.blockFlags & 0x1) != 0) {
        // An entry is taken when a drawn mesh node of the object uses its first texture.
        auto usedByObject = [this](const char* name) {
            constexpr uint32_t kNotDrawn = OBJF_HITREGION | OBJF_CONNECTOR | OBJF_BOUNDSONLY | OBJF_SHADOWMESH;
            for (const CEnvObject* node = object; node != nullptr; node = node->nextNode) {
                if (node->geometryKind != GEOM_MESH || node->mesh == nullptr || (node->objectFlags & kNotDrawn) != 0)
                    continue;
                for (const CVertexBuffer* b = node->mesh->First(); b != nullptr; b = b->next) {
                    if (b->texture != nullptr && StrEqualNoCase(b->texture->name, name)) return true;
                }
            }
            return false;
        };
        // The indexes are gathered first so that the arrays get their exact size. If entries 0 and
        // 3 match, the count is 2 and entry 3 lands in slot 1.
        std::vector<int> taken;
        for (int i = 0; i < block.count && i < kRenderInfoMaxEntries; ++i) {
            if (usedByObject(block.entries[i].usedName)) taken.push_back(i);
        }
        const CRenderContext* context = ContextOrWorld(renderContext);
        CTextureManager* textures = context != nullptr ? context->textures : nullptr;
        if (!taken.empty()) {
            // The old table goes only when a new one is about to replace it. This also releases
            // the effect parameters.
            FreeRenderInfo();
            MEM_OWNER("EnvInstance", "CEnvInstance::InitRenderInfo");
            auto* table = new MaterialTextureTable;
            table->count = static_cast<int32_t>(taken.size());
            table->used = new CTexturePage*[taken.size()];
            table->replacement = new CTexturePage*[taken.size()];
            table->values = new float[taken.size()];
            for (size_t k = 0; k < taken.size(); ++k) {
                const _RENDERINFOBLOCK::Entry& entry = block.entries[taken[k]];
                // Slot k of used, replacement and values belongs to the same entry. Without a
                // texture manager the page slots hold null but still count.
                table->used[k] = textures != nullptr ? textures->AddTexture(entry.usedName, 0) : nullptr;
                table->replacement[k] = textures != nullptr ? textures->AddTexture(entry.replacementName, 0) : nullptr;
                table->values[k] = entry.value;
            }
            // ToEffect hands out the address of entries, so this view has to match the arrays and
            // the count.
            table->entries.pages = table->used;
            table->entries.reflections = table->replacement;
            table->entries.amounts = table->values;
            table->entries.count = static_cast<uint32_t>(table->count);
            renderInfo.materialTextures = table;
            flags |= INSTF_USERENDERINFO;
            setUp = 1;
        }
    }
    if ((block.blockFlags & 0x2) != 0) {
        renderInfo.mode = 24;
        renderInfo.effectIndex = static_cast<uint32_t>(block.effectIndex);
        flags |= INSTF_USERENDERINFO | INSTF_HASEFFECT;
        return 1;
    }
    // Without the effect bit the index is set to all ones, which keeps 0 free as a real index. The
    // result then depends on whether a texture table was built.
    renderInfo.effectIndex = 0xFFFFFFFFu;
    return setUp;
}
