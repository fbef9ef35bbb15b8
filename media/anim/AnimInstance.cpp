/*
 * Drives a node hierarchy from two animation layers and turns it into matrices for each bone.
 * Create sizes the matrices, poses and remap tables from the node count, then builds the
 * connectors and joint tables. After that Animate advances the layers and clears the evaluated
 * flag, and the next matrix reader runs EvaluateSkeleton, which writes poses[curPose], the model
 * matrices and the world matrices in one pass over the node list. Inverses are only marked there
 * and worked out by SettleInverses. Code that changes layers, overrides or placement must call
 * Invalidate, or readers keep getting the old matrices.
 */
#include "dynamics/RagDollDynObject.h"
#include "media/anim/AnimInstance.h"

#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/Hash.h"
#include "Core/MatrixMaths.h"
#include "Core/MemTrack.h"
#include "media/anim/AnimManager.h"
#include "media/anim/JointTable.h"
#include "media/anim/NodeOverrideList.h"
#include "media/anim/SimpleAnim.h"
#include "shell/Kelm.h"
#include "world/EnvObject.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

int g_AnimBlendSwitch = 1;
int g_AnimLevelOfDetail = 0;
CFastAllocator<CAnimInstance> g_AnimInstancePool;

namespace animinstance {

// PoseKey returns this by reference for indexes outside the arrays, so it has to outlive the call.
const PRSKey kRestKey{};

uint32_t SaveTag() {
    static const uint32_t tag = CalcHash("ANIMATION_SAVE");
    return tag;
}

uint32_t SpineHash() {
    static const uint32_t hash = CalcHash("BIP01 SPINE");
    return hash;
}

// Rigid and bone nodes take part in connectors and skinned-pass flags.
bool IsRigidOrBone(const CEnvObject* node) {
    return node->geometryKind == GEOM_MESH || node->geometryKind == GEOM_MESH3;
}

// EvaluateSkeleton steps through the connector records with this test, so it must pick the same
// nodes as InitConnectors does when it fills them.
bool IsConnectorNode(const CEnvObject* node) {
    return IsRigidOrBone(node) && (node->objectFlags & OBJF_CONNECTOR) != 0;
}

int CountNodes(const CEnvObject* object) {
    int nodes = 0;
    if (object != nullptr) object->CountNodes(&nodes, nullptr);
    return nodes;
}

// Returns null when the pool has no run to give; the loop condition then skips the clearing. The
// run must go back with the same count, which Free takes from boneCount.
_MATRIX* NewMatrixRun(int count) {
    _MATRIX* run = g_MatrixPool.NewArray(count);
    for (int i = 0; run != nullptr && i < count; ++i) run[i] = _MATRIX{};
    return run;
}

}  // namespace animinstance

const TransformData* FindSkeletonRecord(const CEnvObject* object) {
    for (const CEnvObject* node = object; node != nullptr; node = node->nextNode) {
        if (node->transformData != nullptr) return node->transformData;
    }
    return nullptr;
}

CAnimInstance::CAnimInstance() = default;

CAnimInstance::~CAnimInstance() {
    MEM_OWNER("AnimInstance", "CAnimInstance::~CAnimInstance");
    delete simpleAnim;
    FreeDrawRecords(1, 1);
}

// ---- The virtual operations ----

int CAnimInstance::SetPosition(const FVEC3& newPosition, int propagate) {
    // World matrices are the model matrices times the instance's worldMatrix, so a change of
    // placement makes every one of them stale even when the pose is the same.
    const int result = CEnvInstance::SetPosition(newPosition, propagate);
    Invalidate();
    // Stays set until the next EvaluateSkeleton that finds work to do. SetRotation and
    // RebuildMatrix invalidate without setting it.
    animFlags |= ANIMF_MOVED;
    return result;
}

int CAnimInstance::SetRotation(const FVEC3& angles) {
    const int result = CEnvInstance::SetRotation(angles);
    Invalidate();
    return result;
}

int CAnimInstance::SetRotationTurned(const FVEC3& angles) {
    const int result = CEnvInstance::SetRotationTurned(angles);
    Invalidate();
    animFlags |= ANIMF_MOVED;
    return result;
}

void CAnimInstance::SetPlacement(const FVEC3& position, const FVEC3& angles, int turned) {
    CEnvInstance::SetPlacement(position, angles, turned);
    Invalidate();
    animFlags |= ANIMF_MOVED;
}

void CAnimInstance::RebuildMatrix() {
    CEnvInstance::RebuildMatrix();
    Invalidate();
}

// ---- Creation and release ----

