// Drawing a loaded level world from one viewpoint for a picture: the zones made ready, the view
// zone found from the eye, a few frames of the world pass (with weather when asked) into the
// device's full-screen viewport, and the back buffer read back. owenv's shot and render commands
// and the gl test of the demo world draw through it.
#pragma once

#include "Core/Clock.h"
#include "Core/MemBuffers.h"
#include "Core/TimeSource.h"
#include "Core/Vector.h"
#include "world/ParticleManager.h"
#include "world/ProjectileManager.h"
#include "world/TrailManager.h"

#include <cstdint>
#include <vector>

class CEnvInstance;
class CEnvironment;
class CLevelWorld;
class CRenderDevice;

namespace worldshot {

enum class Weather { None, Rain, Snow };

struct View {
    FVEC3 eye{0.0f, 200.0f, 0.0f};
    FVEC3 angles{};         // pitch, yaw, roll in degrees
    float hours = -1.0f;    // the time of day; below 0 keeps the level's
    Weather weather = Weather::None;
    float intensity = 0.0f;
    int frames = 1;
    float seconds = 0.0f;   // the world runs this long (drawn) before the frames counted above
};

// Milliseconds of real (and game) time one frame takes.
constexpr uint32_t kFrameMs = 40;

// The game clock and the effect rings (particles, trails, projectiles) on a hand clock, installed
// with the loaded world as the game's globals while the object lives (the previous ones put back
// after): the world moves on between the frames of a picture as it does in the game.
class ShotEffects {
public:
    ShotEffects(CLevelWorld& world, uint32_t seed);
    ~ShotEffects();
    ShotEffects(const ShotEffects&) = delete;
    ShotEffects& operator=(const ShotEffects&) = delete;

    // False when the rings found no room (the steps then move the clock and the shrubs only).
    bool Ready() const { return m_ready; }
    // One frame of kFrameMs: the game clock moves on, fire (when set) runs, then the in-game
    // frame's world step (projectiles, trails, their hooks, the shrubs' sway) and what the frame
    // renderer runs after the viewports (the guns, the emitters and the particles).
    void Step();
    uint32_t Frame() const { return m_frame; }
    uint32_t NowMs() const { return m_frame * kFrameMs; }

    CClock& GetClock() { return m_clock; }
    CParticleManager& GetParticles() { return m_particles; }
    CTrailManager& GetTrails() { return m_trails; }
    CProjectileManager& GetProjectiles() { return m_projectiles; }

    void (*fire)(ShotEffects& effects, void* user) = nullptr;
    void* fireUser = nullptr;

private:
    CEnvironment& m_environment;
    CHandTimeSource m_source;
    CClock m_clock;
    CLinearBuffer m_arena;
    CParticleManager m_particles;
    CTrailManager m_trails;
    CProjectileManager m_projectiles;
    bool m_ready = false;
    uint32_t m_frame = 0;
    CEnvironment* m_savedEnvironment;
    CClock* m_savedClock;
    CRenderDevice* m_savedDevice;
    CParticleManager* m_savedParticles;
    CTrailManager* m_savedTrails;
    CProjectileManager* m_savedProjectiles;
};

// Loads the octrees, builds the zone list and the world box and turns zone drawing on. False when
// the level has no octrees (zones then draw their moving instances only).
bool PrepareZones(CEnvironment& environment);
// The smallest zone whose box holds the eye, else the world's root.
CEnvInstance* ZoneAt(CEnvironment& environment, const FVEC3& eye);

// Called after each frame's world pass (frame counted from 0).
using FrameHook = void (*)(int frame, void* user);

// The frames Draw draws for the view: its seconds' and then its frames.
int FrameCount(const View& view);

// Draws view.seconds of frames and then view.frames frames: per frame the clocks move on kFrameMs,
// the weather steps, the scene is begun, cleared to the sky's colour, drawn by the world pass and
// ended, and the effects step. Sets the view zone from the eye and gives the camera the screen's
// projection first. Without effects given, the draw makes its own (seed 1) for its frames.
void Draw(CLevelWorld& world, const View& view, FrameHook hook = nullptr, void* user = nullptr,
          ShotEffects* effects = nullptr);

// The back buffer as ARGB rows, top row first; false when the device keeps no picture (the null
// device).
bool ReadPicture(CLevelWorld& world, std::vector<uint32_t>& argb, uint32_t& width, uint32_t& height);

// Frees the weather Draw made (the level world does not own it).
void Finish();

}  // namespace worldshot
