// The sound manager's voices on the null device with a hand-moved clock: taking voices by
// priority, streaming through the two-second rings, keys and the stop hook, the software and
// 3-D mix, the device answers at start, and the level-end resets.
#include "GameStateTestSupport.h"
#include "SoundTestSupport.h"
#include "SoundWriters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Core/MemBuffers.h"
#include "media/sound/Sound.h"
#include "media/sound/SoundBank.h"
#include "media/sound/InformationBank.h"
#include "media/sound/WaveDataSource.h"
#include "platform/sound/NullSound.h"
#include "platform/sound/SoundBufferCommon.h"
#include "shell/GameLinks.h"

namespace sound_manager_test {

using soundtest::kToneByte;
using soundtest::ToneSource;

// The stop hook is a plain function pointer and cannot capture the fixture, so the keys it
// receives are kept at namespace scope. They outlive a test, which is why TearDown clears them.
std::vector<uint32_t> g_hookKeys;
int RecordStop(uint32_t key) {
    g_hookKeys.push_back(key);
    return 0;
}

constexpr uint32_t kShort = 0x1001;   // 1.5 s
constexpr uint32_t kLong = 0x1002;    // 20 s
constexpr uint16_t kShortEvent = 1;
constexpr uint16_t kLongEvent = 2;
// This event is in the bank, but its sample 0x7777 is not registered with the manager. Looking up
// the event succeeds and looking up the sample fails, which separates the two answers in
// PlayCallAnswers.
constexpr uint16_t kMissingSampleEvent = 3;

// Drives a real CSoundManager over the null device. A test calls Start first, since the manager
// and device pointers are null until then, and then moves time by hand through Frame or
// clocks.Step.
class SoundManagerTest : public ::testing::Test {
protected:
    // The global pointer is cleared before the manager is deleted, and only when it is this
    // manager. A test that installed it and then ended early on a failed assertion so leaves no
    // dangling pointer for the next one.
    void TearDown() override {
        if (g_pSoundManager == manager) g_pSoundManager = nullptr;
        delete manager;
        g_hookKeys.clear();
    }
    // Builds the device, the manager, the two tones and the bank in that order, because the tones
    // are handed to the manager. The result is the manager's own answer, 1 on success, so tests
    // assert on it before using any voice.
    int Start(uint32_t free3D = 0, int refuseAfter = -1) {
        plat::NullSoundConfig config;
        config.free3DBuffers = free3D;
        config.refuseAfterBuffers = refuseAfter;
        // The device reads the same counter as the manager's time source. One clock step therefore
        // moves the play cursors and the manager's time together, and the tests need no real
        // waiting.
        config.counter = [this] { return clocks.source.counter; };
        config.trace = true;
        plat::SoundDevice* created = nullptr;
        plat::CreateNullSoundDevice(config, &created);
        device = static_cast<plat::NullSoundDevice*>(created);
        manager = new CSoundManager(&clocks.source);
        const int ok = manager->InitialiseWithDevice(created, nullptr);
        shortTone = AddTone(kShort, 1.5);
        longTone = AddTone(kLong, 20.0);
        LoadBank();
        return ok;
    }
    ToneSource* AddTone(uint32_t id, double seconds, int channels = 1) {
        // The length is in bytes: 16-bit samples at 44100 Hz. 1.5 s of mono gives 66150 samples
        // and 132300 bytes. The cast comes before the multiplication by sample size and channels,
        // so the length is a whole number of frames.
        auto* tone = new ToneSource(id, 44100, static_cast<int64_t>(seconds * 44100.0) * 2 * channels);
        // The fixture does not delete the tone after handing it over. The returned pointer is only
        // for setting failures and reading counters while the manager still holds the source.
        manager->AddSource(tone);
        return tone;
    }
    // A separate void function, because ASSERT_TRUE returns from the function it stands in and
    // would not compile inside Start, which returns an int.
    void LoadBank() {
        const std::vector<uint8_t> bytes =
            soundtest::SbkFile({}, {{kShortEvent, {{kShort}}}, {kLongEvent, {{kLong}}}, {kMissingSampleEvent, {{0x7777}}}});
        ByteReader reader(bytes.data(), bytes.size());
        CInformationBank information;
        ASSERT_TRUE(bank.Load(reader, information));
    }
    // One frame of the given length with one listener.
    void Frame(uint32_t ms, FVEC3 listener = {}, FVEC3 angles = {}) {
        // The clock moves before the update, so the manager sees the whole frame as elapsed time
        // when it checks cursors and fades.
        clocks.Step(ms);
        manager->Update(1, &listener, &angles);
    }
    int PlayLong(uint32_t key, int priority, const FVEC3* position = nullptr, float range = 1000.0f) {
        return manager->PlaySound3D(&bank, kLongEvent, position, range, key, priority);
    }
    const CSoundVoice& Voice(int index) const { return manager->GetVoice(index); }
    // Goes past the buffer interface to the common class, which gives the tests the raw ring bytes
    // and the last applied 3-D settings.
    plat::SoundBufferCommon& Buffer(int index) const {
        return *dynamic_cast<plat::SoundBufferCommon*>(manager->GetVoice(index).buffer);
    }
    int32_t Volume(int index) const {
        int32_t volume = 0;
        Voice(index).buffer->GetVolume(&volume);
        return volume;
    }
    int32_t Pan(int index) const {
        int32_t pan = 0;
        Voice(index).buffer->GetPan(&pan);
        return pan;
    }
    size_t TraceCount(const std::string& call) {
        size_t count = 0;
        // rfind with position 0 can only match at the start of the line, so this counts trace
        // lines that begin with the call's name, not lines that merely contain it.
        for (const std::string& line : device->TraceLines()) count += line.rfind(call, 0) == 0;
        return count;
    }

