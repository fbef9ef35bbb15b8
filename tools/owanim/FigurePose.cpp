/*
 * Poses one figure from animation files and draws it on a lit floor with its shadow. The
 * constructor builds a small render scene of its own (managers, order table, camera, sun, floor),
 * and Load then reads the animations, loads the figure and evaluates its skeleton once at the
 * requested times. Draw renders that fixed pose and ReadPicture copies the result, so the calls go
 * in that order. NodePosition needs a loaded figure, whereas Project and SunDirection need only
 * the constructor. Load changes the process's working folder, and several global tables and hooks
 * stay set until the destructor clears them.
 */
#include "tools/owanim/FigurePose.h"

#include "Core/Angles.h"
#include "Core/Catalogue.h"
#include "Core/Files.h"
#include "Core/Hash.h"
#include "Core/MemTrack.h"
#include "Core/VertexWeld.h"
#include "media/anim/AnimInstance.h"
#include "media/anim/AnimPRS.h"
#include "media/anim/JointTable.h"
#include "media/anim/TmController.h"
#include "media/anim/TmKeyAnim.h"
#include "media/anim/TmTrackPlayer.h"
#include "platform/gfx/GfxDevice.h"
#include "render/Lights.h"
#include "render/MaterialManager.h"
#include "render/MeshOrder.h"
#include "render/OrderTable.h"
#include "render/OrderTableHeap.h"
#include "render/RenderCamera.h"
#include "render/RenderContext.h"
#include "render/RenderDevice.h"
#include "render/ShadowVolume.h"
#include "render/TextureManager.h"
#include "world/EnvObject.h"
#include "world/EnvObjectFile.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace figurepose {

namespace {

// The camera stands in front of the figure (which faces +z), to its right and a little above,
// looking at its middle; the sun comes from the camera's left and from behind it, so the shadow
// falls back and to the right on the floor.
const FVEC3 kEye{130.0f, 170.0f, 270.0f};
const FVEC3 kLookAt{0.0f, 95.0f, 0.0f};
const FVEC3 kSunAngles{50.0f, -115.0f, 0.0f};
constexpr float kFloorHalf = 260.0f;
// The floor runs from -260 to 260 on both axes, so 16 cells make each one 32.5 units wide. That
// takes 17 * 17 = 289 vertices, well within the 16-bit indices.
constexpr int kFloorCells = 16;

// A file that cannot be opened gives an empty string, which Load treats as a failed read.
std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Stem(const std::string& path) { return std::filesystem::path(path).stem().string(); }

// View angles (pitch down, yaw, 0) that look from eye along direction, found with the game's own
// angle convention.
FVEC3 AnglesLookingAlong(const FVEC3& direction) {
    const float flat = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    const float pitch = std::atan2(-direction.y, flat) * 57.29578f;
    const float yaw = std::atan2(direction.x, direction.z) * 57.29578f;
    FVEC3 best{pitch, yaw, 0.0f};
    // The dot product of two unit vectors is at least -1, so starting at -2 means the first
    // candidate is taken.
    float bestDot = -2.0f;
    for (const float p : {pitch, -pitch}) {
        for (const float y : {yaw, -yaw}) {
            FVEC3 d;
            AnglesToDirection(FVEC3{p, y, 0.0f}, d);
            const float dot = Vec3Dot(d, Vec3Normalize(direction));
            if (dot > bestDot) {
                bestDot = dot;
                best = FVEC3{p, y, 0.0f};
            }
        }
    }
    return best;
}

}  // namespace

// The context and the order table are given raw pointers to other members. Members are destroyed
// in reverse order of declaration, so the context goes first among the unique_ptrs, then the
// table, the heap, the lights and the two managers; keep that order when adding one.
struct FigurePose::Scene {
    std::unique_ptr<CTextureManager> textures;
    std::unique_ptr<CMaterialManager> materials;
    std::unique_ptr<CLights> lights;
    std::unique_ptr<COrderTableHeap> heap;
    std::unique_ptr<COrderTable> table;
    std::unique_ptr<CRenderContext> context;
    CRenderCamera camera;
    plat::Viewport viewport;
    CTmController controller;
    // Index of the sun among the lights, -1 until the constructor adds it. Load writes it into the
    // instance's light list.
    int sun = -1;
    std::vector<MeshVertex> floor;
    std::vector<uint16_t> floorIndices;
};