void CAnimInstance::Init(CRenderContext* context, uint32_t flagsWord) {
    CEnvInstance::Init(context, flagsWord);
    g_AnimLodSwitch = 1;
    // Needs the breathing and colourize pointers to be null or owned, which the field defaults
    // ensure for a new instance.
    FreeDrawRecords(1, 1);
    jointTypeTable = nullptr;
    jointTable = nullptr;
    connectors.clear();
    boneCount = 0;
    // The pointers are dropped here, not returned to the pool, so an instance that holds matrices
    // must go through Free before it is set up again.
    modelMatrices = worldMatrices = inverseMatrices = nullptr;
    inversePending.clear();
    inversesPending = false;
    ragDollLookups = nullptr;
    ownerWord = 0;
    creationObject = nullptr;
    lodObjects[0] = lodObjects[1] = nullptr;
    MEM_OWNER("AnimInstance", "CAnimInstance::Init");
    delete simpleAnim;
    simpleAnim = nullptr;
    nodeOverrides = nullptr;
    skinContext = nullptr;
    poses[0].clear();
    poses[1].clear();
    // -1 means no pose has been kept yet: PoseKey then answers with the rest key, and evaluation
    // does not blend from a pose.
    prevPose = -1;
    curPose = 0;
    animFlags = ANIMF_DRAWRIGID;
    evaluations = 0;
    stateFlags |= INSTS_ANIMATED;
    g_AnimLevelOfDetail = 1;
}

int CAnimInstance::Create(int32_t kindValue, CEnvObject* objectValue, CAnim* anim, const FVEC3* scaleValue,
                          const FVEC3& positionValue, const FVEC3& rotationValue, const char* name) {
    // Setup comes first, as the later steps read the object it installs. The node count follows,
    // because the remap tables, matrix runs, pending marks and poses are all sized by it.
    Setup(kindValue, objectValue, scaleValue, positionValue, rotationValue, name);
    boneCount = animinstance::CountNodes(objectValue);
    creationObject = objectValue;
    if (anim == nullptr) layers[0].flags = layers[1].flags = 0;
    layers[0].CreateRemapTable(boneCount);
    layers[1].CreateRemapTable(boneCount);
    Invalidate();

    modelMatrices = animinstance::NewMatrixRun(boneCount);
    worldMatrices = animinstance::NewMatrixRun(boneCount);
    inverseMatrices = animinstance::NewMatrixRun(boneCount);
    {
        MEM_OWNER("AnimInstance", "CAnimInstance::Create");
        inversePending.assign(static_cast<size_t>(std::max(boneCount, 0)), 0);
    }
    inversesPending = false;
    if (boneCount > 0) {
        worldMatrices[0].Identity();
        inverseMatrices[0].Identity();
    }
    // Three runs of 64-byte matrices plus 40 bytes make 232 bytes per bone, so a skeleton of 50
    // bones adds 11600.
    memoryCount += 3 * 64 * boneCount + 40 * boneCount;

    // Must run before the first PlayAnim below: that call evaluates the skeleton, which writes
    // into poses[curPose] and needs the array at full size.
    ResetPosesToRest();

    connectorCount = objectValue != nullptr ? objectValue->CountConnectorNodes() : 0;
    InitConnectors(objectValue);

    // The flag is read from the root only, but the size limit is then set on each GEOM_MESH node
    // of the object, which other instances of the same object will see too.
    if (objectValue != nullptr && (objectValue->objectFlags & OBJF_TURNED) != 0) {
        for (CEnvObject* node = objectValue; node != nullptr; node = node->nextNode) {
            if (node->geometryKind == GEOM_MESH) node->minimumApparentSize = 0.2f;
        }
    }
    // Both layers are started without an animation before the joint tables are built, and the
    // requested animation starts only afterwards. The bone heights measured for the type table are
    // therefore not taken from a frame of that animation.
    PlayAnim(0, nullptr, kAnimLoopForever, 0, 3.0f);
    PlayAnim(1, nullptr, kAnimLoopForever, 0, 3.0f);
    if (jointTypeTable == nullptr) BuildJointTypeTable();
    if (jointTable == nullptr) BuildJointTable();
    PlayAnim(0, anim, kAnimLoopForever, 0, 3.0f);
    CRagDollDynObject::GenerateLookups(this);
    return 1;
}

void CAnimInstance::Free() {
    // boneCount must still be the count the runs were allocated with. SetEnvObject keeps this true
    // by refusing an object with a different node count.
    g_MatrixPool.DeleteArray(&modelMatrices, boneCount);
    g_MatrixPool.DeleteArray(&worldMatrices, boneCount);
    g_MatrixPool.DeleteArray(&inverseMatrices, boneCount);
    inversePending.clear();
    // clear alone leaves the capacity allocated, so shrinking is what asks for the memory back.
    inversePending.shrink_to_fit();
    inversesPending = false;
    layers[0].Free();
    layers[1].Free();
    for (std::vector<PRSKey>& pose : poses) {
        pose.clear();
        pose.shrink_to_fit();
    }
    connectors.clear();
    connectors.shrink_to_fit();
    MEM_OWNER("AnimInstance", "CAnimInstance::Free");
    delete simpleAnim;
    simpleAnim = nullptr;
    FreeDrawRecords(1, 1);
    // What the base owns (zone, render blocks, damage record) goes too.
    CEnvInstance::Free();
}

