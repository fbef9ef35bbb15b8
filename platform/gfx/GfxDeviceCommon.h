// What the two backends' devices share: argument checks, the full device state (so that every
// Get call answers and a reset keeps states), resource creation, the optional call trace and
// the checks of every draw against the buffers it reads. A backend overrides the hooks below to
// act on changes, draws, clears and presents. Not for game code.
#pragma once

#include <array>
#include <cstdarg>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/GfxObjectCommon.h"
#include "platform/gfx/ShaderCode.h"
#include "platform/gfx/VertexDeclaration.h"

namespace plat {

// Receives one finished trace line at a time (without the line end).
class GfxTraceSink {
public:
    virtual void TraceLine(const char* line) = 0;

protected:
    ~GfxTraceSink() = default;
};

// One checked draw, handed to the backend.
struct GfxDrawRequest {
    uint32_t type = PT_TRIANGLELIST;
    uint32_t primitiveCount = 0;
    uint32_t fvf = 0;
    uint32_t stride = 0;
    // Vertices: from the caller's memory or a buffer; vertex i of the draw is at base + i * stride
    // where base is the start of vertex 0 (the base vertex index is folded in).
    const uint8_t* userVertices = nullptr;
    GfxBuffer* vertexBuffer = nullptr;
    uint32_t vertexBaseOffset = 0;
    uint32_t firstVertex = 0;   // non-indexed draws: the first vertex read
    uint32_t vertexCount = 0;   // non-indexed: vertices read; indexed: the used range size
    uint32_t minIndex = 0;      // indexed: the lowest index used
    // Indices (indexed draws only).
    bool indexed = false;
    const void* userIndices = nullptr;
    GfxBuffer* indexBuffer = nullptr;
    uint32_t indexFormat = FMT_INDEX16;
    uint32_t startIndex = 0;
    uint32_t indexCount = 0;
    // Set by the checks: one past the highest vertex the draw reads, counted from vertex 0.
    uint32_t vertexEnd = 0;
    // The bound vertex shader's declaration when the draw goes through a vertex shader (fvf 0);
    // its streams other than 0 have been checked against the buffers bound to them.
    const VertexDeclaration* declaration = nullptr;
};

// A vertex shader as the device keeps it: its declaration and its decoded program.
struct VertexShaderRecord {
    VertexDeclaration declaration;
    ShaderCode code;
};

class GfxDeviceCommon : public GfxDevice, public GfxResourceOwner {
public:
    uint32_t Release() override;
    GfxResult TestCooperativeLevel() override;
    GfxResult GetDeviceCaps(GfxCaps& caps) override;
    GfxResult GetDisplayMode(DisplayMode& mode) override;
    GfxResult Reset(PresentParameters& parameters) override;
    GfxResult Present(const Rect* source, const Rect* destination, WindowHandle overrideWindow) override;
    GfxResult GetBackBuffer(uint32_t index, GfxSurface** surface) override;
    GfxResult GetDepthStencilSurface(GfxSurface** surface) override;
    GfxResult SetRenderTarget(GfxSurface* colour, GfxSurface* depth) override;
    GfxResult GetRenderTarget(GfxSurface** surface) override;
    GfxResult CreateImageSurface(uint32_t width, uint32_t height, uint32_t format, GfxSurface** surface) override;
    GfxResult CopyRects(GfxSurface* source, const Rect* rects, uint32_t count, GfxSurface* destination,
                        const Point* points) override;
    GfxResult BeginScene() override;
    GfxResult EndScene() override;
    GfxResult Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t colour, float z,
                    uint32_t stencil) override;
    GfxResult SetTransform(uint32_t state, const Matrix& matrix) override;
    GfxResult GetTransform(uint32_t state, Matrix& matrix) override;
    GfxResult SetViewport(const Viewport& viewport) override;
    GfxResult GetViewport(Viewport& viewport) override;
    GfxResult SetMaterial(const Material& material) override;
    GfxResult GetMaterial(Material& material) override;
    GfxResult SetLight(uint32_t index, const Light& light) override;
    GfxResult GetLight(uint32_t index, Light& light) override;
    GfxResult LightEnable(uint32_t index, bool enable) override;
    GfxResult GetLightEnable(uint32_t index, bool& enabled) override;
    GfxResult SetRenderState(uint32_t state, uint32_t value) override;
    GfxResult GetRenderState(uint32_t state, uint32_t& value) override;
    GfxResult SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
    GfxResult GetTextureStageState(uint32_t stage, uint32_t type, uint32_t& value) override;
    GfxResult SetTexture(uint32_t stage, GfxTexture* texture) override;
    GfxResult GetTexture(uint32_t stage, GfxTexture** texture) override;
    GfxResult SetPaletteEntries(uint32_t palette, const PaletteEntry* entries) override;
    GfxResult GetPaletteEntries(uint32_t palette, PaletteEntry* entries) override;
    GfxResult SetCurrentTexturePalette(uint32_t palette) override;
    GfxResult GetCurrentTexturePalette(uint32_t& palette) override;
    GfxResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                            uint32_t pool, GfxTexture** texture) override;
    GfxResult CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool,
                                GfxTexture** texture) override;
    GfxResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                 GfxBuffer** buffer) override;
    GfxResult CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                                GfxBuffer** buffer) override;
    GfxResult SetStreamSource(uint32_t stream, GfxBuffer* buffer, uint32_t stride) override;
    GfxResult SetIndices(GfxBuffer* buffer, uint32_t baseVertexIndex) override;
    GfxResult SetVertexShader(uint32_t handle) override;
    GfxResult GetVertexShader(uint32_t& handle) override;
    GfxResult CreateVertexShader(const uint32_t* declaration, uint32_t declarationWords, const uint32_t* function,
                                 uint32_t functionWords, uint32_t& handle, uint32_t usage) override;
    GfxResult DeleteVertexShader(uint32_t handle) override;
    GfxResult SetVertexShaderConstant(uint32_t reg, const void* data, uint32_t count) override;
    GfxResult CreatePixelShader(const uint32_t* function, uint32_t functionWords, uint32_t& handle) override;
    GfxResult SetPixelShader(uint32_t handle) override;
    GfxResult GetPixelShader(uint32_t& handle) override;
    GfxResult DeletePixelShader(uint32_t handle) override;
    GfxResult SetPixelShaderConstant(uint32_t reg, const void* data, uint32_t count) override;
    GfxResult DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) override;
    GfxResult DrawIndexedPrimitive(uint32_t type, uint32_t minIndex, uint32_t vertexCount, uint32_t startIndex,
                                   uint32_t primitiveCount) override;
    GfxResult DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices,
                              uint32_t stride) override;
    GfxResult DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t vertexCount,
                                     uint32_t primitiveCount, const void* indices, uint32_t indexFormat,
                                     const void* vertices, uint32_t stride) override;
    uint32_t GetAvailableTextureMem() override;
    bool ReadBackBuffer(std::vector<uint32_t>& argb, uint32_t& width, uint32_t& height) override;
    bool ReadWindowImage(std::vector<uint32_t>&, uint32_t&, uint32_t&) override { return false; }

    void ResourceDestroyed(GfxResource* resource) override;

    // Every call is written to the sink from now on (null stops the trace).
    void SetTraceSink(GfxTraceSink* sink) { m_trace = sink; }
    // Draws that passed their checks and reached the backend since creation.
    uint64_t DrawCount() const { return m_drawCount; }