FigurePose::FigurePose(CRenderDevice& device, uint32_t size) : m_device(device), m_size(size) {
    MEM_OWNER("FigurePose", "FigurePose::FigurePose");
    m_scene = std::make_unique<Scene>();
    Scene& s = *m_scene;
    MEM_OWNER("FigurePose", "FigurePose::FigurePose");
    s.textures = std::make_unique<CTextureManager>();
    MEM_OWNER("FigurePose", "FigurePose::FigurePose");
    s.materials = std::make_unique<CMaterialManager>();
    MEM_OWNER("FigurePose", "FigurePose::FigurePose");
    s.lights = std::make_unique<CLights>(16, 0);
    MEM_OWNER("FigurePose", "FigurePose::FigurePose");
    s.heap = std::make_unique<COrderTableHeap>(256);
    s.heap->AllocPool(nullptr);
    MEM_OWNER("FigurePose", "FigurePose::FigurePose");
    s.table = std::make_unique<COrderTable>(1000, &m_device, &s.camera, s.lights.get());
    s.table->AllocBuckets(nullptr);
    RenderObjects objects;
    objects.device = &m_device;
    objects.camera = &s.camera;
    objects.textures = s.textures.get();
    objects.materials = s.materials.get();
    objects.orderHeap = s.heap.get();
    objects.orderTable = s.table.get();
    objects.lights = s.lights.get();
    MEM_OWNER("FigurePose", "FigurePose::FigurePose");
    s.context = std::make_unique<CRenderContext>(objects);

    s.viewport.width = size;
    s.viewport.height = size;
    s.camera.SetViewport(&s.viewport);
    s.camera.SetProjection(50.0f, 8.0f, 3000.0f);
    s.camera.SetFarDistance(3000.0f);
    s.camera.SetView(kEye, AnglesLookingAlong(Vec3Sub(kLookAt, kEye)));
    // The frustum is worked out last, once the viewport, projection, far distance and view are all
    // set.
    s.camera.UpdateFrustum();

    s.sun = s.lights->AddDirectionalLight(FVEC3{}, kSunAngles, CColour(0.85f, 0.85f, 0.8f, 1.0f),
                                          CColour(0.3f, 0.3f, 0.32f, 1.0f), "Sun", 0);
    s.lights->EnableObjectLight(s.sun);

    // The floor: cells small enough for the light worked out at the vertices to look even.
    for (int z = 0; z <= kFloorCells; ++z) {
        // The loops run to kFloorCells inclusive, since 16 cells need 17 vertices along each side.
        for (int x = 0; x <= kFloorCells; ++x) {
            MeshVertex v;
            v.position = FVEC3{-kFloorHalf + 2.0f * kFloorHalf * static_cast<float>(x) / kFloorCells, 0.0f,
                               -kFloorHalf + 2.0f * kFloorHalf * static_cast<float>(z) / kFloorCells};
            v.normal = FVEC3{0.0f, 1.0f, 0.0f};
            v.colour = 0xFFFFFFFFu;
            s.floor.push_back(v);
        }
    }
    for (int z = 0; z < kFloorCells; ++z) {
        for (int x = 0; x < kFloorCells; ++x) {
            // a is a cell's corner and b the one below it in the next row of vertices, 17 further
            // on. The first cell has a = 0 and b = 17, which gives the triangles (0, 17, 18) and
            // (0, 18, 1), both wound the same way.
            const uint16_t a = static_cast<uint16_t>(z * (kFloorCells + 1) + x);
            const uint16_t b = static_cast<uint16_t>(a + kFloorCells + 1);
            for (const uint16_t i : {a, b, static_cast<uint16_t>(b + 1), a, static_cast<uint16_t>(b + 1),
                                     static_cast<uint16_t>(a + 1)}) {
                s.floorIndices.push_back(i);
            }
        }
    }
}

// Takes things down from user to used: the controller, whose players target the instance, then the
// instance, then the object it shows. The null checks let this run after a Load that failed part
// way.
FigurePose::~FigurePose() {
    m_scene->controller.Purge();
    if (m_instance != nullptr) {
        m_instance->SetOverrideMatrices(nullptr);
        DeleteAnimInstance(&m_instance);
    }
    if (m_object != nullptr) g_EnvObjectPool.Delete(&m_object);
    g_JointTableList.Purge();
    g_JointTypeTableList.Purge();
    // The hooks, the device's lights and the current camera are held outside this object, and the
    // last two point into m_scene, which is freed after this body. They are cleared while the
    // scene still exists.
    COrderTable::SetHooks(COrderTableHooks{});
    m_device.SetLights(nullptr);
    CRenderCamera::ClearCurrent();
    if (m_pathList) FreePathList();
}

