// The timer pool: slot choice and wrap, firing and expiry on the two clocks, pause gating, and the
// 72-byte saved record.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Core/ByteStream.h"
#include "Core/MemBuffers.h"
#include "GameStateTestSupport.h"
#include "shell/TimerPool.h"

namespace {

// Firings are appended here in the order they happen, so a test can check both how many there were
// and which record fired. It is a global, because the callbacks are plain functions, and so
// outlives each test; the fixture clears it at construction.
std::vector<TimerRecord*> g_fired;

void Record(TimerRecord* timer) { g_fired.push_back(timer); }
// Does the same as Record, but being a separate function it gets its own table entry and so its
// own saved code.
void Other(TimerRecord* timer) { g_fired.push_back(timer); }
// Never entered in the callback table, so it has no code and a timer that uses it can't be saved.
void Unlisted(TimerRecord*) {}

class TimerPoolTest : public testing::Test {
protected:
    // Entries 0 and 13 are the ones that appear as codes 100 and 113 in the saved records below.
    // The clocks are stepped past their starting point before a test adds its first timer.
    TimerPoolTest() : heap_(64 * 1024, "Test Heap") {
        g_fired.clear();
        pool_.SetClocks(&clocks_.game, &clocks_.real);
        pool_.SetConverters(&timerCodeFromCallback, &timerCallbackFromCode);
        SetTimerCallbackEntry(0, &Record);
        SetTimerCallbackEntry(13, &Other);
        EXPECT_EQ(pool_.allocateStorage(&heap_), 1);
        clocks_.Step(1000);
    }
    // The callback table is reached through free functions and outlives the fixture, so the
    // entries are taken out again for the tests that follow.
    ~TimerPoolTest() override {
        SetTimerCallbackEntry(0, nullptr);
        SetTimerCallbackEntry(13, nullptr);
    }

    // With the defaults the timer starts at once, repeats with interval 0 and carries no flags
    // beyond those given. The answer is null when the pool refuses the request.
    TimerRecord* Add(uint32_t flags, uint32_t delay = 0, uint32_t interval = 0, uint32_t duration = 0,
                     TimerCallback callback = &Record) {
        TimerRequest request;
        request.callback = callback;
        request.flags = flags;
        request.delay = delay;
        request.interval = interval;
        request.duration = duration;
        return pool_.AddTimer(request);
    }
    uint32_t IndexOf(const TimerRecord* record) const {
        for (uint32_t i = 0; i < pool_.Capacity(); ++i) {
            if (pool_.Slot(i) == record) return i;
        }
        // A record outside the pool gives a value that equals no slot number, so a refused add
        // also fails an index comparison.
        return 0xFFFFFFFF;
    }
    // A frame: the clocks move on and the pool runs.
    void Frame(uint32_t ms = 16) {
        // The clocks move first, so Update judges the timers against the time at the end of the
        // step.
        clocks_.Step(ms);
        pool_.Update();
    }

