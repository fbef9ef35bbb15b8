/*
 * Simulates and draws falling rain and snow from one fixed pool of drops. Each step applies a
 * running intensity fade, retires drops that are found too far away or have landed, then refills
 * dead slots around the camera toward a share of the pool set by the intensity. Drawing walks the
 * same pool, gathers one kind of drop at a time into a shared vertex array and hands it to the
 * device in batches. The live count has to match the slots that are not dead, because spawning,
 * stepping and drawing all rely on it.
 */
#include "world/Weather.h"

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/Matrix.h"
#include "Core/MemTrack.h"
#include "Core/RandomTables.h"
#include "render/RenderCamera.h"
#include "render/RenderContext.h"
#include "render/RenderDevice.h"
#include "world/Environment.h"
#include "world/WorldRenderPass.h"
#include "world/Particle.h"
#include "world/ParticleKind.h"
#include "world/ParticleManager.h"

#include <cmath>

CWeather* g_pWeather = nullptr;

namespace weather {

constexpr float kPi = 3.14159265f;
// Drops farther from the camera than this (squared) die.
constexpr float kCullDistanceSquared = 5440100.0f;
constexpr float kSpawnHalfWidth = 2000.0f;
constexpr float kSpawnHeight = 1200.0f;
constexpr float kSpawnLowest = 0.2f;
constexpr float kLowestStart = 100.0f;
constexpr float kLandingReach = 10000.0f;
constexpr float kRainSpeed = 2200.0f;
constexpr float kRainStreak = 50.0f;
constexpr float kAlphaRate = 100.0f;
constexpr uint8_t kAlphaMost = 140;
constexpr uint32_t kSpawnFewest = 5;
constexpr uint32_t kSpawnMost = 250;
constexpr float kSpawnShare = 0.2f;
constexpr uint32_t kRainTop = 0x334C4CCCu;
constexpr uint32_t kRainTail = 0x997F7FCCu;
constexpr uint32_t kSnowColour = 0x8CFFFFFFu;
// Texture times colour, alpha included, blended over what is behind.
constexpr int kSnowShaderMode = 3;
constexpr uint32_t kWorldFvf = 0x142;  // position, colour, one texture coordinate pair
constexpr float kTemplateSizes[3] = {40.0f, 70.0f, 100.0f};
enum : int32_t { kDead = 0, kRain = 1, kSnow = 2 };


}  // namespace weather

CWeather::CWeather() {
    MEM_OWNER("Weather", "CWeather::CWeather");
    m_drops = new WeatherDrop[kPoolSize];
    MEM_OWNER("Weather", "CWeather::CWeather");
    m_vertices = new SpriteVertex3D[kVertexCapacity];
    Reset();
}

CWeather::~CWeather() {
    MEM_OWNER("Weather", "CWeather::~CWeather");
    delete[] m_drops;
    MEM_OWNER("Weather", "CWeather::~CWeather");
    delete[] m_vertices;
}

// Clears the drops, the fade and the counters but leaves the sprite sheet and index alone. The cap
// becomes 0 too, so nothing spawns until SetKind is called with 2 or more.
void CWeather::Reset() {
    m_kind = 0;
    m_intensity = 0.0f;
    m_rainValue = 20.0f;
    for (uint32_t i = 0; i < kPoolSize; ++i) m_drops[i] = WeatherDrop{};
    m_liveDrops = 0;
    m_maxDrops = 0;
    m_direction = Vec3Normalize(FVEC3{-1.0f, -2.0f, 1.0f});
    m_slopeX = m_direction.x / m_direction.y;
    m_slopeZ = m_direction.z / m_direction.y;
    m_vertexCount = 0;
    m_batchMode = 0;
    m_drawCount = 0;
    m_walkCount = 0;
    m_splashCounter = 0;
    m_splashes = 0;
    m_cullCursor = 0;
    m_fadeFrom = m_fadeTo = 0.0f;
    m_fadeStart = m_fadeDuration = 0;
}

void CWeather::SetSprite(CSpriteRender* sheet, int index) {
    m_sheet = sheet;
    m_spriteIndex = index;
}

void CWeather::SetIntensity(float value) {
    if (value >= 1.0f) {
        m_intensity = 1.0f;
    } else if (value < 0.0f) {
        m_intensity = 0.0f;
    } else {
        m_intensity = value;
    }
}

// Kinds below 2 only set the cap to 0: Spawn then adds nothing, while drops already in the air go
// on falling until they land or are culled.
void CWeather::SetKind(int32_t kind) {
    m_kind = kind;
    m_maxDrops = kind >= 2 ? kPoolSize : 0;
    SetIntensity(m_intensity);
}