// Returns false with a message in error at the first step that fails, and leaves what was already
// made to the destructor. The files named by relative paths are read before the folder changes;
// the figure's own path is made absolute for the same reason.
bool FigurePose::Load(const Request& request, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code failed;
    const fs::path figure = fs::absolute(request.figure, failed);
    if (failed || !fs::exists(figure)) {
        error = "cannot find " + request.figure;
        return false;
    }
    // Read the animations before the working folder changes under relative names.
    const std::string* names[] = {&request.anim, &request.layer1};
    for (const std::string* name : names) {
        if (name->empty()) {
            // An empty name still takes its place in the list, because the code below reads
            // m_anims[0] as the base animation and m_anims[1] as layer 1.
            m_anims.push_back(nullptr);
            continue;
        }
        const std::string bytes = ReadBytes(*name);
        MEM_OWNER("FigurePose", "FigurePose::Load");
        auto anim = std::make_unique<CAnim>();
        anim->nameHash = CalcHash(Stem(*name).c_str());
        std::string extension = fs::path(*name).extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // A ".prb" file, in any letter case, is parsed as binary data with an explicit length. Any
        // other extension is parsed as text, which relies on the terminating zero that c_str()
        // supplies.
        const int ok = extension == ".prb"
                           ? anim->ParseCache(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())
                           : anim->ParseText(bytes.c_str());
        if (bytes.empty() || ok == 0) {
            error = "cannot read the animation " + *name;
            return false;
        }
        m_anims.push_back(std::move(anim));
    }
    if (!request.kan.empty()) {
        const std::string bytes = ReadBytes(request.kan);
        MEM_OWNER("FigurePose", "FigurePose::Load");
        m_keyAnim = std::make_unique<CTmKeyAnim>();
        m_keyAnim->nameHash = CalcHashNoCase(Stem(request.kan).c_str());
        if (bytes.empty() || m_keyAnim->ReadImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) == 0) {
            error = "cannot read the key animation " + request.kan;
            return false;
        }
    }

    // The data folder: the textures are found through its path list, as the game finds them.
    fs::path folder = figure.parent_path();
    std::string objectName = figure.stem().string();
    // If PathList.ini lies one level above the figure's folder, that level becomes the working
    // folder: for root/models/man.x it is root. Otherwise the figure's own folder is used and no
    // path list is loaded.
    const bool pathList = fs::exists(folder.parent_path() / "PathList.ini");
    if (pathList) folder = folder.parent_path();
    // This holds for the whole process and is not undone, so relative paths the caller uses after
    // Load start from the new folder.
    fs::current_path(folder, failed);
    if (failed) {
        error = "cannot enter " + folder.string();
        return false;
    }
    ClearWorkDirectory();
    SetWorkDirectory();
    InitialiseFilingSystem();
    SetFileSearchMode(1);
    // Remembers only a list that really loaded, so that the destructor frees it just in that case.
    if (pathList) m_pathList = LoadPathList("PathList.ini") != 0;
    Scene& s = *m_scene;
    // The world's render context is set for the length of this one load and reset before the
    // result is checked, so the failure path leaves it cleared too.
    SetWorldRenderContext(s.context.get());
    m_object = LoadEnvObject(-1, objectName.c_str(), s.context.get(), nullptr, 7);
    SetWorldRenderContext(nullptr);
    if (m_object == nullptr) {
        error = "cannot load the figure " + request.figure;
        return false;
    }
    s.textures->LoadTextures(nullptr);

    SetJointNames(kJointBoneNames, kJointCount);
    m_instance = NewAnimInstance(s.context.get(), 0);
    // The instance gets a raw pointer to the base animation, null if none was requested; m_anims
    // stays the owner and must outlive the instance's use of it.
    m_instance->Create(0, m_object, m_anims[0].get(), nullptr, FVEC3{}, FVEC3{}, objectName.c_str());
    if (m_anims[0] != nullptr) m_instance->SetLayerFrame(0, request.frame);
    if (m_anims[1] != nullptr) {
        m_instance->PlayAnim(1, m_anims[1].get(), kAnimLoopForever, 0, 3.0f);
        m_instance->SetLayerFrame(1, request.frame1);
    }
    if (m_keyAnim != nullptr) {
        s.controller.instance = m_instance;
        // Each key track gets a player of its own, and all of them share one target instance and
        // the controller's one set of overrides.
        for (CTmKeyTrack* track = m_keyAnim->firstTrack; track != nullptr; track = track->next) {
            CTmTrackPlayer* player = s.controller.AddTrack(Stem(request.kan).c_str());
            player->SetTarget(m_instance, &s.controller.overrides);
            player->SetKeyTrack(track);
        }
        s.controller.Start(0);
        s.controller.Update(0);
        // The requested time is in seconds and the controller counts milliseconds, so 1.5 becomes
        // 1500. A negative time is raised to 0 first, since converting a negative float to an
        // unsigned integer is undefined.
        s.controller.Update(static_cast<uint32_t>(std::max(request.time, 0.0f) * 1000.0f));
    }
    // Dropping the cached pose before evaluating makes the skeleton pick up the layer frames and
    // overrides set above.
    m_instance->Invalidate();
    m_instance->EvaluateSkeleton(0);

    // The instance as the world's drawing step leaves it: a shadow caster of a good size, lit by
    // the sun from the second of its strongest-light places.
    m_instance->flags |= INSTF_SHADOW;
    m_instance->apparentSize = 100.0f;
    // All places are emptied first, so the sun in place 1 is the only light the instance refers
    // to.
    std::fill(m_instance->strongestLights, m_instance->strongestLights + kStrongestLights, kNoLight);
    m_instance->strongestLights[1] = static_cast<uint8_t>(s.sun);
    m_instance->lightStrengths[1] = 1.0f;
    return true;
}

