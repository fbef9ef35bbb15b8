// The OpenGL device (see GlGfxObject.h). Not for game code.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/gfx/GfxDeviceCommon.h"
#include "platform/gfx/GfxFormatInfo.h"
#include "platform/gfx/GlApi.h"
#include "platform/gfx/GlGfxObject.h"

struct SDL_Window;

namespace plat {

class GlGfxDevice : public GfxDeviceCommon {
public:
    // Null (with the reason on stderr) when the context or back buffer cannot be made.
    static GlGfxDevice* Create(const GfxAdapter& adapter, const GlFeatures& features, WindowHandle window,
                               const PresentParameters& parameters);
    ~GlGfxDevice() override;

    // The benchmark's plain OpenGL loop (GfxBenchmark.h).
    bool ReadWindowImage(std::vector<uint32_t>& argb, uint32_t& width, uint32_t& height) override;
    bool DrawPlainLoop(GfxBuffer& vertices, GfxBuffer& indices, uint32_t triangles, int draws, uint32_t referenceA,
                       uint32_t referenceB);

protected:
    GfxResult DoReset(const PresentParameters& parameters) override;
    GfxResult DoPresent() override;
    void DoClear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t colour, float z,
                 uint32_t stencil) override;
    void DoDraw(const GfxDrawRequest& request) override;
    void DoCopyRect(const GfxSurface& source, const Rect& rect, int32_t x, int32_t y) override;
    void DoResourceDestroyed(GfxResource* resource) override;
    bool DoReadBackBuffer(std::vector<uint32_t>& argb, uint32_t& width, uint32_t& height) override;
    void RenderStateChanged(uint32_t state) override;
    void TextureStageStateChanged(uint32_t stage, uint32_t type) override;
    void TransformChanged(uint32_t state) override;
    void ViewportChanged() override;
    void MaterialChanged() override;
    void LightChanged(uint32_t index) override;
    void TextureChanged(uint32_t stage) override;
    void PaletteChanged(uint32_t palette) override;
    void StreamsChanged() override;
    // Shaders as assembly programs (GlGfxShaders.cpp).
    bool DoCreateVertexShader(uint32_t handle, const VertexShaderRecord& record, std::string& error) override;
    void DoDeleteVertexShader(uint32_t handle) override;
    bool DoCreatePixelShader(uint32_t handle, const ShaderCode& code, std::string& error) override;
    void DoDeletePixelShader(uint32_t handle) override;
    void VertexConstantsChanged(uint32_t first, uint32_t count) override;
    void PixelConstantsChanged(uint32_t first, uint32_t count) override;

private:
    enum Dirty : uint32_t {
        DIRTY_RASTER = 1u << 0,
        DIRTY_DEPTH = 1u << 1,
        DIRTY_ALPHATEST = 1u << 2,
        DIRTY_BLEND = 1u << 3,
        DIRTY_STENCIL = 1u << 4,
        DIRTY_FOG = 1u << 5,
        DIRTY_LIGHTMODEL = 1u << 6,
        DIRTY_MATERIAL = 1u << 7,
        DIRTY_LIGHTS = 1u << 8,
        DIRTY_MODELVIEW = 1u << 9,
        DIRTY_PROJECTION = 1u << 10,
        DIRTY_VIEWPORT = 1u << 11,
        DIRTY_STAGES = 1u << 12,
        DIRTY_TEXCOORDS = 1u << 13,
        DIRTY_TEXTURES = 1u << 14,
        DIRTY_VERTEXARRAYS = 1u << 15,
        DIRTY_ALL = 0xFFFFu,
    };
    // Which way the transform and lighting state is set up in OpenGL right now.
    enum class Pipeline { None, Transformed, Pretransformed };

    GlGfxDevice(const GfxAdapter& adapter, const GlFeatures& features, const PresentParameters& parameters);
    bool Initialise(WindowHandle window, std::string& error);
    bool CreateBackBuffer(std::string& error);
    // Copies the back buffer into the window's drawing buffer, scaled to the window's size.
    void BlitToWindow(int& width, int& height);
    void DestroyBackBuffer();

