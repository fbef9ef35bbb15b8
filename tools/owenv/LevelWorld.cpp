/*
 * Builds one level's world for the command-line tools and takes it down again. Prepare enters the
 * data folder, makes the device and the render parts, and last the environment that works on plain
 * pointers to them, publishing several of these in process-wide pointers as it goes. Load runs
 * Prepare, then makes the game objects, then reads the ".env" text, keeping the debug messages
 * sent meanwhile. The destructor undoes this in a fixed order: game objects first, then the
 * globals and the environment, and the parts they pointed to after that. Since the globals are
 * shared, two worlds alive at once would get in each other's way.
 */
#include "tools/owenv/LevelWorld.h"

#include "Core/RandomTables.h"

#include "Core/DebugMessage.h"
#include "Core/Files.h"
#include "Core/TextScan.h"
#include "platform/gfx/GfxObject.h"
#include "platform/gfx/NullGfx.h"
#include "Core/Clock.h"
#include "objects/HLO.h"
#include "objects/HLOFactory.h"
#include "objects/HLOManager.h"
#include "objects/HLOSeams.h"
#include "objects/Stats.h"
#include "render/LateRenderer.h"
#include "render/Lights.h"
#include "render/OrderTable.h"
#include "render/OrderTableHeap.h"
#include "render/RenderCamera.h"
#include "render/MaterialManager.h"
#include "render/RenderContext.h"
#include "render/RenderDevice.h"
#include "render/PixelShaderManager.h"
#include "render/ShaderWavingDraw.h"
#include "render/SpriteRender.h"
#include "render/VertexShaderManager.h"
#include "render/TextureManager.h"
#include "shell/GameDataTables.h"
#include "shell/LevelEnvironment.h"
#include "world/EnvSceneWorld.h"
#include "world/Environment.h"
#include "world/ScratchWorldManagers.h"
#include "world/SwitchStats.h"

#include <cstdio>
#include <filesystem>

namespace levelworld {

// One list for the whole process, not one for each world: the next Load clears it, so what
// GetReports refers to changes then.
std::vector<std::string> s_reports;

// The line is copied into a string, so the sender's buffer need not outlive the call.
void KeepReport(const char* line, void* /*user*/) { s_reports.emplace_back(line); }

// The glow sprite the game names in light records; the game numbers it from its effect sheet,
// which a tool does not load, so the number here only has to be a sprite's.
const KeywordEntry kGlowSprites[] = {{2, "IMAGE_GLOW"}, {0, nullptr}};
const char kEffectSheet[] = "Effects.img";
// The shader slots of the game's start-up.
constexpr int kVertexShaderSlots = 128;
constexpr int kPixelShaderSlots = 16;
constexpr uint32_t kSheetPageFlags = 2;

}  // namespace levelworld

CLevelWorld::CLevelWorld() = default;

CLevelWorld::~CLevelWorld() {
    // Still set only when Prepare never handed the object to a device; Prepare clears the member
    // before it does so, which keeps this from releasing it twice.
    if (m_graphics != nullptr) m_graphics->Release();
    // The objects go before the instances they hang on.
    FreeObjectSide();
    // The shader managers exist only when Prepare took the graphics branch, so they also tell
    // whether the two globals were replaced. The saved pointers go back while the managers are
    // still alive.
    if (m_vertexShaders != nullptr) {
        RemoveShaderDraws(*m_device);
        g_pVertexShaderManager = m_savedVertexShaders;
        g_pPixelShaderManager = m_savedPixelShaders;
    }
    if (m_environment != nullptr) InstallEnvironmentSceneWorld(nullptr);
    // Cleared only if it is still this world's, so that an environment installed later by someone
    // else is left in place.
    if (m_environment != nullptr && g_pEnvironment == m_environment.get()) g_pEnvironment = nullptr;
    // Reset by hand rather than left to the members' own destruction: the environment and the
    // managers must be gone before the switch statistics and the render context are taken away
    // below.
    m_environment.reset();
    m_managers.reset();
    FreeSwitchStats();
    SetWorldRenderContext(nullptr);
    FreePathList();
    if (CRenderCamera::GetCurrent() == m_camera.get()) CRenderCamera::ClearCurrent();
    // Members die in reverse order of declaration, so the lights go before the device, which would
    // otherwise keep a pointer to freed lights.
    if (m_device != nullptr) m_device->SetLights(nullptr);
}

