/*
 * Keeps one aiming state, g_weaponSight, and draws the matching overlay from it. setSightAimPoint
 * stores the world point and clearSight drops it. At each draw drawWeaponSight first runs
 * UpdateSight, which projects that point and moves the cross and its steadiness towards their
 * goals, and then picks the binocular mask or drawReticle. drawReticle sets the render state,
 * chooses a view by weapon class and puts the state back, so the helpers it calls rely on running
 * between those two steps. Fades are worked out from timestamps held by the player.
 */
#include "player/WeaponSight.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Core/Angles.h"
#include "Core/Clock.h"
#include "Core/RandomTables.h"
#include "Core/ServiceTrace.h"
#include "objects/HLOGrunt.h"
#include "objects/WeaponStats.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"
#include "render/RenderCamera.h"
#include "render/RenderDevice.h"
#include "render/ScreenEffects.h"
#include "render/SpriteRender.h"
#include "shell/FrameRender.h"
#include "shell/GameSystem.h"
#include "shell/InterfaceMode.h"
#include "shell/StageSequencer.h"

WeaponSightState g_weaponSight;

namespace weaponsight {

constexpr float kCrossHalf = 17.5f;
constexpr int32_t kBar = 2;
// While framesOnTarget is below this the cross jumps straight to the aim point; from 8 on it eases
// towards it.
constexpr int32_t kSnapFrames = 8;
constexpr float kEaseRate = 10.0f;
constexpr float kSteadyDeadZone = 0.025f;
constexpr float kDepthScale = 0.995f;
constexpr float kFadeMs = 3000.0f;
// Tied to the factor 0.0008 in DrawSniperScope: 1250 x 0.0008 is 1, so the darkening reaches zero
// just as it stops being drawn. Change both together.
constexpr uint32_t kDarkMs = 1250;
constexpr int32_t kClassSniper = 2;
constexpr int32_t kClassMachineGun = 4;
constexpr int32_t kClassAntiTank = 5;
constexpr int32_t kClassGrenade = 7;
constexpr int32_t kClassThrown = 15;
constexpr int32_t kItemRadio = 10;
constexpr int32_t kItemBinoculars = 16;
constexpr int32_t kItemNightVision = 17;
constexpr int32_t kItemDesignator = 18;

CRenderDevice* Device() { return g_pRenderDevice; }

// The cross of four bars pointing inward from the rim.
void DrawCross(float x, float y, float steadiness) {
    // At x = 100 and a length of 8 the left bar covers 82 to 90 and the right one 110 to 118. A
    // longer bar grows towards the centre while its outer end stays put; at a steadiness of 2.0
    // the length is 35, the full width of the cross.
    const int32_t length = SightBarLength(steadiness);
    ServiceTrace("Sight cross %d", length);
    const float l = static_cast<float>(length);
    CScreenEffects::DrawQuad(std::trunc(x - kCrossHalf), std::trunc(y), l, kBar, 255, 255, 255, 255, 1, 0);
    CScreenEffects::DrawQuad(std::trunc(x + kCrossHalf - l) + 1.0f, std::trunc(y), l, kBar, 255, 255, 255, 255, 1, 0);
    CScreenEffects::DrawQuad(std::trunc(x), std::trunc(y - kCrossHalf), kBar, l, 255, 255, 255, 255, 1, 0);
    CScreenEffects::DrawQuad(std::trunc(x), std::trunc(y + kCrossHalf - l) + 1.0f, kBar, l, 255, 255, 255, 255, 1, 0);
}

void DrawSprite(int32_t sprite, int x, int y) {
    ServiceTrace("Sight sprite %d", sprite);
    if (g_pEffectSprites != nullptr) g_pEffectSprites->Draw(sprite, x, y);
}

// The mask sprite stretched four times, mirrored, overlapping by 3 pixels at the centre.
void DrawMask(int32_t sprite, float left, float top, float right, float bottom) {
    ServiceTrace("Sight mask %d", sprite);
    if (g_pEffectSprites == nullptr) return;
    const float mx = left + (right - left) / 2.0f;
    const float my = top + (bottom - top) / 2.0f;
    CSpriteRender& sheet = *g_pEffectSprites;
    sheet.SetColour(0xFFFFFFFF);
    auto i = [](float v) { return static_cast<int>(v); };
    // The last argument picks the mirroring, 0 to 3 clockwise from the top left. On a width of 640
    // the left pieces end at 322 and the right ones begin at 319, so cutting to whole pixels
    // cannot open a gap between them.
    sheet.DrawStretchedOriented(sprite, i(left), i(top), i(mx + 2.0f), i(my + 2.0f), 0);
    sheet.DrawStretchedOriented(sprite, i(mx - 1.0f), i(top), i(right), i(my + 2.0f), 1);
    sheet.DrawStretchedOriented(sprite, i(mx - 1.0f), i(my - 1.0f), i(right), i(bottom), 2);
    sheet.DrawStretchedOriented(sprite, i(left), i(my - 1.0f), i(mx + 2.0f), i(bottom), 3);
}

float Fade(uint32_t since) {
    // The unsigned subtraction stays right when the counter wraps. After 1500 ms the result is
    // 0.5, and from 3000 ms on it is held at 1.
    const uint32_t now = GameMilliseconds();
    return std::min(1.0f, static_cast<float>(now - since) / kFadeMs);
}

void DrawSniperScope(const CLocalPlayer& player, const plat::Viewport& v, float cx, float cy) {
    ServiceTrace("Sight sniper scope");
    const float left = static_cast<float>(v.x);
    const float top = static_cast<float>(v.y);
    const float width = static_cast<float>(v.width);
    const float height = static_cast<float>(v.height);
    CScreenEffects::DrawQuad(left, top, width, height, 255, 255, 0, 32, 1, 0);
    const uint32_t elapsed = GameMilliseconds() - player.zoomTime;
    // At 625 ms alpha is 127 and the darkening is half gone. Past 1250 ms the factor would turn
    // negative, so this test also keeps alpha in range.
    if (elapsed < kDarkMs) {
        const int alpha = static_cast<int>(255.0f * (1.0f - static_cast<float>(elapsed) * 0.0008f));
        CScreenEffects::DrawQuad(left, top, width, height, 1, 1, 1, alpha, 1, 0);
    }
    const int alpha = static_cast<int>(Fade(player.zoomTime) * 255.0f);
    // The heavy lines, 3 pixels wide, cover only the outer thirds: at a height of 600 they run
    // from 0 to 200 and from 400 to 600. They start one pixel before the centre so that the thin
    // lines drawn after them run along their middle.
    CScreenEffects::DrawQuad(cx - 1.0f, top, 3.0f, height / 3.0f, 1, 1, 1, alpha, 1, 0);
    CScreenEffects::DrawQuad(cx - 1.0f, top + height - height / 3.0f, 3.0f, height / 3.0f, 1, 1, 1, alpha, 1, 0);
    CScreenEffects::DrawQuad(left, cy - 1.0f, width / 3.0f, 3.0f, 1, 1, 1, alpha, 1, 0);
    CScreenEffects::DrawQuad(left + width - width / 3.0f, cy - 1.0f, width / 3.0f, 3.0f, 1, 1, 1, alpha, 1, 0);
    CScreenEffects::DrawQuad(cx, top, 1.0f, height, 1, 1, 1, alpha, 1, 0);
    CScreenEffects::DrawQuad(left, cy, width, 1.0f, 1, 1, 1, alpha, 1, 0);
    if (g_pEffectSprites != nullptr) g_pEffectSprites->SetScale(100.0f);
    // The mask comes last so that it lies over the tint and the lines.
    DrawMask(SIGHT_SPRITE_SCOPE_MASK, left, top, left + width, top + height);
}

void DrawLauncherScope(const CLocalPlayer& player, float cx, float cy) {
    ServiceTrace("Sight launcher scope");
    // This view covers the whole device, not the player's viewport as the sniper scope does.
    CRenderDevice* const device = Device();
    const int w = device != nullptr ? device->GetWidth() : 0;
    const int h = device != nullptr ? device->GetHeight() : 0;
    const int d = h / 6;
    const int alpha = static_cast<int>(Fade(player.headEntryTime) * 255.0f);
    // Five lines divide the height into six: at 480 they lie at 80, 160, 240, 320 and 400.
    for (int i = 1; i <= 5; ++i) {
        CScreenEffects::DrawQuad(0.0f, static_cast<float>(i * d), static_cast<float>(w), 2.0f, 1, 1, 1, alpha, 1, 0);
    }
    CScreenEffects::DrawQuad(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h), 255, 0, 0, 32, 1, 0);
    if (g_pEffectSprites != nullptr) g_pEffectSprites->SetScale(100.0f);
    const int x = static_cast<int>(cx);
    const int y = static_cast<int>(cy);
    DrawSprite(g_weaponSight.hostileTarget ? SIGHT_SPRITE_CENTRE_MARK : SIGHT_SPRITE_ALT_CENTRE_MARK, x, y);
    DrawSprite(SIGHT_SPRITE_LAUNCHER_MARK, x, y);
    DrawMask(SIGHT_SPRITE_SCOPE_MASK, 0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h));
}

