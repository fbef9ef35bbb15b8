/*
 * Implements the device half that does not depend on a backend: it stores state, checks arguments,
 * keeps references to bound resources and traces calls. Setters write into members and then call a
 * Changed hook, while drawing, clearing, copying, presenting and resetting end in Do methods that
 * carry out the work. The four draw entry points fill a GfxDrawRequest and pass it through
 * CheckedDraw, which bounds the vertices and indices before DoDraw sees them. Resources made here
 * are listed in m_live without a reference, so that they can be detached when the device goes
 * away.
 */
#include "platform/gfx/GfxDeviceCommon.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/gfx/GfxFormatInfo.h"
#include "platform/gfx/ScreenText.h"
#include "platform/gfx/Snapshot.h"

namespace plat {

namespace {

// The light index picks the size of m_lights, so this limit bounds what one call can allocate:
// SetLight on index 4095 grows the table to 4096 entries, and index 4096 is refused.
constexpr uint32_t kMaxLights = 4096;
// Bounds the growth of m_palettes in the same way; the largest index accepted is 65535.
constexpr uint32_t kMaxPalettes = 65536;
// Also limits the back buffer in Reset and the sides of image surfaces. Textures must meet the
// adapter's own maximum as well.
constexpr uint32_t kMaxTextureSide = 16384;
// Counted in registers of four floats, so m_pixelConstants holds 32 floats.
constexpr uint32_t kPixelShaderConstants = 8;
// Buffers above this size are refused: the game's largest are well below a megabyte.
constexpr uint32_t kMaxBufferLength = 256u * 1024u * 1024u;

// Vertex formats and vertex shaders share one handle space, told apart by the lowest bit.
// CreateVertexShader sets that bit in the handles it gives out, so an even value, 0 included, is
// read as a vertex format and never looked up as a shader.
bool IsFvfHandle(uint32_t handle) { return (handle & 1u) == 0; }

}  // namespace

// The order matters: the format and buffer count are filled in first, because SetDefaultStates and
// CreateSurfaces read m_parameters and not the caller's structure.
GfxDeviceCommon::GfxDeviceCommon(const GfxAdapter& adapter, const PresentParameters& parameters)
    : m_adapter(adapter), m_parameters(parameters) {
    if (m_parameters.backBufferFormat == FMT_UNKNOWN) m_parameters.backBufferFormat = adapter.desktop.format;
    if (m_parameters.backBufferCount == 0) m_parameters.backBufferCount = 1;
    // Four floats a register. The size of this vector is the limit SetVertexShaderConstant checks
    // against, so it must stay in step with maxVertexShaderConst, which CreateVertexShader uses
    // for the same purpose.
    m_vertexConstants.assign(static_cast<size_t>(adapter.caps.maxVertexShaderConst) * 4, 0.0f);
    m_pixelConstants.assign(kPixelShaderConstants * 4, 0.0f);
    SetDefaultStates();
    CreateSurfaces();
}

// The device's own references go first, while the resources still have their owner.
// DetachAllResources comes last and deals with what is left in m_live, such as textures the caller
// still holds.
GfxDeviceCommon::~GfxDeviceCommon() {
    for (GfxTexture*& texture : m_textures) {
        if (texture) texture->Release();
        texture = nullptr;
    }
    for (Stream& stream : m_streams) {
        if (stream.buffer) stream.buffer->Release();
        stream.buffer = nullptr;
    }
    if (m_indices) m_indices->Release();
    m_indices = nullptr;
    ReleaseSurfaces();
    DetachAllResources();
}

// A resource can outlive the device if someone else holds a reference, so its link to the device
// is cut here. DetachOwner must not lead back into ResourceDestroyed: that would change m_live in
// the middle of this loop.
void GfxDeviceCommon::DetachAllResources() {
    for (GfxResource* resource : m_live) resource->DetachOwner();
    m_live.clear();
}

// Writes the arrays directly, so no Changed hook runs for these values. A backend has to take its
// starting state from the members. It is called from the constructor only, which means that Reset
// leaves render and stage states as they were.
void GfxDeviceCommon::SetDefaultStates() {
    uint32_t* rs = m_renderStates;
    // Depth testing starts on only if the device makes its own depth surface; without one there is
    // nothing to test against.
    rs[RS_ZENABLE] = m_parameters.enableAutoDepthStencil ? ZB_TRUE : ZB_FALSE;
    rs[RS_FILLMODE] = FILL_SOLID;
    rs[RS_SHADEMODE] = SHADE_GOURAUD;
    rs[RS_ZWRITEENABLE] = 1;
    rs[RS_LASTPIXEL] = 1;
    rs[RS_SRCBLEND] = BLEND_ONE;
    rs[RS_DESTBLEND] = BLEND_ZERO;
    rs[RS_CULLMODE] = CULL_CCW;
    rs[RS_ZFUNC] = CMP_LESSEQUAL;
    rs[RS_ALPHAFUNC] = CMP_ALWAYS;
    // Render states are 32-bit integers, so float states are kept as their bit pattern: 1.0f is
    // stored as 0x3F800000, not as 1. Code that reads these states must turn the bits back into a
    // float.
    rs[RS_FOGSTART] = FloatBits(0.0f);
    rs[RS_FOGEND] = FloatBits(1.0f);
    rs[RS_FOGDENSITY] = FloatBits(1.0f);
    rs[RS_STENCILFAIL] = STENCILOP_KEEP;
    rs[RS_STENCILZFAIL] = STENCILOP_KEEP;
    rs[RS_STENCILPASS] = STENCILOP_KEEP;
    rs[RS_STENCILFUNC] = CMP_ALWAYS;
    rs[RS_STENCILMASK] = 0xFFFFFFFFu;
    rs[RS_STENCILWRITEMASK] = 0xFFFFFFFFu;
    rs[RS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    rs[RS_CLIPPING] = 1;
    rs[RS_LIGHTING] = 1;
    rs[RS_COLORVERTEX] = 1;
    rs[RS_LOCALVIEWER] = 1;
    rs[RS_DIFFUSEMATERIALSOURCE] = MCS_COLOR1;
    rs[RS_SPECULARMATERIALSOURCE] = MCS_COLOR2;
    rs[RS_AMBIENTMATERIALSOURCE] = MCS_MATERIAL;
    rs[RS_EMISSIVEMATERIALSOURCE] = MCS_MATERIAL;
    rs[RS_POINTSIZE] = FloatBits(1.0f);
    rs[RS_POINTSIZE_MIN] = FloatBits(0.0f);
    rs[RS_POINTSIZE_MAX] = FloatBits(64.0f);
    rs[RS_MULTISAMPLEANTIALIAS] = 1;
    rs[RS_MULTISAMPLEMASK] = 0xFFFFFFFFu;
    // One bit for each of the four colour channels, so red, green, blue and alpha are all written.
    rs[RS_COLORWRITEENABLE] = 0xF;
    rs[RS_BLENDOP] = BLENDOP_ADD;
    for (uint32_t stage = 0; stage < kMaxTextureStages; ++stage) {
        uint32_t* ts = m_stageStates[stage];
        // Only stage 0 does anything at first: it multiplies the texture colour by the current
        // colour and takes alpha from the texture alone. The later stages are disabled until the
        // caller sets their operations.
        ts[TSS_COLOROP] = stage == 0 ? TOP_MODULATE : TOP_DISABLE;
        ts[TSS_COLORARG1] = TA_TEXTURE;
        ts[TSS_COLORARG2] = TA_CURRENT;
        ts[TSS_ALPHAOP] = stage == 0 ? TOP_SELECTARG1 : TOP_DISABLE;
        ts[TSS_ALPHAARG1] = TA_TEXTURE;
        ts[TSS_ALPHAARG2] = TA_CURRENT;
        // Stage n reads texture coordinate set n, so the default differs from stage to stage.
        ts[TSS_TEXCOORDINDEX] = stage;
        ts[TSS_ADDRESSU] = TADDRESS_WRAP;
        ts[TSS_ADDRESSV] = TADDRESS_WRAP;
        ts[TSS_ADDRESSW] = TADDRESS_WRAP;
        ts[TSS_MAGFILTER] = TEXF_POINT;
        ts[TSS_MINFILTER] = TEXF_POINT;
        ts[TSS_MIPFILTER] = TEXF_NONE;
        ts[TSS_MAXANISOTROPY] = 1;
        ts[TSS_TEXTURETRANSFORMFLAGS] = TTFF_DISABLE;
        ts[TSS_COLORARG0] = TA_CURRENT;
        ts[TSS_ALPHAARG0] = TA_CURRENT;
        ts[TSS_RESULTARG] = TA_CURRENT;
    }
    // Covers the whole back buffer with the full depth range; Reset sets the same viewport again
    // for the new size.
    m_viewport = Viewport{0, 0, m_parameters.backBufferWidth, m_parameters.backBufferHeight, 0.0f, 1.0f};
}

// Reads the sizes and formats from m_parameters, which must be up to date by now. Both surfaces
// are made with a null owner and are not put in m_live, so DetachAllResources does not touch them.
// The old pointers are overwritten, hence ReleaseSurfaces has to run first on a reset.
void GfxDeviceCommon::CreateSurfaces() {
    m_backBuffer = new GfxSurface(nullptr, m_parameters.backBufferWidth, m_parameters.backBufferHeight,
                                  m_parameters.backBufferFormat, USAGE_RENDERTARGET);
    if (m_parameters.enableAutoDepthStencil) {
        m_depthSurface = new GfxSurface(nullptr, m_parameters.backBufferWidth, m_parameters.backBufferHeight,
                                        m_parameters.autoDepthStencilFormat, USAGE_DEPTHSTENCIL);
    }
}

// Gives up only the device's own reference. A surface handed out by GetBackBuffer or
// GetDepthStencilSurface carries another one. The pointers are cleared so that a second call does
// nothing.
void GfxDeviceCommon::ReleaseSurfaces() {
    if (m_backBuffer) m_backBuffer->Release();
    if (m_depthSurface) m_depthSurface->Release();
    m_backBuffer = nullptr;
    m_depthSurface = nullptr;
}

// Returns before any formatting if no trace is kept, but the arguments have been evaluated by
// then; that is why costly callers test Tracing() first. The format must match its arguments as
// for printf.
void GfxDeviceCommon::Trace(const char* format, ...) {
    if (!m_trace) return;
    char line[1024];
    va_list args;
    va_start(args, format);
    // Longer lines are cut to 1023 characters and a terminator, so the buffer cannot overflow.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    m_trace->TraceLine(line);
}

// Formats nothing when no trace is kept: the name would only be thrown away by Trace.
const char* GfxDeviceCommon::Name(const GfxResource* resource, char* buffer, size_t size) const {
    // The result may be a literal or the caller's buffer, so it must not be written to, nor kept
    // longer than that buffer. With a trace, a resource with serial 12 gives "#12"; callers pass
    // 32 bytes, more than the longest 32-bit number needs.
    if (!m_trace) return "";
    if (!resource) return "null";
    std::snprintf(buffer, size, "#%u", resource->Serial());
    return buffer;
}

// Asks the backend anew on every call and caches nothing, since the device can be lost between two
// calls. It goes past TestCooperativeLevel so that internal checks leave no lines in the trace.
bool GfxDeviceCommon::IsUsable() { return DoCooperativeLevel() == GFX_OK; }

// The backend is told first, while the resource is still listed. A resource that is not in m_live
// is accepted and simply not removed.
void GfxDeviceCommon::ResourceDestroyed(GfxResource* resource) {
    DoResourceDestroyed(resource);
    const auto it = std::find(m_live.begin(), m_live.end(), resource);
    if (it != m_live.end()) {
        *it = m_live.back();
        // The last entry has been moved into the gap, which avoids shifting the rest but does not
        // keep the order: removing B from A, B, C, D leaves A, D, C.
        m_live.pop_back();
    }
}

// ---- Device ---------------------------------------------------------------------------------

uint32_t GfxDeviceCommon::Release() {
    // There is no reference count: the first call destroys the device, so it must have been made
    // with new and must not be used afterwards. The trace line has to come before the delete, as
    // it needs m_trace.
    Trace("Release");
    delete this;
    return 0;
}

GfxResult GfxDeviceCommon::TestCooperativeLevel() {
    const GfxResult result = DoCooperativeLevel();
    Trace("TestCooperativeLevel -> %s", result == GFX_OK                  ? "OK"
                                        : result == GFXERR_DEVICELOST     ? "DEVICELOST"
                                        : result == GFXERR_DEVICENOTRESET ? "DEVICENOTRESET"
                                                                          : "ERROR");
    return result;
}

GfxResult GfxDeviceCommon::GetDeviceCaps(GfxCaps& caps) {
    caps = m_adapter.caps;
    return GFX_OK;
}

GfxResult GfxDeviceCommon::GetDisplayMode(DisplayMode& mode) {
    // In a window the desktop's mode is the one on the screen; in full screen it is the mode the
    // device was set up with.
    if (m_parameters.windowed) {
        mode = m_adapter.desktop;
    } else {
        mode = DisplayMode{m_parameters.backBufferWidth, m_parameters.backBufferHeight,
                           m_parameters.fullScreenRefreshRate, m_parameters.backBufferFormat};
    }
    return GFX_OK;
}

GfxResult GfxDeviceCommon::Reset(PresentParameters& parameters) {
    Trace("Reset %ux%u format %u windowed %d depth %u", parameters.backBufferWidth, parameters.backBufferHeight,
          parameters.backBufferFormat, parameters.windowed, parameters.autoDepthStencilFormat);
    // Checked before the backend is asked, so a size that is refused leaves the device untouched.
    if (parameters.backBufferWidth == 0 || parameters.backBufferHeight == 0 ||
        parameters.backBufferWidth > kMaxTextureSide || parameters.backBufferHeight > kMaxTextureSide) {
        return GFXERR_INVALIDCALL;
    }
    // On failure the old parameters, surfaces and viewport all stay in place. The backend gets the
    // caller's structure before FMT_UNKNOWN is replaced, so it must be able to deal with that
    // value.
    const GfxResult result = DoReset(parameters);
    if (result != GFX_OK) return result;
    m_parameters = parameters;
    // The caller may pass FMT_UNKNOWN again, so the constructor's fallback is repeated. Only the
    // stored copy is changed, not the caller's structure.
    if (m_parameters.backBufferFormat == FMT_UNKNOWN) m_parameters.backBufferFormat = m_adapter.desktop.format;
    // New surfaces are made even if the size is the same. A caller still holding the old back
    // buffer has a live object, but SetRenderTarget and CopyRects compare against the new pointer
    // and refuse it.
    ReleaseSurfaces();
    CreateSurfaces();
    m_viewport = Viewport{0, 0, m_parameters.backBufferWidth, m_parameters.backBufferHeight, 0.0f, 1.0f};
    ViewportChanged();
    // A scene left open before the reset is forgotten, so the next BeginScene succeeds without an
    // EndScene.
    m_inScene = false;
    return GFX_OK;
}

GfxResult GfxDeviceCommon::Present(const Rect* source, const Rect* destination, WindowHandle overrideWindow) {
    Trace("Present");
    // Only a plain present of the whole back buffer to the device's own window is supported.
    if (source || destination || overrideWindow) return GFXERR_INVALIDCALL;
    const GfxResult level = DoCooperativeLevel();
    // Whatever the backend reports, the caller sees DEVICELOST; TestCooperativeLevel gives the
    // exact state.
    if (level != GFX_OK) return GFXERR_DEVICELOST;
    // A frame that is not drawn skips both snapshots and DoPresent, yet the screen text frame is
    // still closed, so that text is ended once for each successful pass through here.
    if (!DrawsThisFrame()) {
        EndScreenTextFrame();
        return GFX_OK;
    }
    // Snapshots are written before DoPresent, while the back buffer still holds the finished
    // frame.
    WriteDueSnapshots(*this);
    EndScreenTextFrame();
    return DoPresent();
}

GfxResult GfxDeviceCommon::GetBackBuffer(uint32_t index, GfxSurface** surface) {
    // Index 0 is the only one, even if backBufferCount asks for more, as CreateSurfaces makes a
    // single surface.
    if (!surface || index != 0 || !m_backBuffer) return GFXERR_INVALIDCALL;
    // The caller gets its own reference and must release it.
    m_backBuffer->AddRef();
    *surface = m_backBuffer;
    return GFX_OK;
}

GfxResult GfxDeviceCommon::GetDepthStencilSurface(GfxSurface** surface) {
    if (!surface) return GFXERR_INVALIDCALL;
    *surface = m_depthSurface;
    // The output has already been set to null here, so a caller that ignores the error does not
    // read a stale pointer.
    if (!m_depthSurface) return GFXERR_NOTAVAILABLE;
    m_depthSurface->AddRef();
    return GFX_OK;
}

// There is nothing to switch: only the device's own surfaces are accepted, and null for either
// means no change. Rendering to a texture is therefore refused here, in line with CreateTexture
// turning down the render target usage.
GfxResult GfxDeviceCommon::SetRenderTarget(GfxSurface* colour, GfxSurface* depth) {
    Trace("SetRenderTarget");
    if (colour && colour != m_backBuffer) return GFXERR_INVALIDCALL;
    if (depth && depth != m_depthSurface) return GFXERR_INVALIDCALL;
    return GFX_OK;
}

GfxResult GfxDeviceCommon::GetRenderTarget(GfxSurface** surface) {
    return GetBackBuffer(0, surface);
}

GfxResult GfxDeviceCommon::CreateImageSurface(uint32_t width, uint32_t height, uint32_t format, GfxSurface** surface) {
    Trace("CreateImageSurface %ux%u format %u", width, height, format);
    if (!surface) return GFXERR_INVALIDCALL;
    *surface = nullptr;
    if (width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide) return GFXERR_INVALIDCALL;
    // Only uncompressed 16-bit and 32-bit colour formats are allowed for images.
    if (format != FMT_A8R8G8B8 && format != FMT_X8R8G8B8 && format != FMT_R5G6B5 && format != FMT_X1R5G5B5 &&
        format != FMT_A1R5G5B5) {
        return GFXERR_INVALIDCALL;
    }
    *surface = GfxSurface::MakeImage(this, width, height, format);
    // Listed without AddRef: the list does not keep the surface alive, and the caller owns the
    // reference it is given.
    m_live.push_back(*surface);
    return GFX_OK;
}

// Copies from an image surface to the back buffer only. A count of 0 means the whole source, and
// points, if given, must then still hold one entry. Without points a rectangle lands at its own
// coordinates.
GfxResult GfxDeviceCommon::CopyRects(GfxSurface* source, const Rect* rects, uint32_t count, GfxSurface* destination,
                                     const Point* points) {
    Trace("CopyRects %u", count);
    if (!source || !source->IsImage() || !destination || destination != m_backBuffer || count > 4096 ||
        (count > 0 && !rects)) {
        return GFXERR_INVALIDCALL;
    }
    const int32_t sourceWidth = static_cast<int32_t>(source->Width());
    const int32_t sourceHeight = static_cast<int32_t>(source->Height());
    const Rect whole{0, 0, sourceWidth, sourceHeight};
    const uint32_t copies = count == 0 ? 1 : count;
    // All rectangles are checked before the first is copied, so a bad one in the middle of the
    // list does not leave a half-finished copy. Empty and reversed rectangles count as errors.
    for (uint32_t i = 0; i < copies; ++i) {
        const Rect& rect = count == 0 ? whole : rects[i];
        if (rect.left < 0 || rect.top < 0 || rect.left >= rect.right || rect.top >= rect.bottom ||
            rect.right > sourceWidth || rect.bottom > sourceHeight) {
            return GFXERR_INVALIDCALL;
        }
    }
    const int32_t targetWidth = static_cast<int32_t>(m_parameters.backBufferWidth);
    const int32_t targetHeight = static_cast<int32_t>(m_parameters.backBufferHeight);
    for (uint32_t i = 0; i < copies; ++i) {
        Rect rect = count == 0 ? whole : rects[i];
        int32_t x = points ? points[i].x : rect.left;
        int32_t y = points ? points[i].y : rect.top;
        // Cut to the target.
        if (x < 0) {
            // Moving the source edge by the same amount keeps the pixels in place: for a source
            // from 0 to 100 and x of -20, left becomes 20 and x becomes 0, so the 80 visible
            // columns are copied.
            rect.left -= x;
            x = 0;
        }
        if (y < 0) {
            rect.top -= y;
            y = 0;
        }
        // Limits the width to the room right of x: with a target 640 wide and x at 600, a source
        // from 0 to 100 ends at 40. If x lies beyond the target the room is 0, the rectangle
        // becomes empty and the test below skips it.
        rect.right = std::min<int32_t>(rect.right, rect.left + std::max(0, targetWidth - x));
        rect.bottom = std::min<int32_t>(rect.bottom, rect.top + std::max(0, targetHeight - y));
        Trace("CopyRect %d %d %d %d to %d %d", rect.left, rect.top, rect.right, rect.bottom, x, y);
        // A lost device is not an error here: the copy is dropped and the call still succeeds.
        if (rect.left >= rect.right || rect.top >= rect.bottom || !IsUsable()) continue;
        DoCopyRect(*source, rect, x, y);
    }
    return GFX_OK;
}

GfxResult GfxDeviceCommon::BeginScene() {
    Trace("BeginScene");
    // Scenes do not nest. A second BeginScene fails and leaves the first one open.
    if (m_inScene) return GFXERR_INVALIDCALL;
    m_inScene = true;
    return GFX_OK;
}

GfxResult GfxDeviceCommon::EndScene() {
    Trace("EndScene");
    if (!m_inScene) return GFXERR_INVALIDCALL;
    m_inScene = false;
    return GFX_OK;
}

GfxResult GfxDeviceCommon::Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t colour, float z,
                                 uint32_t stencil) {
    Trace("Clear %u flags %u colour %08X z %g stencil %u", count, flags, colour, static_cast<double>(z), stencil);
    // A count of 0 is valid and needs no rectangles; a positive count needs the array.
    if ((count > 0 && !rects) || count > 4096) return GFXERR_INVALIDCALL;
    if ((flags & (CLEAR_ZBUFFER | CLEAR_STENCIL)) && !m_depthSurface) return GFXERR_INVALIDCALL;
    // Comes after the argument checks, so wrong arguments are reported whether or not the device
    // is lost or the frame is drawn.
    if (!IsUsable() || !DrawsThisFrame()) return GFX_OK;
    DoClear(count, rects, flags, colour, z, stencil);
    return GFX_OK;
}

// ---- Fixed-function state -------------------------------------------------------------------

GfxResult GfxDeviceCommon::SetTransform(uint32_t state, const Matrix& matrix) {
    // Guards the sixteen conversions, which would otherwise be done for each matrix even without a
    // trace.
    if (Tracing()) {
        const float* m = matrix.m;
        Trace("SetTransform %u %g %g %g %g %g %g %g %g %g %g %g %g %g %g %g %g", state, double(m[0]), double(m[1]),
              double(m[2]), double(m[3]), double(m[4]), double(m[5]), double(m[6]), double(m[7]), double(m[8]),
              double(m[9]), double(m[10]), double(m[11]), double(m[12]), double(m[13]), double(m[14]),
              double(m[15]));
    }
    // Picks the member the state stands for. The texture matrices are found by subtraction, which
    // relies on TS_TEXTURE0 to TS_TEXTURE7 being consecutive. A state outside these leaves target
    // null and is refused.
    Matrix* target = nullptr;
    if (state == TS_WORLD) target = &m_world;
    else if (state == TS_VIEW) target = &m_view;
    else if (state == TS_PROJECTION) target = &m_projection;
    else if (state >= TS_TEXTURE0 && state <= TS_TEXTURE7) target = &m_textureMatrix[state - TS_TEXTURE0];
    if (!target) return GFXERR_INVALIDCALL;
    // Compares bits, not values: an identical matrix does not call the hook, while 0.0 against
    // -0.0 counts as a change, which costs no more than an extra update.
    if (std::memcmp(target->m, matrix.m, sizeof matrix.m) != 0) {
        *target = matrix;
        TransformChanged(state);
    }
    return GFX_OK;
}

GfxResult GfxDeviceCommon::GetTransform(uint32_t state, Matrix& matrix) {
    if (state == TS_WORLD) matrix = m_world;
    else if (state == TS_VIEW) matrix = m_view;
    else if (state == TS_PROJECTION) matrix = m_projection;
    else if (state >= TS_TEXTURE0 && state <= TS_TEXTURE7) matrix = m_textureMatrix[state - TS_TEXTURE0];
    else return GFXERR_INVALIDCALL;
    return GFX_OK;
}

GfxResult GfxDeviceCommon::SetViewport(const Viewport& viewport) {
    Trace("SetViewport %u %u %u %u %g %g", viewport.x, viewport.y, viewport.width, viewport.height,
          double(viewport.minZ), double(viewport.maxZ));
    // Added in 64 bits because the sum can pass 32: x of 0xFFFFFFFF and width 2 would wrap to 1
    // and seem to fit.
    const uint64_t right = static_cast<uint64_t>(viewport.x) + viewport.width;
    const uint64_t bottom = static_cast<uint64_t>(viewport.y) + viewport.height;
    // The depth tests are written as negations so that a NaN, for which every comparison is false,
    // is refused too. Together with the last test they give 0 <= minZ <= maxZ <= 1.
    if (viewport.width == 0 || viewport.height == 0 || right > m_parameters.backBufferWidth ||
        bottom > m_parameters.backBufferHeight || !(viewport.minZ >= 0.0f) || !(viewport.maxZ <= 1.0f) ||
        viewport.minZ > viewport.maxZ) {
        return GFXERR_INVALIDCALL;
    }
    m_viewport = viewport;
    ViewportChanged();
    return GFX_OK;
}

GfxResult GfxDeviceCommon::GetViewport(Viewport& viewport) {
    viewport = m_viewport;
    return GFX_OK;
}

GfxResult GfxDeviceCommon::SetMaterial(const Material& material) {
    Trace("SetMaterial diffuse %g %g %g %g ambient %g %g %g %g specular %g %g %g %g emissive %g %g %g %g power %g",
          double(material.diffuse.r), double(material.diffuse.g), double(material.diffuse.b),
          double(material.diffuse.a), double(material.ambient.r), double(material.ambient.g),
          double(material.ambient.b), double(material.ambient.a), double(material.specular.r),
          double(material.specular.g), double(material.specular.b), double(material.specular.a),
          double(material.emissive.r), double(material.emissive.g), double(material.emissive.b),
          double(material.emissive.a), double(material.power));
    // Stored and announced without a comparison, so setting the same material again still calls
    // the hook.
    m_material = material;
    MaterialChanged();
    return GFX_OK;
}

GfxResult GfxDeviceCommon::GetMaterial(Material& material) {
    material = m_material;
    return GFX_OK;
}

GfxResult GfxDeviceCommon::SetLight(uint32_t index, const Light& light) {
    Trace("SetLight %u type %u diffuse %g %g %g position %g %g %g direction %g %g %g range %g", index, light.type,
          double(light.diffuse.r), double(light.diffuse.g), double(light.diffuse.b), double(light.position.x),
          double(light.position.y), double(light.position.z), double(light.direction.x),
          double(light.direction.y), double(light.direction.z), double(light.range));
    if (index >= kMaxLights || light.type < LIGHT_POINT || light.type > LIGHT_DIRECTIONAL) return GFXERR_INVALIDCALL;
    // Growing the table also creates the lights below the index. The defined flag, not the table
    // size, tells whether a light was ever set, which is why GetLight tests both.
    if (index >= m_lights.size()) m_lights.resize(index + 1);
    m_lights[index].light = light;
    m_lights[index].defined = true;
    LightChanged(index);
    return GFX_OK;
}

GfxResult GfxDeviceCommon::GetLight(uint32_t index, Light& light) {
    if (index >= m_lights.size() || !m_lights[index].defined) return GFXERR_INVALIDCALL;
    light = m_lights[index].light;
    return GFX_OK;
}

// Works on lights that were never set, and does so for disabling too: after LightEnable(5, false)
// on an unset light, GetLight(5) succeeds and returns the default light.
GfxResult GfxDeviceCommon::LightEnable(uint32_t index, bool enable) {
    Trace("LightEnable %u %d", index, enable ? 1 : 0);
    if (index >= kMaxLights) return GFXERR_INVALIDCALL;
    if (index >= m_lights.size()) m_lights.resize(index + 1);
    StoredLight& stored = m_lights[index];
    if (!stored.defined) {
        // As the original: enabling an unset light gives it the default white directional light.
        stored.light = Light{};
        stored.light.type = LIGHT_DIRECTIONAL;
        stored.light.diffuse = ColorValue{1, 1, 1, 0};
        stored.light.direction = Vector3{0, 0, 1};
        stored.defined = true;
    }
    // The backend hears only of a real switch. The default light filled in above is in place by
    // then, so the hook can read a complete entry.
    if (stored.enabled != enable) {
        stored.enabled = enable;
        LightChanged(index);
    }
    return GFX_OK;
}

GfxResult GfxDeviceCommon::GetLightEnable(uint32_t index, bool& enabled) {
    if (index >= m_lights.size() || !m_lights[index].defined) return GFXERR_INVALIDCALL;
    enabled = m_lights[index].enabled;
    return GFX_OK;
}

GfxResult GfxDeviceCommon::SetRenderState(uint32_t state, uint32_t value) {
    Trace("SetRenderState %u %u", state, value);
    if (state >= kRenderStateCount) return GFXERR_INVALIDCALL;
    // Games set the same state again and again; only a new value reaches the hook. The value
    // itself is not checked, just the index, so a backend must be ready for odd values.
    if (m_renderStates[state] != value) {
        m_renderStates[state] = value;
        RenderStateChanged(state);
    }
    return GFX_OK;
}

GfxResult GfxDeviceCommon::GetRenderState(uint32_t state, uint32_t& value) {
    if (state >= kRenderStateCount) return GFXERR_INVALIDCALL;
    value = m_renderStates[state];
    return GFX_OK;
}

GfxResult GfxDeviceCommon::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
    Trace("SetTextureStageState %u %u %u", stage, type, value);
    // Both indices are checked because they address a two-dimensional array directly.
    if (stage >= kMaxTextureStages || type >= kTextureStageStateCount) return GFXERR_INVALIDCALL;
    if (m_stageStates[stage][type] != value) {
        m_stageStates[stage][type] = value;
        TextureStageStateChanged(stage, type);
    }
    return GFX_OK;
}

