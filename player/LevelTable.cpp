#include "player/LevelTable.h"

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
        words = Words(block, 0, info.wordCount);
        if (info.answerCount > 0) answers = Words(block, info.firstAnswer, info.answerCount);
    }
    EventLogLine("event", "%d %s%s-> %s", code, words.c_str(), words.empty() ? "" : " ", answers.c_str());
}

}  // namespace leveltable

int SendLevelEvent(int code, int* args) {
    if (!g_pLevelTable || !g_pLevelTable->LevelOnEvent) return 0;
    const int handled = g_pLevelTable->LevelOnEvent(code, args);
    leveltable::LogEvent(code, args);
    return handled;
}
