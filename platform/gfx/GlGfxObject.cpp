/*
 * Finds out whether OpenGL can serve as the graphics backend, describes each usable display as an
 * adapter in Direct3D-style terms, and creates devices on request. Create runs the steps in a
 * fixed order: SDL video is started, Probe fills m_features from a short-lived hidden window and
 * context, then Describe turns those features into adapter records. A failure at any of these
 * steps prints a reason to stderr and yields null. CreateDevice later passes the same m_features
 * on to the device, so the limits a caller was shown and the ones the device is given come from
 * one probe.
 */
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/gfx/GlGfxDevice.h"
#include "platform/gfx/GlGfxObject.h"
#include "platform/window/WindowInternal.h"

namespace plat {

namespace {

// The renderer query of Mesa's GLX, asked for the card's PCI vendor id.
constexpr int kGlxRendererVendorId = 0x8183;
using QueryRendererInteger = int (*)(int attribute, unsigned int* value);

// Depth alone does not tell 32-bit from packed 24-bit modes, since SDL counts only the used bits:
// XRGB8888 reports 24 bits in 4 bytes, RGB24 reports 24 bits in 3. The 16 and 15 bit cases are
// therefore settled by bits and the rest by bytes. Anything else, such as an 8-bit palette mode,
// comes back as FMT_UNKNOWN, which Describe has to handle.
uint32_t FormatOfSdl(uint32_t sdlFormat) {
    const int bits = SDL_BITSPERPIXEL(sdlFormat);
    const int bytes = SDL_BYTESPERPIXEL(sdlFormat);
    if (bits == 16) return FMT_R5G6B5;
    if (bits == 15) return FMT_X1R5G5B5;
    if (bytes == 4) return FMT_X8R8G8B8;
    if (bytes == 3) return FMT_R8G8B8;
    return FMT_UNKNOWN;
}

}  // namespace

// SDL applies these attributes when a window and its context are created, so this has to run
// before SDL_CreateWindow. The compatibility profile keeps the fixed-function pipeline, which a
// core profile would remove.
void SetGlContextAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

// The caller owns the returned object. Describe must follow a successful Probe because it reads
// m_features throughout; an empty adapter list afterwards counts as failure, so a returned object
// has at least one adapter.
GlGfxObject* GlGfxObject::Create() {
    if (!StartSdlVideo()) {
        std::fprintf(stderr, "Ostwick: OpenGL needs a display, and SDL's video system could not start\n");
        return nullptr;
    }
    GlGfxObject* object = new GlGfxObject;
    std::string error;
    if (!object->Probe(error)) {
        std::fprintf(stderr, "Ostwick: OpenGL cannot be used: %s\n", error.c_str());
        delete object;
        return nullptr;
    }
    object->Describe();
    if (object->m_adapters.empty()) {
        std::fprintf(stderr, "Ostwick: OpenGL cannot be used: SDL lists no display\n");
        delete object;
        return nullptr;
    }
    return object;
}

// Limits and extensions can only be asked of a current context, hence the hidden 16 by 16 window.
// Nothing made here outlives the call except m_features and, on failure, the error text.
bool GlGfxObject::Probe(std::string& error) {
    SetGlContextAttributes();
    SDL_Window* window = SDL_CreateWindow("Ostwick", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 16, 16,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        error = SDL_GetError();
        return false;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        error = SDL_GetError();
        SDL_DestroyWindow(window);
        return false;
    }
    // From here on failures clear this flag instead of returning, so the context and window are
    // released at the end in every case. Later checks test it first, which keeps the first error
    // from being overwritten.
    bool ok = true;
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // The strings belong to the driver, so they are copied before the context goes. A null answer
    // becomes an empty string, and an empty version then fails the check below.
    m_features.renderer = renderer ? renderer : "";
    m_features.vendor = vendor ? vendor : "";
    m_features.version = version ? version : "";
    int major = 0, minor = 0;
    // Version text starts with "major.minor", folded into one number for comparing: "4.6" gives 46
    // and passes, "1.4" gives 14 and is refused, and text that does not parse is refused as well.
    if (std::sscanf(m_features.version.c_str(), "%d.%d", &major, &minor) != 2 || major * 10 + minor < 21) {
        error = "OpenGL 2.1 is needed, the driver offers " + m_features.version;
        ok = false;
    }
    // Loading needs the current context, and this table serves the probe only; a device holds its
    // own in m_gl.
    GlApi api;
    std::string missing;
    if (ok && !api.Load(missing)) {
        error = "the driver lacks " + missing;
        ok = false;
    }
    // BGRA vertex colours became core in OpenGL 3.2, so the extension matters only below that: 3.1
    // without it gives 31 and is refused, 3.3 passes without the extension.
    if (ok && !HasGlExtension("GL_ARB_vertex_array_bgra") && major * 10 + minor < 32) {
        error = "the driver cannot read colours in BGRA order (GL_ARB_vertex_array_bgra)";
        ok = false;
    }
    if (ok) {
        GLint value = 0;
        glGetIntegerv(GL_MAX_TEXTURE_UNITS, &value);
        // Clamping keeps each limit within what the rest of the code handles, whatever the driver
        // reports; device arrays such as m_unitTarget have kMaxTextureStages entries.
        m_features.textureUnits = std::clamp(value, 1, kMaxTextureStages);
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
        m_features.maxTextureSize = std::clamp(value, 64, 16384);
        glGetIntegerv(GL_MAX_LIGHTS, &value);
        m_features.maxLights = std::clamp(value, 1, 8);
        m_features.s3tc = HasGlExtension("GL_EXT_texture_compression_s3tc");
        m_features.cubeMaps = major >= 2 || HasGlExtension("GL_ARB_texture_cube_map");
        m_features.clipControl = api.ClipControl != nullptr;
        m_features.mirrorOnce = HasGlExtension("GL_ATI_texture_mirror_once") ||
                                HasGlExtension("GL_EXT_texture_mirror_clamp") ||
                                HasGlExtension("GL_ARB_texture_mirror_clamp_to_edge");
        if (api.programs && m_features.textureUnits >= 4) {
            // One environment parameter beyond the constants carries the clip-space fix-up.
            GLint environment = 0, fragmentEnvironment = 0, coordinates = 0;
            api.GetProgramiv(GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_ENV_PARAMETERS_ARB, &environment);
            api.GetProgramiv(GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_ENV_PARAMETERS_ARB, &fragmentEnvironment);
            glGetIntegerv(GL_MAX_TEXTURE_COORDS_ARB, &coordinates);
            // Shaders are offered only when all three limits suffice; otherwise vertexConstants is
            // not set here, and Describe announces shader support only when it is above zero.
            if (environment > 40 && fragmentEnvironment >= 16 && coordinates >= 4) {
                // With 256 environment parameters this gives 96 constants, with the smallest
                // accepted count of 41 it gives 40.
                m_features.vertexConstants = static_cast<uint32_t>(std::min(environment - 1, 96));
                m_features.textureCoordinates = static_cast<uint32_t>(std::min(coordinates, 8));
            }
        }
        // The vendor query is a GLX function, so it is tried only under SDL's X11 driver. Failure
        // is harmless: the vendor id is left as it was and the probe still succeeds.
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver && std::strcmp(driver, "x11") == 0) {
            auto query = reinterpret_cast<QueryRendererInteger>(
                SDL_GL_GetProcAddress("glXQueryCurrentRendererIntegerMESA"));
            unsigned int id = 0;
            // Software renderers answer with all bits set: no card, so no vendor.
            if (query && query(kGlxRendererVendorId, &id) && id != 0xFFFFFFFFu) m_features.vendorId = id;
        }
    }
    // The context goes before the window it was created for.
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    return ok;
}

