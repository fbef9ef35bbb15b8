// The OpenGL device's life, buffers, clears, presents and draws. The state translation is in
// GlGfxState.cpp, textures and the stage combiner in GlGfxTextures.cpp.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/gfx/GfxFormatInfo.h"
#include "platform/gfx/GfxSurface.h"
#include "platform/gfx/GlGfxDevice.h"
#include "platform/image/PixelFormats.h"
#include "platform/window/WindowInternal.h"

namespace plat {

namespace {

GLenum PrimitiveMode(uint32_t type) {
    switch (type) {
    case PT_POINTLIST: return GL_POINTS;
    case PT_LINELIST: return GL_LINES;
    case PT_LINESTRIP: return GL_LINE_STRIP;
    case PT_TRIANGLELIST: return GL_TRIANGLES;
    case PT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    // A type that is not listed above is drawn as a fan.
    default: return GL_TRIANGLE_FAN;
    }
}

// A small part of a pixel by which geometry moves up so that OpenGL's fill rule for pixel
// centres on horizontal edges matches Direct3D's.
constexpr float kEdgeShift = 1.0f / 256.0f;


}  // namespace

GlGfxDevice::GlGfxDevice(const GfxAdapter& adapter, const GlFeatures& features, const PresentParameters& parameters)
    : GfxDeviceCommon(adapter, parameters), m_features(features) {}

// Initialise describes a failure in words, which go to stderr here, and the caller gets null. On
// success the caller owns the device.
GlGfxDevice* GlGfxDevice::Create(const GfxAdapter& adapter, const GlFeatures& features, WindowHandle window,
                                 const PresentParameters& parameters) {
    GlGfxDevice* device = new GlGfxDevice(adapter, features, parameters);
    std::string error;
    if (!device->Initialise(window, error)) {
        std::fprintf(stderr, "Ostwick: the OpenGL device cannot be made: %s\n", error.c_str());
        delete device;
        return nullptr;
    }
    return device;
}

// The steps depend on each other: the window must exist before the context, the context before the
// entry points, and the entry points before the buffers and samplers.
bool GlGfxDevice::Initialise(WindowHandle window, std::string& error) {
    m_window = NativeWindow(window);
    if (m_window && !(SDL_GetWindowFlags(m_window) & SDL_WINDOW_OPENGL)) {
        error = "the window was not made for OpenGL";
        // Forgetting the window keeps the destructor from changing the full-screen state of a
        // window this device never used.
        m_window = nullptr;
        return false;
    }
    // SDL reads these attributes when it creates a window or a context, so they are set before
    // both calls.
    SetGlContextAttributes();
    if (!m_window) {
        // Without a window from the caller, a hidden one the size of the back buffer exists just
        // to carry the context. m_ownWindow records that it must be destroyed here and that there
        // is nothing to show.
        m_window = SDL_CreateWindow("Ostwick", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                    static_cast<int>(m_parameters.backBufferWidth),
                                    static_cast<int>(m_parameters.backBufferHeight),
                                    SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!m_window) {
            error = SDL_GetError();
            return false;
        }
        m_ownWindow = true;
    }
    m_context = SDL_GL_CreateContext(m_window);
    if (!m_context) {
        error = SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(m_window, m_context);
    std::string missing;
    if (!m_gl.Load(missing)) {
        error = "the driver lacks " + missing;
        return false;
    }
    SDL_GL_SetSwapInterval(m_parameters.presentationInterval == PRESENT_INTERVAL_ONE ? 1 : 0);
    // Direct3D's clip-space depth runs from 0 to 1, OpenGL's from -1 to 1. DrawPretransformed
    // tests the same pointer to decide whether it has to convert depth, so the two must change
    // together.
    if (m_gl.ClipControl) m_gl.ClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    // Direct3D takes a flat-shaded primitive's colour from its first vertex, while OpenGL by
    // default takes it from the last.
    if (m_gl.ProvokingVertex) m_gl.ProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Direct3D's front faces are clockwise on the screen.
    glFrontFace(GL_CW);
    // Specular light is added after texturing, as in Direct3D.
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    // Enabled once here: SetVertexArrays sets the position pointer but does not enable its array.
    glEnableClientState(GL_VERTEX_ARRAY);
    m_units = m_features.textureUnits;

    // Stages that read a texture when none is bound read opaque white, as the original's cards did.
    const uint32_t white = 0xFFFFFFFFu;
    glGenTextures(1, &m_whiteTexture);
    glBindTexture(GL_TEXTURE_2D, m_whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // One level, complete whatever filter a unit's sampler asks for.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (m_gl.samplers) {
        m_gl.GenSamplers(m_units, m_samplers);
        for (int unit = 0; unit < m_units; ++unit) {
            m_gl.BindSampler(static_cast<GLuint>(unit), m_samplers[unit]);
            m_samplerKeys[unit] = 0xFFFFFFFFu;
        }
    }

    if (!CreateBackBuffer(error)) return false;
    // Left until the parts that can fail are done, so a failed creation does not switch the
    // display. The hidden window of the device's own is never made full screen.
    if (!m_parameters.windowed && !m_ownWindow) {
        SDL_DisplayMode mode{};
        mode.w = static_cast<int>(m_parameters.backBufferWidth);
        mode.h = static_cast<int>(m_parameters.backBufferHeight);
        mode.refresh_rate = static_cast<int>(m_parameters.fullScreenRefreshRate);
        SDL_SetWindowDisplayMode(m_window, &mode);
        SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN);
    }
    m_dirty = DIRTY_ALL;
    return true;
}

GlGfxDevice::~GlGfxDevice() {
    if (m_context) {
        // The deletions below act on the current context, and another one may have been made
        // current since the last draw.
        SDL_GL_MakeCurrent(m_window, m_context);
        DestroyBackBuffer();
        if (m_whiteTexture) glDeleteTextures(1, &m_whiteTexture);
        // A non-zero first name shows that GenSamplers has run; the count has to be the one used
        // there.
        if (m_gl.samplers && m_samplers[0]) m_gl.DeleteSamplers(m_units, m_samplers);
        // Deleting the context frees every object made on it; the resources still alive are
        // detached by the common part and never reach OpenGL again.
        SDL_GL_MakeCurrent(m_window, nullptr);
        SDL_GL_DeleteContext(m_context);
    }
    // The caller's window is returned to windowed mode but not destroyed. The device's own window
    // goes last, after the context that was made on it.
    if (m_window && !m_parameters.windowed && !m_ownWindow) SDL_SetWindowFullscreen(m_window, 0);
    if (m_ownWindow && m_window) SDL_DestroyWindow(m_window);
}

// Builds an off-screen framebuffer with a colour buffer and, if asked for, a depth buffer, and
// leaves it bound so that drawing goes there. On failure the objects made so far stay in the
// members, for DestroyBackBuffer to delete.
bool GlGfxDevice::CreateBackBuffer(std::string& error) {
    const GLsizei width = static_cast<GLsizei>(m_parameters.backBufferWidth);
    const GLsizei height = static_cast<GLsizei>(m_parameters.backBufferHeight);
    m_gl.GenFramebuffers(1, &m_framebuffer);
    m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    m_gl.GenRenderbuffers(1, &m_colourBuffer);
    m_gl.BindRenderbuffer(GL_RENDERBUFFER, m_colourBuffer);
    // Formats without alpha keep none, so that the destination alpha reads as 1.
    const GLenum colourFormat = m_parameters.backBufferFormat == FMT_A8R8G8B8 ? GL_RGBA8 : GL_RGB8;
    m_gl.RenderbufferStorage(GL_RENDERBUFFER, colourFormat, width, height);
    m_gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colourBuffer);
    if (m_parameters.enableAutoDepthStencil) {
        GLenum depthFormat = GL_DEPTH_COMPONENT16;
        GLenum attachment = GL_DEPTH_ATTACHMENT;
        switch (m_parameters.autoDepthStencilFormat) {
        case FMT_D24X8: depthFormat = GL_DEPTH_COMPONENT24; break;
        case FMT_D32: depthFormat = GL_DEPTH_COMPONENT32; break;
        case FMT_D24S8:
            // Depth and stencil share one packed buffer, so it is attached to both points at once.
            // Formats not listed here keep the 16-bit depth chosen above.
            depthFormat = GL_DEPTH24_STENCIL8;
            attachment = GL_DEPTH_STENCIL_ATTACHMENT;
            break;
        default: break;
        }
        m_gl.GenRenderbuffers(1, &m_depthBuffer);
        m_gl.BindRenderbuffer(GL_RENDERBUFFER, m_depthBuffer);
        m_gl.RenderbufferStorage(GL_RENDERBUFFER, depthFormat, width, height);
        m_gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, m_depthBuffer);
    }
    const GLenum status = m_gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        char text[64];
        std::snprintf(text, sizeof text, "the back buffer is incomplete (0x%X)", status);
        error = text;
        return false;
    }
    m_dirty = DIRTY_ALL;
    return true;
}

