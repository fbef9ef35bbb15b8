/*
 * Holds a level's world: the list of placed instances, the list of loaded objects they show, the
 * root instance and the memory pools behind them. Objects are loaded by file name and found again
 * by name hash; the Create methods place instances of them and push each at the front of a list,
 * so walks run newest first. From that list come the world box, the animation array, the zone list
 * and the octree table, snapshots that have to be rebuilt when the list changes. Between levels
 * ResetOnShutDown empties the instance lists and ResetOnLoading makes a new root, while the loaded
 * objects stay registered.
 */
#include "world/Environment.h"
#include "world/HeightMap.h"

#include "Core/DebugMessage.h"
#include "Core/Files.h"
#include "Core/Fpu.h"
#include "Core/ByteStream.h"
#include "Core/Hash.h"
#include "Core/MemBuffers.h"
#include "Core/MemTrack.h"
#include "Core/StrUtil.h"
#include "Core/TextScan.h"
#include "platform/os/Os.h"
#include "world/Glass.h"
#include "world/Shrubbery.h"
#include "world/Sky.h"
#include "render/RenderContext.h"
#include "render/VBufferObject.h"
#include "render/VertexBuffer.h"
#include "shell/Kelm.h"
#include "world/AnimatedInstanceLink.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/EnvObjectFile.h"
#include "world/OcTree.h"
#include "world/WorldLinks.h"
#include "world/Zone.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

CEnvironment* g_pEnvironment = nullptr;
// Matrices of instances, apart from the node matrices in g_MatrixPool, so that ResetOnShutDown can
// empty this pool while the kept objects go on using the other.
CFastAllocator<_MATRIX> g_InstanceMatrixPool;
// Global copy of the environment's render flags. SetRenderFlags writes both, so changing one
// directly lets them drift apart.
uint32_t g_EnvRenderFlags = kEnvRenderFlagsInitial;

namespace environment {

// Memory categories and defaults of the seven pools, in the order the ".FAS" file lists them.
constexpr uint32_t kInstanceTag = 17;
constexpr uint32_t kMeshTag = 11;
constexpr uint32_t kMatrixTag = 60;
constexpr int kDefaultInstances = 2000;
constexpr int kDefaultAnimInstances = 10;
constexpr int kDefaultObjects = 2000;
constexpr int kDefaultVertexBuffers = 2000;
constexpr int kDefaultMeshes = 2000;
constexpr int kDefaultMatrices = 5000;
constexpr int kDefaultInstanceMatrices = 5000;
// Reach of the viewport ray test. The default world box is 20000 wide on each axis, about 34641
// across its diagonal, so the ray outruns it from any point inside.
constexpr float kRayLength = 100000.0f;

// Compares without regard to case. The loop stops at the shorter name's end, and the last line
// then accepts only two names that ended together: "Tree" and "TREE" match, "Tree" and "Tree1"
// compare '\0' with '1' and do not. Neither pointer may be null. The casts are needed because
// toupper is undefined for negative char values.
bool SameName(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
    }
    return *a == *b;
}

// The loading-bar total after the first name; -1 when the text holds no number there.
int32_t ReadTotal(const char** cursor) {
    // Looks ahead with a copy, so text without a number leaves the caller's cursor where it was
    // and the first pool's entry can still be read from there. After the label, " 412" gives 412,
    // while a quote that opens the next name gives -1.
    const char* p = *cursor;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == ',') ++p;
    // A sign counts only when a digit follows it: "-5" is scanned, a lone "-" gives -1.
    const char* digits = (*p == '-' || *p == '+') ? p + 1 : p;
    if (*digits < '0' || *digits > '9') return -1;
    int32_t total = -1;
    sscanf1(cursor, "%d", &total);
    return total;
}

}  // namespace environment

// ---- Life cycle ----

CEnvironment::CEnvironment(CRenderDevice* device, CTextureManager* textures, CMaterialManager* materials,
                           COrderTableHeap* heap, COrderTable* table, CLateRenderer* lateRenderer, CLights* lights,
                           CClock* gameClock, CClock* realClock) {
    // Starts the pool with a count of 0 and no size text; ReadAllocatorSizes allocates it again
    // with the level's figure or the default of 5000.
    g_InstanceMatrixPool.AllocateHeap("InstanceMatrices", 0, environment::kMatrixTag, nullptr, 16);
    StoreArguments(device, textures, materials, heap, table, lateRenderer, lights, gameClock, realClock);
    ClearLevelState();
    m_worldMin = FVEC3{-10000.0f, -10000.0f, -10000.0f};
    m_worldMax = FVEC3{10000.0f, 10000.0f, 10000.0f};
    CreateRoot();
}

