// The level's atmosphere as the ".env" sky section sets it: the start time of day, the fog
// distances, two cloud layers, the 28 key colours (seven groups at 00:00, 06:00, 12:00 and
// 18:00), the dimming cycle's ranges and the sun glare. The environment owns one. Drawing the
// domes, the lights update and the dimming timers build on these records.
#pragma once

#include <cstdint>
#include <vector>

#include "Core/Vector.h"
#include "render/Colour.h"
#include "render/SpriteRender.h"

class CRenderCamera;
class CRenderDevice;
class CSpriteRender;
class CTexturePage;
class CTextureManager;
class CVertexShader;

constexpr uint32_t SKYLAYER_OFF = 0x1;
// The dome follows the viewer across but stays at height 0 (a viewer who climbs rises into it).
constexpr uint32_t SKYLAYER_KEEPHEIGHT = 0x2;
constexpr float kSkyFarLimit = 12500.0f;
constexpr int kSkyColourGroups = 7;
constexpr int kSkyColourKeys = 4;
// The sun's and the moon's sprites of the effect sprite sheet (the demo sheet's "SUN", "MOON").
constexpr int kSunSprite = 87;
constexpr int kMoonSprite = 88;

// One cloud layer's record in the set-up.
struct SkyLayerSetup {
    CTexturePage* texture = nullptr;  // null: none
    float repeat = 0.0f;
    int32_t parameter = 0;
    FVEC3 scrollVelocity;
    float curvature = 0.0f;
    float height = 0.0f;
    uint32_t flags = 0;
};

// The atmosphere set-up record: what the file (or a level script) gives at once.
struct SkySetup {
    SkyLayerSetup layers[2];
    float fogNear = 0.0f;
    float fogFar = 0.0f;
    float secondNear = 0.0f;
    float secondFar = 0.0f;
    float startTime = 0.0f;
    CColour colours[kSkyColourGroups][kSkyColourKeys];
    int32_t dimmingEnabled = 0;
    float gapFrom = 0.0f, gapTo = 0.0f;
    float changeFrom = 0.0f, changeTo = 0.0f;
    float strengthFrom = 0.0f, strengthTo = 0.0f;
    float glareFactor = 0.0f;
    float glareAngle = 0.0f;  // degrees
};

// A cloud layer as the sky keeps it.
struct CSkyLayer {
    float radius = 0.0f;
    float repeat = 0.0f;
    int32_t parameter = 0;
    FVEC3 scrollVelocity;
    FVEC3 scrollOffset;
    float curvature = 0.0f;
    float height = 0.0f;
    CTexturePage* texture = nullptr;
    uint32_t flags = SKYLAYER_OFF;
    // The dome as built: its size (the side of the square), grid vertices and strip indices.
    float domeSize = 0.0f;
    int gridSize = 0;
    std::vector<SpriteVertex3D> vertices;
    std::vector<uint16_t> indices;

    // An n x n grid over a square of side 8 x the radius around the viewer, raised into a dome by
    // the curvature and height, with the texture repeated across it.
    void BuildDome(int n);
    // One triangle strip over the grid, row by row, two extra indices between rows.
    void BuildIndices(int n);
    // Moves the texture by the scroll velocity, wrapped by the repeat; the vertices' coordinates
    // follow unless the shader adds the offset (moveVertices 0).
    void Scroll(float seconds, int moveVertices = 1);
    // Draws the dome around the viewer (nothing without a texture) in the fog colour given. With
    // a sky shader the dome is drawn by it, coloured from the horizon colour to the top one.
    void Render(CRenderDevice& device, const CRenderCamera& camera, const FVEC3& viewer, uint32_t fogColour,
                float seconds, const CVertexShader* shader = nullptr, const CColour* horizonAndTop = nullptr);
};

class CSky {
public:
    explicit CSky(CTextureManager* textures);
    ~CSky();
    CSky(const CSky&) = delete;
    CSky& operator=(const CSky&) = delete;