GfxResult GfxDeviceCommon::GetTextureStageState(uint32_t stage, uint32_t type, uint32_t& value) {
    if (stage >= kMaxTextureStages || type >= kTextureStageStateCount) return GFXERR_INVALIDCALL;
    value = m_stageStates[stage][type];
    return GFX_OK;
}

GfxResult GfxDeviceCommon::SetTexture(uint32_t stage, GfxTexture* texture) {
    char name[32];
    Trace("SetTexture %u %s", stage, Name(texture, name, sizeof name));
    if (stage >= kMaxTextureStages) return GFXERR_INVALIDCALL;
    // A texture from another device cannot be bound. Null passes and unbinds the stage.
    if (texture && texture->Owner() != this) return GFXERR_INVALIDCALL;
    if (m_textures[stage] == texture) return GFX_OK;
    // A bound texture holds a reference, so the caller may release its own at once. The new one is
    // taken before the old one is given up.
    if (texture) texture->AddRef();
    if (m_textures[stage]) m_textures[stage]->Release();
    m_textures[stage] = texture;
    TextureChanged(stage);
    return GFX_OK;
}

GfxResult GfxDeviceCommon::GetTexture(uint32_t stage, GfxTexture** texture) {
    if (stage >= kMaxTextureStages || !texture) return GFXERR_INVALIDCALL;
    *texture = m_textures[stage];
    // A bound texture is returned with a reference for the caller. An empty stage gives null and
    // still succeeds.
    if (*texture) (*texture)->AddRef();
    return GFX_OK;
}

