// The null graphics configuration (OSTWICK_GFX_CONFIG): parsed, then every adapter it describes
// listed and a device made on the first one, as a headless start-up does.
#include "FuzzSupport.h"

#include "platform/gfx/NullGfx.h"

#include <string>

// Starts from the default configuration and lets the input's text change it; a text that fails to
// parse ends the run before any object is made. The object is then built from the parsed
// configuration. Its answers bound the loops, with at most 8 adapters and 64 modes per adapter
// asked for, so a large count cannot stretch a run. A device is tried only when adapter 0 exists,
// shows four frames if creation succeeds, and is released before the object that made it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    plat::NullGfxConfig config = plat::DefaultNullGfxConfig();
    std::string error;
    if (!plat::ParseNullGfxConfig(fuzz::Text(data, size), config, error)) return 0;
    auto* object = new plat::NullGfxObject(config, nullptr);
    const uint32_t adapters = object->GetAdapterCount();
    for (uint32_t a = 0; a < adapters && a < 8; ++a) {
        const uint32_t modes = object->GetAdapterModeCount(a);
        for (uint32_t m = 0; m < modes && m < 64; ++m) {
            plat::DisplayMode mode;
            object->EnumAdapterModes(a, m, mode);
        }
        plat::GfxCaps caps;
        object->GetDeviceCaps(a, plat::DEVTYPE_HAL, caps);
    }
    if (adapters > 0) {
        plat::PresentParameters parameters;
        parameters.backBufferWidth = 640;
        parameters.backBufferHeight = 480;
        parameters.windowed = 1;
        plat::GfxDevice* device = nullptr;
        if (object->CreateDevice(0, plat::DEVTYPE_HAL, nullptr, plat::CREATE_SOFTWARE_VERTEXPROCESSING, parameters,
                                 &device) == plat::GFX_OK) {
            for (int frame = 0; frame < 4; ++frame) {
                device->TestCooperativeLevel();
                device->Present(nullptr, nullptr, nullptr);
            }
            device->Release();
        }
    }
    object->Release();
    return 0;
}