void DrawThrowMark(float cx, float cy) {
    ServiceTrace("Sight throw mark");
    if (g_pEffectSprites != nullptr) g_pEffectSprites->SetScale(100.0f);
    DrawCross(cx, cy, g_weaponSight.steadiness);
    // Set after the cross, so only the mark takes this colour. It is not put back here;
    // drawReticle and the binocular branch set white before they draw.
    if (g_weaponSight.hostileTarget && g_pEffectSprites != nullptr) g_pEffectSprites->SetColour(0x00FF0000);
    DrawSprite(SIGHT_SPRITE_ALT_CENTRE_MARK, static_cast<int>(cx), static_cast<int>(cy));
}

void DrawWanderingReticle(const plat::Viewport& v, float cx, float cy) {
    ServiceTrace("Sight wandering reticle");
    WeaponSightState& s = g_weaponSight;
    const uint32_t now = GameMilliseconds();
    // A clock started again (a new level) counts as no time passed; the step is kept to what
    // the counter can hold.
    const uint32_t elapsed = now >= s.wanderLast ? now - s.wanderLast : 0;
    s.wanderLast = now;
    const float step = std::trunc(static_cast<float>(elapsed) * s.wanderSpeed * 6.0f);
    // 4294967040 is the largest float below 2 to the power 32. Converting anything larger to
    // uint32_t would be undefined.
    s.wanderClock += static_cast<uint32_t>(step > 0.0f ? (step < 4294967040.0f ? step : 4294967040.0f) : 0.0f);
    // Read as signed, the difference tells whether wanderClock has fallen behind now, even across
    // a wrap. It then restarts at now with a new speed, and the next test caps its lead at 3000
    // ms.
    if (static_cast<int32_t>(now - s.wanderClock) > 0) {
        s.wanderSpeed = 1.0f + RandFloatRange(0.0f, 1.0f);
        s.wanderClock = now;
    }
    if (static_cast<int32_t>(s.wanderClock - now) > 3000) {
        s.wanderSpeed = 1.0f + RandFloatRange(0.0f, 1.0f);
        s.wanderClock = now + 3000;
    }
    // This comes down to 10 x lead / 3000, where the lead is wanderClock less now: 1500 ms gives a
    // radius of 5 pixels, the cap of 3000 gives 10, and no lead gives 0.
    const float amplitude =
        10.0f * (1.0f - (static_cast<float>(static_cast<int32_t>(now - s.wanderClock)) + 3000.0f) / 3000.0f);
    s.wanderPhase += GameFrameTime() * kPi / 2.0f;
    // One subtraction is enough as long as a single step stays below a whole turn.
    if (s.wanderPhase >= 2.0f * kPi) s.wanderPhase -= 2.0f * kPi;
    const FVEC3 direction{std::sin(s.wanderPhase), std::cos(s.wanderPhase), 0.0f};
    if (Vec3Length(direction) > 0.0f) s.wanderOffset = Vec3Scale(Vec3Normalize(direction), amplitude);
    if (Device() != nullptr) Device()->SetAlphaBlend(1);
    const int x = static_cast<int>(cx) + static_cast<int>(s.wanderOffset.x);
    const int y = static_cast<int>(cy) + static_cast<int>(s.wanderOffset.y);
    if (g_pEffectSprites != nullptr) {
        g_pEffectSprites->SetShaderMode(3);
        g_pEffectSprites->SetAlpha(32);
    }
    DrawSprite(SIGHT_SPRITE_WANDER_MARK, x, y);
    if (g_pEffectSprites != nullptr) g_pEffectSprites->SetAlpha(255);
    // The line hangs from 54 pixels below the mark. In a viewport 600 high with its top at 0 and
    // no offset, it starts at 354 and is 246 long, so it ends at the bottom edge.
    CScreenEffects::DrawQuad(static_cast<float>(x - 1), static_cast<float>(y + 54), 3.0f,
                             static_cast<float>(v.height) / 2.0f - 54.0f, 255, 255, 255, 32, 1, 0);
}

