/*
 * Draws a loaded level world frame by frame from a fixed eye and keeps its effects moving between
 * frames. PrepareZones comes first, because ZoneAt searches the zone list it builds to find the
 * zone Draw views from. Draw sets the sky, weather, order table hooks and camera once, then loops
 * over drawing and stepping. ShotEffects swaps its own clock and effect rings into the game's
 * globals while it lives and puts the old ones back when it ends. The weather is a global too, but
 * it outlives Draw until Finish, and ReadPicture fetches the last frame.
 */
#include "tools/owenv/WorldShot.h"

#include "Core/Clock.h"
#include "Core/CrtRandom.h"
#include "Core/MemTrack.h"
#include "Core/RandomTables.h"
#include "platform/gfx/GfxDevice.h"
#include "render/MeshOrder.h"
#include "render/OrderTable.h"
#include "render/RenderCamera.h"
#include "render/RenderDevice.h"
#include "tools/owenv/LevelWorld.h"
#include "world/AATracerManager.h"
#include "world/EmitterManager.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/Shrubbery.h"
#include "world/Sky.h"
#include "world/Weather.h"
#include "world/WorldRenderPass.h"
#include "world/Zone.h"

#include <memory>

namespace worldshot {

namespace {

// The screen camera of the game's frame renderer.
constexpr float kShotFov = 60.0f;
constexpr float kShotNear = 8.0f;
constexpr float kShotFar = 10000.0f;
// The weather's rain value above which drops fall as rain (snow at or below).
constexpr float kShotRainValue = 5.0f;
constexpr int32_t kShotWeatherKind = 2;

// The bounds are inclusive, so a point on a face shared by two boxes lies in both; ZoneAt then
// settles it by volume.
bool ShotZoneHolds(const CZone& zone, const FVEC3& p) {
    return p.x >= zone.boxMinimum.x && p.x <= zone.boxMaximum.x && p.y >= zone.boxMinimum.y &&
           p.y <= zone.boxMaximum.y && p.z >= zone.boxMinimum.z && p.z <= zone.boxMaximum.z;
}

// The rain value and intensity are set after the reset so that the reset cannot undo them.
void StartShotWeather(const View& view) {
    if (view.weather == Weather::None) return;
    CreateWeather();
    // As the level start resets it: the kind and the environment's sheet with its snow sprite.
    ResetWeather(kShotWeatherKind);
    g_pWeather->SetRainValue(view.weather == Weather::Rain ? kShotRainValue : 0.0f);
    g_pWeather->SetIntensity(view.intensity);
}

}  // namespace

// The saved pointers are taken in the initialiser list, before the body overwrites the globals.
// The one arena is sized for all three rings at their default capacities, with 1024 bytes to
// spare.
ShotEffects::ShotEffects(CLevelWorld& world, uint32_t seed)
    : m_environment(world.GetEnvironment()),
      m_clock(&m_source),
      m_arena(CParticleManager::kDefaultCapacity * sizeof(CParticle) + CTrailManager::kDefaultCapacity * sizeof(CTrail) +
                  CProjectileManager::kDefaultCapacity * sizeof(CProjectile) + 1024,
              "shot effects"),
      m_particles(g_particleKinds, CParticleManager::kDefaultCapacity * sizeof(CParticle), &m_clock),
      m_trails(CTrailManager::kDefaultCapacity, &m_clock),
      m_projectiles(CProjectileManager::kDefaultCapacity, CProjectileManager::kDefaultGravity, &m_clock),
      m_savedEnvironment(g_pEnvironment),
      m_savedClock(g_pGameClock),
      m_savedDevice(g_pRenderDevice),
      m_savedParticles(g_pParticleManager),
      m_savedTrails(g_pTrailManager),
      m_savedProjectiles(g_pProjectileManager) {
    // The first ring that finds no room stops the rest; the previous managers then stay installed.
    m_ready = m_particles.Allocate(&m_arena) && m_trails.Allocate(&m_arena) && m_projectiles.Allocate(&m_arena);
    g_pEnvironment = &m_environment;
    g_pGameClock = &m_clock;
    g_pRenderDevice = &world.GetDevice();
    if (m_ready) {
        g_pParticleManager = &m_particles;
        g_pTrailManager = &m_trails;
        g_pProjectileManager = &m_projectiles;
        m_environment.SetParticleManager(&m_particles);
    }
    // Both random sources start from the same seed, so a run can be repeated.
    SeedRandomTables(seed);
    CrtSrand(seed);
    if (g_pEmitterManager != nullptr) g_pEmitterManager->ResolveGroundInstances();
}

// The globals are put back before the members they point to are destroyed. Objects that overlap
// must end in reverse order, since each one restores what it found.
ShotEffects::~ShotEffects() {
    m_environment.SetParticleManager(m_savedParticles);
    m_projectiles.ForgetProjectiles();
    m_trails.ForgetTrails();
    m_particles.ForgetParticles();
    g_pEnvironment = m_savedEnvironment;
    g_pGameClock = m_savedClock;
    g_pRenderDevice = m_savedDevice;
    g_pParticleManager = m_savedParticles;
    g_pTrailManager = m_savedTrails;
    g_pProjectileManager = m_savedProjectiles;
}

// The clock and frame count move before fire runs, so its first call sees Frame() 1 and NowMs()
// 40. The particles update last, after the guns and emitters.
void ShotEffects::Step() {
    m_clock.AdvanceMs(kFrameMs);
    ++m_frame;
    if (fire != nullptr) fire(*this, fireUser);
    if (m_ready) {
        m_projectiles.Update();
        m_trails.Update();
        m_projectiles.CallUpdateHooks();
    }
    CShrubbery::Update();
    if (!m_ready) return;
    if (g_pAATracerManager != nullptr) g_pAATracerManager->Update();
    if (g_pEmitterManager != nullptr) g_pEmitterManager->Update(m_clock.GetFrameTime());
    m_particles.Update();
}

// A failed octree load is only reported; the remaining steps still run. The vertical zone mode is
// static, so it holds for every environment.
bool PrepareZones(CEnvironment& environment) {
    const bool octrees = environment.LoadOcTrees() != 0;
    environment.BuildZoneList();
    environment.ComputeWorldBox();
    environment.SetZoneMode(1);
    CEnvironment::SetVerticalZoneMode(1);
    return octrees;
}

// Nested boxes go to the inner one: a 100-unit cube (1,000,000) beats a 1000-unit cube around it.
// Equal volumes keep the earlier zone. worldprobe::ZoneAt picks by nearest centre instead, so the
// two can differ where boxes overlap.
CEnvInstance* ZoneAt(CEnvironment& environment, const FVEC3& eye) {
    CEnvInstance* best = nullptr;
    float bestVolume = 0.0f;
    for (int i = 0; i < environment.GetZoneCount(); ++i) {
        CEnvInstance* root = environment.GetZone(i);
        if (root == nullptr || root->zone == nullptr || !ShotZoneHolds(*root->zone, eye)) continue;
        const FVEC3 size = Vec3Sub(root->zone->boxMaximum, root->zone->boxMinimum);
        const float volume = size.x * size.y * size.z;
        if (best == nullptr || volume < bestVolume) {
            best = root;
            bestVolume = volume;
        }
    }
    return best != nullptr ? best : environment.GetRootInstance();
}

// Adding 0.5 before the cut rounds to the nearest frame: 1.5 seconds give 37.5, so 38, plus the
// view's frames.
int FrameCount(const View& view) {
    return static_cast<int>(view.seconds * 1000.0f / static_cast<float>(kFrameMs) + 0.5f) + view.frames;
}

void Draw(CLevelWorld& world, const View& view, FrameHook hook, void* user, ShotEffects* effects) {
    MEM_OWNER("WorldShot", "Draw");
    std::unique_ptr<ShotEffects> own;
    if (effects == nullptr) {
        own = std::make_unique<ShotEffects>(world, 1);
        effects = own.get();
    }
    CEnvironment& environment = world.GetEnvironment();
    CRenderDevice& device = world.GetDevice();
    CRenderCamera& camera = world.GetCamera();
    environment.SetViewInstance(ZoneAt(environment, view.eye));
    CSky* sky = environment.GetSky();
    if (sky != nullptr && view.hours >= 0.0f) sky->SetTimeOfDay(view.hours);
    StartShotWeather(view);
    // The order table draws meshes and shrubs through these, as the game's start-up tells it.
    COrderTableHooks hooks;
    FillMeshOrderDraws(hooks);
    CShrubbery::FillOrderDraw(hooks);
    COrderTable::SetHooks(hooks);

    const plat::Viewport& screen = device.GetFullScreenViewport();
    camera.SetViewport(&screen);
    camera.SetProjection(kShotFov, kShotNear, kShotFar);
    camera.SetFarDistance(kShotFar);
    // Counts from zero in each Draw, apart from the effects' clock, which a caller may carry over
    // several draws.
    uint32_t gameMs = 0;
    const int frames = FrameCount(view);
    for (int frame = 0; frame < frames; ++frame) {
        world.GetRealClock().AdvanceMs(kFrameMs);
        gameMs += kFrameMs;
        camera.SetView(view.eye, view.angles);
        if (sky != nullptr) sky->UpdateDomeColours();
        // Weather left by an earlier draw is not stepped when this view asks for none.
        if (g_pWeather != nullptr && view.weather != Weather::None) {
            camera.UpdateFrustum();
            camera.MakeCurrent();
            g_pWeather->Step(static_cast<float>(kFrameMs) / 1000.0f, gameMs);
        }
        device.BeginScene();
        device.SetViewport(screen);
        device.Clear(1);
        // What the camera manager does for a viewport's camera in the game.
        camera.ApplyMatrices();
        RenderWorldViewport(environment, 0, camera);
        device.EndScene();
        // Stepping after the scene means a frame shows the effects as the previous step left them,
        // and the last step is in no picture. The hook runs after it, so it sees effects one step
        // ahead of the drawn frame.
        effects->Step();
        if (hook != nullptr) hook(frame, user);
    }
}

// Width and height count only when this returns true; an empty picture is a failure too.
bool ReadPicture(CLevelWorld& world, std::vector<uint32_t>& argb, uint32_t& width, uint32_t& height) {
    plat::GfxDevice* gfx = world.GetDevice().GetGfxDevice();
    return gfx != nullptr && gfx->ReadBackBuffer(argb, width, height) && width > 0 && height > 0;
}

void Finish() { DeleteWeather(); }

}  // namespace worldshot