// The order matters: instances go before the objects they point to, and both go before the pools
// that hold their memory. The root is not in either list and is freed separately, ahead of the two
// matrix pools.
CEnvironment::~CEnvironment() {
    m_flags |= ENVF_DESTROYING;
    delete m_heightMap;
    m_heightMap = nullptr;
    delete m_sky;
    m_sky = nullptr;
    delete m_glassManager;
    m_glassManager = nullptr;
    delete m_gardens;
    m_gardens = nullptr;
    m_environmentName.clear();
    m_levelFolder.clear();
    FreeInstanceList(m_secondInstanceList);
    FreeInstanceList(m_instanceList);
    while (m_objectList != nullptr) {
        // The link is read first because Delete gives the object's memory back. Delete is handed
        // the list head itself, so the head is set again afterwards.
        CEnvObject* next = m_objectList->nextObject;
        g_EnvObjectPool.Delete(&m_objectList);
        m_objectList = next;
    }
    g_EnvInstancePool.FreeHeap();
    AnimatedInstanceLink().FreePool();
    g_EnvObjectPool.FreeHeap();
    g_VBufferObjectPool.FreeHeap();
    g_VertexBufferPool.FreeHeap();
    FreeArrays();
    m_flags &= ~ENVF_DESTROYING;
    FreeRoot();
    g_MatrixPool.FreeHeap();
    g_InstanceMatrixPool.FreeHeap();
    if (g_pEnvironment == this) g_pEnvironment = nullptr;
}

// The sheet is remembered even without a sky. ClearLevelState forgets it, so it has to be set
// again after ResetOnLoading.
void CEnvironment::SetEffectSpriteSheet(CSpriteRender* sheet) {
    m_effectSprites = sheet;
    if (m_sky != nullptr) m_sky->SetSunSprite(sheet, kSunSprite, kMoonSprite);
}

void CEnvironment::StoreArguments(CRenderDevice* device, CTextureManager* textures, CMaterialManager* materials,
                                  COrderTableHeap* heap, COrderTable* table, CLateRenderer* lateRenderer,
                                  CLights* lights, CClock* gameClock, CClock* realClock) {
    m_device = device;
    m_textures = textures;
    m_materials = materials;
    m_orderHeap = heap;
    m_orderTable = table;
    m_lateRenderer = lateRenderer;
    m_lights = lights;
    m_gameClock = gameClock;
    m_realClock = realClock;
}

// Drops pointers without freeing what they point to. Instances and arrays must have been released
// before, as ResetOnShutDown does, and a caller that wants to keep the object list has to save it
// around the call, as ResetOnLoading does.
void CEnvironment::ClearLevelState() {
    m_flags &= ~ENVF_DESTROYING;
    m_particleManager = nullptr;
    m_instanceMemory = 0;
    m_nameCounter = 0;
    m_animatedCount = 0;
    m_animated = nullptr;
    m_objectList = nullptr;
    m_zones = nullptr;
    m_zoneCount = 0;
    m_instanceList = nullptr;
    m_worldInstances = nullptr;
    m_secondInstanceList = nullptr;
    m_listSelector = 0;
    m_viewZone = nullptr;
    m_effectSprites = nullptr;
    m_zoneMode = 0;
    m_collisionMask = 0;
    m_savedCollisionMask = 0;
    m_excludedInstance = nullptr;
    m_fogController.Clear();
    // The height map is kept: a level restarted in place goes on with it, and the next full
    // read replaces it.
    m_environmentName.clear();
    m_levelFolder.clear();
    m_levelName.clear();
    // Goes through the setter so that g_EnvRenderFlags returns to its initial value too.
    SetRenderFlags(kEnvRenderFlagsInitial);
}

// The root comes from new, not from the instance pool, so a pool reset does not take it away. It
// is not pushed on an instance list either, so name searches and the world box do not meet it. An
// earlier root must be freed first, because its pointer is overwritten here.
void CEnvironment::CreateRoot() {
    MEM_OWNER("Environment", "CEnvironment::CreateRoot");
    m_rootInstance = new CEnvInstance;
    m_rootInstance->Init(nullptr, 0);
    m_rootInstance->kind = 0;
    m_rootInstance->CreateZone();
    g_pRootInstance = m_rootInstance;
    g_pRootZone = m_rootInstance->zone;
}

// May be called twice in a row: ResetOnShutDown frees the root and ResetOnLoading calls this again
// before making a new one. The two globals are cleared with the member so that they do not point
// at a deleted root.
void CEnvironment::FreeRoot() {
    if (m_rootInstance == nullptr) return;
    m_rootInstance->Free();
    MEM_OWNER("Environment", "CEnvironment::FreeRoot");
    delete m_rootInstance;
    m_rootInstance = nullptr;
    g_pRootInstance = nullptr;
    g_pRootZone = nullptr;
}

// An instance has to go back to the pool it came from, and INSTS_ANIMATED tells which one that is.
// The pointer is passed by value, so the caller's own pointer still holds the old address
// afterwards.
void CEnvironment::FreeInstance(CEnvInstance* instance) {
    if ((instance->stateFlags & INSTS_ANIMATED) != 0) {
        instance->Free();
        AnimatedInstanceLink().Release(instance);
    } else {
        g_EnvInstancePool.Delete(&instance);
    }
}

