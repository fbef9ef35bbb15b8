// The program's one graphics device: the enumeration of adapters, device types and display
// modes with the engine's capability flags and card quirks, the call into the shell before the
// device exists, creation, viewports, scenes, the recovery of a lost device and shut-down; and
// the render-state cache with its named setters, the numbered shader modes, fog, matrices, the
// 2-D screen transform for screen-space vertices, projected-light stages, the animated water
// matrices and the draw calls. Everything that draws goes through it.
#pragma once

#include <cstdint>
#include <string>

#include "Core/Matrix.h"
#include "Core/MatrixStack.h"
#include "Core/Vector.h"
#include "platform/gfx/GfxObject.h"
#include "platform/window/Window.h"
#include "render/RenderDeviceTypes.h"
#include "render/StateCache.h"
#include "render/DeviceEnumeration.h"

class CClock;
class CLights;
class CTexturePage;
class CVertexShader;
class CPixelShader;
class CRenderDevice;

// Called once by Create after the enumeration and before the device exists; 0 cancels.
using RenderDeviceCallback = int (*)(CRenderDevice* device, void* instance, plat::WindowHandle window, int value);

class CRenderDevice : public CDeviceEnumeration {
public:
    // Shader modes with names in the world's render-effects file.
    enum ShaderMode : int {
        SHADERMODE_NONE = 0,
        SHADERMODE_DETAILBLEND = 18,
        SHADERMODE_DETAILMODULATE = 19,
        SHADERMODE_DETAILMODULATE2X = 20,
        SHADERMODE_DETAILADD = 21,
        SHADERMODE_DETAILSUBTRACT = 22,
        SHADERMODE_WATERBLEND = 27,
        SHADERMODE_DOT3 = 28,
    };
    // The flexible vertex formats the device itself names.
    static constexpr uint32_t kMeshFvf = plat::FVF_XYZ | plat::FVF_NORMAL | plat::FVF_DIFFUSE | plat::FVF_TEX1;
    static constexpr uint32_t kScreenFvf = plat::FVF_XYZRHW | plat::FVF_DIFFUSE | plat::FVF_TEX1;
    // Pending bindings.
    enum : uint32_t { PENDING_STREAM0 = 0x1, PENDING_INDICES = 0x2, PENDING_STREAM1 = 0x4 };
    // 2-D screen transform flags.
    enum : uint32_t { SCREEN_SCALE = 0x01, SCREEN_ALPHA = 0x20, SCREEN_COLOUR_WORK = 0x3C };

    CRenderDevice();
    ~CRenderDevice() override;
    CRenderDevice(const CRenderDevice&) = delete;
    CRenderDevice& operator=(const CRenderDevice&) = delete;

    // ---- Creation, reset and shut-down ----
    // 1 on success. The graphics object comes from the platform (OpenGL, or the null device in
    // headless runs); CreateWith takes one the caller made, and owns it from then on.
    int Create(void* instance, plat::WindowHandle window, RenderDeviceCallback callback, int callbackValue);
    int CreateWith(plat::GfxObject* object, void* instance, plat::WindowHandle window,
                   RenderDeviceCallback callback, int callbackValue);
    // 0 while the device is lost, 1 when it can draw (restoring it first when it can be).
    int Reset();
    void Shutdown();
    int IsReady() const { return ready; }

    // ---- Scenes and viewports ----
    void BeginScene();
    void EndScene();
    void Present();
    // The current render target (the back buffer) as a new reference the caller releases; null
    // without a device.
    plat::GfxSurface* GetRenderTarget();
    // Whether a scene is open (BeginScene without its EndScene yet).
    int IsInScene() const { return sceneDepth > 0; }
    void Clear(int clearTarget);
    void SetViewport(const plat::Viewport& viewport);
    void AddViewport(const plat::Viewport& viewport);
    // List entry i; the full-screen viewport for an index outside the list.
    const plat::Viewport& GetViewport(int index) const;
    int GetViewportCount() const { return viewportCount; }
    const plat::Viewport& GetCurrentViewport() const { return *currentViewport; }
    const plat::Viewport& GetFullScreenViewport() const { return fullScreenViewport; }
    void SetFullScreenViewport() { SetViewport(fullScreenViewport); }
    void SplitViewports(const ViewportSplit* table);
    int IsPointInViewport(float x, float y) const;
    const FVEC3& GetScreenCentre() const { return screenCentre; }

