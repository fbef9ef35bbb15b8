/*
 * Makes the calls into the running level and measures the time they take. CallLevelUpdate and
 * SendLevelEvent do nothing without a table entry to call; otherwise a scoped timer charges the
 * outermost call to the shared totals, and events are also logged with their answers.
 * BeginTimedFrame and EndTimedFrame bracket a frame, and time is charged only between them.
 */
#include "player/LevelTable.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "Core/EventLog.h"
#include "player/LevelEvents.h"

LevelFuncs* g_pLevelTable = nullptr;

namespace leveltable {

std::string Words(const int* words, int first, int count) {
    std::string text;
    for (int i = first; i < first + count; ++i) {
        char word[16];
        std::snprintf(word, sizeof word, "%s%d", text.empty() ? "" : " ", words[i]);
        text += word;
    }
    return text;
}

// "<code> <words> -> <answers>" of an event the level got; code 20 names its movie.
void LogEvent(int code, const int* block) {
    if (!EventLogOn()) return;
    const LevelEventInfo& info = GetLevelEventInfo(code);
    std::string words;
    std::string answers = "none";
    if (code == EvMovieEnded::code && block) {
        const char* name = LevelMovieEndFromBlock(block)->name;
        words = std::string("movie ") + (name ? name : "");
    } else if (block && info.wordCount > 0) {
        // Formatted after the level has returned, so the words show what it left there: a block of
        // 3, 4 and 1 with its answer in the third word reads "3 4 1 -> 1" after the code.
        words = Words(block, 0, info.wordCount);
        if (info.answerCount > 0) answers = Words(block, info.firstAnswer, info.answerCount);
    }
    EventLogLine("event", "%d %s%s-> %s", code, words.c_str(), words.empty() ? "" : " ", answers.c_str());
}

LevelCallTimes g_times;
int g_depth = 0;           // level calls under way
int64_t g_frameStart = -1; // the timed frame's start, -1 outside one
int64_t g_levelAtFrameStart = 0; // the level's time so far when the timed frame began
int64_t g_playerAtFrameStart = 0; // the player's time so far when the timed frame began

int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Times an outermost call into the level; a call from inside one adds nothing of its own.
class LevelCallTimer {
public:
    // The total is null for a nested call or outside a timed frame, but the depth still rises so
    // that inner calls can tell. If an update takes 900 ns, 200 of them in an event sent from
    // inside it, updateNs gains 900 and eventNs nothing.
    explicit LevelCallTimer(int64_t* total) : m_total(g_depth == 0 && g_frameStart >= 0 ? total : nullptr) {
        ++g_depth;
        if (m_total) m_start = Now();
    }
    ~LevelCallTimer() {
        --g_depth;
        if (m_total) *m_total += Now() - m_start;
    }
    LevelCallTimer(const LevelCallTimer&) = delete;
    LevelCallTimer& operator=(const LevelCallTimer&) = delete;

private:
    int64_t* m_total;
    int64_t m_start = 0;
};

}  // namespace leveltable

const LevelCallTimes& GetLevelCallTimes() { return leveltable::g_times; }
// Also clears keepFrames, so KeepLevelFrameTimes has to come after a reset.
void ResetLevelCallTimes() { leveltable::g_times = LevelCallTimes{}; }
void KeepLevelFrameTimes() { leveltable::g_times.keepFrames = true; }

int64_t FrameClockNs() { return leveltable::Now(); }
bool InTimedFrame() { return leveltable::g_frameStart >= 0; }
int64_t LevelCallNsSoFar() { return leveltable::g_times.updateNs + leveltable::g_times.eventNs; }
void AddPlayerShareNs(int64_t ns) {
    if (InTimedFrame()) leveltable::g_times.playerNs += ns;
}

// Notes the running totals, so that EndTimedFrame can get this frame's share by subtraction.
void BeginTimedFrame() {
    leveltable::g_levelAtFrameStart = LevelCallNsSoFar();
    leveltable::g_playerAtFrameStart = leveltable::g_times.playerNs;
    leveltable::g_frameStart = leveltable::Now();
}

void EndTimedFrame(uint32_t frameNumber) {
    if (leveltable::g_frameStart < 0) return;
    LevelCallTimes& t = leveltable::g_times;
    const int64_t frame = leveltable::Now() - leveltable::g_frameStart;
    t.frameNs += frame;
    ++t.frames;
    if (t.keepFrames) {
        t.frameTimesNs.push_back(frame);
        t.frameLevelNs.push_back(LevelCallNsSoFar() - leveltable::g_levelAtFrameStart);
        t.framePlayerNs.push_back(t.playerNs - leveltable::g_playerAtFrameStart);
        t.frameNumbers.push_back(frameNumber);
    }
    leveltable::g_frameStart = -1;
}

void CallLevelUpdate() {
    if (!g_pLevelTable || !g_pLevelTable->LevelUpdate) return;
    if (leveltable::g_frameStart >= 0) ++leveltable::g_times.updates;
    const leveltable::LevelCallTimer timer(&leveltable::g_times.updateNs);
    g_pLevelTable->LevelUpdate();
}

int SendLevelEvent(int code, int* args) {
    if (!g_pLevelTable || !g_pLevelTable->LevelOnEvent) return 0;
    // Counted before the timer raises the depth; after that, every event would look nested.
    if (leveltable::g_depth == 0 && leveltable::g_frameStart >= 0) ++leveltable::g_times.events;
    int handled = 0;
    {
        // The inner scope stops the timing before LogEvent runs, so an outermost event is not
        // charged for its own logging.
        const leveltable::LevelCallTimer timer(&leveltable::g_times.eventNs);
        handled = g_pLevelTable->LevelOnEvent(code, args);
    }
    leveltable::LogEvent(code, args);
    return handled;
}
