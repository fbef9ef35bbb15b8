/*
 * Runs timed callbacks from a fixed array of slots placed in an arena. AddTimer fills a slot,
 * Update fires and releases timers in slot order, and Save and Restore carry the saveable ones
 * through a byte stream. Function pointers cannot be stored in a save, so the callback table turns
 * each into a code and back; its entries and the converters must be in place before saving or
 * restoring. allocateStorage has to succeed before a timer can be added, and forgetStorage must
 * drop the slots before the arena is reset.
 */
#include "shell/TimerPool.h"

#include <new>

#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/MemBuffers.h"
#include "shell/GameLinks.h"

CTimerManager* g_pTimerManager = nullptr;

namespace {

TimerCallback g_callbackTable[kTimerCallbackCount] = {};

}  // namespace

void SetTimerCallbackEntry(int index, TimerCallback callback) {
    if (index >= 0 && index < kTimerCallbackCount) g_callbackTable[index] = callback;
}

uint8_t timerCodeFromCallback(TimerCallback callback) {
    // Empty table entries are null, so without this test a null callback would match the first of
    // them. A callback at index 3 gets code 103.
    if (!callback) return kTimerNoCode;
    for (int i = 0; i < kTimerCallbackCount; ++i) {
        if (g_callbackTable[i] == callback) return static_cast<uint8_t>(kTimerCodeBase + i);
    }
    return kTimerNoCode;
}

TimerCallback timerCallbackFromCode(uint8_t code) {
    if (code < kTimerCodeBase || code >= kTimerCodeBase + kTimerCallbackCount) return nullptr;
    return g_callbackTable[code - kTimerCodeBase];
}

void InitTimerRecord(TimerRecord* record) {
    if (!record) return;
    *record = TimerRecord{};
    record->state = TIMER_FREE;
    record->flags = TF_EXPIRING;
    // With interval and lastFire both at the maximum, their 64-bit sum is beyond any 32-bit clock
    // reading.
    record->interval = 0xFFFFFFFFu;
    record->lastFire = 0xFFFFFFFFu;
}

// AddTimer takes remainders by the capacity, so it must not be 0.
CTimerManager::CTimerManager(uint32_t capacity) : m_capacity(capacity ? capacity : 1) {}

void CTimerManager::SetClocks(CClock* gameClock, CClock* realClock) {
    m_gameClock = gameClock;
    m_realClock = realClock;
}

void CTimerManager::SetConverters(TimerToCode toCode, TimerFromCode fromCode) {
    m_toCode = toCode;
    m_fromCode = fromCode;
}

int CTimerManager::allocateStorage(CLinearBuffer* heap) {
    m_slots = nullptr;
    if (!heap) return 0;
    void* memory = heap->Allocate(sizeof(TimerRecord) * m_capacity, alignof(TimerRecord));
    if (!memory) {
        DebugMessage("Timer pool: no room for %u timers in the %s", m_capacity, heap->Name());
        return 0;
    }
    m_slots = static_cast<TimerRecord*>(memory);
    // The arena returns raw memory, so each record is constructed in place. Nothing here deletes
    // the slots; their memory belongs to the arena.
    for (uint32_t i = 0; i < m_capacity; ++i) new (&m_slots[i]) TimerRecord;
    Clear();
    return 1;
}

void CTimerManager::Free(TimerRecord& record) {
    record = TimerRecord{};
    record.state = TIMER_FREE;
}

void CTimerManager::Clear() {
    if (m_slots) {
        for (uint32_t i = 0; i < m_capacity; ++i) Free(m_slots[i]);
    }
    m_cursor = 0;
    m_activeCount = 0;
}

uint32_t CTimerManager::Now(uint32_t flags) const {
    const CClock* clock = (flags & TF_REALCLOCK) ? m_realClock : m_gameClock;
    return clock ? clock->GetMilliseconds() : 0;
}