    // Reads the sky section at the cursor and applies it. Returns 1.
    int Read(const char** cursor, const char* end, int32_t version);
    // Makes the record the current atmosphere.
    void Apply(const SkySetup& setup);
    // Stores both, and gives the device fog the range and the world camera the far distance.
    void SetFogDistances(float nearDistance, float farDistance);
    // Moves the distance to the target over the seconds (at once when seconds <= 0).
    void FadeFogNear(float target, float seconds);
    void FadeFogFar(float target, float seconds);
    // Makes them the distances RestoreFogDistances goes back to, and applies them.
    void SetDefaultFogDistances(float nearDistance, float farDistance) {
        m_defaultNear = nearDistance;
        m_defaultFar = farDistance;
        SetFogDistances(nearDistance, farDistance);
    }
    // Back to the distances the level's file set.
    void RestoreFogDistances() { SetFogDistances(m_defaultNear, m_defaultFar); }
    void SetTimeRate(float rate) { m_timeRate = rate; }
    void SetTimeOfDay(float hours) { m_timeOfDay = hours; }
    // The clock stops once the time of day passes the hour given.
    void StopTimeAt(float hours) {
        m_stopFlag = 1;
        m_stopTime = hours;
    }
    // The per-frame step with the game clock's frame time; StepTimeOfDay with the seconds given.
    void UpdateTimeOfDay();
    void StepTimeOfDay(float seconds);
    // A colour group's colour at the time of day: the two surrounding keys blended.
    CColour KeyColour(int group, float hours) const;
    // Size and colour of the sun sprite for the sun light's vertical direction component.
    static float SunSpriteSize(float directionY);
    static uint32_t SunSpriteColour(float directionY);
    // The dome grid's side (8 on the vertex-shader path, else 32) and its strip's index count.
    static int DomeGridSize(int vertexShaderPath) { return vertexShaderPath ? 8 : 32; }
    static int DomeIndexCount(int gridSize) { return (gridSize * 2 - 2) * (gridSize + 1) - 2; }
    // Per frame and viewport: steers the sun by the time of day, colours its ambient and diffuse,
    // the fog (by the camera's yaw against the sun's) and the clear colour, and lowers the ambient
    // when the camera looks into the sun. viewAngles are the viewport camera's (degrees).
    void UpdateLights(const FVEC3& viewAngles);
    // Draws the cloud layers and the sun sprite around the viewer, before the world.
    void Render(const FVEC3& viewer, int argument);
    // The sun (day) and moon (night) sprites of a sprite sheet (negative: none).
    void SetSunSprite(CSpriteRender* sheet, int daySprite, int nightSprite);
    void DrawSunSprite(const FVEC3& viewer);
    // Recolours both domes from the dome colour groups at the time (when it changed); memory path
    // only.
    void UpdateDomeColours();
    // The sky shader when the sky draws on the vertex-shader path (device effect bit 0x20 and a
    // usable "vsSky"), else none; chosen by Apply.
    const CVertexShader* SkyShader() const;
    int IsShaderPath() const { return m_shaderPath; }
    // The three dome colours the lights update hands the shader path (horizon, middle, top).
    const CColour& GetDomeColour(int i) const { return m_domeColours[i < 0 ? 0 : (i > 2 ? 2 : i)]; }
    // Layer 2, layer 1, sun: which are drawn, in order (-1 ends; 2 stands for the sun).
    void DrawOrder(int (&order)[3]) const;
    // The dimming cycle's darkening now (0 when idle or at night).
    float DimmingValue(uint32_t now) const;
    // The dimming cycle on the timer pool's timers (flags 0x26, the sky's timer key): Start waits
    // a gap (state 1); the timers then alternate dimming (2) and brightening (3), each drawing its
    // change time (and dimming its strength) and scheduling the other after a new gap. Stop
    // releases the timers and returns to idle. Nothing runs without a timer pool.
    void StartDimming();
    void StopDimming();
    void EnterDimmingState(int32_t state);
    int32_t GetDimmingState() const { return m_dimmingState; }
    uint32_t GetDimmingTimerKey() const { return m_timerKey; }
    uint32_t GetChangeStart() const { return m_changeStart; }
    float GetChangeTime() const { return m_changeTime; }
    float GetDimmingStrength() const { return m_strength; }
    // The lens-flare colour of the last lights update.
    const CColour& GetFlareColour() const { return m_flareColour; }
    // The fog colour a level script's fog record set (ARGB).
    void SetFogColour(uint32_t colour) { m_fogColour = colour; }
    uint32_t GetFogColour() const { return m_fogColour; }
    int IsNight() const { return m_timeOfDay < 6.0f || m_timeOfDay > 18.0f ? 1 : 0; }

