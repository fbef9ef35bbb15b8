/*
 * Plays queues of spoken lines from a fixed table. A queue is allocated, given lines and started;
 * from then on Update moves it along by asking the sound manager whether the speaker's key is
 * still sounding. It ends by running out of lines, by a cancel, by another queue starting with one
 * of its speakers, or by the stop hook when its voice is stopped from outside. On these paths the
 * queue is released before the level is told, so the level's answer may already reuse it.
 */
#include "media/movie/SpeechQueue.h"

#include "Core/DebugMessage.h"
#include "Core/Vector.h"
#include "media/anim/TmKeyAnimManager.h"
#include "media/cutscene/CutSceneObjectQueries.h"
#include "media/sound/Sound.h"
#include "objects/HLOGrunt.h"
#include "player/LevelEvents.h"
#include "player/LevelTable.h"
#include "shell/screens/HUDMessages.h"

namespace speech_queue {
SpeechQueue g_queues[kSpeechQueueCount];
}

namespace {

using speech_queue::g_queues;
// The queue SpeechQueueStart is starting: the stops it makes must not free it.
int g_speechQueueStarting = -1;

constexpr int kSpeechLinePriority = 15;

bool SpeechQueueValid(int queue) { return queue >= 0 && queue < kSpeechQueueCount; }

void SpeechQueueReport(int queue, int cutShort) {
    TellLevel(kSpeechQueueEvent, {queue, cutShort});
}

void SpeechQueueRelease(SpeechQueue& q) {
    q.used = 0;
    q.started = 0;
}

// Reads the line at current, so the queue should hold at least one line; the stop hook skips empty
// queues before calling this.
uint32_t SpeechQueueCurrentKey(const SpeechQueue& q) { return HLOGetSoundKey(q.lines[q.current].speaker); }

// Stops the queue's current line and frees it; reported cut short once, by the stop hook or here
// when no voice was sounding under the key (between lines, or a line that never started).
void SpeechQueueSilence(int queue) {
    SpeechQueue& q = g_queues[queue];
    if (g_pSoundManager) g_pSoundManager->StopSound(SpeechQueueCurrentKey(q));
    // StopSound may already have run the stop hook, which releases and reports the queue; the
    // flags are tested again so that it is not reported twice.
    if (q.used || q.started) {
        SpeechQueueRelease(q);
        SpeechQueueReport(queue, 1);
    }
}

void SpeechQueuePlayLine(SpeechQueue& q) {
    SpeechLine& line = q.lines[q.current];
    FVEC3 position{};
    const FVEC3* at = nullptr;
    // The position pointer stays null for a flat line, and also when the speaker's position cannot
    // be had.
    if (line.mode == 1 && HLOGetInstancePosition(line.speaker, &position)) at = &position;
    line.heard = 0;
    const uint32_t key = HLOGetSoundKey(line.speaker);
    int status = 0;
    if (g_pSoundManager) status = g_pSoundManager->PlaySound3D(line.bank, line.eventId, at, line.range, key, kSpeechLinePriority);
    // A line whose sound does not start (a missing sample, no free voice) counts as heard, so
    // that the next update moves on instead of waiting for ever.
    if (status == 0 || !g_pSoundManager->IsSoundPlaying(key)) line.heard = 1;
    if (line.subtitle) ShowHUDMessage(line.subtitle, 0.0f);
    if (line.faceAnim && HLOGetType(line.speaker) == kHLOTypeSoldier) CHLOGrunt::PlayFaceAnim(line.faceAnim, line.speaker);
}

bool SpeechQueuesShareSpeaker(const SpeechQueue& a, const SpeechQueue& b) {
    for (int i = 0; i < a.lineCount; ++i) {
        // Lines without a speaker never match, so two queues of such lines can play together. All
        // lines are compared, not just the current ones.
        if (!a.lines[i].speaker) continue;
        for (int j = 0; j < b.lineCount; ++j) {
            if (a.lines[i].speaker == b.lines[j].speaker) return true;
        }
    }
    return false;
}

}  // namespace

int SpeechQueueAlloc() {
    for (int i = 0; i < kSpeechQueueCount; ++i) {
        SpeechQueue& q = g_queues[i];
        if (q.used == 1) continue;
        // Taken from here on, even before it is started. Old lines stay in the array, but
        // lineCount hides them and SpeechQueueAddLine overwrites every field.
        q.used = 1;
        q.started = 0;
        q.lineCount = 0;
        q.current = 0;
        return i;
    }
    return kSpeechQueueNone;
}

