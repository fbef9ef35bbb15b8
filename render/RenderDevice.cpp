// The render device's enumeration, creation, reset, viewports, scenes and shut-down.
#include "render/RenderDevice.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "Core/MemTrack.h"
#include "render/TextureDevice.h"

// These four are filled by PublishGlobals near the end of a successful creation. Shutdown nulls
// them only when g_pRenderDevice still names the device being shut down, so an old device cannot
// wipe the entries of a newer one.
plat::GfxObject* g_pGfxObject = nullptr;
plat::GfxDevice* g_pGfxDevice = nullptr;
const plat::GfxCaps* g_pDeviceCaps = nullptr;
CRenderDevice* g_pRenderDevice = nullptr;
uint32_t g_userDrawCount = 0;
uint32_t g_indexedDrawCount = 0;
int g_detailTexturesOn = 0;
int g_reflectionsOn = 0;
int g_dot3BumpOn = 0;
int g_skinDot3BumpOn = 0;

namespace {

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

bool Is16BitFormat(int32_t format) {
    return format == plat::FMT_R5G6B5 || format == plat::FMT_X1R5G5B5 || format == plat::FMT_A1R5G5B5;
}

}  // namespace

CRenderDevice::CRenderDevice() {
    MEM_OWNER("Render", "CRenderDevice::CRenderDevice");
    // Owned for the object's whole life and freed by the destructor rather than Shutdown, so a
    // device that was shut down can still enumerate again.
    adapters = new AdapterInfo[kMaxAdapters];
    world->Identity();
    view->Identity();
    projection->Identity();
    screenTransform->Identity();
    worldView->Identity();
    worldViewProjection->Identity();
    waterMatrix[0].Identity();
    waterMatrix[1].Identity();
    stateCache.Reset();
    for (plat::GfxTexture*& texture : stageTextures) texture = nullptr;
}

CRenderDevice::~CRenderDevice() {
    Shutdown();
    MEM_OWNER("Render", "CRenderDevice::~CRenderDevice");
    delete[] adapters;
    adapters = nullptr;
}

// ---- Format helpers -------------------------------------------------------------------------

int CRenderDevice::ColourBitsOfFormat(uint32_t format) {
    switch (format) {
    case plat::FMT_R8G8B8: return 24;
    case plat::FMT_A8R8G8B8:
    case plat::FMT_X8R8G8B8: return 32;
    case plat::FMT_R5G6B5:
    case plat::FMT_X1R5G5B5:
    case plat::FMT_A1R5G5B5:
    case plat::FMT_X4R4G4B4: return 16;
    case plat::FMT_P8: return 8;
    default: return 0;
    }
}

int CRenderDevice::DepthBitsOfFormat(uint32_t format) {
    // Counts depth bits alone: D24X8 and D24S8 both give 24 although they take 32 in memory.
    switch (format) {
    case plat::FMT_D16:
    case plat::FMT_D16_LOCKABLE: return 16;
    case plat::FMT_D32: return 32;
    case plat::FMT_D15S1: return 15;
    case plat::FMT_D24S8:
    case plat::FMT_D24X8:
    case plat::FMT_D24X4S4: return 24;
    default: return 0;
    }
}

int CRenderDevice::StencilBitsOfFormat(uint32_t format) {
    // 0 stands for an unknown format as well as one without stencil, such as D24X8. A mode given 0
    // here later loses EFFECT_SHADOWS in SetEffectMask.
    switch (format) {
    case plat::FMT_D15S1: return 1;
    case plat::FMT_D24S8: return 8;
    case plat::FMT_D24X4S4: return 4;
    default: return 0;
    }
}

uint32_t CRenderDevice::CapabilityFlagsOf(const plat::GfxCaps& c) {
    uint32_t flags = RCAPS_ALWAYS;
    if (c.maxTextureBlendStages > 1 && c.maxSimultaneousTextures > 1 &&
        (c.textureOpCaps & plat::TexOpCap(plat::TOP_MODULATE))) {
        flags |= RCAPS_MULTITEXTURE;
    }
    if ((c.destBlendCaps & plat::PBLENDCAPS_INVSRCALPHA) && (c.srcBlendCaps & plat::PBLENDCAPS_SRCALPHA)) {
        flags |= RCAPS_ALPHABLEND;
    }
    if ((c.destBlendCaps & plat::PBLENDCAPS_SRCCOLOR) && (c.srcBlendCaps & plat::PBLENDCAPS_ZERO)) {
        flags |= RCAPS_MODULATEBLEND;
    }
    if (c.rasterCaps & plat::PRASTERCAPS_ZBIAS) flags |= RCAPS_ZBIAS;
    if (c.rasterCaps & plat::PRASTERCAPS_FOGVERTEX) flags |= RCAPS_VERTEXFOG;
    if (c.rasterCaps & plat::PRASTERCAPS_FOGTABLE) flags |= RCAPS_TABLEFOG;
    if (c.rasterCaps & plat::PRASTERCAPS_ZFOG) flags |= RCAPS_ZFOG;
    if (c.alphaCmpCaps & plat::PCMPCAPS_GREATEREQUAL) flags |= RCAPS_ALPHATEST;
    // A version keeps its major number in bits 8 to 15 and its minor in bits 0 to 7: 0x0101 gives
    // 1 and 1. The mask drops whatever the upper half holds.
    const uint32_t vsMajor = (c.vertexShaderVersion >> 8) & 0xFF;
    const uint32_t psMajor = (c.pixelShaderVersion >> 8) & 0xFF;
    if (vsMajor >= 1 && c.maxVertexShaderConst >= 27) flags |= RCAPS_VERTEXSHADERS;
    if (psMajor >= 1) flags |= RCAPS_PIXELSHADERS;
    if (c.primitiveMiscCaps & plat::PMISCCAPS_TSSARGTEMP) flags |= RCAPS_TSSARGTEMP;
    if (c.textureCaps & plat::PTEXTURECAPS_CUBEMAP) flags |= RCAPS_CUBEMAPS;
    return flags;
}

