// The graphics device: one window's drawing, with the render and texture-stage states, the
// transforms, lights and material of the fixed-function pipeline, texture palettes, vertex and
// index buffers bound as streams, shader handles and the draw calls. Shaped after the Direct3D 8
// device the game was written for, with the same numbers for states and values (GfxTypes.h).
//
// Two backends exist: OpenGL through an SDL2 window, and a null device that draws nothing but
// records every call in a trace (NullGfx.h). A device can be lost (the null device simulates
// it): TestCooperativeLevel then reports GFXERR_DEVICELOST until the device can be restored,
// then GFXERR_DEVICENOTRESET until Reset succeeds; draws made meanwhile do nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/GfxResources.h"
#include "platform/gfx/GfxTypes.h"

namespace plat {

class GfxDevice {
public:
    // Destroys the device (there is only one holder).
    virtual uint32_t Release() = 0;

    virtual GfxResult TestCooperativeLevel() = 0;
    virtual GfxResult GetDeviceCaps(GfxCaps& caps) = 0;
    virtual GfxResult GetDisplayMode(DisplayMode& mode) = 0;
    // Rebuilds the back buffer and depth surface with the parameters. Managed resources stay;
    // every state keeps its value.
    virtual GfxResult Reset(PresentParameters& parameters) = 0;
    // Shows the back buffer. Rectangles and an override window are not supported (pass null).
    virtual GfxResult Present(const Rect* source, const Rect* destination, WindowHandle overrideWindow) = 0;
    // Each returns a new reference the caller releases.
    virtual GfxResult GetBackBuffer(uint32_t index, GfxSurface** surface) = 0;
    virtual GfxResult GetDepthStencilSurface(GfxSurface** surface) = 0;
    // Only the device's own back buffer and depth surface can be targets.
    virtual GfxResult SetRenderTarget(GfxSurface* colour, GfxSurface* depth) = 0;
    // The current render target (always the back buffer): a new reference the caller releases.
    virtual GfxResult GetRenderTarget(GfxSurface** surface) = 0;
    // An off-screen surface in memory, of a 16- or 32-bit colour format, that can be locked and
    // copied into the render target with CopyRects.
    virtual GfxResult CreateImageSurface(uint32_t width, uint32_t height, uint32_t format, GfxSurface** surface) = 0;
    // Copies rectangles of an image surface into the render target, each to its point (to its
    // own place when points is null); count 0 copies the whole surface to (0, 0) or points[0].
    // The formats may differ. Rectangles must lie in the source; what falls outside the target
    // is cut off.
    virtual GfxResult CopyRects(GfxSurface* source, const Rect* rects, uint32_t count, GfxSurface* destination,
                                const Point* points) = 0;
    virtual GfxResult BeginScene() = 0;
    virtual GfxResult EndScene() = 0;
    // Clears the rectangles (or, with none, the whole current viewport) whatever the write masks.
    virtual GfxResult Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t colour, float z,
                            uint32_t stencil) = 0;

    virtual GfxResult SetTransform(uint32_t state, const Matrix& matrix) = 0;
    virtual GfxResult GetTransform(uint32_t state, Matrix& matrix) = 0;
    virtual GfxResult SetViewport(const Viewport& viewport) = 0;
    virtual GfxResult GetViewport(Viewport& viewport) = 0;
    virtual GfxResult SetMaterial(const Material& material) = 0;
    virtual GfxResult GetMaterial(Material& material) = 0;
    virtual GfxResult SetLight(uint32_t index, const Light& light) = 0;
    virtual GfxResult GetLight(uint32_t index, Light& light) = 0;
    virtual GfxResult LightEnable(uint32_t index, bool enable) = 0;
    virtual GfxResult GetLightEnable(uint32_t index, bool& enabled) = 0;
    virtual GfxResult SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual GfxResult GetRenderState(uint32_t state, uint32_t& value) = 0;
    virtual GfxResult SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
    virtual GfxResult GetTextureStageState(uint32_t stage, uint32_t type, uint32_t& value) = 0;
    // The device holds a reference to a bound texture until another is bound.
    virtual GfxResult SetTexture(uint32_t stage, GfxTexture* texture) = 0;
    // A new reference (or null) the caller releases.
    virtual GfxResult GetTexture(uint32_t stage, GfxTexture** texture) = 0;
    // 256 entries; the flags byte is the entry's alpha. Palettes are numbered 0 to 65535.
    virtual GfxResult SetPaletteEntries(uint32_t palette, const PaletteEntry* entries) = 0;
    virtual GfxResult GetPaletteEntries(uint32_t palette, PaletteEntry* entries) = 0;
    virtual GfxResult SetCurrentTexturePalette(uint32_t palette) = 0;
    virtual GfxResult GetCurrentTexturePalette(uint32_t& palette) = 0;