GfxResult GfxDeviceCommon::SetPaletteEntries(uint32_t palette, const PaletteEntry* entries) {
    Trace("SetPaletteEntries %u", palette);
    if (palette >= kMaxPalettes || !entries) return GFXERR_INVALIDCALL;
    // Indices below the new one come into being as well, so GetPaletteEntries and
    // SetCurrentTexturePalette accept them although nobody has filled them.
    if (palette >= m_palettes.size()) m_palettes.resize(palette + 1);
    Palette& stored = m_palettes[palette];
    // Always reads 256 entries; the caller must supply that many, as no length is passed.
    std::copy(entries, entries + 256, stored.entries.begin());
    // Rises with each upload, even if the colours are the same, so a copy made from an earlier
    // stamp can be recognised as old. The hook runs for palettes that are not current too.
    ++stored.stamp;
    PaletteChanged(palette);
    return GFX_OK;
}

GfxResult GfxDeviceCommon::GetPaletteEntries(uint32_t palette, PaletteEntry* entries) {
    if (palette >= m_palettes.size() || !entries) return GFXERR_INVALIDCALL;
    std::copy(m_palettes[palette].entries.begin(), m_palettes[palette].entries.end(), entries);
    return GFX_OK;
}

GfxResult GfxDeviceCommon::SetCurrentTexturePalette(uint32_t palette) {
    Trace("SetCurrentTexturePalette %u", palette);
    // The table only has to reach this far: once palette 7 has been set, palette 3 can be chosen
    // as well.
    if (palette >= m_palettes.size()) return GFXERR_INVALIDCALL;
    if (m_currentPalette != palette) {
        m_currentPalette = palette;
        PaletteChanged(palette);
    }
    return GFX_OK;
}