const std::vector<std::string>& CLevelWorld::GetReports() const { return levelworld::s_reports; }

// The message sink is taken off on both ways out, so s_reports holds only what was sent during
// this call. The answer is that of the ".env" alone.
int CLevelWorld::Load(const char* folder, const char* name) {
    levelworld::s_reports.clear();
    SetDebugMessageSink(&levelworld::KeepReport, nullptr);
    if (!Prepare(folder, name)) {
        SetDebugMessageSink(nullptr, nullptr);
        return 0;
    }
    m_environment->ReadAllocatorSizes(0);
    MakeObjectSide();
    // The name is relative, since Prepare has made the folder the current directory: "town" is
    // read from "town.env".
    const std::string envName = std::string(name) + ".env";
    const int loaded = LoadEnvironment(envName.c_str());
    m_environment->LoadLevelRenderEffects();
    SetDebugMessageSink(nullptr, nullptr);
    if (!loaded) std::fprintf(stderr, "owenv: cannot read %s in %s\n", envName.c_str(), folder);
    return loaded;
}

void CLevelWorld::MakeObjectSide() {
    // Set before the tables are read and whatever the outcome, so that FreeObjectSide frees the
    // tables even after a refused load.
    m_statsLoaded = true;
    if (loadGameDataTables() == 0) std::fprintf(stderr, "owenv: the statistics tables were refused; no game objects are made\n");
    // A manager that already exists is used as it stands. m_objects then stays null, which tells
    // FreeObjectSide to leave that manager and its seams alone.
    if (g_pHLOManager != nullptr) return;
    m_objects = std::make_unique<CHLOManager>(kHLOPlayers, kHLOTypes);
    g_pHLOManager = m_objects.get();
    registerHLOCallbacks();
    InstallHLOSeams();
}

// The objects go before the statistics tables. A second call does nothing, because both conditions
// are cleared by the first.
void CLevelWorld::FreeObjectSide() {
    if (m_objects != nullptr) {
        RemoveHLOSeams();
        // The purge comes while the global pointer still names this manager, so code run by an
        // object's removal can still reach it.
        m_objects->PurgeHLOs();
        if (g_pHLOManager == m_objects.get()) g_pHLOManager = nullptr;
        m_objects.reset();
    }
    if (m_statsLoaded) FreeStatTables();
    m_statsLoaded = false;
}

