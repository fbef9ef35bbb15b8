/*
 * Builds a constant table of level events from the shared list and uses it to lay out, send and
 * read back blocks of words. A block starts with its answer words pre-set, goes out through
 * SendLevelEvent and is then read from the same words, so a question still has an answer when no
 * level runs. The free functions wrap that sequence for notices, questions and events that need
 * special handling.
 */
#include "player/LevelEvents.h"

#include "player/LevelTable.h"
#include "player/script/ScriptHandles.h"

namespace levelevents {

template <typename... Values>
constexpr int32_t CountOf(Values...) {
    return static_cast<int32_t>(sizeof...(Values));
}

#define OW_LEVEL_EVENT_INFO(code_, name_, count_, words_, first_, presets_) \
    LevelEventInfo{#name_, count_, first_, CountOf(OW_UNPAREN presets_), {OW_UNPAREN presets_}},
constexpr LevelEventInfo kEvents[] = {OW_LEVEL_EVENTS(OW_LEVEL_EVENT_INFO)};
#undef OW_LEVEL_EVENT_INFO
static_assert(sizeof kEvents / sizeof kEvents[0] == kLevelEventCount);

// Rows are looked up by position, so the list must stand in code order. This ties each row's word
// count to its event's own constant and keeps every block within the fixed word array.
#define OW_LEVEL_EVENT_CHECK(code_, name_, count_, words_, first_, presets_) \
    static_assert(kEvents[code_].wordCount == Ev##name_::wordCount && count_ <= kLevelEventMostWords, #name_);
OW_LEVEL_EVENTS(OW_LEVEL_EVENT_CHECK)
#undef OW_LEVEL_EVENT_CHECK

}  // namespace levelevents

const LevelEventInfo& GetLevelEventInfo(int code) {
    return levelevents::kEvents[code >= 0 && code < kLevelEventCount ? code : EvReserved3::code];
}

LevelEventBlock::LevelEventBlock(int code) : m_code(code) {
    const LevelEventInfo& info = GetLevelEventInfo(code);
    for (int i = 0; i < info.answerCount; ++i) m_words[info.firstAnswer + i] = info.presets[i];
}

int LevelEventBlock::Send() { return SendLevelEvent(m_code, GetLevelEventInfo(m_code).wordCount ? m_words : nullptr); }

int32_t LevelEventBlock::Answer(int index) const {
    const LevelEventInfo& info = GetLevelEventInfo(m_code);
    if (info.firstAnswer < 0 || index < 0 || index >= info.answerCount) return 0;
    return m_words[info.firstAnswer + index];
}

void TellLevel(int code, std::initializer_list<int32_t> words) {
    LevelEventBlock block(code);
    int i = 0;
    for (const int32_t word : words) {
        if (i < kLevelEventMostWords) block[i++] = word;
    }
    block.Send();
}

int32_t AskLevel(int code, std::initializer_list<int32_t> inputs) {
    const LevelEventInfo& info = GetLevelEventInfo(code);
    LevelEventBlock block(code);
    int word = 0;
    for (const int32_t input : inputs) {
        // Steps over the answer words, so their presets survive: with four words and one answer at
        // index 2, three inputs land in words 0, 1 and 3. Inputs beyond the last word are dropped.
        while (word < info.wordCount && info.firstAnswer >= 0 && word >= info.firstAnswer &&
               word < info.firstAnswer + info.answerCount)
            ++word;
        if (word >= info.wordCount) break;
        block[word++] = input;
    }
    block.Send();
    return block.Answer();
}

int32_t AskLevelSighting(int32_t seen, int32_t seer, int32_t disguise, bool askSecond) {
    LevelEventBlock block(EvSighting::code);
    block[EvSighting::seen] = seen;
    block[EvSighting::seer] = seer;
    block[EvSighting::disguise] = disguise;
    block.Send();
    if (block.Answer() == 0 && askSecond) {
        block[EvSighting::answer] = 0;
        // Sent directly, because the block's own Send would repeat the code it was made with.
        SendLevelEvent(EvSightingSecond::code, block.Words());
    }
    return block.Answer();
}

void TellLevelSwitchChanged(uint32_t switchId, float value) {
    LevelEventBlock block(EvSwitchChanged::code);
    block[EvSwitchChanged::switchId] = static_cast<int32_t>(switchId);
    block.SetFloat(EvSwitchChanged::value, value);
    block.Send();
}

int TellLevelMovieEnded(CEMovie* movie, CEMovieScene* scene, const char* movieName) {
    // This event's block carries handles and a name pointer instead of plain words. It lives on
    // the stack, so it is gone once this function returns.
    LevelMovieEndBlock block{ToScript(movie), ToScript(scene), movieName};
    return SendLevelEvent(EvMovieEnded::code, reinterpret_cast<int*>(&block));
}

void TellLevelAlarmNoise(int32_t unit, uint32_t noiseHandle) {
    TellLevel(EvAlarmNoise::code, {unit, static_cast<int32_t>(noiseHandle)});
}