void CWeather::SetKindAndIntensity(int32_t kind, float intensity) {
    SetKind(kind);
    SetIntensity(intensity);
}

// Compared with kRainAbove when a drop starts, so a change affects new drops only, and rain and
// snow can share the pool for a while.
void CWeather::SetRainValue(float value) {
    m_rainValue = value;
    if (m_kind >= 2) m_maxDrops = kPoolSize;
}

// Only records the ramp; Step works out the intensity from it. While the ramp runs, a value given
// to SetIntensity lasts only until the next Step.
void CWeather::FadeIntensity(float target, uint32_t milliseconds) {
    m_fadeFrom = m_intensity;
    m_fadeTo = target;
    m_fadeStart = GameMilliseconds();
    m_fadeDuration = milliseconds;
}

void CWeather::SetDirection(const FVEC3& direction) {
    const FVEC3 unit = Vec3LengthSq(direction) > 0.0f ? Vec3Normalize(direction) : direction;
    if (unit.y == 0.0f) {
        DebugMessage("Weather direction %g %g %g has no vertical part: kept the previous one",
                     static_cast<double>(direction.x), static_cast<double>(direction.y), static_cast<double>(direction.z));
        return;
    }
    m_direction = unit;
    m_slopeX = m_direction.x / m_direction.y;
    m_slopeZ = m_direction.z / m_direction.y;
    // Drops in flight take the new direction at once, so the distance left for rain is measured
    // again. Flakes keep theirs; their sway phase is computed from it and would jump.
    for (uint32_t i = 0; i < kPoolSize; ++i) {
        if (m_drops[i].dropKind == weather::kRain) Land(m_drops[i]);
    }
}

float CWeather::GroundAt(float /*x*/, float /*z*/) {
    // The ground issue's height map answers here once it exists; until then the world's floor.
    return g_pEnvironment != nullptr ? g_pEnvironment->GetWorldMin().y : 0.0f;
}

// Step counts fallLeft down by the length moved along the slant, not by height lost, hence the
// division. With the default direction down is about 0.816, so a drop 1200 above the ground gets
// about 1470.
void CWeather::Land(WeatherDrop& drop) {
    // The distance along the fall direction to the ground below the drop.
    const float height = drop.position.y - GroundAt(drop.position.x, drop.position.z);
    const float down = -m_direction.y;
    drop.fallLeft = down > 0.0f ? height / down : weather::kLandingReach;
    if (drop.fallLeft > weather::kLandingReach) drop.fallLeft = weather::kLandingReach;
}

// The smaller coordinate decides, so a flake near either axis gets the small triangle however far
// out it is on the other: (0.9, 0.1) gives 0, (0.9, 0.5) gives 3 and (0.9, 0.7) gives 6.
uint8_t CWeather::SnowPattern(float a, float b) {
    const float fa = std::fabs(a);
    const float fb = std::fabs(b);
    if (fa < 0.3f || fb < 0.3f) return 0;
    if (fa < 0.6f || fb < 0.6f) return 3;
    return 6;
}

int CWeather::StartDrop(WeatherDrop& drop, const FVEC3& camera, float a, float b) {
    // Start heights form a dome over the camera: 1200 at the centre, 600 at a = b = 0.5, and 240
    // at the corners, where the formula alone would give a negative height.
    float lift = 1.0f - a * a - b * b;
    if (lift < weather::kSpawnLowest) lift = weather::kSpawnLowest;
    // With slopeX 0.5 and h 1200 the start moves by +600 in x, which falling those 1200 takes away
    // again.
    const float h = weather::kSpawnHeight * lift;
    // Shifted up the slant by h times the slope (the slopes divide by the falling, negative y),
    // so that a drop falling h lands over the square around the camera, not twice as far off.
    const FVEC3 position{camera.x + weather::kSpawnHalfWidth * a + h * m_slopeX, camera.y + h,
                         camera.z + weather::kSpawnHalfWidth * b + h * m_slopeZ};
    // The slot is written only after this test, so a refused start leaves it dead and the caller
    // must not count it.
    if (position.y - GroundAt(position.x, position.z) <= weather::kLowestStart) return 0;
    drop = WeatherDrop{};
    drop.position = position;
    if (m_rainValue > kRainAbove) {
        drop.dropKind = weather::kRain;
        drop.speed = weather::kRainSpeed;
    } else {
        drop.dropKind = weather::kSnow;
        drop.speed = RandFloatRange(200.0f, 500.0f);
        drop.sway = RandFloatRange(20.0f, 50.0f);
        drop.alpha = 0;
        drop.pattern = SnowPattern(a, b);
    }
    Land(drop);
    return 1;
}