uint32_t CRenderDevice::ApplyCardTable(uint32_t flags, const plat::AdapterIdentifier& identifier) {
    // strnlen stops at the array's end if the text fills it without a terminator. Upper case lets
    // the name tests below match whatever case the driver uses.
    std::string text(identifier.description, strnlen(identifier.description, sizeof identifier.description));
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (Contains(text, "PARHELIA")) flags |= RCAPS_PARHELIA;
    if (identifier.vendorId == 0x1002) flags &= ~RCAPS_TABLEFOG;
    if (Contains(text, "RAGE")) flags &= ~(RCAPS_TABLEFOG | RCAPS_MULTITEXTURE);
    if (Contains(text, "RADEON") && Contains(text, "8500")) flags &= ~RCAPS_TABLEFOG;
    if (Contains(text, "RADEON") && (Contains(text, "7200") || Contains(text, "7000"))) flags &= ~RCAPS_CUBEMAPS;
    if (Contains(text, "DOZER") || Contains(text, "VOODOO")) flags &= ~(RCAPS_TABLEFOG | RCAPS_MULTITEXTURE);
    // Has to follow the name tests, since they may just have cleared multitexturing.
    if (!(flags & RCAPS_MULTITEXTURE)) flags &= ~RCAPS_TSSARGTEMP;
    return flags;
}

// ---- Creation -------------------------------------------------------------------------------

int CRenderDevice::Create(void* instanceHandle, plat::WindowHandle windowHandle, RenderDeviceCallback callback,
                          int callbackValue) {
    return CreateWith(plat::CreateGfxObject(), instanceHandle, windowHandle, callback, callbackValue);
}

// Takes over the object: it is released when enumeration fails or the callback refuses, and
// otherwise by Shutdown. The order is fixed: enumerate, let the callback choose, create the
// device, set its states, then the viewports and globals, which need the device and its back
// buffer.
int CRenderDevice::CreateWith(plat::GfxObject* object, void* instanceHandle, plat::WindowHandle windowHandle,
                              RenderDeviceCallback callback, int callbackValue) {
    if (!Initialise(object, instanceHandle, windowHandle)) return 0;
    // Runs between enumeration and creation, so the adapter, mode and full-screen choices it makes
    // through the setters below are what CreateDevice reads. Returning 0 gives up; with no
    // callback the defaults stand.
    if (callback && callback(this, instanceHandle, windowHandle, callbackValue) == 0) {
        gfx->Release();
        gfx = nullptr;
        return 0;
    }
    windowStyle = plat::GetWindowLong(window, plat::GWL_STYLE);
    plat::GetWindowRect(window, windowRect);
    plat::GetClientRect(window, clientRect);
    if (!CreateDevice()) return 0;

    SetInitialStates();
    Clear(1);
    defaultMaterial = plat::Material{};
    defaultMaterial.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    defaultMaterial.ambient = {0.0f, 0.0f, 0.0f, 1.0f};
    defaultMaterial.specular = {0.5f, 0.5f, 0.5f, 1.0f};
    defaultMaterial.emissive = {0.0f, 0.0f, 0.0f, 0.0f};
    defaultMaterial.power = 7.0f;
    defaultTexture = nullptr;
    InitialiseViewports();
    PublishGlobals();
    // Raised last, so that ready is not set while viewports or globals are still missing.
    ready = 1;
    return 1;
}

int CRenderDevice::Initialise(plat::GfxObject* object, void* instanceHandle, plat::WindowHandle windowHandle) {
    instance = instanceHandle;
    window = windowHandle;
    focusWindow = windowHandle;
    ready = 0;
    gfx = object;
    if (!gfx) return 0;
    if (!EnumerateAdapters()) {
        gfx->Release();
        gfx = nullptr;
        return 0;
    }
    desktopBits = ColourBitsOfFormat(adapters[0].desktopMode.format);
    return 1;
}

