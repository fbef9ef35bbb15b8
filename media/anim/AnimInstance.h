// An environment instance whose object is a node hierarchy driven by skeletal animation:
// characters, animals, animated props and vehicles with moving parts. Two animation layers
// drive it (layer 0 the whole body, layer 1 the upper body when it has an animation), a pose is
// kept per bone for blending, and three matrices per bone (object space, world, inverse world)
// are evaluated lazily: anything that changes the pose or the placement only marks them stale,
// and the first reader evaluates the whole skeleton once. Connector records let other objects
// ride on named nodes; shared joint tables map the game's joints to bones.
//
// Instances come from g_AnimInstancePool (NewAnimInstance / DeleteAnimInstance) and their
// matrices from g_MatrixPool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Core/FastAllocator.h"
#include "Core/PRSKey.h"
#include "media/anim/AnimData.h"
#include "world/EnvInstance.h"

class ByteReader;
class ByteWriter;
class CAnim;
class CJointTable;
class CNodeOverrideList;
class CSimpleAnim;
class CRenderContext;
class CFrustum;
class CRenderDevice;
class CTexturePage;
struct CAnimBreathing;
class CLights;
struct CColourizeSkin;
using AnimBreathingCallback = void (*)(uint32_t user, float phase);

// Instance state flags of animated drawing.
constexpr uint32_t INSTS_LODSWITCHING = 0x100000;  // level-of-detail switching allowed
constexpr uint32_t INSTS_SHOWINGLOD = 0x200000;    // showing a level-of-detail object
// The game-wide level-of-detail switch: on at start, set on by every CAnimInstance::Init.
extern int g_AnimLodSwitch;
struct BoundRecord;
struct TransformData;

// animFlags bits.
constexpr uint32_t ANIMF_DRAWSKINS = 0x1;
constexpr uint32_t ANIMF_DRAWRIGID = 0x2;
constexpr uint32_t ANIMF_DRAWBONES = 0x8;
constexpr uint32_t ANIMF_SOLIDSKINS = 0x20;
constexpr uint32_t ANIMF_SOLIDBONES = 0x40;
constexpr uint32_t ANIMF_NORIGID = 0x2000;
constexpr uint32_t ANIMF_EVALUATED = 0x4000;
constexpr uint32_t ANIMF_FROZEN = 0x8000;   // readers never evaluate
constexpr uint32_t ANIMF_MOVED = 0x20000;

// Connector record flags.
constexpr uint32_t CONNF_ON = 0x1;
constexpr uint32_t CONNF_ACTIVE = 0x2;
constexpr uint32_t CONNF_ATTACHED = 0x4;
constexpr uint32_t CONNF_ALWAYS = 0x8;
constexpr uint32_t CONNF_PERMANENT = 0x10;

constexpr size_t kAnimInstanceSaveBytes = 84;

struct AnimConnector {
    uint32_t flags = 0;
    CEnvObject* node = nullptr;
    CEnvObject* attachment = nullptr;
    int32_t nodeIndex = 0;
};

class CAnimInstance : public CEnvInstance {
public:
    CAnimInstance();
    ~CAnimInstance() override;

    // ---- The virtual operations of the base ----
    int SetPosition(const FVEC3& position, int propagate) override;
    int SetRotation(const FVEC3& angles) override;
    int SetRotationTurned(const FVEC3& angles) override;
    void RebuildMatrix() override;
    void SetPlacement(const FVEC3& position, const FVEC3& angles, int turned) override;
    void Invalidate() override { animFlags &= ~ANIMF_EVALUATED; }
    void EvaluateSkeleton(int force) override;
    // The model swap: refused unless the node and connector counts match.
    void SetEnvObject(CEnvObject* newObject) override;

    // ---- Creation and release ----
    void Init(CRenderContext* context, uint32_t flagsWord);
    int Create(int32_t kindValue, CEnvObject* objectValue, CAnim* anim, const FVEC3* scaleValue,
               const FVEC3& positionValue, const FVEC3& rotationValue, const char* name);
    void Free();

