// One placed copy of an environment object in the world: placement, world and inverse matrices,
// its place in the instance hierarchy and the link by which it follows its parent, state flags,
// the lights that shine on it, an optional damage record, an optional zone (when it is the root
// of one) and an optional owning game object. Animated instances derive from it and override
// the eight virtual operations; everything else is shared by both.
//
// Instances come from the pool g_EnvInstancePool: the pool constructs each element once (virtual
// table and a cleared render info), Init clears it for use and Setup gives it object, name and
// placement. The environment keeps every instance in one list and frees them with Free.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Core/FBSPTree.h"
#include "Core/FastAllocator.h"
#include "Core/Matrix.h"
#include "Core/Plane.h"
#include "Core/Vector.h"
#include "world/RenderEffect.h"

class CDirectionAngles;
class ByteReader;
class CEnvInstance;
class CEnvObject;
class CHLO;
class CPortal;
class CRenderContext;
class CTexturePage;
class CWorldQuery;
class CZone;
struct AABBOX;
struct BoundRecord;
struct BSPHERE;
struct RayCandidate;
struct SphereSweep;
struct SweepGather;
struct _RENDERINFOBLOCK;
struct ZoneFrustum;
struct ZoneFrustumSpheres;

// What a sweep's gather keeps of an instance to turn it away in world space before carrying the
// sweep into the instance's space: a world sphere around the whole-object test's bound sphere,
// grown by how far the inverse matrix can stretch the sweep, so that a sweep whose middle lies
// outside it is one the whole test turns away too. Made from the inverse matrix, the scale and the
// object when a gather first needs it; anything that writes one of them forgets it (an object's
// bounds and flags are its file's, fixed once it is loaded).
struct SweepReach {
    static constexpr uint8_t kNotMade = 0;
    static constexpr uint8_t kFarTest = 1;   // the sphere below holds
    static constexpr uint8_t kWholeTest = 2; // no world test: every sweep takes the whole test
    FVEC3 centre{};
    // The reach: base + perMotion * |motion| + perRadius * the sweep's radius.
    float base = 0.0f;
    float perMotion = 0.0f;
    float perRadius = 0.0f;
    uint8_t state = kNotMade;
    // Whether the animation link was installed when it was made (a hierarchical object's bounds
    // follow it).
    bool linkInstalled = false;
};

// ---- Instance flags (the first flags word) ----
constexpr uint32_t INSTF_RUNTIME = 0x1;              // made at run time for a game object
constexpr uint32_t INSTF_SHADOW = 0x2;               // casts a stencil shadow
constexpr uint32_t INSTF_DISABLED = 0x4;
constexpr uint32_t INSTF_HIDDEN = 0x8;
constexpr uint32_t INSTF_NOCOLLIDE = 0x10;
constexpr uint32_t INSTF_NOTSOLID = 0x40;            // not solid for spheres; out of the zone bounds
constexpr uint32_t INSTF_ANIMPAUSED = 0x80;          // vertex animation paused
constexpr uint32_t INSTF_CRAWL = 0x100;
constexpr uint32_t INSTF_IGNORE_SURFACE40 = 0x200;
constexpr uint32_t INSTF_BETWEENZONES = 0x800;       // kept in the between-zones list when linked
constexpr uint32_t INSTF_ALWAYSDRAW = 0x1000;        // drawn whatever its apparent size
constexpr uint32_t INSTF_DECALBYVALUE = 0x2000;
constexpr uint32_t INSTF_ANIMSTOPATEND = 0x10000;    // vertex animation stops on its last frame
constexpr uint32_t INSTF_NODECALS = 0x100000;
constexpr uint32_t INSTF_DAMAGEABLE = 0x400000;
constexpr uint32_t INSTF_HASEFFECT = 0x800000;
constexpr uint32_t INSTF_USERENDERINFO = 0x1000000;
constexpr uint32_t INSTF_RAYWHENDISABLED = 0x4000000;
constexpr uint32_t INSTF_FIXEDLIGHT = 0x10000000;
constexpr uint32_t INSTF_SKIPRAY1000 = 0x20000000;
// The bits CopyStateFlags takes from another instance.
constexpr uint32_t INSTF_COPIEDSTATE = 0x412011e;