    // ---- Pass-through ----
    void SetMaterial(const plat::Material& material);
    // The device's answer (GFX_OK, or GFXERR_INVALIDCALL without a device).
    plat::GfxResult SetLight(uint32_t index, const plat::Light& light);
    void LightEnable(uint32_t index, int on);
    void SetRenderTargets();
    // The current object light selection read by the dot3 set-up (arrays of five).
    void SetCurrentObjectLights(const uint8_t* ids, const float* weights);
    const uint8_t* GetCurrentObjectLightIds() const { return objectLightIds; }
    const float* GetCurrentObjectLightWeights() const { return objectLightWeights; }
    int HasVertexShaders(int major, int minor, int constants) const;
    int HasPixelShaders(int major, int minor) const;
    void ReleaseBindings();

    // ---- Accessors ----
    uint32_t GetActiveCaps() const { return activeCaps; }
    uint32_t GetEffectMask() const { return effectMask; }
    void SetEffectMask(uint32_t bits);
    int GetWidth() const { return modeWidth; }
    int GetHeight() const { return modeHeight; }
    int GetColourBits() const { return modeColourBits; }
    int GetDepthBits() const { return modeDepthBits; }
    int GetStencilBits() const { return modeStencilBits; }
    int GetDesktopBits() const { return desktopBits; }
    int UseDeviceBuffers() const { return useDeviceBuffers; }
    int GetStripCacheSize() const { return stripCacheSize; }
    int IsWindowed() const { return windowed; }
    int GetReducedDrawDistance() const { return reducedDrawDistance; }
    int GetReducedShrubs() const { return reducedShrubs; }
    // The mode record's glow mode: non-zero doubles glow sizes, 1 draws single-colour glows.
    int GetGlowMode() const { return glowMode; }
    void SetGlowMode(int mode) { glowMode = mode; }
    void SetReducedDrawDistance(int value) { reducedDrawDistance = static_cast<uint8_t>(value != 0); }
    CLights* GetLights() const { return lights; }
    void SetLights(CLights* lightSet) { lights = lightSet; }
    const plat::GfxCaps& GetCaps() const { return caps; }
    const plat::Material& GetDefaultMaterial() const { return defaultMaterial; }
    plat::GfxDevice* GetGfxDevice() const { return device; }
    plat::GfxObject* GetGfxObject() const { return gfx; }
    AdapterInfo* GetAdapter(int index) { return index >= 0 && index < adapterCount ? &adapters[index] : nullptr; }
    int GetAdapterInfoCount() const { return adapterCount; }
    int GetCurrentAdapterIndex() const { return currentAdapter; }
    const plat::PresentParameters& GetPresentParameters() const { return presentParameters; }

    // ---- Render-state cache ----
    void ResetStateCache() { stateCache.Reset(); }
    uint32_t SetState(uint32_t state, uint32_t value);
    uint32_t GetState(uint32_t state) const { return stateCache.Get(state); }
    uint32_t SetFillMode(int solid);
    uint32_t SetCullMode(uint32_t mode);
    uint32_t SetShadeMode(uint32_t mode);
    uint32_t SetLighting(int on);
    uint32_t GetLighting() const { return stateCache.Get(plat::RS_LIGHTING); }
    uint32_t SetSpecularEnable(int on);
    uint32_t SetZEnable(int on);
    uint32_t SetZWriteEnable(int on);
    void SetZBias(uint32_t bias);
    void SetFogEnable(int on);
    uint32_t SetStencilEnable(int on);
    uint32_t SetClipping(int on);
    uint32_t SetAmbient(uint32_t colour);
    void SetTextureFactor(uint32_t colour);
    int SetAlphaBlend(int on);
    void SetAlphaTest(int on, uint32_t reference);
    int GetAlphaTest() const { return alphaTestOn; }

    // ---- Texture stages ----
    void SetAddressU(int mode);
    void SetAddressV(int mode);
    void SetStageAddressU(uint32_t stage, int mode);
    void SetStageAddressV(uint32_t stage, int mode);
    int SetMipFiltering(int on);
    int SetBilinearFiltering(int on);
    void SetTexture(uint32_t stage, plat::GfxTexture* texture);
    void ClearTexture(uint32_t stage);
    void SetTexturePalette(uint32_t palette);
    // Binds a texture page on a stage, its palette first when it has one.
    void SelectPage(uint32_t stage, const CTexturePage* page);