// Null arguments, or a world that already has its environment, are refused before anything is
// touched.
int CLevelWorld::Prepare(const char* folder, const char* name) {
    if (folder == nullptr || name == nullptr || m_environment != nullptr) return 0;
    std::error_code error;
    // The whole process moves into the folder and nothing here moves it back, so callers must make
    // their own relative paths absolute beforehand.
    std::filesystem::current_path(folder, error);
    if (error) {
        std::fprintf(stderr, "owenv: cannot enter %s\n", folder);
        return 0;
    }
    ClearWorkDirectory();
    SetWorkDirectory();
    InitialiseFileCaches();
    // The search folders the game's start-up reads, so models are found in "Models" and
    // textures in "Textures" as in the game.
    LoadPathList("PathList.ini");
    // The random tables as the game's start-up seeds them: unseeded, every range gives its low
    // end (all the rain of a shot fell from one corner of its square).
    SeedRandomTables(1);

    m_device = std::make_unique<CRenderDevice>();
    if (m_graphics != nullptr) {
        plat::GfxObject* graphics = m_graphics;
        // Ownership passes with the CreateWith call, so the member is emptied first.
        m_graphics = nullptr;
        if (!m_device->CreateWith(graphics, nullptr, nullptr, nullptr, 1)) {
            std::fprintf(stderr, "owenv: the graphics device could not be made\n");
            return 0;
        }
        m_vertexShaders = std::make_unique<CVertexShaderManager>(m_device.get(), levelworld::kVertexShaderSlots);
        m_pixelShaders = std::make_unique<CPixelShaderManager>(m_device.get(), levelworld::kPixelShaderSlots);
        // Kept for the destructor, which puts them back.
        m_savedVertexShaders = g_pVertexShaderManager;
        m_savedPixelShaders = g_pPixelShaderManager;
        g_pVertexShaderManager = m_vertexShaders.get();
        g_pPixelShaderManager = m_pixelShaders.get();
        InstallShaderDraws(*m_device);
        m_vertexShaders->LoadShaders();
        m_pixelShaders->LoadShaders();
    } else {
        plat::NullGfxConfig config;
        config.adapters.push_back(plat::DefaultNullAdapter());
        m_device->CreateWith(new plat::NullGfxObject(config, nullptr), nullptr, nullptr, nullptr, 1);
    }
    m_textures = std::make_unique<CTextureManager>();
    m_materials = std::make_unique<CMaterialManager>();
    m_lights = std::make_unique<CLights>(m_lightSlots);
    m_lights->SetGlowSprites(levelworld::kGlowSprites);
    m_camera = std::make_unique<CRenderCamera>();
    // The device, camera and lights must exist by now, as the order table is given plain pointers
    // to them.
    m_orderTable = std::make_unique<COrderTable>(COrderTable::kWorldBuckets, m_device.get(), m_camera.get(),
                                                 m_lights.get());
    m_orderTable->AllocBuckets(nullptr);
    m_orderHeap = std::make_unique<COrderTableHeap>(COrderTableHeap::kWorldEntries);
    m_orderHeap->AllocPool(nullptr);
    m_lateRenderer = std::make_unique<CLateRenderer>();
    m_effectSprites = std::make_unique<CSpriteRender>(m_device.get(), m_camera.get(), m_textures.get());
    // The sheet is optional: when it is missing or cannot be read, the world is still made and the
    // environment simply gets no sheet below.
    const bool sprites = FileExists(levelworld::kEffectSheet) && m_effectSprites->Read(levelworld::kEffectSheet,
                                                                                         levelworld::kSheetPageFlags) != 0;
    m_realClock = std::make_unique<CClock>();
    m_device->SetLights(m_lights.get());
    RenderObjects objects;
    objects.device = m_device.get();
    objects.camera = m_camera.get();
    objects.textures = m_textures.get();
    objects.materials = m_materials.get();
    objects.orderHeap = m_orderHeap.get();
    objects.orderTable = m_orderTable.get();
    objects.lights = m_lights.get();
    objects.lateRenderer = m_lateRenderer.get();
    m_context = std::make_unique<CRenderContext>(objects);
    SetWorldRenderContext(m_context.get());
    m_managers = std::make_unique<CScratchWorldManagers>();

    char* kinds = nullptr;
    uint32_t kindsLength = 0;
    // The text is bounded by its length, not by a terminator, and the buffer is ours to delete
    // after parsing. Without the file, Prepare goes on with no switch kinds read.
    if (loadFile("Switches.txt", &kinds, &kindsLength)) {
        loadSwitchStats(kinds, kinds + kindsLength, 19);
        delete[] kinds;
    }

    // Made after the parts whose pointers it takes. A non-null environment is also the mark of a
    // prepared world, for HasEnvironment and for the refusal at the top.
    m_environment = std::make_unique<CEnvironment>(m_device.get(), m_textures.get(), m_materials.get(),
                                                   m_orderHeap.get(), m_orderTable.get(), m_lateRenderer.get(),
                                                   m_lights.get(), nullptr, m_realClock.get());
    g_pEnvironment = m_environment.get();
    // The render side finds instances (lights attached to them) through the scene world.
    InstallEnvironmentSceneWorld(m_environment.get());
    // The sheet the game's start-up reads, as the level start hands it to the environment.
    if (sprites) m_environment->SetEffectSpriteSheet(m_effectSprites.get());
    m_environment->SetLevelName(name);
    m_environment->SetEnvironmentName(name);
    return 1;
}
