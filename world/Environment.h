// The world database of a level: every placed instance and every loaded object, the root
// instance that anchors the world's zones, the zone list and the world box, the viewport records
// used for view tests, and the render objects the world draws with. Created by the engine root
// and reached through g_pEnvironment. The sky, the glass manager, the gardens and the height map
// arrive with their own subsystems; until then their pointers stay null.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Core/Collision.h"
#include "Core/FastAllocator.h"
#include "Core/Matrix.h"
#include "Core/Vector.h"
#include "render/RenderCamera.h"
#include "world/FogController.h"
#include "world/HitInfo.h"
#include "world/WorldQuery.h"

class CClock;
class CEnvInstance;
class CEnvObject;
class CGlazier;
class CHeightMap;
class CLateRenderer;
class CLights;
class CMaterialManager;
class CWorldQuery;
class COrderTable;
class COrderTableHeap;
class CParticleManager;
class CRenderDevice;
class CShrubbery;
class CSky;
class CSpriteRender;
class CTextureManager;
struct _HLODEF;
class CHLO;
struct SkySetup;
struct CDecalClipVolume;
class CTexturePage;

// The callbacks of reading a level's ".env" text.
// The object factory makes the game object of a filled creation record (null: none made).
using EnvObjectFactory = CHLO* (*)(_HLODEF* record);
// The loading bar: (loading title, loading-bar total, 0).
using EnvLoadingBarCallback = void (*)(const char* title, int32_t total, int32_t value);
// The model substitution: a model name to use in place of the record's (null: keep it).
using EnvModelSubstitution = const char* (*)(_HLODEF* record);

// Render flags the construction and every reset set; the engine root then sets 129.
constexpr uint32_t kEnvRenderFlagsInitial = 163;
constexpr uint32_t kEnvRenderFlagsEngine = 129;
// Environment flag set while the object is being destroyed.
constexpr uint32_t ENVF_DESTROYING = 0x20;
// Environment flag of a level without navigation data (its level start builds a one-leaf tree).
constexpr uint32_t kNoRoutingFlag = 0x2;

constexpr int kEnvViewports = 5;

// A level file name: "<folder>\<level>.<extension>", bounded.
struct LevelFileName {
    char text[260] = {};
    const char* c_str() const { return text; }
};

class CEnvironment {
public:
    CEnvironment(CRenderDevice* device, CTextureManager* textures, CMaterialManager* materials, COrderTableHeap* heap,
                 COrderTable* table, CLateRenderer* lateRenderer, CLights* lights, CClock* gameClock,
                 CClock* realClock);
    ~CEnvironment();
    CEnvironment(const CEnvironment&) = delete;
    CEnvironment& operator=(const CEnvironment&) = delete;

    // ---- Life cycle ----
    CEnvInstance* ResetOnLoading(CRenderDevice* device, CTextureManager* textures, CMaterialManager* materials,
                                 COrderTableHeap* heap, COrderTable* table, CLateRenderer* lateRenderer,
                                 CLights* lights, CClock* gameClock, CClock* realClock);
    void ResetOnShutDown();

    // ---- Pools ----
    void ReadAllocatorSizes(int restart);
    void WriteAllocatorSizes(int loadingSteps);
    int32_t GetLoadingBarTotal() const { return m_loadingBarTotal; }

    // ---- Viewports ----
    void SetViewport(int index, const CRenderCamera& camera);
    int ClearViewports() {
        for (int i = 0; i < m_viewportCount; ++i) m_activeViewports[i] = nullptr;
        return m_viewportCount;
    }
    int GetViewportIndex(const CRenderCamera* camera) const;
    int IsPointInAnyViewport(const FVEC3& point) const;
    int IsRayInAnyViewport(const FVEC3& origin, const FVEC3& direction) const;
    void SetViewInstance(CEnvInstance* instance);
    CEnvInstance* GetViewZone() const { return m_viewZone; }
    void SetViewportCount(int count) { m_viewportCount = count < 0 ? 0 : (count > kEnvViewports ? kEnvViewports : count); }
    const CRenderCamera* GetViewportCamera(int index) const;