void SpeechQueueAddLine(int queue, CHLO* speaker, CSoundBank* bank, int eventId, float range, uint32_t subtitle,
                        CTmKeyAnim* faceAnim, int mode) {
    if (!SpeechQueueValid(queue)) return;
    SpeechQueue& q = g_queues[queue];
    if (q.lineCount >= kSpeechQueueLines) {
        DebugMessage("Speech queue %d already holds %d lines: line of event %d dropped", queue, kSpeechQueueLines,
                     eventId);
        return;
    }
    SpeechLine& line = q.lines[q.lineCount];
    line.speaker = speaker;
    line.bank = bank;
    // Kept to 16 bits: an event id of 65537 would be stored as 1.
    line.eventId = static_cast<uint16_t>(eventId);
    line.range = range;
    line.subtitle = subtitle;
    line.faceAnim = faceAnim ? faceAnim : (g_pTmKeyAnimManager ? g_pTmKeyAnimManager->GetAnim(1) : nullptr);
    line.mode = mode;
    line.heard = 0;
    // Update compares against the count as it is at that moment, so a line added while the queue
    // plays is still spoken.
    ++q.lineCount;
}

void SpeechQueueStart(int queue) {
    if (!SpeechQueueValid(queue)) return;
    SpeechQueue& q = g_queues[queue];
    if (q.used != 1 || q.started) return;
    q.current = 0;
    q.started = 1;
    // If queue 0 is speaking as A and queue 2 starts with A, stopping A's key runs the hook while
    // both are started and may have the same current key. This mark makes the hook skip queue 2.
    g_speechQueueStarting = queue;
    for (int i = 0; i < kSpeechQueueCount; ++i) {
        if (i == queue) continue;
        const SpeechQueue& other = g_queues[i];
        if (other.used == 1 && other.started && SpeechQueuesShareSpeaker(other, q)) SpeechQueueSilence(i);
    }
    // Cleared before the first line plays, so that later stops can cut this queue short like the
    // others.
    g_speechQueueStarting = -1;
    // A queue started with no lines has nothing to say: it finishes at once.
    if (q.lineCount == 0) {
        SpeechQueueRelease(q);
        SpeechQueueReport(queue, 0);
        return;
    }
    SpeechQueuePlayLine(q);
}

void SpeechQueueCancel(int queue) {
    if (!SpeechQueueValid(queue)) return;
    const SpeechQueue& q = g_queues[queue];
    // A queue that is allocated but not started is left alone and stays taken.
    if (q.used == 1 && q.started) SpeechQueueSilence(queue);
}

int SpeechQueueIsPlaying(int queue) {
    if (!SpeechQueueValid(queue)) return 0;
    const SpeechQueue& q = g_queues[queue];
    return q.used == 1 && q.started ? 1 : 0;
}

void SpeechQueueInit() {
    // Queues that were running are wiped without a report to the level.
    for (SpeechQueue& q : g_queues) q = SpeechQueue{};
    g_speechQueueStarting = -1;
    if (g_pSoundManager) g_pSoundManager->SetStopHook(SpeechQueueOnSoundStopped);
}

int SpeechQueueOnSoundStopped(uint32_t key) {
    // Visited by index: a report may make the level start or cancel queues of its own.
    for (int i = 0; i < kSpeechQueueCount; ++i) {
        SpeechQueue& q = g_queues[i];
        if (i == g_speechQueueStarting || q.used != 1 || !q.started || q.lineCount == 0) continue;
        if (SpeechQueueCurrentKey(q) != key) continue;
        // Released first, so the level finds the queue free if it allocates one in answer to the
        // report.
        SpeechQueueRelease(q);
        SpeechQueueReport(i, 1);
    }
    return 0;
}

void SpeechQueueUpdate() {
    for (int i = 0; i < kSpeechQueueCount; ++i) {
        SpeechQueue& q = g_queues[i];
        if (q.used != 1 || !q.started) continue;
        SpeechLine& line = q.lines[q.current];
        const uint32_t key = HLOGetSoundKey(line.speaker);
        if (g_pSoundManager && g_pSoundManager->IsSoundPlaying(key)) {
            line.heard = 1;
            continue;
        }
        // Silence counts as the end of a line only once heard is set, by a voice seen playing here
        // or by a line that failed to start.
        if (!line.heard) continue;
        ++q.current;
        // With three lines, current goes 0, 1, 2; on reaching 3 the queue is released and reported
        // with 0, finished.
        if (q.current >= q.lineCount) {
            SpeechQueueRelease(q);
            SpeechQueueReport(i, 0);
        } else {
            SpeechQueuePlayLine(q);
        }
    }
}