    // ---- Layers ----
    int PlayAnim(int layer, CAnim* anim, int32_t loops, int blend, float blendRate);
    int PlayAnimFrom(int layer, CAnim* anim, int32_t loops, float startOffset, int blend, float blendRate);
    int PlayNamedAnim(const char* name);
    void SetLayerFrame(int layer, float frame);
    float GetLayerFrame(int layer) const;
    // 0 for a layer without animation.
    float GetLayerFrameCount(int layer) const;
    float GetLayerAnimRate(int layer) const;
    CAnim* GetLayerAnim(int layer) const;
    int IsLayerPlaying(int layer) const;
    const BoundRecord* GetCurrentBounds() const;
    void UpdateAnimEvents();
    void Animate();

    // ---- Skeleton and matrices ----
    int IsEvaluated() const { return (animFlags & ANIMF_EVALUATED) != 0 ? 1 : 0; }
    void SetEvaluated() { animFlags |= ANIMF_EVALUATED; }
    void SetAnimFlags(uint32_t word) { animFlags = word; }
    void SetOverrideMatrices(CNodeOverrideList* list) { nodeOverrides = list; }
    // Keys of a node index (a default key outside the arrays).
    const PRSKey& GetCurrentPose(int i) const { return PoseKey(curPose, i); }
    const PRSKey& GetPreviousPose(int i) const { return PoseKey(prevPose, i); }
    void SetPreviousPose(int i, const PRSKey& key);
    // The world (or inverse world) matrix of a node index after evaluating; null outside.
    const _MATRIX* GetNodeWorldMatrix(int nodeIndex);
    const _MATRIX* GetNodeInverseMatrix(int nodeIndex);
    // Works out the inverse world matrices the last evaluations left pending (an evaluation only
    // marks the bones it placed: most evaluations are never asked for an inverse, as the next
    // frame's evaluation replaces them first). Whoever reads inverseMatrices, or writes
    // worldMatrices or inverseMatrices directly, settles them first.
    void SettleInverses();

    // ---- Connectors ----
    int FindConnector(uint32_t nameHash) const;
    void AttachToConnector(int n, CEnvObject* attachment);
    CEnvObject* GetConnectorAttachment(int n) const;
    void SetConnectorActive(int n, int on);
    void ConnectorOff(int n);
    int IsConnectorOn(int n) const {
        return (ConnectorInRange(n) && (connectors[static_cast<size_t>(n)].flags & CONNF_ON) != 0) ? 1 : 0;
    }
    CEnvObject* GetConnectorNode(int n) const {
        return ConnectorInRange(n) ? connectors[static_cast<size_t>(n)].node : nullptr;
    }
    const _MATRIX* GetConnectorMatrix(int n);
    const _MATRIX* CalcConnectorMatrix(int n);

    // ---- Joints ----
    const _MATRIX* GetJointMatrix(int joint);
    int GetJointPosition(int joint, FVEC3& out);
    void BuildJointTypeTable();
    void BuildJointTable();

    // ---- Controllers ----
    void CreateSimpleAnim();

    // ---- Drawing (AnimInstanceDraw.cpp) ----
    // Draws the instance once for the frame: level of detail, culling (no frustum: none), the
    // skeleton, the shadow light, then the skinned, rigid and bone passes animFlags ask for. The
    // skin context is the texture the skins are drawn with (null: the stored one, then the
    // skin's own).
    using CEnvInstance::Render;
    void Render(const CFrustum* frustum, void* skinContextValue);
    // Sets or clears level-of-detail switching (state flag 0x100000).
    void SetLodSwitching(int on);
    // Shows the level-of-detail object the apparent size asks for when allow is 1 (and switching
    // and the global switch are on); otherwise returns to the creation object.
    void SelectLod(int allow);
    // SelectLod allowed when the apparent size is below the first level-of-detail size.
    void SelectLodForSize();
    void SetSkinContext(void* context) { skinContext = context; }
    // The texture of the first skinned-mesh node, or null.
    void* FindSkinContext() const;
    // Makes a new breathing record pointed at "BIP01 RIBCAGE CONNECTOR" (the last such node).
    int FindBreathingBone();
    void SetBreathing(float rate, float depth, float rest);
    void SetBreathingCallback(AnimBreathingCallback callback, uint32_t user);
    CColourizeSkin* AllocateColourizeSkin(int count);
    CColourizeSkin* ResetColourizeSkin();
    void FreeDrawRecords(int freeBreathing, int freeColourize);
    // The place (1 to 4) of the strongest-lights list whose light may cast this instance's
    // stencil shadow: a directional light or one more than 100 above, neither negative; -1.
    int FindShadowLightPlace(const CLights& lights) const;
    // 1 when that light casts the shadow (a caster, stencil shadows on, light strength and
    // apparent size above 0.1, a light vector): the vector is made the shadow light.
    int ChooseShadowLight(const CLights& lights, int stencilShadows, FVEC3& lightVector) const;

