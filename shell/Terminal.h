// The terminal: a boxed list of console lines at the top of the screen. Posted lines show for two
// seconds; with the history shown the expired ones are listed as well.
#pragma once

#include <cstdint>

class CClock;
class CTextDisplayDevice;
class CTextDisplayFont;

class CTerminalMessage {
public:
    static constexpr int kTextSize = 255;

    CTerminalMessage();
    ~CTerminalMessage();
    CTerminalMessage(const CTerminalMessage&) = delete;
    CTerminalMessage& operator=(const CTerminalMessage&) = delete;

    // Wide text, or 8-bit text in the same buffer when narrow is set.
    char16_t* text = nullptr;
    int32_t active = 0;
    int32_t time = -1;       // game ms when posted; -1 never
    int32_t narrow = 0;
};

class CTerminal {
public:
    static constexpr uint32_t kShowMs = 2000;

    CTerminal(CTextDisplayDevice* device, CClock* gameClock, CClock* realClock, CTextDisplayFont* font,
              int32_t messageCount);
    ~CTerminal();
    CTerminal(const CTerminal&) = delete;
    CTerminal& operator=(const CTerminal&) = delete;

    void SetContext(CTextDisplayDevice* device, CClock* gameClock, CClock* realClock, CTextDisplayFont* font);
    // Every message inactive and never posted; the texts stay.
    void Reset();
    void ToggleHistory();
    void Update();
    void Draw();
    // Puts a line in the next message, cut to 254 characters.
    void Post(const char16_t* text);
    void PostA(const char* text);
    // Swaps the spare word that a script function keeps here.
    int32_t SwapSpare(int32_t value);

    int32_t MessageCount() const { return m_messageCount; }
    const CTerminalMessage& Message(int32_t index) const { return m_messages[index]; }
    int32_t VisibleCount() const { return m_visibleCount; }
    int32_t IsHistoryShown() const { return m_historyShown; }
    int32_t IsEnabled() const { return m_enabled; }
    void SetEnabled(int32_t on) { m_enabled = on; }
    void SetBox(int32_t on) { m_box = on; }
    void SetCentred(int32_t on) { m_centred = on; }
    void SetKeepColour(int32_t on) { m_keepColour = on; }

private:
    uint32_t Now() const;
    CTerminalMessage& NextMessage();

    CTextDisplayDevice* m_device;
    CClock* m_gameClock;
    CClock* m_realClock;
    CTextDisplayFont* m_font;
    CTerminalMessage* m_messages = nullptr;
    int32_t m_messageCount = 0;
    int32_t m_historyShown = 0;
    int32_t m_firstIndex = 0;
    int32_t m_nextPost = 0;
    int32_t m_width = 0;
    int32_t m_x = 100;
    int32_t m_y = 24;
    int32_t m_margin = 10;
    int32_t m_visibleCount = 0;
    int32_t m_enabled = 1;
    int32_t m_spare = 0;
    int32_t m_box = 1;
    int32_t m_centred = 1;
    int32_t m_keepColour = 0;
};

extern CTerminal* g_pTerminal;
