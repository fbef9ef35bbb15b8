// The ring of texts waiting for one of the HUD's message controls: ten entries, the first of which
// (at the read index) is the text on display. The count never passes ten: a text added while ten
// wait takes the place of the oldest one still waiting, never of the one on display, so no text
// is shown twice and the order of the others is kept.
#pragma once

#include <cstdint>

struct HUDMessageEntry {
    static constexpr int32_t kTextLength = 300;
    char16_t text[kTextLength + 1] = {};
    uint32_t time = 0;   // milliseconds on display
};

class CHUDMessageQueue {
public:
    static constexpr uint8_t kEntries = 10;

    // The display time of a text added with time 0: one second and 50 ms a character.
    static uint32_t AutomaticTime(const char16_t* text);

    // Copies at most 300 characters of the text with its time (0 chooses the automatic time);
    // returns the count after the add. A null text is not added (the count is returned as it is).
    uint8_t Add(const char16_t* text, uint32_t timeMs);
    // Drops the entry at the read index; nothing when the ring is empty.
    void Advance();
    void Clear();

    const HUDMessageEntry& Current() const { return m_entries[m_read]; }
    uint8_t Count() const { return m_count; }
    uint8_t ReadIndex() const { return m_read; }
    uint8_t WriteIndex() const { return m_write; }

private:
    static uint8_t Next(uint8_t index) { return static_cast<uint8_t>((index + 1) % kEntries); }

    HUDMessageEntry m_entries[kEntries];
    uint8_t m_write = 0;
    uint8_t m_read = 0;
    uint8_t m_count = 0;
};