// ---- State flags (the third word) ----
constexpr uint32_t INSTS_SPHERECOLLIDE = 0x1;        // taken by sphere collisions limited to marked movers
constexpr uint32_t INSTS_OWNEDSTATIC = 0x2;          // owned but not a mover
// Unowned: a mover. Owned (a soldier on foot): taken by the sphere queries limited to marked
// movers (the physics' search for moving objects near a body), node by node.
constexpr uint32_t INSTS_MOVABLE = 0x8;
constexpr uint32_t INSTS_SPHEREVALID = 0x10;         // the cached world sphere is current
constexpr uint32_t INSTS_POSITIONSET = 0x20;
constexpr uint32_t INSTS_ROTATIONCHANGED = 0x40;
constexpr uint32_t INSTS_SPHEREOFFSET = 0x800;
constexpr uint32_t INSTS_ANIMATED = 0x2000;          // an animated instance (own pool)
constexpr uint32_t INSTS_BETWEENZONES = 0x4000;      // in the between-zones list
constexpr uint32_t INSTS_MOVINGTAKEN = 0x8000;
constexpr uint32_t INSTS_OWNLIGHTS = 0x10000;
constexpr uint32_t INSTS_LATEDRAW = 0x20000;
constexpr uint32_t INSTS_TURNED = 0x40000;           // yaw applied as 180 minus y
constexpr uint32_t INSTS_NOCULL = 0x80000;
constexpr uint32_t INSTS_SKIPRAY40000 = 0x400000;

// How an instance follows its parent.
enum TransformMode : int32_t {
    TRANSFORMMODE_ABSOLUTE = 0,
    TRANSFORMMODE_PARENTRELATIVE = 1,
    TRANSFORMMODE_CONNECTORRELATIVE = 2,
};

constexpr int kMaxActiveLights = 8;
constexpr int kStrongestLights = 5;
constexpr uint8_t kNoLight = 255;

// Per-material replacement textures of an instance (owned by its render info).
// The mesh draws read it as the effect's per-texture reflection entries: the replacement of each
// page the object uses, with its value as the amount.
struct MaterialTextureTable {
    int32_t count = 0;
    CTexturePage** used = nullptr;
    CTexturePage** replacement = nullptr;
    float* values = nullptr;
    RenderEffectReflections entries;  // the three arrays above, as the mesh draws take them
};

// Per-instance render settings, embedded in the instance.
struct _RENDERINFO {
    int32_t mode = 0;                // 24 when a render effect is used
    uint32_t effectIndex = 0xFFFFFFFFu;
    void* effectParameters = nullptr;  // owned
    void* effectBuffers = nullptr;     // owned: two device buffers of the effect
    uint8_t sortFlags = 0;           // 0x1 opaque pass, 0x2 last bucket, 0x4 first bucket, 0x8 mesh
    uint8_t spare = 0;
    int16_t bucketBias = 0;
    MaterialTextureTable* materialTextures = nullptr;  // owned
    uint16_t secondParameter = 0;
    uint16_t spare2 = 0;

    // Copies the plain values; the owned blocks stay with their owner.
    void CloneFrom(const _RENDERINFO& other);
    // The render effect the object's mesh draws take: the sway record as the waving record, the
    // effect's buffers as replacement geometry, the sort flags as the effect's flags (draw at
    // once, last and first bucket, stencil off), the bucket bias, the material textures as
    // reflection entries and the second parameter as the depth bias. The effect index names an
    // entry of a render-effect table that nothing fills yet, so the kind stays 0 and the colour
    // white. False when the render info carries nothing for the draws.
    bool ToEffect(RenderEffect& out) const;
};

// What a damageable instance keeps (made by MakeDamagable).
struct _DAMAGEINFO {
    float health = 10.0f;
    int32_t pieceCount = 8;
    CEnvObject* debrisObject = nullptr;
    float blastDamage = 0.0f;
    float blastRadius = 0.0f;
    uint8_t light = kNoLight;        // switched off on destruction
    int32_t soundOff = -1;           // environment sound switched off on destruction
    int32_t soundOn = -1;            // environment sound switched on on destruction
};

using InstanceDamageHandler = int (*)(CEnvInstance* instance, float amount, CEnvInstance* other);
using InstanceRenderCallback = void (*)(_RENDERINFO* info, CEnvInstance* instance);

// The name text of an instance or object: "#0x%X" of its name hash.
struct NameText {
    char text[16] = {};
    const char* c_str() const { return text; }
};
NameText FormatNameHash(uint32_t hash);

class CEnvInstance {
public:
    CEnvInstance() = default;
    virtual ~CEnvInstance() = default;
    CEnvInstance(const CEnvInstance&) = delete;
    CEnvInstance& operator=(const CEnvInstance&) = delete;