    // The manager holds the address of this time source and the device's counter reads it through
    // the fixture. It must outlive both, and TearDown deletes the manager before the members are
    // destroyed.
    gamestate::TestClocks clocks;
    CSoundManager* manager = nullptr;
    plat::NullSoundDevice* device = nullptr;
    CSoundBank bank;
    ToneSource* shortTone = nullptr;
    ToneSource* longTone = nullptr;
};

// ---- Taking voices --------------------------------------------------------------------------

TEST_F(SoundManagerTest, TakeVoiceStealsByPriorityThenAge) {
    struct Case {
        const char* name;
        std::vector<int> priorities;  // of ordinary voices 10..15, started in order
        bool renewFirst;              // restart voice 10 last, making voice 11 the oldest
        int request;
        int expected;
    };
    // A free voice comes first. Otherwise a request steals the lowest priority strictly below its
    // own: in {12, 5, 9, 5, 10, 15} a request of 10 finds 5 at voices 11 and 13 and takes 11.
    // Equals are not stolen, except that 15 may replace the oldest 15. A result of -1 means the
    // request is dropped.
    const Case cases[] = {
        {"15 takes the oldest", {15, 15, 15, 15, 15, 15}, true, 15, 11},
        {"15 takes the first when it is the oldest", {15, 15, 15, 15, 15, 15}, false, 15, 10},
        {"below 15 is dropped when all are 15", {15, 15, 15, 15, 15, 15}, false, 14, -1},
        {"10 steals the lowest below it, first of equals", {12, 5, 9, 5, 10, 15}, false, 10, 11},
        {"nothing below the request and under 15", {12, 11, 10, 10, 15, 14}, false, 10, -1},
        {"a free voice is taken at any priority", {15, 15, 15, 15, 15}, false, 0, 15},
    };
    ASSERT_EQ(Start(), 1);
    // The first ten voices are reserved for music, emitters, environment and flat sounds, so a
    // manager of 16 voices leaves 10 to 15 for ordinary sounds.
    ASSERT_EQ(manager->GetOrdinaryVoiceCount(), 6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager->ResetVoices();
        for (size_t i = 0; i < c.priorities.size(); ++i) {
            // The 10 ms step gives each voice its own start time, so "oldest" has exactly one
            // answer.
            clocks.Step(10);
            ASSERT_EQ(PlayLong(static_cast<uint32_t>(100 + i), c.priorities[i]), 1);
        }
        if (c.renewFirst) {
            // Key 100 belongs to voice 10. The 200 ms frame lets its fade finish, so voice 10 is
            // the only free one and the restart lands there with the newest start time. That
            // leaves voice 11 as the oldest.
            manager->StopSound(100);
            Frame(200);
            clocks.Step(10);
            ASSERT_EQ(PlayLong(100, 15), 1);
            ASSERT_TRUE(Voice(10).IsActive());
        }
        const int taken = manager->TakeVoice(SOUNDGROUP_ORDINARY, c.request);
        EXPECT_EQ(taken, c.expected);
        if (taken >= 0) {
            EXPECT_FALSE(Voice(taken).IsActive()) << "the stolen sound stops at once";
            EXPECT_EQ(Voice(taken).Priority(), c.request);
            // The voice is handed out with key 0, which matches no sound, so the stolen sound's
            // old key can no longer find or stop it.
            EXPECT_EQ(Voice(taken).key, 0u);
        }
    }
}

// ---- Streaming ------------------------------------------------------------------------------

TEST_F(SoundManagerTest, ShortSampleStopsWhenTheCursorPassesItsEnd) {
    ASSERT_EQ(Start(), 1);
    ASSERT_EQ(manager->PlaySound3D(&bank, kShortEvent, nullptr, 1000.0f, 5, 7), 1);
    // Mono 16-bit sound at 44100 Hz uses 88200 bytes a second, so 1.5 s ends at 132300 in a ring
    // of 176400.
    EXPECT_EQ(Voice(10).stopOffset, 132300) << "half-way through the second second";
    const std::vector<uint8_t>& ring = Buffer(10).Ring();
    EXPECT_EQ(ring[132298], kToneByte);
    // The ring after the last data byte is filled with silence up to its final byte, 176399, so a
    // late cursor check lets nothing stale be heard.
    EXPECT_EQ(ring[132300], 0);
    EXPECT_EQ(ring[176399], 0);
    int stoppedAt = -1;
    // The end is noticed only by a cursor check, and those come with the 50 ms frames. The stop
    // may therefore show at 1500 or one frame later at 1550.
    for (int ms = 50; ms <= 2000 && stoppedAt < 0; ms += 50) {
        Frame(50);
        if (Voice(10).IsStopping() || !Voice(10).IsActive()) stoppedAt = ms;
    }
    EXPECT_GE(stoppedAt, 1500);
    EXPECT_LE(stoppedAt, 1550);
    // A sound stops counting as playing once its voice is stopping, even while the voice is still
    // held for its fade.
    EXPECT_EQ(manager->IsSoundPlaying(5), 0);
    Frame(50);
    Frame(50);
    EXPECT_FALSE(Voice(10).IsActive());
}

TEST_F(SoundManagerTest, FillRules) {
    // Each case starts a music voice, which fills the ring, and then refills second 0 by hand.
    // What happens depends on how much of the sample is left after the first two seconds.
    struct Case {
        const char* name;
        double seconds;
        bool looping;
        int opensAllowed;
        bool failReads;
        bool dataThrough;  // the refilled second 0 is all data
        int32_t stopOffset;
        int opens;
        bool active;
    };
    // The music voice is stereo: a second is 176400 bytes and its ring 352800.
    const Case cases[] = {
        {"nothing left: silence", 1.0, false, -1, false, false, 176400, 1, true},
        {"more than the region, failed read, not looping: stops", 4.0, false, -1, true, false, -1, 1, false},
        {"more than the region", 4.0, false, -1, false, true, -1, 1, true},
        {"less, not looping: silence after the data", 2.25, false, -1, false, false, 44100, 1, true},
        {"less, looping: rewound and read on", 2.25, true, -1, false, true, -1, 2, true},
        {"less, looping, failed rewind: stops", 2.25, true, 1, false, false, -1, 2, false},
    };
    ASSERT_EQ(Start(), 1);
    // A fresh id for each case gives it a new tone, so the open counter starts again and no
    // failure setting carries over.
    uint32_t id = 0x2000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToneSource* tone = AddTone(++id, c.seconds, 2);
        // Set before the start, as the first open counts too. With a limit of 1 the start succeeds
        // and the rewind, which opens the source a second time, fails. The refused attempt is
        // still counted, so that case expects 2 opens.
        tone->opensAllowed = c.opensAllowed;
        if (c.looping) manager->PlayMusicSampleLooped(id);
        else manager->PlayMusicSample(id);
        ASSERT_TRUE(Voice(0).IsActive());
        // Set only after the start, so the first fill of the ring succeeds and the failure is met
        // by the refill under test.
        tone->failReads = c.failReads;
        manager->FillVoice(kSoundMusicVoice, 0);
        EXPECT_EQ(Voice(0).IsActive(), c.active);
        EXPECT_EQ(tone->opens, c.opens);
        // A stopped voice has no meaningful stop offset or ring contents to compare.
        if (!c.active) continue;
        EXPECT_EQ(Voice(0).stopOffset, c.stopOffset);
        const std::vector<uint8_t>& ring = Buffer(0).Ring();
        // Only samples longer than the two-second ring have data left for the refill, so only they
        // put tone at its first byte.
        EXPECT_EQ(ring[0] == kToneByte, c.seconds > 2.0);
        EXPECT_EQ(ring[176399] == kToneByte, c.dataThrough);
        manager->StopMusic();
    }
}

