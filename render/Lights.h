// The lights of a render context: the level's lights read from the environment file, the
// built-in lights (sun, night-vision spot, rotating alarm light, ambient light) and short-lived
// dynamic lights. A light is a fixed slot; its device index is the slot plus the set's base.
// Besides the device state the set decides which lights touch each object (at most eight),
// ranks them for per-pixel lighting, fades and pulses their colours, switches them by time of
// day, lets them follow instances, projects textures from them and draws their beams.
#pragma once

#include <cstdint>

#include "Core/BSphere.h"
#include "Core/Matrix.h"
#include "Core/TextScan.h"
#include "Core/Vector.h"
#include "platform/gfx/GfxTypes.h"
#include "render/Colour.h"

class CColourFader;
class CColourPulse;
class CEnvInstance;
class CTextureManager;
class CTexturePage;

enum LightFlag : uint32_t {
    LIGHT_PROGRAM = 0x1,
    LIGHT_IN_USE = 0x2,
    LIGHT_ON = 0x4,
    LIGHT_ENABLED = 0x8,
    LIGHT_GLOW = 0x10,
    LIGHT_HAS_FADER = 0x40,
    LIGHT_FADING = 0x80,
    LIGHT_HAS_PULSE = 0x100,
    LIGHT_PULSING = 0x200,
    LIGHT_TIMED = 0x400,
    LIGHT_ATTACHED = 0x800,
    LIGHT_DYNAMIC = 0x1000,
    LIGHT_NEGATIVE_AMBIENT = 0x2000,
    LIGHT_NEGATIVE_DIFFUSE = 0x4000,
    LIGHT_NO_ESTIMATE = 0x8000,
    LIGHT_GLOW_VISIBLE0 = 0x10000,
    LIGHT_CONE = 0x100000,
    LIGHT_PROJECTS = 0x200000,
    LIGHT_AWAITS_RANGE_TEST = 0x400000,
    LIGHT_KEEP = 0x800000,
    LIGHT_STARTS_OFF = 0x1000000,
    LIGHT_UNRANKED = 0x2000000,
};

struct LightRecord {
    uint32_t nameHash = 0;
    uint32_t flags = 0;
    float glowLevel[4] = {};
    float glowSize = 100.0f;
    uint32_t objectFrame = 0;
    FVEC3 localPosition;
    FVEC3 localAngles;
    plat::Light light;
    // The colours on the device (the fader moves the diffuse), as last set without a fade, and
    // as given before the clamp.
    CColour deviceAmbient, deviceDiffuse;
    CColour currentAmbient, currentDiffuse;
    CColour givenAmbient, givenDiffuse;
    CColourPulse* pulse = nullptr;
    CColourFader* fader = nullptr;
    float onTime = 0.0f, offTime = 0.0f;
    float cosInner = 1.0f, cosOuter = 1.0f, cosRange = 0.0f, phi = 0.0f;
    int glowSprite = -1;
    uint8_t slot = 0;
    LightRecord* next = nullptr;
    CEnvInstance* instance = nullptr;
    CTexturePage* projectedTexture = nullptr;
    const _MATRIX* matrix = nullptr;
    float beamScale = 1.0f;
    struct GlowTest {
        FVEC3 point;
        int visible = 0;
    } glowTest[4];
};

class CLights {
public:
    static constexpr int kObjectLights = 8;
    static constexpr int kRankedLights = 5;
    static constexpr int kDynamicLists = 5;
    static constexpr uint8_t kNone = 255;

    explicit CLights(int capacity, int baseIndex = 0);
    ~CLights();
    CLights(const CLights&) = delete;
    CLights& operator=(const CLights&) = delete;

    void Reset();
    // A {value, name} table of the effect sprites; "IMAGE_GLOW" becomes the default glow.
    void SetGlowSprites(const KeywordEntry* table);
    int GetDefaultGlowSprite() const { return m_defaultGlowSprite; }
    void SetTextureManager(CTextureManager* textures) { m_textures = textures; }
    void CreateStandardLights();