    // ---- Render state ----
    void SetRenderFlags(uint32_t flags);
    uint32_t GetRenderFlags() const { return m_renderFlags; }
    void SetParticleManager(CParticleManager* manager) { m_particleManager = manager; }
    // The effect sprite sheet of glows, particles and swarms; the sky takes its sun and moon from it.
    void SetEffectSpriteSheet(CSpriteRender* sheet);
    CSpriteRender* GetEffectSpriteSheet() const { return m_effectSprites; }
    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }
    int HasNoRouting() const { return (m_flags & kNoRoutingFlag) != 0 ? 1 : 0; }
    // The level's temperature value (4 or less is cold enough for breath to show) and the
    // distance from the camera beyond which objects may leave out their detailed updates.
    int32_t GetTemperature() const { return m_temperature; }
    void SetTemperature(int32_t value) { m_temperature = value; }
    float GetProcessingDistance() const { return m_processingDistance; }
    void SetProcessingDistance(float value) { m_processingDistance = value; }

    // ---- Objects ----
    CEnvObject* AddEnvObject(CEnvObject* object);
    CEnvObject* FindEnvObject(const char* fileName) const;
    CEnvObject* FindEnvObjectByHash(uint32_t hash) const;
    CEnvObject* FindOrLoadEnvObject(int32_t expectedType, const char* fileName, int searchFirst,
                                    CEnvObject* templateObject);
    CEnvObject* FindOrLoadModel(int32_t expectedType, const char* fileName);
    int LoadLandscape(int32_t type, const char* fileName, int createInstance, CEnvInstance** out);
    CEnvObject* LoadObjectByType(int32_t type, const char* name);
    CEnvObject* GetFirstObject() const { return m_objectList; }
    int32_t GetLoadedObjectCount() const { return m_loadedObjects; }

    // ---- Instances ----
    CEnvInstance* FindInstance(const char* name) const;
    CEnvInstance* FindInstanceByHash(uint32_t hash) const;
    CEnvInstance* FindInstanceByOwnerId(int32_t id) const;
    CEnvInstance* CreateInstance(const char* name, CEnvObject* object, const FVEC3* scale, const FVEC3& position,
                                 const FVEC3& rotation, int32_t kind, uint32_t flags);
    CEnvInstance* CreateAnimInstance(const char* name, CEnvObject* object, const FVEC3* scale, const FVEC3& position,
                                     const FVEC3& rotation, int32_t kind, uint32_t flags);
    CEnvInstance* CreateObjectGroup(const char* name, const FVEC3* scale, const FVEC3& position,
                                    const FVEC3& rotation);
    void AddInstance(CEnvInstance* instance);
    int CountInstancesNamed(const char* nameText) const;
    CEnvInstance* GetFirstInstance() const { return m_instanceList; }
    // The level's octree file indexes the world as its environment file made it. Instances made
    // later (the game objects a level's set-up makes before the octrees are read) are pushed in
    // front of them, so the world's own list begins at the mark set once the environment is read.
    void MarkWorldInstances() { m_worldInstances = m_instanceList; }
    CEnvInstance* GetWorldInstances() const;
    CEnvInstance* GetSecondInstanceList() const { return m_secondInstanceList; }
    void SetListSelector(int selector) { m_listSelector = selector; }
    int32_t GetNameCounter() const { return m_nameCounter; }
    void SetNameCounter(int32_t counter) { m_nameCounter = counter; }
    int32_t GetInstanceMemory() const { return m_instanceMemory; }

    // ---- World box, animation and zones ----
    void ComputeWorldBox();
    const FVEC3& GetWorldMin() const { return m_worldMin; }
    const FVEC3& GetWorldMax() const { return m_worldMax; }
    void CreateAnimationArray();
    void UpdateAnimatedInstances();
    void PrepareAnimatedInstances();
    int32_t GetAnimatedCount() const { return m_animatedCount; }
    CEnvInstance* GetAnimated(int index) const {
        return index >= 0 && index < m_animatedCount ? m_animated[index] : nullptr;
    }
    void BuildZoneList();
    int32_t GetZoneCount() const { return m_zoneCount; }
    CEnvInstance* GetZone(int index) const;
    CEnvInstance* GetRootInstance() const { return m_rootInstance; }
    void SetZoneMode(int32_t mode) { m_zoneMode = mode; }
    int32_t GetZoneMode() const { return m_zoneMode; }
    uint32_t GetCollisionMask() const { return m_collisionMask; }
    // Reads every free-standing static zone's octree from the level's ".OCT" file and links the
    // leaves to their instances: 1, or 0 (reported, with the octrees of this call freed) when
    // the file is missing, short or corrupt.
    int LoadOcTrees();
    // The instance table of loading: positions in the world's own list (its first instance 0) to
    // instances, with the instances' table indices set. It lives in the global heap under a mark while loading.
    void BuildInstanceTable();
    CEnvInstance* GetTableInstance(uint32_t index) const;
    void FreeInstanceTable();
    int32_t GetInstanceTableCount() const { return m_instanceTableCount; }
    void SetCollisionMask(uint32_t mask) { m_collisionMask = mask; }
    // While set, ray casts pass over every game object's instance the test answers true for (a
    // caller whose answer could not come from those instances casts once without them first).
    using RayPassOver = bool (*)(const CEnvInstance* instance);
    void SetRayPassOver(RayPassOver test) { m_rayPassOver = test; }
    RayPassOver GetRayPassOver() const { return m_rayPassOver; }

    // ---- Names of the level's files ----
    void SetLevelName(const char* name) { m_levelName = name != nullptr ? name : ""; }
    void SetLevelFolder(const char* folder) { m_levelFolder = folder != nullptr ? folder : ""; }
    void SetEnvironmentName(const char* name) { m_environmentName = name != nullptr ? name : ""; }
    const std::string& GetEnvironmentName() const { return m_environmentName; }
    LevelFileName MakeLevelFileName(const char* extension) const;

    // ---- World queries: ray casts, box queries, sphere sweeps and movement ----
    // Casts are answered from one shared result record (CastRay) or the caller's; see _HITINFO.
    int CastRay(CEnvInstance* startZone, const FVEC3& start, const FVEC3& end, uint32_t flags, FVEC3* worldPoint,
                _HITINFO** result, CEnvInstance** zoneOut);
    int CastRayThroughZones(CEnvInstance* startZone, const FVEC3& start, const FVEC3& end, _HITINFO& result,
                            uint32_t flags, CEnvInstance** zoneOut);
    int CastRayAllInstances(const FVEC3& start, const FVEC3& end, _HITINFO& result, uint32_t flags);
    // Casts made so far, through the zones and over the whole list (tests count a step's casts).
    uint32_t GetRayCastCount() const { return m_zonedCasts + m_listCasts; }
    int CastRayNearbyZones(const FVEC3& start, const FVEC3& end, float target, _HITINFO& result, uint32_t flags);
    int CastRayAllZones(const FVEC3& start, const FVEC3& end, _HITINFO& result, uint32_t flags);
    int CastRayAllInstancesNearest(const FVEC3& start, const FVEC3& end, float target, _HITINFO& result,
                                   uint32_t flags);
    // The ground column at x, z from the world box's top to its bottom. owenv's ground sampler
    // asks it (defined with the tool, tools/owenv/VerticalRay.cpp, which the tests add too).
    int CastVerticalRay(float x, float z, _HITINFO& result);
    int ProbeVertical(const FVEC3& point, float reach, _HITINFO& result, int nearest);
    // The intact panes of the glass manager against the segment: a pane nearer than the result's
    // distance is recorded in it. Returns the result's hit field.
    int CastRayGlass(const FVEC3& start, const FVEC3& end, _HITINFO& result, uint32_t flags);
    CEnvInstance* FindSurfaceInstanceAt(const FVEC3& point, FVEC3* worldPoint);
    CEnvInstance* FindSurfaceAt(const FVEC3& point, FVEC3* worldPoint);
    // Only the tests ask these two (defined in the test support, tests/support/WorldQueries.cpp).
    CEnvInstance* FindPortalCrossed(CEnvInstance* instance, const FVEC3& start, const FVEC3& end);
    int CollectBoxContacts(const AABBOX& box, int32_t wantedGroup, int* mixed);
    int AnyInstanceTouchesBox(const AABBOX& box, uint32_t requiredFlags);
    int SweepSphere(CEnvInstance* startZone, const BSPHERE& sphere, const FVEC3& motion, _HITINFO& result,
                    uint32_t objectFlags);
    int SweepSpheres(CEnvInstance* startZone, const BSPHERE* spheres, int count, const FVEC3& motion,
                     _HITINFO& result, uint32_t objectFlags);
    CEnvInstance* MoveSphere(CEnvInstance* startZone, BSPHERE& sphere, const FVEC3& motion, uint32_t slideFlags,
                             uint32_t objectFlags, int* touching);
    CEnvInstance* MoveSpheres(CEnvInstance* startZone, BSPHERE* spheres, int count, const FVEC3& motion,
                              uint32_t slideFlags, uint32_t objectFlags, int* touching);
    CEnvInstance* ZoneAfterSphereMove(CEnvInstance* zone, BSPHERE& sphere, const FVEC3& motion);
    CEnvInstance* ZoneAfterSpheresMove(CEnvInstance* zone, BSPHERE* spheres, int count, const FVEC3& motion);
    void CollideSphere(CEnvInstance* startZone, const FVEC3& centre, float radius, FBSPSphereCallback callback,
                       CollideSphereUser* user, float innerFraction);
    // The instances (or nodes) whose collision trees CollideSphere would search for the same
    // sphere and query flags, each handed to the visitor with the sphere's centre in that
    // object's space, without visiting their polygons.
    using SphereCandidateVisitor = void (*)(CEnvInstance* instance, CEnvObject* object, const FVEC3& localCentre,
                                            void* user);
    void CollideSphereInstances(CEnvInstance* startZone, const FVEC3& centre, float radius, uint8_t queryFlags,
                                SphereCandidateVisitor visitor, void* user);
    CEnvInstance* GetZoneAfterMove(CEnvInstance* zoneRoot, const FVEC3& from, const FVEC3& to);
    int ChangeZoneAfterMove(CEnvInstance* instance, const FVEC3& from, const FVEC3& to);
    CEnvInstance* RelinkMovedInstance(CEnvInstance* instance, const FVEC3& from, const FVEC3& to);
    void PushCameraSphere(CEnvInstance* zone, const FVEC3& camera, FVEC3& view, CEnvInstance* excluded);
    void SweepCameraSphere(CEnvInstance* zone, CEnvInstance* own, const FVEC3& target, FVEC3& offset);
    // The camera brought out of a figure (a jointed or skinned object) it ends inside: moved
    // towards the point it looks at by as much as the view ray from the anchor reaches into the
    // first such figure's upright cylinder. The lift above only looks over a figure the camera
    // ends close above; a camera still inside one showed the inside of a man's head. Hidden
    // figures and the excluded one do not count.
    FVEC3 CameraClearOfFigures(CEnvInstance* zone, const FVEC3& anchor, const FVEC3& camera, const FVEC3& lookAt,
                               CEnvInstance* excluded);
    // The figures a viewport's follow camera must not show: those the camera stands inside
    // (a hat's brim counts) and those standing between it and the point it looks at on the
    // followed figure, nearer the camera than that figure. The world pass of that viewport draws
    // nothing of them or of what hangs from them; everything else (rays, collision, poses) treats
    // them as before. The list lasts until the viewport's world pass ends.
    void ScreenFiguresBefore(int viewport, CEnvInstance* zone, const FVEC3& camera, const FVEC3& lookAt,
                             const CEnvInstance* followed);
    // Whether the instance, or one it hangs from, is screened in the viewport being drawn.
    bool IsScreened(const CEnvInstance* instance) const;
    uint32_t GetPortalCrossings() const { return m_portalCrossings; }
    // The contact of the most recent slide step.
    const _HITINFO& GetLastContact() const;
    // Forgets the contact of the last slide (the movement probe clears it before each sweep).
    void ClearLastContact();
    void SetExcludedInstance(CEnvInstance* instance) { m_excludedInstance = instance; }
    // The level start clears the vertical zone mode while it builds and sets it when done.
    static void SetVerticalZoneMode(int mode) { s_verticalZoneMode = mode; }
    static int GetVerticalZoneMode() { return s_verticalZoneMode; }
    // ---- Reading the ".env" text ----
    // Reads a level's environment text from the cursor up to end (where a 0 byte must stand),
    // section by section; the cursor is left after the last section read, where the camera
    // section starts. restart 1 is a level restarted in place. Returns 1.
    int Read(const char** cursor, const char* end, EnvObjectFactory factory, EnvLoadingBarCallback loadingBar,
             EnvModelSubstitution substitution, int restart);
    void AdvanceLoadingBar();
    void SetLoadingBarCallback(EnvLoadingBarCallback callback) { m_loadingBarCallback = callback; }
    void SetKeepProgress(int32_t value);
    int32_t GetLoadingStep() const { return m_loadingStep; }
    const std::string& GetLoadingTitle() const { return m_loadingTitle; }
    void CreateZones();
    // Makes the glass manager anew with its shard capacity (the level loader passes 400).
    void InitialiseGlassManager(uint32_t shardCapacity);
    // The gardens, made when missing (the loader sets their density before reading).
    CShrubbery* PrepareGardens();
    CEnvInstance* GetExcludedInstance() const { return m_excludedInstance; }
    int32_t GetFileVersion() const { return m_fileVersion; }
    int32_t GetLegacyNodeCount() const { return m_legacyNodeCount; }
    const FVEC3* GetLegacyNodes() const { return m_legacyNodes; }
    // The navigation builder's values: the cell factor (75.0 until a file sets it) and the
    // alternative-factor switch.
    float GetNavigationFactor() const { return m_navigationFactor; }
    int32_t GetNavigationAlternative() const { return m_navigationAlternative; }
    void SetNavigationValues(float factor, int32_t alternative) {
        m_navigationFactor = factor;
        m_navigationAlternative = alternative != 0 ? 1 : 0;
    }
    // The texture-animation values of the file, as they stand (four floats, four integers, two
    // floats), for the render device.
    struct TextureAnimationValues {
        float a[4] = {};
        int32_t b[4] = {};
        float c[2] = {};
    };
    const TextureAnimationValues& GetTextureAnimation() const { return m_textureAnimation; }

    // ---- Render-effects files (".rfx") ----
    // Reads the file and applies its treatments to the loaded objects (only to the filter object
    // when one is given). 1 when read, 0 when it cannot be opened or is refused (an include too
    // deep or already open).
    int LoadRenderEffects(const char* fileName, CEnvObject* filter);
    // The level start's files, in order, then the level's own when it exists.
    void LoadLevelRenderEffects();

    // ---- The world pass of one viewport (in this order; see RenderWorldViewport) ----
    // Empties the order table and its heap and switches alpha blending off.
    void BeginFrame();
    // Fades the light glows of the viewport and tests at most one glow for occlusion.
    void UpdateLightGlows(const FVEC3& camera, int viewport);
    // Draws the sky (when the level has one).
    void RenderSky(const FVEC3& camera, int argument);
    // The opaque pass: the zones seen from the view zone through portals, then the root's movers.
    void FindVisibleZones();
    // Queues the viewport's visible or fading glows into the order table.
    void AddLightGlows(const FVEC3& camera, int viewport);
    // Queues one glow sprite between the light and the camera, faded with its depth.
    void AddGlow(const FVEC3& light, const FVEC3& camera, float size, float red, float green, float blue,
                 float alpha, int sprite);
    // The late pass: particles, held-back instances, the order table, weather, swarms, glows.
    void Render();
    // A level script's fog record: the sky takes it, then the device fog its noon colour.
    void SetFog(const SkySetup& record);
    // A decal pressed onto the instances below the target's root; none when the size is not above 0.
    struct DecalDescription {
        CTexturePage* texture = nullptr;
        CEnvInstance* target = nullptr;
        FVEC3 position;
        float depth = 0.0f;     // volume value a
        FVEC3 direction;
        float size = 0.0f;
        float roll = 0.0f;      // volume value b
        int32_t follow = 0;     // decal value c
        float pair[2] = {};     // optional: start size and growth, used when the first is not 0
        int32_t finish = 0;
        float finishPair[2] = {};  // fade delay and duration of the last decal made
        int32_t angleTest = 0;  // decal value d
        uint32_t byValue = 0;   // decal value e: 0 leaves out instances with flag 0x2000
    };
    // Answers the objects given the decal.
    int AddDecal(const DecalDescription& description);
    // The instance and its following siblings, children first: each object whose sphere meets
    // the volume gets the decal. Answers the objects given one.
    int AddDecalToInstances(CEnvInstance* first, const DecalDescription& description, CDecalClipVolume& volume);
    // Stored for the sky's reader; it changes nothing here (the scale stays 1).
    static void SetDrawDistanceApplied(int flag) { s_drawDistanceApplied = flag; }
    static int GetDrawDistanceApplied() { return s_drawDistanceApplied; }
    void SetCurrentViewport(int viewport) { m_currentViewport = viewport; }
    int GetCurrentViewport() const { return m_currentViewport; }
    COrderTable* GetOrderTable() const { return m_orderTable; }
    COrderTableHeap* GetOrderHeap() const { return m_orderHeap; }
    CLateRenderer* GetLateRenderer() const { return m_lateRenderer; }
    int32_t GetGlowCursor(int viewport) const {
        return viewport >= 0 && viewport < kEnvViewports ? m_glowCursor[viewport] : 0;
    }
    // The glows fade by this much per second of real time.
    static constexpr float kGlowFadeRate = 4.0f;

    // The world's owned parts that arrive with their own subsystems (null until then).
    CSky* GetSky() const { return m_sky; }
    CShrubbery* GetGardens() const { return m_gardens; }
    CHeightMap* GetHeightMap() const { return m_heightMap; }
    // Makes the height map anew from the level's ".hmp" over the world box: 1, or 0 (missing or
    // refused) with none kept. Read calls it as its last step.
    int LoadHeightMap();
    CGlazier* GetGlassManager() const { return m_glassManager; }
    // The fog layers level scripts set; cleared for every level, drawn by the late pass.
    CFogController& GetFogController() { return m_fogController; }
    const CFogController& GetFogController() const { return m_fogController; }

    CRenderDevice* GetDevice() const { return m_device; }
    CLights* GetLights() const { return m_lights; }
    CClock* GetGameClock() const { return m_gameClock; }