void GlGfxDevice::DestroyBackBuffer() {
    // Binds the window's framebuffer first, so that the one being deleted is not in use. Setting
    // the names to zero at the end means a second call deletes nothing.
    m_gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (m_framebuffer) m_gl.DeleteFramebuffers(1, &m_framebuffer);
    if (m_colourBuffer) m_gl.DeleteRenderbuffers(1, &m_colourBuffer);
    if (m_depthBuffer) m_gl.DeleteRenderbuffers(1, &m_depthBuffer);
    m_framebuffer = m_colourBuffer = m_depthBuffer = 0;
}

GfxResult GlGfxDevice::DoReset(const PresentParameters& parameters) {
    // Kept so that a failed reset can go back to the old back buffer.
    const PresentParameters previous = m_parameters;
    DestroyBackBuffer();
    m_parameters = parameters;
    // Must be settled before CreateBackBuffer, which reads the format to decide whether to keep
    // alpha.
    if (m_parameters.backBufferFormat == FMT_UNKNOWN) m_parameters.backBufferFormat = m_adapter.desktop.format;
    std::string error;
    if (!CreateBackBuffer(error)) {
        std::fprintf(stderr, "Ostwick: the OpenGL back buffer cannot be rebuilt: %s\n", error.c_str());
        // Clears away the half-made set before the old parameters build theirs, since
        // CreateBackBuffer overwrites the names without deleting them.
        DestroyBackBuffer();
        m_parameters = previous;
        CreateBackBuffer(error);
        return GFXERR_NOTAVAILABLE;
    }
    if (!m_ownWindow && m_window) {
        SDL_SetWindowFullscreen(m_window, m_parameters.windowed ? 0 : SDL_WINDOW_FULLSCREEN);
    }
    return GFX_OK;
}

