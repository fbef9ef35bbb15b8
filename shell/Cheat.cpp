/*
 * Recognises cheats in two independent ways. CCheat collects typed characters in a ring and, after
 * each one, looks for the longest registered word the ring now ends with, then runs that word's
 * action. The sequence functions store no characters, only the index of the next expected key or
 * pad input, held in g_cheatProgress. checkSequenceCheats uses the current stage to decide which
 * sequences may advance, and applies the effect of a completed one.
 */
#include "shell/Cheat.h"

#include <cstring>
#include <new>

#include "Core/Clock.h"
#include "Core/Input.h"
#include "Core/MemTrack.h"
#include "shell/StageSequencer.h"

CCheat* g_pCheat = nullptr;
int32_t g_cheatFlagA = 0;
int32_t g_cheatFlagB = 1;
int32_t g_cheatFlagC = 0;
int32_t g_cheatFlagD = 1;
CheatSequenceProgress g_cheatProgress;

namespace {

constexpr int kLeftShift = 42;
constexpr int kRightShift = 54;

// Exclusive-or undoes itself, so advanceKeySequence gets the scan code back with the same
// operation: 0x13 is stored as 0x49, and 0x49 ^ 0x5A is 0x13 again.
constexpr int32_t K(int32_t code) { return code ^ kCheatKeyScramble; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The typing keys of the main block, by set-1 scan code: plain and shifted.
struct KeyCharacter {
    int code;
    char plain;
    char shifted;
};

constexpr KeyCharacter kKeyCharacters[] = {
    {0x02, '1', '!'}, {0x03, '2', '@'}, {0x04, '3', '#'}, {0x05, '4', '$'}, {0x06, '5', '%'},
    {0x07, '6', '^'}, {0x08, '7', '&'}, {0x09, '8', '*'}, {0x0A, '9', '('}, {0x0B, '0', ')'},
    {0x0C, '-', '_'}, {0x0D, '=', '+'}, {0x10, 'q', 'Q'}, {0x11, 'w', 'W'}, {0x12, 'e', 'E'},
    {0x13, 'r', 'R'}, {0x14, 't', 'T'}, {0x15, 'y', 'Y'}, {0x16, 'u', 'U'}, {0x17, 'i', 'I'},
    {0x18, 'o', 'O'}, {0x19, 'p', 'P'}, {0x1A, '[', '{'}, {0x1B, ']', '}'}, {0x1E, 'a', 'A'},
    {0x1F, 's', 'S'}, {0x20, 'd', 'D'}, {0x21, 'f', 'F'}, {0x22, 'g', 'G'}, {0x23, 'h', 'H'},
    {0x24, 'j', 'J'}, {0x25, 'k', 'K'}, {0x26, 'l', 'L'}, {0x27, ';', ':'}, {0x28, '\'', '"'},
    {0x29, '`', '~'}, {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'}, {0x2E, 'c', 'C'},
    {0x2F, 'v', 'V'}, {0x30, 'b', 'B'}, {0x31, 'n', 'N'}, {0x32, 'm', 'M'}, {0x33, ',', '<'},
    {0x34, '.', '>'}, {0x35, '/', '?'}, {0x39, ' ', ' '},
};

}  // namespace

// REFILLTHEGUNS, ALLCHAPTERS and PICTURESHOW, typed with Left Shift held.
const int32_t kLevelKeySequence[13] = {K(0x13), K(0x12), K(0x21), K(0x17), K(0x26), K(0x26), K(0x14),
                                       K(0x23), K(0x12), K(0x22), K(0x16), K(0x31), K(0x1F)};
const int32_t kCampaignKeySequence[11] = {K(0x1E), K(0x26), K(0x26), K(0x2E), K(0x23), K(0x1E),
                                          K(0x19), K(0x14), K(0x12), K(0x13), K(0x1F)};
const int32_t kScreensKeySequence[11] = {K(0x19), K(0x17), K(0x2E), K(0x14), K(0x16), K(0x13),
                                         K(0x12), K(0x1F), K(0x23), K(0x18), K(0x11)};
// Buttons of the first pad.
const int32_t kLevelPadSequence[13] = {3, 3, 1, 1, 2, 0, 2, 0, 4, 5, -1, -1, -1};
const int32_t kCampaignPadSequence[13] = {4, 5, 4, 5, 6, 7, 6, 7, -1, -1, -1, -1, -1};
const int32_t kScreensPadSequence[13] = {7, 6, 5, 4, 0, 1, 2, 3, -1, -1, -1, -1, -1};

char CheatKeyToChar(int code, bool shift) {
    for (const KeyCharacter& key : kKeyCharacters) {
        if (key.code == code) return shift ? key.shifted : key.plain;
    }
    return 0;
}

CCheat::CCheat() {
    MEM_OWNER("Cheat", "CCheat::CCheat");
    m_words = new CheatWord[kMaxWords];
}

CCheat::~CCheat() {
    // Only the first m_count entries hold copies made by AddCheat. They are freed before the
    // array, since their pointers are read from it.
    for (int32_t i = 0; i < m_count; ++i) {
        MEM_OWNER("Cheat", "CCheat::~CCheat");
        delete[] m_words[i].word;
    }
    MEM_OWNER("Cheat", "CCheat::~CCheat");
    delete[] m_words;
}

// The table takes its own copy, so the caller's string need not outlive the call. A word may be
// added twice; Update then runs the earlier entry. A null action is accepted and simply does
// nothing when its word is typed.
int CCheat::AddCheat(const char* word, CheatAction action) {
    if (m_count >= kMaxWords || !word) return 0;
    const size_t length = std::strlen(word);
    // An empty word would fire at every key, and one longer than the ring could never be matched.
    if (length == 0 || length >= static_cast<size_t>(kRingSize)) return 0;
    MEM_OWNER("Cheat", "CCheat::AddCheat");
    char* copy = new (std::nothrow) char[length + 1];
    if (!copy) return 0;
    std::memcpy(copy, word, length + 1);
    m_words[m_count].word = copy;
    m_words[m_count].action = action;
    // The count goes up only after the copy exists, so every entry below m_count has a valid word
    // for Update and the destructor.
    ++m_count;
    if (static_cast<int32_t>(length) > m_longest) m_longest = static_cast<int32_t>(length);
    return 1;
}

// Zero marks a place where nothing has been typed since the last clearing; EndsWith relies on it
// to reject words longer than the text so far.
void CCheat::ClearRing() {
    std::memset(m_ring, 0, sizeof m_ring);
    m_writePosition = 0;
}

void CCheat::SetTyping(int32_t on) {
    m_typing = on;
    if (!on) ClearRing();
}

// Compares the word, ignoring case, with the characters just before the write position. With
// position 1 and a three-letter word the indexes are 254, 255 and 0. Adding kRingSize keeps the
// left side of the remainder from going negative, which holds because AddCheat refuses words of
// 256 characters or more.
bool CCheat::EndsWith(const char* word) const {
    const int32_t length = static_cast<int32_t>(std::strlen(word));
    for (int32_t i = 0; i < length; ++i) {
        const char typed = m_ring[(m_writePosition - length + i + kRingSize) % kRingSize];
        if (typed == 0 || Lower(typed) != Lower(word[i])) return false;
    }
    return true;
}

void CCheat::Update() {
    // Tested before the typing flag, so releasing this key ends typing and drops a half-typed word
    // even when no words are registered.
    if (InputIsKeyReleased(kKeypadEnter)) {
        m_typing = 0;
        ClearRing();
        return;
    }
    if (m_count == 0 || !m_typing) return;

    int code = -1;
    // At most one key is taken per call, the one with the lowest code; others pressed at the same
    // moment are not typed.
    for (int c = 0; c < kKeyCodeCount; ++c) {
        if (InputIsKeyPressed(c) && InputIsBindableKey(c)) {
            code = c;
            break;
        }
    }
    if (code < 0) return;
    // A key that types nothing leaves the ring as it is.
    const char character = CheatKeyToChar(code, InputIsKeyDown(kLeftShift) || InputIsKeyDown(kRightShift));
    if (!character) return;
    m_ring[m_writePosition] = character;
    m_writePosition = (m_writePosition + 1) % kRingSize;

    int32_t best = -1;
    size_t bestLength = 0;
    for (int32_t i = 0; i < m_count; ++i) {
        const size_t length = std::strlen(m_words[i].word);
        // The strict comparison makes the longest match win and, between equal lengths, the first
        // registered. With "map" and "bigmap" in the table, the last letter of "bigmap" matches
        // both and runs the longer.
        if (length > bestLength && EndsWith(m_words[i].word)) {
            best = i;
            bestLength = length;
        }
    }
    if (best < 0) return;
    // Emptied before the action runs, so the letters of a matched word cannot count towards
    // another one.
    ClearRing();
    if (m_words[best].action) m_words[best].action();
}

// ---- Sequences -------------------------------------------------------------------------------

int advanceKeySequence(int32_t* progress, const int32_t* sequence, int32_t length) {
    if (!progress || !sequence || length <= 0) return 0;
    // Letting go of Left Shift is what abandons a key sequence; it has to stay down from the first
    // key to the last.
    if (!InputIsKeyDown(kLeftShift)) {
        *progress = 0;
        return 0;
    }
    if (*progress < 0 || *progress >= length) *progress = 0;
    // Only the expected key is looked at, so a wrong key neither advances nor resets the progress,
    // and one call moves at most one step.
    if (InputIsKeyPressed(sequence[*progress] ^ kCheatKeyScramble)) {
        if (++*progress == length) {
            *progress = 0;
            return 1;
        }
    }
    return 0;
}

int advancePadSequence(int32_t* progress, const int32_t* sequence, int32_t entries) {
    if (!progress || !sequence || entries <= 0) return 0;
    // Inputs that went down together are handled in index order, each against the progress left by
    // the one before. Unlike a wrong key, a wrong input sends the progress back to 0, and it is
    // not tried again as a first step.
    for (int input = 0; input < kJoystickInputCount; ++input) {
        if (!(g_Input.joystickInputs[0][input].flags & JOYINPUT_WENT_DOWN)) continue;
        if (*progress < 0 || *progress >= entries) *progress = 0;
        if (input == sequence[*progress]) {
            ++*progress;
            // A sequence that fills its table without a negative entry ends there as well.
            if (*progress >= entries || sequence[*progress] < 0) {
                // When a negative entry ended the sequence, the index stays on it. No input equals
                // a negative number, so the next press only sets the progress back to 0.
                if (*progress >= entries) *progress = 0;
                return 1;
            }
        } else {
            *progress = 0;
        }
    }
    return 0;
}

void checkSequenceCheats() {
    const int32_t type = g_stageSequencer.GetCurrentType();
    if (!g_stageSequencer.GetCurrentRow()) return;
    CheatSequenceProgress& p = g_cheatProgress;
    if (type == STAGE_LEVEL) {
        // The level sequences advance only while the game clock exists and is stopped, and no
        // longer once flag C is set.
        const bool paused = g_pGameClock && !g_pGameClock->IsRunning();
        if (!paused || g_cheatFlagC != 0) return;
        if (advancePadSequence(&p.levelPad, kLevelPadSequence, 13)) {
            g_cheatFlagC = 1;
        } else if (advanceKeySequence(&p.levelKey, kLevelKeySequence, 13)) {
            g_cheatFlagC = 1;
        }
    } else if (type == STAGE_FRONTEND) {
        // The state is asked first, so a sequence whose effect is already in force does not
        // advance.
        if (!g_stageSequencer.IsCampaignComplete() && advancePadSequence(&p.campaignPad, kCampaignPadSequence, 13)) {
            g_stageSequencer.MarkCampaignComplete();
        }
        if (!g_stageSequencer.IsScreensOnly() && advancePadSequence(&p.screensPad, kScreensPadSequence, 13)) {
            g_stageSequencer.PlayScreensOnly();
        }
        // Asked again because the pad sequence above may have marked the campaign complete in this
        // same call.
        if (!g_stageSequencer.IsCampaignComplete() &&
            advanceKeySequence(&p.campaignKey, kCampaignKeySequence, 11)) {
            g_stageSequencer.MarkCampaignComplete();
        }
        if (!g_stageSequencer.IsScreensOnly() && advanceKeySequence(&p.screensKey, kScreensKeySequence, 11)) {
            g_stageSequencer.PlayScreensOnly();
        }
    }
}