// Ownership is compared with local player 0's unit, whichever player is passed. Only soldiers and
// animals count, and without a target or a unit of one's own the answer is false.
bool IsHostile(const CLocalPlayer& player) {
    const CHLO* const target = player.aimTarget;
    const CHLO* const own = g_localPlayers[0].controlledUnit;
    if (target == nullptr || own == nullptr || target->Player == own->Player) return false;
    return target->Type == HLOT_SOLDIER || target->Type == HLOT_ANIMAL;
}

// Sight update at each draw while the aim ray supplies a point.
void UpdateSight(const CHLOGrunt& soldier, const CRenderCamera& camera) {
    WeaponSightState& s = g_weaponSight;
    if (!s.active) return;
    FVEC3 projected;
    float rhw = 1.0f;
    camera.ProjectToScreen(s.aimPoint, projected, &rhw);
    s.screenRhw = rhw;
    s.screenDepth = projected.z * kDepthScale;
    if (s.framesOnTarget < kSnapFrames) {
        s.screenX = projected.x;
        s.screenY = projected.y;
    } else {
        const float dx = projected.x - s.screenX;
        const float dy = projected.y - s.screenY;
        const float distance = std::sqrt(dx * dx + dy * dy);
        const float step = distance * GameFrameTime() * kEaseRate;
        // At a frame time of 0.02 the cross covers a fifth of the gap: 50 pixels away, it moves
        // 10. From 0.1 up the step would reach or pass the point, so the cross lands on it. The
        // distance test also keeps the division below from dividing by zero.
        if (step >= distance || distance <= 0.0f) {
            s.screenX = projected.x;
            s.screenY = projected.y;
        } else {
            s.screenX += dx / distance * step;
            s.screenY += dy / distance * step;
        }
    }
    // The goal used here was set by the previous draw, because the new one is only worked out
    // below.
    s.steadiness = ApproachAngle(s.steadiness, s.steadinessTarget, GameFrameTime(), kSteadyDeadZone, 0);
    float target = 1.0f;
    switch (soldier.MoveMode) {
    case MOVE_CRAWL: target = 0.4f; break;
    case MOVE_KNEEL: target = 0.3f; break;
    case MOVE_WALK: target = 0.2f; break;
    case MOVE_RUN:
    case MOVE_SIT: target = 0.15f; break;
    default: target = 1.0f; break;
    }
    // Without HLOF_MOVED the goal doubles: in MOVE_KNEEL it goes from 0.3 to 0.6, which lengthens
    // each bar from 5 to 10 pixels.
    if ((soldier.Flags & HLOF_MOVED) == 0) target *= 2.0f;
    s.steadinessTarget = target;
}

}  // namespace weaponsight