CAnimInstance* NewAnimInstance(CRenderContext* context, uint32_t flagsWord) {
    CAnimInstance* instance = g_AnimInstancePool.New();
    instance->Init(context, flagsWord);
    return instance;
}

void DeleteAnimInstance(CAnimInstance** instance) { g_AnimInstancePool.Delete(instance); }

// Gives both pose arrays the same rest keys, so a blend that starts before anything else was
// evaluated begins at the rest pose. Nodes whose index lies outside the skeleton record keep a
// default key.
void CAnimInstance::ResetPosesToRest() {
    const TransformData* skeleton = FindSkeletonRecord(object);
    MEM_OWNER("AnimInstance", "CAnimInstance::ResetPosesToRest");
    poses[0].assign(static_cast<size_t>(boneCount), PRSKey{});
    poses[1].assign(static_cast<size_t>(boneCount), PRSKey{});
    prevPose = 0;
    curPose = 1;
    if (skeleton == nullptr || skeleton->keys == nullptr) return;
    for (const CEnvObject* node = object; node != nullptr; node = node->nextNode) {
        const int index = node->nodeIndex;
        if (index < 0 || index >= boneCount || index >= skeleton->count) continue;
        poses[0][static_cast<size_t>(index)] = skeleton->keys[index];
        poses[1][static_cast<size_t>(index)] = skeleton->keys[index];
    }
}

// Fills the records in node list order, which EvaluateSkeleton relies on to pair them up again.
// Old records are thrown away with their attachments, so a caller that wants to keep those must
// save them first, as SetEnvObject does.
void CAnimInstance::InitConnectors(CEnvObject* first) {
    MEM_OWNER("AnimInstance", "CAnimInstance::InitConnectors");
    connectors.assign(static_cast<size_t>(std::max(connectorCount, 0)), AnimConnector{});
    size_t next = 0;
    for (CEnvObject* node = first; node != nullptr; node = node->nextNode) {
        if (!animinstance::IsRigidOrBone(node)) continue;
        const bool skinned = (node->objectFlags & OBJF_DRAWSKINS) != 0;
        if ((node->objectFlags & OBJF_CONNECTOR) == 0) {
            if (skinned) animFlags |= ANIMF_DRAWSKINS;
            continue;
        }
        // With the records used up, further connector nodes get none, but the walk goes on because
        // a later ordinary node may still turn on the skinned pass.
        if (next >= connectors.size()) continue;
        AnimConnector& record = connectors[next++];
        record.node = node;
        record.nodeIndex = node->nodeIndex;
        // A connector for which this test holds stays on for good. One that is only skinned is
        // evaluated through CONNF_ALWAYS, and the rest start with no flags, so they are skipped
        // until something switches them on.
        if (first->IsParentOfAny(node)) {
            record.flags = CONNF_ON | CONNF_PERMANENT;
            if (skinned) animFlags |= ANIMF_DRAWSKINS;
        } else if (skinned) {
            record.flags = CONNF_ALWAYS | CONNF_PERMANENT;
            animFlags |= ANIMF_DRAWSKINS;
        }
    }
}

// ---- Evaluation ----