// Copies the back buffer, scaled to the window's drawable size, into the window's framebuffer and
// reports that size. It leaves the back buffer bound for reading and the window for drawing, so a
// caller has to bind m_framebuffer again before the next draw.
void GlGfxDevice::BlitToWindow(int& width, int& height) {
    width = 0;
    height = 0;
    SDL_GL_GetDrawableSize(m_window, &width, &height);
    const GLint backWidth = static_cast<GLint>(m_parameters.backBufferWidth);
    const GLint backHeight = static_cast<GLint>(m_parameters.backBufferHeight);
    m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
    m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The scissor test also limits blits; left on, it would copy just a part of the picture.
    glDisable(GL_SCISSOR_TEST);
    // Filtering is used when the sizes differ: 640 by 480 into 1280 by 960 is smoothed, while an
    // equal size is copied pixel for pixel.
    m_gl.BlitFramebuffer(0, 0, backWidth, backHeight, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                         width == backWidth && height == backHeight ? GL_NEAREST : GL_LINEAR);
}

GfxResult GlGfxDevice::DoPresent() {
    // The hidden window has no picture to show, so the commands are merely sent on to the driver.
    if (m_ownWindow) {
        glFlush();
        return GFX_OK;
    }
    int width = 0, height = 0;
    BlitToWindow(width, height);
    SDL_GL_SwapWindow(m_window);
    // The blit left the window as the draw target; without this, the next frame would be drawn
    // straight into it.
    m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    return GFX_OK;
}

