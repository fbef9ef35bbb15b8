// The records of the render device's enumeration of adapters, device types and display modes,
// and the flag words it keeps: the engine's capability flags and the render-effect switches.
#pragma once

#include <cstdint>

#include "platform/gfx/GfxTypes.h"

// The engine's capability flags (DeviceInfo::capabilityFlags, CRenderDevice::activeCaps).
enum RenderCapability : uint32_t {
    RCAPS_MULTITEXTURE = 0x0001,
    RCAPS_ALPHABLEND = 0x0002,
    RCAPS_MODULATEBLEND = 0x0004,
    RCAPS_ZBIAS = 0x0008,
    RCAPS_VERTEXFOG = 0x0010,
    RCAPS_TABLEFOG = 0x0020,
    RCAPS_ZFOG = 0x0040,
    RCAPS_ALPHATEST = 0x0080,
    RCAPS_ALWAYS = 0x0100,
    RCAPS_VERTEXSHADERS = 0x0200,
    RCAPS_PIXELSHADERS = 0x0400,
    RCAPS_TSSARGTEMP = 0x0800,
    RCAPS_CUBEMAPS = 0x1000,
    RCAPS_PARHELIA = 0x2000,
};

// The render-effect switches (CRenderDevice::effectMask).
enum RenderEffectSwitch : uint32_t {
    EFFECT_DETAIL = 0x01,
    EFFECT_REFLECTIONS = 0x02,
    EFFECT_DOT3 = 0x04,
    EFFECT_SHADOWS = 0x08,
    EFFECT_VERTEXSHADERS = 0x10,
    EFFECT_PIXELSHADERS = 0x20,
};

constexpr int kMaxAdapters = 10;
constexpr int kMaxDevicesPerAdapter = 5;
constexpr int kMaxDisplayModes = 150;
constexpr int kMaxModeFormats = 20;
constexpr int kMaxViewports = 4;

// One usable display mode of a device: eight signed words.
struct DisplayModeInfo {
    int32_t width = 0;
    int32_t height = 0;
    int32_t format = 0;
    int32_t behaviour = 0;      // vertex-processing flags for the device's creation
    int32_t depthFormat = 0;    // depth-stencil format
    int32_t colourBits = 0;
    int32_t depthBits = 0;
    int32_t stencilBits = 0;
};

struct DeviceInfo {
    uint32_t deviceType = 0;
    plat::GfxCaps caps;
    char name[16] = {};
    int32_t canWindow = 0;
    uint32_t capabilityFlags = 0;
    int32_t modeCount = 0;
    DisplayModeInfo modes[kMaxDisplayModes];
    int32_t currentMode = 0;
    int32_t windowed = 0;
    uint32_t multiSampleType = 0;
};

struct AdapterInfo {
    plat::AdapterIdentifier identifier;
    plat::DisplayMode desktopMode;
    int32_t deviceCount = 0;
    DeviceInfo devices[kMaxDevicesPerAdapter];
    int32_t currentDevice = 0;
    int32_t fullScreen = 0;
};

// One entry of a viewport split table: a non-zero presence word, then the rectangle as
// fractions of the screen.
struct ViewportSplit {
    int32_t present = 0;
    float x = 0, y = 0, width = 0, height = 0;
};
