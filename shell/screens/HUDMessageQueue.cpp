#include "shell/screens/HUDMessageQueue.h"

uint32_t CHUDMessageQueue::AutomaticTime(const char16_t* text) {
    uint64_t length = 0;
    while (text[length] != 0) ++length;
    // (characters x 0.05 + 1.0) x 1000 ms, in whole numbers so that no rounding shortens it.
    const uint64_t ms = length * 50u + 1000u;
    return ms > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(ms);
}

uint8_t CHUDMessageQueue::Add(const char16_t* text, uint32_t timeMs) {
    if (!text) return m_count;
    if (m_count == kEntries) {
        // Full: the oldest waiting entry (after the one on display) leaves, the others move up
        // one place and the new text goes last; the write index stays where it is.
        uint8_t slot = Next(m_read);
        for (int32_t i = 0; i < kEntries - 2; ++i) {
            m_entries[slot] = m_entries[Next(slot)];
            slot = Next(slot);
        }
        m_write = slot;
        --m_count;
    }
    HUDMessageEntry& entry = m_entries[m_write];
    int32_t i = 0;
    for (; i < HUDMessageEntry::kTextLength && text[i] != 0; ++i) entry.text[i] = text[i];
    entry.text[i] = 0;
    entry.time = timeMs != 0 ? timeMs : AutomaticTime(text);
    ++m_count;
    m_write = Next(m_write);
    return m_count;
}

void CHUDMessageQueue::Advance() {
    if (m_count == 0) return;
    --m_count;
    m_read = Next(m_read);
}

void CHUDMessageQueue::Clear() {
    m_write = 0;
    m_read = 0;
    m_count = 0;
}
