// Drawing a loaded level world from one viewpoint for a picture: the zones made ready, the view
// zone found from the eye, a few frames of the world pass (with weather when asked) into the
// device's full-screen viewport, and the back buffer read back. owenv's shot and render commands
// and the gl test of the demo world draw through it.
#pragma once

#include "Core/Vector.h"

#include <cstdint>
#include <vector>

class CEnvInstance;
class CEnvironment;
class CLevelWorld;

namespace worldshot {

enum class Weather { None, Rain, Snow };

struct View {
    FVEC3 eye{0.0f, 200.0f, 0.0f};
    FVEC3 angles{};         // pitch, yaw, roll in degrees
    float hours = -1.0f;    // the time of day; below 0 keeps the level's
    Weather weather = Weather::None;
    float intensity = 0.0f;
    int frames = 1;
};

// Milliseconds of real (and game) time one frame takes.
constexpr uint32_t kFrameMs = 40;

// Loads the octrees, builds the zone list and the world box and turns zone drawing on. False when
// the level has no octrees (zones then draw their moving instances only).
bool PrepareZones(CEnvironment& environment);
// The smallest zone whose box holds the eye, else the world's root.
CEnvInstance* ZoneAt(CEnvironment& environment, const FVEC3& eye);

// Called after each frame's world pass (frame counted from 0).
using FrameHook = void (*)(int frame, void* user);

// Draws view.frames frames: per frame the clocks move on kFrameMs, the weather steps, and the
// scene is begun, cleared to the sky's colour, drawn by the world pass and ended. Sets the view
// zone from the eye and gives the camera the screen's projection first.
void Draw(CLevelWorld& world, const View& view, FrameHook hook = nullptr, void* user = nullptr);

// The back buffer as ARGB rows, top row first; false when the device keeps no picture (the null
// device).
bool ReadPicture(CLevelWorld& world, std::vector<uint32_t>& argb, uint32_t& width, uint32_t& height);

// Frees the weather Draw made (the level world does not own it).
void Finish();

}  // namespace worldshot