void CEnvironment::FreeInstanceList(CEnvInstance*& list) {
    // The world mark points into the main list, so it goes when that list goes; freeing the second
    // list leaves it alone.
    if (&list == &m_instanceList) m_worldInstances = nullptr;
    while (list != nullptr) {
        // Read before the instance is released, since the link lies in the memory being given
        // back.
        CEnvInstance* next = list->nextInstance;
        FreeInstance(list);
        list = next;
    }
}

// The animation and zone arrays only refer to instances, so the arrays are deleted and the
// instances are not touched. The pointers and counts are cleared together, which makes a second
// call harmless and stops the loops over the counts.
void CEnvironment::FreeArrays() {
    MEM_OWNER("Environment", "CEnvironment::FreeArrays");
    delete[] m_legacyNodes;
    m_legacyNodes = nullptr;
    m_legacyNodeCount = 0;
    delete[] m_animated;
    m_animated = nullptr;
    m_animatedCount = 0;
    delete[] m_zones;
    m_zones = nullptr;
    m_zoneCount = 0;
}

CEnvInstance* CEnvironment::ResetOnLoading(CRenderDevice* device, CTextureManager* textures,
                                           CMaterialManager* materials, COrderTableHeap* heap, COrderTable* table,
                                           CLateRenderer* lateRenderer, CLights* lights, CClock* gameClock,
                                           CClock* realClock) {
    // The kept objects stay registered across the reset.
    CEnvObject* keptObjects = m_objectList;
    StoreArguments(device, textures, materials, heap, table, lateRenderer, lights, gameClock, realClock);
    ClearLevelState();
    m_objectList = keptObjects;
    m_worldMin = FVEC3{-10000.0f, -10000.0f, -10000.0f};
    m_worldMax = FVEC3{10000.0f, 10000.0f, 10000.0f};
    // Pointers to the old root or its zone are invalid from here on; callers take the new root
    // from the return value or the globals.
    FreeRoot();
    CreateRoot();
    ResetAnimatedInstanceReports();
    ResetWorldLinksReports();
    return m_rootInstance;
}

void CEnvironment::ResetOnShutDown() {
    // Both lists are freed: the pools are reset below, so a kept second list would point into
    // reused memory.
    FreeInstanceList(m_instanceList);
    FreeInstanceList(m_secondInstanceList);
    g_EnvInstancePool.Reset(16);
    AnimatedInstanceLink().ResetPool(16);
    // The per-instance matrices; the node matrices belong to the kept objects.
    g_InstanceMatrixPool.Reset(16);
    FreeArrays();
    // The gardens belong to the level; the height map is kept for a restart in place.
    delete m_gardens;
    m_gardens = nullptr;
    m_flags &= ~ENVF_DESTROYING;
    FreeRoot();
}

// ---- Pools ----

void CEnvironment::ReadAllocatorSizes(int restart) {
    // One cursor runs through the whole text: the loading-bar line first, then the seven pools.
    // The order of the AllocateHeap calls is therefore part of the file format and must match the
    // order of the put calls in WriteAllocatorSizes.
    const LevelFileName name = MakeLevelFileName("FAS");
    char* text = nullptr;
    uint32_t length = 0;
    const char* cursor = nullptr;
    if (loadFile(name.c_str(), &text, &length, nullptr)) {
        cursor = text;
        char label[64];
        ReadLabelledStringN(&cursor, nullptr, label, sizeof label);
        m_loadingBarTotal = environment::ReadTotal(&cursor);
    } else {
        m_loadingBarTotal = -1;
    }
    // A restart only empties the two instance pools. The object, mesh and matrix pools are left as
    // they are, because the kept objects still live in them.
    if (restart) {
        g_EnvInstancePool.Reset(16);
        AnimatedInstanceLink().ResetPool(16);
    } else {
        // Without a file the pools get a null cursor address, which leaves them just the default
        // counts passed here.
        const char** at = cursor != nullptr ? &cursor : nullptr;
        g_EnvInstancePool.AllocateHeap("EnvInstances", environment::kDefaultInstances, environment::kInstanceTag, at,
                                       16);
        AnimatedInstanceLink().AllocatePool("AnimInstances", environment::kDefaultAnimInstances,
                                            environment::kInstanceTag, at, 16);
        g_EnvObjectPool.AllocateHeap("EnvObjects", environment::kDefaultObjects, environment::kInstanceTag, at, 0);
        g_VertexBufferPool.AllocateHeap("VertexBuffer", environment::kDefaultVertexBuffers, environment::kMeshTag, at,
                                        0);
        g_VBufferObjectPool.AllocateHeap("VBufferObject", environment::kDefaultMeshes, environment::kMeshTag, at, 0);
        g_MatrixPool.AllocateHeap("Matrices", environment::kDefaultMatrices, environment::kMatrixTag, at, 16);
        g_InstanceMatrixPool.AllocateHeap("InstanceMatrices", environment::kDefaultInstanceMatrices,
                                          environment::kMatrixTag, at, 16);
    }
    MEM_OWNER("Environment", "CEnvironment::ReadAllocatorSizes");
    // Freed only now, because the cursor handed to the pools points into this text. After a failed
    // load it is null, which delete[] accepts.
    delete[] text;
}

