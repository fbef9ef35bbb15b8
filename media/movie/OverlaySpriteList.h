// The sprites cut-scenes put over the screen: up to eight, each drawn from the environment's
// effect sprite sheet into its rectangle until its time runs out. The frame renderer updates the
// list once per frame with the game clock's frame time (so a paused game freezes them); the end
// of a movie clears it.
#pragma once

#include "media/movie/OverlaySprite.h"

class CSpriteRender;

constexpr int kOverlaySpriteCount = 8;

class COverlaySpriteList {
public:
    virtual ~COverlaySpriteList() = default;

    // The first free entry, or null when all eight are used.
    COverlaySprite* FindFree();
    void Clear();
    // Counts each entry's time down; an entry with time left (0 included) is drawn, one whose
    // time fell below 0 is freed without drawing.
    void Update(float elapsed, CSpriteRender* sheet);
    // The same with the environment's effect sprite sheet.
    void Update(float elapsed);

    const COverlaySprite& Entry(int index) const { return sprites[index]; }

private:
    COverlaySprite sprites[kOverlaySpriteCount];
};

extern COverlaySpriteList g_overlaySpriteList;

// The script operation: shows the sprite in the rectangle (screen fractions left, right, top,
// bottom) for the seconds; nothing when eight are already shown.
void OverlaySpriteAdd(int sprite, const float rectangle[4], float seconds);
