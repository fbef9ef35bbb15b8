#include "tools/owenv/WorldShot.h"

#include "Core/Clock.h"
#include "platform/gfx/GfxDevice.h"
#include "render/MeshOrder.h"
#include "render/OrderTable.h"
#include "render/RenderCamera.h"
#include "render/RenderDevice.h"
#include "tools/owenv/LevelWorld.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/Shrubbery.h"
#include "world/Sky.h"
#include "world/Weather.h"
#include "world/WorldRenderPass.h"
#include "world/Zone.h"

namespace worldshot {

namespace {

// The screen camera of the game's frame renderer.
constexpr float kShotFov = 60.0f;
constexpr float kShotNear = 8.0f;
constexpr float kShotFar = 10000.0f;
// The weather's rain value above which drops fall as rain (snow at or below).
constexpr float kShotRainValue = 5.0f;
constexpr int32_t kShotWeatherKind = 2;

bool ShotZoneHolds(const CZone& zone, const FVEC3& p) {
    return p.x >= zone.boxMinimum.x && p.x <= zone.boxMaximum.x && p.y >= zone.boxMinimum.y &&
           p.y <= zone.boxMaximum.y && p.z >= zone.boxMinimum.z && p.z <= zone.boxMaximum.z;
}

void StartShotWeather(const View& view) {
    if (view.weather == Weather::None) return;
    CreateWeather();
    g_pWeather->Reset();
    g_pWeather->SetKind(kShotWeatherKind);
    g_pWeather->SetRainValue(view.weather == Weather::Rain ? kShotRainValue : 0.0f);
    g_pWeather->SetIntensity(view.intensity);
}

}  // namespace

bool PrepareZones(CEnvironment& environment) {
    const bool octrees = environment.LoadOcTrees() != 0;
    environment.BuildZoneList();
    environment.ComputeWorldBox();
    environment.SetZoneMode(1);
    CEnvironment::SetVerticalZoneMode(1);
    return octrees;
}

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

void Draw(CLevelWorld& world, const View& view, FrameHook hook, void* user) {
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
    uint32_t gameMs = 0;
    for (int frame = 0; frame < view.frames; ++frame) {
        world.GetRealClock().AdvanceMs(kFrameMs);
        gameMs += kFrameMs;
        camera.SetView(view.eye, view.angles);
        if (sky != nullptr) sky->UpdateDomeColours();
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
        if (hook != nullptr) hook(frame, user);
    }
}

bool ReadPicture(CLevelWorld& world, std::vector<uint32_t>& argb, uint32_t& width, uint32_t& height) {
    plat::GfxDevice* gfx = world.GetDevice().GetGfxDevice();
    return gfx != nullptr && gfx->ReadBackBuffer(argb, width, height) && width > 0 && height > 0;
}

void Finish() { DeleteWeather(); }

}  // namespace worldshot