    // ---- The eight virtual operations, in slot order ----
    // 1, or 0 when the position is unchanged once a position has been set.
    virtual int SetPosition(const FVEC3& position, int propagate);
    virtual int SetRotation(const FVEC3& angles);
    virtual int SetRotationTurned(const FVEC3& angles);
    virtual void UpdateMatrix(const _MATRIX* parentMatrix);
    virtual void RebuildMatrix();
    virtual void Invalidate() {}
    // Not a slot: moves and turns the instance with one matrix build, where SetPosition
    // (propagating) and then SetRotation or SetRotationTurned build it twice; a flock's birds do
    // both every frame. Children follow the final placement.
    virtual void SetPlacement(const FVEC3& position, const FVEC3& angles, int turned);
    virtual void EvaluateSkeleton(int /*force*/) {}
    virtual void SetEnvObject(CEnvObject* newObject) {
        object = newObject;
        ForgetSweepReach();
    }

    // ---- Life cycle ----
    void Init(CRenderContext* context, uint32_t flagsWord);
    int Setup(int32_t kindValue, CEnvObject* objectValue, const FVEC3* scaleValue, const FVEC3& positionValue,
              const FVEC3& rotationValue, const char* name);
    // Releases what the instance owns (zone with portals, render blocks, damage record).
    void Free();
    void CreateZone();
    CPortal* AddPortal(CEnvInstance* target, const FPLANE& plane, uint32_t pointCount, const FVEC3* points,
                       const FVEC4* visibilitySphere, int distanceLimited, int32_t id, int expand);

    // ---- Placement and matrices ----
    void SetScale(const FVEC3& scaleValue);
    const _MATRIX* GetParentTransform();
    FVEC3& GetPosition(FVEC3& out) const;
    void GetPlacedPosition(FVEC3& out) const;
    void GetRotation(FVEC3& out) const;
    // The same, the facing's arc tangents taken from (and kept in) the caller's record.
    void GetRotation(FVEC3& out, CDirectionAngles& facing) const;
    // The cached world sphere, brought up to date (x, y, z centre, w radius).
    const FVEC4& GetWorldSphere();
    const BoundRecord* GetObjectBounds() const;
    void LocalToWorldPoint(const CEnvObject* node, const FVEC3& in, FVEC3& out) const;
    void WorldToLocalPoint(const CEnvObject* node, const FVEC3& in, FVEC3& out) const;
    void LocalToWorldVector(const CEnvObject* node, const FVEC3& in, FVEC3& out) const;
    void WorldToLocalVector(const CEnvObject* node, const FVEC3& in, FVEC3& out) const;

    // ---- Hierarchy ----
    CEnvInstance* GetRoot();
    CEnvInstance* FindUnownedAncestor();
    void AddChild(CEnvInstance* child);
    void Detach();
    void SetParentLink(int32_t mode, int32_t connector);
    void ReattachToRoot();
    void AddMover(CEnvInstance* instance);
    void RemoveMover(CEnvInstance* instance);

    // ---- State ----
    int SetVisible(int visible, int recursive);
    int SetCollidable(int collidable, int recursive);
    void Disable();
    // 1 when the instance was disabled and is enabled now, 0 when it already was.
    int32_t Enable();
    // Lets a switched-off instance still take rays (a door's hidden copy), or stops it. The zones'
    // query walks are told when one starts to, as when one is switched on.
    void SetRayWhenDisabled(bool on);
    // Whether a zone's query walks keep this mover: switched on, or taking rays while off.
    bool TakesQueries() const { return (flags & INSTF_DISABLED) == 0 || (flags & INSTF_RAYWHENDISABLED) != 0; }
    void CopyStateFlags(const CEnvInstance& other);
    int IsObjectKind() const;
    int IsStaticRoot() const;
    int IsBlocking() const { return (flags & INSTF_NOTSOLID) == 0 ? 1 : 0; }
    int IsMover() const;
    int NeedsRender() const { return (flags & INSTF_DISABLED) == 0 && renderStamp != s_renderFrame ? 1 : 0; }
    int FramesSinceRendered() const;
    int HasBeenRendered() const { return renderStamp != 0 ? 1 : 0; }
    uint32_t GetLastRenderTime() const { return renderTime; }
    void SetName(const char* name);
    NameText GetName() const { return FormatNameHash(nameHash); }
    void SetDamageCallback(InstanceDamageHandler handler) { damageHandler = handler; }
    // Sets up the render info from a render-info block of the ".env" text; 1 when set up.
    int InitRenderInfo(const _RENDERINFOBLOCK& block);

    // ---- Lights ----
    int AddActiveLight(uint8_t light);
    void CopyActiveLights(const CEnvInstance& other);

