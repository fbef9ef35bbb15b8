// The level events the game sends, built on the event list of the contract header: a block of the
// code's words with its answer words pre-set to the list's values, sent through SendLevelEvent
// (the one door, which sends nothing while no level runs) and read back. A level that leaves an
// answer word alone, or writes words the sender does not read, leaves the sender's default.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "player/script/LevelContract.h"

struct LevelEventInfo {
    const char* name;
    int32_t wordCount;
    int32_t firstAnswer;   // -1: no answer words
    int32_t answerCount;
    int32_t presets[2];
};
// Codes 0..86; any other code gives a reserved code's entry (no words).
const LevelEventInfo& GetLevelEventInfo(int code);

constexpr int kLevelEventMostWords = 5;

class LevelEventBlock {
public:
    explicit LevelEventBlock(int code);
    int32_t& operator[](int word) { return m_words[word]; }
    void SetFloat(int word, float value) { m_words[word] = LevelFloatWord(value); }
    // LevelOnEvent's answer; 0 when no level runs.
    int Send();
    // Answer word `index` of the code (0: the first).
    int32_t Answer(int index = 0) const;
    int32_t* Words() { return m_words; }

private:
    int m_code;
    int32_t m_words[kLevelEventMostWords] = {};
};

// A notice: the words in order.
void TellLevel(int code, std::initializer_list<int32_t> words = {});
// A question: the words that are not answers, in order; the first answer word comes back (its
// pre-set value when the level leaves it).
int32_t AskLevel(int code, std::initializer_list<int32_t> inputs);
// The sighting question: 37 with {seen, seer, 0, disguise}; when that leaves the answer 0 and
// askSecond is set, 38 with the same block. The answer word comes back.
int32_t AskLevelSighting(int32_t seen, int32_t seer, int32_t disguise, bool askSecond);
// 15: a switch has finished changing state.
void TellLevelSwitchChanged(uint32_t switchId, float value);
// 20: a movie has ended; LevelOnEvent's answer comes back.
class CEMovie;
class CEMovieScene;
int TellLevelMovieEnded(CEMovie* movie, CEMovieScene* scene, const char* movieName);
// 52: a unit has raised an alarm noise (the units' 32-bit noise handle, 0 for none).
void TellLevelAlarmNoise(int32_t unit, uint32_t noiseHandle);
