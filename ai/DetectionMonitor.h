// The per-level player-detection monitor as the game state saves it: its words and the units it
// follows. Stands in for the AI subsystem's monitor until that exists.
#pragma once

#include <cstdint>

class CHLO;

class CDetectionMonitor {
public:
    static constexpr int kLeadWords = 6;
    static constexpr int kUnits = 4;
    static constexpr int kMiddleWords = 13;
    static constexpr int kTailWords = 4;

    int32_t leadWords[kLeadWords] = {};
    CHLO* current = nullptr;           // the unit the monitor's cursor is on
    CHLO* units[kUnits] = {};
    int32_t middleWords[kMiddleWords] = {};
    int32_t tailWords[kTailWords] = {};
    int32_t player = 0;                // whose soldiers the cursor walks
    int32_t on = 0;                    // 1 while the monitor is switched on
    // What the units read and write (kept beside the saved words until the AI issue maps them):
    // the AI switches of the local player's side and of the other side, the alarm, the time the
    // monitor was switched on and the count of activation notices.
    int32_t playerSideAI = 1;
    int32_t otherSideAI = 1;
    int32_t alarm = 0;
    int32_t alarmLevel = 0;
    uint32_t switchOnTime = 0;
    int32_t activations = 0;
};

// Exists while a level runs; null between levels.
extern CDetectionMonitor* g_pDetectionMonitor;