    // ---- Clear colour, fog, matrices ----
    uint32_t SetClearColour(uint32_t colour);
    uint32_t GetClearColour() const { return clearColour; }
    void SetFog(uint32_t colour, float start, float end, float density);
    void SetFogStart(float start);
    void SetFogEnd(float end);
    void GetFog(uint32_t& colour, float& start, float& end, float& density) const;
    float GetFogRatio() const { return fogRatio; }
    float GetFogScale() const { return fogScale; }
    void SetWorldMatrix(const _MATRIX& matrix);
    void SetViewMatrix(const _MATRIX& matrix);
    void SetProjectionMatrix(const _MATRIX& matrix);
    const _MATRIX& GetWorldMatrix() const { return *world; }
    const _MATRIX& GetViewMatrix() const { return *view; }
    const _MATRIX& GetProjectionMatrix() const { return *projection; }
    const _MATRIX& GetWorldViewProjection();
    void SetVertexShader(uint32_t handle);
    uint32_t GetVertexShader() const { return currentVertexShader; }

    // ---- 2-D screen transform ----
    void SetScreenTransformEnabled(int on) { screenTransformEnabled = on != 0; }
    void SetScreenScale(float scale);
    void SetScreenAlpha(float alpha);
    bool IsScreenTransformEnabled() const { return screenTransformEnabled; }
    float GetScreenScale() const { return screenScale; }
    float GetScreenAlpha() const { return screenAlpha; }
    void ApplyScreenTransform(void* vertices, uint32_t count);
    uint32_t GetScreenFlags() const { return screenFlags; }

    // ---- Bindings and shader modes ----
    void SetStream0(plat::GfxBuffer* buffer, uint32_t stride);
    void SetStream1(plat::GfxBuffer* buffer, uint32_t stride);
    void SetIndexBuffer(plat::GfxBuffer* buffer);
    int SetShaderMode(int mode);
    int GetShaderMode() const { return currentShaderMode; }
    int GetModeStages() const { return modeStages; }
    int GetStagesInUse() const { return stagesInUse; }
    void SetInitialStates();
    int AddProjectedLightStage(const CTexturePage* page, const FVEC3& eye, const FVEC3& target, float fieldOfView,
                               float farDistance, int enable);
    void BeginProjectedLightPass(const CTexturePage* page, const FVEC3& eye, const FVEC3& target, float fieldOfView,
                                 float farDistance, int blend);
    void SetGameClock(const CClock* clock) { gameClock = clock; }
    void UpdateWaterMatrices();
    const _MATRIX& GetWaterMatrix(int layer) const { return waterMatrix[layer & 1]; }
    void SetGlossMapPage(CTexturePage* page) { glossMapPage = page; }
    CTexturePage* GetGlossMapPage() const { return glossMapPage; }
    // The dot3 shaders bound by the dot3 set-up until the next draw or shader mode.
    void SetDot3Shaders(CVertexShader* vertexShader, CPixelShader* pixelShader);
    // The per-pixel lighting set-up of the shader code, run by PrepareDraw in mode 28.
    using Dot3Setup = void (*)(CRenderDevice& device);
    void SetDot3Setup(Dot3Setup setup) { dot3Setup = setup; }
    // The light set re-sends its lights after a reset through this (the light code installs it).
    using LightResender = void (*)(CLights* lights);
    void SetLightResender(LightResender resender) { lightResender = resender; }

    // ---- Draws ----
    // While withheld, draws reach no target and meshes file nothing for later: the world pass
    // leaves out an instance it must not show in this viewport while everything else it does for
    // that instance (poses, lights, stamps) goes on as for a drawn one.
    void WithholdDraws(int on) { drawsWithheld = on != 0 ? 1 : 0; }
    int DrawsWithheld() const { return drawsWithheld; }
    int PrepareDraw();
    void DrawLinesUP(uint32_t count, void* vertices, uint32_t stride);
    void DrawLineStripUP(uint32_t count, void* vertices, uint32_t stride);
    void DrawTrianglesUP(uint32_t count, void* vertices, uint32_t stride);
    void DrawStripUP(uint32_t count, void* vertices, uint32_t stride);
    void DrawFanUP(uint32_t count, void* vertices, uint32_t stride);
    void DrawIndexedStripUP(uint32_t count, uint32_t vertexCount, const void* vertices, const uint16_t* indices,
                            uint32_t stride);
    void DrawIndexedTrianglesUP(uint32_t count, uint32_t vertexCount, const void* vertices,
                                const uint16_t* indices, uint32_t stride);
    void DrawIndexedTriangles(uint32_t count, uint32_t vertexCount);
    void DrawIndexedStrip(uint32_t count, uint32_t vertexCount);