    int AddLight(uint32_t type, const char* name, int slot);
    int AddDirectionalLight(const FVEC3& position, const FVEC3& angles, const CColour& diffuse, const CColour& ambient,
                            const char* name, int slot);
    int AddSpotLight(const FVEC3& position, const FVEC3& angles, const CColour& diffuse, const CColour& ambient,
                     float innerDegrees, float outerDegrees, float range, const char* name, int slot);
    int AddPointLight(const FVEC3& position, const CColour& diffuse, const CColour& ambient, float range,
                      const char* name, int slot);
    int AddDynamicLight(int list, uint32_t type);
    void CleanDynamicLists();

    // The environment file's light section, up to "ENDL"; returns 1 when the section ended
    // properly, 0 when the text ran out first (lights read so far stay).
    int Read(const char** cursor, int version);
    void AttachToInstance(int slot, CEnvInstance* instance);

    void SetColours(int slot, const CColour& ambient, const CColour& diffuse, float fadeSeconds);
    void SetDiffuse(int slot, const CColour& colour, float fadeSeconds);
    void SetAmbient(int slot, const CColour& colour);
    void SetPosition(int slot, const FVEC3& local);
    void SetDirection(int slot, const FVEC3& localAngles);
    void SetDevicePosition(int slot, const FVEC3& world);
    void SetRange(int slot, float range);
    void SetRangeAttenuation(int slot, float range, float linear, float quadratic);
    void SetSpotAngles(int slot, float innerDegrees, float outerDegrees);
    void SetProjectedTexture(int slot, CTexturePage* page);
    void SetCone(int slot, int on) {
        if (!Valid(slot)) return;
        if (on) {
            m_records[slot].flags |= LIGHT_CONE;
        } else {
            m_records[slot].flags &= ~LIGHT_CONE;
        }
    }
    void SetScale(int slot, float beamScale);
    void SetGlow(int slot, int on, float size);
    int EnableGlow(int slot, int on);
    void SwitchOn(int slot) { SetSwitchedOn(slot, 1); }
    void SetSwitchedOn(int slot, int on);
    int IsSwitchedOn(int slot) const;
    void AllocateEffects(int slot);
    void ReleaseEffects(int slot);
    void StartPulse(int slot, float interval, float activeLength, float pauseLength, const CColour* first,
                    const CColour* second);
    void StopPulse(int slot);
    // The device's answer to the light handed to it again (GFXERR_INVALIDCALL without one).
    int32_t RestoreColours(int slot);
    void NightVisionColours();
    void RestoreAllColours();
    void ResendAll();
    int32_t SendLight(int slot);

    LightRecord* GetLight(int slot);
    const LightRecord* GetLight(int slot) const;
    int FindLight(uint32_t nameHash) const;
    FVEC3 GetPosition(int slot) const { return Valid(slot) ? m_records[slot].localPosition : FVEC3{}; }
    FVEC3 GetAngles(int slot) const;
    FVEC3 GetDirectionAngles(int slot) const;
    CColour GetAmbient(int slot) const;
    CColour GetDiffuse(int slot) const { return Valid(slot) ? m_records[slot].deviceDiffuse : CColour(); }

    int EnableLight(int slot, int on);
    void EnableObjectLight(int slot);
    void DisableObjectLights();
    void SelectObjectLights(const BSPHERE& sphere);
    float RankObjectLights(const BSPHERE& sphere, uint8_t ids[kRankedLights], float intensities[kRankedLights],
                           int* firstSlot);
    // The light that reaches a sphere, ranked as an object's lights are, without touching the
    // device or the object list: the given lights that are switched on (the sun when none is
    // given) and with dynamics the dynamic lights that reach the sphere; the scene's ambient share
    // when none of them is on.
    float MeasureLightAt(const BSPHERE& sphere, const uint8_t* given, int givenCount, bool dynamics,
                         uint8_t ids[kRankedLights], float intensities[kRankedLights], int* firstSlot) const;
    int Influences(int slot, const BSPHERE& sphere) const;
    void BeginProjectedPasses();
    int NextProjectedPass();
    void ReenableObjectLights();
    void SetProjectedLightsAllowed(int allowed) { m_projectedAllowed = allowed; }
    int GetProjectedLightsAllowed() const { return m_projectedAllowed; }
    // The device-wide switch for texture projection (on unless the settings turn it off).
    void SetProjectionSwitch(int on) { m_projectionSwitch = on; }

