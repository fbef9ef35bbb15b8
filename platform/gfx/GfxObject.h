// The graphics object: the display adapters with their identifiers, display modes and
// capabilities, the format checks, and the creation of the device. Shaped after the Direct3D 8
// object the game was written for.
#pragma once

#include <cstdint>

#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/GfxTypes.h"

namespace plat {

class GfxObject {
public:
    virtual uint32_t Release() = 0;

    virtual uint32_t GetAdapterCount() = 0;
    virtual GfxResult GetAdapterIdentifier(uint32_t adapter, uint32_t flags, AdapterIdentifier& identifier) = 0;
    // The full-screen modes of the adapter, in the order the system lists them.
    virtual uint32_t GetAdapterModeCount(uint32_t adapter) = 0;
    virtual GfxResult EnumAdapterModes(uint32_t adapter, uint32_t mode, DisplayMode& displayMode) = 0;
    // The desktop's mode.
    virtual GfxResult GetAdapterDisplayMode(uint32_t adapter, DisplayMode& displayMode) = 0;
    virtual GfxResult CheckDeviceType(uint32_t adapter, uint32_t deviceType, uint32_t displayFormat,
                                      uint32_t backBufferFormat, bool windowed) = 0;
    // Whether a resource of the type and usage can have the format on this adapter.
    virtual GfxResult CheckDeviceFormat(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat,
                                        uint32_t usage, uint32_t resourceType, uint32_t checkFormat) = 0;
    virtual GfxResult CheckDepthStencilMatch(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat,
                                             uint32_t renderTargetFormat, uint32_t depthStencilFormat) = 0;
    virtual GfxResult GetDeviceCaps(uint32_t adapter, uint32_t deviceType, GfxCaps& caps) = 0;
    // The device draws into the parameters' device window (or, when that is null, the focus
    // window; with neither, the OpenGL backend makes a hidden window of its own).
    virtual GfxResult CreateDevice(uint32_t adapter, uint32_t deviceType, WindowHandle focusWindow,
                                   uint32_t behaviourFlags, PresentParameters& parameters, GfxDevice** device) = 0;

protected:
    ~GfxObject() = default;
};

// The object of the run's backend: the null device in headless runs and with OSTWICK_GFX=null,
// OpenGL otherwise. When OpenGL cannot be used (no display, no usable context), the run goes on
// with the null device and says so on stderr. The null device takes its adapters, modes and
// capabilities from the file named by OSTWICK_GFX_CONFIG and writes its trace to the file named
// by OSTWICK_TRACE. Null when nothing can be made.
GfxObject* CreateGfxObject();

}  // namespace plat