    // ---- Format helpers ----
    static int ColourBitsOfFormat(uint32_t format);
    static int DepthBitsOfFormat(uint32_t format);
    static int StencilBitsOfFormat(uint32_t format);
    // The capability flags of a capability record and the card table applied to them.
    static uint32_t CapabilityFlagsOf(const plat::GfxCaps& caps);
    static uint32_t ApplyCardTable(uint32_t flags, const plat::AdapterIdentifier& identifier);

    // ---- The enumeration as the set-up dialogs see it ----
    int GetAdapterCount() const override;
    int GetDeviceCount(int adapter) const override;
    int GetDeviceType(int adapter, int device) const override;
    std::string GetDeviceName(int adapter, int device) const override;
    uint32_t GetCapabilityFlags(int adapter, int device) const override;
    int GetModeCount(int adapter, int device) const override;
    DisplayModeView GetMode(int adapter, int device, int mode) const override;
    int GetCurrentAdapter() const override;
    void SetCurrentAdapter(int adapter) override;
    int GetCurrentDevice(int adapter) const override;
    int GetCurrentMode(int adapter, int device) const override;
    void SetCurrentMode(int adapter, int device, int mode) override;
    int GetFullScreen(int adapter) const override;
    void SetFullScreen(int adapter, int fullScreen) override;
    void MaskCapabilityFlags(int adapter, int device, uint32_t mask) override;
    void ClearStencilBits(int adapter, int device, int mode) override;
    void SetReducedShrubs(bool reduced) override;
    void SetExtendedDrawDistance(bool extended) override;

private:
    int Initialise(plat::GfxObject* object, void* instance, plat::WindowHandle window);
    int EnumerateAdapters();
    void EnumerateModes(uint32_t adapterIndex, AdapterInfo& adapter, DisplayModeInfo* workModes, int& workCount,
                        uint32_t* formats, int& formatCount);
    void EnumerateDevices(uint32_t adapterIndex, AdapterInfo& adapter, const DisplayModeInfo* workModes,
                          int workCount, const uint32_t* formats, int formatCount);
    int FindDepthStencilFormat(uint32_t adapterIndex, uint32_t deviceType, uint32_t format, uint32_t& depthFormat);
    int ConfirmDevice(const plat::GfxCaps& deviceCaps, uint32_t behaviour, uint32_t format);
    void ChooseDefaultDevice();
    int CreateDevice();
    void InitialiseViewports();
    void PublishGlobals();
    void FetchSurfaces();
    void ReleaseSurfaces();
    void ReleaseDot3Shaders();
    void ApplyModeStates(int mode);
    void SetStageOps(uint32_t stage, uint32_t colourOp, uint32_t colourArg1, uint32_t colourArg2, uint32_t alphaOp,
                     uint32_t alphaArg1, uint32_t alphaArg2);
    void Tss(uint32_t stage, uint32_t type, uint32_t value);
    void SetProjectionStage(uint32_t stage, const CTexturePage* page, const FVEC3& eye, const FVEC3& target,
                            float fieldOfView, float farDistance);
    void SendMatrix(uint32_t state, const _MATRIX& matrix);
    void RebuildScreenMatrix();
    bool ThreeStageDetail() const;

    // Handles given to Create.
    void* instance = nullptr;
    plat::WindowHandle window = nullptr;
    plat::WindowHandle focusWindow = nullptr;
    int64_t windowStyle = 0;
    plat::Rect windowRect, clientRect;

    // Viewports.
    plat::Viewport viewports[kMaxViewports];
    int viewportCount = 0;
    plat::Viewport fullScreenViewport;
    // A copy of the viewport set last, so that callers may pass records that do not live on.
    plat::Viewport currentViewportRecord;
    const plat::Viewport* currentViewport = &currentViewportRecord;
    FVEC3 screenCentre;