void CEnvironment::WriteAllocatorSizes(int loadingSteps) {
    // Written beside the file under this process's own name and then renamed over it, so that
    // several copies of the game starting one level at once never leave a mixed or cut file for
    // the next start to read.
    const LevelFileName name = MakeLevelFileName("FAS");
    // With folder "F", level "L" and process 1234 this gives "F\L.FAS.1234.tmp". It lies in the
    // same folder as the final file, so the rename stays on one volume.
    const std::string temporary =
        std::string(name.c_str()) + "." + std::to_string(plat::CurrentProcessId()) + ".tmp";
    std::FILE* file = plat::OpenFile(temporary, "wb");
    if (file == nullptr) {
        DebugMessage("Cannot write the pool sizes file %s", name.c_str());
        return;
    }
    bool written = std::fprintf(file, "\"Loading Bar\" %d\n", loadingSteps) > 0;
    char line[96];
    auto put = [&](int length) {
        // Describe may report more than the buffer holds, so the length is capped at the 95
        // characters that fit beside the terminator: 120 becomes 95. A zero or negative length
        // writes nothing and does not count as a failure.
        const size_t size = length > 0 ? std::min(static_cast<size_t>(length), sizeof line - 1) : 0;
        // The write stands before the old result in the test, so later lines are still written
        // after one has failed, and a failure is never overwritten by a later success.
        if (size > 0) written = std::fwrite(line, 1, size, file) == size && written;
    };
    put(g_EnvInstancePool.Describe(line, sizeof line));
    put(AnimatedInstanceLink().DescribePool(line, sizeof line));
    put(g_EnvObjectPool.Describe(line, sizeof line));
    put(g_VertexBufferPool.Describe(line, sizeof line));
    put(g_VBufferObjectPool.Describe(line, sizeof line));
    put(g_MatrixPool.Describe(line, sizeof line));
    put(g_InstanceMatrixPool.Describe(line, sizeof line));
    // fclose comes first in the test so that the file is closed even after a failed write. Its own
    // result counts as well, since buffered data may reach the disk only here.
    written = std::fclose(file) == 0 && written;
    if (!written || !plat::RenameFile(temporary, name.c_str())) {
        DebugMessage("Cannot write the pool sizes file %s; the previous one is kept", name.c_str());
        plat::DeleteFile(temporary);
    }
}

// ---- Viewports ----

void CEnvironment::SetViewport(int index, const CRenderCamera& camera) {
    // Keeps a copy of the camera, so later changes to the caller's camera have no effect until
    // this is called again. An index out of range is ignored.
    if (index < 0 || index >= kEnvViewports) return;
    m_viewports[index] = camera;
    m_activeViewports[index] = &m_viewports[index];
}

// Compares addresses, not contents: a pointer from GetViewportCamera is found, the camera once
// passed to SetViewport is not. An unknown camera gives 0, the same answer as the first viewport.
int CEnvironment::GetViewportIndex(const CRenderCamera* camera) const {
    for (int i = 0; i < kEnvViewports; ++i) {
        if (m_activeViewports[i] != nullptr && m_activeViewports[i] == camera) return i;
    }
    return 0;
}

const CRenderCamera* CEnvironment::GetViewportCamera(int index) const {
    return index >= 0 && index < kEnvViewports ? m_activeViewports[index] : nullptr;
}

int CEnvironment::IsPointInAnyViewport(const FVEC3& point) const {
    for (const CRenderCamera* camera : m_activeViewports) {
        if (camera != nullptr && camera->IsPointVisible(point) != 0) return 1;
    }
    return 0;
}

int CEnvironment::IsRayInAnyViewport(const FVEC3& origin, const FVEC3& direction) const {
    // Made unit length so that kRayLength is a distance in world units, whatever the length of the
    // caller's vector.
    const FVEC3 unit = Vec3Normalize(direction);
    for (const CRenderCamera* camera : m_activeViewports) {
        if (camera != nullptr && camera->GetFrustum()->TestLine(origin, unit, environment::kRayLength)) return 1;
    }
    return 0;
}

// Stores the root of the instance's hierarchy, not the instance itself; null clears the view zone.
void CEnvironment::SetViewInstance(CEnvInstance* instance) { m_viewZone = instance != nullptr ? instance->GetRoot() : nullptr; }

void CEnvironment::SetRenderFlags(uint32_t flags) {
    m_renderFlags = flags;
    g_EnvRenderFlags = flags;
}

// ---- Objects ----

CEnvObject* CEnvironment::AddEnvObject(CEnvObject* object) {
    // The environment owns the object from here on and its destructor deletes it. Names are not
    // checked for duplicates: the new object goes to the front, so a search by name meets it
    // before an older one of the same name.
    if (object == nullptr) return nullptr;
    object->nextObject = m_objectList;
    m_objectList = object;
    object->FlagTurned();
    ++m_loadedObjects;
    return object;
}