GfxResult GfxDeviceCommon::GetCurrentTexturePalette(uint32_t& palette) {
    palette = m_currentPalette;
    return GFX_OK;
}

// ---- Resources ------------------------------------------------------------------------------

GfxResult GfxDeviceCommon::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                         uint32_t format, uint32_t pool, GfxTexture** texture) {
    Trace("CreateTexture %ux%u levels %u usage %u format %u pool %u", width, height, levels, usage, format, pool);
    if (!texture) return GFXERR_INVALIDCALL;
    *texture = nullptr;
    if (width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide ||
        width > m_adapter.caps.maxTextureWidth || height > m_adapter.caps.maxTextureHeight) {
        return GFXERR_INVALIDCALL;
    }
    // A format must be known to IsTextureFormat and also be on the adapter's list.
    if ((usage & (USAGE_RENDERTARGET | USAGE_DEPTHSTENCIL)) || !IsTextureFormat(format) ||
        std::find(m_adapter.textureFormats.begin(), m_adapter.textureFormats.end(), format) ==
            m_adapter.textureFormats.end()) {
        return GFXERR_INVALIDCALL;
    }
    const uint32_t full = FullMipCount(width, height);
    // Zero asks for the full chain, and a number that is too high is cut to it instead of being
    // refused.
    if (levels == 0 || levels > full) levels = full;
    *texture = new GfxTexture(this, false, width, height, levels, usage, format, pool);
    // The list takes no reference, so the texture lives as long as its users hold it;
    // ResourceDestroyed is what takes it out again.
    m_live.push_back(*texture);
    return GFX_OK;
}

