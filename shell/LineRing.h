// A box of up to four lines that are typed out character by character with a blinking cursor:
// the newest line lowest, older lines above it, each leaving a while after it was typed out.
// Drawn through the game's screen-text list.
#pragma once

#include <cstdint>

class CScreenText;

class CLineRing {
public:
    static constexpr int32_t kLines = 4;
    static constexpr int32_t kLineSize = 70;          // 69 characters and the terminator
    static constexpr char16_t kCursor = u'_';
    static constexpr float kTypingTimer = 100000.0f;  // a line stays until it has been typed out

    CLineRing(CScreenText* target, int32_t large);

    void SetStyle(int32_t large);
    // Colour from red, green and blue fractions, opaque.
    void SetColour(float red, float green, float blue);
    void Clear();
    // Queues each newline-separated run as a line; a null text does nothing. Lines beyond the
    // four the ring holds are dropped.
    void AddText(const char16_t* text);
    // Each rendered frame while the game clock runs.
    void Update();

    int32_t Head() const { return m_head; }
    int32_t Held() const { return m_held; }
    int32_t Visible() const { return m_visible; }
    int32_t RevealPosition() const { return m_reveal; }
    const char16_t* Line(int32_t index) const { return m_lines[index]; }
    float LineTimer(int32_t index) const { return m_lineTimers[index]; }
    uint32_t Colour() const { return m_colour; }
    float X() const { return m_x; }
    float Y() const { return m_y; }
    float Scale() const { return m_scale; }
    float CharacterInterval() const { return m_characterInterval; }
    float HoldTime() const { return m_holdTime; }
    int32_t IsCursorEnabled() const { return m_cursorEnabled; }
    void SetBackground(int32_t enabled, uint32_t colour) {
        m_backgroundEnabled = enabled;
        m_backgroundColour = colour;
    }

private:
    void QueueLine(const char16_t* characters, int32_t length);
    void StartNextLine();
    // The character behind the reveal position, taken out of the line.
    char16_t TakeNext();

    CScreenText* m_target;
    uint32_t m_colour = 0;
    uint32_t m_backgroundColour = 0;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_scale = 1.0f;
    float m_characterInterval = 0.0f;
    float m_holdTime = 0.0f;
    float m_blinkInterval = 0.0f;
    int32_t m_cursorEnabled = 0;
    int32_t m_backgroundEnabled = 0;
    int32_t m_head = 0;
    int32_t m_reveal = 0;
    int32_t m_held = 0;
    int32_t m_visible = 0;
    uint8_t m_cursorShown = 1;
    float m_blinkTimer = 0.0f;
    float m_characterTimer = 0.0f;
    float m_lineTimers[kLines] = {};
    char16_t m_pending = 0;
    char16_t m_next = 0;
    char16_t m_lines[kLines][kLineSize] = {};
};

extern CLineRing* g_pLineRings[2];