CEnvObject* CEnvironment::FindEnvObject(const char* fileName) const {
    if (fileName == nullptr) return nullptr;
    const std::string base = SplitPathName(fileName);
    return FindEnvObjectByHash(CalcHashNoCase(base.c_str()));
}

// For each object, newest first, the object itself is tested and then its nodes, unless
// OBJF_NOSUBSEARCH hides them. A matching node of a newer object thus wins over an older object of
// that name. The result may be a node in the middle of a chain.
CEnvObject* CEnvironment::FindEnvObjectByHash(uint32_t hash) const {
    for (CEnvObject* object = m_objectList; object != nullptr; object = object->nextObject) {
        if (object->nameHash == hash) return object;
        if ((object->objectFlags & OBJF_NOSUBSEARCH) != 0) continue;
        for (CEnvObject* node = object->nextNode; node != nullptr; node = node->nextNode) {
            if (node->nameHash == hash) return node;
        }
    }
    return nullptr;
}

// With searchFirst at 0 a new copy is loaded even when the name is already registered, and that
// copy then hides the older one from searches. A failed load registers nothing and returns null.
CEnvObject* CEnvironment::FindOrLoadEnvObject(int32_t expectedType, const char* fileName, int searchFirst,
                                              CEnvObject* templateObject) {
    if (searchFirst) {
        if (CEnvObject* found = FindEnvObject(fileName)) return found;
    }
    CEnvObject* object = LoadEnvObject(expectedType, fileName, GetWorldRenderContext(), templateObject, 7);
    return object != nullptr ? AddEnvObject(object) : nullptr;
}

CEnvObject* CEnvironment::FindOrLoadModel(int32_t expectedType, const char* fileName) {
    // An object found by name is returned whatever its type; expectedType matters only for a load.
    if (CEnvObject* found = FindEnvObject(fileName)) return found;
    CEnvObject* object = LoadEnvObject(expectedType, fileName, GetWorldRenderContext(), nullptr, 4);
    return object != nullptr ? AddEnvObject(object) : nullptr;
}

// Loads without searching first. The result reports the load alone: with createInstance set it is
// 1 even if no instance was made, and then *out is null.
int CEnvironment::LoadLandscape(int32_t type, const char* fileName, int createInstance, CEnvInstance** out) {
    if (out != nullptr) *out = nullptr;
    FpuRestoreControlWord();
    CEnvObject* object = LoadEnvObject(OTYPE_LANDSCAPE, fileName, GetWorldRenderContext(), nullptr, 7);
    if (object == nullptr) return 0;
    object->objectFlags &= ~OBJF_HASSHADOWNODE;
    // The file is loaded as a landscape and takes the caller's type only afterwards.
    object->objectType = type;
    AddEnvObject(object);
    if (createInstance) {
        const std::string base = SplitPathName(fileName);
        const FVEC3 one{1.0f, 1.0f, 1.0f};
        // Finds the object again by name, so it must already be registered. Being at the front of
        // the list, it is picked ahead of an earlier load of the same landscape.
        CEnvInstance* first = CreateObjectGroup(base.c_str(), &one, FVEC3{}, FVEC3{});
        if (out != nullptr) *out = first;
    }
    return 1;
}

CEnvObject* CEnvironment::LoadObjectByType(int32_t type, const char* name) {
    if (name == nullptr) return nullptr;
    const std::string fileName = std::string(name) + ".pi2";
    switch (type) {
    case OTYPE_ENV:
    case OTYPE_VERTEXANIM:
    case OTYPE_TRANSFORMANIM:
    case -1:
        return FindOrLoadEnvObject(type, fileName.c_str(), 1, nullptr);
    case OTYPE_LANDSCAPE:
        if (!LoadLandscape(type, fileName.c_str(), 0, nullptr)) return nullptr;
        // LoadLandscape returns only success, so the object is fetched by name. Unlike the types
        // above, a landscape is loaded anew on each call.
        return FindEnvObject(name);
    default:
        return nullptr;
    }
}

// ---- Instances ----

CEnvInstance* CEnvironment::FindInstance(const char* name) const {
    return name != nullptr ? FindInstanceByHash(CalcHashNoCase(name)) : nullptr;
}

// Searches the main list only, so instances pushed while m_listSelector was set are not found. Of
// several with one hash the newest is returned.
CEnvInstance* CEnvironment::FindInstanceByHash(uint32_t hash) const {
    for (CEnvInstance* i = m_instanceList; i != nullptr; i = i->nextInstance) {
        if (i->nameHash == hash) return i;
    }
    return nullptr;
}

CEnvInstance* CEnvironment::FindInstanceByOwnerId(int32_t id) const {
    for (CEnvInstance* i = m_instanceList; i != nullptr; i = i->nextInstance) {
        if (i->owner != nullptr && WorldLinks().GetOwnerId(i->owner) == id) return i;
    }
    return nullptr;
}

int CEnvironment::CountInstancesNamed(const char* nameText) const {
    int count = 0;
    for (CEnvInstance* i = m_instanceList; i != nullptr; i = i->nextInstance) {
        // Compares the text of the names, not the hashes; nameText must not be null.
        if (environment::SameName(i->GetName().c_str(), nameText)) ++count;
    }
    return count;
}