int32_t SightBarLength(float steadiness) {
    return static_cast<int32_t>(std::trunc(weaponsight::kCrossHalf * steadiness));
}

void setSightAimPoint(const FVEC3& point) {
    WeaponSightState& s = g_weaponSight;
    const uint32_t frame = g_pRealClock != nullptr ? g_pRealClock->GetFrameCounter() : 0;
    if (!s.active) {
        s.framesOnTarget = 0;
        s.lastFrame = 0;
    } else {
        // Only calls in consecutive frames count; a gap or a second call in the same frame starts
        // again at 0. With calls from frame 100 on, 100 activates the sight, 101 records the
        // frame, 102 gives 1 and 109 gives 8, where easing begins. Without a clock the frame stays
        // 0 and the cross keeps snapping.
        s.framesOnTarget = frame == s.lastFrame + 1 ? s.framesOnTarget + 1 : 0;
        s.lastFrame = frame;
    }
    s.aimPoint = point;
    s.active = 1;
}

// The last screen position and steadiness stay in the state. The next setSightAimPoint starts the
// count afresh, so the cross jumps to its new place instead of sliding from the old one.
void clearSight() {
    g_weaponSight.active = 0;
    g_weaponSight.framesOnTarget = 0;
    g_weaponSight.lastFrame = 0;
}