    // Declared before the pool, which keeps pointers to both clocks. Members are destroyed in
    // reverse order, so the pool goes before the clocks and the heap it uses.
    gamestate::TestClocks clocks_;
    CLinearBuffer heap_;
    CTimerManager pool_;
};

TEST_F(TimerPoolTest, SlotsAreTakenInTurnAndWrapOverwritingOnlyWhenFull) {
    gamestate::ReportCatcher reports;
    // The delay of 100000 ms keeps these timers waiting, so a slot is never given back by expiry.
    // The last add takes slot 199, and the cursor goes from 199 to 0 instead of 200.
    for (uint32_t i = 0; i < 200; ++i) ASSERT_EQ(IndexOf(Add(0, 100000)), i);
    EXPECT_EQ(pool_.Cursor(), 0u);
    EXPECT_TRUE(reports.lines.empty());

    // Full: the unprotected timer at the cursor gives way, and that is reported.
    EXPECT_EQ(IndexOf(Add(0, 100000)), 0u);
    EXPECT_EQ(pool_.Cursor(), 1u);
    EXPECT_TRUE(reports.Contains("overwritten"));

    // A free slot anywhere is taken before an active timer is overwritten.
    pool_.ReleaseTimer(pool_.Slot(150));
    // The cursor stood at 1, so the search passes the busy slots 1 to 149 before it reaches 150,
    // then leaves the cursor one past the slot it took.
    EXPECT_EQ(IndexOf(Add(0, 100000)), 150u);
    EXPECT_EQ(pool_.Cursor(), 151u);
    pool_.ReleaseTimer(pool_.Slot(199));
    EXPECT_EQ(IndexOf(Add(0, 100000)), 199u);
    EXPECT_EQ(pool_.Cursor(), 0u);
}

TEST_F(TimerPoolTest, APoolOfProtectedTimersRefusesAnUnprotectedRequest) {
    gamestate::ReportCatcher reports;
    for (uint32_t i = 0; i < 200; ++i) Add(TF_PROTECTED, 100000);
    Add(0, 100000);
    EXPECT_EQ(Add(0, 100000), nullptr);
    EXPECT_TRUE(reports.Contains("refused"));
    // Protection holds against unprotected requests but not against another protected one: this
    // add takes slot 0 although a protected timer is active there.
    TimerRecord* forced = Add(TF_PROTECTED, 5);
    ASSERT_NE(forced, nullptr);
    EXPECT_EQ(IndexOf(forced), 0u);
    EXPECT_LT(pool_.Cursor(), pool_.Capacity());
}

// The start lies 50 ms after the add, and frames end at 16, 32, 48 and 64 ms, so the fourth is the
// first to fire. With interval 0 the five later frames add one firing each, which makes six.
TEST_F(TimerPoolTest, RepeatingTimerWithIntervalZeroFiresEveryFrameAfterItsStart) {
    TimerRecord* timer = Add(0, 50);
    Frame(16);
    Frame(16);
    EXPECT_TRUE(g_fired.empty());
    Frame(16);  // 48 ms after the add: not yet past the start
    Frame(16);
    EXPECT_EQ(g_fired.size(), 1u);
    for (int i = 0; i < 5; ++i) Frame(16);
    EXPECT_EQ(g_fired.size(), 6u);
    EXPECT_EQ(timer->state, TIMER_ACTIVE);
    EXPECT_EQ(timer->lastFire, clocks_.game.GetMilliseconds());
}

// The timer's end coincides with its start, yet it must still fire once before it is freed. Its
// record can be read afterwards because the slot belongs to the pool's storage.
TEST_F(TimerPoolTest, ExpiringTimerWithDurationZeroFiresOnceAndGoesInThatFrame) {
    TimerRecord* timer = Add(TF_EXPIRING, 0, 0, 0);
    Frame(16);
    EXPECT_EQ(g_fired.size(), 1u);
    EXPECT_EQ(timer->state, TIMER_FREE);
    Frame(16);
    EXPECT_EQ(g_fired.size(), 1u);
}

// The one-shot fires in an early frame and frees its slot. The interval timer counts from its last
// firing, not from a fixed grid: after 224 ms the next is due at 324 ms, just past the 320 ms run
// here.
TEST_F(TimerPoolTest, OneShotAndIntervalTimers) {
    TimerRecord* once = Add(TF_ONESHOT, 0, 0, 0, &Other);
    TimerRecord* every = Add(0, 0, 100);
    for (int i = 0; i < 20; ++i) Frame(16);  // 320 ms
    EXPECT_EQ(once->state, TIMER_FREE);
    size_t others = 0;
    size_t repeats = 0;
    for (TimerRecord* fired : g_fired) (fired == every ? repeats : others)++;
    // The start counts as the first firing: due at 112 and 224 ms, at 16 ms a frame.
    EXPECT_EQ(others, 1u);
    EXPECT_EQ(repeats, 2u);
}

// The two timers differ in their clock flag, so halting the game clock must silence one and leave
// the other firing each frame.
TEST_F(TimerPoolTest, GameClockTimersHoldWhilePausedButRealClockTimersFire) {
    TimerRecord* onGame = Add(0, 0, 0, 0, &Record);
    TimerRecord* onReal = Add(TF_REALCLOCK, 0, 0, 0, &Other);
    Frame(16);
    ASSERT_EQ(g_fired.size(), 2u);

    clocks_.game.SetRunning(0);
    g_fired.clear();
    const uint32_t realBefore = onReal->lastFire;
    Frame(16);
    Frame(16);
    ASSERT_EQ(g_fired.size(), 2u);
    EXPECT_EQ(g_fired[0], onReal);
    EXPECT_EQ(g_fired[1], onReal);
    EXPECT_GT(onReal->lastFire, realBefore);
    // The stopped clock still shows the time of the first frame, when this timer last fired.
    EXPECT_EQ(onGame->lastFire, clocks_.game.GetMilliseconds());

    clocks_.game.SetRunning(1);
    g_fired.clear();
    Frame(16);
    EXPECT_EQ(g_fired.size(), 2u);
}

// Both timers carry the same key, but only one has TF_KEYED. RemoveKeyedTimers asks for the flag
// as well as the key, while RemoveTimersByKey goes by the key alone.
TEST_F(TimerPoolTest, KeyedRemoval) {
    const uint32_t key = pool_.NewKey();
    EXPECT_EQ(pool_.NewKey(), key + 1);
    TimerRequest request;
    request.callback = &Record;
    request.key = key;
    request.flags = TF_KEYED;
    TimerRecord* keyed = pool_.AddTimer(request);
    request.flags = 0;
    TimerRecord* unkeyed = pool_.AddTimer(request);
    pool_.RemoveKeyedTimers(key);
    EXPECT_EQ(keyed->state, TIMER_FREE);
    EXPECT_EQ(unkeyed->state, TIMER_ACTIVE);
    pool_.RemoveTimersByKey(key);
    EXPECT_EQ(unkeyed->state, TIMER_FREE);
    EXPECT_LT(pool_.Cursor(), pool_.Capacity());
}

// The saved record as the format's table gives it.
std::vector<uint8_t> RecordImage(uint8_t state, uint32_t flags, uint32_t start, uint32_t interval, uint32_t lastFire,
                                 uint32_t duration, uint32_t firstWord, uint8_t code, uint32_t owner) {
    // The sizes add up to 72: state and padding 4, five words 20, ten words 40, code and padding
    // 4, owner 4.
    ByteWriter out;
    out.U8(state);
    out.Zeros(3);
    out.U32(flags);
    out.U32(start);
    out.U32(interval);
    out.U32(lastFire);
    out.U32(duration);
    // Ten words in a row: three parameters, then seven extras. With firstWord 0x200, parameters[2]
    // is 0x202 and extra[6] is 0x209.
    for (uint32_t i = 0; i < 10; ++i) out.U32(firstWord + i);
    out.U8(code);
    out.Zeros(3);
    out.U32(owner);
    return out.Buffer();
}

// Three timers are added but one qualifies for saving. The key 77 has no field in the record, and
// lastFire equals start because the timer has not fired yet.
TEST_F(TimerPoolTest, SavedRecordLayout) {
    TimerRequest request;
    request.callback = &Other;
    request.delay = 20;
    request.interval = 300;
    request.duration = 4000;
    request.flags = TF_EXPIRING | TF_KEYED;
    request.key = 77;
    for (uint32_t i = 0; i < 3; ++i) request.parameters[i] = 0x100 + i;
    for (uint32_t i = 0; i < 7; ++i) request.extra[i] = 0x103 + i;
    TimerRecord* timer = pool_.AddTimer(request);
    Add(TF_NOTSAVED);                               // not saved
    Add(0, 0, 0, 0, &Unlisted);                     // no code: not saved
    EXPECT_EQ(pool_.CountSaveable(), 1u);

    // The 0xEE filling shows where writing ended: byte 72 must still hold it.
    std::vector<uint8_t> buffer(200, 0xEE);
    ByteWriter out(buffer.data(), buffer.size());
    uint32_t written = 0;
    ASSERT_TRUE(pool_.Save(out, 32, written));
    EXPECT_EQ(written, 1u);
    EXPECT_EQ(out.Position(), 72u);
    const std::vector<uint8_t> expected =
        RecordImage(99, TF_EXPIRING | TF_KEYED, timer->start, 300, timer->start, 4000, 0x100, 113, 0);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 72), expected);
    EXPECT_EQ(buffer[72], 0xEE);
}