TimerRecord* CTimerManager::AddTimer(const TimerRequest& request) {
    if (!m_slots) return nullptr;

    uint32_t slot = m_cursor;
    bool found = false;
    for (uint32_t n = 0; n < m_capacity && !found; ++n) {
        // The search starts at the cursor, just past the slot filled last, and wraps round the
        // end.
        const uint32_t index = (m_cursor + n) % m_capacity;
        if (m_slots[index].state != TIMER_ACTIVE) {
            slot = index;
            found = true;
        }
    }
    if (!found) {
        // The pool is full: the first unprotected timer from the cursor gives way.
        for (uint32_t n = 0; n < m_capacity && !found; ++n) {
            const uint32_t index = (m_cursor + n) % m_capacity;
            if (!(m_slots[index].flags & TF_PROTECTED)) {
                slot = index;
                found = true;
            }
        }
        if (!found && !(request.flags & TF_PROTECTED)) {
            DebugMessage("Timer pool: all %u timers are protected; a timer was refused", m_capacity);
            return nullptr;
        }
        // When every slot is protected and the request is protected too, slot is still the cursor,
        // so the timer there is overwritten.
        DebugMessage("Timer pool: all %u timers in use; the timer in slot %u was overwritten", m_capacity, slot);
    }

    TimerRecord& record = m_slots[slot];
    const uint32_t now = Now(request.flags);
    record.state = TIMER_ACTIVE;
    record.flags = request.flags;
    record.start = now + request.delay;
    // The interval is counted from start, so the first firing waits for delay plus interval. Added
    // at 1000 with delay 500 and interval 200, a timer first fires at 1700.
    record.lastFire = record.start;
    record.interval = request.interval;
    record.duration = request.duration;
    record.key = request.key;
    for (int i = 0; i < 3; ++i) record.parameters[i] = request.parameters[i];
    for (int i = 0; i < 7; ++i) record.extra[i] = request.extra[i];
    record.callback = request.callback;
    record.owner = request.owner;

    m_cursor = slot + 1 < m_capacity ? slot + 1 : 0;
    return &record;
}

// Unlike Free, this leaves the key, times and parameters in the record. Clearing the flags also
// means that a callback which releases its own timer is not released again by Update.
void CTimerManager::ReleaseTimer(TimerRecord* record) {
    if (!record) return;
    record->state = TIMER_FREE;
    record->flags = 0;
    record->callback = nullptr;
}

void CTimerManager::RemoveTimersByKey(uint32_t key) {
    if (!m_slots) return;
    for (uint32_t i = 0; i < m_capacity; ++i) {
        // Ignores TF_KEYED, unlike RemoveKeyedTimers. Requests default to key 0, so passing 0
        // removes every timer that was added without a key; NewKey starts at 1.
        if (m_slots[i].key == key) Free(m_slots[i]);
    }
}

void CTimerManager::Update() {
    m_activeCount = 0;
    if (!m_slots) return;
    const bool gameRunning = m_gameClock && m_gameClock->IsRunning();
    for (uint32_t i = 0; i < m_capacity; ++i) {
        TimerRecord& record = m_slots[i];
        if (record.state != TIMER_ACTIVE) continue;
        const uint32_t now = Now(record.flags);
        // In 64 bits, so that a huge interval never wraps round into "due".
        if (now > record.start &&
            static_cast<uint64_t>(now) >= static_cast<uint64_t>(record.lastFire) + record.interval) {
            // Set to the current time, not the due time, so a late frame shifts later firings: due
            // at 1700 but fired at 1716, a 200 ms timer is next due at 1916.
            record.lastFire = now;
            if (record.callback && (gameRunning || (record.flags & TF_REALCLOCK))) record.callback(&record);
            if (record.flags & TF_ONESHOT) ReleaseTimer(&record);
        }
        // Checked after firing, so a timer that is due and expired in the same pass still fires
        // once more. With start 1500 and duration 1000 it is released when the clock passes 2500.
        if (record.state == TIMER_ACTIVE && (record.flags & TF_EXPIRING) &&
            static_cast<uint64_t>(now) > static_cast<uint64_t>(record.start) + record.duration) {
            ReleaseTimer(&record);
        }
        // Also counts timers released during this pass.
        ++m_activeCount;
    }
}

