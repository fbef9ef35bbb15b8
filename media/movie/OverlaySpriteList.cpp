#include "media/movie/OverlaySpriteList.h"

#include "render/SpriteRender.h"
#include "world/Environment.h"

COverlaySpriteList g_overlaySpriteList;

COverlaySprite* COverlaySpriteList::FindFree() {
    for (COverlaySprite& entry : sprites) {
        if (entry.sprite == -1) return &entry;
    }
    return nullptr;
}

void COverlaySpriteList::Clear() {
    for (COverlaySprite& entry : sprites) entry.sprite = -1;
}

void COverlaySpriteList::Update(float elapsed, CSpriteRender* sheet) {
    // The sprites are drawn with their own alpha (shader mode 3): left in whatever mode the frame
    // had set, a glow's soft edge came out as a solid square of its colour.
    constexpr int kSpriteShaderMode = 3;
    int previousMode = -1;
    for (COverlaySprite& entry : sprites) {
        if (entry.sprite == -1) continue;
        entry.timeLeft -= elapsed;
        if (entry.timeLeft < 0.0f) {
            entry.sprite = -1;
            continue;
        }
        if (!sheet) continue;
        if (previousMode == -1) previousMode = sheet->SetShaderMode(kSpriteShaderMode);
        sheet->DrawStretched(entry.sprite, entry.left, entry.top, entry.right, entry.bottom);
    }
    if (previousMode != -1) sheet->SetShaderMode(previousMode);
}

void COverlaySpriteList::Update(float elapsed) {
    Update(elapsed, g_pEnvironment ? g_pEnvironment->GetEffectSpriteSheet() : nullptr);
}

void OverlaySpriteAdd(int sprite, const float rectangle[4], float seconds) {
    if (!rectangle) return;
    if (COverlaySprite* entry = g_overlaySpriteList.FindFree()) entry->Set(sprite, rectangle, seconds);
}