CHLO* drawReticle(CLocalPlayer& player, int scoped, const WeaponStat* weapon) {
    using namespace weaponsight;
    CHLOGrunt* const soldier = AsGrunt(player.controlledUnit);
    CRenderDevice* const device = Device();
    if (soldier == nullptr || device == nullptr) return player.aimTarget;
    const int32_t upper = soldier->UpperBodyState;
    // A reticle needs an upper body state of 1 to 6, 36 or 37, or local player 0 looking through
    // the head camera of this same soldier.
    const bool aiming = (upper >= 1 && upper <= 6) || upper == 36 || upper == 37;
    const bool eyes = g_localPlayers[0].controlledUnit == soldier && g_localPlayers[0].camera != nullptr &&
                      g_localPlayers[0].camera->mode == PLAYER_CAMERA_HEAD;
    if (!(aiming || eyes)) return player.aimTarget;
    if (player.camera != nullptr && player.camera->peekState == PEEK_BACK) return player.aimTarget;
    const plat::Viewport& v = device->GetViewport(player.camera != nullptr ? player.camera->viewport : 0);
    const float cx = static_cast<float>(v.x + static_cast<int>(v.width) / 2);
    const float cy = static_cast<float>(v.y + static_cast<int>(v.height) / 2);
    // The early returns all lie above this line, before any state is changed. Lighting, Z test and
    // shader mode are kept for the end, while Z write and bilinear filtering are simply switched
    // back on there. A return added in between would have to do the same.
    const uint32_t lighting = device->SetLighting(0);
    device->SetZWriteEnable(0);
    const uint32_t zTest = device->SetZEnable(scoped ? 0 : 1);
    const int shader = device->SetShaderMode(1);
    if (g_pEffectSprites != nullptr) g_pEffectSprites->SetColour(0xFFFFFFFF);
    device->SetBilinearFiltering(0);
    // Refreshed before drawing because the launcher and throw views read it.
    g_weaponSight.hostileTarget = IsHostile(player) ? 1 : 0;
    if (g_pEffectSprites != nullptr) g_pEffectSprites->SetScale(100.0f);
    const int32_t weaponClass = weapon != nullptr ? weapon->weaponClass : -1;
    auto defaultReticle = [&]() {
        // The scoped mark sits at the viewport centre, while the cross follows the eased aim point
        // and needs an active sight.
        if (scoped) DrawSprite(SIGHT_SPRITE_CENTRE_MARK, static_cast<int>(cx), static_cast<int>(cy));
        else if (g_weaponSight.active) DrawCross(g_weaponSight.screenX, g_weaponSight.screenY, g_weaponSight.steadiness);
    };
    if (weapon == nullptr) {
        defaultReticle();
    } else if (weaponClass == kClassSniper) {
        if (scoped) DrawSniperScope(player, v, cx, cy);
        else if (g_weaponSight.active) DrawCross(g_weaponSight.screenX, g_weaponSight.screenY, g_weaponSight.steadiness);
    } else if (weaponClass == kClassAntiTank) {
        // Launchers, like the grenade and thrown classes below, show nothing until scoped.
        if (scoped) DrawLauncherScope(player, cx, cy);
    } else if (weaponClass == kClassGrenade || weaponClass == kClassThrown) {
        if (scoped) DrawThrowMark(cx, cy);
    } else if (g_stageSequencer.HasFlag(SF_TRAINING)) {
        // In training this replaces the default reticle, scoped or not; the classes tested above
        // keep their own views.
        DrawWanderingReticle(v, cx, cy);
    } else {
        defaultReticle();
    }
    device->SetZWriteEnable(1);
    device->SetZEnable(static_cast<int>(zTest));
    device->SetLighting(static_cast<int>(lighting));
    device->SetShaderMode(shader);
    device->SetBilinearFiltering(1);
    if (g_pEffectSprites != nullptr) g_pEffectSprites->SetScale(100.0f);
    return player.aimTarget;
}

