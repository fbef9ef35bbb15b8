// One sprite a cut-scene puts over the screen for a time: its sprite of the effect sheet (-1:
// the entry is free), the seconds left and the screen rectangle it is drawn into.
#pragma once

class COverlaySprite {
public:
    // Takes the sprite and time; the rectangle is four screen fractions (left, right, top,
    // bottom) scaled to a screen of the given size, each cut to whole pixels.
    void Set(int spriteIndex, const float rectangle[4], float seconds, int screenWidth, int screenHeight);
    // The same on the render device's screen.
    void Set(int spriteIndex, const float rectangle[4], float seconds);

    int sprite = -1;
    float timeLeft = 0.0f;
    int left = 0, top = 0, right = 0, bottom = 0;
};