int CRenderDevice::EnumerateAdapters() {
    adapterCount = 0;
    for (int i = 0; i < kMaxAdapters; ++i) adapters[i] = AdapterInfo{};
    const uint32_t reported = gfx->GetAdapterCount();
    MEM_OWNER("Render", "CRenderDevice::EnumerateAdapters");
    // One scratch list serves all adapters; workCount starts again at 0 for each, and the modes
    // worth keeping are copied into the device entry.
    DisplayModeInfo* workModes = new DisplayModeInfo[kMaxDisplayModes];
    for (uint32_t index = 0; index < reported && adapterCount < kMaxAdapters; ++index) {
        AdapterInfo& adapter = adapters[adapterCount];
        adapter = AdapterInfo{};
        int workCount = 0;
        uint32_t formats[kMaxModeFormats] = {};
        int formatCount = 0;
        gfx->GetAdapterIdentifier(index, 0, adapter.identifier);
        gfx->GetAdapterDisplayMode(index, adapter.desktopMode);
        EnumerateModes(index, adapter, workModes, workCount, formats, formatCount);
        EnumerateDevices(index, adapter, workModes, workCount, formats, formatCount);
        adapter.fullScreen = 0;
        // Each adapter visited is counted, even one without a usable device, so its place in the
        // array equals the platform's index. CreateDevice relies on this when it passes
        // currentAdapter on.
        ++adapterCount;
    }
    MEM_OWNER("Render", "CRenderDevice::EnumerateAdapters");
    delete[] workModes;
    bool usable = false;
    for (int i = 0; i < adapterCount; ++i) usable = usable || adapters[i].deviceCount > 0;
    if (!usable) return 0;
    ChooseDefaultDevice();
    return 1;
}

void CRenderDevice::EnumerateModes(uint32_t adapterIndex, AdapterInfo& adapter, DisplayModeInfo* workModes,
                                   int& workCount, uint32_t* formats, int& formatCount) {
    // The desktop format must stay at index 0: EnumerateDevices tests f == 0 to decide whether a
    // window is possible.
    formats[formatCount++] = adapter.desktopMode.format;
    const uint32_t modes = gfx->GetAdapterModeCount(adapterIndex);
    for (uint32_t i = 0; i < modes; ++i) {
        plat::DisplayMode mode;
        if (gfx->EnumAdapterModes(adapterIndex, i, mode) != plat::GFX_OK) continue;
        if (mode.width < 640 || mode.height < 400) continue;
        bool known = false;
        for (int j = 0; j < workCount && !known; ++j) {
            // Entries that agree in size and format are merged, whatever else differs between
            // them, so each combination appears once.
            known = workModes[j].width == static_cast<int32_t>(mode.width) &&
                    workModes[j].height == static_cast<int32_t>(mode.height) &&
                    workModes[j].format == static_cast<int32_t>(mode.format);
        }
        if (known) continue;
        if (workCount >= kMaxDisplayModes) break;  // a driver that lists more is cut at the capacity
        DisplayModeInfo& entry = workModes[workCount++];
        entry = DisplayModeInfo{};
        entry.width = static_cast<int32_t>(mode.width);
        entry.height = static_cast<int32_t>(mode.height);
        entry.format = static_cast<int32_t>(mode.format);
        bool formatKnown = false;
        for (int f = 0; f < formatCount; ++f) formatKnown = formatKnown || formats[f] == mode.format;
        // With the format list full, the mode stays in the work list, but EnumerateDevices finds
        // no match for its format and leaves it out.
        if (!formatKnown && formatCount < kMaxModeFormats) formats[formatCount++] = mode.format;
    }
    std::sort(workModes, workModes + workCount, [](const DisplayModeInfo& a, const DisplayModeInfo& b) {
        // Formats are compared unsigned because they are held in signed fields, where a code above
        // 0x7FFFFFFF would sort as negative. Higher codes come first, then smaller sizes, and the
        // choice of default mode depends on this order.
        if (a.format != b.format) return static_cast<uint32_t>(a.format) > static_cast<uint32_t>(b.format);
        if (a.width != b.width) return a.width < b.width;
        return a.height < b.height;
    });
}

// Accepts every combination, so EnumerateDevices settles on the first candidate it offers.
int CRenderDevice::ConfirmDevice(const plat::GfxCaps&, uint32_t, uint32_t) { return 1; }

