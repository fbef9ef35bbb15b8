// The video layer: the synthetic backend's pictures, pixel formats and clipping, the frame clock
// on a stepped counter and on the sound track's cursor, the choice of track and its volume; the
// media libraries' backend on clips that owvideo makes at test time (what the player sees, the
// same pictures on every decode, the colour bars, refused and damaged files, and the track each
// language is heard on through OpenAL's wave writer).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "RenderDeviceTestSupport.h"
#include "WaveMix.h"
#include "Core/DebugMessage.h"
#include "Core/Locale.h"
#include "media/movie/BinkVideo.h"
#include "platform/os/Os.h"
#include "platform/sound/NullSound.h"
#include "platform/sound/SoundDevice.h"
#include "platform/video/SyntheticVideo.h"
#include "platform/video/Video.h"
#include "shell/GameSystem.h"

namespace video_layer_test {

// A counter the test steps by hand, shared by the clip and the null sound device.
struct SteppedCounter {
    // Counted in millionths of a second, as kPerSecond says. The clock lambdas read it afresh on
    // every call, so time stands still between calls to Advance.
    int64_t ticks = 0;
    static constexpr int64_t kPerSecond = 1'000'000;
    // The cast cuts off any fraction of a tick. Advance(0.05) adds 50,000 ticks.
    void Advance(double seconds) { ticks += static_cast<int64_t>(seconds * kPerSecond); }
};

// The clock lambda holds the counter by reference, so the counter must outlive the clip. The tests
// declare it first for that reason. The clock and its frequency go together, because the ticks
// mean nothing without their rate.
plat::VideoOpenOptions SteppedOptions(SteppedCounter& counter, int track = 0, plat::SoundDevice* sound = nullptr) {
    plat::VideoOpenOptions options;
    options.soundTrack = track;
    options.sound = sound;
    options.clock = [&counter] { return counter.ticks; };
    options.clockFrequency = SteppedCounter::kPerSecond;
    return options;
}

// The caller owns the device and ends it with Release, after the clips that play on it. A failed
// creation is recorded by the EXPECT but does not stop the test, so callers check for null
// themselves. The trace is switched on so that TraceLines can show the calls a clip makes.
plat::NullSoundDevice* MakeNullSound(SteppedCounter& counter) {
    plat::NullSoundConfig config;
    config.counter = [&counter] { return counter.ticks; };
    config.counterFrequency = SteppedCounter::kPerSecond;
    config.trace = true;
    plat::SoundDevice* device = nullptr;
    EXPECT_EQ(plat::CreateNullSoundDevice(config, &device), plat::SoundResult::Ok);
    return static_cast<plat::NullSoundDevice*>(device);
}

// Takes x and y in pixels and the pitch in bytes: with a pitch of 256, pixel (60, 35) starts at
// byte 35 * 256 + 60 * 4 = 9200. The memcpy reads the four bytes as one word without asking for
// alignment. On a little-endian machine that word is 0xAARRGGBB.
uint32_t PixelAt(const std::vector<uint8_t>& pixels, int pitch, int x, int y) {
    uint32_t word = 0;
    std::memcpy(&word, pixels.data() + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * 4, 4);
    return word;
}

TEST(VideoSyntheticTest, FramesCopyAsTheirPatternInEveryFormatAndClipToTheBuffer) {
    SteppedCounter counter;
    plat::SyntheticClip described;
    described.width = 64;
    described.height = 40;
    described.frameCount = 12;
    std::string error;
    auto clip = plat::OpenSyntheticVideo(described, SteppedOptions(counter), error);
    ASSERT_TRUE(clip) << error;
    // Frames are numbered from 1, so the ten steps below lead to frame 11, still short of the wrap
    // after frame 12.
    EXPECT_EQ(clip->CurrentFrame(), 1u);
    uint8_t unused[16];
    EXPECT_FALSE(clip->CopyToBuffer(unused, 16, 1, 0, 0, plat::FMT_A8R8G8B8)) << "nothing decoded yet";
    for (int i = 0; i < 10; ++i) clip->NextFrame();
    ASSERT_EQ(clip->CurrentFrame(), 11u);
    // NextFrame only moves the position. A picture has to be decoded before CopyToBuffer has
    // anything to give, as the refusal above shows.
    ASSERT_TRUE(clip->DecodeFrame());

    const int pitch = 64 * 4;
    std::vector<uint8_t> pixels(static_cast<size_t>(pitch) * 40, 0);
    ASSERT_TRUE(clip->CopyToBuffer(pixels.data(), pitch, 40, 0, 0, plat::FMT_A8R8G8B8));
    EXPECT_EQ(PixelAt(pixels, pitch, 60, 35), plat::SyntheticVideoColour(11));
    EXPECT_EQ(PixelAt(pixels, pitch, 12, 8), 0xFFFFFFFFu) << "the top dot of the first '1' of 11";
    // Compares the whole picture byte for byte with the generator's own. This works as a plain
    // vector comparison because the pitch is exactly 64 * 4, leaving no padding between rows.
    EXPECT_EQ(pixels, [] {
        const auto words = plat::SyntheticVideo::Picture(64, 40, 11);
        std::vector<uint8_t> bytes(words.size() * 4);
        std::memcpy(bytes.data(), words.data(), bytes.size());
        return bytes;
    }());

    const uint32_t c = plat::SyntheticVideoColour(11);
    const uint32_t r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
    // The expected words are worked out from the 8-bit channels by dropping low bits, not by
    // rounding: a channel of 0xFF becomes 31 in five bits and 63 in six. The unused X bits are
    // expected to be set, hence 0xFF000000 and 0x8000.
    const struct {
        plat::GfxFormat format;
        uint32_t expected;
        int bytes;
    } formats[] = {
        {plat::FMT_X8R8G8B8, c | 0xFF000000u, 4},
        {plat::FMT_R5G6B5, (r >> 3) << 11 | (g >> 2) << 5 | b >> 3, 2},
        {plat::FMT_X1R5G5B5, 0x8000u | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3, 2},
    };
    for (const auto& f : formats) {
        std::vector<uint8_t> out(static_cast<size_t>(64) * f.bytes * 40);
        ASSERT_TRUE(clip->CopyToBuffer(out.data(), 64 * f.bytes, 40, 0, 0, f.format));
        uint32_t word = 0;
        // Reads the bottom right pixel, (63, 39), which shows the plain frame colour. At 2 bytes a
        // pixel that is byte 2559 * 2 = 5118 of 5120. Only f.bytes bytes are copied into the
        // zeroed word, so its upper half stays 0 for the 16-bit formats.
        std::memcpy(&word, out.data() + (39 * 64 + 63) * f.bytes, f.bytes);
        EXPECT_EQ(word, f.expected) << "format " << f.format;
    }
    // A block-compressed format has no single pixels to write, so the copy must report failure.
    EXPECT_FALSE(clip->CopyToBuffer(pixels.data(), pitch, 40, 0, 0, plat::FMT_DXT1));

    // A 20 x 10 window at (12, 6): the picture's top left lands there, the rest is cut off and
    // nothing outside the window's rows is written.
    const int smallPitch = 20 * 4;
    // Ten rows of 80 bytes are the window. The 64 bytes after them are a guard that keeps the 0xAB
    // fill unless the copy runs past the last row.
    std::vector<uint8_t> window(static_cast<size_t>(smallPitch) * 10 + 64, 0xAB);
    // From (12, 6) only 8 columns and 4 rows of the 64 x 40 picture fit into the 20 x 10 window.
    // Both the right and the bottom edge must therefore clip.
    ASSERT_TRUE(clip->CopyToBuffer(window.data(), smallPitch, 10, 12, 6, plat::FMT_A8R8G8B8));
    EXPECT_EQ(PixelAt(window, smallPitch, 12, 6), plat::SyntheticVideoColour(11));
    EXPECT_EQ(PixelAt(window, smallPitch, 11, 6), 0xABABABABu);
    for (size_t i = static_cast<size_t>(smallPitch) * 10; i < window.size(); ++i) ASSERT_EQ(window[i], 0xAB);
}

// At 10 frames a second frame n falls due at (n - 1) * 0.1 s of playing time. FrameDue only
// answers whether the current frame's time has come; NextFrame does the moving, whether or not the
// frame was due.
TEST(VideoSyntheticTest, FramesFallDueByTheClockOnlyWhilePlayingAndTheLastWrapsToTheFirst) {
    SteppedCounter counter;
    plat::SyntheticClip described;
    described.frameCount = 3;
    described.frameRate = 10.0;
    std::string error;
    auto clip = plat::OpenSyntheticVideo(described, SteppedOptions(counter), error);
    ASSERT_TRUE(clip) << error;
    EXPECT_TRUE(clip->IsPaused());
    EXPECT_FALSE(clip->FrameDue()) << "made paused";
    clip->Pause(false);
    EXPECT_TRUE(clip->FrameDue()) << "frame 1 at time 0";
    clip->NextFrame();
    EXPECT_FALSE(clip->FrameDue());
    counter.Advance(0.05);
    EXPECT_FALSE(clip->FrameDue());
    counter.Advance(0.05);
    EXPECT_TRUE(clip->FrameDue()) << "frame 2 at 0.1 s";
    // The clip has played 0.1 s here. The 5 s that pass during the pause must not be added, so
    // frame 3, due at 0.2 s, still has to wait for the next 0.1 s.
    clip->Pause(true);
    counter.Advance(5.0);
    clip->Pause(false);
    clip->NextFrame();
    EXPECT_EQ(clip->CurrentFrame(), 3u);
    EXPECT_FALSE(clip->FrameDue()) << "time paused does not count";
    counter.Advance(0.1);
    EXPECT_TRUE(clip->FrameDue());
    // Leaving frame 3 of 3 goes back to frame 1 and restarts the playing time, so frame 1 is due
    // at once, just as it was after the first Pause(false).
    clip->NextFrame();
    EXPECT_EQ(clip->CurrentFrame(), 1u) << "after the last frame, the first";
    EXPECT_TRUE(clip->FrameDue()) << "and its clock starts over";
}

TEST(VideoSyntheticTest, TheRequestedTrackPlaysOrTheFirstStandsInAndOnlyItsVolumeIsSet) {
    SteppedCounter counter;
    plat::NullSoundDevice* sound = MakeNullSound(counter);
    ASSERT_NE(sound, nullptr);
    // A track past the end or below 0 gives track 0 and sets the fallback flag. A clip with no
    // tones plays track -1 and does not count as a fallback, since there is no first track to fall
    // back to.
    const struct {
        std::vector<double> tones;
        int requested;
        int playing;
        bool fellBack;
    } cases[] = {
        {{300, 400, 500, 600, 700, 800}, 3, 3, false},
        {{300, 400, 500, 600, 700, 800}, 5, 5, false},
        {{300}, 2, 0, true},
        {{300, 400}, -1, 0, true},
        {{}, 0, -1, false},
    };
    for (const auto& c : cases) {
        plat::SyntheticClip described;
        described.toneHz = c.tones;
        std::string error;
        auto clip = plat::OpenSyntheticVideo(described, SteppedOptions(counter, c.requested, sound), error);
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(clip->PlayingTrack(), c.playing) << "requested " << c.requested;
        EXPECT_EQ(clip->TrackFellBack(), c.fellBack) << "requested " << c.requested;
    }

    plat::SyntheticClip described;
    described.toneHz = {300, 400, 500, 600};
    std::string error;
    auto clip = plat::OpenSyntheticVideo(described, SteppedOptions(counter, 2, sound), error);
    ASSERT_TRUE(clip);
    // Levels run from 0 to 16000 and reach the device in hundredths of a decibel: 8000 is half,
    // and 2000 * log10(0.5) is about -602. Levels outside the range are held to its ends, so 99999
    // gives 0 and -5 gives -10000. Track 0 is not the one playing, so setting its volume must not
    // reach the device.
    const struct {
        int track;
        int level;
        const char* traced;  // null: nothing set
    } volumes[] = {
        {2, 16000, " 0"}, {2, 8000, " -602"}, {2, 0, " -10000"}, {2, 99999, " 0"}, {2, -5, " -10000"}, {0, 16000, nullptr},
    };
    for (const auto& v : volumes) {
        // Lines from opening the clip or from the previous case would otherwise be taken for this
        // call's.
        sound->ClearTrace();
        clip->SetVolume(v.track, v.level);
        std::string volumeLine;
        for (const std::string& line : sound->TraceLines())
            if (line.rfind("SetVolume", 0) == 0) volumeLine = line;
        if (!v.traced) {
            EXPECT_TRUE(volumeLine.empty()) << volumeLine;
        } else {
            // Tests that the line ends with the expected text. The size check comes first because
            // the unsigned subtraction would wrap on a shorter line. The leading space in the
            // expected text keeps " 0" from matching the end of " -10000".
            EXPECT_TRUE(volumeLine.size() >= std::strlen(v.traced) &&
                        volumeLine.compare(volumeLine.size() - std::strlen(v.traced), std::string::npos, v.traced) == 0)
                << "level " << v.level << ": " << volumeLine;
        }
    }
    // The clip was opened on this device, so it is destroyed before the device is released.
    clip.reset();
    sound->Release();
}

TEST(VideoSyntheticTest, WithATrackPlayingFramesFollowTheSoundCursor) {
    SteppedCounter counter;
    plat::NullSoundDevice* sound = MakeNullSound(counter);
    ASSERT_NE(sound, nullptr);
    plat::SyntheticClip described;
    described.frameCount = 100;
    described.frameRate = 20.0;
    described.toneHz = {440};
    std::string error;
    // The clip's own clock stands still: only the sound cursor can make frames due.
    plat::VideoOpenOptions options = SteppedOptions(counter, 0, sound);
    // Replaces the stepped clock set by SteppedOptions. The counter now drives the sound device
    // alone.
    options.clock = [] { return int64_t{0}; };
    auto clip = plat::OpenSyntheticVideo(described, options, error);
    ASSERT_TRUE(clip) << error;
    clip->Pause(false);
    clip->NextFrame();
    EXPECT_FALSE(clip->FrameDue());
    counter.Advance(0.06);
    EXPECT_TRUE(clip->FrameDue()) << "frame 2 at 0.05 s of sound";
    // Several seconds in small steps: the cursor is counted across the ring's wraps.
    for (int i = 0; i < 100; ++i) {
        counter.Advance(0.05);
        clip->FrameDue();
    }
    // The 0.06 s from before and 100 steps of 0.05 s make 5.06 s. With the clip's own clock fixed
    // at 0, this time can only have come from the sound cursor.
    EXPECT_NEAR(static_cast<plat::VideoClipCommon&>(*clip).PlaySeconds(), 5.06, 0.01);
    clip.reset();
    sound->Release();
}

TEST(VideoSyntheticTest, ImpossibleClipsAreRefusedWithAReason) {
    // Each row breaks one value and keeps the others valid, so a refusal points at that value:
    // width, height, frame count or rate.
    const struct {
        int width, height;
        uint32_t frames;
        double rate;
    } cases[] = {{0, 10, 5, 25}, {4097, 10, 5, 25}, {10, 4097, 5, 25}, {10, 10, 0, 25}, {10, 10, 5, 0}, {10, 10, 5, -1}};
    for (const auto& c : cases) {
        plat::SyntheticClip described;
        described.width = c.width;
        described.height = c.height;
        described.frameCount = c.frames;
        described.frameRate = c.rate;
        std::string error;
        EXPECT_FALSE(plat::OpenSyntheticVideo(described, {}, error));
        EXPECT_FALSE(error.empty());
    }
    // A side of exactly 4096 is accepted, where 4097 was refused above.
    plat::SyntheticClip largest;
    largest.width = 4096;
    largest.height = 16;
    std::string error;
    EXPECT_TRUE(plat::OpenSyntheticVideo(largest, {}, error));
}

// ---- The media libraries' backend -----------------------------------------------------------

std::string RunOwvideo(const std::string& arguments, int* code) {
    // Runs the tool that lies beside the test program and returns all it prints; error messages
    // are folded into the same text. If the pipe cannot be opened, code is left untouched, which
    // is why callers set it to -1 first.
    const std::string tool = plat::ProgramDirectory() + "/owvideo";
    std::string out;
    FILE* pipe = popen((tool + " " + arguments + " 2>&1").c_str(), "r");
    if (!pipe) return out;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) out += line;
    // pclose gives a wait status, not an exit code. A tool ended by a signal has no exit code and
    // is reported as -1.
    const int status = pclose(pipe);
    *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// The two static members tell three cases apart. With folder_ empty the tests are skipped, with
// folder_ set but made_ false they fail, and with both set they run.
class VideoFileTest : public testing::Test {
protected:
    // The clips are made once for all the tests of this group.
    static void SetUpTestSuite() {
        if (!std::filesystem::exists(plat::ProgramDirectory() + "/owvideo")) return;
        // mkdtemp needs the six X's at the end and writes the real name over them, so the path is
        // kept in a string that can be changed.
        std::string pattern = (std::filesystem::temp_directory_path() / "ostwick-video-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return;
        folder_ = pattern;
        // Each clip serves a purpose: "bars" has four tracks, "mute" none, "wide" is 4098 across
        // and must be refused on opening, and "voices" and "single" run 50 frames at 25 a second,
        // long enough to measure a tone.
        const struct {
            const char* name;
            const char* desc;
        } clips[] = {
            {"bars.bik", "size 320 240\nrate 25\nframes 10\ntrack tone 440\ntrack tone 550\ntrack tone 660\ntrack tone 770\n"},
            {"mute.bik", "size 64 48\nrate 10\nframes 5\n"},
            {"wide.bik", "size 4098 16\nrate 10\nframes 1\n"},
            {"voices.bik", "size 64 48\nrate 25\nframes 50\ntrack tone 440\ntrack tone 550\ntrack tone 660\ntrack tone 770\n"},
            {"single.bik", "size 64 48\nrate 25\nframes 50\ntrack tone 500\n"},
        };
        for (const auto& clip : clips) {
            // The temporary stream closes at the end of this statement, so the description is on
            // disk before the tool reads it.
            std::ofstream(folder_ + "/" + clip.name + ".txt") << clip.desc;
            int code = -1;
            const std::string out =
                RunOwvideo("make " + folder_ + "/" + clip.name + ".txt -o " + folder_ + "/" + clip.name, &code);
            if (code != 0) {
                // folder_ stays set here, so SetUp fails the tests instead of skipping them, and
                // TearDownTestSuite still removes the folder.
                made_ = false;
                std::fprintf(stderr, "owvideo make %s: %s\n", clip.name, out.c_str());
                return;
            }
        }
        made_ = true;
    }
    static void TearDownTestSuite() {
        // With an error code passed in, remove_all reports trouble there instead of throwing out
        // of the teardown.
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }
    void SetUp() override {
        if (folder_.empty()) GTEST_SKIP() << "owvideo is not built";
        ASSERT_TRUE(made_);
    }
    static std::string Clip(const char* name) { return folder_ + "/" + name; }

    // The digests are the complete pixel bytes of each frame, not hashes. A clip that does not
    // open gives an empty list and a failed frame ends it early, so a caller must check the length
    // before comparing.
    static std::vector<std::string> Digests(const std::string& path) {
        std::string error;
        auto clip = plat::OpenVideo(path, {}, error);
        std::vector<std::string> digests;
        if (!clip) return digests;
        const int pitch = clip->Width() * 4;
        std::vector<uint8_t> pixels(static_cast<size_t>(pitch) * clip->Height());
        for (uint32_t i = 0; i < clip->FrameCount(); ++i) {
            if (!clip->DecodeFrame() || !clip->CopyToBuffer(pixels.data(), pitch, clip->Height(), 0, 0, plat::FMT_A8R8G8B8))
                break;
            digests.emplace_back(reinterpret_cast<const char*>(pixels.data()), pixels.size());
            clip->NextFrame();
        }
        return digests;
    }

    // GoogleTest builds a new fixture object for each test, so what the suite's setup made has to
    // live in static members.
    static inline std::string folder_;
    static inline bool made_ = false;
};

TEST_F(VideoFileTest, InfoShowsWhatThePlayerSees) {
    int code = -1;
    const std::string out = RunOwvideo("info " + Clip("bars.bik"), &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, "size 320 x 240\nframes 10\nrate 25.000\naudio tracks 4\n");
    std::string error;
    auto mute = plat::OpenVideo(Clip("mute.bik"), {}, error);
    ASSERT_TRUE(mute) << error;
    EXPECT_EQ(mute->FrameCount(), 5u);
    EXPECT_EQ(mute->Info().audioTracks, 0);
    EXPECT_EQ(mute->PlayingTrack(), -1) << "a file without audio is silent";
}

TEST_F(VideoFileTest, EveryDecodeGivesTheSamePicturesAndTheBarsAreWhereTheyWereDrawn) {
    const std::vector<std::string> first = Digests(Clip("bars.bik"));
    ASSERT_EQ(first.size(), 10u);
    EXPECT_EQ(Digests(Clip("bars.bik")), first);
    EXPECT_NE(first[0], first[1]) << "the box moves";
    // This copy also serves as the buffer for the later copies, as it already has the size of a
    // 320 x 240 picture.
    std::vector<uint8_t> pixels(first[0].begin(), first[0].end());
    // Eight bars share 320 pixels, 40 each, and each is sampled at its middle: bar 3 at x = 140.
    // The colours may be off by 12 in each channel because the video coding is lossy, while alpha
    // must be exactly 0xFF.
    const uint32_t bars[8] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFF0000, 0x0000FF, 0x000000};
    for (int b = 0; b < 8; ++b) {
        const uint32_t got = PixelAt(pixels, 320 * 4, b * 40 + 20, 80);
        EXPECT_EQ(got >> 24, 0xFFu);
        for (int shift = 0; shift <= 16; shift += 8)
            EXPECT_NEAR(static_cast<int>(got >> shift & 0xFF), static_cast<int>(bars[b] >> shift & 0xFF), 12)
                << "bar " << b << std::hex << " got " << got;
    }
    // The same file read from memory, and after a wrap, gives the same first picture.
    std::ifstream in(Clip("bars.bik"), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    auto clip = plat::OpenVideoMemory(bytes.data(), bytes.size(), {}, error);
    ASSERT_TRUE(clip) << error;
    ASSERT_TRUE(clip->DecodeFrame());
    ASSERT_TRUE(clip->CopyToBuffer(pixels.data(), 320 * 4, 240, 0, 0, plat::FMT_A8R8G8B8));
    EXPECT_EQ(std::memcmp(pixels.data(), first[0].data(), pixels.size()), 0) << "read from memory";
    // Ten steps through ten frames come back to frame 1. Frames 2 to 10 are passed without being
    // decoded, so the picture must not depend on what was decoded before the wrap.
    for (int i = 0; i < 10; ++i) clip->NextFrame();
    ASSERT_EQ(clip->CurrentFrame(), 1u);
    ASSERT_TRUE(clip->DecodeFrame());
    ASSERT_TRUE(clip->CopyToBuffer(pixels.data(), 320 * 4, 240, 0, 0, plat::FMT_A8R8G8B8));
    EXPECT_EQ(std::memcmp(pixels.data(), first[0].data(), pixels.size()), 0) << "after the last frame";
}

TEST_F(VideoFileTest, TracksAreCountedInStreamOrderAndAMissingOneFallsBackToTheFirst) {
    SteppedCounter counter;
    plat::NullSoundDevice* sound = MakeNullSound(counter);
    ASSERT_NE(sound, nullptr);
    // The clip holds tracks 0 to 3: the first and the last are found, and 4 is the first number
    // past the end. The counter runs on from one round to the next, so each clip has to count from
    // its own start.
    for (const int track : {0, 3, 4}) {
        std::string error;
        auto clip = plat::OpenVideo(Clip("bars.bik"), SteppedOptions(counter, track, sound), error);
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(clip->PlayingTrack(), track < 4 ? track : 0);
        EXPECT_EQ(clip->TrackFellBack(), track >= 4);
        // The clip plays: the sound cursor makes the second frame due at 0.04 s.
        clip->Pause(false);
        ASSERT_TRUE(clip->DecodeFrame());
        clip->NextFrame();
        EXPECT_FALSE(clip->FrameDue());
        counter.Advance(0.05);
        EXPECT_TRUE(clip->FrameDue());
    }
    sound->Release();
}

TEST_F(VideoFileTest, RefusedAndDamagedFilesAreReportedAndNothingBreaks) {
    std::ifstream in(Clip("bars.bik"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    EXPECT_FALSE(plat::OpenVideo(Clip("wide.bik"), {}, error));
    // The reason must name the size limit, not merely be present.
    EXPECT_NE(error.find("4096"), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(plat::OpenVideo(Clip("missing.bik"), {}, error));
    EXPECT_FALSE(error.empty());
    const std::string text = "this is not a video at all, just some words in a file";
    error.clear();
    EXPECT_FALSE(plat::OpenVideoMemory(reinterpret_cast<const uint8_t*>(text.data()), text.size(), {}, error));
    EXPECT_FALSE(error.empty());
    // Cut short at several places: each opens or not, and every frame it claims decodes or fails
    // cleanly (the sanitizer build checks the reads).
    for (const size_t cut : {size_t{0}, size_t{40}, size_t{300}, bytes.size() / 3, bytes.size() * 2 / 3, bytes.size() - 1}) {
        std::string reason;
        auto clip = plat::OpenVideoMemory(reinterpret_cast<const uint8_t*>(bytes.data()), cut, {}, reason);
        if (!clip) {
            EXPECT_FALSE(reason.empty()) << "cut at " << cut;
            continue;
        }
        std::vector<uint8_t> pixels(static_cast<size_t>(clip->Width()) * 4 * clip->Height());
        // The two extra rounds go past the last frame, so wrapping is exercised on a damaged clip
        // too. A failed decode is allowed here; the loop simply moves on.
        for (uint32_t i = 0; i < clip->FrameCount() + 2; ++i) {
            if (clip->DecodeFrame()) clip->CopyToBuffer(pixels.data(), clip->Width() * 4, clip->Height(), 0, 0, plat::FMT_A8R8G8B8);
            clip->NextFrame();
        }
    }
}

TEST_F(VideoFileTest, APlayerRunsACutClipToItsEndOnTheLastPictureItHad) {
    std::ifstream in(Clip("bars.bik"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string cut = Clip("cut.bik");
    // Keeps the first two thirds of the file. The stream closes with the statement, before the
    // player opens the file.
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() * 2 / 3);
    NullRenderDevice render;
    ASSERT_EQ(render.Create(NullAdapterConfig()), 1);
    CBinkVideo video;
    video.SetRenderDevice(render.device.get());
    int64_t ticks = 0;
    video.SetClock([&ticks] { return ticks; }, 1000);
    ASSERT_EQ(video.Open(cut.c_str()), 1);
    ASSERT_EQ(video.bink->FrameCount(), 10u) << "the container still claims its frames";
    video.Play();
    int drawn = 0;
    // The clock runs at 1000 ticks a second, so 40 ticks are one frame at 25 a second. The limit
    // of 40 updates ends the loop even if the player never finishes.
    for (int i = 0; i < 40 && video.state == VIDEO_PLAYING; ++i) {
        ticks += 40;
        drawn += video.Update();
    }
    EXPECT_EQ(video.state, VIDEO_FINISHED);
    // The player finishes on reaching the frame count less one, so a ten-frame clip draws frames 1
    // to 9. Frames whose data was cut away still count as drawn.
    EXPECT_EQ(drawn, 9);
}

// The player heard through the null sound device's recording, on a counter the test steps for
// both the video and the sound (no real time passes): the locale's language picks the track, and
// the mix's frequency tells which one played.
struct HeardVideo {
    double hertz = 0.0;
    // Starts at -2, which is neither a track nor the -1 of a silent clip, so a video that never
    // opened cannot match an expected track.
    int track = -2;
    std::vector<std::string> reports;
};

// The user pointer is the list handed to SetDebugMessageSink, and each line is copied into it.
void TakeVideoReport(const char* line, void* user) { static_cast<std::vector<std::string>*>(user)->emplace_back(line); }

HeardVideo PlayAndListen(const std::string& clip, int language) {
    HeardVideo heard;
    const std::string wave = std::filesystem::path(clip).parent_path() / "heard.wav";
    // Every call records to the same file, so an old recording is removed first and cannot be
    // measured as the new one.
    std::filesystem::remove(wave);
    // The lambdas for sound and video share ownership of the counter, so it lives as long as
    // either of them still holds it.
    auto ticks = std::make_shared<int64_t>(1'000'000);
    plat::NullSoundConfig config;
    config.counter = [ticks] { return *ticks; };
    config.waveFile = wave;
    plat::SoundDevice* sound = nullptr;
    EXPECT_EQ(plat::CreateNullSoundDevice(config, &sound), plat::SoundResult::Ok);
    if (!sound) return heard;
    plat::SoundBufferDesc primaryDesc;
    primaryDesc.flags = plat::SOUNDBUFFER_PRIMARY;
    plat::SoundBuffer* primary = nullptr;
    EXPECT_EQ(sound->CreateSoundBuffer(primaryDesc, &primary), plat::SoundResult::Ok);
    NullRenderDevice render;
    EXPECT_EQ(render.Create(NullAdapterConfig()), 1);
    CLocale locale;
    locale.SetCurrentLanguage(language);
    // The player finds the language through this global, which points at a local object until the
    // saved value is put back. The early return above comes before the change and has nothing to
    // restore.
    CLocale* const savedLocale = g_pLocale;
    g_pLocale = &locale;
    SetDebugMessageSink(&TakeVideoReport, &heard.reports);
    {
        // The inner block destroys the video before the report sink is removed, the locale
        // restored and the sound device released, so it can use all three to the end.
        CBinkVideo video;
        video.SetRenderDevice(render.device.get());
        video.SetSoundDevice(sound);
        video.SetClock([ticks] { return *ticks; }, 10'000'000);
        if (video.Open(clip.c_str()) == 1) {
            heard.track = video.Summary().track;
            video.Play();
            // 0.7 s of the two-second clip in steps of 10 ms.
            for (int step = 0; step < 70 && video.state == VIDEO_PLAYING; ++step) {
                *ticks += 100'000;
                video.Update();
            }
        }
    }
    SetDebugMessageSink(nullptr, nullptr);
    g_pLocale = savedLocale;
    // Released before the recording is read, so that the device is done with the wave file.
    sound->Release();
    const wavemix::Mix mix = wavemix::ReadWave(wave);
    // Measuring starts 1024 samples after the first sound, past its onset. If the recording is too
    // short for the whole window, hertz stays 0, which fails every case below.
    const size_t start = mix.FindSound() + 1024;
    if (start + 13230 < mix.left.size()) heard.hertz = wavemix::MeasureFrequency(mix.left, start, start + 13230);
    return heard;
}

TEST_F(VideoFileTest, EachLanguageIsHeardOnItsTrackAndAOneTrackClipPlaysForAny) {
    // Tracks 0 to 3 of "voices.bik" hold 440, 550, 660 and 770 Hz; languages 2 and 3 swap tracks
    // 2 and 3. "single.bik" holds one track of 500 Hz, which every language hears.
    const struct {
        // The tones lie at least 110 Hz apart in "voices.bik", so a tolerance of 1 Hz leaves no
        // doubt which track was heard. Languages 1 and 3 ask "single.bik" for tracks 1 and 2,
        // which it lacks, so both get track 0 and a report.
        const char* clip;
        int language;
        int track;
        double hertz;
        bool fellBack;
    } cases[] = {
        {"voices.bik", 0, 0, 440.0, false}, {"voices.bik", 2, 3, 770.0, false}, {"voices.bik", 3, 2, 660.0, false},
        {"single.bik", 3, 0, 500.0, true},  {"single.bik", 1, 0, 500.0, true},
    };
    for (const auto& c : cases) {
        const HeardVideo heard = PlayAndListen(Clip(c.clip), c.language);
        EXPECT_EQ(heard.track, c.track) << c.clip << " language " << c.language;
        EXPECT_NEAR(heard.hertz, c.hertz, 1.0) << c.clip << " language " << c.language;
        // The report is known by part of its wording, so a change to the player's message has to
        // be made here too. The "voices.bik" cases must produce no such line.
        const bool reported = std::any_of(heard.reports.begin(), heard.reports.end(), [](const std::string& line) {
            return line.find("has no sound track") != std::string::npos;
        });
        EXPECT_EQ(reported, c.fellBack) << c.clip << " language " << c.language;
    }
}

}  // namespace video_layer_test