    // ---- Saving ----
    static int GetSaveSize() { return static_cast<int>(kAnimInstanceSaveBytes); }
    size_t Save(ByteWriter& out) const;
    size_t Load(ByteReader& in);

    // ---- Fields ----
    CJointTable* jointTypeTable = nullptr;
    CJointTable* jointTable = nullptr;
    int32_t connectorCount = 0;
    std::vector<AnimConnector> connectors;
    int32_t boneCount = 0;
    _MATRIX* modelMatrices = nullptr;
    _MATRIX* worldMatrices = nullptr;
    _MATRIX* inverseMatrices = nullptr;
    // One entry per bone: 1 while its inverse is pending (see SettleInverses).
    std::vector<uint8_t> inversePending;
    bool inversesPending = false;
    void* ragDollLookups = nullptr;
    uintptr_t ownerWord = 0;
    CEnvObject* creationObject = nullptr;
    CEnvObject* lodObjects[2] = {nullptr, nullptr};
    float lodSizes[2] = {0.0f, 0.0f};
    CSimpleAnim* simpleAnim = nullptr;  // owned
    uint32_t animFlags = 0;
    CNodeOverrideList* nodeOverrides = nullptr;
    void* skinContext = nullptr;
    int32_t prevPose = -1;
    int32_t curPose = 0;
    std::vector<PRSKey> poses[2];
    CAnimData layers[2];
    CAnimBreathing* breathing = nullptr;   // owned
    CColourizeSkin* colourize = nullptr;   // owned
    // Whole-skeleton evaluations so far (the lazy evaluation is measured by it).
    uint32_t evaluations = 0;

private:
    void InitConnectors(CEnvObject* first);
    void TurnPoses();
    void ResetPosesToRest();
    // The key of a node index in one of the two pose arrays.
    const PRSKey& PoseKey(int pose, int i) const;
    bool ConnectorInRange(int n) const { return n >= 0 && n < static_cast<int>(connectors.size()); }
    // The k-th bone node (kind 3) in list order, or null.
    const CEnvObject* BoneByOrdinal(int k) const;
    const _MATRIX* JointWorldMatrix(int joint, const CEnvObject** bone);
    // The passes of Render.
    void RenderSkins(CRenderDevice& device, const FVEC3* shadowLight, CTexturePage* texture);
    void RenderRigidShadows(CRenderDevice& device, const FVEC3& shadowLight);
    void RenderRigid(CRenderDevice& device, CTexturePage* texture);
    void RenderBones(CRenderDevice& device);
    // The world matrix of a node of the current object (null when its index is outside).
    const _MATRIX* DrawnNodeMatrix(const CEnvObject* node) const;
};

// The skeleton record of an object: its first node that carries rest matrices and keys.
const TransformData* FindSkeletonRecord(const CEnvObject* object);

// On except during a model swap: evaluation may blend from the kept pose.
extern int g_AnimBlendSwitch;
// The drawing's level-of-detail switch; every animated instance turns it on.
extern int g_AnimLevelOfDetail;

// The 40-byte units the save buffer reserves for animation state (a constant).
inline int AnimSaveUnitCount() { return 84; }

extern CFastAllocator<CAnimInstance> g_AnimInstancePool;
CAnimInstance* NewAnimInstance(CRenderContext* context, uint32_t flagsWord);
void DeleteAnimInstance(CAnimInstance** instance);
