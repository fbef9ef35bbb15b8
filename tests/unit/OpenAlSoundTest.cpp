// The OpenAL backend against its real mixed output: OpenAL Soft's wave writer (chosen by a
// config file the test writes) records the mix, and the test measures frequencies, levels
// and the play cursor in it. The mix is real time: the steps are placed by the play cursor and
// the measures are medians, which a short gap left by a busy machine does not move. A machine without a device falls back to the null backend.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "WaveMix.h"

#include "platform/sound/OpenAlSound.h"
#include "platform/sound/SoundDevice.h"

namespace openal_sound_test {
using namespace plat;
using wavemix::MedianLevelDb;
using wavemix::MedianFrequency;
using wavemix::Mix;
using wavemix::ReadWave;
using wavemix::WaveOutputPath;

constexpr double kPi = 3.14159265358979323846;

// A device on the wave writer with its primary buffer; Finish releases it and reads the mix.
struct WaveSession {
    SoundDevice* device = nullptr;
    SoundBuffer* primary = nullptr;

    WaveSession() {
        const std::string path = WaveOutputPath();
        std::filesystem::remove(path);
        std::string reason;
        device = CreateOpenAlSoundDevice(0, reason);
        EXPECT_NE(device, nullptr) << reason;
        if (!device) return;
        SoundBufferDesc desc;
        desc.flags = SOUNDBUFFER_PRIMARY | SOUNDBUFFER_CTRL3D;
        EXPECT_EQ(device->CreateSoundBuffer(desc, &primary), SoundResult::Ok);
    }
    ~WaveSession() {
        if (device) device->Release();
    }
    // A looping buffer of two seconds holding a tone.
    SoundBuffer* Tone(double hertz, uint16_t channels, uint32_t flags, float leftAmplitude = 0.25f,
                      float rightAmplitude = 0.25f, uint32_t seconds = 2) {
        SoundBufferDesc desc;
        desc.flags = flags | SOUNDBUFFER_CTRLVOLUME | SOUNDBUFFER_CTRLFREQUENCY | SOUNDBUFFER_GETCURRENTPOSITION2;
        desc.format.channels = channels;
        desc.bytes = 44100u * channels * 2u * seconds;
        SoundBuffer* buffer = nullptr;
        EXPECT_EQ(device->CreateSoundBuffer(desc, &buffer), SoundResult::Ok);
        if (!buffer) return nullptr;
        void* region = nullptr;
        uint32_t bytes = 0;
        EXPECT_EQ(buffer->Lock(0, 0, &region, &bytes, nullptr, nullptr), SoundResult::Ok);
        int16_t* samples = static_cast<int16_t*>(region);
        const uint32_t frames = bytes / (channels * 2u);
        for (uint32_t i = 0; i < frames; ++i) {
            const double v = std::sin(2.0 * kPi * hertz * i / 44100.0);
            samples[i * channels] = static_cast<int16_t>(std::lround(v * leftAmplitude * 32767.0));
            if (channels == 2) samples[i * 2 + 1] = static_cast<int16_t>(std::lround(v * rightAmplitude * 32767.0));
        }
        buffer->Unlock(region, bytes, nullptr, 0);
        return buffer;
    }
    Mix Finish() {
        if (device) device->Release();
        device = nullptr;
        return ReadWave(WaveOutputPath());
    }
};

void Wait(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// Lets the buffer play on until the mixer has taken `seconds` of it at its frequency, as its play
// cursor says: the steps below are placed in the mix, however fast or slow the machine mixes. A
// buffer that does not play that far in a minute is a failure.
void PlayFor(SoundBuffer* buffer, double seconds) {
    uint32_t hertz = 0;
    buffer->GetFrequency(&hertz);
    SoundBufferCaps info;
    buffer->GetCaps(&info);
    const uint32_t ring = info.bytes;
    const double target = seconds * hertz * 2.0;  // bytes of mono 16-bit sound
    double played = 0.0;
    uint32_t last = 0;
    buffer->GetCurrentPosition(&last, nullptr);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (played < target) {
        ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "the buffer stopped playing";
        Wait(2);
        uint32_t now = 0;
        buffer->GetCurrentPosition(&now, nullptr);
        played += (now + ring - last) % ring;
        last = now;
    }
}

TEST(OpenAlSound, ToneKeepsItsFrequencyAndFollowsSetFrequency) {
    WaveSession session;
    ASSERT_NE(session.device, nullptr);
    SoundBuffer* tone = session.Tone(440.0, 1, SOUNDBUFFER_CTRLPAN);
    ASSERT_EQ(tone->Play(true), SoundResult::Ok);
    PlayFor(tone, 0.7);
    ASSERT_EQ(tone->SetFrequency(22050), SoundResult::Ok);
    PlayFor(tone, 0.7);
    tone->Stop();
    const Mix mix = session.Finish();
    const size_t start = mix.FindSound();
    ASSERT_LT(start + 44100, mix.left.size());
    EXPECT_NEAR(MedianFrequency(mix.left, start + 4410, start + 26460), 440.0, 1.0);
    EXPECT_NEAR(MedianFrequency(mix.right, start + 4410, start + 26460), 440.0, 1.0);
    // The new frequency is measured back from where the tone stopped: it played 0.7 s at 22050 Hz.
    const size_t end = mix.FindSoundEnd();
    ASSERT_LT(start + 57330, end);
    EXPECT_NEAR(MedianFrequency(mix.left, end - 24255, end - 2205), 220.0, 1.0);
}

TEST(OpenAlSound, PanAndVolumeSetTheChannelLevels) {
    WaveSession session;
    ASSERT_NE(session.device, nullptr);
    SoundBuffer* tone = session.Tone(1000.0, 1, SOUNDBUFFER_CTRLPAN);
    ASSERT_EQ(tone->SetPan(3000), SoundResult::Ok);
    tone->Play(true);
    PlayFor(tone, 1.0);
    tone->SetPan(0);
    PlayFor(tone, 1.0);
    tone->SetVolume(-2000);
    PlayFor(tone, 1.0);
    tone->Stop();
    const Mix mix = session.Finish();
    const size_t start = mix.FindSound();
    ASSERT_LT(start + 121275, mix.left.size());
    // Windows well inside each one-second part (0.15 to 0.55 s, 1.25 to 1.65 s and 2.35 to 2.75 s),
    // clear of the few milliseconds a change takes to reach the mixer.
    const double panRight = MedianLevelDb(mix.right, start + 6615, start + 24255);
    const double panLeft = MedianLevelDb(mix.left, start + 6615, start + 24255);
    EXPECT_NEAR(panRight - panLeft, 30.0, 1.0);
    const double centre = MedianLevelDb(mix.left, start + 55125, start + 72765);
    const double quiet = MedianLevelDb(mix.left, start + 103635, start + 121275);
    EXPECT_NEAR(centre - quiet, 20.0, 1.0);
    EXPECT_NEAR(MedianLevelDb(mix.right, start + 55125, start + 72765), centre, 0.5);
    // At the centre and full volume each side hears the tone as written: a sine of amplitude
    // 0.25 has a level of 20 log10(0.25 / sqrt 2) dB.
    EXPECT_NEAR(centre, 20.0 * std::log10(0.25 / std::sqrt(2.0)), 0.5);
    EXPECT_NEAR(panRight, centre, 0.5);
}

// A buffer without 3-D plays its left and right on two sources; with equal sides they must
// give the same samples however often the frequency changes (each change reaches both sides in
// the same mixing pass), for a mono ring and for a stereo one.
TEST(OpenAlSound, BothSidesStayTogetherThroughFrequencyChanges) {
    for (const uint16_t channels : {uint16_t{1}, uint16_t{2}}) {
        WaveSession session;
        ASSERT_NE(session.device, nullptr);
        SoundBuffer* tone = session.Tone(700.0, channels, SOUNDBUFFER_CTRLPAN);
        ASSERT_EQ(tone->Play(true), SoundResult::Ok);
        for (const uint32_t hertz : {30000u, 52000u, 44100u, 61000u, 23000u}) {
            Wait(150);
            ASSERT_EQ(tone->SetFrequency(hertz), SoundResult::Ok);
        }
        Wait(150);
        tone->Stop();
        const Mix mix = session.Finish();
        const size_t start = mix.FindSound();
        const size_t end = mix.FindSoundEnd();
        ASSERT_LT(start + 22050, end) << channels;
        float apart = 0.0f;
        for (size_t i = start; i < end; ++i) apart = std::max(apart, std::fabs(mix.left[i] - mix.right[i]));
        EXPECT_LT(apart, 1e-4f) << channels << " channels";
    }
}

TEST(OpenAlSound, PositionalBufferToTheRightIsLouderOnTheRight) {
    WaveSession session;
    ASSERT_NE(session.device, nullptr);
    SoundListener* listener = session.primary->GetListener();
    ASSERT_NE(listener, nullptr);
    listener->SetPosition(0, 0, 0, SoundApply::Deferred);
    listener->SetOrientation(0, 0, 1, 0, 1, 0, SoundApply::Deferred);
    SoundBuffer* tone = session.Tone(500.0, 1, SOUNDBUFFER_CTRL3D | SOUNDBUFFER_MUTE3DATMAXDISTANCE);
    Sound3DBuffer* positional = tone->Get3DBuffer();
    ASSERT_NE(positional, nullptr);
    positional->SetMinDistance(1.0f, SoundApply::Deferred);
    positional->SetMaxDistance(100.0f, SoundApply::Deferred);
    positional->SetPosition(3.0f, 0.0f, 0.0f, SoundApply::Deferred);
    listener->CommitDeferredSettings();
    tone->Play(true);
    PlayFor(tone, 0.6);
    // Beyond the maximum distance it is muted.
    positional->SetPosition(300.0f, 0.0f, 0.0f, SoundApply::Immediate);
    PlayFor(tone, 0.6);
    tone->Stop();
    const Mix mix = session.Finish();
    const size_t start = mix.FindSound();
    ASSERT_LT(start + 50000, mix.left.size());
    const double right = MedianLevelDb(mix.right, start + 4410, start + 22050);
    const double left = MedianLevelDb(mix.left, start + 4410, start + 22050);
    EXPECT_GT(right, left + 3.0);
    EXPECT_LT(MedianLevelDb(mix.right, start + 35280, start + 48510), right - 60.0);
}

// The cursor runs while the buffer plays (its rate against the clock is the null device's
// test, on a stepped counter) and holds when it stops.
TEST(OpenAlSound, PlayCursorRunsWhilePlayingAndHoldsWhenStopped) {
    WaveSession session;
    ASSERT_NE(session.device, nullptr);
    SoundBuffer* tone = session.Tone(440.0, 1, SOUNDBUFFER_CTRLPAN, 0.25f, 0.25f, 4);
    tone->Play(true);
    PlayFor(tone, 0.5);
    tone->Stop();
    uint32_t held = 0, later = 0;
    tone->GetCurrentPosition(&held, nullptr);
    Wait(100);
    tone->GetCurrentPosition(&later, nullptr);
    EXPECT_EQ(held, later);
    session.Finish();
}

TEST(OpenAlSound, WithoutADeviceTheLayerHandsBackTheNullBackend) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In a fresh process, since OpenAL Soft reads its driver list once.
    EXPECT_EXIT(
        {
            setenv("ALSOFT_DRIVERS", "nosuchdriver", 1);
            unsetenv("ALSOFT_CONF");
            setenv("OSTWICK_SOUND", "openal", 1);
            SoundDevice* device = nullptr;
            const SoundResult result = CreateSoundDevice(&device);
            const bool fellBack = result == SoundResult::Ok && device && std::strcmp(device->BackendName(), "null") == 0;
            if (device) device->Release();
            std::exit(fellBack ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "no audio device \\(.*\\): sound runs on the null device");
}

}  // namespace openal_sound_test