    // Levels 0 makes the full chain. Sizes up to 16384 a side.
    virtual GfxResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                    uint32_t format, uint32_t pool, GfxTexture** texture) = 0;
    virtual GfxResult CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format,
                                        uint32_t pool, GfxTexture** texture) = 0;
    virtual GfxResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                         GfxBuffer** buffer) = 0;
    // format FMT_INDEX16 or FMT_INDEX32.
    virtual GfxResult CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                                        GfxBuffer** buffer) = 0;
    virtual GfxResult SetStreamSource(uint32_t stream, GfxBuffer* buffer, uint32_t stride) = 0;
    virtual GfxResult SetIndices(GfxBuffer* buffer, uint32_t baseVertexIndex) = 0;

    // A flexible vertex format (bit 0 clear) or a handle from CreateVertexShader (bit 0 set).
    virtual GfxResult SetVertexShader(uint32_t handle) = 0;
    virtual GfxResult GetVertexShader(uint32_t& handle) = 0;
    // Declaration and function are token streams (words); only devices that report vertex
    // shaders in their capabilities create them.
    virtual GfxResult CreateVertexShader(const uint32_t* declaration, uint32_t declarationWords,
                                         const uint32_t* function, uint32_t functionWords, uint32_t& handle,
                                         uint32_t usage) = 0;
    virtual GfxResult DeleteVertexShader(uint32_t handle) = 0;
    virtual GfxResult SetVertexShaderConstant(uint32_t reg, const void* data, uint32_t count) = 0;
    virtual GfxResult CreatePixelShader(const uint32_t* function, uint32_t functionWords, uint32_t& handle) = 0;
    // 0 returns to the fixed-function stages.
    virtual GfxResult SetPixelShader(uint32_t handle) = 0;
    virtual GfxResult GetPixelShader(uint32_t& handle) = 0;
    virtual GfxResult DeletePixelShader(uint32_t handle) = 0;
    virtual GfxResult SetPixelShaderConstant(uint32_t reg, const void* data, uint32_t count) = 0;

    // Draws from stream 0 (and the index buffer); ranges are checked against the buffers.
    virtual GfxResult DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) = 0;
    virtual GfxResult DrawIndexedPrimitive(uint32_t type, uint32_t minIndex, uint32_t vertexCount,
                                           uint32_t startIndex, uint32_t primitiveCount) = 0;
    // Draws from the caller's memory; the stream-0 and index bindings are cleared afterwards.
    virtual GfxResult DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices,
                                      uint32_t stride) = 0;
    virtual GfxResult DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t vertexCount,
                                             uint32_t primitiveCount, const void* indices, uint32_t indexFormat,
                                             const void* vertices, uint32_t stride) = 0;

    virtual uint32_t GetAvailableTextureMem() = 0;

    // Not in the original interface: the back buffer as ARGB words, top row first, for
    // screenshots and tests. False when the backend keeps no pixels (the null device).
    virtual bool ReadBackBuffer(std::vector<uint32_t>& argb, uint32_t& width, uint32_t& height) = 0;
    // The back buffer as Present puts it into the window (scaled to the window's size), read
    // from the window, as ARGB words, top row first. False without a window to read (the null
    // device, or a device that made a hidden window of its own).
    virtual bool ReadWindowImage(std::vector<uint32_t>& argb, uint32_t& width, uint32_t& height) = 0;

protected:
    ~GfxDevice() = default;
};

}  // namespace plat
