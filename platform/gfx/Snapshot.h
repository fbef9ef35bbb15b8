// OSTWICK_SNAPSHOT=<frame>:<file.png>[,<frame>:<file.png>...]: the back buffer is written as a PNG
// picture when it is presented during those frames of the message loop (plat::FramesRun), each
// once; for a frame that presents nothing (a stage video between two of its frames, a wait for a
// key) the next picture presented is written. A backend that keeps no pixels (the null device)
// writes nothing and says so once.
#pragma once

namespace plat {

class GfxDevice;

// Called by Present before the buffers swap.
void WriteDueSnapshots(GfxDevice& device);

}  // namespace plat