void CAnimInstance::EvaluateSkeleton(int force) {
    // force does not override this early return: it only brings in connectors that are off. A
    // caller that needs a fresh pass must call Invalidate first.
    if ((animFlags & ANIMF_EVALUATED) != 0) return;
    animFlags &= ~ANIMF_MOVED;
    if (object == nullptr || modelMatrices == nullptr) {
        // Marked as evaluated even with nothing to work on, so readers do not come back here until
        // the next Invalidate.
        animFlags |= ANIMF_EVALUATED;
        return;
    }
    ++evaluations;
    const TransformData* skeleton = FindSkeletonRecord(object);
    size_t connector = 0;
    int j = 0;
    // The list must hold parents before their children, since a child multiplies by the parent's
    // model matrix written earlier in this pass. j counts list positions and moves on for skipped
    // nodes too, because the type table is indexed by position and not by nodeIndex.
    for (const CEnvObject* node = object; node != nullptr; node = node->nextNode, ++j) {
        if (animinstance::IsConnectorNode(node)) {
            // The record is consumed even when the connector is off, which keeps the following
            // connector nodes matched to their own records.
            const AnimConnector* record = connector < connectors.size() ? &connectors[connector++] : nullptr;
            const bool evaluated = record != nullptr && (record->flags & (CONNF_ON | CONNF_ALWAYS)) != 0;
            // A skipped connector keeps the matrices of the last pass that included it.
            if (force == 0 && !evaluated) continue;
        }
        const int index = node->nodeIndex;
        if (index < 0 || index >= boneCount) continue;

        // Type 1 marks nodes above the spine. They follow layer 1 when it has an animation and
        // fall back to layer 0 otherwise; without a table each node counts as type 0.
        const int type = (jointTypeTable != nullptr && j < jointTypeTable->count) ? jointTypeTable->values[j] : 0;
        const CAnimData& layer = (type != 0 && layers[1].anim != nullptr) ? layers[1] : layers[0];
        // sample chooses the key and the fraction of weight says how far to interpolate. In plain
        // playback both are the frame: 7.25 with 5 keys gives key 7 % 5 = 2, moved a quarter of
        // the way to key 3.
        float sample = layer.frame;
        float weight = layer.frame;
        bool fromPose = false;
        if (layer.IsBlending()) {
            // While blending, the fraction of frame is the progress of the blend and targetFrame
            // names the key to reach. Frame 0.4 with target 12 lies 40% of the way from the kept
            // pose to key 12.
            sample = layer.targetFrame;
            fromPose = g_AnimBlendSwitch != 0;
        }
        // A fade on layer 1 uses that layer's frame as the progress. If layer 1 has no animation
        // left, the key comes from layer 0, so the upper body moves from the kept pose back to the
        // whole-body motion.
        if (type == 1 && layers[1].IsFading()) {
            weight = layers[1].frame;
            sample = layer.frame;
            fromPose = g_AnimBlendSwitch != 0;
        }

        _MATRIX m;
        PRSKey& current = poses[curPose][static_cast<size_t>(index)];
        const int track = layer.anim != nullptr ? layer.GetTrack(index) : kNoTrack;
        const CPRSAnim* keys = (track != kNoTrack && track < layer.anim->trackCount)
                                   ? &layer.anim->tracks[static_cast<size_t>(track)]
                                   : nullptr;
        if (keys != nullptr && keys->keyCount > 0) {
            const int n = keys->keyCount;
            float t = weight - std::trunc(weight);
            int i = static_cast<int>(sample) % n;
            // The remainder of a negative frame is negative in C++; adding n brings it back into 0
            // to n - 1.
            if (i < 0) i += n;
            if (fromPose && prevPose >= 0) {
                const PRSKey kept = poses[prevPose][static_cast<size_t>(index)];
                PRSInterpolate(kept, keys->keys[static_cast<size_t>(i)], t, m, &current);
            } else if (t == 0.0f || n < 2) {
                MatrixFromPRS(keys->keys[static_cast<size_t>(i)], m);
                current = keys->keys[static_cast<size_t>(i)];
            } else {
                int k = (i + 1) % n;
                // On a loop count of 0 the last key must not slide back towards the first. With 10
                // keys and i = 9, k wraps to 0, so both are set to 9 and t to 0, which holds the
                // final key.
                if (layer.loops == 0 && k == 0) {
                    i = k = n - 1;
                    t = 0.0f;
                }
                PRSInterpolate(keys->keys[static_cast<size_t>(i)], keys->keys[static_cast<size_t>(k)], t, m, &current);
            }
        } else if (skeleton != nullptr && index < skeleton->count) {
            m = skeleton->matrices != nullptr ? skeleton->matrices[index] : _MATRIX{};
            if (skeleton->matrices == nullptr) MatrixFromPRS(skeleton->keys[index], m);
            current = skeleton->keys[index];
        } else {
            m.Identity();
            current = PRSKey{};
        }
        if (node->parentNode != nullptr) {
            const int parentIndex = node->parentNode->nodeIndex;
            // Local times parent gives object space. A root node has no parent and keeps its local
            // matrix.
            if (parentIndex >= 0 && parentIndex < boneCount) MatrixMultiply(m, m, modelMatrices[parentIndex]);
        }
        if (nodeOverrides != nullptr) {
            const int entries = std::min<int>(nodeOverrides->count, CNodeOverrideList::kMaxEntries);
            for (int e = 0; e < entries; ++e) {
                const CNodeOverride& entry = nodeOverrides->entries[e];
                // The override multiplies from the left, so it acts in the node's own space before
                // the parent chain. It goes into the stored model matrix, so children inherit it,
                // and several active entries for one node are applied on top of each other.
                if (entry.active == 1 && entry.nodeHash == node->nodeHash) MatrixMultiply(m, entry.matrix, m);
            }
        }
        modelMatrices[index] = m;
        MatrixMultiply(worldMatrices[index], m, worldMatrix);
        // Create gives the marks one entry per bone, so the inverse is normally left for
        // SettleInverses. A bone without a mark gets its inverse at once, as nothing would work it
        // out later.
        if (static_cast<size_t>(index) < inversePending.size()) {
            inversePending[static_cast<size_t>(index)] = 1;
            inversesPending = true;
        } else if (!MatrixInverse(inverseMatrices[index], nullptr, worldMatrices[index])) {
            inverseMatrices[index].Identity();
        }
    }
    animFlags |= ANIMF_EVALUATED;
}

// Costs one test when nothing is pending. Only marked bones are inverted, so inverses of
// connectors skipped by the last evaluation are kept.
void CAnimInstance::SettleInverses() {
    if (!inversesPending) return;
    inversesPending = false;
    if (worldMatrices == nullptr || inverseMatrices == nullptr) return;
    const size_t count = std::min(inversePending.size(), static_cast<size_t>(std::max(boneCount, 0)));
    for (size_t i = 0; i < count; ++i) {
        if (inversePending[i] == 0) continue;
        inversePending[i] = 0;
        // A world matrix that cannot be inverted, for example one with zero scale, yields the
        // identity instead of leaving an old inverse in place.
        if (!MatrixInverse(inverseMatrices[i], nullptr, worldMatrices[i])) inverseMatrices[i].Identity();
    }
}