uint8_t CTimerManager::CodeOf(TimerCallback callback) const {
    return m_toCode ? m_toCode(callback) : kTimerNoCode;
}

bool CTimerManager::IsSaveable(const TimerRecord& record) const {
    // CountSaveable and Save share this test, so their counts agree unless maxCount or the
    // writer's room cuts the save short.
    return record.state == TIMER_ACTIVE && !(record.flags & TF_NOTSAVED) && CodeOf(record.callback) != kTimerNoCode;
}

bool CTimerManager::Save(ByteWriter& out, uint32_t maxCount, uint32_t& written) const {
    written = 0;
    if (!m_slots) return true;
    for (uint32_t i = 0; i < m_capacity && written < maxCount; ++i) {
        const TimerRecord& record = m_slots[i];
        if (!IsSaveable(record)) continue;
        // The fields must add up to kSavedRecordSize and keep the order Restore reads: 24 bytes up
        // to duration, 40 of parameters and extra, 4 for the padded code and 4 for the owner id,
        // 72 in all.
        out.U8(static_cast<uint8_t>(record.state));
        out.Zeros(3);
        out.U32(record.flags);
        out.U32(record.start);
        out.U32(record.interval);
        out.U32(record.lastFire);
        out.U32(record.duration);
        for (uint32_t word : record.parameters) out.U32(word);
        for (uint32_t word : record.extra) out.U32(word);
        out.U8(CodeOf(record.callback));
        out.Zeros(3);
        out.U32(record.owner ? GameLinks().GetInstanceId(record.owner) : 0);
        if (!out.Ok()) return false;
        ++written;
    }
    return true;
}

void CTimerManager::Restore(ByteReader& in, uint32_t count) {
    // Save skips unsaveable slots, so timers come back packed from slot 0: those from slots 3, 7
    // and 9 return in 0, 1 and 2. Record pointers kept from before no longer match their timers.
    Clear();
    for (uint32_t i = 0; i < count; ++i) {
        const size_t start = in.Position();
        const uint8_t state = in.U8();
        in.Skip(3);
        const uint32_t flags = in.U32();
        const uint32_t begin = in.U32();
        const uint32_t interval = in.U32();
        const uint32_t lastFire = in.U32();
        const uint32_t duration = in.U32();
        uint32_t parameters[3];
        for (uint32_t& word : parameters) word = in.U32();
        uint32_t extra[7];
        for (uint32_t& word : extra) word = in.U32();
        const uint8_t code = in.U8();
        in.Skip(3);
        const uint32_t ownerId = in.U32();
        // Moves to the next record boundary before any check can skip the record, so surplus
        // records are still consumed and the stream stays aligned for whatever follows.
        in.Seek(start + kSavedRecordSize);
        if (!in.Ok() || !m_slots || i >= m_capacity) continue;

        TimerRecord& record = m_slots[i];
        if (state == TIMER_ACTIVE || state == TIMER_FREE) record.state = state;
        if (state != TIMER_ACTIVE || code >= 128) continue;
        record.callback = m_fromCode ? m_fromCode(code) : nullptr;
        if (!record.callback) continue;
        record.flags = flags;
        record.start = begin;
        record.interval = interval;
        record.lastFire = lastFire;
        record.duration = duration;
        for (int w = 0; w < 3; ++w) record.parameters[w] = parameters[w];
        for (int w = 0; w < 7; ++w) record.extra[w] = extra[w];
        // An id of 0 stands for no owner, matching what Save writes.
        record.owner = ownerId ? GameLinks().FindInstanceById(ownerId) : nullptr;
    }
}