void drawWeaponSight(CLocalPlayer& player, const CRenderCamera& camera) {
    using namespace weaponsight;
    if (player.controlledUnit == nullptr || player.camera == nullptr || player.camera->mode == PLAYER_CAMERA_FREE) return;
    CHLOGrunt* const soldier = AsGrunt(player.controlledUnit);
    if (soldier == nullptr) return;
    // Runs before the overlay and movie checks, so the cross keeps following the aim point while
    // nothing is drawn.
    UpdateSight(*soldier, camera);
    const WeaponStat* const weapon = soldier->GetHeldWeaponStat();
    const int32_t itemType = soldier->GetCurrentItemType();
    if (weapon == nullptr && itemType < 0) return;
    int scoped = player.idleState == 1 ? 1 : 0;
    // Nothing over the keyhole overlay, nor while a movie runs (the GUI is hidden then).
    if (g_keyholeView || g_guiHidden == 1) return;
    if (weapon != nullptr) {
        const bool eyes = g_localPlayers[0].camera != nullptr && g_localPlayers[0].camera->mode == PLAYER_CAMERA_HEAD;
        // This gun counts as scoped in the head view even at idle state 0, so drawReticle gives it
        // the centre mark, or the wandering reticle in training. The name is tested for null
        // before strcmp reads it.
        if (eyes && weapon->weaponClass == kClassMachineGun && player.idleState == 0 && weapon->name != nullptr &&
            std::strcmp(weapon->name, "WELLINGTON_REAR_GUN") == 0) {
            scoped = 1;
        }
        drawReticle(player, scoped, weapon);
        return;
    }
    if (itemType == kItemBinoculars || itemType == kItemNightVision) {
        if (!scoped || Device() == nullptr) return;
        // The mask leaves these three as it set them.
        if (g_pEffectSprites != nullptr) {
            g_pEffectSprites->SetColour(0xFFFFFFFF);
            g_pEffectSprites->SetScale(100.0f);
            g_pEffectSprites->SetShaderMode(1);
        }
        Device()->SetBilinearFiltering(0);
        DrawMask(SIGHT_SPRITE_BINOCULAR_MASK, 0.0f, 0.0f, static_cast<float>(Device()->GetWidth()),
                 static_cast<float>(Device()->GetHeight()));
    } else if (itemType == kItemRadio || itemType == kItemDesignator) {
        // Without a weapon drawReticle goes straight to its default: the centre mark when scoped,
        // otherwise the cross.
        drawReticle(player, scoped, nullptr);
    }
}
