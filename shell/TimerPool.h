// The engine's pool of timed callbacks: code all over the game asks it to call a function after a
// delay, repeatedly, for a limited time, on the game clock or on the real clock. Its slots are
// saved with the game, each callback as a small code from a fixed table.
#pragma once

#include <cstddef>
#include <cstdint>

class ByteReader;
class ByteWriter;
class CClock;
class CEnvInstance;
class CLinearBuffer;
struct TimerRecord;

using TimerCallback = void (*)(TimerRecord* timer);
using TimerToCode = uint8_t (*)(TimerCallback callback);
using TimerFromCode = TimerCallback (*)(uint8_t code);

enum TimerState : int32_t {
    TIMER_ACTIVE = 99,
    TIMER_FREE = 100,
};

enum TimerFlags : uint32_t {
    TF_EXPIRING = 0x01,    // released once duration has passed after start
    TF_PROTECTED = 0x02,   // never overwritten by a new timer
    TF_ONESHOT = 0x04,     // released after its first firing
    TF_KEYED = 0x08,       // removed by RemoveKeyedTimers
    TF_REALCLOCK = 0x10,   // runs on the real clock and fires while the game is paused
    TF_NOTSAVED = 0x20,
};

struct TimerRecord {
    int32_t state = TIMER_FREE;
    uint32_t flags = 0;
    uint32_t start = 0;        // clock ms from which the timer may fire
    uint32_t interval = 0;     // ms between firings
    uint32_t lastFire = 0;     // clock ms of the last firing
    uint32_t duration = 0;     // ms after start at which an expiring timer goes
    uint32_t key = 0;
    uint32_t parameters[3] = {};
    uint32_t extra[7] = {};
    TimerCallback callback = nullptr;
    CEnvInstance* owner = nullptr;
};

struct TimerRequest {
    TimerCallback callback = nullptr;
    uint32_t parameters[3] = {};
    uint32_t key = 0;
    uint32_t delay = 0;
    uint32_t interval = 0;
    uint32_t flags = 0;
    uint32_t duration = 0;
    uint32_t extra[7] = {};
    CEnvInstance* owner = nullptr;
};

// The callbacks that saved timers (and saved projectiles) may refer to: code 100 + index.
constexpr int kTimerCallbackCount = 15;
constexpr uint8_t kTimerCodeBase = 100;
constexpr uint8_t kTimerNoCode = 0xFF;
// Their owners enter them at start-up; an empty entry is never matched.
void SetTimerCallbackEntry(int index, TimerCallback callback);
uint8_t timerCodeFromCallback(TimerCallback callback);
TimerCallback timerCallbackFromCode(uint8_t code);

// A stand-alone record (the cut-scene code keeps its own): free, expiring, never due.
void InitTimerRecord(TimerRecord* record);

class CTimerManager {
public:
    static constexpr size_t kSavedRecordSize = 72;
    static constexpr uint32_t kDefaultCapacity = 200;

    explicit CTimerManager(uint32_t capacity = kDefaultCapacity);
    CTimerManager(const CTimerManager&) = delete;
    CTimerManager& operator=(const CTimerManager&) = delete;

    void SetClocks(CClock* gameClock, CClock* realClock);
    void SetConverters(TimerToCode toCode, TimerFromCode fromCode);

    // Takes the slots from the level's arena and frees them; 1 when the storage exists.
    int allocateStorage(CLinearBuffer* heap);
    // Forgets the slots before the arena is reset.
    void forgetStorage() { m_slots = nullptr; }
    bool HasStorage() const { return m_slots != nullptr; }
    void Clear();

    uint32_t NewKey() { return m_nextKey++; }
    // The record used, or null when every slot holds a protected timer and the request is not
    // protected itself. A free slot is always preferred; an active timer is overwritten only
    // when the pool is full, and that is reported.
    TimerRecord* AddTimer(const TimerRequest& request);
    void ReleaseTimer(TimerRecord* record);
    void RemoveKeyedTimers(uint32_t key) {
        if (!m_slots) return;
        for (uint32_t i = 0; i < m_capacity; ++i) {
            if ((m_slots[i].flags & TF_KEYED) && m_slots[i].key == key) Free(m_slots[i]);
        }
    }
    void RemoveTimersByKey(uint32_t key);
    // The per-frame pass.
    void Update();

    uint32_t CountSaveable() const {
        uint32_t count = 0;
        if (!m_slots) return 0;
        for (uint32_t i = 0; i < m_capacity; ++i) count += IsSaveable(m_slots[i]) ? 1 : 0;
        return count;
    }
    // Writes at most maxCount saveable timers, 72 bytes each; the number written comes back in
    // written. False when the writer ran out of room.
    bool Save(ByteWriter& out, uint32_t maxCount, uint32_t& written) const;
    // Reads count records (every one of them, whatever the capacity).
    void Restore(ByteReader& in, uint32_t count);

    uint32_t Capacity() const { return m_capacity; }
    uint32_t Cursor() const { return m_cursor; }
    uint32_t ActiveCount() const { return m_activeCount; }
    TimerRecord* Slot(uint32_t index) const { return m_slots && index < m_capacity ? &m_slots[index] : nullptr; }

private:
    bool IsSaveable(const TimerRecord& record) const;
    uint8_t CodeOf(TimerCallback callback) const;
    uint32_t Now(uint32_t flags) const;
    void Free(TimerRecord& record);

    TimerToCode m_toCode = nullptr;
    TimerFromCode m_fromCode = nullptr;
    TimerRecord* m_slots = nullptr;
    uint32_t m_cursor = 0;
    uint32_t m_capacity;
    uint32_t m_activeCount = 0;
    uint32_t m_nextKey = 1;
    CClock* m_gameClock = nullptr;
    CClock* m_realClock = nullptr;
};

// Created by the engine root; null before.
extern CTimerManager* g_pTimerManager;