void CEnvironment::PushInstance(CEnvInstance* instance) {
    // A reference to the chosen head, so the push below changes the member itself.
    CEnvInstance*& head = m_listSelector != 0 ? m_secondInstanceList : m_instanceList;
    instance->nextInstance = head;
    head = instance;
}

CEnvInstance* CEnvironment::CreateInstance(const char* name, CEnvObject* object, const FVEC3* scale,
                                           const FVEC3& position, const FVEC3& rotation, int32_t kind,
                                           uint32_t flags) {
    CEnvInstance* instance = g_EnvInstancePool.New();
    instance->Init(nullptr, flags);
    char generated[64];
    if (name == nullptr) {
        // Saves store instance name hashes, so the names are made exactly this way.
        const NameText objectName = object != nullptr ? object->GetName() : FormatNameHash(0);
        for (;;) {
            // With object name "Tree" and the counter at 7, a taken "Tree7" moves on to "Tree8",
            // and the counter stands at 9 when the method returns. The counter is shared by all
            // names, so numbers for one object may have gaps.
            std::snprintf(generated, sizeof generated, "%s%d", objectName.c_str(), m_nameCounter);
            if (CountInstancesNamed(generated) == 0) break;
            ++m_nameCounter;
        }
        name = generated;
    }
    instance->Setup(kind, object, scale, position, rotation, name);
    m_instanceMemory += instance->memoryCount;
    ++m_nameCounter;
    PushInstance(instance);
    return instance;
}

// Falls back to a plain instance when no animation system is installed. Unlike CreateInstance it
// takes the next number for a missing name without checking that the name is free.
CEnvInstance* CEnvironment::CreateAnimInstance(const char* name, CEnvObject* object, const FVEC3* scale,
                                               const FVEC3& position, const FVEC3& rotation, int32_t kind,
                                               uint32_t flags) {
    if (!AnimatedInstanceLink().IsInstalled()) {
        ReportPlacedWithoutAnimation(object);
        return CreateInstance(name, object, scale, position, rotation, kind, flags);
    }
    char generated[64];
    if (name == nullptr) {
        std::snprintf(generated, sizeof generated, "%s%d",
                      (object != nullptr ? object->GetName() : FormatNameHash(0)).c_str(), m_nameCounter);
        name = generated;
    }
    // Raised before the creation, so a failed one uses up its number too.
    ++m_nameCounter;
    CEnvInstance* instance = AnimatedInstanceLink().Create(name, object, scale, position, rotation, kind, flags);
    if (instance == nullptr) return nullptr;
    m_instanceMemory += instance->memoryCount;
    PushInstance(instance);
    return instance;
}

// Makes one instance for each node from the found one to the end of its chain. The first becomes
// the parent of the others and is returned; an unknown name gives null and creates nothing.
CEnvInstance* CEnvironment::CreateObjectGroup(const char* name, const FVEC3* scale, const FVEC3& position,
                                              const FVEC3& rotation) {
    CEnvObject* object = FindEnvObject(name);
    if (object == nullptr) return nullptr;
    CEnvInstance* first = nullptr;
    for (CEnvObject* node = object; node != nullptr; node = node->nextNode) {
        char instanceName[96];
        // With name "Dock", the counter at 5 and three nodes, the instances are "Dock-5", "Dock-6"
        // and "Dock-7".
        std::snprintf(instanceName, sizeof instanceName, "%s-%d", name, m_nameCounter++);
        CEnvInstance* instance = g_EnvInstancePool.New();
        instance->Init(nullptr, 0);
        instance->Setup(11, node, scale, position, rotation, instanceName);
        m_instanceMemory += instance->memoryCount;
        // Goes straight to the main list, whatever m_listSelector says.
        instance->nextInstance = m_instanceList;
        m_instanceList = instance;
        if (first == nullptr) {
            first = instance;
        } else {
            first->AddChild(instance);
        }
    }
    return first;
}

// Takes over an instance made elsewhere. FreeInstanceList will later release it, so it must come
// from the pool that its INSTS_ANIMATED flag names. Its memory is not added to m_instanceMemory.
void CEnvironment::AddInstance(CEnvInstance* instance) {
    if (instance == nullptr) return;
    PushInstance(instance);
    ++m_nameCounter;
}

// ---- World box, animation and zones ----

void CEnvironment::ComputeWorldBox() {
    if (m_instanceList == nullptr) {
        m_worldMin = FVEC3{-10000.0f, -10000.0f, -10000.0f};
        m_worldMax = FVEC3{10000.0f, 10000.0f, 10000.0f};
        return;
    }
    // Starts inside out so that the first bounds replace both corners. A single static root
    // reaching from 0 to 50 on an axis ends as -100 to 150 after the margin below.
    m_worldMin = FVEC3{1e8f, 1e8f, 1e8f};
    m_worldMax = FVEC3{-1e8f, -1e8f, -1e8f};
    for (CEnvInstance* i = m_instanceList; i != nullptr; i = i->nextInstance) {
        if (i->IsStaticRoot()) i->AccumulateStaticBounds(m_worldMin, m_worldMax, 0);
    }
    m_worldMin = Vec3Sub(m_worldMin, FVEC3{100.0f, 100.0f, 100.0f});
    m_worldMax = Vec3Add(m_worldMax, FVEC3{100.0f, 100.0f, 100.0f});
}