TEST_F(SoundManagerTest, FinishedSecondIsRefilledWhenTheCursorCrosses) {
    ASSERT_EQ(Start(), 1);
    ASSERT_EQ(PlayLong(1, 7), 1);
    const int64_t afterStart = Voice(10).cursor.remaining;
    // 19 frames of 50 ms reach 950 ms, just short of the first second's end. The two frames
    // further down reach 1050 ms, and crossing the boundary triggers one refill of 88200 bytes.
    for (int i = 0; i < 19; ++i) Frame(50);
    EXPECT_EQ(Voice(10).cursor.remaining, afterStart) << "still in the first second";
    EXPECT_EQ(Voice(10).PlayingSecond(), 0u);
    Frame(50);
    Frame(50);
    EXPECT_EQ(Voice(10).cursor.remaining, afterStart - 88200);
    EXPECT_EQ(Voice(10).PlayingSecond(), 1u);
}

TEST_F(SoundManagerTest, CursorChecksEvery50MsThroughOneSharedGate) {
    ASSERT_EQ(Start(), 1);
    ASSERT_EQ(PlayLong(1, 7), 1);
    ASSERT_EQ(PlayLong(2, 7), 1);
    Frame(50);
    device->ClearTrace();
    // 20 ms after the last check the gate is closed for both voices. The next 40 ms make it 60 ms,
    // so it opens and each of the two playing voices reads its cursor once.
    Frame(20);
    EXPECT_EQ(TraceCount("GetCurrentPosition"), 0u) << "less than 50 ms since the last check";
    Frame(40);
    EXPECT_EQ(TraceCount("GetCurrentPosition"), 2u);
    // A jump of more than half the ring closes the gate at the first voice; the second voice
    // only opens it again, and its cursor is read at the next check.
    const uint32_t secondBefore = Voice(11).lastCursor;
    device->ClearTrace();
    // The ring lasts 2000 ms, so a 1200 ms frame moves the cursor by more than its half, 1000 ms.
    Frame(1200);
    EXPECT_EQ(TraceCount("GetCurrentPosition"), 1u);
    EXPECT_EQ(Voice(11).lastCursor, secondBefore);
    // The first voice's last cursor stays where it was, so it shuts the gate again while its
    // jump stands, and the second voice waits.
    device->ClearTrace();
    // The first voice last recorded its cursor at 110 ms and now stands at 1360 ms. The difference
    // of 1250 ms is still over half the ring, so the jump has not gone away.
    Frame(50);
    EXPECT_EQ(TraceCount("GetCurrentPosition"), 1u);
}

// ---- Keys -----------------------------------------------------------------------------------

TEST_F(SoundManagerTest, KeysAndTheStopHook) {
    ASSERT_EQ(Start(), 1);
    manager->SetStopHook(&RecordStop);
    EXPECT_EQ(manager->NewSoundKey(), 1u);
    EXPECT_EQ(manager->NewSoundKey(), 2u);
    // Key 0 means a sound without a key. It plays, but it cannot be asked about or stopped by key,
    // and the hook is not called for it.
    ASSERT_EQ(PlayLong(0, 7), 1);
    EXPECT_EQ(manager->IsSoundPlaying(0), 0);
    manager->StopSound(0);
    EXPECT_FALSE(Voice(10).IsStopping());
    EXPECT_TRUE(g_hookKeys.empty());

    // Only the high half differs from key & 0xFFFF, which is 0xFFF0, so a comparison of the low 16
    // bits alone would wrongly find a match.
    const uint32_t key = 0xFFFFFFF0u;
    ASSERT_EQ(PlayLong(key, 7), 1);
    ASSERT_EQ(PlayLong(key, 7), 1);
    EXPECT_EQ(manager->IsSoundPlaying(key), 1);
    EXPECT_EQ(manager->IsSoundPlaying(key & 0xFFFF), 0) << "keys compare whole";
    manager->StopSound(77);
    EXPECT_TRUE(g_hookKeys.empty());
    manager->StopSound(key);
    // Two sounds share the key, on voices 11 and 12. StopSound stops both and calls the hook once
    // for each voice, not once for each key.
    EXPECT_EQ(g_hookKeys, (std::vector<uint32_t>{key, key}));
    EXPECT_EQ(manager->IsSoundPlaying(key), 0);
    EXPECT_TRUE(Voice(11).IsActive()) << "fading out";
    // A stopped voice stays active through its fade: it survives one 50 ms frame and is free after
    // the second. Voice 10, with key 0, plays on throughout.
    Frame(50);
    EXPECT_TRUE(Voice(11).IsActive());
    Frame(50);
    EXPECT_FALSE(Voice(11).IsActive());
    EXPECT_FALSE(Voice(12).IsActive());
    EXPECT_TRUE(Voice(10).IsActive());
}

TEST_F(SoundManagerTest, PlayCallAnswers) {
    ASSERT_EQ(Start(), 1);
    // Event -1 counts as a request for no sound: it succeeds without starting anything. An unknown
    // event or a null bank answers 0, while a known event whose sample is missing still answers 1.
    EXPECT_EQ(manager->PlaySound3D(&bank, -1, nullptr, 1000.0f, 1, 7), 1);
    EXPECT_EQ(manager->PlaySound3D(&bank, 99, nullptr, 1000.0f, 1, 7), 0) << "unknown event";
    EXPECT_EQ(manager->PlaySound3D(nullptr, kLongEvent, nullptr, 1000.0f, 1, 7), 0);
    EXPECT_EQ(manager->PlaySound3D(&bank, kMissingSampleEvent, nullptr, 1000.0f, 1, 7), 1) << "missing sample";
    EXPECT_EQ(manager->PlaySample3D(0, nullptr, 1000.0f, 1), 0u);
    EXPECT_EQ(manager->PlaySample3D(0x7777, nullptr, 1000.0f, 1), 1u);
    for (int i = kSoundFirstOrdinaryVoice; i < manager->GetVoiceCount(); ++i) EXPECT_FALSE(Voice(i).IsActive());

    // EnableSound answers with the previous state, hence 1 when switching off and 0 when switching
    // on again. While sound is off, PlaySample3D gives back the sample id, but an event call
    // answers 0.
    EXPECT_EQ(manager->EnableSound(0), 1);
    EXPECT_EQ(manager->PlaySample3D(kLong, nullptr, 1000.0f, 1), kLong);
    EXPECT_EQ(PlayLong(1, 7), 0);
    EXPECT_EQ(manager->EnableSound(1), 0);

    // Being silent differs from being disabled: the play call still answers 1, but no voice is
    // started. A second argument of 0 makes the change at once.
    manager->SetSilent(1, 0);
    EXPECT_EQ(PlayLong(1, 7), 1);
    EXPECT_FALSE(Voice(10).IsActive());
    // A deferred flip happens at the next voice start.
    manager->SetSilent(0, 0);
    manager->SetSilent(1, 1);
    EXPECT_FALSE(manager->IsSilent());
    // This start applies the waiting change, so the manager is silent afterwards although
    // SetSilent was not called again.
    ASSERT_EQ(manager->PlaySample3D(kLong, nullptr, 1000.0f, 3), 1u);
    EXPECT_TRUE(manager->IsSilent());
}