// ---- Layers ----

void CAnimInstance::TurnPoses() {
    // The first call only picks the two slots. Later calls copy the current pose into the kept one
    // and leave the indexes alone, so evaluation goes on writing to the same array while the copy
    // stays fixed as the start of a blend.
    if (prevPose < 0) {
        prevPose = 0;
        curPose = 1;
        return;
    }
    poses[prevPose] = poses[curPose];
}

int CAnimInstance::PlayAnim(int layer, CAnim* anim, int32_t loops, int blend, float blendRate) {
    if (layer < 0 || layer > 1) return 0;
    // Read before Play, which may change the layer. When layer 0 had no animation there is no
    // motion to blend from, so the blend request is dropped and the skeleton is evaluated straight
    // away.
    const bool layer0Had = layers[0].anim != nullptr;
    CAnimData& data = layers[layer];
    // The remap ties this object's node indexes to the tracks of one animation, so replaying the
    // same animation can keep it.
    if (anim != nullptr && anim != data.anim) data.BuildRemap(object, boneCount, anim);
    // Must come before Play, so that the kept pose is the one last evaluated under the old
    // animation.
    TurnPoses();
    data.Play(this, anim, loops, layer0Had ? blend : 0, blendRate);
    if (!layer0Had) {
        Invalidate();
        EvaluateSkeleton(0);
    }
    return 1;
}

int CAnimInstance::PlayAnimFrom(int layer, CAnim* anim, int32_t loops, float startOffset, int blend,
                                float blendRate) {
    // Follows the same order as PlayAnim, with a starting offset passed on to the layer.
    if (layer < 0 || layer > 1) return 0;
    const bool layer0Had = layers[0].anim != nullptr;
    CAnimData& data = layers[layer];
    if (anim != nullptr && anim != data.anim) data.BuildRemap(object, boneCount, anim);
    TurnPoses();
    data.PlayFrom(this, anim, loops, startOffset, layer0Had ? blend : 0, blendRate);
    if (!layer0Had) {
        Invalidate();
        EvaluateSkeleton(0);
    }
    return 1;
}

int CAnimInstance::PlayNamedAnim(const char* name) {
    // These names count as success and leave the running animation untouched. Without an animation
    // manager, by contrast, a null animation is started on layer 0.
    if (name == nullptr || std::strcmp(name, "NOANIM") == 0) return 1;
    char fileName[300];
    // "WALK" becomes "WALK.prs". Names too long for the buffer are cut, losing the extension.
    std::snprintf(fileName, sizeof fileName, "%s.prs", name);
    CAnim* anim = g_pAnimManager != nullptr ? g_pAnimManager->AddAnimation(fileName) : nullptr;
    PlayAnim(0, anim, kAnimLoopForever, 0, 3.0f);
    return 1;
}

void CAnimInstance::SetLayerFrame(int layer, float frame) {
    Invalidate();
    // The frame is stored without a range check, because evaluation wraps it by the key count of
    // each track.
    if (layer >= 0 && layer <= 1) layers[layer].frame = frame;
}

float CAnimInstance::GetLayerFrame(int layer) const {
    return (layer >= 0 && layer <= 1) ? layers[layer].frame : 0.0f;
}

float CAnimInstance::GetLayerFrameCount(int layer) const {
    const CAnim* anim = GetLayerAnim(layer);
    return anim != nullptr ? static_cast<float>(anim->frameCount) : 0.0f;
}

float CAnimInstance::GetLayerAnimRate(int layer) const {
    const CAnim* anim = GetLayerAnim(layer);
    return anim != nullptr ? anim->frameRate : 0.0f;
}

CAnim* CAnimInstance::GetLayerAnim(int layer) const {
    return (layer >= 0 && layer <= 1) ? layers[layer].anim : nullptr;
}

int CAnimInstance::IsLayerPlaying(int layer) const {
    return (layer >= 0 && layer <= 1 && layers[layer].IsPlaying()) ? 1 : 0;
}

const BoundRecord* CAnimInstance::GetCurrentBounds() const {
    const CAnim* anim = layers[0].anim;
    if (anim != nullptr && anim->boundsCount > 0 && !anim->bounds.empty()) {
        // Wraps by the number of stored bounds: frame 23.7 with 10 bounds picks entry 3. A
        // negative result is clamped to the first entry rather than wrapped.
        int i = static_cast<int>(layers[0].frame) % static_cast<int>(anim->bounds.size());
        if (i < 0) i = 0;
        return &anim->bounds[static_cast<size_t>(i)];
    }
    // Without animated bounds the object's own are used, and null is returned only when there is
    // no object either.
    return object != nullptr ? &object->GetBounds() : nullptr;
}