// Builds one adapter per display, at most ten. The features come from a single probe, so every
// adapter gets the same texture, light and shader limits; only the modes and the ordinal depend on
// the display. If SDL reports an error as a negative display count, the loop does not run and
// Create sees an empty list.
void GlGfxObject::Describe() {
    const int displays = SDL_GetNumVideoDisplays();
    for (int display = 0; display < displays && display < 10; ++display) {
        GfxAdapter adapter;
        CopyText(adapter.identifier.driver, sizeof adapter.identifier.driver, "OpenGL " + m_features.version);
        CopyText(adapter.identifier.description, sizeof adapter.identifier.description,
                 "OpenGL " + m_features.renderer);
        adapter.identifier.vendorId = m_features.vendorId;
        SDL_DisplayMode desktop;
        // A display whose desktop mode cannot be read is left out entirely, as the record is only
        // stored at the end of the loop body.
        if (SDL_GetDesktopDisplayMode(display, &desktop) != 0) continue;
        adapter.desktop = DisplayMode{static_cast<uint32_t>(desktop.w), static_cast<uint32_t>(desktop.h),
                                      static_cast<uint32_t>(desktop.refresh_rate), FormatOfSdl(desktop.format)};
        // Packed 24-bit and unrecognised desktops are presented as 32-bit, so that the desktop
        // entry uses a format offered in displayFormats.
        if (adapter.desktop.format == FMT_UNKNOWN || adapter.desktop.format == FMT_R8G8B8) {
            adapter.desktop.format = FMT_X8R8G8B8;
        }
        const int modes = SDL_GetNumDisplayModes(display);
        for (int i = 0; i < modes && i < 4096; ++i) {
            SDL_DisplayMode mode;
            if (SDL_GetDisplayMode(display, i, &mode) != 0) continue;
            const uint32_t format = FormatOfSdl(mode.format);
            // Only the two formats listed in displayFormats are kept.
            if (format != FMT_X8R8G8B8 && format != FMT_R5G6B5) continue;
            adapter.modes.push_back(DisplayMode{static_cast<uint32_t>(mode.w), static_cast<uint32_t>(mode.h),
                                                static_cast<uint32_t>(mode.refresh_rate), format});
        }
        // The desktop's own mode is always one the display can show, even where SDL lists none
        // (its offscreen driver lists no modes at all).
        bool desktopListed = false;
        // Refresh rate is left out of the comparison: a 1920x1080 desktop at 60 Hz counts as
        // listed if the same size and format appears at 75 Hz only.
        for (const DisplayMode& mode : adapter.modes) {
            desktopListed = desktopListed || (mode.width == adapter.desktop.width &&
                                              mode.height == adapter.desktop.height &&
                                              mode.format == adapter.desktop.format);
        }
        if (!desktopListed) adapter.modes.push_back(adapter.desktop);
        adapter.displayFormats = {FMT_X8R8G8B8, FMT_R5G6B5};
        adapter.textureFormats = {FMT_A8R8G8B8, FMT_X8R8G8B8, FMT_R8G8B8, FMT_R5G6B5, FMT_X1R5G5B5, FMT_A1R5G5B5,
                                  FMT_A4R4G4B4, FMT_X4R4G4B4, FMT_A8,     FMT_L8,     FMT_A8L8,     FMT_P8};
        if (m_features.s3tc) {
            for (uint32_t format : {FMT_DXT1, FMT_DXT2, FMT_DXT3, FMT_DXT4, FMT_DXT5}) {
                adapter.textureFormats.push_back(format);
            }
        }
        // Copied after the compressed formats are appended, so cube maps offer those too; moving
        // this up would lose them.
        if (m_features.cubeMaps) adapter.cubeFormats = adapter.textureFormats;
        adapter.depthFormats = {FMT_D16, FMT_D24X8, FMT_D24S8, FMT_D32};
        adapter.windowedRendering = true;

        GfxCaps& caps = adapter.caps;
        caps.deviceType = DEVTYPE_HAL;
        caps.adapterOrdinal = static_cast<uint32_t>(display);
        caps.caps2 = CAPS2_CANRENDERWINDOWED | CAPS2_CANMANAGERESOURCE;
        caps.devCaps = DEVCAPS_HWTRANSFORMANDLIGHT | DEVCAPS_HWRASTERIZATION;
        caps.primitiveMiscCaps = PMISCCAPS_MASKZ | PMISCCAPS_CULLNONE | PMISCCAPS_CULLCW | PMISCCAPS_CULLCCW |
                                 PMISCCAPS_COLORWRITEENABLE | PMISCCAPS_BLENDOP;
        caps.rasterCaps = PRASTERCAPS_DITHER | PRASTERCAPS_ZTEST | PRASTERCAPS_FOGVERTEX | PRASTERCAPS_FOGTABLE |
                          PRASTERCAPS_ZBIAS | PRASTERCAPS_WFOG;
        caps.zCmpCaps = 0xFF;
        caps.alphaCmpCaps = 0xFF;
        caps.srcBlendCaps = 0x1FFF;
        caps.destBlendCaps = 0x1FFF;
        caps.textureCaps = PTEXTURECAPS_PERSPECTIVE | PTEXTURECAPS_ALPHA | PTEXTURECAPS_ALPHAPALETTE |
                           PTEXTURECAPS_PROJECTED | PTEXTURECAPS_MIPMAP;
        if (m_features.cubeMaps) caps.textureCaps |= PTEXTURECAPS_CUBEMAP | PTEXTURECAPS_MIPCUBEMAP;
        caps.textureFilterCaps = PTFILTERCAPS_MINFPOINT | PTFILTERCAPS_MINFLINEAR | PTFILTERCAPS_MIPFPOINT |
                                 PTFILTERCAPS_MIPFLINEAR | PTFILTERCAPS_MAGFPOINT | PTFILTERCAPS_MAGFLINEAR;
        caps.cubeTextureFilterCaps = caps.textureFilterCaps;
        caps.textureAddressCaps = PTADDRESSCAPS_WRAP | PTADDRESSCAPS_MIRROR | PTADDRESSCAPS_CLAMP | PTADDRESSCAPS_BORDER;
        caps.maxTextureWidth = static_cast<uint32_t>(m_features.maxTextureSize);
        caps.maxTextureHeight = static_cast<uint32_t>(m_features.maxTextureSize);
        caps.maxTextureRepeat = 8192;
        caps.maxTextureAspectRatio = static_cast<uint32_t>(m_features.maxTextureSize);
        caps.maxAnisotropy = 1;
        caps.maxVertexW = 1e10f;
        caps.stencilCaps = 0xFF;
        caps.fvfCaps = static_cast<uint32_t>(m_features.textureUnits);
        for (uint32_t op : {TOP_DISABLE, TOP_SELECTARG1, TOP_SELECTARG2, TOP_MODULATE, TOP_MODULATE2X, TOP_MODULATE4X,
                            TOP_ADD, TOP_ADDSIGNED, TOP_ADDSIGNED2X, TOP_SUBTRACT, TOP_BLENDDIFFUSEALPHA,
                            TOP_BLENDTEXTUREALPHA, TOP_BLENDFACTORALPHA, TOP_BLENDCURRENTALPHA, TOP_DOTPRODUCT3,
                            TOP_LERP}) {
            // Each operation contributes its own bit to the mask. This list is what callers learn
            // of, so a newly supported operation has to be added here.
            caps.textureOpCaps |= TexOpCap(op);
        }
        caps.maxTextureBlendStages = static_cast<uint32_t>(m_features.textureUnits);
        caps.maxSimultaneousTextures = static_cast<uint32_t>(m_features.textureUnits);
        caps.vertexProcessingCaps = VTXPCAPS_TEXGEN | VTXPCAPS_MATERIALSOURCE7 | VTXPCAPS_DIRECTIONALLIGHTS |
                                    VTXPCAPS_POSITIONALLIGHTS | VTXPCAPS_LOCALVIEWER;
        caps.maxActiveLights = static_cast<uint32_t>(m_features.maxLights);
        caps.maxPointSize = 64.0f;
        caps.maxPrimitiveCount = 0xFFFFF;
        caps.maxVertexIndex = 0xFFFFFF;
        caps.maxStreams = 16;
        caps.maxStreamStride = 256;
        // Vertex and pixel shaders of version 1.1 where the driver has assembly programs.
        if (m_features.vertexConstants > 0) {
            caps.vertexShaderVersion = VertexShaderVersion(1, 1);
            caps.maxVertexShaderConst = m_features.vertexConstants;
            caps.pixelShaderVersion = PixelShaderVersion(1, 1);
            caps.maxPixelShaderValue = 1.0f;
        }
        m_adapters.push_back(adapter);
    }
}

// Once the pointer check has passed, *device is null on every failure. Rejected arguments give
// GFXERR_INVALIDCALL, while a context or back buffer that cannot be made gives
// GFXERR_NOTAVAILABLE. The unnamed fourth argument has no effect.
GfxResult GlGfxObject::CreateDevice(uint32_t adapter, uint32_t deviceType, WindowHandle focusWindow, uint32_t,
                                    PresentParameters& parameters, GfxDevice** device) {
    if (!device) return GFXERR_INVALIDCALL;
    *device = nullptr;
    const GfxAdapter* info = CheckCreation(adapter, deviceType, parameters);
    if (!info) return GFXERR_INVALIDCALL;
    // A window named in the parameters takes precedence; the focus window is the fallback.
    WindowHandle window = parameters.deviceWindow ? parameters.deviceWindow : focusWindow;
    GlGfxDevice* created = GlGfxDevice::Create(*info, m_features, window, parameters);
    if (!created) return GFXERR_NOTAVAILABLE;
    *device = created;
    return GFX_OK;
}

}  // namespace plat