void CRenderDevice::EnumerateDevices(uint32_t adapterIndex, AdapterInfo& adapter, const DisplayModeInfo* workModes,
                                     int workCount, const uint32_t* formats, int formatCount) {
    // Only the hardware device type is offered.
    DeviceInfo& info = adapter.devices[adapter.deviceCount];
    // Works in the first free slot, which becomes a device only when deviceCount is raised at the
    // end. A failed caps query or an empty mode list leaves it uncounted.
    info = DeviceInfo{};
    info.deviceType = plat::DEVTYPE_HAL;
    std::strcpy(info.name, "HAL");
    if (gfx->GetDeviceCaps(adapterIndex, plat::DEVTYPE_HAL, info.caps) != plat::GFX_OK) return;
    info.capabilityFlags = ApplyCardTable(CapabilityFlagsOf(info.caps), adapter.identifier);

    bool usable[kMaxModeFormats] = {};
    uint32_t behaviours[kMaxModeFormats] = {};
    uint32_t depthFormats[kMaxModeFormats] = {};
    bool desktopUsable = false, canWindow = false;
    for (int f = 0; f < formatCount; ++f) {
        if (gfx->CheckDeviceType(adapterIndex, plat::DEVTYPE_HAL, formats[f], formats[f], false) != plat::GFX_OK) {
            continue;
        }
        if (info.caps.caps2 & plat::CAPS2_CANRENDERWINDOWED) {
            canWindow = true;
            if (f == 0) desktopUsable = true;
        }
        // Vertex processing: the first candidate that ConfirmDevice accepts.
        uint32_t behaviour = 0;
        if (info.caps.devCaps & plat::DEVCAPS_HWTRANSFORMANDLIGHT) {
            // Listed in order of preference: pure hardware, hardware, mixed, software. The loop
            // stops at the first one accepted, so a device with the pure capability gets the pure
            // flag as well.
            uint32_t candidates[4];
            int count = 0;
            if (info.caps.devCaps & plat::DEVCAPS_PUREDEVICE) {
                candidates[count++] = plat::CREATE_HARDWARE_VERTEXPROCESSING | plat::CREATE_PUREDEVICE;
            }
            candidates[count++] = plat::CREATE_HARDWARE_VERTEXPROCESSING;
            candidates[count++] = plat::CREATE_MIXED_VERTEXPROCESSING;
            candidates[count++] = plat::CREATE_SOFTWARE_VERTEXPROCESSING;
            for (int c = 0; c < count && !behaviour; ++c) {
                if (ConfirmDevice(info.caps, candidates[c], formats[f])) behaviour = candidates[c];
            }
        } else if (ConfirmDevice(info.caps, plat::CREATE_SOFTWARE_VERTEXPROCESSING, formats[f])) {
            behaviour = plat::CREATE_SOFTWARE_VERTEXPROCESSING;
        }
        uint32_t depthFormat = 0;
        // A format without a depth buffer to go with it is dropped entirely; for the desktop
        // format this also takes back the permission to run in a window given above.
        if (!behaviour || !FindDepthStencilFormat(adapterIndex, plat::DEVTYPE_HAL, formats[f], depthFormat)) {
            if (f == 0) desktopUsable = false;
            continue;
        }
        usable[f] = true;
        behaviours[f] = behaviour;
        depthFormats[f] = depthFormat;
    }
    // Keeps the sorted order and attaches to each mode what was found for its format. Formats are
    // listed once, so the first match is the only one and the inner loop can stop.
    for (int m = 0; m < workCount && info.modeCount < kMaxDisplayModes; ++m) {
        for (int f = 0; f < formatCount; ++f) {
            if (!usable[f] || static_cast<uint32_t>(workModes[m].format) != formats[f]) continue;
            DisplayModeInfo& mode = info.modes[info.modeCount++];
            mode = workModes[m];
            mode.behaviour = static_cast<int32_t>(behaviours[f]);
            mode.depthFormat = static_cast<int32_t>(depthFormats[f]);
            mode.colourBits = ColourBitsOfFormat(formats[f]);
            mode.depthBits = DepthBitsOfFormat(depthFormats[f]);
            mode.stencilBits = StencilBitsOfFormat(depthFormats[f]);
            break;
        }
    }
    // Default mode: the first 800 x 600 mode in a 16-bit format, else the last 800 x 600 mode,
    // else mode 0.
    info.currentMode = 0;
    // The work list is free of duplicates, so each format has at most one 800 x 600 entry. With
    // codes descending, first16 is the 16-bit entry with the highest code and last800 the entry
    // with the lowest code of all.
    int last800 = -1, first16 = -1;
    for (int m = 0; m < info.modeCount; ++m) {
        if (info.modes[m].width != 800 || info.modes[m].height != 600) continue;
        last800 = m;
        if (first16 < 0 && Is16BitFormat(info.modes[m].format)) first16 = m;
    }
    if (first16 >= 0) info.currentMode = first16;
    else if (last800 >= 0) info.currentMode = last800;
    // Full-screen modes may be usable even where a window is not: a window needs the desktop's own
    // format.
    if (desktopUsable && canWindow) {
        info.canWindow = 1;
        info.windowed = 1;
    }
    if (info.modeCount > 0) ++adapter.deviceCount;
}

int CRenderDevice::FindDepthStencilFormat(uint32_t adapterIndex, uint32_t deviceType, uint32_t format,
                                          uint32_t& depthFormat) {
    // Two questions: whether the format can be a depth surface on this adapter, and whether it
    // works beside the colour format. depthFormat is written only when both are answered yes.
    auto usableFormat = [&](uint32_t candidate) {
        if (gfx->CheckDeviceFormat(adapterIndex, deviceType, format, plat::USAGE_DEPTHSTENCIL, plat::RTYPE_SURFACE,
                                   candidate) != plat::GFX_OK) {
            return false;
        }
        if (gfx->CheckDepthStencilMatch(adapterIndex, deviceType, format, format, candidate) != plat::GFX_OK) {
            return false;
        }
        depthFormat = candidate;
        return true;
    };
    // With a stencil wanted, formats that have one are tried first, D24X4S4 before D24S8. A
    // minimum of 8 stencil bits skips the first and leaves D24S8. If none fits, the search goes on
    // below, where a format without stencil passes if minStencilBits is 0.
    if (preferStencil) {
        if (minDepthBits <= 24) {
            if (minStencilBits <= 4 && usableFormat(plat::FMT_D24X4S4)) return 1;
            if (minStencilBits <= 8 && usableFormat(plat::FMT_D24S8)) return 1;
        }
        if (minDepthBits <= 15 && minStencilBits <= 1 && usableFormat(plat::FMT_D15S1)) return 1;
    }
    // Here the smaller formats are asked before the 24-bit and 32-bit ones. With 16 depth bits and
    // no stencil required, D16 is asked first, D15S1 is ruled out by its 15 bits, and D24X8
    // follows.
    if (minDepthBits <= 16 && minStencilBits == 0 && usableFormat(plat::FMT_D16)) return 1;
    if (minDepthBits <= 15 && minStencilBits <= 1 && usableFormat(plat::FMT_D15S1)) return 1;
    if (minDepthBits <= 24) {
        if (minStencilBits == 0 && usableFormat(plat::FMT_D24X8)) return 1;
        if (minStencilBits <= 8 && usableFormat(plat::FMT_D24S8)) return 1;
        if (minStencilBits <= 4 && usableFormat(plat::FMT_D24X4S4)) return 1;
    }
    if (minDepthBits <= 32 && minStencilBits == 0 && !preferStencil && usableFormat(plat::FMT_D32)) return 1;
    return 0;
}

