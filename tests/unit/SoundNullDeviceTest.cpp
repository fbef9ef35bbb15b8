// The sound layer's shared buffer part on the null backend, with a counter the test steps: the
// play cursor at different frequencies, its wrap in the ring, locks across the wrap, moving the
// cursor, stopping and restarting, the checked controls, deferred 3-D settings and refusals.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <string>
#include <filesystem>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/sound/NullSound.h"

#include "WaveMix.h"

namespace sound_null_device_test {
using namespace plat;

// The device's counter runs at 10,000,000 ticks a second, so a millisecond is 10,000 ticks. The
// expected cursors below hold only while the device reads its counter in this unit.
constexpr int64_t kTicksPerSecond = 10'000'000;

// Owns one null device and the counter it reads. Time stands still until a test steps it, so
// cursor positions can be compared exactly. The buffers handed out are raw pointers and are used
// only while the fixture lives.
struct SteppedSound {
    std::shared_ptr<int64_t> now = std::make_shared<int64_t>(1000);
    NullSoundDevice* device = nullptr;

    // Any counter in the given config is replaced by the stepped one; the other settings pass
    // through. gtest's ASSERT macros can't be used in a constructor, so a failed creation is
    // reported with EXPECT and the test goes on.
    explicit SteppedSound(NullSoundConfig config = {}) {
        // The lambda captures this copy of the shared pointer, not the fixture, so the counter
        // stays alive for as long as the device keeps the function.
        std::shared_ptr<int64_t> clock = now;
        config.counter = [clock] { return *clock; };
        SoundDevice* made = nullptr;
        EXPECT_EQ(CreateNullSoundDevice(config, &made), SoundResult::Ok);
        // Tests need the derived type for ClearTrace, TraceLines and Listener.
        device = static_cast<NullSoundDevice*>(made);
    }
    ~SteppedSound() {
        if (device) device->Release();
    }
    // Multiplying before dividing keeps the step exact: 20 ms becomes 200,000 ticks. The device
    // isn't told; it sees the new time when it next reads the counter.
    void StepMilliseconds(int64_t ms) { *now += ms * kTicksPerSecond / 1000; }