    // ---- Damage ----
    void MakeDamagable();
    int Damage(float amount);
    void DamageChildren();
    int DetachPieces(CEnvObject* debris, int32_t count, int blast);
    static int DefaultDamageCallback(CEnvInstance* instance, float amount, CEnvInstance* other);

    // ---- Vertex animation ----
    void SetAnimRunning(int run);
    void SetAnimSpeed(float framesPerSecond) { animSpeed = framesPerSecond; }
    void SetAnimFrame(float frame) { animFrame = frame; }
    int GetLastAnimFrame() const;
    void UpdateAnim();
    // One step of the given length in seconds (UpdateAnim takes the game clock's frame time).
    void StepAnim(float seconds);
    // The frame a draw uses: within 0 .. frame count - 1.
    float GetDrawnAnimFrame() const;

    // ---- Query stages ----
    // Merges the world box of this instance and its static descendants into min and max.
    void AccumulateStaticBounds(FVEC3& minimum, FVEC3& maximum, int force);
    // The world box of the object's box placed by the world matrix.
    void GetWorldBox(FVEC3& minimum, FVEC3& maximum) const;
    // The hit region of the first listed node whose own box (grown by 0.0001) holds the world
    // point, in that node's space; -1 when none does. Only the tests ask (defined in the test
    // support, tests/support/WorldQueries.cpp).
    int32_t FindHitRegionAt(const FVEC3& point) const;
    // Reads the zone's octree record from the ".OCT" reader: 1, or 0 (reported) when it is
    // short or corrupt.
    int ReadOcTree(ByteReader& reader);
    // Links the zone octree's leaf indices to their instances (through the instance table).
    void LinkZoneOcTree();

    // ---- First stages of the world queries (per instance, in its or its nodes' space) ----
    // Adds a ray candidate for the instance (or one per node of a hierarchical object) whose
    // bounds the segment meets in the box mode; non-zero when one was added.
    int TestRaySphere(const FVEC3& start, const FVEC3& end, CWorldQuery& query, int boxMode, uint32_t queryFlags);
    // Sphere of the active query against the object's box, against its sphere (within the
    // query's limit radius), and the active query's swept sphere against the object: each adds
    // sphere candidates to the active query; 0 when none was added or the list was full. Node
    // mode 0 takes a hierarchical object whole, 1 node by node when its object collides per
    // node, 2 node by node whatever its object says.
    int GatherBoxCandidate(int nodeMode);
    int GatherSphereCandidate(int nodeMode);
    // The sweep's: the instance's part of a walk, with what the walk read once for all of it.
    int GatherSweepCandidate(const SweepGather& gather);
    // For code that writes the inverse matrix itself: the sweeps' world test is made again.
    void ForgetSweepReach() { sweepReach.state = SweepReach::kNotMade; }
    // The sweep's gather over a run of instances (a zone's movers), in their order.
    static void GatherSweepCandidates(CEnvInstance* const* instances, size_t count);
    // 1 when a polygon of the wanted surface group lies in the world box (mixed is set when the
    // touching polygons belong to more than one group).
    int BoxSurfaceQuery(const AABBOX& box, int32_t wantedGroup, int* mixed);
    // 1 when the instance's zone root carries every required flag and the box touches its tree.
    int BoxTouches(const AABBOX& box, uint32_t requiredFlags);
    // Only the tests ask (defined in the test support, tests/support/WorldQueries.cpp).
    int SphereTouchesTree(const BSPHERE& sphere, const CEnvObject* node, uint32_t ignoreMask) const;
    // The per-object step of a sweep, by the node's collision kind; the sweep's hit flag.
    int CollideObject(SphereSweep& sweep, const CEnvObject* node, uint32_t mode);
    // The exact segment test of a ray candidate: the polygon hit (null: none), with the point,
    // plane and fraction along the candidate's segment.
    FBSPPolygon SegmentQuery(const RayCandidate& candidate, FVEC3& point, FPLANE& plane, float& fraction,
                             uint32_t ignoreMask) const;

