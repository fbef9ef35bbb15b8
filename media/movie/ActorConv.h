// One actor's part in a conversation: its lines in the current language.
#pragma once

#include <cstdint>
#include <vector>

struct ConversationLine {
    uint32_t sample = 0;    // the sound manager's sample id; 0 when the sample is missing
    uint32_t subtitle = 0;  // string id
    uint32_t start = 0;     // milliseconds after the conversation starts
    uint32_t duration = 0;  // milliseconds
    int camera = -1;        // camera index, -1 for none
};

class CActorConv {
public:
    ~CActorConv() = default;

    std::vector<ConversationLine> lines;
    int lineCount = 0;
};