// Closes a fifth of the gap between wanted and live drops per call. At intensity 0.5 with 100
// alive the target is 300, so 40 starts are tried; with 290 alive the share is 2 and is raised to
// 5.
void CWeather::Spawn(const FVEC3& camera) {
    if (m_kind < 2 || m_liveDrops >= m_maxDrops) return;
    const float wanted = (static_cast<float>(m_maxDrops) * m_intensity - static_cast<float>(m_liveDrops)) *
                         weather::kSpawnShare;
    // The negated comparison also returns for a NaN, before the cast to unsigned. A negative
    // share, from more live drops than wanted, stops here as well.
    if (!(wanted >= 1.0f)) return;
    uint32_t n = static_cast<uint32_t>(wanted);
    if (n < weather::kSpawnFewest) n = weather::kSpawnFewest;
    if (n > weather::kSpawnMost) n = weather::kSpawnMost;
    if (n > m_maxDrops - m_liveDrops) n = m_maxDrops - m_liveDrops;
    for (uint32_t i = 0; i < kPoolSize && n > 0; ++i) {
        WeatherDrop& drop = m_drops[i];
        if (drop.dropKind != weather::kDead) continue;
        --n;
        if (StartDrop(drop, camera, RandFloatRange(-1.0f, 1.0f), RandFloatRange(-1.0f, 1.0f))) ++m_liveDrops;
    }
}

void CWeather::Update() { Step(GameFrameTime(), GameMilliseconds()); }

void CWeather::Step(float seconds, uint32_t now) {
    // The ramp is linear: from 0.2 to 0.8 over 1000 ms, 500 ms after the start gives 0.5. The test
    // on the duration keeps 0 out of the division.
    if (now < m_fadeStart + m_fadeDuration && m_fadeDuration > 0) {
        SetIntensity(m_fadeFrom + (m_fadeTo - m_fadeFrom) / static_cast<float>(m_fadeDuration) *
                                      static_cast<float>(now - m_fadeStart));
    }
    const CRenderCamera* camera = CRenderCamera::GetCurrent();
    if (m_liveDrops > 0) {
        if (camera != nullptr) {
            // Tests every thirtieth slot per call, 20 of 600, starting one slot further each time,
            // so a drop that has gone out of range can stay for up to 30 calls.
            for (uint32_t i = m_cullCursor; i < kPoolSize; i += kCullStride) {
                WeatherDrop& drop = m_drops[i];
                if (drop.dropKind == weather::kDead) continue;
                if (Vec3LengthSq(Vec3Sub(drop.position, camera->position)) > weather::kCullDistanceSquared) {
                    drop.dropKind = weather::kDead;
                    --m_liveDrops;
                }
            }
        }
        m_cullCursor = (m_cullCursor + 1) % kCullStride;
        for (uint32_t i = 0; i < kPoolSize; ++i) {
            WeatherDrop& drop = m_drops[i];
            if (drop.dropKind == weather::kDead) continue;
            const float step = seconds * drop.speed;
            drop.position = Vec3Add(drop.position, Vec3Scale(m_direction, step));
            drop.fallLeft -= step;
            const float alpha = static_cast<float>(drop.alpha) + seconds * weather::kAlphaRate;
            drop.alpha = alpha < static_cast<float>(weather::kAlphaMost) ? static_cast<uint8_t>(alpha) : weather::kAlphaMost;
            if (drop.fallLeft > 0.0f) continue;
            if (drop.dropKind == weather::kRain) {
                // The last step can overshoot: at 2200 a second, a 0.02 s frame moves 44. Rain is
                // put back on the ground so that the splash starts there.
                drop.position.y = GroundAt(drop.position.x, drop.position.z);
                if (camera != nullptr && camera->IsInFront(drop.position)) {
                    m_splashCounter = (m_splashCounter + 1) % kSplashEvery;
                    if (m_splashCounter == 0) {
                        ++m_splashes;
                        if (g_pParticleManager != nullptr) {
                            if (CParticle* splash = g_pParticleManager->AddParticle(drop.position, PT_ALPHA_SMOKE)) {
                                splash->SetSize(10.0f);
                                splash->SetEndSize(50.0f);
                                splash->SetLifetime(500);
                                splash->SetColour(1.0f, 1.0f, 1.0f, 1.0f);
                            }
                        }
                    }
                }
            }
            drop.dropKind = weather::kDead;
            --m_liveDrops;
        }
    }
    if (camera != nullptr) Spawn(camera->position);
}