void CEnvironment::CreateAnimationArray() {
    int count = 0;
    // Used for both the counting and the filling pass, which keeps the array exactly as long as
    // what is written into it. Instances with an owner are left out.
    auto animates = [](const CEnvInstance* i) {
        return i->owner == nullptr && i->object != nullptr &&
               (i->object->objectType == OTYPE_VERTEXANIM || i->object->objectType == OTYPE_TRANSFORMANIM);
    };
    for (CEnvInstance* i = m_instanceList; i != nullptr; i = i->nextInstance) count += animates(i) ? 1 : 0;
    MEM_OWNER("Environment", "CEnvironment::CreateAnimationArray");
    delete[] m_animated;
    m_animated = nullptr;
    m_animatedCount = count;
    if (count == 0) return;
    MEM_OWNER("Environment", "CEnvironment::CreateAnimationArray");
    m_animated = new CEnvInstance*[static_cast<size_t>(count)];
    int next = 0;
    for (CEnvInstance* i = m_instanceList; i != nullptr; i = i->nextInstance) {
        if (animates(i)) m_animated[next++] = i;
    }
}

void CEnvironment::UpdateAnimatedInstances() {
    for (int n = 0; n < m_animatedCount; ++n) {
        CEnvInstance* i = m_animated[n];
        // The object may have been taken away since the array was built.
        if (i->object == nullptr) continue;
        if (i->object->objectType == OTYPE_VERTEXANIM) {
            i->UpdateAnim();
        } else if (i->object->objectType == OTYPE_TRANSFORMANIM) {
            if (i->linkMode != TRANSFORMMODE_ABSOLUTE) {
                i->stateFlags &= ~(INSTS_POSITIONSET | INSTS_ROTATIONCHANGED);
                // Copied before the setters run, since those may write the members the values come
                // from. Both flags are cleared first, so the same position and rotation are
                // applied as if they were new.
                const FVEC3 position = i->position;
                const FVEC3 rotation = i->rotation;
                i->SetPosition(position, 0);
                i->SetRotationTurned(rotation);
            }
            AnimatedInstanceLink().Animate(i);
        }
    }
}

// Covers the transform-animated entries only and needs CreateAnimationArray to have run; before
// that the count is 0 and nothing happens.
void CEnvironment::PrepareAnimatedInstances() {
    for (int n = 0; n < m_animatedCount; ++n) {
        CEnvInstance* i = m_animated[n];
        if (i->object == nullptr || i->object->objectType != OTYPE_TRANSFORMANIM) continue;
        i->Invalidate();
        i->EvaluateSkeleton(0);
    }
}

// Collects the static roots in list order, movers included, so index 0 is the newest. Instances
// added later get no index until the list is built again.
void CEnvironment::BuildZoneList() {
    int count = 0;
    for (CEnvInstance* i = m_instanceList; i != nullptr; i = i->nextInstance) count += i->IsStaticRoot() ? 1 : 0;
    MEM_OWNER("Environment", "CEnvironment::BuildZoneList");
    delete[] m_zones;
    m_zones = nullptr;
    m_zoneCount = count;
    if (count == 0) return;
    MEM_OWNER("Environment", "CEnvironment::BuildZoneList");
    m_zones = new CEnvInstance*[static_cast<size_t>(count)];
    int next = 0;
    for (CEnvInstance* i = m_instanceList; i != nullptr; i = i->nextInstance) {
        if (i->IsStaticRoot()) m_zones[next++] = i;
    }
}

CEnvInstance* CEnvironment::GetZone(int index) const { return index >= 0 && index < m_zoneCount ? m_zones[index] : nullptr; }

// ---- Octrees ----

CEnvInstance* CEnvironment::GetWorldInstances() const {
    // Without a mark (a world built by hand) the whole list is the world's.
    for (CEnvInstance* i = m_instanceList; m_worldInstances != nullptr && i != nullptr; i = i->nextInstance) {
        // The mark is returned only if it is still in the list. New instances go in front, so with
        // the list E, D, C, B, A and the mark on C the world is C, B, A, without the later D and
        // E.
        if (i == m_worldInstances) return i;
    }
    return m_instanceList;
}