void GlGfxDevice::DoClear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t colour, float z,
                          uint32_t stencil) {
    GLbitfield bits = 0;
    if (flags & CLEAR_TARGET) {
        bits |= GL_COLOR_BUFFER_BIT;
        // The colour is packed as alpha, red, green, blue from the top byte down: 0x80FF0000 gives
        // red 1, green 0, blue 0 and alpha 128/255.
        glClearColor(((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f, (colour & 0xFF) / 255.0f,
                     (colour >> 24) / 255.0f);
        // glClear obeys the write masks, so a mask set by the game for drawing would hold back the
        // clear. The depth and stencil masks are opened below for the same reason.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    if (flags & CLEAR_ZBUFFER) {
        bits |= GL_DEPTH_BUFFER_BIT;
        glClearDepth(z);
        glDepthMask(GL_TRUE);
    }
    // Skipped for a back buffer without stencil bits, whatever the flags say.
    if ((flags & CLEAR_STENCIL) && m_parameters.autoDepthStencilFormat == FMT_D24S8) {
        bits |= GL_STENCIL_BUFFER_BIT;
        glClearStencil(static_cast<GLint>(stencil));
        glStencilMask(0xFFFFFFFFu);
    }
    if (!bits) return;
    // A clear covers the current viewport, or the parts of the rectangles inside it.
    const int32_t vx = static_cast<int32_t>(m_viewport.x), vy = static_cast<int32_t>(m_viewport.y);
    const int32_t vr = vx + static_cast<int32_t>(m_viewport.width), vb = vy + static_cast<int32_t>(m_viewport.height);
    const int32_t height = static_cast<int32_t>(m_parameters.backBufferHeight);
    glEnable(GL_SCISSOR_TEST);
    // No rectangles means one piece, the whole viewport.
    const uint32_t pieces = count ? count : 1;
    for (uint32_t i = 0; i < pieces; ++i) {
        int32_t left = vx, top = vy, right = vr, bottom = vb;
        if (count) {
            left = std::max(left, rects[i].left);
            top = std::max(top, rects[i].top);
            right = std::min(right, rects[i].right);
            bottom = std::min(bottom, rects[i].bottom);
            // A rectangle outside the viewport leaves an empty or negative extent, and glScissor
            // rejects negative sizes.
            if (left >= right || top >= bottom) continue;
        }
        // Rectangles count from the top and OpenGL's scissor from the bottom. With a height of
        // 480, top 100 and bottom 200 become y = 280 with an extent of 100.
        glScissor(left, height - bottom, right - left, bottom - top);
        glClear(bits);
    }
    glDisable(GL_SCISSOR_TEST);
    // The write masks and the scissor test were changed behind the tracked state, so these groups
    // are marked to be sent again.
    m_dirty |= DIRTY_RASTER | DIRTY_DEPTH | DIRTY_STENCIL;
}

// An image surface's rectangle goes to the back buffer through a texture of its own, attached to
// a framebuffer of its own and blitted: a blit bypasses every fragment state the game has set.
void GlGfxDevice::DoCopyRect(const GfxSurface& source, const Rect& rect, int32_t x, int32_t y) {
    std::vector<uint32_t> argb;
    // A surface that cannot be decoded leaves the back buffer as it was.
    if (!DecodeLevel(source.Format(), source.Pixels().data(), source.Pixels().size(), source.Width(), source.Height(),
                     nullptr, argb)) {
        return;
    }
    // Formats other than these two are given full alpha, so whatever the decoder leaves in the top
    // byte does not reach the back buffer.
    const bool opaque = source.Format() != FMT_A8R8G8B8 && source.Format() != FMT_A1R5G5B5;
    const GLsizei width = rect.right - rect.left, height = rect.bottom - rect.top;
    std::vector<uint32_t> rows(static_cast<size_t>(width) * height);
    for (GLsizei row = 0; row < height; ++row) {
        const uint32_t* in = &argb[static_cast<size_t>(rect.top + row) * source.Width() + rect.left];
        // OpenGL takes the bottom row first, so the rows are reversed: with four rows, source row
        // 0 goes to row 3. The rectangle must lie inside the source, as the index is not checked
        // here.
        uint32_t* out = &rows[static_cast<size_t>(height - 1 - row) * width];
        for (GLsizei col = 0; col < width; ++col) out[col] = opaque ? (in[col] | 0xFF000000u) : in[col];
    }
    // The texture binding and the unpack settings are read and put back, so the state that the
    // rest of the device relies on is unchanged by the upload.
    GLint previousTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    GLint rowLength = 0, alignment = 4;
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    // The framebuffer below refers to the texture by name, so it need not stay bound.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    GLuint framebuffer = 0;
    m_gl.GenFramebuffers(1, &framebuffer);
    m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    m_gl.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_framebuffer);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    if (scissor) glDisable(GL_SCISSOR_TEST);
    // The target is turned over as well. With a back buffer height of 480, y = 100 and 50 rows,
    // top is 380 and the blit fills 330 to 380.
    const GLint top = static_cast<GLint>(m_parameters.backBufferHeight) - y;
    m_gl.BlitFramebuffer(0, 0, width, height, x, top - height, x + width, top, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    // Binds both the read and the draw target, which the blit had split between two framebuffers.
    m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    m_gl.DeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
}

bool GlGfxDevice::DoReadBackBuffer(std::vector<uint32_t>& argb, uint32_t& width, uint32_t& height) {
    width = m_parameters.backBufferWidth;
    height = m_parameters.backBufferHeight;
    std::vector<uint32_t> rows(static_cast<size_t>(width) * height);
    m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
    // On a little-endian machine BGRA bytes form words with alpha in the top byte, the layout the
    // caller receives.
    glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_BGRA, GL_UNSIGNED_BYTE,
                 rows.data());
    argb.resize(rows.size());
    // OpenGL's rows run bottom to top; the back buffer's top row comes first.
    for (uint32_t y = 0; y < height; ++y) {
        std::memcpy(&argb[static_cast<size_t>(y) * width], &rows[static_cast<size_t>(height - 1 - y) * width],
                    width * sizeof(uint32_t));
    }
    return true;
}

bool GlGfxDevice::ReadWindowImage(std::vector<uint32_t>& argb, uint32_t& width, uint32_t& height) {
    if (m_ownWindow || !m_window) return false;
    int w = 0, h = 0;
    // Repeats the copy that DoPresent makes but without a swap, so the image read is the back
    // buffer as scaled to the window.
    BlitToWindow(w, h);
    if (w <= 0 || h <= 0) return false;
    width = static_cast<uint32_t>(w);
    height = static_cast<uint32_t>(h);
    std::vector<uint32_t> rows(static_cast<size_t>(width) * height);
    m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    argb.resize(rows.size());
    for (uint32_t y = 0; y < height; ++y) {
        std::memcpy(&argb[static_cast<size_t>(y) * width], &rows[static_cast<size_t>(height - 1 - y) * width],
                    width * sizeof(uint32_t));
    }
    return glGetError() == GL_NO_ERROR;
}

void GlGfxDevice::DoResourceDestroyed(GfxResource* resource) {
    GfxNativeData& native = resource->Native();
    // A zero name means the resource has no OpenGL object, so there is nothing to delete.
    if (!native.name) return;
    if (resource->GetType() == RTYPE_TEXTURE || resource->GetType() == RTYPE_CUBETEXTURE) {
        glDeleteTextures(1, &native.name);
        // OpenGL drops a deleted texture from the current context's bindings and may hand out its
        // name again, so the stages are marked for binding afresh.
        m_stageTextureDirty = 0xFF;
        m_dirty |= DIRTY_STAGES;
    } else if (resource->GetType() == RTYPE_VERTEXBUFFER || resource->GetType() == RTYPE_INDEXBUFFER) {
        m_gl.DeleteBuffers(1, &native.name);
        // Deleting a bound buffer resets OpenGL's binding to zero, and the cached name must
        // follow. Otherwise a new buffer given the same name would pass for bound in UploadBuffer
        // and its data would go nowhere.
        if (m_boundArrayBuffer == native.name) m_boundArrayBuffer = 0;
        if (m_boundElementBuffer == native.name) m_boundElementBuffer = 0;
        // The remembered arrays may point into the deleted buffer, and a reused name could make
        // the old key match.
        m_arrays = ArrayKey{};
    }
    native.name = 0;
}

// Brings the OpenGL copy of a buffer up to date and leaves it bound to the target even when there
// is nothing to send; SetVertexArrays and IssueDraw rely on that binding. A target other than
// GL_ARRAY_BUFFER is tracked as the element buffer.
uint32_t GlGfxDevice::UploadBuffer(GfxBuffer& buffer, uint32_t target) {
    GfxNativeData& native = buffer.Native();
    if (!native.name) m_gl.GenBuffers(1, &native.name);
    uint32_t& bound = target == GL_ARRAY_BUFFER ? m_boundArrayBuffer : m_boundElementBuffer;
    if (bound != native.name) {
        m_gl.BindBuffer(target, native.name);
        bound = native.name;
    }
    // A size that differs from the allocated one needs new storage, which is filled with the whole
    // contents, so the dirty range is cleared too.
    if (native.allocatedSize != buffer.GetLength()) {
        m_gl.BufferData(target, buffer.GetLength(), buffer.Data(),
                        (buffer.GetUsage() & USAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        native.allocatedSize = buffer.GetLength();
        buffer.ClearDirty();
    } else if (buffer.IsDirty()) {
        // Sends the changed bytes alone: a range from 256 to 320 uploads 64 bytes, taken from the
        // same offset in the source data.
        m_gl.BufferSubData(target, buffer.DirtyBegin(), buffer.DirtyEnd() - buffer.DirtyBegin(),
                           buffer.Data() + buffer.DirtyBegin());
        buffer.ClearDirty();
    }
    return native.name;
}

// Nothing to do: SetVertexArrays builds its key from the request at each call and so notices a new
// stream by itself.
void GlGfxDevice::StreamsChanged() {}

void GlGfxDevice::SetVertexArrays(const GfxDrawRequest& request, const VertexLayout& layout, bool pretransformed) {
    const uint8_t* base = nullptr;
    uint32_t name = 0;
    if (request.vertexBuffer && !pretransformed) {
        name = UploadBuffer(*request.vertexBuffer, GL_ARRAY_BUFFER);
        // With a buffer bound, OpenGL reads the pointer arguments as byte offsets, so base is an
        // offset here and a real address in the other branch.
        base = static_cast<const uint8_t*>(GlBufferOffset(request.vertexBaseOffset));
    } else {
        // Addresses in memory work only with no array buffer bound. Pretransformed vertices come
        // this way too, because their positions lie in m_scratch.
        if (m_boundArrayBuffer != 0) {
            m_gl.BindBuffer(GL_ARRAY_BUFFER, 0);
            m_boundArrayBuffer = 0;
        }
        base = request.vertexBuffer ? request.vertexBuffer->Data() + request.vertexBaseOffset : request.userVertices;
    }
    // Which vertex coordinate set each enabled unit reads (4 bits a unit, 0xF for none).
    uint32_t texCoordMap = 0;
    for (int unit = 0; unit < kMaxTextureStages; ++unit) {
        uint32_t set = 0xF;
        if (unit < std::max(m_enabledUnits, m_shaderUnits)) {
            const uint32_t index = m_stageStates[unit][TSS_TEXCOORDINDEX];
            // The upper half of the state picks the source of the coordinates and the lower half
            // the set. A unit gets an array when the set is passed through unchanged and the
            // vertex format has it. Unit 0 on set 0 and unit 1 on set 1 give the lowest digits 10,
            // with F for each unit that reads none.
            if ((index & 0xFFFF0000u) == TCI_PASSTHRU && static_cast<int>(index & 0xFFFF) < layout.texCoordSets) {
                set = index & 0xFFFF;
            }
        }
        texCoordMap |= set << (unit * 4);
    }
    const ArrayKey key{pretransformed ? nullptr : (name ? nullptr : base), name, request.vertexBaseOffset,
                       request.stride, request.fvf, texCoordMap};
    // The pointers are kept when nothing in the key has changed, but just for vertices in a buffer
    // object. Vertices in memory are set again at each call.
    if (!pretransformed && !(m_dirty & DIRTY_VERTEXARRAYS) && key == m_arrays && name != 0) return;
    // Pretransformed draws store an empty key, so the next ordinary draw cannot mistake the
    // scratch pointers for its own.
    m_arrays = pretransformed ? ArrayKey{} : key;
    m_dirty &= ~DIRTY_VERTEXARRAYS;
    const GLsizei stride = static_cast<GLsizei>(request.stride);

    if (pretransformed) {
        // A scratch vertex is five floats, x, y, z, w and the fog coordinate, so the fog pointer
        // starts four floats in. The remaining attributes still come from the original vertices
        // with their own stride.
        glVertexPointer(4, GL_FLOAT, 5 * sizeof(float), m_scratch.data());
        glEnableClientState(GL_FOG_COORD_ARRAY);
        m_gl.FogCoordPointer(GL_FLOAT, 5 * sizeof(float), m_scratch.data() + 4);
    } else {
        glVertexPointer(3, GL_FLOAT, stride, base + layout.position);
        glDisableClientState(GL_FOG_COORD_ARRAY);
    }
    if (layout.normal >= 0 && !pretransformed) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, stride, base + layout.normal);
    } else {
        glDisableClientState(GL_NORMAL_ARRAY);
        // Drawing with an array leaves the current value of that attribute undefined, so it is set
        // again when the format has none: a zero normal here, opaque white for the colour below.
        glNormal3f(0.0f, 0.0f, 0.0f);
    }
    if (layout.diffuse >= 0) {
        glEnableClientState(GL_COLOR_ARRAY);
        // BGRA matches the byte order in which a packed Direct3D colour lies in memory, so no
        // conversion is needed.
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, base + layout.diffuse);
    } else {
        glDisableClientState(GL_COLOR_ARRAY);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    }
    if (layout.specular >= 0) {
        glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
        m_gl.SecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, base + layout.specular);
    } else {
        glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
    }
    for (int unit = 0; unit < m_units; ++unit) {
        // The enable flag and the pointer of a coordinate array belong to the selected client
        // unit, so the unit is chosen before either changes. Units without a set are switched off,
        // or they would go on reading an earlier draw's pointer.
        m_gl.ClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        const uint32_t set = (texCoordMap >> (unit * 4)) & 0xF;
        if (set != 0xF) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(layout.texCoordFloats[set], GL_FLOAT, stride, base + layout.texCoord[set]);
        } else {
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
    }
    m_gl.ClientActiveTexture(GL_TEXTURE0);
}