void CRenderDevice::ChooseDefaultDevice() {
    currentAdapter = 0;
    adapters[0].currentDevice = 0;
    windowed = 1;
}

int CRenderDevice::CreateDevice() {
    if (currentAdapter < 0 || currentAdapter >= adapterCount) return 0;
    AdapterInfo& adapter = adapters[currentAdapter];
    if (adapter.currentDevice < 0 || adapter.currentDevice >= adapter.deviceCount) return 0;
    DeviceInfo& info = adapter.devices[adapter.currentDevice];
    // A bad mode index falls back to 0, which exists because a device is counted only with at
    // least one mode.
    if (info.currentMode < 0 || info.currentMode >= info.modeCount) info.currentMode = 0;
    const DisplayModeInfo& mode = info.modes[info.currentMode];
    windowed = adapter.fullScreen == 0 ? 1 : 0;
    info.windowed = windowed;

    presentParameters = plat::PresentParameters{};
    presentParameters.backBufferCount = 1;
    presentParameters.multiSampleType = info.multiSampleType;
    presentParameters.swapEffect = plat::SWAPEFFECT_DISCARD;
    presentParameters.deviceWindow = window;
    presentParameters.windowed = windowed;
    presentParameters.enableAutoDepthStencil = 1;
    presentParameters.autoDepthStencilFormat = static_cast<uint32_t>(mode.depthFormat);
    presentParameters.presentationInterval = plat::PRESENT_INTERVAL_DEFAULT;
    presentParameters.backBufferWidth = static_cast<uint32_t>(mode.width);
    presentParameters.backBufferHeight = static_cast<uint32_t>(mode.height);
    // In a window the back buffer takes the desktop's format, not the mode's, while its size is
    // still the mode's. The mode's depth format and vertex processing are used in both cases.
    presentParameters.backBufferFormat = windowed ? adapter.desktopMode.format : static_cast<uint32_t>(mode.format);

    // The platform has no desktop-wide window order: the game's own window is the focus.
    focusWindow = window;
    if (gfx->CreateDevice(static_cast<uint32_t>(currentAdapter), info.deviceType, focusWindow,
                          static_cast<uint32_t>(mode.behaviour), presentParameters, &device) != plat::GFX_OK ||
        !device) {
        device = nullptr;
        return 0;
    }
    device->GetDeviceCaps(caps);
    vertexShaderMajor = static_cast<int32_t>((caps.vertexShaderVersion >> 8) & 0xFF);
    vertexShaderMinor = static_cast<int32_t>(caps.vertexShaderVersion & 0xFF);
    vertexShaderConstants = static_cast<int32_t>(caps.maxVertexShaderConst);
    pixelShaderMajor = static_cast<int32_t>((caps.pixelShaderVersion >> 8) & 0xFF);
    pixelShaderMinor = static_cast<int32_t>(caps.pixelShaderVersion & 0xFF);

    modeWidth = mode.width;
    modeHeight = mode.height;
    modeColourBits = mode.colourBits;
    modeDepthBits = mode.depthBits;
    modeStencilBits = mode.stencilBits;
    FetchSurfaces();

    activeCaps = info.capabilityFlags;
    // Environment maps are a texture capability of the device made, not of the enumerated
    // type; the card table and the settings may only have cleared the flag.
    if (!(caps.textureCaps & plat::PTEXTURECAPS_CUBEMAP)) activeCaps &= ~RCAPS_CUBEMAPS;
    // A major of -1 fails any check for version 0 or higher in HasPixelShaders and
    // HasVertexShaders, so a masked flag turns shaders off even where the hardware has them.
    if (!(activeCaps & RCAPS_PIXELSHADERS)) pixelShaderMajor = -1;
    if (!(activeCaps & RCAPS_VERTEXSHADERS)) vertexShaderMajor = -1;
    // Comes after activeCaps and modeStencilBits are set, because both decide which of the
    // requested effects remain.
    SetEffectMask(EFFECT_DETAIL | EFFECT_REFLECTIONS | EFFECT_DOT3 | EFFECT_SHADOWS | EFFECT_VERTEXSHADERS |
                  EFFECT_PIXELSHADERS);
    SetTextureDevice(device);
    return 1;
}

