/*
 * Keeps a fixed ring of message slots and prints the ones that qualify as lines of text. Post and
 * PostA both claim a slot through NextMessage, which stamps it with the game clock, and then fill
 * its buffer. Update only clears the active mark of old messages; their text and time stay, which
 * is what lets Draw list them again while the history is shown. The message array belongs to the
 * terminal, while the device, clocks and font are borrowed pointers that it never deletes.
 */
#include "shell/Terminal.h"

#include <new>

#include "Core/Clock.h"
#include "Core/MemTrack.h"
#include "shell/InterfaceMode.h"
#include "render/TextDisplayRenderer.h"

CTerminal* g_pTerminal = nullptr;

namespace {

constexpr uint32_t kBoxFill = 0xFF34571Bu;      // (52, 87, 27, 255)
constexpr uint32_t kBoxOutline = 0xFF587145u;   // (88, 113, 69, 255)
constexpr uint32_t kAlignLeft = 1;
constexpr uint32_t kAlignCentred = 4;

}  // namespace

CTerminalMessage::CTerminalMessage() {
    MEM_OWNER("Terminal", "CTerminalMessage::CTerminalMessage");
    // The trailing parentheses zero the buffer, so a slot that was never posted to holds an empty
    // string.
    text = new char16_t[kTextSize]();
}

CTerminalMessage::~CTerminalMessage() {
    MEM_OWNER("Terminal", "CTerminalMessage::~CTerminalMessage");
    delete[] text;
}

CTerminal::CTerminal(CTextDisplayDevice* device, CClock* gameClock, CClock* realClock, CTextDisplayFont* font,
                     int32_t messageCount)
    : m_device(device), m_gameClock(gameClock), m_realClock(realClock), m_font(font) {
    // At least one slot must exist, because NextMessage and Draw take remainders by this count.
    m_messageCount = messageCount > 0 ? messageCount : 1;
    MEM_OWNER("Terminal", "CTerminal::CTerminal");
    m_messages = new CTerminalMessage[m_messageCount];
    // With m_x at 100 this leaves equal margins: on a 1280-wide screen the width is 1080 and the
    // right edge falls at 1180.
    m_width = (device ? device->GetScreenWidth() : 0) - 200;
}

CTerminal::~CTerminal() {
    MEM_OWNER("Terminal", "CTerminal::~CTerminal");
    delete[] m_messages;
}

void CTerminal::SetContext(CTextDisplayDevice* device, CClock* gameClock, CClock* realClock, CTextDisplayFont* font) {
    m_device = device;
    m_gameClock = gameClock;
    m_realClock = realClock;
    m_font = font;
}

uint32_t CTerminal::Now() const { return m_gameClock ? m_gameClock->GetMilliseconds() : 0; }

void CTerminal::Reset() {
    for (int32_t i = 0; i < m_messageCount; ++i) {
        m_messages[i].active = 0;
        m_messages[i].time = -1;
    }
}

// Showing the history also enables the terminal, since Draw prints nothing while it is disabled.
// Hiding it leaves the terminal enabled.
void CTerminal::ToggleHistory() {
    if (m_historyShown) {
        m_historyShown = 0;
    } else {
        m_historyShown = 1;
        m_enabled = 1;
    }
}

int32_t CTerminal::SwapSpare(int32_t value) {
    const int32_t old = m_spare;
    m_spare = value;
    return old;
}

// Once every slot has been used, the oldest post is overwritten, even if it is still showing.
CTerminalMessage& CTerminal::NextMessage() {
    CTerminalMessage& message = m_messages[m_nextPost];
    m_nextPost = (m_nextPost + 1) % m_messageCount;
    message.active = 1;
    message.time = static_cast<int32_t>(Now());
    return message;
}

void CTerminal::Post(const char16_t* text) {
    CTerminalMessage& message = NextMessage();
    message.narrow = 0;
    int i = 0;
    // A null text still takes a slot and shows as an empty line. The loop stops at index 254 at
    // the latest, which keeps room for the terminator.
    for (; text && text[i] != 0 && i < CTerminalMessage::kTextSize - 1; ++i) message.text[i] = text[i];
    message.text[i] = 0;
}

void CTerminal::PostA(const char* text) {
    CTerminalMessage& message = NextMessage();
    message.narrow = 1;
    char* bytes = reinterpret_cast<char*>(message.text);
    int i = 0;
    for (; text && text[i] != 0 && i < CTerminalMessage::kTextSize - 1; ++i) bytes[i] = text[i];
    bytes[i] = 0;
}

void CTerminal::Update() {
    const uint32_t now = Now();
    for (int32_t i = 0; i < m_messageCount; ++i) {
        CTerminalMessage& message = m_messages[i];
        // A message posted at 5000 ms stays active up to and including 7000 and is cleared by the
        // first update after that.
        if (message.active && static_cast<uint32_t>(message.time) + kShowMs < now) message.active = 0;
    }
}

void CTerminal::Draw() {
    // Reset ahead of the early returns, so VisibleCount reports 0 whenever nothing is drawn.
    m_visibleCount = 0;
    if (g_guiHidden == 1 || !m_font) return;
    const int32_t h = m_font->GetLineHeight();
    if (!m_enabled) return;
    auto qualifies = [&](const CTerminalMessage& message) {
        return message.active || (m_historyShown && message.time != -1);
    };
    // Counted before drawing because the box height depends on it: three lines of height 16 need a
    // box 48 high.
    for (int32_t i = 0; i < m_messageCount; ++i) m_visibleCount += qualifies(m_messages[i]) ? 1 : 0;
    if (m_visibleCount == 0) return;

    TextRect rect{m_x - 2, m_y - m_margin - 9, m_x + m_width, m_y - m_margin + h + 2};
    if (m_box && m_device) {
        m_device->DrawFramedQuad(static_cast<float>(m_x - 2), static_cast<float>(m_y - m_margin),
                                 static_cast<float>(m_width + 2), static_cast<float>(h * m_visibleCount), kBoxFill,
                                 kBoxOutline);
    }
    if (!m_keepColour) m_font->SetColour(0xFFFFFFFFu);
    const uint32_t alignment = m_centred ? kAlignCentred : kAlignLeft;
    int32_t drawn = 0;
    for (int32_t n = 0; n < m_messageCount && drawn < m_visibleCount; ++n) {
        const CTerminalMessage& message = m_messages[(m_firstIndex + n) % m_messageCount];
        if (!qualifies(message)) continue;
        if (message.narrow) {
            m_font->PrintFormattedA(reinterpret_cast<const char*>(message.text), rect, alignment, 0, 1);
        } else {
            m_font->PrintFormatted(message.text, rect, alignment, 0, 1);
        }
        rect.top += h;
        rect.bottom += h;
        ++drawn;
    }
}