GfxResult GfxDeviceCommon::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format,
                                             uint32_t pool, GfxTexture** texture) {
    Trace("CreateCubeTexture %u levels %u usage %u format %u pool %u", edge, levels, usage, format, pool);
    if (!texture) return GFXERR_INVALIDCALL;
    *texture = nullptr;
    if (!(m_adapter.caps.textureCaps & PTEXTURECAPS_CUBEMAP) || edge == 0 || edge > kMaxTextureSide ||
        edge > m_adapter.caps.maxTextureWidth || (usage & (USAGE_RENDERTARGET | USAGE_DEPTHSTENCIL)) ||
        std::find(m_adapter.cubeFormats.begin(), m_adapter.cubeFormats.end(), format) == m_adapter.cubeFormats.end()) {
        return GFXERR_INVALIDCALL;
    }
    const uint32_t full = FullMipCount(edge, edge);
    // An adapter without mipmapped cubes gets a single level whatever was asked for. This has to
    // come before the next line, or a request for 0 levels would become the full chain.
    if (!(m_adapter.caps.textureCaps & PTEXTURECAPS_MIPCUBEMAP)) levels = 1;
    if (levels == 0 || levels > full) levels = full;
    *texture = new GfxTexture(this, true, edge, edge, levels, usage, format, pool);
    m_live.push_back(*texture);
    return GFX_OK;
}

GfxResult GfxDeviceCommon::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                              GfxBuffer** buffer) {
    Trace("CreateVertexBuffer %u usage %u fvf %u pool %u", length, usage, fvf, pool);
    if (!buffer) return GFXERR_INVALIDCALL;
    *buffer = nullptr;
    if (length == 0 || length > kMaxBufferLength) return GFXERR_INVALIDCALL;
    // A format of 0 is allowed and means that the buffer has no fixed layout. Any other value must
    // describe a vertex with a known size.
    if (fvf != 0 && VertexFormatStride(fvf) == 0) return GFXERR_INVALIDCALL;
    *buffer = new GfxBuffer(this, RTYPE_VERTEXBUFFER, length, usage, FMT_VERTEXDATA, fvf, pool);
    m_live.push_back(*buffer);
    return GFX_OK;
}

GfxResult GfxDeviceCommon::CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                                             GfxBuffer** buffer) {
    Trace("CreateIndexBuffer %u usage %u format %u pool %u", length, usage, format, pool);
    if (!buffer) return GFXERR_INVALIDCALL;
    *buffer = nullptr;
    // The format is fixed for the life of the buffer; DrawIndexedPrimitive takes the index size
    // from it.
    if (length == 0 || length > kMaxBufferLength || (format != FMT_INDEX16 && format != FMT_INDEX32)) {
        return GFXERR_INVALIDCALL;
    }
    *buffer = new GfxBuffer(this, RTYPE_INDEXBUFFER, length, usage, format, 0, pool);
    m_live.push_back(*buffer);
    return GFX_OK;
}