void CRenderDevice::SetEffectMask(uint32_t bits) {
    // Bits are only added, so a call with 0 turns nothing off by itself and merely filters again.
    // What the device cannot do is taken out after the merge, which also drops bits kept from an
    // earlier device.
    effectMask |= bits;
    if (!(activeCaps & RCAPS_MULTITEXTURE)) effectMask &= ~(EFFECT_DETAIL | EFFECT_REFLECTIONS | EFFECT_DOT3);
    if (!(activeCaps & RCAPS_CUBEMAPS)) effectMask &= ~EFFECT_REFLECTIONS;
    if (modeStencilBits == 0) effectMask &= ~EFFECT_SHADOWS;
    if (!(activeCaps & RCAPS_VERTEXSHADERS)) effectMask &= ~EFFECT_VERTEXSHADERS;
    if (!(activeCaps & RCAPS_PIXELSHADERS)) effectMask &= ~EFFECT_PIXELSHADERS;
    g_detailTexturesOn = (effectMask & EFFECT_DETAIL) ? 1 : 0;
    g_reflectionsOn = (effectMask & EFFECT_REFLECTIONS) ? 1 : 0;
    // Bump mapping needs pixel shaders here: with EFFECT_DOT3 set but EFFECT_PIXELSHADERS
    // stripped, both bump globals are 0 while the dot3 bit stays in the mask.
    const int dot3 = (effectMask & EFFECT_DOT3) && (effectMask & EFFECT_PIXELSHADERS) ? 1 : 0;
    g_dot3BumpOn = dot3;
    g_skinDot3BumpOn = dot3;
}

void CRenderDevice::FetchSurfaces() {
    if (!device) return;
    // Each surface fetched is held until ReleaseSurfaces, so the two calls must be paired; a
    // second fetch without a release would overwrite the held pointers.
    device->GetBackBuffer(0, &backBuffer);
    device->GetDepthStencilSurface(&depthSurface);
    backBufferDesc = plat::SurfaceDesc{};
    if (backBuffer) backBuffer->GetDesc(backBufferDesc);
}

void CRenderDevice::ReleaseSurfaces() {
    if (backBuffer) backBuffer->Release();
    if (depthSurface) depthSurface->Release();
    backBuffer = nullptr;
    depthSurface = nullptr;
}

void CRenderDevice::InitialiseViewports() {
    viewportCount = 0;
    fullScreenViewport = plat::Viewport{0, 0, backBufferDesc.width, backBufferDesc.height, 0.0f, 1.0f};
    SetViewport(fullScreenViewport);
    AddViewport(fullScreenViewport);
}

void CRenderDevice::PublishGlobals() {
    g_pGfxObject = gfx;
    g_pGfxDevice = device;
    g_pDeviceCaps = &caps;
    g_pRenderDevice = this;
}

// ---- Lost device and shut-down --------------------------------------------------------------

int CRenderDevice::Reset() {
    if (!device) return 0;
    // Still lost means it cannot be restored yet: 0 tells the caller to try later. A level other
    // than lost or not-reset counts as nothing to do and gives 1.
    const plat::GfxResult level = device->TestCooperativeLevel();
    if (level == plat::GFXERR_DEVICELOST) return 0;
    if (level != plat::GFXERR_DEVICENOTRESET) return 1;
    // References to the back buffer and depth surface must be gone before a reset can succeed. If
    // the reset fails they stay null and the next call tries again.
    ReleaseSurfaces();
    if (device->Reset(presentParameters) != plat::GFX_OK) return 0;
    FetchSurfaces();
    SetRenderTargets();
    // Every cached state must reach the restored device, whatever value it had before.
    stateCache.Invert();
    // Runs after the inversion, so that each initial state looks changed and is sent.
    SetInitialStates();
    // Lights do not survive a reset. They are sent again only when both the light set and the
    // function that sends it are known.
    if (lights && lightResender) lightResender(lights);
    return 1;
}

void CRenderDevice::Shutdown() {
    // Works from whatever stage creation reached and may run twice: each pointer is tested or
    // simply cleared. The surfaces go before the device, and the device before the object that
    // made it.
    ready = 0;
    defaultMaterial = plat::Material{};
    defaultTexture = nullptr;
    // Remembered bindings, not references held here, so they are cleared without a Release.
    stream0 = stream1 = indexBuffer = nullptr;
    for (plat::GfxTexture*& texture : stageTextures) texture = nullptr;
    ReleaseSurfaces();
    if (device) {
        if (GetTextureDevice() == device) SetTextureDevice(nullptr);
        device->Release();
        device = nullptr;
    }
    if (gfx) {
        gfx->Release();
        gfx = nullptr;
    }
    if (g_pRenderDevice == this) {
        g_pGfxObject = nullptr;
        g_pGfxDevice = nullptr;
        g_pDeviceCaps = nullptr;
        g_pRenderDevice = nullptr;
    }
}

// ---- Scenes and viewports -------------------------------------------------------------------

void CRenderDevice::BeginScene() {
    ++sceneDepth;
    // All bits set is an address no texture has. Null would not do, as it stands for a real
    // binding, that of no texture; with this marker the next bind on a stage differs from the
    // remembered one.
    for (plat::GfxTexture*& texture : stageTextures) texture = reinterpret_cast<plat::GfxTexture*>(~uintptr_t{0});
    if (device) device->BeginScene();
}

