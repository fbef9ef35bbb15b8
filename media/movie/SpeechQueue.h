// The speech queues: ten queues of up to twenty spoken lines each, played one after another
// through the sound manager under the speaker's sound key, with subtitles and talking faces.
// Starting a queue silences the others that share a speaker with it; a queue that finishes or is
// cut short tells the running level (event 50 with {queue, 0 finished / 1 cut short}).
#pragma once

#include <cstdint>

#include "player/script/LevelContract.h"

class CHLO;
class CSoundBank;
class CTmKeyAnim;

constexpr int kSpeechQueueCount = 10;
constexpr int kSpeechQueueLines = 20;
// What SpeechQueueAlloc answers when every queue is taken; every call ignores it.
constexpr int kSpeechQueueNone = 0xFFFF;
// The level event of a queue that finished or was cut short.
constexpr int kSpeechQueueEvent = EvSpeechQueueEnded::code;

struct SpeechLine {
    CHLO* speaker = nullptr;
    CSoundBank* bank = nullptr;
    uint16_t eventId = 0;
    float range = 0.0f;
    uint32_t subtitle = 0;  // string id, 0 = none
    CTmKeyAnim* faceAnim = nullptr;
    int mode = 0;  // 1 = at the speaker's position, else flat
    int heard = 0;
};

struct SpeechQueue {
    uint8_t used = 0;
    uint8_t started = 0;
    SpeechLine lines[kSpeechQueueLines];
    uint8_t lineCount = 0;
    uint8_t current = 0;
};

// Takes a free queue and answers its index, or kSpeechQueueNone when all ten are taken.
int SpeechQueueAlloc();
// Appends a line; a 21st line is dropped with a report. A null face is the default talking face.
void SpeechQueueAddLine(int queue, CHLO* speaker, CSoundBank* bank, int eventId, float range, uint32_t subtitle,
                        CTmKeyAnim* faceAnim, int mode);
// Starts a taken queue that is not started yet; otherwise nothing happens.
void SpeechQueueStart(int queue);
// Stops a started queue's line and frees it (reported cut short).
void SpeechQueueCancel(int queue);
int SpeechQueueIsPlaying(int queue);
// Frees all ten queues and installs the stop hook in the sound manager (every level start).
void SpeechQueueInit();
// The sound manager's stop hook: frees and reports cut short every started queue whose current
// line's speaker has the key.
int SpeechQueueOnSoundStopped(uint32_t key);
// Once per in-game frame: moves each started queue on when its line has been heard and ended.
void SpeechQueueUpdate();

namespace speech_queue {
extern SpeechQueue g_queues[kSpeechQueueCount];
}
// The queue at an index below kSpeechQueueCount (queue 0 for any other index); for tests.
inline const SpeechQueue& GetSpeechQueue(int queue) {
    return speech_queue::g_queues[queue >= 0 && queue < kSpeechQueueCount ? queue : 0];
}