const SpriteRecord* CWeather::SnowSprite() const {
    return m_sheet != nullptr && m_spriteIndex >= 0 ? m_sheet->GetSprite(m_spriteIndex) : nullptr;
}

// Makes three triangles, one per size, already turned by the camera's angles, so that Render only
// has to shift them to each flake. They go stale when the camera turns and are made again for each
// Render that draws.
void CWeather::BuildSnowTemplates(const CRenderCamera* camera) {
    const SpriteRecord* sprite = SnowSprite();
    const SpriteUV* uv = sprite != nullptr ? m_sheet->GetSpriteUV(m_spriteIndex) : nullptr;
    _MATRIX turn;
    turn.Identity();
    if (camera != nullptr) {
        turn.RotateX(-camera->angles.x);
        turn.RotateY(-camera->angles.y);
    }
    for (int k = 0; k < 3; ++k) {
        const float s = weather::kTemplateSizes[k] * 0.01f;
        // Sprite measures are scaled by size / 100, so the 40 triangle uses 0.4 of them. The y
        // offset changes sign because y runs down in the sheet and up here.
        const float left = sprite != nullptr ? sprite->xOffset * s : -0.5f * weather::kTemplateSizes[k];
        const float right = left + (sprite != nullptr ? sprite->width * s : weather::kTemplateSizes[k]);
        const float top = sprite != nullptr ? -sprite->yOffset * s : 0.5f * weather::kTemplateSizes[k];
        const float bottom = top - (sprite != nullptr ? sprite->height * s : weather::kTemplateSizes[k]);
        const SpriteUV box = uv != nullptr ? *uv : SpriteUV{0.0f, 0.0f, 1.0f, 1.0f};
        const FVEC3 corners[3] = {{left + (right - left) * 0.5f, top, 0.0f}, {right, bottom, 0.0f}, {left, bottom, 0.0f}};
        const float us[3] = {box.left + (box.right - box.left) * 0.5f, box.right, box.left};
        const float vs[3] = {box.top, box.bottom, box.bottom};
        for (int c = 0; c < 3; ++c) {
            FVEC3 turned;
            turn.TransformNormal(corners[c], turned);
            m_snowTemplates[3 * k + c] = SpriteVertex3D{turned.x, turned.y, turned.z, weather::kSnowColour, us[c], vs[c]};
        }
    }
}

// Draws the batch as the kind in m_batchMode, so it has to run before that field changes. Emptying
// the array at the end lets the same walk go on filling it.
void CWeather::Flush(CRenderDevice& device) {
    if (m_vertexCount == 0) return;
    // The setters return the previous state, which is put back after the draw; the bound texture
    // is not restored.
    const uint32_t lighting = device.SetLighting(0);
    device.SetVertexShader(weather::kWorldFvf);
    if (m_batchMode == weather::kRain) {
        device.SetTexture(0, nullptr);
        device.DrawLinesUP(m_vertexCount / 2, m_vertices, sizeof(SpriteVertex3D));
    } else {
        // The flake's texture and its colour's alpha blend over the world; without a snow sprite
        // the flakes are untextured white, whatever texture was bound.
        const int mode = device.SetShaderMode(weather::kSnowShaderMode);
        const int blend = device.SetAlphaBlend(1);
        if (SnowSprite() != nullptr) {
            m_sheet->BindTexture(m_spriteIndex);
        } else {
            device.SetTexture(0, nullptr);
        }
        device.DrawTrianglesUP(m_vertexCount / 3, m_vertices, sizeof(SpriteVertex3D));
        device.SetAlphaBlend(blend);
        device.SetShaderMode(mode);
    }
    device.SetLighting(lighting != 0 ? 1 : 0);
    ++m_drawCount;
    m_vertexCount = 0;
}