void CRenderDevice::EndScene() {
    if (device) device->EndScene();
    --sceneDepth;
}

plat::GfxSurface* CRenderDevice::GetRenderTarget() {
    plat::GfxSurface* target = nullptr;
    if (!device || device->GetRenderTarget(&target) != plat::GFX_OK) return nullptr;
    return target;
}

void CRenderDevice::Present() {
    if (device) device->Present(nullptr, nullptr, nullptr);
}

void CRenderDevice::Clear(int clearTarget) {
    if (!device) return;
    uint32_t flags = plat::CLEAR_ZBUFFER;
    // The stencil is cleared only if the mode has stencil bits, since a clear that names a buffer
    // the device lacks is an invalid call.
    if (modeStencilBits > 0) flags |= plat::CLEAR_STENCIL;
    if (clearTarget) flags |= plat::CLEAR_TARGET;
    device->Clear(0, nullptr, flags, clearColour, 1.0f, 0);
}

void CRenderDevice::SetViewport(const plat::Viewport& viewport) {
    if (device) device->SetViewport(viewport);
    currentViewportRecord = viewport;
    // The centre is measured from the viewport's own corner; x and y are not added. The halving is
    // done on whole numbers: a width of 641 gives 320.
    screenCentre.x = static_cast<float>(viewport.width / 2);
    screenCentre.y = static_cast<float>(viewport.height / 2);
    screenCentre.z = 0.0f;
}

void CRenderDevice::AddViewport(const plat::Viewport& viewport) {
    if (viewportCount >= kMaxViewports) return;
    viewports[viewportCount++] = viewport;
}

const plat::Viewport& CRenderDevice::GetViewport(int index) const {
    // A bad index gives the full screen, which also covers the empty list left by SplitViewports
    // without a table.
    if (index < 0 || index >= viewportCount) return fullScreenViewport;
    return viewports[index];
}

void CRenderDevice::SplitViewports(const ViewportSplit* table) {
    fullScreenViewport = plat::Viewport{0, 0, static_cast<uint32_t>(modeWidth), static_cast<uint32_t>(modeHeight),
                                        0.0f, 1.0f};
    viewportCount = 0;
    if (!table) return;
    for (int i = 0; i < kMaxViewports && table[i].present != 0; ++i) {
        const float width = static_cast<float>(modeWidth), height = static_cast<float>(modeHeight);
        plat::Viewport viewport;
        // Negative fractions are raised to 0 first, as converting a negative float to unsigned is
        // undefined. There is no upper limit, so the table itself must keep x plus width within 1.
        viewport.x = static_cast<uint32_t>(std::max(0.0f, width * table[i].x));
        viewport.y = static_cast<uint32_t>(std::max(0.0f, height * table[i].y));
        viewport.width = static_cast<uint32_t>(std::max(0.0f, width * table[i].width));
        viewport.height = static_cast<uint32_t>(std::max(0.0f, height * table[i].height));
        viewport.minZ = 0.0f;
        viewport.maxZ = 1.0f;
        AddViewport(viewport);
    }
}

int CRenderDevice::IsPointInViewport(float x, float y) const {
    const plat::Viewport& v = *currentViewport;
    // Both edges count as inside: with two viewports meeting at x 400, a point at 400 is in either
    // one.
    return x >= static_cast<float>(v.x) && x <= static_cast<float>(v.x + v.width) && y >= static_cast<float>(v.y) &&
                   y <= static_cast<float>(v.y + v.height)
               ? 1
               : 0;
}

// ---- Pass-through ---------------------------------------------------------------------------

void CRenderDevice::SetMaterial(const plat::Material& material) {
    if (device) device->SetMaterial(material);
}

plat::GfxResult CRenderDevice::SetLight(uint32_t index, const plat::Light& light) {
    return device ? device->SetLight(index, light) : plat::GFXERR_INVALIDCALL;
}

void CRenderDevice::LightEnable(uint32_t index, int on) {
    if (device) device->LightEnable(index, on != 0);
}

void CRenderDevice::SetRenderTargets() {
    if (device) device->SetRenderTarget(backBuffer, depthSurface);
}

void CRenderDevice::SetCurrentObjectLights(const uint8_t* ids, const float* weights) {
    // Only the pointers are kept, so both arrays must stay alive until they are replaced or no
    // longer drawn with.
    objectLightIds = ids;
    objectLightWeights = weights;
}

int CRenderDevice::HasVertexShaders(int major, int minor, int constants) const {
    return vertexShaderMajor >= major && vertexShaderMinor >= minor && vertexShaderConstants >= constants ? 1 : 0;
}

int CRenderDevice::HasPixelShaders(int major, int minor) const {
    return pixelShaderMajor >= major && pixelShaderMinor >= minor ? 1 : 0;
}

