#include "shell/screens/ScreenMessageLog.h"

CScreenMessageLog::LineLook CScreenMessageLog::Look(uint32_t ageMs, float renderHeight) {
    float t = static_cast<float>(ageMs) * 0.0004f;
    if (t > 1.0f) t = 1.0f;
    // Slides up into place in the first 250 ms, stands, and fades out from 850 ms to 2500 ms.
    const float factor = t <= 0.34f ? 1.0f : (1.0f - t) * 1.5151515f;
    const float rise = t < 0.1f ? (0.1f - t) * 10.0f * (renderHeight * 0.15f) : 0.0f;
    int alpha = static_cast<int>(factor * 255.0f);
    if (alpha < 0) alpha = 0;
    if (alpha > 255) alpha = 255;
    return {alpha, rise};
}

void CScreenMessageLog::MoveLine(int from, int to) {
    for (int i = 0; i < kTextSize; ++i) m_texts[to][i] = m_texts[from][i];
    m_times[to] = m_times[from];
    m_texts[from][0] = 0;
    m_times[from] = kFreeTime;
}

void CScreenMessageLog::Add(const char16_t* text, uint32_t nowMs) {
    int line = 0;
    while (line < kLineCount && m_times[line] != kFreeTime) ++line;
    if (line == kLineCount) {
        for (int i = 1; i < kLineCount; ++i) MoveLine(i, i - 1);
        line = kLineCount - 1;
    }
    int n = 0;
    for (; text && text[n] && n < kTextSize - 1; ++n) m_texts[line][n] = text[n];
    m_texts[line][n] = 0;
    // The free mark is never a time: a line added at that very millisecond still counts as used.
    m_times[line] = nowMs == kFreeTime ? nowMs - 1 : nowMs;
}

void CScreenMessageLog::Expire(uint32_t nowMs) {
    for (int i = 0; i < kLineCount; ++i) {
        if (m_times[i] != kFreeTime && nowMs - m_times[i] > kLifeMs) {
            m_times[i] = kFreeTime;
            m_texts[i][0] = 0;
        }
    }
    // Closes the gaps: every used line moves up into the first free line above it.
    int free = 0;
    for (int i = 0; i < kLineCount; ++i) {
        if (m_times[i] == kFreeTime) continue;
        if (i != free) MoveLine(i, free);
        ++free;
    }
}