GfxResult GfxDeviceCommon::SetStreamSource(uint32_t stream, GfxBuffer* buffer, uint32_t stride) {
    char name[32];
    Trace("SetStreamSource %u %s %u", stream, Name(buffer, name, sizeof name), stride);
    if (stream >= 16 || (buffer && (buffer->Owner() != this || buffer->GetType() != RTYPE_VERTEXBUFFER))) {
        return GFXERR_INVALIDCALL;
    }
    // Streams above the adapter's limit but below 16 can still be cleared with null, so a caller
    // may reset all sixteen slots on any adapter.
    if (stream >= m_adapter.caps.maxStreams && buffer) return GFXERR_INVALIDCALL;
    Stream& slot = m_streams[stream];
    // The reference counts change only if the buffer does. The stride is stored in either case, as
    // the same buffer may be bound again with another layout.
    if (slot.buffer != buffer) {
        if (buffer) buffer->AddRef();
        if (slot.buffer) slot.buffer->Release();
        slot.buffer = buffer;
    }
    slot.stride = stride;
    StreamsChanged();
    return GFX_OK;
}

GfxResult GfxDeviceCommon::SetIndices(GfxBuffer* buffer, uint32_t baseVertexIndex) {
    char name[32];
    Trace("SetIndices %s %u", Name(buffer, name, sizeof name), baseVertexIndex);
    if (buffer && (buffer->Owner() != this || buffer->GetType() != RTYPE_INDEXBUFFER)) return GFXERR_INVALIDCALL;
    if (m_indices != buffer) {
        if (buffer) buffer->AddRef();
        if (m_indices) m_indices->Release();
        m_indices = buffer;
    }
    // Kept apart from the buffer because a caller may move the base while the buffer stays bound.
    // Indexed draws read it later, both for stream 0 and for the other streams of a shader.
    m_baseVertexIndex = baseVertexIndex;
    StreamsChanged();
    return GFX_OK;
}

// ---- Shaders --------------------------------------------------------------------------------

GfxResult GfxDeviceCommon::SetVertexShader(uint32_t handle) {
    Trace("SetVertexShader %u", handle);
    if (IsFvfHandle(handle)) {
        // Handle 0 is let through without a layout; other even values must describe a vertex with
        // a size.
        if (handle != 0 && VertexFormatStride(handle) == 0) return GFXERR_INVALIDCALL;
    } else if (m_vertexShaders.find(handle) == m_vertexShaders.end()) {
        return GFXERR_INVALIDCALL;
    }
    if (m_vertexShader != handle) {
        m_vertexShader = handle;
        StreamsChanged();
    }
    // Constants given in the declaration are loaded each time the shader is set.
    if (const VertexShaderRecord* record = BoundVertexShader()) {
        for (const DeclaredConstant& constant : record->declaration.constants) {
            // Four floats make a register: a constant with 8 floats and first register 10 fills
            // registers 10 and 11, which are floats 40 to 47. CreateVertexShader has checked the
            // range, so the copy cannot run past the end.
            const uint32_t registers = static_cast<uint32_t>(constant.values.size() / 4);
            std::copy(constant.values.begin(), constant.values.end(),
                      m_vertexConstants.begin() + static_cast<ptrdiff_t>(constant.firstRegister) * 4);
            VertexConstantsChanged(constant.firstRegister, registers);
        }
    }
    return GFX_OK;
}

// Null means either a vertex format or a handle without a record, and CheckedDraw tells the two
// apart with IsFvfHandle. The pointer leads into m_vertexShaders and must not be kept past
// DeleteVertexShader.
const VertexShaderRecord* GfxDeviceCommon::BoundVertexShader() const {
    if (IsFvfHandle(m_vertexShader)) return nullptr;
    const auto found = m_vertexShaders.find(m_vertexShader);
    return found == m_vertexShaders.end() ? nullptr : &found->second;
}

// Null for a handle that is not in the table. As with vertex shaders, the pointer is good only
// until the shader is deleted.
const ShaderCode* GfxDeviceCommon::PixelShaderCode(uint32_t handle) const {
    const auto found = m_pixelShaders.find(handle);
    return found == m_pixelShaders.end() ? nullptr : &found->second;
}

GfxResult GfxDeviceCommon::GetVertexShader(uint32_t& handle) {
    handle = m_vertexShader;
    return GFX_OK;
}

GfxResult GfxDeviceCommon::CreateVertexShader(const uint32_t* declaration, uint32_t declarationWords,
                                              const uint32_t* function, uint32_t functionWords, uint32_t& handle,
                                              uint32_t usage) {
    Trace("CreateVertexShader declaration %u words function %u words usage %u", declarationWords, functionWords,
          usage);
    // Cleared first, so the caller sees 0 after any failure.
    handle = 0;
    const uint32_t version = m_adapter.caps.vertexShaderVersion;
    if (version < VertexShaderVersion(1, 0) || !declaration || declarationWords == 0 || !function ||
        functionWords == 0) {
        return GFXERR_INVALIDCALL;
    }
    VertexShaderRecord record;
    std::string error;
    // The second Decode runs only if the first succeeds, so error keeps the message of the step
    // that failed.
    bool valid = record.declaration.Decode(declaration, declarationWords, error) &&
                 record.code.Decode(ShaderCode::Kind::Vertex, function, functionWords,
                                    m_adapter.caps.maxVertexShaderConst, error);
    // The first word of a program is its version, and functionWords was checked above, so it can
    // be read.
    if (valid && function[0] > version) {
        error = "the program's version is above the device's";
        valid = false;
    }
    for (const DeclaredConstant& constant : record.declaration.constants) {
        // SetVertexShader copies these constants without a check of its own and relies on this
        // one. With 96 registers, 8 floats from register 95 need 95 + 2 = 97 and are refused.
        if (valid && constant.firstRegister + constant.values.size() / 4 > m_adapter.caps.maxVertexShaderConst) {
            error = "the declaration sets constants the device does not have";
            valid = false;
        }
    }
    // The low bit marks a shader for IsFvfHandle: a counter of 3 gives handle 7. The counter moves
    // on only after success, so a refused shader uses up no number.
    const uint32_t created = (m_nextShader << 1) | 1u;
    // The backend sees a local record that is moved into the table afterwards, so it must not keep
    // its address.
    if (valid && !DoCreateVertexShader(created, record, error)) valid = false;
    if (!valid) {
        std::fprintf(stderr, "Ostwick: a vertex shader is refused: %s\n", error.c_str());
        return GFXERR_INVALIDCALL;
    }
    ++m_nextShader;
    handle = created;
    m_vertexShaders.emplace(handle, std::move(record));
    return GFX_OK;
}

GfxResult GfxDeviceCommon::DeleteVertexShader(uint32_t handle) {
    Trace("DeleteVertexShader %u", handle);
    // The record goes first, so BoundVertexShader returns null for this handle by the time the
    // backend deletes its part.
    if (m_vertexShaders.erase(handle) == 0) return GFXERR_INVALIDCALL;
    DoDeleteVertexShader(handle);
    if (m_vertexShader == handle) {
        // Falls back to handle 0 so that m_vertexShader does not name a deleted shader.
        m_vertexShader = 0;
        StreamsChanged();
    }
    return GFX_OK;
}

GfxResult GfxDeviceCommon::SetVertexShaderConstant(uint32_t reg, const void* data, uint32_t count) {
    Trace("SetVertexShaderConstant %u %u", reg, count);
    // Computed in 64 bits so that a large register number cannot wrap round to a small one. With
    // 96 registers, register 94 and count 2 end at float 384, which just fits; count 3 ends at 388
    // and is refused.
    const uint64_t end = (static_cast<uint64_t>(reg) + count) * 4;
    if (!data || end > m_vertexConstants.size()) return GFXERR_INVALIDCALL;
    // A register is four floats, or 16 bytes. The caller must supply count times that much, as the
    // length of data is not known here.
    std::memcpy(m_vertexConstants.data() + static_cast<size_t>(reg) * 4, data, static_cast<size_t>(count) * 16);
    VertexConstantsChanged(reg, count);
    return GFX_OK;
}