void CAnimInstance::UpdateAnimEvents() {
    // A simple animation replaces the layers, so their events stay silent while one exists.
    // Otherwise only layer 0 fires events.
    if (simpleAnim != nullptr) return;
    layers[0].FireEvents(this);
}

void CAnimInstance::Animate() {
    if (simpleAnim != nullptr) {
        // The controller works through node overrides, so its list is hooked up again on each
        // call, replacing one set by SetOverrideMatrices. The layers do not advance in this mode.
        nodeOverrides = &simpleAnim->overrides;
        if (simpleAnim->Step(GameFrameTime())) Invalidate();
        return;
    }
    int changed = 0;
    // Both layers report into the same variable, so the skeleton is marked stale once if either
    // moved and stays valid when neither did.
    layers[0].Advance(changed);
    layers[1].Advance(changed);
    if (changed != 0) Invalidate();
}

void CAnimInstance::CreateSimpleAnim() {
    if (simpleAnim != nullptr) return;
    MEM_OWNER("AnimInstance", "CAnimInstance::CreateSimpleAnim");
    simpleAnim = new CSimpleAnim;
}

// ---- Poses and node matrices ----

const PRSKey& CAnimInstance::PoseKey(int pose, int i) const {
    if (pose < 0 || i < 0 || i >= static_cast<int>(poses[pose].size())) return animinstance::kRestKey;
    return poses[pose][static_cast<size_t>(i)];
}

void CAnimInstance::SetPreviousPose(int i, const PRSKey& key) {
    if (prevPose < 0 || i < 0 || i >= static_cast<int>(poses[prevPose].size())) return;
    poses[prevPose][static_cast<size_t>(i)] = key;
}

const _MATRIX* CAnimInstance::GetNodeWorldMatrix(int nodeIndex) {
    if (nodeIndex < 0 || nodeIndex >= boneCount || worldMatrices == nullptr) return nullptr;
    // A frozen instance hands out the matrices as they stand. The pointer leads into the
    // instance's own array, so a later evaluation changes what it shows.
    if ((animFlags & ANIMF_FROZEN) == 0) EvaluateSkeleton(0);
    return &worldMatrices[nodeIndex];
}

const _MATRIX* CAnimInstance::GetNodeInverseMatrix(int nodeIndex) {
    if (nodeIndex < 0 || nodeIndex >= boneCount || inverseMatrices == nullptr) return nullptr;
    if ((animFlags & ANIMF_FROZEN) == 0) EvaluateSkeleton(0);
    // Must follow the evaluation, which is what marks the inverses as pending.
    SettleInverses();
    return &inverseMatrices[nodeIndex];
}

// ---- Connectors ----

int CAnimInstance::FindConnector(uint32_t nameHash) const {
    // The result is the index the other connector methods take. With equal names the first in list
    // order wins, and a model swap may renumber the records.
    for (size_t n = 0; n < connectors.size(); ++n) {
        if (connectors[n].node != nullptr && connectors[n].node->nodeHash == nameHash) return static_cast<int>(n);
    }
    return -1;
}

void CAnimInstance::AttachToConnector(int n, CEnvObject* attachment) {
    if (!ConnectorInRange(n)) return;
    AnimConnector& record = connectors[static_cast<size_t>(n)];
    record.attachment = attachment;
    // A null attachment detaches and clears CONNF_ON, even on a permanent record; such a record is
    // then evaluated only if it carries CONNF_ALWAYS.
    if (attachment != nullptr) record.flags |= CONNF_ON | CONNF_ATTACHED;
    else record.flags &= ~(CONNF_ON | CONNF_ATTACHED);
}

CEnvObject* CAnimInstance::GetConnectorAttachment(int n) const {
    return ConnectorInRange(n) ? connectors[static_cast<size_t>(n)].attachment : nullptr;
}

void CAnimInstance::SetConnectorActive(int n, int on) {
    if (!ConnectorInRange(n)) return;
    // Only the value 1 switches on; other nonzero values switch off.
    if (on == 1) connectors[static_cast<size_t>(n)].flags |= CONNF_ON | CONNF_ACTIVE;
    else connectors[static_cast<size_t>(n)].flags &= ~(CONNF_ON | CONNF_ACTIVE);
}

void CAnimInstance::ConnectorOff(int n) {
    if (!ConnectorInRange(n)) return;
    AnimConnector& record = connectors[static_cast<size_t>(n)];
    // Clears the flags but leaves the attachment pointer in the record, so CONNF_ATTACHED is what
    // tells whether it still counts. Permanent records are left as they are.
    if ((record.flags & CONNF_PERMANENT) == 0) record.flags &= ~(CONNF_ON | CONNF_ACTIVE | CONNF_ATTACHED);
}