TEST_F(SoundManagerTest, StopAllSoundsLeavesTheMusic) {
    ASSERT_EQ(Start(), 1);
    manager->PlayMusicSampleLooped(kLong);
    ASSERT_EQ(manager->PlaySound2D(&bank, kLongEvent, 0), 1);
    ASSERT_EQ(PlayLong(4, 7), 1);
    manager->StopAllSounds();
    EXPECT_TRUE(Voice(0).IsActive());
    EXPECT_FALSE(Voice(kSoundFlatVoice).IsActive()) << "the flat voice stops at once";
    // The ordinary voice is already at volume 0, and one 50 ms frame frees it. A voice stopped
    // through StopSound needs two.
    EXPECT_TRUE(Voice(10).IsStopping());
    EXPECT_EQ(Voice(10).volume, 0.0f);
    Frame(50);
    EXPECT_FALSE(Voice(10).IsActive());
    EXPECT_TRUE(Voice(0).IsActive());
}

// ---- Mixing ---------------------------------------------------------------------------------

TEST_F(SoundManagerTest, SoftwareMixByDistanceAndPan) {
    struct Case {
        FVEC3 position;
        float yaw;
        bool plays;
        int32_t volume;  // +-2
        int32_t pan;     // +-2
    };
    // Sound volume 0.75, range 1000.
    const Case cases[] = {
        {{0, 0, 500}, 0, true, -1250, 0},
        {{500, 0, 0}, 0, true, -1250, 1500},
        {{-500, 0, 0}, 0, true, -1250, -1500},
        {{500, 0, 0}, 90, true, -1250, 0},
        {{0, 0, 500}, 90, true, -1250, -1500},
        {{3000, 0, 0}, 0, true, static_cast<int32_t>(-5000 * (1 - 0.75f * (1 - 2000.0f / 9000))), 6000},
        {{0, 0, 9900}, 0, true, static_cast<int32_t>(-5000 * (1 - 0.75f * (1 - 8900.0f / 9000))), 0},
        {{0, 0, 10001}, 0, false, 0, 0},
    };
    ASSERT_EQ(Start(), 1);
    ASSERT_FALSE(manager->Is3D());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position.x << "," << c.position.z << " yaw " << c.yaw);
        manager->ResetVoices();
        ASSERT_EQ(PlayLong(9, 7, &c.position), 1);
        Frame(50, FVEC3{}, FVEC3{0, c.yaw, 0});
        EXPECT_EQ(Voice(10).IsStopping(), !c.plays);
        if (!c.plays) continue;
        EXPECT_NEAR(Volume(10), c.volume, 2);
        EXPECT_NEAR(Pan(10), c.pan, 2);
    }
}

TEST_F(SoundManagerTest, ThreeDimensionalPlacement) {
    ASSERT_EQ(Start(16), 1);
    ASSERT_TRUE(manager->Is3D());
    const FVEC3 position{600, 0, 0};
    ASSERT_EQ(PlayLong(1, 7, &position, 1000.0f), 1);
    FVEC3 listener{100, 0, 0};
    FVEC3 angles{};
    clocks.Step(50);
    manager->Update(1, &listener, &angles);
    const plat::Sound3DSettings& one = Buffer(10).Applied3D();
    // Positions and distances are handed to the device divided by 100: 600 becomes 6, and the
    // range of 1000 becomes a minimum distance of 10, with the maximum at 20 times that. The
    // position stays in world space and is not taken relative to the listener at 100.
    EXPECT_FLOAT_EQ(one.position.x, 6.0f);
    EXPECT_FLOAT_EQ(one.minDistance, 10.0f);
    EXPECT_FLOAT_EQ(one.maxDistance, 200.0f);
    EXPECT_EQ(one.mode, plat::Sound3DMode::Normal);
    // -666 after truncation. With the same volume setting the software mix gives -1250 inside the
    // range, so the two paths do not share one formula.
    EXPECT_EQ(Volume(10), static_cast<int32_t>(-500.0f / 0.75f));

    // With two listeners the sound is placed relative to its nearest, moved to listener 0.
    const FVEC3 listeners[2] = {{0, 0, 0}, {5000, 0, 0}};
    const FVEC3 twoAngles[2] = {};
    // The nearest listener is the one at 5000, so the offset is 200 and 30. Added to listener 0 at
    // the origin and divided by 100, that gives 2.0 and 0.3.
    const FVEC3 near1{5200, 0, 30};
    manager->SetSoundPosition(1, near1);
    clocks.Step(50);
    manager->Update(2, listeners, twoAngles);
    const plat::Sound3DSettings& two = Buffer(10).Applied3D();
    EXPECT_FLOAT_EQ(two.position.x, 2.0f);
    EXPECT_FLOAT_EQ(two.position.z, 0.3f);
    // The sound has just jumped from 600 to 5200, yet that move must not reach the device as
    // speed.
    EXPECT_FLOAT_EQ(two.velocity.x, 0.0f);

    ASSERT_EQ(manager->PlaySound3D(&bank, kLongEvent, nullptr, 1000.0f, 2, 7), 1);
    clocks.Step(50);
    manager->Update(1, &listener, &angles);
    // A sound without a position is played with 3-D processing off, since there is no place to put
    // it.
    EXPECT_EQ(Buffer(11).Applied3D().mode, plat::Sound3DMode::Disabled);
}

TEST(SoundListenerOrientation, FrontAndTopFromAngles) {
    struct Case {
        FVEC3 angles;  // pitch, yaw, roll
        FVEC3 front;
        FVEC3 top;
    };
    // Yaw turns the front from +z towards +x. A pitch of 90 looks straight down, which brings the
    // top round to +z. A roll of 90 leaves the front alone and tips the top to -x.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 90, 0}, {1, 0, 0}, {0, 1, 0}},
        {{0, 180, 0}, {0, 0, -1}, {0, 1, 0}},
        {{90, 0, 0}, {0, -1, 0}, {0, 0, 1}},
        {{0, 0, 90}, {0, 0, 1}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        FVEC3 front, top;
        CSoundManager::ListenerOrientation(c.angles, front, top);
        EXPECT_NEAR(front.x, c.front.x, 1e-5f);
        EXPECT_NEAR(front.y, c.front.y, 1e-5f);
        EXPECT_NEAR(front.z, c.front.z, 1e-5f);
        EXPECT_NEAR(top.x, c.top.x, 1e-5f);
        EXPECT_NEAR(top.y, c.top.y, 1e-5f);
        EXPECT_NEAR(top.z, c.top.z, 1e-5f);
    }
}

// ---- Start, level ends, intensity -----------------------------------------------------------

