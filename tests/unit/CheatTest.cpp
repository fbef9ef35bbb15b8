// Cheats: typed words, key and pad sequences and where each sequence may run.
#include <gtest/gtest.h>

#include <string>

#include "Core/Input.h"
#include "GameStateTestSupport.h"
#include "shell/Cheat.h"
#include "shell/StageSequencer.h"

namespace {

// Cheats are registered as plain functions without arguments, so the callbacks count their calls
// in globals, which the fixture sets back to zero before each test.
int g_kiwi = 0;
int g_wi = 0;
int g_lantern = 0;
void Kiwi() { ++g_kiwi; }
void Wi() { ++g_wi; }
void Lantern() { ++g_lantern; }

// The set-1 key codes of the letters.
int CodeOf(char letter) {
    // Codes run on without gaps along a keyboard row, so a letter's code is its row's start plus
    // its place in the string. For 'k', the eighth letter of the second row, that is 0x1E + 7 =
    // 0x25.
    static const char* rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static const int starts[] = {0x10, 0x1E, 0x2C};
    // Setting bit 0x20 turns an ASCII capital into its small letter, 0x41 into 0x61, and leaves
    // small letters as they are.
    const char lower = static_cast<char>(letter | 0x20);
    for (int r = 0; r < 3; ++r) {
        const std::string row = rows[r];
        const size_t at = row.find(lower);
        if (at != std::string::npos) return starts[r] + static_cast<int>(at);
    }
    // Type uses the code directly as an array index, so text given to TypeText must consist of
    // letters only.
    return -1;
}

// Input, cheat progress, the refill flag and the stage sequencer are globals. They are reset both
// before and after each test, so that neither an earlier test nor a later one in the same process
// is affected.
class CheatTest : public testing::Test {
protected:
    CheatTest() {
        ResetInput();
        g_kiwi = g_wi = g_lantern = 0;
        g_cheatFlagC = 0;
        g_cheatProgress = CheatSequenceProgress{};
        ResetStageTable(g_stageTable);
        g_stageSequencer.ClearStage();
        g_stageSequencer.SetCampaignComplete(0);
    }
    ~CheatTest() override {
        ResetInput();
        g_cheatFlagC = 0;
        g_cheatProgress = CheatSequenceProgress{};
        g_stageSequencer.ClearStage();
        g_stageSequencer.SetCampaignComplete(0);
        ResetStageTable(g_stageTable);
    }