void CRenderDevice::ReleaseBindings() {
    if (!device) return;
    // Unbinds what the device still refers to, so that buffers, textures and shaders can be
    // destroyed. The vertex shader goes back to the mesh vertex format, and is touched only where
    // shaders are available.
    if (HasVertexShaders(1, 0, 10)) SetVertexShader(kMeshFvf);
    if (HasPixelShaders(1, 0)) device->SetPixelShader(0);
    device->SetIndices(nullptr, 0);
    for (uint32_t stream = 0; stream < 4; ++stream) device->SetStreamSource(stream, nullptr, 0);
    for (uint32_t stage = 0; stage < 4; ++stage) device->SetTexture(stage, nullptr);
    for (plat::GfxTexture*& texture : stageTextures) texture = reinterpret_cast<plat::GfxTexture*>(~uintptr_t{0});
    stream0 = stream1 = indexBuffer = nullptr;
}

// ---- The enumeration as the set-up dialogs see it -------------------------------------------

int CRenderDevice::GetAdapterCount() const { return adapterCount; }

// The guards below lean on this: a bad adapter has 0 devices, so any device index fails before the
// adapters array is read.
int CRenderDevice::GetDeviceCount(int adapter) const {
    return adapter >= 0 && adapter < adapterCount ? adapters[adapter].deviceCount : 0;
}

int CRenderDevice::GetDeviceType(int adapter, int deviceIndex) const {
    if (deviceIndex < 0 || deviceIndex >= GetDeviceCount(adapter)) return 0;
    return static_cast<int>(adapters[adapter].devices[deviceIndex].deviceType);
}

std::string CRenderDevice::GetDeviceName(int adapter, int deviceIndex) const {
    if (deviceIndex < 0 || deviceIndex >= GetDeviceCount(adapter)) return std::string();
    return adapters[adapter].devices[deviceIndex].name;
}

uint32_t CRenderDevice::GetCapabilityFlags(int adapter, int deviceIndex) const {
    if (deviceIndex < 0 || deviceIndex >= GetDeviceCount(adapter)) return 0;
    return adapters[adapter].devices[deviceIndex].capabilityFlags;
}

int CRenderDevice::GetModeCount(int adapter, int deviceIndex) const {
    if (deviceIndex < 0 || deviceIndex >= GetDeviceCount(adapter)) return 0;
    return adapters[adapter].devices[deviceIndex].modeCount;
}

DisplayModeView CRenderDevice::GetMode(int adapter, int deviceIndex, int mode) const {
    DisplayModeView view;
    // GetModeCount returns 0 for a bad adapter or device, so this one test covers all three
    // indices; the caller then gets a default view.
    if (mode < 0 || mode >= GetModeCount(adapter, deviceIndex)) return view;
    const DisplayModeInfo& info = adapters[adapter].devices[deviceIndex].modes[mode];
    view.width = info.width;
    view.height = info.height;
    view.colourBits = info.colourBits;
    view.stencilBits = info.stencilBits;
    return view;
}

int CRenderDevice::GetCurrentAdapter() const { return currentAdapter; }

void CRenderDevice::SetCurrentAdapter(int adapter) {
    // An index out of range is ignored and the former choice stands. A valid one takes effect at
    // the next CreateDevice.
    if (adapter >= 0 && adapter < adapterCount) currentAdapter = adapter;
}

int CRenderDevice::GetCurrentDevice(int adapter) const {
    return adapter >= 0 && adapter < adapterCount ? adapters[adapter].currentDevice : 0;
}

int CRenderDevice::GetCurrentMode(int adapter, int deviceIndex) const {
    if (deviceIndex < 0 || deviceIndex >= GetDeviceCount(adapter)) return 0;
    return adapters[adapter].devices[deviceIndex].currentMode;
}

void CRenderDevice::SetCurrentMode(int adapter, int deviceIndex, int mode) {
    if (mode < 0 || mode >= GetModeCount(adapter, deviceIndex)) return;
    adapters[adapter].devices[deviceIndex].currentMode = mode;
}

int CRenderDevice::GetFullScreen(int adapter) const {
    return adapter >= 0 && adapter < adapterCount ? adapters[adapter].fullScreen : 0;
}

void CRenderDevice::SetFullScreen(int adapter, int fullScreen) {
    if (adapter >= 0 && adapter < adapterCount) adapters[adapter].fullScreen = fullScreen;
}

void CRenderDevice::MaskCapabilityFlags(int adapter, int deviceIndex, uint32_t mask) {
    if (deviceIndex < 0 || deviceIndex >= GetDeviceCount(adapter)) return;
    // The mask names the flags to keep: passing ~RCAPS_TABLEFOG removes that one. A removed flag
    // comes back only through a new enumeration.
    adapters[adapter].devices[deviceIndex].capabilityFlags &= mask;
}

void CRenderDevice::ClearStencilBits(int adapter, int deviceIndex, int mode) {
    if (mode < 0 || mode >= GetModeCount(adapter, deviceIndex)) return;
    // Changes the count, not the depth format. CreateDevice copies the 0 to modeStencilBits, after
    // which SetEffectMask drops shadows and Clear leaves the stencil out.
    adapters[adapter].devices[deviceIndex].modes[mode].stencilBits = 0;
}

void CRenderDevice::SetReducedShrubs(bool reduced) { reducedShrubs = reduced ? 1 : 0; }

// Kept inverted: extended true stores 0 in reducedDrawDistance.
void CRenderDevice::SetExtendedDrawDistance(bool extended) { reducedDrawDistance = extended ? 0 : 1; }