TEST(SoundManagerInitialise, DeviceAnswers) {
    struct Case {
        uint32_t free3D;
        int refuseAfter;
        int ok;
        int voices;
        bool is3D;
    };
    // Any free 3-D buffer switches 3-D on. From 15 upwards their number is the voice count, and
    // below that the manager still makes 16, so 14 gives 16 and 15 gives 15. A refusal cuts the
    // count short, and 11 is the least that works: ten reserved voices and one ordinary.
    const Case cases[] = {
        {0, -1, 1, 16, false}, {1, -1, 1, 16, true},  {14, -1, 1, 16, true}, {15, -1, 1, 15, true},
        {24, -1, 1, 24, true}, {0, 10, 0, 0, false},  {0, 11, 1, 11, false}, {24, 13, 1, 13, true},
    };
    gamestate::HandTimeSource source;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "free " << c.free3D << " refuse after " << c.refuseAfter);
        plat::NullSoundConfig config;
        config.free3DBuffers = c.free3D;
        config.refuseAfterBuffers = c.refuseAfter;
        plat::SoundDevice* device = nullptr;
        ASSERT_EQ(plat::CreateNullSoundDevice(config, &device), plat::SoundResult::Ok);
        // Taken before the manager exists, so the difference below holds only what this manager
        // allocates. The manager is local to the loop body and is gone before the next case
        // measures again.
        const int32_t before = MemStatBytes(kSoundMemCategory);
        CSoundManager manager(&source);
        EXPECT_EQ(manager.InitialiseWithDevice(device, nullptr), c.ok);
        EXPECT_EQ(manager.IsInitialised(), c.ok == 1);
        if (!c.ok) continue;
        EXPECT_EQ(manager.GetVoiceCount(), c.voices);
        EXPECT_EQ(manager.GetOrdinaryVoiceCount(), c.voices - 10);
        EXPECT_EQ(manager.Is3D(), c.is3D);
        // The music voice has a larger ring because it is stereo. With 16 voices this is 352800 +
        // 15 x 176400 = 2998800 bytes.
        EXPECT_EQ(MemStatBytes(kSoundMemCategory) - before,
                  static_cast<int32_t>(kSoundMusicRingBytes + (c.voices - 1) * kSoundVoiceRingBytes));
        // These indices lie at the edges of the groups: 0 is music, 1 to 4 emitters, 5 to 8
        // environment, 9 flat and 10 upwards ordinary. Other tests use these numbers directly.
        EXPECT_EQ(manager.GetVoice(0).group, SOUNDGROUP_MUSIC);
        EXPECT_EQ(manager.GetVoice(4).group, SOUNDGROUP_EMITTER);
        EXPECT_EQ(manager.GetVoice(5).group, SOUNDGROUP_ENVIRONMENT);
        EXPECT_EQ(manager.GetVoice(9).group, SOUNDGROUP_FLAT);
        EXPECT_EQ(manager.GetVoice(10).group, SOUNDGROUP_ORDINARY);
        EXPECT_EQ(manager.GetVoice(3).buffer3D != nullptr, c.is3D);
        // The music voice gets no 3-D interface even when every other check here runs in 3-D mode.
        EXPECT_EQ(manager.GetVoice(0).buffer3D, nullptr);
    }
    CSoundManager refused(&source);
    EXPECT_EQ(refused.InitialiseWithDevice(nullptr, nullptr), 0);
}

TEST_F(SoundManagerTest, ResetVoicesKeepsWhatPurgeFrees) {
    ASSERT_EQ(Start(), 1);
    manager->PlayMusicSampleLooped(kLong);
    ASSERT_EQ(PlayLong(1, 7), 1);
    manager->GetMusicIntensity().Set(3.0f);
    // ResetVoices silences everything but keeps the loaded samples and the music intensity. Purge
    // below also drops the samples and puts the intensity back to 1.
    manager->ResetVoices();
    for (int i = 0; i < manager->GetVoiceCount(); ++i) EXPECT_FALSE(Voice(i).IsActive());
    EXPECT_NE(manager->FindSource(kLong), nullptr);
    EXPECT_FLOAT_EQ(manager->GetMusicIntensity().Get(), 3.0f);
    EXPECT_EQ(PlayLong(1, 7), 1) << "plays again without loading";

    manager->Purge();
    for (int i = 0; i < manager->GetVoiceCount(); ++i) EXPECT_FALSE(Voice(i).IsActive());
    EXPECT_EQ(manager->FindSource(kLong), nullptr);
    EXPECT_FLOAT_EQ(manager->GetMusicIntensity().Get(), 1.0f);
}

TEST_F(SoundManagerTest, PauseStopsBuffersAndKeepsVoices) {
    ASSERT_EQ(Start(), 1);
    manager->PlayMusicSampleLooped(kLong);
    ASSERT_EQ(PlayLong(1, 7), 1);
    // Pausing stops the device buffer but leaves the voice taken, so the sound can carry on
    // afterwards. Music is left out and has its own PauseMusic.
    manager->Pause(1);
    EXPECT_TRUE(Voice(10).IsActive());
    EXPECT_FALSE(Voice(10).buffer->IsPlaying());
    EXPECT_TRUE(Voice(0).buffer->IsPlaying()) << "the music plays on";
    manager->Pause(0);
    EXPECT_TRUE(Voice(10).buffer->IsPlaying());
    manager->PauseMusic(1);
    EXPECT_FALSE(Voice(0).buffer->IsPlaying());
    manager->PauseMusic(0);
    EXPECT_TRUE(Voice(0).buffer->IsPlaying());
}