    void ApplyState(const VertexLayout& layout, bool pretransformed);
    void ApplyRaster();
    void ApplyDepth();
    void ApplyAlphaTest();
    void ApplyBlend();
    void ApplyStencil();
    void ApplyFog(const VertexLayout& layout, bool pretransformed);
    void ApplyLighting(const VertexLayout& layout, bool pretransformed);
    void ApplyLights();
    void ApplyMaterial();
    void ApplyTransforms(bool pretransformed);
    void ApplyViewport();
    void ApplyStages();
    void ApplyTexCoords(const VertexLayout& layout, bool pretransformed);
    void ApplyCombiner(uint32_t unit, uint32_t stage);
    // Stages that read the specular colour run as a fragment program (GlStageProgram.h):
    // whether the active stages need it, and binding it (false when it cannot be had).
    bool StagesReadSpecular() const;
    bool BindStageProgram();
    void BindStageTexture(uint32_t unit, uint32_t stage);
    void UploadTexture(GfxTexture& texture);
    // Filters and addressing of a stage for the texture bound on its unit.
    void ApplySampler(GfxTexture* texture, uint32_t unit, uint32_t stage);
    uint32_t UploadBuffer(GfxBuffer& buffer, uint32_t target);
    void SetVertexArrays(const GfxDrawRequest& request, const VertexLayout& layout, bool pretransformed);
    void DrawPretransformed(const GfxDrawRequest& request, const VertexLayout& layout);
    void IssueDraw(const GfxDrawRequest& request);
    int ActiveStageCount() const;
    // Shader draws: the state and arrays before the draw, and the return to the fixed
    // pipeline after it.
    bool PrepareShaderDraw(const GfxDrawRequest& request, const VertexShaderRecord* vertexShader,
                           const ShaderCode* pixelShader);
    void FinishShaderDraw();
    void SetShaderArrays(const GfxDrawRequest& request, const VertexDeclaration& declaration);
    bool BindVertexProgram(uint32_t handle, const VertexShaderRecord& record, bool pixelShader);
    bool BindFragmentProgram(uint32_t handle, const ShaderCode& code);
    uint32_t LoadProgram(uint32_t target, const std::string& text, std::string& error);
    void UploadConstants();

    GlFeatures m_features;
    GlApi m_gl;
    SDL_Window* m_window = nullptr;
    bool m_ownWindow = false;
    void* m_context = nullptr;
    uint32_t m_framebuffer = 0, m_colourBuffer = 0, m_depthBuffer = 0;
    uint32_t m_whiteTexture = 0;
    uint32_t m_dirty = DIRTY_ALL;
    Pipeline m_pipeline = Pipeline::None;
    int m_units = 1;
    uint32_t m_layoutKey = 0xFFFFFFFFu;  // the vertex-format facts the state was set for
    int m_enabledUnits = 0;       // texture units switched on for the last draw
    // Per stage: operations, texture binding (with its sampler) to send again; the factor.
    uint32_t m_stageOpsDirty = 0xFF, m_stageTextureDirty = 0xFF;
    bool m_factorDirty = true;
    uint32_t m_unitTarget[kMaxTextureStages] = {};  // GL target enabled on each unit (0: none)
    // One sampler object a unit, as Direct3D keeps filters and addressing by stage (none when
    // the driver lacks them: the settings then go on the texture object), and the settings
    // last put on each.
    uint32_t m_samplers[kMaxTextureStages] = {};
    uint32_t m_samplerKeys[kMaxTextureStages] = {};
    // The vertex arrays last specified, so that a run of draws from one buffer specifies once.
    struct ArrayKey {
        const void* source = nullptr;
        uint32_t buffer = 0, base = 0, stride = 0, fvf = 0, texCoordMap = 0;
        bool operator==(const ArrayKey&) const = default;
    } m_arrays;
    uint32_t m_boundArrayBuffer = 0, m_boundElementBuffer = 0;
    std::vector<float> m_scratch;
    std::vector<uint8_t> m_expand;

    // Shader programs: each shader's loaded variants (key, program name).
    struct ProgramVariant {
        uint32_t key;
        uint32_t name;
    };
    std::map<uint32_t, std::vector<ProgramVariant>> m_vertexPrograms, m_fragmentPrograms;
    // The fixed stages' programs by their text (0: the driver refused it).
    std::map<std::string, uint32_t> m_stagePrograms;
    // Constant registers changed since they were last sent (first and one past the last).
    // All of them are sent before the first shader draw.
    uint32_t m_vertexConstantsFrom = 0, m_vertexConstantsTo = 0xFFFFFFFFu;
    uint32_t m_pixelConstantsFrom = 0, m_pixelConstantsTo = 0xFFFFFFFFu;
    float m_clipFix[4] = {};
    bool m_clipFixSent = false;
    uint32_t m_enabledAttributes = 0;  // generic vertex arrays switched on for a shader draw
    int m_shaderUnits = 0;             // texture units a pixel shader reads on a fixed-vertex draw
    bool m_vertexProgramOn = false, m_fragmentProgramOn = false;
};

}  // namespace plat