void CEnvironment::BuildInstanceTable() {
    FreeInstanceTable();
    CEnvInstance* const world = GetWorldInstances();
    int32_t count = 0;
    for (CEnvInstance* i = world; i != nullptr; i = i->nextInstance) ++count;
    const size_t bytes = static_cast<size_t>(count) * sizeof(InstanceTableEntry);
    if (count > 0 && g_pGlobalHeap != nullptr) {
        // The mark also records where the table's memory came from: 0 or more means the global
        // heap, -1 an array from new. That is why a failed allocation pops the mark and sets it
        // back to -1.
        m_instanceTableMark = g_pGlobalHeap->PushMark();
        if (m_instanceTableMark >= 0) {
            m_instanceTable = static_cast<InstanceTableEntry*>(g_pGlobalHeap->Allocate(bytes, alignof(InstanceTableEntry)));
            if (m_instanceTable == nullptr) {
                g_pGlobalHeap->PopToMark(m_instanceTableMark);
                m_instanceTableMark = -1;
            }
        }
    }
    // Without room in the global heap (tools, tests) the table comes from the heap.
    if (m_instanceTable == nullptr && count > 0) {
        MEM_OWNER("Environment", "CEnvironment::BuildInstanceTable");
        m_instanceTable = new InstanceTableEntry[static_cast<size_t>(count)];
    }
    m_instanceTableCount = count;
    int32_t index = 0;
    for (CEnvInstance* i = world; i != nullptr; i = i->nextInstance, ++index) {
        // The instance and its entry carry the same number, counted in list order: for C, B, A
        // they are 0, 1 and 2. A change in the order of creation therefore changes the indices.
        i->tableIndex = index;
        m_instanceTable[index] = InstanceTableEntry{i, i->nameHash};
    }
}

CEnvInstance* CEnvironment::GetTableInstance(uint32_t index) const {
    // The unsigned comparison also refuses negative numbers: -1 arrives as 4294967295. Without a
    // table the answer is null.
    if (m_instanceTable == nullptr || index >= static_cast<uint32_t>(m_instanceTableCount)) return nullptr;
    return m_instanceTable[index].instance;
}

// May be called with no table, as BuildInstanceTable does at its start. The mark decides how the
// memory goes back.
void CEnvironment::FreeInstanceTable() {
    if (m_instanceTableMark >= 0) {
        if (g_pGlobalHeap != nullptr) g_pGlobalHeap->PopToMark(m_instanceTableMark);
    } else if (m_instanceTable != nullptr) {
        MEM_OWNER("Environment", "CEnvironment::FreeInstanceTable");
        delete[] m_instanceTable;
    }
    m_instanceTable = nullptr;
    m_instanceTableMark = -1;
    m_instanceTableCount = 0;
}

int CEnvironment::LoadOcTrees() {
    // The table lives only for this call: it is built before the first tree is read and freed on
    // both ways out.
    BuildInstanceTable();
    const LevelFileName name = MakeLevelFileName("OCT");
    char* block = nullptr;
    uint32_t length = 0;
    if (!loadFile(name.c_str(), &block, &length, nullptr)) {
        FreeInstanceTable();
        return 0;
    }
    ByteReader reader(block, length);
    reader.U32();  // header word, not used
    int ok = reader.Ok() ? 1 : 0;
    if (!ok) DebugMessage("Octree file %s has no header", name.c_str());
    // The world's zones in list order (newest first), as the file was written.
    CEnvInstance* const world = GetWorldInstances();
    for (CEnvInstance* i = world; ok != 0 && i != nullptr; i = i->nextInstance) {
        // Each tree is read where the previous one stopped, so this test has to pick the same
        // zones in the same order as when the file was written; one more or fewer would shift the
        // rest. The linking and removal loops use the same test.
        if (!i->IsStaticRoot() || i->IsMover()) continue;
        if (i->zone == nullptr) i->CreateZone();
        if (!i->ReadOcTree(reader)) ok = 0;
    }
    if (ok) {
        // Linking waits until the whole file has been read, so no zone is linked when a later tree
        // fails.
        for (CEnvInstance* i = world; i != nullptr; i = i->nextInstance) {
            if (i->IsStaticRoot() && !i->IsMover()) i->LinkZoneOcTree();
        }
    } else {
        // A short or corrupt file counts as a missing one: no zone keeps a tree of this call.
        for (CEnvInstance* i = m_instanceList; i != nullptr; i = i->nextInstance) {
            // The zone may be null here, because reading can stop before the remaining instances
            // were given one.
            if (i->IsStaticRoot() && !i->IsMover() && i->zone != nullptr) i->zone->RemoveOcTree();
        }
    }
    MEM_OWNER("Environment", "CEnvironment::LoadOcTrees");
    delete[] block;
    FreeInstanceTable();
    return ok;
}

// With folder "F", level "L" and "OCT" this gives "F\L.OCT", without a folder "L.OCT"; a null
// extension leaves "L." with its dot. The level name has to be set first, since ClearLevelState
// empties it. Text too long for the buffer is cut.
LevelFileName CEnvironment::MakeLevelFileName(const char* extension) const {
    LevelFileName out;
    if (!m_levelFolder.empty()) {
        std::snprintf(out.text, sizeof out.text, "%s\\%s.%s", m_levelFolder.c_str(), m_levelName.c_str(),
                      extension != nullptr ? extension : "");
    } else {
        std::snprintf(out.text, sizeof out.text, "%s.%s", m_levelName.c_str(), extension != nullptr ? extension : "");
    }
    return out;
}