TEST_F(SoundManagerTest, MasterFadeScalesEveryVoice) {
    ASSERT_EQ(Start(), 1);
    manager->PlayMusicSampleLooped(kLong);
    ASSERT_EQ(PlayLong(1, 7), 1);
    struct Case {
        float volume, rate;
        int mode;
        float after;  // after half a second
    };
    // The rate is a change per second, applied here for half a second. 0.1 falling at 1 would
    // reach -0.4 and stops at 0, and 0.9 rising at 1 would reach 1.4 and stops at 1. Mode 5 leaves
    // the volume at 0.5 despite its rate. That case must stay last, because the volume checks
    // after the loop rely on 0.5.
    const Case cases[] = {
        {1.0f, -1.0f / 6, 1, 1.0f - 0.5f / 6}, {0.1f, -1.0f, 1, 0.0f}, {0.9f, 1.0f, 1, 1.0f}, {0.5f, -1.0f, 5, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        manager->SetMasterFade(c.volume, c.rate, c.mode);
        for (int i = 0; i < 10; ++i) Frame(50);
        EXPECT_NEAR(manager->GetMasterVolume(), c.after, 1e-4f);
    }
    // Frame calls only Update, so the music side is brought up to date here before its volume is
    // read. Both volumes should then be about -5000 x 0.625 = -3125.
    manager->UpdateMusic();
    // 0.75 x 0.5 on both the sound and the music.
    EXPECT_NEAR(Volume(10), -5000 * (1 - 0.375f), 2);
    EXPECT_NEAR(Volume(0), -5000 * (1 - 0.375f), 2);
}

TEST_F(SoundManagerTest, FixedBanksAndSettings) {
    ASSERT_EQ(Start(), 1);
    manager->interfaceBank = &bank;
    manager->Purge();
    EXPECT_EQ(manager->interfaceBank, nullptr) << "freed with the banks";
    manager->SetSpeechLanguage(3);
    EXPECT_EQ(manager->GetSpeechLanguage(), 3);
    // A value that is not accepted falls back to 0 and does not keep the earlier 3.
    manager->SetSpeechLanguage(6);
    EXPECT_EQ(manager->GetSpeechLanguage(), 0);
    EXPECT_EQ(manager->GetListenerUpdate(), 1);
}

TEST_F(SoundManagerTest, IntensityFallsUnlessHeld) {
    ASSERT_EQ(Start(), 1);
    CMusicIntensity& intensity = manager->GetMusicIntensity();
    intensity.Set(3.0f);
    // Ten steps of 100 ms make one second, and 3.0 falls to 2.9, so the intensity drops by 0.1 a
    // second. While held, a further 100 ms changes nothing.
    for (int i = 0; i < 10; ++i) {
        clocks.Step(100);
        manager->UpdateMusic();
    }
    EXPECT_NEAR(intensity.Get(), 2.9f, 1e-4f);
    intensity.SetHold(true);
    clocks.Step(100);
    manager->UpdateMusic();
    EXPECT_NEAR(intensity.Get(), 2.9f, 1e-4f);
    // The clock does not move and the hold is still on, so 4.9 comes from an upper limit and not
    // from the fall over time.
    intensity.Set(9.0f);
    manager->UpdateMusic();
    EXPECT_NEAR(intensity.Get(), 4.9f, 1e-4f);
}


// ---- Sequences ------------------------------------------------------------------------------

TEST_F(SoundManagerTest, SequencesPlayTheirEntriesInTurn) {
    ASSERT_EQ(Start(), 1);
    SoundSequence list;
    list.count = 20;  // more than a sequence holds: cut to 12
    for (SoundSequenceEntry& entry : list.entries) {
        entry.bank = &bank;
        entry.eventId = kShortEvent;
        entry.key = 40;
    }
    list.entries[1].eventId = 99;  // missing: skipped
    list.entries[2].key = 41;
    manager->PlaySequence(list);
    // Of the 12 entries kept, the first starts inside PlaySequence itself, which leaves 11
    // waiting.
    EXPECT_EQ(manager->GetSequence(0).count, 11);
    EXPECT_EQ(manager->GetSequence(0).voice, 10);
    EXPECT_TRUE(Voice(10).IsActive());
    EXPECT_EQ(manager->IsSoundPlaying(41), 1) << "an entry still waiting";
    // The first entry plays out (1.5 s and its fade); then the missing event is skipped and the
    // next frame starts the entry after it.
    for (int i = 0; i < 34 && Voice(10).IsActive(); ++i) Frame(50);
    EXPECT_FALSE(Voice(10).IsActive());
    Frame(50);
    Frame(50);
    EXPECT_TRUE(Voice(10).IsActive());
    EXPECT_EQ(Voice(10).key, 41u);
    // From 11, skipping the missing event leaves 10 and starting the entry with key 41 leaves 9.
    EXPECT_EQ(manager->GetSequence(0).count, 9);

    manager->PlaySequence(list);
    EXPECT_EQ(manager->GetSequence(1).voice, 11);
    // Both sequence slots are busy, so the third list is dropped whole and does not take an
    // ordinary voice.
    manager->PlaySequence(list);
    EXPECT_FALSE(Voice(12).IsActive()) << "no idle slot: no voice is taken";
    manager->StopAllSounds();
    // Stopping all sounds also empties the waiting entries. Otherwise the next frame would start
    // the next one, and key 40 would still count as playing.
    EXPECT_EQ(manager->GetSequence(0).count, 0);
    EXPECT_EQ(manager->IsSoundPlaying(40), 0);
}

// ---- Environment sounds ---------------------------------------------------------------------

using soundtest::EnvRecord;

// Adds environment records to the sound fixture. Environment slot n plays on voice 5 + n, so the
// four slots cover voices 5 to 8.
class SoundEnvTest : public SoundManagerTest {
protected:
    void Read(const std::string& text) {
        const char* cursor = text.c_str();
        EXPECT_EQ(manager->ReadEnvSounds(&cursor), 1);
    }
    // Registers the tone under the id computed from the record's file name, which is how a record
    // read from text finds its sample.
    void AddEnvTone(const std::string& name, double seconds) {
        AddTone(SoundEnvironmentSampleId(name.c_str()), seconds);
    }
    int RecordOfVoice(int slot) const { return manager->GetEnvVoiceRecord(slot); }
    // A record counts as playing only if it holds a slot and the slot's voice is active and not
    // fading out. A sound on its way out therefore reports false while it can still be heard.
    bool Plays(int record) const {
        for (int slot = 0; slot < 4; ++slot) {
            if (RecordOfVoice(slot) == record) return Voice(5 + slot).IsActive() && !Voice(5 + slot).IsStopping();
        }
        return false;
    }
};

TEST_F(SoundEnvTest, ReadsTheSectionAndItsFaults) {
    ASSERT_EQ(Start(), 1);
    AddEnvTone("Sounds\\Yard\\wind.wav", 5.0);
    Read(EnvRecord("Sounds\\Yard\\wind.wav", {1, 2, 3}, 1, 500, 1500, 2000, 5000, 1, 0.5f) +
         EnvRecord("Sounds\\bird.wav", {}, 0, 0, 0, 0, 0, 0) + "ENDENVS\nNEXT");
    ASSERT_EQ(manager->GetEnvSoundCount(), 2);
    const CEnvSound& wind = manager->GetEnvSound(0);
    // The full path and the short "\\wind" give the same id, so the folders in front and the
    // extension make no difference here.
    EXPECT_EQ(wind.sampleId, SoundEnvironmentSampleId("\\wind"));
    EXPECT_FLOAT_EQ(wind.position.z, 3.0f);
    EXPECT_EQ(wind.positional, 1);
    EXPECT_FLOAT_EQ(wind.innerDistance, 500.0f);
    EXPECT_FLOAT_EQ(wind.outerDistance, 1500.0f);
    EXPECT_FLOAT_EQ(wind.currentVolume, 0.5f);
    EXPECT_EQ(wind.minDelay, 2000);
    EXPECT_EQ(wind.maxDelay, 5000);
    EXPECT_EQ(wind.enabled, 1);
    EXPECT_EQ(manager->GetEnvSound(1).enabled, 0);
    EXPECT_EQ(manager->IsEnvSoundEnabled(1), 0);
    EXPECT_EQ(manager->IsEnvSoundEnabled(50), 0);
    // Indices outside the list must be ignored: these calls have to return without touching memory
    // beyond the records.
    manager->EnableEnvSound(-1, 1);
    manager->EnableEnvSound(50, 1);

    // More than 50 records: the rest are dropped. No end word: what was read stays.
    std::string many;
    // Three records over the limit. The count afterwards is 50 and the next read gives 2, which
    // also shows that each read replaces the earlier list and does not add to it.
    for (int i = 0; i < 53; ++i) many += EnvRecord("Sounds\\Yard\\wind.wav", {}, 0, 0, 0, 0, 0);
    Read(many + "ENDENVS\n");
    EXPECT_EQ(manager->GetEnvSoundCount(), 50);
    Read(EnvRecord("a.wav", {}, 0, 0, 0, 0, 0) + EnvRecord("b.wav", {}, 0, 0, 0, 0, 0));
    EXPECT_EQ(manager->GetEnvSoundCount(), 2);
    // An over-long name is cut; a record cut short reads zeros.
    Read("snd \"" + std::string(1000, 'x') + "\" n 1 2 3 1 0 5 6 0.5 1");
    EXPECT_EQ(manager->GetEnvSoundCount(), 1);
    EXPECT_EQ(manager->GetEnvSound(0).maxDelay, 0);
    // Empty text is still a successful read and leaves an empty list.
    const char* empty = "";
    EXPECT_EQ(manager->ReadEnvSounds(&empty), 1);
    EXPECT_EQ(manager->GetEnvSoundCount(), 0);
}

TEST_F(SoundEnvTest, FourNearestPlayAndTheFifthTakesOver) {
    ASSERT_EQ(Start(), 1);
    std::string text;
    // Seen from the origin, records 0 to 3 are the four nearest and fill the four slots, while
    // record 4 at 900 is in hearing range but has to wait.
    const float xs[5] = {100, 200, 300, 400, 900};
    for (int i = 0; i < 5; ++i) {
        const std::string name = "Yard\\s" + std::to_string(i) + ".wav";
        AddEnvTone(name, 20.0);
        text += EnvRecord(name, {xs[i], 0, 0}, 1, 500, 5000, 0, 0);
    }
    Read(text + "ENDENVS");
    Frame(50);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Plays(i)) << i;
    EXPECT_FALSE(Plays(4));
    EXPECT_TRUE(Voice(5).flags & SOUNDVOICE_LOOPING);

    // From 1000 the distances become 900, 800, 700, 600 and 100, so record 0 is now the farthest
    // and loses voice 5 to record 4. The newcomer needs the fade to end first, hence the two extra
    // frames.
    const FVEC3 moved{1000, 0, 0};
    Frame(50, moved);
    EXPECT_FALSE(Plays(0));
    EXPECT_TRUE(Voice(5).IsStopping()) << "the farthest fades out";
    Frame(50, moved);
    Frame(50, moved);
    for (int i = 1; i < 5; ++i) EXPECT_TRUE(Plays(i)) << i;
}

