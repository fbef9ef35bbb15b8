/*
 * Keeps messages in a ring of ten entries, steps them through waiting, fading in, shown and fading
 * out, and adds them to its own screen-text list. The live entries are the m_messageCount slots
 * from m_oldest on, and m_next is the slot after them. Update first pops finished entries, then
 * moves states and colours on by the game clock, and last places the entries from the newest
 * upwards.
 */
#include "shell/MessageRing.h"

#include "Core/Clock.h"

CMessageRing* g_pMessageRing = nullptr;

namespace {

constexpr float kEmptyLineStep = 0.015f;
constexpr float kMessageLineStep = 0.035f;
constexpr float kStartFadeInBelow = 0.99f;
constexpr float kStartFadeOutAbove = 0.96f;
constexpr float kScrollPerSecond = 0.027f;


// Scales all four bytes, alpha included: 0xFF804020 at 0.5 gives 0x7F402010. The clamp comes first
// because converting a negative float to an unsigned integer is undefined.
uint32_t ScaleColour(uint32_t colour, float t) {
    if (t < 0.0f) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t channel = (colour >> shift) & 0xFF;
        result |= (static_cast<uint32_t>(static_cast<float>(channel) * t) & 0xFF) << shift;
    }
    return result;
}

}  // namespace

CMessageRing::CMessageRing(int32_t capacity) : CScreenText(capacity) {}

void CMessageRing::AddMessage(const char16_t* text, uint32_t colour) {
    // In a full ring m_next equals m_oldest, so the oldest entry has to go before its slot is
    // overwritten.
    if (m_messageCount == kEntries) PopOldest();
    MessageEntry& entry = m_entries[m_next];
    entry = MessageEntry{};
    int i = 0;
    for (; text && text[i] != 0 && i < ScreenTextItem::kTextSize - 1; ++i) entry.text[i] = text[i];
    entry.text[i] = 0;
    entry.colour = colour;
    entry.currentColour = colour;
    m_next = (m_next + 1) % kEntries;
    ++m_messageCount;
}

void CMessageRing::PopOldest() {
    if (m_messageCount <= 0) return;
    m_oldest = (m_oldest + 1) % kEntries;
    --m_messageCount;
}

void CMessageRing::ClearMessages() {
    while (m_messageCount > 0) PopOldest();
}

void CMessageRing::Update() {
    const uint32_t now = GameMilliseconds();
    float y = m_scrollY;

    while (m_messageCount > 0) {
        const MessageEntry& oldest = m_entries[m_oldest];
        // The unsigned difference stays right when the millisecond counter wraps. Entries leave
        // only from the oldest end, so an empty one behind a live message stays as a small gap
        // until its turn.
        const bool faded = oldest.state == MS_FADING_OUT && now - oldest.phaseStart > kFadeMs;
        if (oldest.text[0] != 0 && !faded) break;
        PopOldest();
    }

    for (int32_t n = 0; n < m_messageCount; ++n) {
        MessageEntry& entry = m_entries[(m_oldest + n) % kEntries];
        if (entry.state == MS_SHOWN && now - entry.shownSince > kFadeMs) {
            entry.state = MS_FADING_OUT;
            entry.phaseStart = now;
        } else if (entry.state == MS_FADING_IN && now - entry.phaseStart > kFadeMs) {
            entry.state = MS_SHOWN;
            entry.shownSince = now;
        }
        if (entry.state == MS_FADING_IN || entry.state == MS_FADING_OUT) {
            float t = static_cast<float>(now - entry.phaseStart) / static_cast<float>(kFadeMs);
            if (entry.state == MS_FADING_OUT) t = 1.0f - t;
            entry.currentColour = ScaleColour(entry.colour, t);
        } else {
            entry.currentColour = entry.colour;
        }
    }

    if (m_messageCount == 0) return;
    {
        int32_t index = m_next;
        for (int32_t n = 0; n < m_messageCount; ++n) {
            index = (index + kEntries - 1) % kEntries;
            MessageEntry& entry = m_entries[index];
            if (entry.text[0] == 0) {
                y -= kEmptyLineStep;
                continue;
            }
            if (entry.state == MS_WAITING) {
                if (y < kStartFadeInBelow) {
                    entry.state = MS_FADING_IN;
                    entry.phaseStart = now;
                }
            } else {
                // The last argument is black with the message's own alpha, so the backing fades
                // with the text.
                Add(entry.text, 0.0f, y, STA_CENTRED_X, 100.0f, entry.currentColour, entry.currentColour & 0xFF000000u);
                // At the start height of 0.85 this holds as soon as an entry is shown, so its
                // fade-out begins in the same Update that ended its fade-in.
                if (y < kStartFadeOutAbove && entry.state == MS_SHOWN) {
                    entry.state = MS_FADING_OUT;
                    entry.phaseStart = now;
                }
            }
            y -= kMessageLineStep;
        }
    }

    if (m_scrollY > kStartY) m_scrollY -= GameFrameTime() * kScrollPerSecond;
}