GfxResult GfxDeviceCommon::CreatePixelShader(const uint32_t* function, uint32_t functionWords, uint32_t& handle) {
    Trace("CreatePixelShader %u words", functionWords);
    handle = 0;
    const uint32_t version = m_adapter.caps.pixelShaderVersion;
    if (version < PixelShaderVersion(1, 0) || !function || functionWords == 0) return GFXERR_INVALIDCALL;
    ShaderCode code;
    std::string error;
    bool valid = code.Decode(ShaderCode::Kind::Pixel, function, functionWords, 0, error);
    if (valid && function[0] > version) {
        error = "the program's version is above the device's";
        valid = false;
    }
    // Pixel shaders use the plain counter, shared with vertex shaders but without the marker bit.
    // The same number may therefore appear as a handle of both kinds; this does no harm because
    // each kind has its own table and its own Do methods.
    const uint32_t created = m_nextShader;
    if (valid && !DoCreatePixelShader(created, code, error)) valid = false;
    if (!valid) {
        std::fprintf(stderr, "Ostwick: a pixel shader is refused: %s\n", error.c_str());
        return GFXERR_INVALIDCALL;
    }
    ++m_nextShader;
    handle = created;
    m_pixelShaders.emplace(handle, std::move(code));
    return GFX_OK;
}

GfxResult GfxDeviceCommon::SetPixelShader(uint32_t handle) {
    Trace("SetPixelShader %u", handle);
    // Zero unbinds the shader. No hook is called for a change, unlike in SetVertexShader, so a
    // backend has to look at m_pixelShader itself.
    if (handle != 0 && m_pixelShaders.find(handle) == m_pixelShaders.end()) return GFXERR_INVALIDCALL;
    m_pixelShader = handle;
    return GFX_OK;
}

GfxResult GfxDeviceCommon::GetPixelShader(uint32_t& handle) {
    handle = m_pixelShader;
    return GFX_OK;
}

GfxResult GfxDeviceCommon::DeletePixelShader(uint32_t handle) {
    Trace("DeletePixelShader %u", handle);
    if (m_pixelShaders.erase(handle) == 0) return GFXERR_INVALIDCALL;
    DoDeletePixelShader(handle);
    if (m_pixelShader == handle) m_pixelShader = 0;
    return GFX_OK;
}

GfxResult GfxDeviceCommon::SetPixelShaderConstant(uint32_t reg, const void* data, uint32_t count) {
    Trace("SetPixelShaderConstant %u %u", reg, count);
    const uint64_t end = (static_cast<uint64_t>(reg) + count) * 4;
    // The vector has 32 floats, so register 6 takes a count of 2 at most.
    if (!data || end > m_pixelConstants.size()) return GFXERR_INVALIDCALL;
    std::memcpy(m_pixelConstants.data() + static_cast<size_t>(reg) * 4, data, static_cast<size_t>(count) * 16);
    PixelConstantsChanged(reg, count);
    return GFX_OK;
}

// ---- Draws ----------------------------------------------------------------------------------

bool GfxDeviceCommon::MaxIndex(GfxDrawRequest& request, uint32_t& maxIndex, uint32_t& minIndex) {
    const uint8_t* base = nullptr;
    if (request.indexBuffer) {
        GfxBuffer* buffer = request.indexBuffer;
        const GfxBuffer::IndexScan& scan = buffer->LastIndexScan();
        // The last result is kept in the buffer and reused while its generation and the range are
        // the same, which spares a repeated draw the scan. The index format is not compared, as it
        // cannot change for a given buffer.
        if (scan.generation == buffer->Generation() && scan.start == request.startIndex &&
            scan.count == request.indexCount) {
            maxIndex = scan.highest;
            minIndex = scan.lowest;
            return true;
        }
        base = buffer->Data();
    } else {
        base = static_cast<const uint8_t*>(request.userIndices);
    }
    // Starting values that the first index replaces.
    uint32_t highest = 0, lowest = 0xFFFFFFFFu;
    if (request.indexFormat == FMT_INDEX16) {
        const uint8_t* p = base + static_cast<size_t>(request.startIndex) * 2;
        for (uint32_t i = 0; i < request.indexCount; ++i, p += 2) {
            uint16_t value;
            // Copied and not read through a cast pointer, because index memory from a caller need
            // not be aligned.
            std::memcpy(&value, p, 2);
            highest = std::max<uint32_t>(highest, value);
            lowest = std::min<uint32_t>(lowest, value);
        }
    } else {
        const uint8_t* p = base + static_cast<size_t>(request.startIndex) * 4;
        for (uint32_t i = 0; i < request.indexCount; ++i, p += 4) {
            uint32_t value;
            std::memcpy(&value, p, 4);
            highest = std::max(highest, value);
            lowest = std::min(lowest, value);
        }
    }
    maxIndex = highest;
    minIndex = lowest;
    // Only buffers remember a scan. Caller memory has no generation that would show a change.
    if (request.indexBuffer) {
        request.indexBuffer->LastIndexScan() =
            GfxBuffer::IndexScan{request.indexBuffer->Generation(), request.startIndex, request.indexCount, lowest,
                                 highest};
    }
    return true;
}

// The single gate in front of DoDraw. It completes the request with the layout, index count and
// vertexEnd, and refuses reads beyond the bound buffers. Validation comes before the test for a
// lost device, so wrong arguments give the same error in either state.
GfxResult GfxDeviceCommon::CheckedDraw(GfxDrawRequest& request) {
    const VertexShaderRecord* shader = BoundVertexShader();
    if (!IsFvfHandle(m_vertexShader)) {
        if (!shader) return GFXERR_INVALIDCALL;
        request.fvf = 0;
        request.declaration = &shader->declaration;
    } else {
        request.fvf = m_vertexShader;
        VertexLayout layout;
        // The stride may be larger than the format needs, but a smaller one would make
        // neighbouring vertices overlap.
        if (!DescribeVertexFormat(request.fvf, layout) || request.stride < layout.stride) return GFXERR_INVALIDCALL;
    }
    if (request.primitiveCount == 0 || request.stride == 0) return GFXERR_INVALIDCALL;
    if (request.primitiveCount > m_adapter.caps.maxPrimitiveCount) return GFXERR_INVALIDCALL;
    // The number of vertices, or of indices in an indexed draw, that the primitives use; 0 is
    // treated as a refusal.
    const uint32_t used = VerticesForPrimitives(request.type, request.primitiveCount);
    if (used == 0) return GFXERR_INVALIDCALL;
    uint64_t vertexEnd = 0;  // one past the last vertex read, counted from vertex 0 of the draw
    if (request.indexed) {
        request.indexCount = used;
        const uint32_t indexSize = request.indexFormat == FMT_INDEX32 ? 4 : 2;
        if (request.indexBuffer) {
            // End of the index range in bytes: start 6 with 36 indices of 2 bytes gives 84. This
            // must come before MaxIndex, which reads the data. Caller memory has no known length
            // and cannot be tested this way.
            const uint64_t end = (static_cast<uint64_t>(request.startIndex) + used) * indexSize;
            if (end > request.indexBuffer->GetLength()) return GFXERR_INVALIDCALL;
        }
        uint32_t highest = 0, lowest = 0;
        MaxIndex(request, highest, lowest);
        if (!request.indexBuffer) {
            // Memory draws: the indices must lie in the range the caller said it passes.
            if (lowest < request.minIndex ||
                static_cast<uint64_t>(highest) >= static_cast<uint64_t>(request.minIndex) + request.vertexCount) {
                return GFXERR_INVALIDCALL;
            }
        }
        // The highest index counts from the base vertex, which is held separately in
        // vertexBaseOffset.
        vertexEnd = static_cast<uint64_t>(highest) + 1;
    } else {
        request.vertexCount = used;
        vertexEnd = static_cast<uint64_t>(request.firstVertex) + used;
    }
    // Keeps vertexEnd within a signed 32-bit range, so the cast below loses nothing.
    if (vertexEnd > 0x7FFFFFFFu) return GFXERR_INVALIDCALL;
    request.vertexEnd = static_cast<uint32_t>(vertexEnd);
    if (shader) {
        if (!CheckShaderStreams(request, shader->declaration)) return GFXERR_INVALIDCALL;
    } else if (request.vertexBuffer) {
        // The last vertex needs only the size of its format, not a full stride. With 4 vertices,
        // stride 32 and a format of 24 bytes, 3 * 32 + 24 = 120 bytes are enough. The sum is
        // 64-bit because vertexEnd is.
        const uint64_t bytes = request.vertexBaseOffset + (vertexEnd - 1) * request.stride +
                               (request.fvf ? VertexFormatStride(request.fvf) : request.stride);
        if (bytes > request.vertexBuffer->GetLength()) return GFXERR_INVALIDCALL;
    }
    // A draw on a lost device is dropped without an error, and it is not counted.
    if (!IsUsable()) return GFX_OK;
    // Counted before DrawsThisFrame is asked, so the number is the same whether or not the frame
    // is really drawn.
    ++m_drawCount;
    if (!DrawsThisFrame()) return GFX_OK;
    DoDraw(request);
    return GFX_OK;
}