    // The built-in key colours (files before version 33, and groups 1 to 3 of versions 33, 34).
    static void BuiltInColours(CColour (&colours)[kSkyColourGroups][kSkyColourKeys]);

    float GetTimeOfDay() const { return m_timeOfDay; }
    float GetTimeRate() const { return m_timeRate; }
    float GetFogNear() const { return m_fogNear; }
    float GetFogFar() const { return m_fogFar; }
    float GetDefaultFogNear() const { return m_defaultNear; }
    float GetDefaultFogFar() const { return m_defaultFar; }
    float GetSecondNear() const { return m_secondNear; }
    float GetSecondFar() const { return m_secondFar; }
    const CColour& GetColour(int group, int key) const { return m_colours[group][key]; }
    const CSkyLayer& GetLayer(int index) const { return m_layers[index != 0 ? 1 : 0]; }
    int32_t IsDimmingEnabled() const { return m_dimmingEnabled; }
    void GetDimmingRanges(float (&ranges)[6]) const {
        ranges[0] = m_gapFrom;
        ranges[1] = m_gapTo;
        ranges[2] = m_changeFrom;
        ranges[3] = m_changeTo;
        ranges[4] = m_strengthFrom;
        ranges[5] = m_strengthTo;
    }
    float GetGlareFactor() const { return m_glareFactor; }
    float GetGlareCosine() const { return m_glareCosine; }

private:
    // The device fog of the group-3 colour given, over the current distances.
    void ApplyDeviceFog(const CColour& colour);

    CTextureManager* m_textures = nullptr;
    float m_fadeNearTarget = 0.0f, m_fadeFarTarget = 0.0f;
    float m_fadeNearRate = 0.0f, m_fadeFarRate = 0.0f;
    float m_fadeNearLeft = -1.0f, m_fadeFarLeft = -1.0f;
    int32_t m_stopFlag = 0;
    float m_stopTime = 0.0f;
    float m_fogNear = 0.0f, m_fogFar = 0.0f;
    float m_defaultNear = 0.0f, m_defaultFar = 0.0f;
    float m_secondNear = 0.0f, m_secondFar = 0.0f;
    float m_timeOfDay = 12.0f;
    float m_timeRate = 0.0f;
    CSkyLayer m_layers[2];
    CColour m_colours[kSkyColourGroups][kSkyColourKeys];
    float m_changeFrom = 0.0f, m_changeTo = 0.0f;
    float m_gapFrom = 0.0f, m_gapTo = 0.0f;
    float m_strengthFrom = 0.0f, m_strengthTo = 0.0f;
    int32_t m_dimmingEnabled = 0;
    int32_t m_dimmingState = 0;
    float m_glareFactor = 0.6f;
    float m_glareCosine = 0.0f;
    uint32_t m_fogColour = 0xFF000000u;
    uint32_t m_changeStart = 0;
    float m_changeTime = 1.0f;
    float m_strength = 0.0f;
    CColour m_flareColour;
    CSpriteRender* m_sunSheet = nullptr;
    int m_daySprite = -1, m_nightSprite = -1;
    float m_domeTime = -1.0f;
    uint32_t m_timerKey = 0;
    int m_shaderPath = 0;
    CColour m_domeColours[3];
};

// The in-game frame's step of the level's time of day (nothing without a sky).
void UpdateSkyTimeOfDay();