void GlGfxDevice::DrawPretransformed(const GfxDrawRequest& request, const VertexLayout& layout) {
    // Screen-space vertices become clip-space ones: pixel centres on whole coordinates (the
    // half-pixel step), y downwards, and w = 1 / rhw so that textures stay perspective-correct.
    // OpenGL fills pixels on a polygon's lower edge where Direct3D fills those on its upper
    // edge; a shift by a small part of a pixel makes centres on an edge fall as in Direct3D.
    const uint8_t* base =
        request.vertexBuffer ? request.vertexBuffer->Data() + request.vertexBaseOffset : request.userVertices;
    // Indices may refer to vertices from 0 up, so an indexed draw converts from the start. Results
    // are stored at the vertex's own number, which lets the same first vertex and indices serve
    // for the scratch array.
    const uint32_t first = request.indexed ? 0 : request.firstVertex;
    const uint32_t end = request.vertexEnd;
    // OpenGL gets the address of this memory and reads it at the draw, so it must not be resized
    // between here and IssueDraw.
    m_scratch.resize(static_cast<size_t>(end) * 5);
    const float left = static_cast<float>(m_viewport.x), top = static_cast<float>(m_viewport.y);
    const float scaleX = 2.0f / static_cast<float>(m_viewport.width);
    const float scaleY = 2.0f / static_cast<float>(m_viewport.height);
    const bool zeroToOne = m_gl.ClipControl != nullptr;
    const bool specularFog = m_renderStates[RS_FOGTABLEMODE] == FOG_NONE && layout.specular >= 0;
    for (uint32_t i = first; i < end; ++i) {
        const uint8_t* vertex = base + static_cast<size_t>(i) * request.stride;
        float p[4];
        std::memcpy(p, vertex + layout.position, sizeof p);
        // A zero, negative or non-finite rhw falls back to w = 1. The second test catches a
        // positive rhw so small that its reciprocal overflows: 1e-39 would give infinity.
        float w = (std::isfinite(p[3]) && p[3] > 0.0f) ? 1.0f / p[3] : 1.0f;
        if (!std::isfinite(w)) w = 1.0f;
        // With a viewport at 0 and 640 wide, x = 319.5 becomes 320 * 2 / 640 - 1 = 0, the middle.
        const float ndcX = (p[0] + 0.5f - left) * scaleX - 1.0f;
        const float ndcY = 1.0f - (p[1] + 0.5f - kEdgeShift - top) * scaleY;
        // Without clip control OpenGL expects depth from -1 to 1, so 0.25 becomes -0.5.
        const float ndcZ = zeroToOne ? p[2] : p[2] * 2.0f - 1.0f;
        float* out = &m_scratch[static_cast<size_t>(i) * 5];
        // OpenGL divides by w after clipping; multiplying here makes that division give back the
        // screen position.
        out[0] = ndcX * w;
        out[1] = ndcY * w;
        out[2] = ndcZ * w;
        out[3] = w;
        if (specularFog) {
            // Vertex fog of screen-space vertices is the specular alpha: 1 clear, 0 full fog.
            out[4] = 1.0f - vertex[layout.specular + 3] / 255.0f;
        } else {
            // In the other cases the fog coordinate is w, which stands for the distance.
            out[4] = w;
        }
    }
    SetVertexArrays(request, layout, true);
}

