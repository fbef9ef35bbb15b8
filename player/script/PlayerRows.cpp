// Screen-effect rows of the local player's family: the screen-noise overlay (also what a movie's
// letterbox events switch), flashes and fades.
#include "player/script/ScriptRows.h"

#include "render/ScreenEffects.h"

int32_t script::ScreenNoiseOn() {
    if (!g_pScreenEffects) return 0;
    g_pScreenEffects->SetNoise(1);
    return 1;
}

int32_t script::ScreenNoiseOff() {
    if (!g_pScreenEffects) return 0;
    g_pScreenEffects->SetNoise(0);
    return 1;
}

int32_t script::ScreenFlash(float duration, int32_t red, int32_t green, int32_t blue) {
    if (!g_pScreenEffects) return 0;
    g_pScreenEffects->Flash(Milliseconds(duration), red, green, blue);
    return 1;
}

void script::ScreenFadeIn(float duration, int32_t red, int32_t green, int32_t blue) {
    if (g_pScreenEffects) g_pScreenEffects->FadeIn(Milliseconds(duration), red, green, blue);
}

int32_t script::ScreenFadeOut(float duration, int32_t red, int32_t green, int32_t blue) {
    if (!g_pScreenEffects) return 0;
    g_pScreenEffects->FadeOut(Milliseconds(duration), red, green, blue);
    return 1;
}
