// Cheats: words typed on the keyboard while cheat typing is on, sequences of keys (with Left
// Shift held) and of game-pad inputs, and the four program-wide cheat flags.
#pragma once

#include <cstdint>

using CheatAction = void (*)();

struct CheatWord {
    char* word = nullptr;   // owned copy
    CheatAction action = nullptr;
};

class CCheat {
public:
    static constexpr int32_t kMaxWords = 64;
    static constexpr int32_t kRingSize = 256;
    static constexpr int kKeypadEnter = 284;

    CCheat();
    ~CCheat();
    CCheat(const CCheat&) = delete;
    CCheat& operator=(const CCheat&) = delete;

    // 1 when the word was added; 0 for a full table, an empty word, a word longer than the typed
    // ring, or when the copy cannot be made.
    int AddCheat(const char* word, CheatAction action);
    // Switching typing off also empties the ring.
    void SetTyping(int32_t on);
    // The typing step, run by the in-game frame instead of its key handling while typing is on.
    void Update();

    int32_t IsTyping() const { return m_typing; }
    int32_t Count() const { return m_count; }
    int32_t Longest() const { return m_longest; }
    int32_t WritePosition() const { return m_writePosition; }
    const char* Ring() const { return m_ring; }

private:
    void ClearRing();
    bool EndsWith(const char* word) const;

    CheatWord* m_words = nullptr;
    int32_t m_typing = 0;
    int32_t m_count = 0;
    char m_ring[kRingSize] = {};
    int32_t m_writePosition = 0;
    int32_t m_longest = 0;
};

extern CCheat* g_pCheat;

// Cheat flags. A: the saves allowance does not refuse saving. B: the detection check answers.
// C: empty items and magazines are refilled. D: read by the unit and AI code.
extern int32_t g_cheatFlagA;
extern int32_t g_cheatFlagB;
extern int32_t g_cheatFlagC;
extern int32_t g_cheatFlagD;

// The character a key code types (US layout; Shift gives the shifted character); 0 for none.
char CheatKeyToChar(int code, bool shift);

// The sequence step of the screens stage and the pause screen.
void checkSequenceCheats();
// Key sequences are stored with every code combined with this byte by exclusive-or.
constexpr int32_t kCheatKeyScramble = 0x5A;
// 1 when the sequence has just been completed (progress starts over).
int advanceKeySequence(int32_t* progress, const int32_t* sequence, int32_t length);
// Pad sequences end with a negative entry; 1 when it has just been reached.
int advancePadSequence(int32_t* progress, const int32_t* sequence, int32_t entries);

// How far each of the six sequences has come; kept across stages, reset by nothing but the
// sequences themselves.
struct CheatSequenceProgress {
    int32_t levelPad = 0;
    int32_t levelKey = 0;
    int32_t campaignPad = 0;
    int32_t screensPad = 0;
    int32_t campaignKey = 0;
    int32_t screensKey = 0;
};
extern CheatSequenceProgress g_cheatProgress;

// The six sequences: scrambled key codes, or pad input indexes ending with a negative entry.
extern const int32_t kLevelKeySequence[13];
extern const int32_t kCampaignKeySequence[11];
extern const int32_t kScreensKeySequence[11];
extern const int32_t kLevelPadSequence[13];
extern const int32_t kCampaignPadSequence[13];
extern const int32_t kScreensPadSequence[13];