void GlGfxDevice::DoDraw(const GfxDrawRequest& request) {
    const VertexShaderRecord* vertexShader = BoundVertexShader();
    const ShaderCode* pixelShader = m_pixelShader ? PixelShaderCode(m_pixelShader) : nullptr;
    // One shader of either kind is enough to leave the fixed-function path. FinishShaderDraw runs
    // even when the preparation fails and nothing is drawn.
    const bool shaders = vertexShader || pixelShader;
    if (shaders) {
        if (PrepareShaderDraw(request, vertexShader, pixelShader)) IssueDraw(request);
        FinishShaderDraw();
        return;
    }
    VertexLayout layout;
    // A vertex format that cannot be described draws nothing and changes no state.
    if (!DescribeVertexFormat(request.fvf, layout)) return;
    const bool pretransformed = layout.pretransformed;
    ApplyState(layout, pretransformed);
    // The stage program is bound just for stages that read the specular colour. It is switched off
    // again after the draw, so the next one starts from the fixed-function stages.
    const bool stageProgram = StagesReadSpecular() && BindStageProgram();
    if (pretransformed) {
        DrawPretransformed(request, layout);
    } else {
        SetVertexArrays(request, layout, false);
    }
    IssueDraw(request);
    if (stageProgram) glDisable(GL_FRAGMENT_PROGRAM_ARB);
}

