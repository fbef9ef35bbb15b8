// Scripted input (OSTWICK_INPUT): the script parsed and every line delivered frame by frame to a
// window's message queue and the scripted input devices, as a headless run delivers them.
#include "FuzzSupport.h"

#include "platform/input/InputScripted.h"
#include "platform/window/InputScript.h"

namespace {

void FuzzPost(plat::WindowHandle, uint32_t, plat::WPARAM, plat::LPARAM) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    plat::input::ForceScriptedBackend(true);
    plat::input::ScriptReset();
    plat::InputScript script;
    script.Parse(fuzz::Text(data, size), "fuzz");
    for (long frame = 0; frame < 64 && script.Pending() > 0; ++frame) script.Deliver(frame, nullptr, &FuzzPost);
    script.Deliver(0x7FFFFFFF, nullptr, &FuzzPost);
    plat::input::ScriptReset();
    return 0;
}