void CWeather::Render() {
    m_drawCount = 0;
    m_walkCount = 0;
    if (m_liveDrops == 0) return;
    CRenderDevice* device = WorldRenderDevice();
    if (device == nullptr) return;
    m_vertexCount = 0;
    m_batchMode = 0;
    const CRenderCamera* camera = CRenderCamera::GetCurrent();
    BuildSnowTemplates(camera);
    _MATRIX identity;
    identity.Identity();
    device->SetWorldMatrix(identity);
    // The first live drop picks the kind for the first walk. Drops of the other kind are passed
    // over and cause a second walk, so a pool of one kind needs only one.
    for (int walk = 0; walk < 2; ++walk) {
        ++m_walkCount;
        bool passedOver = false;
        for (uint32_t i = 0; i < kPoolSize; ++i) {
            const WeatherDrop& drop = m_drops[i];
            if (drop.dropKind == weather::kDead) continue;
            if (m_batchMode == 0) m_batchMode = drop.dropKind;
            if (drop.dropKind != m_batchMode) {
                passedOver = true;
                continue;
            }
            if (drop.dropKind == weather::kRain) {
                const FVEC3 tail = Vec3Add(drop.position, Vec3Scale(m_direction, weather::kRainStreak));
                m_vertices[m_vertexCount++] =
                    SpriteVertex3D{drop.position.x, drop.position.y, drop.position.z, weather::kRainTop, 0.0f, 0.0f};
                m_vertices[m_vertexCount++] = SpriteVertex3D{tail.x, tail.y, tail.z, weather::kRainTail, 0.0f, 0.0f};
            } else {
                if (camera != nullptr && camera->IsBehind(drop.position)) continue;
                // The sway is a circle whose phase comes from the distance left: one turn per 1200
                // of fall, with even slots half a turn from odd ones. Only the drawn position
                // sways; culling and landing follow the straight path.
                const float f = drop.fallLeft * weather::kPi / 600.0f + ((i & 1u) == 0 ? weather::kPi : 0.0f);
                const FVEC3 at = Vec3Add(drop.position, FVEC3{std::sin(f) * drop.sway, 0.0f, std::cos(f) * drop.sway});
                const uint32_t colour = static_cast<uint32_t>(drop.alpha) << 24 | 0x00FFFFFFu;
                for (int c = 0; c < 3; ++c) {
                    const SpriteVertex3D& corner = m_snowTemplates[(drop.pattern + c) % 9];
                    m_vertices[m_vertexCount++] =
                        SpriteVertex3D{corner.x + at.x, corner.y + at.y, corner.z + at.z, colour, corner.u, corner.v};
                }
            }
            // Checked after each drop so that the next one finds room for three vertices. A full
            // pool of flakes is exactly 600 * 3 = 1800.
            if (m_vertexCount + 3 > kVertexCapacity) Flush(*device);
        }
        Flush(*device);
        if (!passedOver) break;
        m_batchMode = m_batchMode == weather::kRain ? weather::kSnow : weather::kRain;
    }
}

void WeatherStop() {
    if (g_pWeather != nullptr) g_pWeather->SetKindAndIntensity(0, 0.0f);
}

void WeatherSetIntensity(float intensity) {
    if (g_pWeather != nullptr) g_pWeather->SetIntensity(intensity);
}

void WeatherFadeIntensity(float target, uint32_t milliseconds) {
    if (g_pWeather != nullptr) g_pWeather->FadeIntensity(target, milliseconds);
}

// A rain value above 4 is kept, such as the 20 that Reset leaves; only a value that would give
// snow is replaced.
void WeatherStartFast(float intensity) {
    if (g_pWeather == nullptr) return;
    g_pWeather->SetKindAndIntensity(2, intensity);
    if (g_pWeather->GetRainValue() <= CWeather::kRainAbove) g_pWeather->SetRainValue(5.0f);
}

void WeatherStartSlow(float intensity) {
    if (g_pWeather == nullptr) return;
    g_pWeather->SetKindAndIntensity(2, intensity);
    if (g_pWeather->GetRainValue() > CWeather::kRainAbove) g_pWeather->SetRainValue(3.0f);
}

void CreateWeather() {
    if (g_pWeather != nullptr) return;
    MEM_OWNER("Weather", "CreateWeather");
    g_pWeather = new CWeather;
}

void DeleteWeather() {
    MEM_OWNER("Weather", "DeleteWeather");
    delete g_pWeather;
    g_pWeather = nullptr;
}

// Reset clears the kind, so it must come before SetKind. The intensity is 0 afterwards, and
// nothing falls until it is raised.
void ResetWeather(int32_t kind) {
    if (g_pWeather == nullptr) return;
    g_pWeather->Reset();
    g_pWeather->SetKind(kind);
    g_pWeather->SetSprite(g_pEnvironment != nullptr ? g_pEnvironment->GetEffectSpriteSheet() : nullptr, kSnowSprite);
}

void UpdateWeather() {
    if (g_pWeather != nullptr) g_pWeather->Update();
}