TEST_F(SoundEnvTest, RepeatingSoundLatchesBetweenInnerAndOuter) {
    ASSERT_EQ(Start(), 1);
    AddEnvTone("Yard\\bell.wav", 20.0);
    Read(EnvRecord("Yard\\bell.wav", {}, 1, 500, 1500, 2000, 5000) + "ENDENVS");
    struct Step {
        float distance;
        bool plays;
    };
    // The sound starts only inside the inner distance of 500 and then keeps playing until the
    // outer distance of 1500. So 1000 is silent at first, 1400 still plays after 499, 1500 stops
    // it, and coming back to 1000 does not start it again.
    const Step steps[] = {{1000, false}, {499, true}, {1400, true}, {1500, false}, {1000, false}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.distance);
        Frame(50, FVEC3{0, 0, step.distance});
        EXPECT_EQ(Plays(0), step.plays);
    }
}

TEST_F(SoundEnvTest, OneShotRestartsAfterItsDelayWhileACandidate) {
    ASSERT_EQ(Start(), 1);
    AddEnvTone("bird.wav", 1.5);
    Read(EnvRecord("bird.wav", {}, 0, 0, 0, 2000, 5000) + "ENDENVS");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Frame(50);
        ASSERT_TRUE(Plays(0));
        EXPECT_FALSE(Voice(5).flags & SOUNDVOICE_LOOPING);
        uint32_t endedAt = 0;
        while (Voice(5).IsActive()) Frame(50);
        endedAt = clocks.game.GetMilliseconds();
        Frame(50);
        const uint32_t next = manager->GetEnvSound(0).nextStart;
        ASSERT_NE(next, 0u);
        EXPECT_GE(next - endedAt, 2000u);
        // The delay lies between 2000 and 4999 ms. The extra 50 is the frame after the voice
        // ended, in which the next start time is set.
        EXPECT_LE(next - endedAt, 4999u + 50u);
        // Runs up to the last frame before the start time and checks that nothing plays early. The
        // first frame of the next round then reaches that time.
        while (clocks.game.GetMilliseconds() + 50 < next) {
            Frame(50);
            ASSERT_FALSE(Voice(5).IsActive());
        }
    }
    // Switched off while waiting, it does not come back.
    while (Voice(5).IsActive()) Frame(50);
    Frame(50);
    manager->EnableEnvSound(0, 0);
    // 120 frames are 6 seconds, longer than the longest possible delay, so a restart that was
    // still pending would have come due.
    for (int i = 0; i < 120; ++i) Frame(50);
    EXPECT_FALSE(Voice(5).IsActive());
}

// The save file's sound calls reach the one manager; without one they answer the defaults.
TEST_F(SoundEnvTest, SaveLinksAnswerFromTheManager) {
    ASSERT_EQ(Start(), 1);
    Read(EnvRecord("a.wav", {}, 0, 0, 0, 0, 0, 1) + EnvRecord("b.wav", {}, 0, 0, 0, 0, 0, 0) + "ENDENVS");
    CGameLinks& links = GameLinks();
    // With no manager installed the links must answer by themselves: 0 here, and a sound volume of
    // 1 at the end of the test.
    EXPECT_EQ(links.IsEnvSoundOn(0), 0) << "no manager installed";
    g_pSoundManager = manager;
    EXPECT_EQ(links.IsEnvSoundOn(0), 1);
    EXPECT_EQ(links.IsEnvSoundOn(1), 0);
    EXPECT_EQ(links.IsEnvSoundOn(50), 0);
    links.EnableEnvSound(1, 1);
    links.EnableEnvSound(0, 0);
    links.EnableEnvSound(77, 1);
    EXPECT_EQ(manager->IsEnvSoundEnabled(1), 1);
    EXPECT_EQ(manager->IsEnvSoundEnabled(0), 0);

    struct Case {
        float sound, music;
        float expectSound, expectMusic;
    };
    // Volumes are limited to 0 to 1, and a NaN becomes 0. NaN needs its own case because every
    // ordered comparison with it is false.
    const Case cases[] = {{0.3f, 0.6f, 0.3f, 0.6f}, {-2.0f, 7.0f, 0.0f, 1.0f}, {NAN, 0.5f, 0.0f, 0.5f}};
    for (const Case& c : cases) {
        links.SetVolumes(c.sound, c.music);
        EXPECT_FLOAT_EQ(links.GetSoundVolume(), c.expectSound);
        EXPECT_FLOAT_EQ(links.GetMusicVolume(), c.expectMusic);
    }
    links.SetSoundSuspended(1);
    EXPECT_TRUE(manager->IsSilent()) << "at once, not at the next start";
    EXPECT_EQ(PlayLong(5, 7), 1);
    EXPECT_FALSE(Voice(10).IsActive());
    links.SetSoundSuspended(0);
    EXPECT_FALSE(manager->IsSilent());
    g_pSoundManager = nullptr;
    // The last case left the manager's sound volume at 0, so 1 can only be the default and not a
    // value read from the manager.
    EXPECT_FLOAT_EQ(links.GetSoundVolume(), 1.0f);
}