protected:
    GfxDeviceCommon(const GfxAdapter& adapter, const PresentParameters& parameters);
    virtual ~GfxDeviceCommon();

    // ---- Backend hooks (called after the state has been stored) ----
    virtual GfxResult DoCooperativeLevel() { return GFX_OK; }
    virtual GfxResult DoReset(const PresentParameters&) { return GFX_OK; }
    virtual GfxResult DoPresent() { return GFX_OK; }
    virtual void DoClear(uint32_t, const Rect*, uint32_t, uint32_t, float, uint32_t) {}
    virtual void DoDraw(const GfxDrawRequest&) {}
    // One checked copy of an image surface's rectangle (inside the source) to (x, y) of the back
    // buffer, already cut to it.
    virtual void DoCopyRect(const GfxSurface&, const Rect&, int32_t, int32_t) {}
    virtual void DoResourceDestroyed(GfxResource*) {}
    virtual bool DoReadBackBuffer(std::vector<uint32_t>&, uint32_t&, uint32_t&) { return false; }
    // Change notices: only when the stored value changed.
    virtual void RenderStateChanged(uint32_t) {}
    virtual void TextureStageStateChanged(uint32_t, uint32_t) {}
    virtual void TransformChanged(uint32_t) {}
    virtual void ViewportChanged() {}
    virtual void MaterialChanged() {}
    virtual void LightChanged(uint32_t) {}
    virtual void TextureChanged(uint32_t) {}
    virtual void PaletteChanged(uint32_t) {}
    virtual void StreamsChanged() {}
    // Shaders: a backend may refuse a checked program it cannot run (false with the reason).
    virtual bool DoCreateVertexShader(uint32_t, const VertexShaderRecord&, std::string&) { return true; }
    virtual void DoDeleteVertexShader(uint32_t) {}
    virtual bool DoCreatePixelShader(uint32_t, const ShaderCode&, std::string&) { return true; }
    virtual void DoDeletePixelShader(uint32_t) {}
    virtual void VertexConstantsChanged(uint32_t, uint32_t) {}
    virtual void PixelConstantsChanged(uint32_t, uint32_t) {}

    void Trace(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool Tracing() const { return m_trace != nullptr; }
    // The bound vertex shader (null while a vertex format is bound) and a pixel shader's program.
    const VertexShaderRecord* BoundVertexShader() const;
    const ShaderCode* PixelShaderCode(uint32_t handle) const;
    // Detaches every live resource (the backend's copies are already gone).
    void DetachAllResources();

    // ---- The state, read by the backends ----
    struct StoredLight {
        Light light;
        bool defined = false;
        bool enabled = false;
    };
    struct Palette {
        std::array<PaletteEntry, 256> entries{};
        uint32_t stamp = 0;
    };
    struct Stream {
        GfxBuffer* buffer = nullptr;
        uint32_t stride = 0;
    };

    const GfxAdapter m_adapter;
    PresentParameters m_parameters;
    uint32_t m_renderStates[kRenderStateCount] = {};
    uint32_t m_stageStates[kMaxTextureStages][kTextureStageStateCount] = {};
    Matrix m_world, m_view, m_projection;
    Matrix m_textureMatrix[kMaxTextureStages];
    Viewport m_viewport;
    Material m_material;
    std::vector<StoredLight> m_lights;
    GfxTexture* m_textures[kMaxTextureStages] = {};
    std::vector<Palette> m_palettes;
    uint32_t m_currentPalette = 0xFFFF;
    Stream m_streams[16];
    GfxBuffer* m_indices = nullptr;
    uint32_t m_baseVertexIndex = 0;
    uint32_t m_vertexShader = 0;
    uint32_t m_pixelShader = 0;
    std::vector<float> m_vertexConstants;
    std::vector<float> m_pixelConstants;
    GfxSurface* m_backBuffer = nullptr;
    GfxSurface* m_depthSurface = nullptr;
    bool m_inScene = false;

private:
    void SetDefaultStates();
    void CreateSurfaces();
    void ReleaseSurfaces();
    bool IsUsable();
    GfxResult CheckedDraw(GfxDrawRequest& request);
    bool MaxIndex(GfxDrawRequest& request, uint32_t& maxIndex, uint32_t& minIndex);
    const char* Name(const GfxResource* resource, char* buffer, size_t size) const;

    GfxTraceSink* m_trace = nullptr;
    std::vector<GfxResource*> m_live;
    bool CheckShaderStreams(const GfxDrawRequest& request, const VertexDeclaration& declaration) const;

    std::map<uint32_t, VertexShaderRecord> m_vertexShaders;
    std::map<uint32_t, ShaderCode> m_pixelShaders;
    uint32_t m_nextShader = 1;
    uint64_t m_drawCount = 0;
};

}  // namespace plat
