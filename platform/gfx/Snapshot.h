// OSTWICK_SNAPSHOT=<frame>:<file.png>[,<frame>:<file.png>...]: the back buffer is written as a PNG
// picture when it is presented during those frames of the message loop (plat::FramesRun), each
// once; for a frame that presents nothing (a stage video between two of its frames, a wait for a
// key) the next picture presented is written. A backend that keeps no pixels (the null device)
// writes nothing and says so once. Beside each picture "<file.png>.txt" lists the texts drawn in
// its frame (ScreenText.h).
#pragma once

namespace plat {

class GfxDevice;

// Called by Present before the buffers swap.
void WriteDueSnapshots(GfxDevice& device);

// OSTWICK_SNAPSHOT_LEAD=N, with OSTWICK_SNAPSHOT: a device that draws pixels draws only the N
// frames before each picture still to be written and the picture's own frame. The game runs every
// frame in full and makes every call; the other frames' clears, draws and presents are left out,
// so a picture test on a software renderer costs about what the headless run does. Without the
// variable (or when no picture is named) every frame is drawn.
bool DrawsThisFrame();

// The same in a test's own process: while suspended no device clears, draws or presents, though
// the game makes every call. A picture test runs its warm-up frames so and draws the last few.
void SuspendDrawing(bool suspended);

}  // namespace plat