private:
    void StoreArguments(CRenderDevice* device, CTextureManager* textures, CMaterialManager* materials,
                        COrderTableHeap* heap, COrderTable* table, CLateRenderer* lateRenderer, CLights* lights,
                        CClock* gameClock, CClock* realClock);
    void ClearLevelState();
    void CreateRoot();
    void FreeRoot();
    void FreeInstanceList(CEnvInstance*& list);
    void FreeInstance(CEnvInstance* instance);
    void PushInstance(CEnvInstance* instance);
    void FreeArrays();

    CRenderCamera m_viewports[kEnvViewports];
    const CRenderCamera* m_activeViewports[kEnvViewports] = {};
    int32_t m_viewportCount = kEnvViewports;
    CRenderDevice* m_device = nullptr;
    CTextureManager* m_textures = nullptr;
    CMaterialManager* m_materials = nullptr;
    CClock* m_gameClock = nullptr;
    CClock* m_realClock = nullptr;
    CParticleManager* m_particleManager = nullptr;
    int32_t m_instanceMemory = 0;
    uint32_t m_renderFlags = kEnvRenderFlagsInitial;
    int32_t m_zoneMode = 0;
    int32_t m_nameCounter = 0;
    int32_t m_animatedCount = 0;
    CEnvInstance** m_animated = nullptr;
    CEnvObject* m_objectList = nullptr;
    CEnvInstance** m_zones = nullptr;
    int32_t m_zoneCount = 0;
    CEnvInstance* m_instanceList = nullptr;
    CEnvInstance* m_secondInstanceList = nullptr;
    CEnvInstance* m_worldInstances = nullptr;
    CLights* m_lights = nullptr;
    CEnvInstance* m_viewZone = nullptr;
    CSky* m_sky = nullptr;
    CFogController m_fogController;
    COrderTableHeap* m_orderHeap = nullptr;
    COrderTable* m_orderTable = nullptr;
    CLateRenderer* m_lateRenderer = nullptr;
    CSpriteRender* m_effectSprites = nullptr;
    FVEC3 m_worldMin{-10000.0f, -10000.0f, -10000.0f};
    FVEC3 m_worldMax{10000.0f, 10000.0f, 10000.0f};
    uint32_t m_collisionMask = 0;
    RayPassOver m_rayPassOver = nullptr;
    uint32_t m_savedCollisionMask = 0;
    CEnvInstance* m_excludedInstance = nullptr;
    CEnvInstance* m_rootInstance = nullptr;
    uint32_t m_flags = 0;
    int32_t m_temperature = 10;
    float m_processingDistance = 20000.0f;  // no level sets its own yet
    CGlazier* m_glassManager = nullptr;
    CShrubbery* m_gardens = nullptr;
    int32_t m_listSelector = 0;
    CHeightMap* m_heightMap = nullptr;
    std::string m_environmentName;
    std::string m_levelFolder;
    std::string m_levelName;
    int32_t m_legacyNodeCount = 0;
    FVEC3* m_legacyNodes = nullptr;
    int32_t m_loadedObjects = 0;
    int32_t m_loadingBarTotal = -1;
    struct InstanceTableEntry {
        CEnvInstance* instance;
        uint32_t nameHash;
    };
    InstanceTableEntry* m_instanceTable = nullptr;
    int32_t m_instanceTableCount = 0;
    int m_instanceTableMark = -1;

    // ---- World queries ----
    int CastRayZone(CEnvInstance* zone, const FVEC3& start, const FVEC3& end, _HITINFO& result, uint32_t flags,
                    CEnvInstance** zoneOut);
    int CastRayZonesNear(const FVEC3& start, const FVEC3& end, const float* target, _HITINFO& result, uint32_t flags);
    int CastRayZoneNearest(CEnvInstance* zone, const FVEC3& start, const FVEC3& end, float target,
                           _HITINFO& result, uint32_t flags);
    void CollectZoneRayCandidates(CEnvInstance* zone, const FVEC3& start, const FVEC3& end, uint32_t flags);
    int CastRayAllInstancesWith(const FVEC3& start, const FVEC3& end, _HITINFO& result, uint32_t flags,
                                const float* target);
    int SweepSphereWith(CEnvInstance* startZone, const BSPHERE& sphere, const FVEC3& motion, _HITINFO& result,
                        uint32_t objectFlags);
    int SweepSphereZone(CEnvInstance* zone, const BSPHERE& bound, const BSPHERE& sphere, const FVEC3& motion,
                        SphereSweep& sweep, _HITINFO& result, uint32_t objectFlags);
    void CollectSweepCandidates(CEnvInstance* zone);
    void CollectSphereCandidates(CEnvInstance* zone, uint32_t walkFlags, bool shell);
    // The sphere's candidates from the start zone (and the root's) that the query flags take and
    // that have a collision tree, each handed to visit (defined where the sphere queries are).
    template <class Visit>
    void ForEachTakenSphereCandidate(CWorldQuery& query, CEnvInstance* zone, const FVEC3& centre, float radius,
                                     uint8_t userFlags, float innerFraction, Visit&& visit);
    int MoveSpheresSlide(CEnvInstance* startZone, BSPHERE* spheres, int count, const FVEC3& motion,
                         uint32_t slideFlags, uint32_t objectFlags);
    // Sweeps each sphere in turn inside the running query; the index of the one with the nearest
    // contact (kept in result), -1 when none touches.
    int NearestSphereContact(CEnvInstance* startZone, const BSPHERE* spheres, int count, const FVEC3& motion,
                             _HITINFO& result, uint32_t objectFlags);
    CEnvInstance* ViewZoneRoot() const;

    _HITINFO m_castResult;
    uint32_t m_portalCrossings = 0;
    uint32_t m_zonedCasts = 0;
    uint32_t m_listCasts = 0;
    uint32_t m_collideCount = 0;
    static int s_verticalZoneMode;
    // Reading state of the ".env" text.
    EnvLoadingBarCallback m_loadingBarCallback = nullptr;
    EnvModelSubstitution m_substitution = nullptr;
    int32_t m_loadingStep = 0;
    int32_t m_keepProgress = 0;
    std::string m_loadingTitle;
    int32_t m_fileVersion = 0;
    float m_navigationFactor = 75.0f;
    int32_t m_navigationAlternative = 0;
    TextureAnimationValues m_textureAnimation;
    // The world pass.
    int32_t m_glowCursor[kEnvViewports] = {};
    int m_currentViewport = 0;
    struct ScreenedFigures {
        static constexpr int kMost = 8;
        const CEnvInstance* figures[kMost] = {};
        int count = 0;
    };
    static constexpr int kScreenViewports = 4;
    ScreenedFigures m_screened[kScreenViewports];
    static int s_drawDistanceApplied;
    friend class CEnvTextReader;
};

extern CEnvironment* g_pEnvironment;

// Removes the decals of the instance and of every instance below it (children first) and of
// its following siblings.
void ClearInstanceDecals(CEnvInstance* instance);

// A polygon callback for CEnvironment::CollideSphere that counts the polygons the sphere really
// touches (plane and edge tests) in g_SphereTriangleCount; free-space tests clear it first.
void SphereTriangleCountCallback(const FBSPPolygon& polygon, float nx, float ny, float nz, float d,
                                 const BSPHERE& sphere);
extern uint32_t g_SphereTriangleCount;

// The per-instance matrices ("InstanceMatrices").
extern CFastAllocator<_MATRIX> g_InstanceMatrixPool;
// The global mirror of the render flags word.
extern uint32_t g_EnvRenderFlags;
// The level start's render-effects step: the current environment reads the shared files and the
// level's own (nothing when the world is kept from the last level).
void LoadRenderEffects(int32_t keepWorld);