const _MATRIX* CAnimInstance::GetConnectorMatrix(int n) {
    if (!ConnectorInRange(n)) return nullptr;
    const int index = connectors[static_cast<size_t>(n)].nodeIndex;
    if (index < 0 || index >= boneCount || worldMatrices == nullptr) return nullptr;
    // Does not switch the connector on. For one that is off, the matrix dates from the last pass
    // that included it; CalcConnectorMatrix brings it up to date.
    if ((animFlags & ANIMF_FROZEN) == 0) EvaluateSkeleton(0);
    return &worldMatrices[index];
}

const _MATRIX* CAnimInstance::CalcConnectorMatrix(int n) {
    if (!ConnectorInRange(n)) return nullptr;
    const int index = connectors[static_cast<size_t>(n)].nodeIndex;
    if (index < 0 || index >= boneCount || worldMatrices == nullptr) return nullptr;
    // Switches the connector on for a single pass, since an evaluation without force would skip
    // it, then off again. A permanent record stays on because ConnectorOff leaves it alone. This
    // path evaluates even a frozen instance, while a connector already on gets its stored matrix
    // with no evaluation here.
    if ((connectors[static_cast<size_t>(n)].flags & CONNF_ON) == 0) {
        connectors[static_cast<size_t>(n)].flags |= CONNF_ON;
        Invalidate();
        EvaluateSkeleton(0);
        ConnectorOff(n);
    }
    return &worldMatrices[index];
}

// ---- Joints ----

const CEnvObject* CAnimInstance::BoneByOrdinal(int k) const {
    int ordinal = 0;
    for (const CEnvObject* node = object; node != nullptr; node = node->nextNode) {
        if (node->geometryKind != GEOM_MESH3) continue;
        if (ordinal++ == k) return node;
    }
    return nullptr;
}

const _MATRIX* CAnimInstance::JointWorldMatrix(int joint, const CEnvObject** bone) {
    if ((animFlags & ANIMF_FROZEN) == 0) EvaluateSkeleton(0);
    if (jointTable == nullptr || joint < 0 || joint >= jointTable->count || worldMatrices == nullptr) return nullptr;
    // Goes from joint to bone ordinal to node to nodeIndex. The ordinal counts only GEOM_MESH3
    // nodes, so it must not be used as a matrix index directly.
    const CEnvObject* node = BoneByOrdinal(jointTable->values[static_cast<size_t>(joint)]);
    if (node == nullptr || node->nodeIndex < 0 || node->nodeIndex >= boneCount) return nullptr;
    if (bone != nullptr) *bone = node;
    return &worldMatrices[node->nodeIndex];
}

const _MATRIX* CAnimInstance::GetJointMatrix(int joint) { return JointWorldMatrix(joint, nullptr); }

int CAnimInstance::GetJointPosition(int joint, FVEC3& out) {
    const CEnvObject* bone = nullptr;
    const _MATRIX* m = JointWorldMatrix(joint, &bone);
    if (m == nullptr) return 0;
    // The position is the centre of the bone's bounding sphere, not the bone's origin. out is left
    // untouched when the joint has no matrix.
    m->TransformPoint(bone->nodeBounds.sphere.centre, out);
    return 1;
}

void CAnimInstance::BuildJointTypeTable() {
    if (jointTypeTable != nullptr || object == nullptr) return;
    const CEnvObject* spine = nullptr;
    for (const CEnvObject* node = object; node != nullptr && spine == nullptr; node = node->nextNode) {
        if (node->nodeHash == animinstance::SpineHash()) spine = node;
    }
    // Without a spine node there is no table, so evaluation drives the whole body from layer 0.
    if (spine == nullptr) return;
    // The table depends only on the object, so instances of the same object share one and just the
    // first has to measure it.
    if (CJointTable* known = g_JointTypeTableList.FindByObject(object)) {
        jointTypeTable = known;
        return;
    }
    MEM_OWNER("AnimInstance", "CAnimInstance::BuildJointTypeTable");
    CJointTable* table = new CJointTable;
    table->count = boneCount;
    table->rootObject = object;
    table->values.assign(static_cast<size_t>(boneCount), 0);
    // Without the Invalidate a skeleton already evaluated would return early. Force 1 includes
    // connectors that are off, as their heights are needed too.
    Invalidate();
    EvaluateSkeleton(1);
    const float spineHeight =
        (spine->nodeIndex >= 0 && spine->nodeIndex < boneCount) ? worldMatrices[spine->nodeIndex]._42 : 0.0f;
    int j = 0;
    for (const CEnvObject* node = object; node != nullptr && j < boneCount; node = node->nextNode, ++j) {
        if (node->nodeIndex < 0 || node->nodeIndex >= boneCount) continue;
        // With the spine at height 100, a head at 160 gets 1 and a foot at 5 gets 0. The spine
        // itself differs by 0 and so stays with layer 0.
        table->values[static_cast<size_t>(j)] = worldMatrices[node->nodeIndex]._42 - spineHeight > 0.0f ? 1 : 0;
    }
    jointTypeTable = g_JointTypeTableList.Share(table);
    // That pass ran before the table was in place, so the next reader has to evaluate again with
    // the types applied.
    Invalidate();
}