    // Makes a mono ring whose rate and sample size come from the description's defaults. The tests
    // count on 44100 Hz and 16 bits, so a frame is 2 bytes and a second is 88200 bytes.
    SoundBuffer* Mono(uint32_t bytes, uint32_t flags = SOUNDBUFFER_CTRLVOLUME | SOUNDBUFFER_CTRLFREQUENCY |
                                                          SOUNDBUFFER_CTRLPAN | SOUNDBUFFER_GETCURRENTPOSITION2) {
        SoundBufferDesc desc;
        desc.flags = flags;
        desc.bytes = bytes;
        desc.format.channels = 1;
        SoundBuffer* buffer = nullptr;
        EXPECT_EQ(device->CreateSoundBuffer(desc, &buffer), SoundResult::Ok);
        return buffer;
    }
};

// Returns the play cursor as a byte offset into the ring, not a frame count; the write cursor is
// fetched but not checked.
uint32_t PlayCursor(SoundBuffer* buffer) {
    uint32_t play = 0, write = 0;
    EXPECT_EQ(buffer->GetCurrentPosition(&play, &write), SoundResult::Ok);
    return play;
}

// A recording device mixes what its cursors pass over, on the stepped counter and so without
// real time: the tone keeps its frequency and then follows a frequency change, the pan and the
// volume set the channels' levels, and a stopped buffer adds nothing.
TEST(SoundNullDevice, ARecordingHoldsWhatPlayedAtItsFrequencyPanAndVolume) {
    // The process id keeps test processes that run side by side from writing to the same file.
    const std::string wave = (std::filesystem::temp_directory_path() /
                              ("ostwick-null-mix-" + std::to_string(::getpid()) + ".wav")).string();
    {
        NullSoundConfig config;
        config.waveFile = wave;
        SteppedSound sound(config);
        // Two seconds of a 1000 Hz tone at a quarter of full scale.
        SoundBuffer* tone = sound.Mono(2 * 44100 * 2);
        void* region = nullptr;
        uint32_t bytes = 0;
        // Offset 0 with size 0 locks the whole ring, here 176400 bytes. Such a lock can't wrap, so
        // no second region is asked for.
        ASSERT_EQ(tone->Lock(0, 0, &region, &bytes, nullptr, nullptr), SoundResult::Ok);
        auto* samples = static_cast<int16_t*>(region);
        // Two seconds hold exactly 2000 cycles of the tone, so the ring's end joins its start
        // without a jump when playback loops.
        for (uint32_t i = 0; i < bytes / 2; ++i)
            samples[i] = static_cast<int16_t>(std::lround(8192.0 * std::sin(2.0 * 3.14159265358979 * 1000.0 * i / 44100.0)));
        tone->Unlock(region, bytes, nullptr, 0);
        // Pan counts in hundredths of a decibel: 3000 puts the left channel 30 dB below the right,
        // which the level check below measures.
        tone->SetPan(3000);
        tone->Play(true);
        // This second is played in short frames with a cursor read after each; the later ones are
        // single long steps without reads. The recording has to come out right both ways.
        for (int step = 0; step < 50; ++step) {  // one second in frames of 20 ms
            sound.StepMilliseconds(20);
            PlayCursor(tone);
        }
        tone->SetPan(0);
        // Halving the rate from 44100 to 22050 plays the same samples at half speed, so the 1000
        // Hz tone is heard at 500 Hz.
        tone->SetFrequency(22050);
        sound.StepMilliseconds(1000);
        tone->SetVolume(-2000);
        sound.StepMilliseconds(1000);
        tone->Stop();
        sound.StepMilliseconds(500);
    }
    // The fixture's scope has closed, so the device is released before its file is read.
    const wavemix::Mix mix = wavemix::ReadWave(wave);
    std::filesystem::remove(wave);
    // Three seconds of tone and the half second after Stop: the stopped time is recorded too, as
    // silence.
    ASSERT_EQ(mix.left.size(), 3u * 44100u + 22050u);
    // Each setting holds for one second, 44100 frames. The measured ranges leave out 4410 frames
    // at either end, so the changes of setting stay outside: 4410 to 39690, 48510 to 83790 and
    // 92610 to 127890.
    EXPECT_NEAR(wavemix::MeasureFrequency(mix.right, 4410, 39690), 1000.0, 0.5);
    EXPECT_NEAR(wavemix::LevelDb(mix.right, 4410, 39690) - wavemix::LevelDb(mix.left, 4410, 39690), 30.0, 0.1);
    EXPECT_NEAR(wavemix::MeasureFrequency(mix.left, 48510, 83790), 500.0, 0.5) << "half the frequency";
    EXPECT_NEAR(wavemix::LevelDb(mix.left, 48510, 83790), wavemix::LevelDb(mix.right, 48510, 83790), 0.1);
    EXPECT_NEAR(wavemix::LevelDb(mix.left, 48510, 83790) - wavemix::LevelDb(mix.left, 92610, 127890), 20.0, 0.1);
    // The tone stops at frame 132300, three seconds in. FindSound gives the mix's length when it
    // meets no sound from there on.
    EXPECT_EQ(mix.FindSound(132300), mix.left.size()) << "silent once stopped";
}

TEST(SoundNullDevice, CursorRunsAtTheFrequencyAndWrapsInTheRing) {
    struct Case {
        uint32_t frequency;
        int64_t afterMs;
        uint32_t expected;  // bytes into a mono two-second ring of 176400 bytes
    };
    // Expected cursor = milliseconds x frequency x 2 / 1000, modulo the ring. For 22050 Hz after
    // 4100 ms that is 180810 - 176400 = 4410; for 100000 Hz after a second, 200000 - 176400 =
    // 23600.
    const Case cases[] = {
        {44100, 0, 0},           {44100, 500, 44100},     {44100, 1000, 88200},
        {44100, 2000, 0},        {44100, 2500, 44100},    {22050, 1000, 44100},
        {22050, 4000, 0},        {22050, 4100, 4410},     {100000, 1000, 200000 % 176400},
    };
    // A new device for each case starts the cursor at 0 again.
    for (const Case& c : cases) {
        SteppedSound sound;
        SoundBuffer* buffer = sound.Mono(176400);
        ASSERT_EQ(buffer->SetFrequency(c.frequency), SoundResult::Ok);
        ASSERT_EQ(buffer->Play(true), SoundResult::Ok);
        // Many small steps reach the same cursor as one long one.
        for (int64_t t = 0; t < c.afterMs; t += 10) sound.StepMilliseconds(10);
        EXPECT_EQ(PlayCursor(buffer), c.expected) << c.frequency << " Hz after " << c.afterMs << " ms";
    }
}

TEST(SoundNullDevice, FrequencyChangeKeepsWhatHasPlayed) {
    SteppedSound sound;
    SoundBuffer* buffer = sound.Mono(176400);
    buffer->Play(true);
    sound.StepMilliseconds(500);            // 22050 frames at 44100 Hz
    ASSERT_EQ(buffer->SetFrequency(22050), SoundResult::Ok);
    sound.StepMilliseconds(500);            // 11025 more at 22050 Hz
    // 33075 frames give 66150 bytes. Were the new rate applied to the whole second, the cursor
    // would stand at 44100, so the device must settle the elapsed time at the old rate before it
    // changes.
    EXPECT_EQ(PlayCursor(buffer), (22050u + 11025u) * 2u);
}

TEST(SoundNullDevice, StopHoldsTheCursorAndPlayContinuesFromIt) {
    SteppedSound sound;
    SoundBuffer* buffer = sound.Mono(176400);
    buffer->Play(true);
    sound.StepMilliseconds(250);
    EXPECT_TRUE(buffer->IsPlaying());
    ASSERT_EQ(buffer->Stop(), SoundResult::Ok);
    EXPECT_FALSE(buffer->IsPlaying());
    sound.StepMilliseconds(700);
    // Only the first 250 ms count: 11025 frames of 2 bytes. Counting the 700 ms spent stopped as
    // well would give 83790.
    EXPECT_EQ(PlayCursor(buffer), 22050u);
    buffer->Play(true);
    sound.StepMilliseconds(250);
    EXPECT_EQ(PlayCursor(buffer), 44100u);

    // Moving the cursor while playing and while stopped.
    ASSERT_EQ(buffer->SetCurrentPosition(100000), SoundResult::Ok);
    EXPECT_EQ(PlayCursor(buffer), 100000u);
    sound.StepMilliseconds(1000);
    // 188200 passes the end of the ring and wraps to 11800.
    EXPECT_EQ(PlayCursor(buffer), (100000u + 88200u) % 176400u);
    buffer->Stop();
    ASSERT_EQ(buffer->SetCurrentPosition(0), SoundResult::Ok);
    buffer->Play(true);
    sound.StepMilliseconds(100);
    EXPECT_EQ(PlayCursor(buffer), 8820u);
    // Valid positions run from 0 to 176399. An offset equal to the ring's size is refused, not
    // wrapped to 0.
    EXPECT_EQ(buffer->SetCurrentPosition(176400), SoundResult::InvalidParam);
}

TEST(SoundNullDevice, LocksGiveTwoRegionsAcrossTheWrap) {
    SteppedSound sound;
    SoundBuffer* buffer = sound.Mono(1000);
    struct Case {
        uint32_t offset, bytes;
        uint32_t firstOffset, firstBytes, secondBytes;
        SoundResult result;
    };
    // A lock of 500 bytes at 800 gets the 200 bytes up to the ring's end and then 300 from its
    // start. Size 0 means the whole ring; an offset at the end or a size above the ring is
    // refused.
    const Case cases[] = {
        {0, 0, 0, 1000, 0, SoundResult::Ok},       // the whole ring
        {200, 300, 200, 300, 0, SoundResult::Ok},  // inside
        {600, 400, 600, 400, 0, SoundResult::Ok},  // up to the end exactly
        {800, 500, 800, 200, 300, SoundResult::Ok},
        {999, 1000, 999, 1, 999, SoundResult::Ok},
        {1000, 10, 0, 0, 0, SoundResult::InvalidParam},
        {0, 1001, 0, 0, 0, SoundResult::InvalidParam},
    };
    for (const Case& c : cases) {
        void* first = nullptr;
        void* second = nullptr;
        uint32_t firstBytes = 0, secondBytes = 0;
        ASSERT_EQ(buffer->Lock(c.offset, c.bytes, &first, &firstBytes, &second, &secondBytes), c.result) << c.offset;
        // A refused lock leaves nothing to unlock, and the remaining columns of its row are
        // unused.
        if (c.result != SoundResult::Ok) continue;
        void* base = nullptr;
        uint32_t baseBytes = 0;
        EXPECT_EQ(firstBytes, c.firstBytes);
        EXPECT_EQ(secondBytes, c.secondBytes);
        std::memset(first, 0x11, firstBytes);
        if (second) std::memset(second, 0x22, secondBytes);
        ASSERT_EQ(buffer->Unlock(first, firstBytes, second, secondBytes), SoundResult::Ok);
        // Locking the whole ring yields its base address. The earlier pointers are compared with
        // it after their unlock, which relies on the ring staying at one address.
        ASSERT_EQ(buffer->Lock(0, 0, &base, &baseBytes, nullptr, nullptr), SoundResult::Ok);
        EXPECT_EQ(static_cast<uint8_t*>(first) - static_cast<uint8_t*>(base), static_cast<long>(c.firstOffset));
        if (second) {
            EXPECT_EQ(second, base);
        }
        buffer->Unlock(base, baseBytes, nullptr, 0);
    }
    // Unlock without a lock is refused.
    EXPECT_EQ(buffer->Unlock(nullptr, 0, nullptr, 0), SoundResult::InvalidCall);
}

TEST(SoundNullDevice, ControlsAreCheckedAgainstTheirRangesAndFlags) {
    SteppedSound sound;
    SoundBuffer* buffer = sound.Mono(176400);
    // The limits are probed at the edges: 100 to 100000 Hz are accepted, volume starts at -10000
    // and can't exceed 0, so it only attenuates, and pan reaches 6000 either way.
    EXPECT_EQ(buffer->SetFrequency(99), SoundResult::InvalidParam);
    EXPECT_EQ(buffer->SetFrequency(100), SoundResult::Ok);
    EXPECT_EQ(buffer->SetFrequency(100000), SoundResult::Ok);
    EXPECT_EQ(buffer->SetFrequency(100001), SoundResult::InvalidParam);
    EXPECT_EQ(buffer->SetVolume(-10001), SoundResult::InvalidParam);
    EXPECT_EQ(buffer->SetVolume(1), SoundResult::InvalidParam);
    EXPECT_EQ(buffer->SetVolume(-2000), SoundResult::Ok);
    EXPECT_EQ(buffer->SetPan(-6001), SoundResult::InvalidParam);
    EXPECT_EQ(buffer->SetPan(6000), SoundResult::Ok);
    int32_t volume = 0, pan = 0;
    buffer->GetVolume(&volume);
    buffer->GetPan(&pan);
    EXPECT_EQ(volume, -2000);
    EXPECT_EQ(pan, 6000);
    // This buffer was made without SOUNDBUFFER_CTRL3D and isn't the primary, so it has neither
    // interface.
    EXPECT_EQ(buffer->Get3DBuffer(), nullptr);
    EXPECT_EQ(buffer->GetListener(), nullptr);
    // Play has to be given true; any failure code is accepted here.
    EXPECT_NE(buffer->Play(false), SoundResult::Ok);

    // A 3-D buffer has no pan; the primary has the listener and no ring.
    SoundBuffer* positional = sound.Mono(176400, SOUNDBUFFER_CTRL3D | SOUNDBUFFER_CTRLVOLUME |
                                                     SOUNDBUFFER_CTRLFREQUENCY | SOUNDBUFFER_MUTE3DATMAXDISTANCE);
    ASSERT_NE(positional->Get3DBuffer(), nullptr);
    // 100 is within the pan range, so the refusal comes from the missing pan control and has its
    // own result code.
    EXPECT_EQ(positional->SetPan(100), SoundResult::Unsupported);
    SoundBufferCaps caps;
    positional->GetCaps(&caps);
    EXPECT_NE(caps.flags & SOUNDBUFFER_LOCSOFTWARE, 0u);
    EXPECT_EQ(caps.bytes, 176400u);

    SoundBufferDesc primaryDesc;
    primaryDesc.flags = SOUNDBUFFER_PRIMARY | SOUNDBUFFER_CTRL3D;
    SoundBuffer* primary = nullptr;
    ASSERT_EQ(sound.device->CreateSoundBuffer(primaryDesc, &primary), SoundResult::Ok);
    EXPECT_NE(primary->GetListener(), nullptr);
    EXPECT_EQ(primary->SetFormat(SoundFormat{2, 44100, 16}), SoundResult::Ok);
    EXPECT_EQ(primary->SetFormat(SoundFormat{2, 44100, 8}), SoundResult::InvalidParam);
    void* p = nullptr;
    uint32_t n = 0;
    EXPECT_EQ(primary->Lock(0, 0, &p, &n, nullptr, nullptr), SoundResult::InvalidCall);
    SoundBuffer* secondPrimary = nullptr;
    // A device has one primary at a time, and the first is still held here.
    EXPECT_EQ(sound.device->CreateSoundBuffer(primaryDesc, &secondPrimary), SoundResult::InvalidCall);

    // Bad descriptions: stereo 3-D, 3-D with pan, 8-bit, a ring of a part frame.
    const SoundBufferDesc bad[] = {
        {SOUNDBUFFER_CTRL3D, 1000, SoundFormat{2, 44100, 16}},
        {SOUNDBUFFER_CTRL3D | SOUNDBUFFER_CTRLPAN, 1000, SoundFormat{1, 44100, 16}},
        {0, 1000, SoundFormat{1, 44100, 8}},
        {0, 1001, SoundFormat{1, 44100, 16}},
        {0, 0, SoundFormat{1, 44100, 16}},
    };
    for (const SoundBufferDesc& desc : bad) {
        SoundBuffer* made = nullptr;
        EXPECT_EQ(sound.device->CreateSoundBuffer(desc, &made), SoundResult::InvalidParam);
        EXPECT_EQ(made, nullptr);
    }
}

TEST(SoundNullDevice, DeferredSettingsWaitForTheCommitAndAreTraced) {
    NullSoundConfig traced;
    traced.trace = true;
    SteppedSound sound(traced);
    SoundBuffer* buffer = sound.Mono(17640, SOUNDBUFFER_CTRL3D | SOUNDBUFFER_CTRLVOLUME);
    Sound3DBuffer* positional = buffer->Get3DBuffer();
    SoundBufferDesc primaryDesc;
    primaryDesc.flags = SOUNDBUFFER_PRIMARY;
    SoundBuffer* primary = nullptr;
    ASSERT_EQ(sound.device->CreateSoundBuffer(primaryDesc, &primary), SoundResult::Ok);
    SoundListener* listener = primary->GetListener();

    // Drops the lines left by creating the buffers, so the indexes below count from the next call.
    sound.device->ClearTrace();
    positional->SetPosition(1, 2, 3, SoundApply::Deferred);
    positional->SetMinDistance(5, SoundApply::Immediate);
    listener->SetPosition(4, 5, 6, SoundApply::Deferred);
    // Listener() shows the settings in force: the deferred x of 4 appears only after the commit.
    EXPECT_EQ(sound.device->Listener().position.x, 0.0f);
    listener->CommitDeferredSettings();
    EXPECT_EQ(sound.device->Listener().position.x, 4.0f);
    EXPECT_EQ(positional->SetMinDistance(0.0f, SoundApply::Immediate), SoundResult::InvalidParam);

    const std::vector<std::string> lines = sound.device->TraceLines();
    // One line for each of the five calls since ClearTrace, including the refused SetMinDistance,
    // which is traced although it changes nothing.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "SetPosition 1 1 2 3 deferred");
    EXPECT_EQ(lines[1], "SetMinDistance 1 5 immediate");
    EXPECT_EQ(lines[3], "CommitDeferredSettings");

    // Unless asked, nothing is kept, and the buffers behave the same.
    SteppedSound untraced;
    SoundBuffer* plain = untraced.Mono(8820);
    ASSERT_EQ(plain->SetFrequency(22050), SoundResult::Ok);
    ASSERT_EQ(plain->Play(true), SoundResult::Ok);
    untraced.StepMilliseconds(100);
    EXPECT_EQ(PlayCursor(plain), 2205u * 2);
    EXPECT_TRUE(untraced.device->TraceLines().empty());
}

TEST(SoundNullDevice, ReportsFree3DBuffersAndRefusesAsConfigured) {
    NullSoundConfig config;
    config.free3DBuffers = 20;
    config.refuseAfterBuffers = 2;
    SteppedSound sound(config);
    SoundCaps caps;
    ASSERT_EQ(sound.device->GetCaps(&caps), SoundResult::Ok);
    EXPECT_EQ(caps.freeHw3DAllBuffers, 20u);
    SoundBufferDesc desc;
    desc.bytes = 100;
    desc.format.channels = 1;
    SoundBuffer* made = nullptr;
    EXPECT_EQ(sound.device->CreateSoundBuffer(desc, &made), SoundResult::Ok);
    EXPECT_EQ(sound.device->CreateSoundBuffer(desc, &made), SoundResult::Ok);
    EXPECT_EQ(sound.device->CreateSoundBuffer(desc, &made), SoundResult::OutOfMemory);
    // The pointer still held the second buffer before this call, so null shows that a failed
    // creation clears it.
    EXPECT_EQ(made, nullptr);

    NullSoundConfig refusing;
    // The fixture expects creation to succeed, so the refusing device is requested directly.
    refusing.refuseDevice = true;
    SoundDevice* device = nullptr;
    EXPECT_EQ(CreateNullSoundDevice(refusing, &device), SoundResult::NoDriver);
    EXPECT_EQ(device, nullptr);
}

}  // namespace sound_null_device_test