// Draws the floor straight away, then the figure through the order table, and the stencil shadows
// last, when the surfaces they darken are already in the picture. Without a loaded figure only the
// floor appears.
void FigurePose::Draw() {
    Scene& s = *m_scene;
    COrderTableHooks hooks;
    FillMeshOrderDraws(hooks);
    COrderTable::SetHooks(hooks);
    // The heap and table are emptied on each call, so entries from an earlier Draw are not drawn
    // again.
    s.heap->Reset();
    s.table->Clear();

    m_device.BeginScene();
    m_device.SetViewport(s.viewport);
    m_device.SetClearColour(0xFF5078A0u);
    m_device.Clear(1);
    s.camera.ResetWorldMatrix();
    s.camera.ApplyMatrices();
    s.camera.MakeCurrent();
    m_device.SetLights(s.lights.get());
    m_device.SetLighting(1);

    // The floor's vertices are already in world space, so it is drawn with an identity world
    // matrix.
    _MATRIX identity;
    identity.Identity();
    m_device.SetWorldMatrix(identity);
    m_device.SetMaterial(m_device.GetDefaultMaterial());
    m_device.SetAlphaBlend(0);
    m_device.SetShaderMode(3);
    m_device.ClearTexture(0);
    m_device.SetVertexShader(CRenderDevice::kMeshFvf);
    // The call takes a count of triangles, not indices: 16 * 16 * 6 = 1536 indices make 512
    // triangles.
    m_device.DrawIndexedTrianglesUP(static_cast<uint32_t>(s.floorIndices.size() / 3),
                                    static_cast<uint32_t>(s.floor.size()), s.floor.data(), s.floorIndices.data(),
                                    sizeof(MeshVertex));

    if (m_instance != nullptr) m_instance->Render(nullptr, nullptr);

    s.table->Render();
    RenderShadowStencilPass();
    m_device.EndScene();
}

// Copies the top left m_size square of the back buffer, which may be larger than that. Returns
// false, leaving argb untouched, when there is no device, the read fails or the buffer is too
// small.
bool FigurePose::ReadPicture(std::vector<uint32_t>& argb) const {
    std::vector<uint32_t> back;
    uint32_t width = 0, height = 0;
    plat::GfxDevice* gfx = m_device.GetGfxDevice();
    if (gfx == nullptr || !gfx->ReadBackBuffer(back, width, height) || width < m_size || height < m_size) return false;
    argb.assign(static_cast<size_t>(m_size) * m_size, 0u);
    for (uint32_t y = 0; y < m_size; ++y) {
        // The rows have different lengths in the two buffers: with an 800-wide back buffer and
        // m_size 512, row 2 is read from index 1600 and written at 1024.
        std::copy_n(&back[static_cast<size_t>(y) * width], m_size, &argb[static_cast<size_t>(y) * m_size]);
    }
    return true;
}

// Walks the figure's chain of nodes for the first whose hash equals that of the name, and takes
// the translation row of its world matrix. On false, out is left as it was.
bool FigurePose::NodePosition(const char* name, FVEC3& out) const {
    if (m_instance == nullptr) return false;
    const uint32_t hash = CalcHash(name);
    for (const CEnvObject* node = m_instance->object; node != nullptr; node = node->nextNode) {
        if (node->nodeHash != hash) continue;
        const _MATRIX* m = m_instance->GetNodeWorldMatrix(node->nodeIndex);
        if (m == nullptr) return false;
        out = FVEC3{m->_41, m->_42, m->_43};
        return true;
    }
    return false;
}

FVEC3 FigurePose::Project(const FVEC3& world) const {
    FVEC3 screen;
    m_scene->camera.ProjectToScreen(world, screen);
    return screen;
}

FVEC3 FigurePose::SunDirection() const {
    FVEC3 direction;
    // Uses the same angles the sun light was created with, so the result matches the light in the
    // picture.
    AnglesToDirection(kSunAngles, direction);
    return direction;
}

}  // namespace figurepose