    void Update(const FVEC3& cameraPosition, const FVEC3& cameraAngles);
    void UpdateNightVision(const FVEC3& cameraPosition, const FVEC3& cameraAngles);
    void DrawConesAndFlares();
    void DrawLightCone(int slot, float yaw, float pitch, float outerDegrees, float range, uint32_t colour,
                       float beamScale);
    int GlowTestStillValid(int slot, int viewport, const FVEC3& eye, int* visible) const;
    void StoreGlowTestPoint(int slot, int viewport, const FVEC3& eye, int visible);

    int GetCapacity() const { return m_capacity; }
    int GetUsedCount() const { return m_usedCount; }
    int GetBaseIndex() const { return m_baseIndex; }
    int GetHighestSlot() const { return m_highestSlot; }
    uint8_t GetSunSlot() const { return m_sunSlot; }
    uint8_t GetNightVisionSlot() const { return m_nightVisionSlot; }
    uint8_t GetFlashingSlot() const { return m_flashingSlot; }
    uint8_t GetNonDirectionalSlot() const { return m_nonDirectionalSlot; }
    uint8_t GetFirstSlot() const { return m_firstSlot; }
    int GetObjectLightCount() const { return m_objectCount; }
    const uint8_t* GetObjectLights() const { return m_objectLights; }
    int GetDirectionalShaderCount() const { return m_directionalCount; }
    const uint8_t* GetDirectionalShaderList() const { return m_directionalList; }
    int GetPointShaderCount() const { return m_pointCount; }
    const uint8_t* GetPointShaderList() const { return m_pointList; }
    const CColour& GetSunColour() const { return m_sunColour; }
    const CColour& GetSceneAmbient() const { return m_sceneAmbient; }
    uint32_t GetSceneAmbientARGB() const { return m_sceneAmbientARGB; }
    LightRecord* GetDynamicList(int list) const { return (list >= 0 && list < kDynamicLists) ? m_dynamic[list] : nullptr; }

    // The render-frame counter: advanced once per viewport pass by the environment's late pass.
    static uint32_t GetRenderFrame();
    static void AdvanceRenderFrame();

private:
    bool Valid(int slot) const { return slot >= 0 && slot < m_capacity; }
    bool InUse(int slot) const { return Valid(slot) && (m_records[slot].flags & LIGHT_IN_USE); }
    CColour Clamp(const CColour& colour) const;
    void ComputeSpotCosines(LightRecord& record);
    void StoreColours(LightRecord& record, const CColour& ambient, const CColour& diffuse);
    void Place(LightRecord& record, const FVEC3& position);
    void Aim(LightRecord& record, const FVEC3& angles);
    void SetRange(LightRecord& record, float range);
    void SetSpotRadians(LightRecord& record, float inner, float outer);
    void ShaderListUpdate(const LightRecord& record, int on);
    void DeviceEnable(LightRecord& record, int on);
    void AddProjectors();
    void ClearRecord(LightRecord& record, int slot);

    int m_version = -1;
    int m_capacity = 0;
    LightRecord* m_records = nullptr;
    int m_objectCount = 0;
    uint8_t m_objectLights[kObjectLights] = {};
    int m_usedCount = 0;
    int m_baseIndex = 0;
    uint8_t m_directionalList[3] = {kNone, kNone, kNone};
    uint8_t m_pointList[4] = {kNone, kNone, kNone, kNone};
    int m_directionalCount = 0;
    int m_pointCount = 0;
    int m_highestSlot = 0;
    float m_valueMin = -1.0f, m_valueMax = 1.0f;
    uint8_t m_sunSlot = kNone, m_nightVisionSlot = kNone;
    LightRecord* m_dynamic[kDynamicLists] = {};
    const KeywordEntry* m_glowSprites = nullptr;
    int m_defaultGlowSprite = -1;
    uint8_t m_firstSlot = kNone, m_flashingSlot = kNone, m_nonDirectionalSlot = kNone;
    CColour m_sunColour{1.0f, 1.0f, 1.0f, 1.0f};
    CColour m_sceneAmbient{1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t m_sceneAmbientARGB = 0xFFFFFFFF;
    int m_projectedCursor = 0;
    int m_projectedAllowed = 1;
    int m_projectionSwitch = 1;
    CTextureManager* m_textures = nullptr;
    float m_lastUpdate = -1.0f;
};

// 0..1: how strongly the light reaches the sphere (0 for a light left out of estimates).
float LightIntensityAt(const BSPHERE& sphere, const LightRecord* light);
