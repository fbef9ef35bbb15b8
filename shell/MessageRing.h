// Up to ten centred messages near the bottom of the screen that fade in, stay, fade out and
// scroll up; drawn through a screen-text list of its own.
#pragma once

#include <cstdint>

#include "shell/ScreenText.h"

enum MessageState : int32_t {
    MS_WAITING = 0,
    MS_SHOWN = 1,
    MS_FADING_IN = 2,
    MS_FADING_OUT = 3,
};

struct MessageEntry {
    int32_t state = MS_WAITING;
    uint32_t phaseStart = 0;
    uint32_t shownSince = 0;
    char16_t text[ScreenTextItem::kTextSize] = {};
    uint32_t colour = 0;
    uint32_t currentColour = 0;
};

class CMessageRing : public CScreenText {
public:
    static constexpr int32_t kEntries = 10;
    static constexpr uint32_t kFadeMs = 1500;
    static constexpr float kStartY = 0.85f;

    explicit CMessageRing(int32_t capacity);

    // Queues a message at the newest end, dropping the oldest when all ten are in use.
    void AddMessage(const char16_t* text, uint32_t colour);
    void PopOldest();
    // Pops until empty (the entries' texts stay).
    void ClearMessages();
    // Fades, scrolls and puts the entries into the ring's own list; the caller then draws it.
    void Update();

    int32_t MessageCount() const { return m_messageCount; }
    int32_t Oldest() const { return m_oldest; }
    int32_t NextIndex() const { return m_next; }
    float ScrollY() const { return m_scrollY; }
    const MessageEntry& Entry(int32_t index) const { return m_entries[index]; }

private:
    MessageEntry m_entries[kEntries];
    int32_t m_messageCount = 0;
    int32_t m_oldest = 0;
    int32_t m_next = 0;
    float m_scrollY = kStartY;
};

extern CMessageRing* g_pMessageRing;
