// The three-line message log drawn over the HUD: each line holds a text and the game time it was
// added; a line leaves 2500 ms later and the lines below it move up. A fourth text pushes the
// oldest out at once.
#pragma once

#include <cstdint>

class CScreenMessageLog {
public:
    static constexpr int kLineCount = 3;
    static constexpr int kTextSize = 256;
    static constexpr uint32_t kLifeMs = 2500;
    static constexpr uint32_t kFreeTime = 0xFFFFFFFFu;

    // How a line of a given age looks: its alpha (0-255) and how far below its place it is.
    struct LineLook {
        int alpha;
        float rise;
    };
    static LineLook Look(uint32_t ageMs, float renderHeight);

    // Copies at most kTextSize - 1 characters (a null text adds an empty line).
    void Add(const char16_t* text, uint32_t nowMs);
    // Frees the lines older than kLifeMs, then closes the gaps from the top.
    void Expire(uint32_t nowMs);

    // Every line free (the tests start from an empty log; the game's lines are freed by time).
    void Clear() {
        for (int i = 0; i < kLineCount; ++i) {
            m_times[i] = kFreeTime;
            m_texts[i][0] = 0;
        }
    }
    bool IsUsed(int line) const { return line >= 0 && line < kLineCount && m_times[line] != kFreeTime; }
    const char16_t* GetText(int line) const { return m_texts[line]; }
    uint32_t GetTime(int line) const { return m_times[line]; }

private:
    void MoveLine(int from, int to);

    char16_t m_texts[kLineCount][kTextSize] = {};
    uint32_t m_times[kLineCount] = {kFreeTime, kFreeTime, kFreeTime};
};