    static void ResetInput() {
        for (int32_t& state : g_Input.keyStates) state = KEYSTATE_UP;
        // Only the first pad is reset, as the tests press inputs on no other.
        for (JoystickInput& input : g_Input.joystickInputs[0]) input.flags = JOYINPUT_UP;
        g_Input.captureState = 0;
    }
    // One frame with the key going down.
    void Type(CCheat& cheat, int code) {
        // The key is pressed for a single update and then up again, so a repeated letter, as in
        // "xyzzy", counts as two presses.
        g_Input.keyStates[code] = KEYSTATE_PRESSED;
        cheat.Update();
        g_Input.keyStates[code] = KEYSTATE_UP;
    }
    void TypeText(CCheat& cheat, const std::string& text, bool shift = false) {
        // Code 42 is Left Shift. It is held over the whole text and not pressed anew for each
        // letter.
        if (shift) g_Input.keyStates[42] = KEYSTATE_HELD;
        for (char c : text) Type(cheat, CodeOf(c));
        if (shift) g_Input.keyStates[42] = KEYSTATE_UP;
    }
    // One frame of a key sequence step with the key going down (Left Shift held unless told).
    int KeyStep(int32_t* progress, const int32_t* sequence, int32_t length, int code, bool shift = true) {
        // Shift is set on every step and stays that way after the call, while the letter key is
        // released. A code of -1 gives a frame in which no letter goes down.
        g_Input.keyStates[42] = shift ? KEYSTATE_HELD : KEYSTATE_UP;
        if (code >= 0) g_Input.keyStates[code] = KEYSTATE_PRESSED;
        const int result = advanceKeySequence(progress, sequence, length);
        if (code >= 0) g_Input.keyStates[code] = KEYSTATE_UP;
        return result;
    }
    int PadStep(int32_t* progress, const int32_t* sequence, int input) {
        g_Input.joystickInputs[0][input].flags = JOYINPUT_WENT_DOWN | JOYINPUT_DOWN;
        // The length passed is 13, more than the eight inputs of the campaign sequence, which
        // finishes at its end mark before that length is reached.
        const int result = advancePadSequence(progress, sequence, 13);
        g_Input.joystickInputs[0][input].flags = JOYINPUT_UP;
        return result;
    }
};

TEST_F(CheatTest, TheTableHoldsSixtyFourWords) {
    CCheat cheat;
    for (int i = 0; i < 64; ++i) ASSERT_EQ(cheat.AddCheat(("word" + std::to_string(i)).c_str(), &Kiwi), 1);
    EXPECT_EQ(cheat.AddCheat("more", &Kiwi), 0);
    EXPECT_EQ(cheat.Count(), 64);
    // The longest words are "word10" to "word63" with six characters. The refused 65th word leaves
    // both the count and this length alone.
    EXPECT_EQ(cheat.Longest(), 6);

    CCheat other;
    // An empty word would match the end of any text, so it is refused, as is one of 256
    // characters. Neither takes up a place in the table.
    EXPECT_EQ(other.AddCheat("", &Kiwi), 0);
    EXPECT_EQ(other.AddCheat(std::string(256, 'a').c_str(), &Kiwi), 0);
    EXPECT_EQ(other.Count(), 0);
}

TEST_F(CheatTest, TypedWordsFireInEitherCaseAfterOtherCharacters) {
    CCheat cheat;
    cheat.AddCheat("kiwi", &Kiwi);
    cheat.AddCheat("wi", &Wi);
    cheat.AddCheat("lantern", &Lantern);

    TypeText(cheat, "kiwi");
    EXPECT_EQ(g_kiwi, 0);  // typing is off
    cheat.SetTyping(1);

    // "kiwi" also ends in "wi", and both words become complete with the same letter. Only the
    // longer one fires, and the match empties the ring, so the write position is back at zero.
    TypeText(cheat, "kiwi");
    EXPECT_EQ(g_kiwi, 1);  // the longest word that the text ends with wins
    EXPECT_EQ(g_wi, 0);
    EXPECT_EQ(cheat.WritePosition(), 0);

    TypeText(cheat, "LANTERN", true);
    EXPECT_EQ(g_lantern, 1);
    // Only the end of the typed text is compared, so the letters in front do no harm. Below, the
    // "q" makes the text "lantqern", which ends in no registered word.
    TypeText(cheat, "xyzzylantern");
    EXPECT_EQ(g_lantern, 2);
    TypeText(cheat, "lant");
    TypeText(cheat, "q");
    TypeText(cheat, "ern");
    EXPECT_EQ(g_lantern, 2);

    // Keys that cannot be bound (Enter) and keys that type nothing leave the ring alone.
    const int before = cheat.WritePosition();
    Type(cheat, 28);
    Type(cheat, 0x3B);  // F1
    EXPECT_EQ(cheat.WritePosition(), before);
}

TEST_F(CheatTest, ReleasingKeypadEnterEndsTyping) {
    CCheat cheat;
    cheat.AddCheat("kiwi", &Kiwi);
    cheat.SetTyping(1);
    TypeText(cheat, "kiw");
    // The release of the key ends typing, so the state set here is RELEASED and not PRESSED.
    g_Input.keyStates[CCheat::kKeypadEnter] = KEYSTATE_RELEASED;
    cheat.Update();
    g_Input.keyStates[CCheat::kKeypadEnter] = KEYSTATE_UP;
    EXPECT_EQ(cheat.IsTyping(), 0);
    EXPECT_EQ(cheat.WritePosition(), 0);
    // The three letters are wiped as well as the write position reset. Otherwise the "i" typed
    // after switching typing on again could complete "kiwi".
    EXPECT_EQ(std::string(cheat.Ring(), 3), std::string(3, '\0'));
    cheat.SetTyping(1);
    TypeText(cheat, "i");
    EXPECT_EQ(g_kiwi, 0);
}

TEST_F(CheatTest, KeySequenceIgnoresOtherKeysAndRestartsWithoutShift) {
    int32_t progress = 0;
    const int32_t* sequence = kCampaignKeySequence;  // ALLCHAPTERS
    EXPECT_EQ(KeyStep(&progress, sequence, 11, CodeOf('a')), 0);
    EXPECT_EQ(KeyStep(&progress, sequence, 11, CodeOf('l')), 0);
    EXPECT_EQ(KeyStep(&progress, sequence, 11, CodeOf('q')), 0);  // ignored
    EXPECT_EQ(progress, 2);
    // No key goes down in this frame: the missing Shift alone takes the progress from 2 back to 0.
    EXPECT_EQ(KeyStep(&progress, sequence, 11, -1, false), 0);     // Left Shift let go
    EXPECT_EQ(progress, 0);
    int completed = 0;
    // The sum shows that just one of the eleven steps reports completion. The double "l" needs two
    // separate presses, which KeyStep provides by releasing the key each time. Completion sets the
    // progress back to zero, unlike in the pad sequence.
    for (char c : std::string("allchapters")) completed += KeyStep(&progress, sequence, 11, CodeOf(c));
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(progress, 0);
}

TEST_F(CheatTest, PadSequenceRestartsOnAnyOtherInput) {
    int32_t progress = 0;
    const int32_t* sequence = kCampaignPadSequence;  // 4 5 4 5 6 7 6 7
    PadStep(&progress, sequence, 4);
    PadStep(&progress, sequence, 5);
    EXPECT_EQ(progress, 2);
    // A wrong key is ignored in a key sequence, but a wrong pad input throws away the two steps
    // made so far.
    PadStep(&progress, sequence, 20);  // an axis input
    EXPECT_EQ(progress, 0);
    int completed = 0;
    for (int input : {4, 5, 4, 5, 6, 7, 6, 7}) completed += PadStep(&progress, sequence, input);
    EXPECT_EQ(completed, 1);
    // The progress stays on the end mark, so the next press starts over.
    EXPECT_EQ(progress, 8);
    // This press is used up by the restart. Although 4 is the first input of the sequence, the
    // progress becomes 0 and not 1, so entering the sequence again takes one extra press.
    PadStep(&progress, sequence, 4);
    EXPECT_EQ(progress, 0);
}

TEST_F(CheatTest, SequencesRunOnlyWhereTheyBelong) {
    gamestate::TestClocks clocks;
    int32_t* levelKey = &g_cheatProgress.levelKey;

    // In a level, only while the game is paused and the refill flag is off.
    ASSERT_TRUE(g_stageSequencer.FindStageByName("Level02.dll", false));
    // Left Shift stays held for the rest of the test, since the key sequences lose their progress
    // without it.
    g_Input.keyStates[42] = KEYSTATE_HELD;
    g_Input.keyStates[CodeOf('r')] = KEYSTATE_PRESSED;
    checkSequenceCheats();
    EXPECT_EQ(*levelKey, 0);
    // Stopping the game clock is what counts as paused. The same pressed "r" that had no effect
    // before now makes the first step.
    clocks.game.SetRunning(0);
    checkSequenceCheats();
    EXPECT_EQ(*levelKey, 1);
    g_Input.keyStates[CodeOf('r')] = KEYSTATE_UP;
    // With the "r" before and the "s" after, this spells "refilltheguns", 13 letters. The flag
    // must still be off after twelve of them, so the last one is sent separately.
    for (char c : std::string("efillthegun")) {
        g_Input.keyStates[CodeOf(c)] = KEYSTATE_PRESSED;
        checkSequenceCheats();
        g_Input.keyStates[CodeOf(c)] = KEYSTATE_UP;
    }
    EXPECT_EQ(g_cheatFlagC, 0);
    g_Input.keyStates[CodeOf('s')] = KEYSTATE_PRESSED;
    checkSequenceCheats();
    g_Input.keyStates[CodeOf('s')] = KEYSTATE_UP;
    EXPECT_EQ(g_cheatFlagC, 1);
    g_Input.keyStates[CodeOf('r')] = KEYSTATE_PRESSED;
    checkSequenceCheats();
    EXPECT_EQ(*levelKey, 0);  // the flag is on: the level sequences rest
    g_Input.keyStates[CodeOf('r')] = KEYSTATE_UP;

    // On the front end the pads set the campaign flag and start the screens-only walk.
    g_stageSequencer.SetStage(4);
    for (int input : {4, 5, 4, 5, 6, 7, 6, 7}) {
        g_Input.joystickInputs[0][input].flags = JOYINPUT_WENT_DOWN;
        checkSequenceCheats();
        g_Input.joystickInputs[0][input].flags = JOYINPUT_UP;
    }
    EXPECT_EQ(g_stageSequencer.IsCampaignComplete(), 1);
    // Were the sequence still running, this press would take its progress from 8 to 0, as in the
    // pad test above.
    g_Input.joystickInputs[0][4].flags = JOYINPUT_WENT_DOWN;
    checkSequenceCheats();
    g_Input.joystickInputs[0][4].flags = JOYINPUT_UP;
    EXPECT_EQ(g_cheatProgress.campaignPad, 8);  // no longer advanced once the flag is on
    // The second pad sequence has its own progress and still works once the campaign flag is set.
    // Completing it turns screens-only mode on and moves the sequencer to stage index 2.
    for (int input : {7, 6, 5, 4, 0, 1, 2, 3}) {
        g_Input.joystickInputs[0][input].flags = JOYINPUT_WENT_DOWN;
        checkSequenceCheats();
        g_Input.joystickInputs[0][input].flags = JOYINPUT_UP;
    }
    EXPECT_EQ(g_stageSequencer.IsScreensOnly(), 1);
    EXPECT_EQ(g_stageSequencer.GetCurrentIndex(), 2);
    g_stageSequencer.ClearStage();
    g_stageSequencer.SetStage(99);  // the walk past the end ends screens-only mode
    EXPECT_EQ(g_stageSequencer.IsScreensOnly(), 0);
}

TEST(CheatFlagsTest, StartValues) {
    // The fixture resets only g_cheatFlagC, so a test that changes one of these three flags has to
    // restore it for this check to hold in any order.
    EXPECT_EQ(g_cheatFlagA, 0);
    EXPECT_EQ(g_cheatFlagB, 1);
    EXPECT_EQ(g_cheatFlagD, 1);
    EXPECT_EQ(CheatKeyToChar(0x1E, false), 'a');
    EXPECT_EQ(CheatKeyToChar(0x1E, true), 'A');
    // Code 0x02 is the key of the digit 1, so Shift gives '!'. A result of 0, as for F1, means
    // that the key types nothing.
    EXPECT_EQ(CheatKeyToChar(0x02, true), '!');
    EXPECT_EQ(CheatKeyToChar(0x3B, false), 0);
}

}  // namespace