TEST_F(TimerPoolTest, SaveStopsAtTheCountItIsGivenAndAtAFullWriter) {
    for (int i = 0; i < 40; ++i) Add(0, 100000);
    std::vector<uint8_t> buffer(40 * 72);
    ByteWriter out(buffer.data(), buffer.size());
    uint32_t written = 0;
    ASSERT_TRUE(pool_.Save(out, 32, written));
    EXPECT_EQ(written, 32u);
    // 100 bytes hold one record of 72, and the 28 left are too few for a second, so Save fails but
    // still reports the one it finished.
    ByteWriter small(buffer.data(), 100);
    EXPECT_FALSE(pool_.Save(small, 32, written));
    EXPECT_EQ(written, 1u);
}

TEST_F(TimerPoolTest, RestoreReadsRecordsFromTheFormatsTable) {
    std::vector<uint8_t> image = RecordImage(99, TF_REALCLOCK, 500, 40, 520, 0, 0x200, 100, 0);
    const std::vector<uint8_t> unknown = RecordImage(99, TF_EXPIRING, 1, 2, 3, 4, 0x300, 120, 0);
    const std::vector<uint8_t> freeSlot = RecordImage(100, 0, 0, 0, 0, 0, 0, 100, 0);
    image.insert(image.end(), unknown.begin(), unknown.end());
    image.insert(image.end(), freeSlot.begin(), freeSlot.end());
    // A byte past the third record, which the restore must leave unread.
    image.push_back(0xAB);

    Add(0);  // cleared by the restore
    ByteReader in(image.data(), image.size());
    pool_.Restore(in, 3);
    EXPECT_EQ(in.Position(), 3 * 72u);
    const TimerRecord* first = pool_.Slot(0);
    EXPECT_EQ(first->state, TIMER_ACTIVE);
    EXPECT_EQ(first->callback, &Record);
    EXPECT_EQ(first->flags, TF_REALCLOCK);
    // Times come back as saved; they are not shifted to the present clock.
    EXPECT_EQ(first->start, 500u);
    EXPECT_EQ(first->interval, 40u);
    EXPECT_EQ(first->lastFire, 520u);
    EXPECT_EQ(first->parameters[2], 0x202u);
    EXPECT_EQ(first->extra[6], 0x209u);
    EXPECT_EQ(first->key, 0u);
    // A code with no callback gives an active slot that never fires and holds nothing.
    const TimerRecord* second = pool_.Slot(1);
    EXPECT_EQ(second->state, TIMER_ACTIVE);
    EXPECT_EQ(second->callback, nullptr);
    EXPECT_EQ(second->flags, 0u);
    EXPECT_EQ(pool_.Slot(2)->state, TIMER_FREE);
    EXPECT_EQ(pool_.Cursor(), 0u);
}