    plat::PresentParameters presentParameters;
    int adapterCount = 0;
    AdapterInfo* adapters = nullptr;  // kMaxAdapters records
    int currentAdapter = 0;
    plat::GfxObject* gfx = nullptr;
    plat::GfxDevice* device = nullptr;
    plat::GfxCaps caps;
    int32_t vertexShaderMajor = -1, vertexShaderMinor = 0, vertexShaderConstants = 0;
    int32_t pixelShaderMajor = -1, pixelShaderMinor = 0;
    int windowed = 1;
    int modeWidth = 0, modeHeight = 0, modeColourBits = 0, modeDepthBits = 0, modeStencilBits = 0;
    int desktopBits = 0;
    plat::SurfaceDesc backBufferDesc;
    plat::GfxSurface* backBuffer = nullptr;
    plat::GfxSurface* depthSurface = nullptr;
    uint32_t activeCaps = 0;
    uint32_t effectMask = 0;
    int minDepthBits = 16, minStencilBits = 0, preferStencil = 1;
    int useDeviceBuffers = 1;
    int stripCacheSize = 16;
    int textureListEnabled = 0;
    uint8_t reducedDrawDistance = 0, reducedShrubs = 0;
    int glowMode = 0;
    CLights* lights = nullptr;
    plat::Material defaultMaterial;
    plat::GfxTexture* defaultTexture = nullptr;
    int sceneDepth = 0;
    int ready = 0;
    const uint8_t* objectLightIds = nullptr;
    const float* objectLightWeights = nullptr;

    // State cache and kept requests.
    CStateCache stateCache;
    plat::GfxTexture* stageTextures[8] = {};
    int requestedFog = 0, requestedBlend = 0;
    uint32_t requestedZBias = 0;
    int mipFiltering = 0, bilinearFiltering = 0, alphaTestOn = 0;
    uint32_t clearColour = 0xFF000000;
    uint32_t fogColour = 0;
    float fogStart = 0, fogEnd = 0, fogDensity = 0, fogRatio = 0, fogScale = 1;
    int currentShaderMode = SHADERMODE_NONE;
    int modeStages = 0, stagesInUse = 0;
    int terminatorApplied = 0;
    int drawsWithheld = 0;
    uint32_t pending = 0;
    plat::GfxBuffer* stream0 = nullptr;
    uint32_t stream0Stride = 0;
    plat::GfxBuffer* stream1 = nullptr;
    uint32_t stream1Stride = 0;
    plat::GfxBuffer* indexBuffer = nullptr;
    CVertexShader* dot3VertexShader = nullptr;
    CPixelShader* dot3PixelShader = nullptr;
    CTexturePage* glossMapPage = nullptr;
    Dot3Setup dot3Setup = nullptr;
    LightResender lightResender = nullptr;

    // Matrices: six scratch matrices held for the device's life.
    CTempMatrix world, view, projection, screenTransform, worldView, worldViewProjection;
    bool worldViewValid = false, worldViewProjectionValid = false;

    // 2-D screen transform.
    bool screenTransformEnabled = false;
    uint32_t screenFlags = 0;
    float screenScale = 1.0f;
    float screenRed = 1.0f, screenGreen = 1.0f, screenBlue = 1.0f, screenAlpha = 1.0f;

    uint32_t currentVertexShader = 0;

    // Water animation.
    const CClock* gameClock = nullptr;
    _MATRIX waterMatrix[2];
};

// Published by the device's creation for the rest of the renderer; null before and after.
extern plat::GfxObject* g_pGfxObject;
extern plat::GfxDevice* g_pGfxDevice;
extern const plat::GfxCaps* g_pDeviceCaps;
extern CRenderDevice* g_pRenderDevice;

// The render device when it exists and can draw, otherwise null.
inline CRenderDevice* ReadyRenderDevice() {
    return (g_pRenderDevice && g_pRenderDevice->IsReady()) ? g_pRenderDevice : nullptr;
}
// Draw calls from memory and indexed draw calls since the start.
extern uint32_t g_userDrawCount;
extern uint32_t g_indexedDrawCount;
// The effect switches the mesh renderer reads.
extern int g_detailTexturesOn;
extern int g_reflectionsOn;
extern int g_dot3BumpOn;
extern int g_skinDot3BumpOn;