// Every stream the declaration reads must be bound, wide enough for its elements and long
// enough for the vertices the draw reads; memory draws have stream 0 only.
bool GfxDeviceCommon::CheckShaderStreams(const GfxDrawRequest& request, const VertexDeclaration& declaration) const {
    for (uint32_t stream = 0; stream < VertexDeclaration::kMaxStreams; ++stream) {
        if (!(declaration.streamsUsed & (1u << stream))) continue;
        const uint32_t extent = declaration.streamExtent[stream];
        GfxBuffer* buffer = nullptr;
        uint32_t stride = 0;
        uint64_t base = 0;
        // Stream 0 comes from the request and not from m_streams, as a memory draw brings its own
        // vertices. There the buffer stays null and the length test below is passed over.
        if (stream == 0) {
            buffer = request.vertexBuffer;
            stride = request.stride;
            base = request.vertexBaseOffset;
        } else {
            if (request.userVertices) return false;
            buffer = m_streams[stream].buffer;
            stride = m_streams[stream].stride;
            if (!buffer || stride == 0) return false;
            // Indexed draws shift every stream by the base vertex, each by its own stride. In
            // other draws the first vertex is already part of vertexEnd.
            if (request.indexed) base = static_cast<uint64_t>(m_baseVertexIndex) * stride;
        }
        if (extent > stride) return false;
        if (buffer) {
            // With base vertex 100, stride 12, vertexEnd 50 and extent 12 this is 1200 + 588 + 12
            // = 1800 bytes. CheckedDraw guarantees a vertexEnd of at least 1, so the subtraction
            // cannot wrap.
            const uint64_t bytes = base + static_cast<uint64_t>(request.vertexEnd - 1) * stride + extent;
            if (bytes > buffer->GetLength()) return false;
        }
    }
    return true;
}

GfxResult GfxDeviceCommon::DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) {
    Trace("DrawPrimitive %u %u %u", type, startVertex, primitiveCount);
    const Stream& stream = m_streams[0];
    // Stream 0 must be bound even if a shader reads other streams only.
    if (!stream.buffer) return GFXERR_INVALIDCALL;
    GfxDrawRequest request;
    request.type = type;
    request.primitiveCount = primitiveCount;
    request.stride = stream.stride;
    // The request borrows the buffer without AddRef; the reference held by the stream slot keeps
    // it alive through the draw.
    request.vertexBuffer = stream.buffer;
    request.firstVertex = startVertex;
    return CheckedDraw(request);
}

GfxResult GfxDeviceCommon::DrawIndexedPrimitive(uint32_t type, uint32_t minIndex, uint32_t vertexCount,
                                                uint32_t startIndex, uint32_t primitiveCount) {
    Trace("DrawIndexedPrimitive %u %u %u %u %u", type, minIndex, vertexCount, startIndex, primitiveCount);
    const Stream& stream = m_streams[0];
    if (!stream.buffer || !m_indices) return GFXERR_INVALIDCALL;
    GfxDrawRequest request;
    request.type = type;
    request.primitiveCount = primitiveCount;
    request.stride = stream.stride;
    request.vertexBuffer = stream.buffer;
    const uint64_t base = static_cast<uint64_t>(m_baseVertexIndex) * stream.stride;
    // Tested before the value is narrowed to 32 bits: buffers are limited to 256 MB, so an offset
    // that passes here fits.
    if (base > stream.buffer->GetLength()) return GFXERR_INVALIDCALL;
    request.vertexBaseOffset = static_cast<uint32_t>(base);
    request.minIndex = minIndex;
    request.vertexCount = vertexCount;
    request.indexed = true;
    request.indexBuffer = m_indices;
    request.indexFormat = m_indices->GetFormat();
    request.startIndex = startIndex;
    return CheckedDraw(request);
}

GfxResult GfxDeviceCommon::DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices,
                                           uint32_t stride) {
    Trace("DrawPrimitiveUP %u %u %u", type, primitiveCount, stride);
    if (!vertices) return GFXERR_INVALIDCALL;
    GfxDrawRequest request;
    request.type = type;
    request.primitiveCount = primitiveCount;
    request.stride = stride;
    request.userVertices = static_cast<const uint8_t*>(vertices);
    // The result is kept because the bindings are dropped whether or not the draw was accepted.
    // Only a null vertices pointer returns early and leaves them alone.
    const GfxResult result = CheckedDraw(request);
    // Memory draws leave stream 0 and the indices unbound, as the original did.
    if (m_streams[0].buffer) m_streams[0].buffer->Release();
    m_streams[0] = Stream{};
    if (m_indices) m_indices->Release();
    m_indices = nullptr;
    StreamsChanged();
    return result;
}

GfxResult GfxDeviceCommon::DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t vertexCount,
                                                  uint32_t primitiveCount, const void* indices,
                                                  uint32_t indexFormat, const void* vertices, uint32_t stride) {
    Trace("DrawIndexedPrimitiveUP %u %u %u %u %u %u", type, minIndex, vertexCount, primitiveCount, indexFormat,
          stride);
    // The index format comes from the caller here, so it is checked as CreateIndexBuffer does for
    // buffers; MaxIndex would read anything but FMT_INDEX16 as 32-bit.
    if (!vertices || !indices || (indexFormat != FMT_INDEX16 && indexFormat != FMT_INDEX32) || vertexCount == 0) {
        return GFXERR_INVALIDCALL;
    }
    GfxDrawRequest request;
    request.type = type;
    request.primitiveCount = primitiveCount;
    request.stride = stride;
    request.userVertices = static_cast<const uint8_t*>(vertices);
    request.minIndex = minIndex;
    request.vertexCount = vertexCount;
    request.indexed = true;
    request.userIndices = indices;
    request.indexFormat = indexFormat;
    const GfxResult result = CheckedDraw(request);
    // The request is finished with by now. As in DrawPrimitiveUP, the slot is cleared together
    // with its stride, while m_baseVertexIndex keeps its value.
    if (m_streams[0].buffer) m_streams[0].buffer->Release();
    m_streams[0] = Stream{};
    if (m_indices) m_indices->Release();
    m_indices = nullptr;
    StreamsChanged();
    return result;
}

// A fixed answer of 256 MB that does not fall as textures are created, so it cannot be used to
// measure what is left.
uint32_t GfxDeviceCommon::GetAvailableTextureMem() { return 256u * 1024u * 1024u; }

// Goes straight to the backend with no test for a lost device, so the caller must look at the
// result before using the pixels.
bool GfxDeviceCommon::ReadBackBuffer(std::vector<uint32_t>& argb, uint32_t& width, uint32_t& height) {
    return DoReadBackBuffer(argb, width, height);
}

}  // namespace plat