TEST_F(TimerPoolTest, SaveAndRestoreRoundTrip) {
    TimerRequest request;
    request.callback = &Other;
    request.interval = 250;
    request.duration = 9000;
    request.delay = 30;
    request.flags = TF_EXPIRING | TF_REALCLOCK;
    for (uint32_t i = 0; i < 3; ++i) request.parameters[i] = 7 * i + 1;
    for (uint32_t i = 0; i < 7; ++i) request.extra[i] = 11 * i + 2;
    pool_.AddTimer(request);
    Add(TF_ONESHOT, 60);
    std::vector<uint8_t> buffer(2 * 72);
    ByteWriter out(buffer.data(), buffer.size());
    uint32_t written = 0;
    ASSERT_TRUE(pool_.Save(out, 32, written));
    ASSERT_EQ(written, 2u);

    CTimerManager restored;
    CLinearBuffer heap(64 * 1024, "Restored Heap");
    // This pool needs the converters to turn codes back into callbacks. It gets no clocks, as it
    // is never updated here.
    restored.SetConverters(&timerCodeFromCallback, &timerCallbackFromCode);
    ASSERT_EQ(restored.allocateStorage(&heap), 1);
    ByteReader in(buffer.data(), buffer.size());
    restored.Restore(in, written);
    for (uint32_t i = 0; i < 2; ++i) {
        const TimerRecord& a = *pool_.Slot(i);
        const TimerRecord& b = *restored.Slot(i);
        EXPECT_EQ(a.state, b.state);
        EXPECT_EQ(a.flags, b.flags);
        EXPECT_EQ(a.start, b.start);
        EXPECT_EQ(a.interval, b.interval);
        EXPECT_EQ(a.lastFire, b.lastFire);
        EXPECT_EQ(a.duration, b.duration);
        EXPECT_EQ(0, std::memcmp(a.parameters, b.parameters, sizeof a.parameters));
        EXPECT_EQ(0, std::memcmp(a.extra, b.extra, sizeof a.extra));
        EXPECT_EQ(a.callback, b.callback);
    }
}

TEST(TimerRecordTest, StandAloneRecordAndCodes) {
    TimerRecord record;
    // Set beforehand so that the null check below proves InitTimerRecord clears it.
    record.callback = &Record;
    InitTimerRecord(&record);
    EXPECT_EQ(record.state, TIMER_FREE);
    EXPECT_EQ(record.flags, TF_EXPIRING);
    EXPECT_EQ(record.interval, 0xFFFFFFFFu);
    EXPECT_EQ(record.lastFire, 0xFFFFFFFFu);
    EXPECT_EQ(record.callback, nullptr);

    EXPECT_EQ(timerCodeFromCallback(nullptr), kTimerNoCode);
    EXPECT_EQ(timerCodeFromCallback(&Unlisted), kTimerNoCode);
    EXPECT_EQ(timerCallbackFromCode(99), nullptr);
    // Valid codes run from the base to base + count - 1, so this is the first one past the end.
    EXPECT_EQ(timerCallbackFromCode(kTimerCodeBase + kTimerCallbackCount), nullptr);
}

TEST(TimerPoolWithoutStorageTest, DoesNothingBetweenLevels) {
    CTimerManager pool;
    TimerRequest request;
    request.callback = &Record;
    EXPECT_EQ(pool.AddTimer(request), nullptr);
    pool.Update();
    EXPECT_EQ(pool.CountSaveable(), 0u);
    std::vector<uint8_t> image = RecordImage(99, 0, 0, 0, 0, 0, 0, 100, 0);
    ByteReader in(image.data(), image.size());
    pool.Restore(in, 1);
    // Even with nowhere to put the record, the restore consumes its 72 bytes, so whatever is read
    // next from the stream stays aligned.
    EXPECT_EQ(in.Position(), 72u);
}

}  // namespace