void CAnimInstance::BuildJointTable() {
    if (jointTable != nullptr || object == nullptr) return;
    if (CJointTable* known = g_JointTableList.FindByObject(object)) {
        jointTable = known;
        return;
    }
    const std::vector<uint32_t>& names = GetJointNameHashes();
    MEM_OWNER("AnimInstance", "CAnimInstance::BuildJointTable");
    CJointTable* table = new CJointTable;
    table->count = static_cast<int32_t>(names.size());
    table->rootObject = object;
    // A joint name the object lacks keeps 0 and so resolves to the first bone, not to a failure.
    table->values.assign(names.size(), 0);
    for (size_t id = 0; id < names.size(); ++id) {
        int ordinal = 0;
        for (const CEnvObject* node = object; node != nullptr; node = node->nextNode) {
            if (node->geometryKind != GEOM_MESH3) continue;
            if (node->nodeHash == names[id]) {
                // Stores the place among the GEOM_MESH3 nodes: a name matching the third such node
                // gives 2, which BoneByOrdinal turns back into the node.
                table->values[id] = ordinal;
                break;
            }
            ++ordinal;
        }
    }
    jointTable = g_JointTableList.Share(table);
}

// ---- Model swap ----

void CAnimInstance::SetEnvObject(CEnvObject* newObject) {
    if (newObject == nullptr) return;
    int nodes = 0, connectorNodes = 0;
    newObject->CountNodes(&nodes, &connectorNodes);
    // Matrices, poses and remap tables keep their size through a swap, so a mismatch leaves the
    // old object in place, with no sign to the caller.
    if (nodes != boneCount || connectorNodes != connectorCount) return;
    CEnvInstance::SetEnvObject(newObject);
    for (CAnimData& layer : layers) {
        if (layer.anim == nullptr) continue;
        layer.BuildRemap(newObject, boneCount, layer.anim);
        // A blend in progress started from a pose of the old skeleton, so it is ended and not
        // carried over.
        layer.flags &= static_cast<uint8_t>(~ANIMDATA_BLENDING);
    }
    struct Held {
        uint32_t nodeHash;
        CEnvObject* attachment;
    };
    // InitConnectors wipes the records, so attachments are carried across by node name. One whose
    // node name is not a connector in the new object is dropped.
    std::vector<Held> held;
    for (const AnimConnector& record : connectors) {
        if ((record.flags & CONNF_ATTACHED) != 0 && record.node != nullptr) {
            held.push_back(Held{record.node->nodeHash, record.attachment});
        }
    }
    InitConnectors(newObject);
    for (const Held& h : held) {
        const int n = FindConnector(h.nodeHash);
        if (n >= 0) AttachToConnector(n, h.attachment);
    }
    ResetPosesToRest();
    Invalidate();
    // The kept pose has just been reset to rest, so a fade must not blend from it here. The switch
    // is shared by all instances and is restored straight after this one evaluation.
    g_AnimBlendSwitch = 0;
    EvaluateSkeleton(0);
    g_AnimBlendSwitch = 1;
    // Both poses now hold the new model's evaluated pose, so the next blend starts from what is
    // shown and not from rest.
    poses[prevPose] = poses[curPose];
    CRagDollDynObject::GenerateLookups(this);
}

// ---- Saving ----

size_t CAnimInstance::Save(ByteWriter& out) const {
    // Only the tag and the two layers are written, and Load must read them in this order. Poses
    // and matrices are rebuilt from them.
    out.U32(animinstance::SaveTag());
    layers[0].Save(out);
    layers[1].Save(out);
    return out.Position();
}

size_t CAnimInstance::Load(ByteReader& in) {
    const size_t start = in.Position();
    const uint32_t tag = in.U32();
    if (tag != animinstance::SaveTag() || in.Failed()) {
        const CAnimManager::NameCallback nameOf = g_pAnimManager != nullptr ? g_pAnimManager->GetNameCallback() : nullptr;
        DebugMessage("Animated instance %s: save record has the wrong tag 0x%X",
                     nameOf != nullptr ? nameOf(this) : GetName().c_str(), tag);
        for (CAnimData& layer : layers) {
            // Clearing the layers makes the evaluation below fall back to the rest pose instead of
            // continuing the old animation.
            layer.anim = nullptr;
            layer.nextEvent = nullptr;
            layer.flags = 0;
        }
        // Skips the whole fixed-size record so the next reader starts in the right place, limited
        // to the end of the data: a start of 200 in 250 bytes seeks to 250, not 284.
        in.Seek(std::min(start + kAnimInstanceSaveBytes, in.Size()));
    } else {
        layers[0].Load(in);
        layers[1].Load(in);
        for (CAnimData& layer : layers) {
            // Remaps depend on this object's nodes, so they are rebuilt for the loaded animations
            // before the evaluation uses them.
            if (layer.anim != nullptr) layer.BuildRemap(object, boneCount, layer.anim);
        }
    }
    Invalidate();
    EvaluateSkeleton(0);
    return in.Position();
}
