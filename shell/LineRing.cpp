/*
 * Types text out one character at a time in a ring of line buffers and hands the visible lines to
 * a CScreenText. AddText splits a text into lines and QueueLine stores them; Update draws, reveals
 * characters, starts queued lines and drops the oldest. m_head is the newest visible line, with
 * older ones at rising indices and queued ones before it. The buffer being typed is also the one
 * drawn, so the characters displaced by the cursor and the terminator wait in m_pending and
 * m_next.
 */
#include "shell/LineRing.h"

#include <bit>

#include "Core/Clock.h"
#include "shell/ScreenText.h"

CLineRing* g_pLineRings[2] = {nullptr, nullptr};

namespace {

constexpr uint32_t kDefaultColour = 0xFF2FFF2Fu;
constexpr float kLineStep = 0.035f;

}  // namespace

CLineRing::CLineRing(CScreenText* target, int32_t large) : m_target(target) { SetStyle(large); }

void CLineRing::SetStyle(int32_t large) {
    m_colour = kDefaultColour;
    m_backgroundColour = 0;
    m_x = 0.08f;
    m_characterInterval = std::bit_cast<float>(0x3D088888u);
    m_holdTime = std::bit_cast<float>(0x3FAAAA8Fu);
    m_blinkInterval = 0.2f;
    m_cursorEnabled = 1;
    m_backgroundEnabled = 0;
    m_y = large ? 0.5f : 0.85f;
    m_scale = large ? 1.25f : 1.0f;
}

void CLineRing::SetColour(float red, float green, float blue) {
    // Each fraction times 255, truncated and cut to a byte.
    const auto channel = [](float fraction) -> uint32_t {
        return static_cast<uint8_t>(static_cast<int32_t>(fraction * 255.0f));
    };
    m_colour = 0xFF000000u | channel(red) << 16 | channel(green) << 8 | channel(blue);
}

void CLineRing::Clear() {
    m_held = 0;
    m_visible = 0;
}

void CLineRing::AddText(const char16_t* text) {
    if (!text) return;
    const char16_t* lineStart = text;
    for (const char16_t* c = text;; ++c) {
        if (*c == u'\n' || *c == 0) {
            QueueLine(lineStart, static_cast<int32_t>(c - lineStart));
            if (*c == 0) break;
            lineStart = c + 1;
        }
    }
    // Time still owed from the last typing is dropped, or the new text would start with a burst.
    if (m_characterTimer < 0.0f) m_characterTimer = 0.0f;
}

void CLineRing::QueueLine(const char16_t* characters, int32_t length) {
    if (m_held >= kLines) return;
    // Queued lines run downwards from the slot before m_head: with m_head 0, one line visible and
    // one already waiting in slot 3, the new one gets (0 + 4 + 1 - 2 - 1) % 4 = 2.
    const int32_t slot = (m_head + kLines + m_visible - m_held - 1) % kLines;
    ++m_held;
    if (length > kLineSize - 1) length = kLineSize - 1;
    char16_t* line = m_lines[slot];
    for (int32_t i = 0; i < kLineSize; ++i) line[i] = i < length ? characters[i] : 0;
    if (m_visible == 0) StartNextLine();
}

// Zeroing the slot ends the text right behind the cursor: "ABC" is drawn as "_", "A_", "AB_" and
// "ABC_" while the cursor is shown.
char16_t CLineRing::TakeNext() {
    char16_t* line = m_lines[m_head];
    if (m_reveal + 1 >= kLineSize) return 0;
    const char16_t c = line[m_reveal + 1];
    line[m_reveal + 1] = 0;
    return c;
}

void CLineRing::StartNextLine() {
    // Wipes the cursor from the line typed last, which has to happen before m_head and m_reveal
    // move on.
    m_lines[m_head][m_reveal < kLineSize ? m_reveal : kLineSize - 1] = 0;
    ++m_visible;
    m_reveal = 0;
    m_head = (m_head + kLines - 1) % kLines;
    char16_t* line = m_lines[m_head];
    m_pending = line[0];
    m_next = m_pending ? line[1] : 0;
    line[0] = m_cursorShown ? kCursor : 0;
    line[1] = 0;
    m_lineTimers[m_head] = kTypingTimer;
}

void CLineRing::Update() {
    if (m_held == 0) return;
    const float dt = GameFrameTime();

    float y = m_y;
    const float step = m_scale * kLineStep;
    for (int32_t n = 0; n < m_visible; ++n) {
        const int32_t index = (m_head + n) % kLines;
        if (m_target) {
            m_target->Add(m_lines[index], m_x, y, 0, m_scale * 100.0f, m_colour,
                          m_backgroundEnabled ? m_backgroundColour : 0);
        }
        m_lineTimers[index] -= dt;
        y -= step;
    }

    if (m_pending) {
        m_characterTimer -= dt;
        // A slow frame types several characters: with the timer at 0 and an interval of about
        // 0.033, a frame of 0.05 types two.
        while (m_pending && m_characterTimer <= 0.0f) {
            m_characterTimer += m_characterInterval;
            char16_t* line = m_lines[m_head];
            line[m_reveal] = m_pending;
            ++m_reveal;
            if (m_reveal < kLineSize) line[m_reveal] = m_cursorShown ? kCursor : 0;
            m_pending = m_next;
            m_next = m_pending ? TakeNext() : 0;
            if (!m_pending) {
                m_lineTimers[m_head] = m_holdTime;
                if (m_visible < m_held) StartNextLine();
            }
        }
    }
    if (!m_pending && m_backgroundEnabled) m_cursorEnabled = 0;
    // QueueLine starts a line only when none is visible, so one queued while the last is on hold
    // starts here.
    if (!m_pending && m_visible < m_held) StartNextLine();

    const int32_t oldest = (m_head + m_visible - 1) % kLines;
    if (m_visible > 0 && m_lineTimers[oldest] < 0.0f) {
        --m_held;
        --m_visible;
    }

    if (m_cursorEnabled) {
        m_blinkTimer -= dt;
        if (m_blinkTimer < 0.0f) {
            m_blinkTimer = m_blinkInterval;
            m_cursorShown = m_cursorShown ? 0 : 1;
            if (m_reveal < kLineSize) m_lines[m_head][m_reveal] = m_cursorShown ? kCursor : 0;
        }
    }
}