// ---- Emitters -------------------------------------------------------------------------------

TEST_F(SoundManagerTest, EmittersTakeTheirOwnVoices) {
    ASSERT_EQ(Start(), 1);
    const FVEC3 near{100, 0, 0};
    SoundEmitterHandle engine = manager->StartSampleEmitter(kLong, &near, 1000.0f, 0.2f);
    ASSERT_NE(engine, 0u);
    // The audible distance is nine times the range of 1000.
    EXPECT_FLOAT_EQ(manager->FindEmitter(engine)->audibleDistance, 9000.0f);
    EXPECT_EQ(manager->StartSampleEmitter(0x7777, &near, 1000.0f, 1.0f), 0u) << "not in the cache";
    EXPECT_EQ(manager->StartEmitter(nullptr, kLongEvent, &near, 1000.0f), 0u);
    EXPECT_EQ(manager->StartEmitter(&bank, 99, &near, 1000.0f), 0u);
    Frame(50);
    // The slot answers with the index of the emitter it plays, or -1 when idle. Slot 0 belongs to
    // voice 1, as voice 0 is the music.
    EXPECT_EQ(manager->GetEmitterVoiceSlot(0), 0);
    EXPECT_TRUE(Voice(1).IsActive());
    EXPECT_FLOAT_EQ(Voice(1).volume, 1.0f) << "the volume argument is not used";
    EXPECT_TRUE(Voice(1).flags & SOUNDVOICE_LOOPING);
    EXPECT_FALSE(Voice(10).IsActive()) << "no ordinary voice";

    // An out-of-range pitch is ignored and the old value stays, not cut to a limit. An accepted
    // pitch reaches the voice at the next frame.
    manager->SetEmitterPitch(engine, 9.0f);
    EXPECT_FLOAT_EQ(manager->FindEmitter(engine)->pitch, 1.0f);
    manager->SetEmitterPitch(engine, 2.0f);
    Frame(50);
    EXPECT_FLOAT_EQ(Voice(1).pitch, 2.0f);

    // Silence and pause give the voices up; they come back afterwards.
    manager->SetSilent(1, 0);
    Frame(50);
    EXPECT_TRUE(Voice(1).IsStopping());
    EXPECT_EQ(manager->GetEmitterVoiceSlot(0), -1);
    Frame(50);
    manager->SetSilent(0, 0);
    Frame(50);
    EXPECT_TRUE(Voice(1).IsActive() && !Voice(1).IsStopping());
    manager->Pause(1);
    Frame(50);
    EXPECT_EQ(manager->GetEmitterVoiceSlot(0), -1);
    manager->Pause(0);
    Frame(50);
    Frame(50);
    EXPECT_EQ(manager->GetEmitterVoiceSlot(0), 0);

    // ReleaseEmitter sets the caller's handle to 0, so a copy is kept to test what an old handle
    // does. Releasing a 0 handle or passing null afterwards changes nothing.
    const SoundEmitterHandle kept = engine;
    manager->ReleaseEmitter(&engine);
    EXPECT_EQ(engine, 0u);
    EXPECT_EQ(manager->FindEmitter(kept), nullptr);
    manager->ReleaseEmitter(&engine);
    manager->ReleaseEmitter(nullptr);
    Frame(50);
    EXPECT_TRUE(Voice(1).IsStopping());
    // The slot is used again: the old handle is stale and changes nothing.
    const SoundEmitterHandle next = manager->StartSampleEmitter(kLong, &near, 1000.0f, 1.0f);
    // The low 16 bits name the slot and are the same again, while the upper bits differ, which is
    // how a stale handle is told from the new one.
    EXPECT_EQ(next & 0xFFFF, kept & 0xFFFF);
    EXPECT_NE(next, kept);
    manager->SetEmitterPitch(kept, 3.0f);
    // A null position would make the emitter play everywhere. The hasPosition check below shows
    // that the stale handle did not do this to the new emitter.
    manager->SetEmitterPosition(kept, nullptr);
    EXPECT_FLOAT_EQ(manager->FindEmitter(next)->pitch, 1.0f);
    EXPECT_EQ(manager->FindEmitter(next)->hasPosition, 1);
    manager->SetEmitterPitch(0, 3.0f);
    manager->SetEmitterPosition(0xFFFFFFFFu, &near);
}

TEST_F(SoundManagerTest, EmitterLimitAndNearestFour) {
    ASSERT_EQ(Start(), 1);
    std::vector<SoundEmitterHandle> handles;
    for (int i = 0; i < 30; ++i) {
        const FVEC3 at{static_cast<float>(100 * (i + 1)), 0, 0};
        handles.push_back(manager->StartSampleEmitter(kLong, &at, 1000.0f, 1.0f));
        ASSERT_NE(handles.back(), 0u);
    }
    // 30 emitters are the limit, and the next start answers 0.
    EXPECT_EQ(manager->StartSampleEmitter(kLong, nullptr, 1000.0f, 1.0f), 0u);
    manager->SetEmitterPosition(handles[29], nullptr);  // everywhere: always at the front
    Frame(50);
    std::vector<int> playing;
    for (int slot = 0; slot < 4; ++slot) playing.push_back(manager->GetEmitterVoiceSlot(slot));
    std::sort(playing.begin(), playing.end());
    // The emitter without a position takes one slot, which leaves three for the nearest of the
    // rest, at 100, 200 and 300. The list is sorted first because the order of the slots is not
    // part of the test.
    EXPECT_EQ(playing, (std::vector<int>{0, 1, 2, 29}));
    manager->ResetVoices();
    // ResetVoices removes the emitters as well as stopping their voices, so handles from before a
    // level end no longer find anything.
    EXPECT_EQ(manager->FindEmitter(handles[0]), nullptr);
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(Voice(i).IsActive());
}

}  // namespace sound_manager_test
