// Rain and snow around the current render camera: a pool of 600 drops topped up in proportion to
// the weather intensity, each falling along the weather direction to the ground, rain splashing
// now and then; the live drops are drawn as streaks (rain) or small camera-facing triangles
// (snow) by the environment's late pass. Level scripts start, stop and fade it.
#pragma once

#include <cstdint>

#include "Core/Vector.h"
#include "render/SpriteRender.h"

class CRenderCamera;
class CRenderDevice;
class CSpriteRender;
class CTexturePage;

struct WeatherDrop {
    FVEC3 position;
    float fallLeft = 0.0f;
    int32_t dropKind = 0;  // 0 dead, 1 rain, 2 snow
    float speed = 0.0f;
    float sway = 0.0f;
    uint8_t pattern = 0;
    uint8_t alpha = 0;
};

class CWeather {
public:
    static constexpr uint32_t kPoolSize = 600;
    static constexpr uint32_t kVertexCapacity = 1800;
    static constexpr uint32_t kSplashEvery = 12;
    static constexpr uint32_t kCullStride = 30;
    static constexpr float kRainAbove = 4.0f;

    CWeather();
    ~CWeather();
    CWeather(const CWeather&) = delete;
    CWeather& operator=(const CWeather&) = delete;

    void Reset();
    // The snow sprite of the sprite sheet.
    void SetSprite(CSpriteRender* sheet, int index);
    void SetIntensity(float value);
    float GetIntensity() const { return m_intensity; }
    void SetKind(int32_t kind);
    void SetKindAndIntensity(int32_t kind, float intensity);
    void SetRainValue(float value);
    float GetRainValue() const { return m_rainValue; }
    void FadeIntensity(float target, uint32_t milliseconds);
    // A direction without a vertical part is refused with a report (the slopes divide by it);
    // the previous one stays.
    void SetDirection(const FVEC3& direction);
    const FVEC3& GetDirection() const { return m_direction; }

    // The per-frame step with the game clock; Step with the seconds and the time given.
    void Update();
    void Step(float seconds, uint32_t now);
    // The late pass's draw: at most two walks over the pool.
    void Render();

    uint32_t GetLiveDrops() const { return m_liveDrops; }
    uint32_t GetMaxDrops() const { return m_maxDrops; }
    uint32_t GetDrawCount() const { return m_drawCount; }
    uint32_t GetWalkCount() const { return m_walkCount; }
    uint32_t GetSplashes() const { return m_splashes; }
    const WeatherDrop& GetDrop(uint32_t index) const { return m_drops[index < kPoolSize ? index : 0]; }
    // The snow pattern (template start 0, 3 or 6) of a flake spawned at a, b.
    static uint8_t SnowPattern(float a, float b);
    // The ground under a point: the world's floor (the lowest y of the world box).
    static float GroundAt(float x, float z);
    // Starts a drop over the point (a, b) of the spawn square (-1..1 each) around the camera;
    // 0 when it would start within 100 of the ground.
    int StartDrop(WeatherDrop& drop, const FVEC3& camera, float a, float b);

private:
    void Spawn(const FVEC3& camera);
    void Land(WeatherDrop& drop);
    // The snow sprite's record in the sheet, or null (no sheet, no such sprite): the flakes are
    // then plain white triangles of the template sizes.
    const SpriteRecord* SnowSprite() const;
    void BuildSnowTemplates(const CRenderCamera* camera);
    void Flush(CRenderDevice& device);

    SpriteVertex3D* m_vertices = nullptr;
    uint32_t m_vertexCount = 0;
    int32_t m_batchMode = 0;
    SpriteVertex3D m_snowTemplates[9] = {};
    CSpriteRender* m_sheet = nullptr;
    int32_t m_spriteIndex = -1;
    float m_rainValue = 20.0f;
    int32_t m_kind = 0;
    float m_intensity = 0.0f;
    uint32_t m_liveDrops = 0;
    uint32_t m_maxDrops = 0;
    FVEC3 m_direction;
    float m_slopeX = 0.0f;
    float m_slopeZ = 0.0f;
    WeatherDrop* m_drops = nullptr;
    uint32_t m_drawCount = 0;
    uint32_t m_walkCount = 0;
    uint32_t m_splashCounter = 0;
    uint32_t m_splashes = 0;
    uint32_t m_cullCursor = 0;
    float m_fadeFrom = 0.0f, m_fadeTo = 0.0f;
    uint32_t m_fadeStart = 0, m_fadeDuration = 0;
};

extern CWeather* g_pWeather;

// The script operations on the weather (nothing without one).
void WeatherStop();
void WeatherSetIntensity(float intensity);
void WeatherFadeIntensity(float target, uint32_t milliseconds);
// Rain (the rain value goes to 5 when it was 4 or below) and snow (to 3 when it was above 4).
void WeatherStartFast(float intensity);
void WeatherStartSlow(float intensity);

// The snow sprite of the effect sprite sheet (the demo sheet's "SNOWFLAKE").
constexpr int kSnowSprite = 89;

// The game's weather: made by the game initialiser, reset at each level start (with the
// environment's sprite sheet and its snow sprite), stepped by the in-game frame.
void CreateWeather();
void DeleteWeather();
void ResetWeather(int32_t kind);
void UpdateWeather();