    // ---- Drawing ----
    // Render mode bits: test the sphere against the frustum; the instance is wholly inside.
    static constexpr int kRenderTestFrustum = 0x1;
    static constexpr int kRenderInside = 0x2;
    // Draws the instance once in this render frame (frustum null: no test).
    void Render(const ZoneFrustum* frustum, int mode);
    // The same, with the frustum's planes laid out for the test (a zone's draw, which tests many).
    void Render(const ZoneFrustumSpheres& frustum, int mode);
    // Switches on the lights that shine on the instance for its draw; the lit-by-the-sun answer.
    int SetupLights();
    // Ranks the lights that reach the instance into its strongest lights, their strengths, its
    // total light and its lit-by-the-sun word, as its first draw of a frame does, without drawing:
    // its own light list (the sun when it has none) and, with dynamics, the dynamic lights.
    void MeasureLight(bool dynamics);
    // The light level at the instance (0 dark, 1 and above lit), measured now from the level's
    // lights as MeasureLight does, so that a run without pictures sees what a drawn one sees; an
    // instance with no light set to measure against counts as fully lit.
    float MeasureLightLevel(bool dynamics);
    // Draws the zone this instance is the root of: its octree's visible instances, then its movers.
    void RenderZone(const ZoneFrustum& frustum);
    // RenderZone in solid or wireframe fill as the environment's render flags ask.
    void RenderZoneWithFill(const ZoneFrustum& frustum);
    // Draws the zones seen through this zone's portals (each with the narrowed frustum), then this one.
    void RenderThroughPortals(const ZoneFrustum& frustum);

    // The render-frame counter the draws stamp with (advanced by the render pass).
    static uint32_t s_renderFrame;

    // ---- Fields ----
    uint32_t flags = 0;
    uint32_t renderFlags = 0;
    uint32_t stateFlags = 0;
    // Beside the flags: a walk over a zone's movers reads both, and most of the movers it meets
    // are passed over on their flags alone. The sweeps' walks turn most of the rest away on the
    // collision groups and the world test.
    CEnvInstance* nextMover = nullptr;
    uint32_t collisionGroups = 0;
    SweepReach sweepReach;
    CEnvInstance* nextInstance = nullptr;
    CEnvInstance* firstChild = nullptr;
    CEnvInstance* nextSibling = nullptr;
    CEnvInstance* parent = nullptr;
    _MATRIX worldMatrix;
    _MATRIX inverseMatrix;
    CRenderContext* renderContext = nullptr;
    int32_t tableIndex = -1;
    CHLO* owner = nullptr;
    InstanceDamageHandler damageHandler = nullptr;
    CEnvObject* object = nullptr;
    int32_t kind = 0;
    _DAMAGEINFO* damage = nullptr;
    int32_t memoryCount = 0;
    uint32_t visitStamp = 0;
    uint32_t renderStamp = 0;
    uint32_t renderTime = 0;
    FVEC4 worldSphere{};
    uint32_t zoneWalkStamp = 0;
    float animSpeed = 0.0f;
    float animFrame = 0.0f;
    FVEC3 position{};
    FVEC3 rotation{};
    FVEC3 scale{1.0f, 1.0f, 1.0f};
    int32_t activeLightCount = 0;
    uint8_t activeLights[kMaxActiveLights] = {};
    uint8_t strongestLights[kStrongestLights] = {kNoLight, kNoLight, kNoLight, kNoLight, kNoLight};
    float lightStrengths[kStrongestLights] = {};
    int32_t litBySun = 0;
    float totalLight = 0.0f;
    float apparentSize = 0.0f;
    int32_t linkMode = TRANSFORMMODE_ABSOLUTE;
    int32_t linkConnector = 0;
    CTexturePage* overrideTexture = nullptr;
    InstanceRenderCallback renderCallback = nullptr;
    _RENDERINFO renderInfo;
    int32_t shrubList = -1;
    int32_t lastBlast = -1;
    FVEC3 sphereOffset{};
    CZone* zone = nullptr;
    uint32_t nameHash = 0;

private:
    template <class Frustum>
    void RenderTested(const Frustum* frustum, int mode);
    // The draw after the volume's test: apparent size, the late pass, then the draw itself.
    inline void DrawTested(const BSPHERE& sphere, int crossing);
    // The same, out of line, for a zone's listed instances tested in runs.
    void DrawSeen(const BSPHERE& sphere, int crossing);
    // Draws a zone walk's listed instances in their order; straddles[k] says whether listed[k]'s
    // leaf crosses the volume's edge (its sphere is then tested).
    static void DrawListed(CEnvInstance* const* listed, const uint8_t* straddles, size_t count,
                           const ZoneFrustumSpheres& frustum);
    void BuildMatrix(const _MATRIX* parentTransform);
    // Makes sweepReach from the inverse matrix, the scale and the object.
    void MakeSweepReach(bool linkInstalled);
    void AskParentForSkeleton();
    // The children follow a move of this instance: absolute ones by the same offset, linked ones
    // rebuild their matrices.
    void MoveChildren(const FVEC3& move);
    // Joins or leaves the mover bookkeeping of its root after a link change.
    void JoinMovers();
    void LeaveMovers();
    void FreeRenderInfo();
};

extern CFastAllocator<CEnvInstance> g_EnvInstancePool;