// Expects the state and the vertex arrays to be in place already; it binds the index source and
// issues the call.
void GlGfxDevice::IssueDraw(const GfxDrawRequest& request) {
    const GLenum mode = PrimitiveMode(request.type);
    if (!request.indexed) {
        glDrawArrays(mode, static_cast<GLint>(request.firstVertex), static_cast<GLsizei>(request.vertexCount));
        return;
    }
    const GLenum type = request.indexFormat == FMT_INDEX32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    // The start is counted in indices but OpenGL wants bytes: start 6 is 12 bytes with 16-bit
    // indices and 24 with 32-bit ones.
    const uintptr_t skip = static_cast<uintptr_t>(request.startIndex) * (request.indexFormat == FMT_INDEX32 ? 4 : 2);
    const GLsizei count = static_cast<GLsizei>(request.indexCount);
    if (request.indexBuffer) {
        UploadBuffer(*request.indexBuffer, GL_ELEMENT_ARRAY_BUFFER);
        glDrawElements(mode, count, type, GlBufferOffset(skip));
    } else {
        // With an element buffer still bound, the address of the caller's indices would be read as
        // an offset into it.
        if (m_boundElementBuffer != 0) {
            m_gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            m_boundElementBuffer = 0;
        }
        glDrawElements(mode, count, type, static_cast<const uint8_t*>(request.userIndices) + skip);
    }
}

}  // namespace plat
