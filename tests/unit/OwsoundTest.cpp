// owsound: its encoding of a tone, decoded by the game's sources and decoder, keeps the signal;
// its caches list their chunks; "decode" writes a WAV of the tone; "id" prints both id forms;
// "play" and "env" run the game's sound manager, on the null device and into a WAV file.
#include "FileTestSupport.h"
#include "SoundWriters.h"
#include "WaveMix.h"

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Core/Hash.h"
#include "media/sound/Sound.h"
#include "media/sound/SoundBank.h"
#include "media/sound/WaveDataSource.h"

namespace owsound_test {

// An empty string means the tool was not built beside the test program; the tests turn that into a
// skip, so a partial build does not fail here.
std::string Owsound() {
    const std::string path = plat::ProgramDirectory() + "/owsound";
    return std::filesystem::exists(path) ? path : std::string();
}

// Runs the command through the shell and returns what it printed. The words are passed on
// unquoted, so a backslash meant for the tool has to be doubled once more for the shell.
std::string RunTool(const std::string& command, int* code) {
    std::string out;
    // A pipe from popen carries standard output only; the redirection adds the error stream, where
    // a tool may put its complaints, so that the tests can search both.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    // The exit code is left untouched here, which is why callers start it at -1: a command that
    // never ran then matches no expected status.
    if (pipe == nullptr) return out;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) out += line;
    // The loop above has read to the end of the output, so the tool is not cut off while still
    // writing. pclose then waits for it and gives a wait status, not an exit code; anything but a
    // normal exit becomes -1.
    const int status = pclose(pipe);
    *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// The frequency of a tone from its rising zero crossings, interpolated.
double MeasureFrequency(const std::vector<int16_t>& s, size_t step, double rate) {
    // Positions are never negative, so -1 can mark that no crossing has been seen yet.
    double first = -1.0, last = -1.0;
    // Counting starts at -1 because the first crossing only opens a period: 441 crossings enclose
    // 440 periods.
    int periods = -1;
    // The step is the number of interleaved channels, so only the first channel is looked at: 1
    // for the mono samples, 2 for the stereo music.
    for (size_t i = step; i < s.size(); i += step) {
        if (s[i - step] < 0 && s[i] >= 0) {
            // The position is in frames, with a straight line drawn between the two samples. From
            // -100 to 300 the zero lies -100 / -400 = 0.25 of a frame after the earlier one.
            const double at = (i / step - 1) + static_cast<double>(s[i - step]) / (s[i - step] - s[i]);
            if (first < 0.0) first = at;
            last = at;
            ++periods;
        }
    }
    // 440 periods spread over 44100 frames at 44100 Hz give 440 Hz. With fewer than two crossings
    // there is no span to divide by, and the answer is 0.
    return periods > 0 ? periods * rate / (last - first) : 0.0;
}

using OwsoundTest = filetest::FileLayerTest;

TEST_F(OwsoundTest, EncodedToneKeepsItsSignalThroughTheGamesDecoder) {
    const std::string owsound = Owsound();
    if (owsound.empty()) GTEST_SKIP() << "owsound is not built";
    // Attack and release are zero so that the tone has full amplitude from its first sample; a
    // ramp would count as noise against the plain sine computed below.
    WriteFile("tone.txt",
              "cache file=tone.sch\n"
              "  sample name=Tone4 rate=44100 bits=4 recipe=tone freq=440 length=1 amp=0.5 attack=0 release=0\n"
              "  sample name=Tone8 rate=44100 bits=8 recipe=tone freq=440 length=1 amp=0.5 attack=0 release=0\n"
              "end\n");
    int code = -1;
    const std::string built = RunTool(owsound + " build " + root_ + "/tone.txt -o " + root_, &code);
    ASSERT_EQ(code, 0) << built;
    CSoundManager manager;
    ASSERT_EQ(manager.SetSoundCache("tone.sch"), 1);
    struct Case {
        const char* name;
        double minimumDb;
    };
    // Four bits a sample leave a coarser error than eight, hence the two limits: 25 dB allows
    // noise of about 1/316 of the signal's power, 40 dB 1/10000.
    for (const Case& c : {Case{"Tone4", 25.0}, Case{"Tone8", 40.0}}) {
        CWaveDataSource* source = manager.FindSource(SoundSampleId(c.name));
        ASSERT_NE(source, nullptr) << c.name;
        CReadCursor cursor;
        ASSERT_TRUE(source->Open(cursor));
        const int64_t bytes = source->GetRemaining(cursor);
        // One second of mono 16-bit sound is 44100 x 2 = 88200 bytes. More is accepted, less is
        // not, because the comparison loop reads 44100 samples without a further check.
        ASSERT_GE(bytes, 88200);
        std::vector<int16_t> pcm(static_cast<size_t>(bytes / 2));
        ASSERT_TRUE(source->Read(cursor, pcm.data(), bytes));
        double signal = 0.0, noise = 0.0;
        for (size_t i = 0; i < 44100; ++i) {
            // The sine the description asks for, starting at phase 0 and rounded to 16 bits.
            // Sample 25 is close to the first peak: the sine of 1.567 times 16383.5 rounds to
            // 16383.
            const double ideal = std::lround(std::sin(2.0 * 3.14159265358979323846 * 440.0 * i / 44100.0) * 0.5 * 32767.0);
            signal += ideal * ideal;
            noise += (ideal - pcm[i]) * (ideal - pcm[i]);
        }
        // Both sums are of squares, that is energies, so the factor is 10 and not the 20 used for
        // amplitudes.
        const double snr = 10.0 * std::log10(signal / noise);
        RecordProperty(std::string(c.name) + "_snr_db", std::to_string(snr));
        std::printf("%s: signal-to-noise ratio %.1f dB\n", c.name, snr);
        EXPECT_GE(snr, c.minimumDb) << c.name;
        // The noise figure compares sample by sample from the start, while this looks at the
        // crossings over the whole decoded length, including whatever follows the first second.
        EXPECT_NEAR(MeasureFrequency(pcm, 1, 44100.0), 440.0, 0.5) << c.name;
    }
}

TEST_F(OwsoundTest, DumpDecodeAndId) {
    const std::string owsound = Owsound();
    if (owsound.empty()) GTEST_SKIP() << "owsound is not built";
    // One description covers each kind of entry the dump has to list: a sample, a sample with the
    // env id form, a stream, music with a raw segment, a bank inside the cache and a bank in a
    // file of its own.
    WriteFile("demo.txt",
              "cache file=demo.sch\n"
              "  sample name=TestTone rate=44100 bits=8 recipe=tone freq=440 length=1\n"
              "  sample name=Sounds\\Wind.wav idform=env level=-1 recipe=noise length=0.2\n"
              "  stream name=Air file=Sounds\\Air.str recipe=tone freq=330 length=0.5\n"
              "  music name=Tune file=Music\\Tune.mus\n"
              "    segment next=1,2,1,2 recipe=tone freq=220 length=0.2\n"
              "    segment next=2,2,2,2 recipe=tone freq=330 length=0.2\n"
              "    segment next=1,1,1,1 pcm=1 recipe=tone freq=880 length=0.2\n"
              "  endmusic\n"
              "  bank name=Cached\n"
              "    event id=5 sample=TestTone volume=0.5\n"
              "  endbank\n"
              "end\n"
              "sbk file=Data\\Demo.sbk\n"
              "  event id=7 sample=TestTone\n"
              "    entry sample=Sounds\\Wind.wav idform=env weight=2\n"
              "end\n");
    int code = -1;
    // A single build writes both outputs under the root: demo.sch and, from the sbk block,
    // Data/Demo.sbk, which is dumped further down.
    std::string out = RunTool(owsound + " build " + root_ + "/demo.txt -o " + root_, &code);
    ASSERT_EQ(code, 0) << out;

    out = RunTool(owsound + " dump " + root_ + "/demo.sch", &code);
    EXPECT_EQ(code, 0) << out;
    // These are looked for one by one and in no order, so the layout of the dump may change as
    // long as the chunk names and the values given in the description still appear.
    for (const char* part : {"PFSM", "PFST", "IMUS", "BANK", "EOF", "level -1", "file \"Sounds\\Air.str\"",
                             "segment 2 at", "next 1 1 1 1 raw PCM", "event 5: 1 entries"}) {
        EXPECT_NE(out.find(part), std::string::npos) << part << "\n" << out;
    }
    char id[16];
    // The env form hashes only the part from the last backslash up to the extension: of
    // Sounds\Wind.wav that is \Wind, five characters with the backslash.
    std::snprintf(id, sizeof id, "0x%08X", CalcHashPJWBuffer("\\Wind", 5));
    EXPECT_NE(out.find(id), std::string::npos) << out;

    out = RunTool(owsound + " dump " + root_ + "/Data/Demo.sbk", &code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("TestTone"), std::string::npos) << out;
    EXPECT_NE(out.find("weight 2"), std::string::npos) << out;

    out = RunTool(owsound + " decode " + root_ + "/demo.sch TestTone -o " + root_ + "/tone.wav", &code);
    ASSERT_EQ(code, 0) << out;
    const std::string wav = filetest::ReadWhole(root_ + "/tone.wav");
    // A 44-byte WAV header and one second of mono 16-bit sound. The check also keeps the
    // subtraction of 44 on the next line from wrapping round on a short file.
    ASSERT_GE(wav.size(), 44u + 88200u);
    std::vector<int16_t> pcm((wav.size() - 44) / 2);
    std::memcpy(pcm.data(), wav.data() + 44, pcm.size() * 2);
    EXPECT_NEAR(MeasureFrequency(pcm, 1, 44100.0), 440.0, 1.0);

    // Music enters at segment 0 and moves on at once: at intensity 2 to the raw 880 Hz segment,
    // then to the 330 Hz one.
    out = RunTool(owsound + " decode " + root_ + "/demo.sch Tune --intensity 2 --segments 2 -o " + root_ +
                      "/tune.wav",
                  &code);
    ASSERT_EQ(code, 0) << out;
    const std::string tune = filetest::ReadWhole(root_ + "/tune.wav");
    // Without this a file shorter than the header would make the unsigned size below wrap to a
    // huge count.
    ASSERT_GT(tune.size(), 44u);
    std::vector<int16_t> frames((tune.size() - 44) / 2);
    std::memcpy(frames.data(), tune.data() + 44, frames.size() * 2);
    // A segment of 0.2 s is 8820 stereo frames, or 17640 values. Values 400 to 16000 therefore lie
    // wholly in the first segment, and the mirrored window from the end wholly in the second,
    // clear of the seam between them.
    const std::vector<int16_t> first(frames.begin() + 400, frames.begin() + 16000);
    const std::vector<int16_t> second(frames.end() - 16000, frames.end() - 400);
    // Segment 0 has next=1,2,1,2, so intensity 2 picks segment 2, the 880 Hz one; its own list
    // 1,1,1,1 then leads to segment 1 at 330 Hz.
    EXPECT_NEAR(MeasureFrequency(first, 2, 44100.0), 880.0, 2.0);
    EXPECT_NEAR(MeasureFrequency(second, 2, 44100.0), 330.0, 2.0);

    out = RunTool(owsound + " decode " + root_ + "/demo.sch NoSuchSample -o " + root_ + "/x.wav", &code);
    EXPECT_EQ(code, 1);

    // The four backslashes are two in the string and one after the shell, so the tool is given
    // Sounds\Wind.wav.
    out = RunTool(owsound + " id Sounds\\\\Wind.wav", &code);
    EXPECT_EQ(code, 0);
    // The plain form hashes the whole name, 15 characters; the env form checked after it must give
    // the same value that the dump showed for this sample.
    std::snprintf(id, sizeof id, "0x%08X", CalcHashPJWBuffer("Sounds\\Wind.wav", 15));
    EXPECT_NE(out.find(id), std::string::npos) << out;
    std::snprintf(id, sizeof id, "0x%08X", CalcHashPJWBuffer("\\Wind", 5));
    EXPECT_NE(out.find(id), std::string::npos) << out;

    // A description with a fault names its line.
    WriteFile("bad.txt", "cache file=x.sch\n  sample name=A recipe=hum\nend\n");
    // The unknown recipe stands on the second line of the description, and the message has to say
    // so.
    out = RunTool(owsound + " build " + root_ + "/bad.txt -o " + root_, &code);
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("line 2"), std::string::npos) << out;
}

// The tools refuse what the game refuses, with the game's own report, and a bad argument with
// its name and limits; each ends with status 1. A cache the game stops reading (an unknown first
// chunk, a sample longer than its chunk) used to be listed with status 0, 100000 music segments
// decoded into gigabytes, and a bad value printed the usage text without naming itself.
TEST_F(OwsoundTest, ToolsRefuseWhatTheGameRefuses) {
    const std::string owsound = Owsound();
    const std::string owcam = plat::ProgramDirectory() + "/owcam";
    if (owsound.empty() || !std::filesystem::exists(owcam)) GTEST_SKIP() << "owsound or owcam is not built";
    // The file header takes 8 bytes, which is why the messages below place the first chunk at
    // offset 8.
    filetest::WriteBytes(root_ + "/zzzz.sch", soundtest::SchFile({{"ZZZZ", std::vector<uint8_t>(8)}, soundtest::EofChunk()}));
    soundtest::Chunk lying = soundtest::PfsmChunk(0, 0x1234, 22050, 4, std::vector<uint8_t>(16));
    // Writes 0xFFFFFF00 in little-endian order over the length, while only 16 bytes of data
    // follow. A 32-bit sum would wrap with it: adding 256 gives 0, so a careless bounds check
    // would let the chunk pass.
    for (int b = 0; b < 4; ++b) lying.body[8 + b] = static_cast<uint8_t>(4294967040u >> (8 * b));  // its data length
    filetest::WriteBytes(root_ + "/long.sch", soundtest::SchFile({lying, soundtest::EofChunk()}));
    filetest::WriteBytes(root_ + "/narrow.sbk", soundtest::SbkFile({}, {}, 12));
    std::vector<uint8_t> damaged = soundtest::SchFile({soundtest::EofChunk()});
    damaged[0] = 'X';
    filetest::WriteBytes(root_ + "/z.sch", damaged);
    // The three letters are right, so it is only the missing rest of the header that can be
    // reported.
    filetest::WriteBytes(root_ + "/short.sch", {'S', 'C', 'H'});
    const std::string level = plat::ProgramDirectory() + "/data/Demo";
    struct Case {
        std::string command;
        const char* says;
    };
    // Some decode and play lines pair a bad option with zzzz.sch, which is itself refused
    // elsewhere in the table. They expect the option's message, so arguments have to be judged
    // before the cache is read.
    const Case cases[] = {
        {owsound + " dump " + root_ + "/zzzz.sch", "Sound cache zzzz.sch: unknown chunk ZZZZ at offset 8"},
        {owsound + " dump " + root_ + "/long.sch", "Sound cache long.sch is corrupt: chunk PFSM at offset 8"},
        {owsound + " dump " + root_ + "/narrow.sbk", "Sound bank narrow.sbk is damaged"},
        {owsound + " dump " + root_ + "/z.sch", "Sound cache z.sch: the header begins XCH, not SCH: not a sound cache"},
        {owsound + " dump " + root_ + "/short.sch", "Sound cache short.sch: the file is shorter than its 8-byte header"},
        {owsound + " decode " + root_ + "/z.sch 1", "the header begins XCH, not SCH"},
        {owsound + " decode " + root_ + "/zzzz.sch 1", "unknown chunk ZZZZ"},
        {owsound + " decode " + root_ + "/long.sch 0x1234", "is corrupt"},
        {owsound + " decode " + root_ + "/zzzz.sch 1 --segments 100000", "--segments 100000: a whole number from 1 to 511"},
        {owsound + " decode " + root_ + "/zzzz.sch 1 --intensity nan", "--intensity nan: a number from 1 to 4.9"},
        {owsound + " play " + root_ + "/zzzz.sch --bank X.sbk --event 99999 --null",
         "--event 99999: a whole number from 0 to 65535"},
        {owsound + " play " + root_ + "/zzzz.sch --sample X --seconds 1e9 --null", "--seconds 1e9: a number from 0 to 3600"},
        {owcam + " sim " + level + " --camera PLAYERVIEW --dt 1", "--dt 1: a number above 0 and at most 0.5"},
        {owcam + " sim " + level + " --camera PLAYERVIEW --frames 100000000",
         "--frames 100000000: a whole number from 1 to 1000000"},
        {owcam + " sim " + level + " --camera PLAYERVIEW --player 0 0 0 nan", "--player yaw nan: a number from -360 to 360"},
    };
    for (const Case& c : cases) {
        int code = -1;
        const std::string out = RunTool(c.command, &code);
        EXPECT_EQ(code, 1) << c.command << "\n" << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << c.command << "\n" << out;
        // A message that names the fault is enough; the usage text must not appear along with it.
        EXPECT_EQ(out.find("usage:"), std::string::npos) << c.command << "\n" << out;
    }
}

// The demo data the build made: every event of the banks names a sample of the cache, and the
// music moves to a loop of its own for each intensity.
TEST_F(OwsoundTest, DemoBanksFindTheirSamplesInTheDemoCache) {
    const std::string data = plat::ProgramDirectory() + "/data";
    const char* files[] = {"default.sch", "Interface.sbk", "Lockpick.sbk", "DemoMusic.sbk", "Sounds/Ambience.str",
                           "Music/DemoMusic.mus"};
    for (const char* file : files) {
        if (!std::filesystem::exists(data + "/" + file)) GTEST_SKIP() << "the demo data is not built";
        std::filesystem::create_directories(std::filesystem::path(root_ + "/" + file).parent_path());
        std::filesystem::copy_file(data + "/" + file, root_ + "/" + file);
    }
    // The files were copied straight on disk, so path lookups remembered from before the copy have
    // to be dropped before the manager looks for them.
    plat::FlushPathCache();
    CSoundManager manager;
    g_pSoundManager = &manager;
    filetest::ReportCatcher reports;
    ASSERT_EQ(manager.SetSoundCache("default.sch"), 1);
    CSoundBank* interface = manager.LoadSoundBank("Interface.sbk", 1);
    ASSERT_NE(interface, nullptr);
    // Each event is followed in two steps, from the bank to its entry and from the entry's sample
    // id to a source in the cache, since a bank can load while naming a sample the cache lacks.
    for (uint16_t id : {2324, 1621, 677, 622, 1336, 1534, 1748, 404, 318, 3621, 3957, 2964, 3418, 2499, 1, 2}) {
        const SoundEntry* entry = interface->FindEntry(id);
        ASSERT_NE(entry, nullptr) << id;
        EXPECT_NE(manager.FindSource(entry->sampleId), nullptr) << id;
    }
    ASSERT_NE(manager.LoadSoundBank("Lockpick.sbk", 1), nullptr);
    CSoundBank* music = manager.LoadSoundBank("DemoMusic.sbk", 0);
    ASSERT_NE(music, nullptr);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(reports.lines.empty()) << reports.lines.front();
    CWaveDataSource* tune = manager.FindSource(music->FindEntry(23)->sampleId);
    ASSERT_NE(tune, nullptr);
    // Events 23 and 24 share one sample id, so the two start the same piece of music.
    EXPECT_EQ(music->FindEntry(24)->sampleId, tune->sampleId);
    for (int intensity = 1; intensity <= 4; ++intensity) {
        CReadCursor cursor;
        // Opening the tune moves the segment index on, so it is put back to 0 for each intensity;
        // otherwise the second pass would start from segment 1 and follow that segment's list
        // instead.
        manager.SetSegmentIndex(0);
        manager.GetMusicIntensity().Set(static_cast<float>(intensity));
        ASSERT_TRUE(tune->Open(cursor));
        EXPECT_EQ(manager.GetSegmentIndex(), static_cast<uint32_t>(intensity));
        // One second of stereo 16-bit sound at 44100 Hz is 44100 x 4 = 176400 bytes, so each loop
        // lasts two seconds; the stream below holds four.
        EXPECT_EQ(tune->GetRemaining(cursor), 2 * 176400);
        tune->Close(cursor);
    }
    CReadCursor stream;
    CWaveDataSource* ambience = manager.FindSource(music->FindEntry(30)->sampleId);
    ASSERT_NE(ambience, nullptr);
    ASSERT_TRUE(ambience->Open(stream));
    EXPECT_EQ(ambience->GetRemaining(stream), 4 * 176400);
    ambience->Close(stream);
    // The manager is a local of this test, so the global pointer must let go of it before it is
    // destroyed.
    g_pSoundManager = nullptr;
}

// "play" on the null device: the voice table of a positional sample and of a flat event, and
// the answers to what cannot be played.
TEST_F(OwsoundTest, PlayPrintsTheManagersVoices) {
    const std::string owsound = Owsound();
    if (owsound.empty()) GTEST_SKIP() << "owsound is not built";
    WriteFile("play.txt",
              "cache file=play.sch\n"
              "  sample name=Tone rate=44100 recipe=tone freq=440 length=0.5\n"
              "end\n"
              "sbk file=Play.sbk\n"
              "  event id=677 sample=Tone\n"
              "end\n");
    int code = -1;
    std::string out = RunTool(owsound + " build " + root_ + "/play.txt -o " + root_, &code);
    ASSERT_EQ(code, 0) << out;
    const std::string cache = root_ + "/play.sch";

    // 500 units to the right of a listener facing +Z: pan 1500, volume -5000 x (1 - 0.75).
    out = RunTool(owsound + " play " + cache + " --sample Tone --pos 500 0 0 --seconds 0.3 --null", &code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("device null, 16 voices (6 ordinary), 3-D off"), std::string::npos) << out;
    EXPECT_NE(out.find("voice 10 group 0 key 1 priority  7"), std::string::npos) << out;
    EXPECT_NE(out.find("volume  -1250 pan  1500"), std::string::npos) << out;
    // Facing the sound (yaw 90) it is in the middle.
    out = RunTool(owsound + " play " + cache + " --sample Tone --pos 500 0 0 --listener 0 0 0 90 --seconds 0.1 --null",
                  &code);
    EXPECT_NE(out.find("pan     0"), std::string::npos) << out;
    // A flat event plays on the 2-D voice until its half second has played.
    out = RunTool(owsound + " play " + cache + " --bank Play --event 677 --null", &code);
    EXPECT_EQ(code, 0) << out;
    // The half-second tone is still listed at 0.500 and gone by 0.700; the time between is left
    // unchecked, as the voice may end a step late.
    EXPECT_NE(out.find("0.500 voice  9 group 1"), std::string::npos) << out;
    EXPECT_EQ(out.find("0.700 voice"), std::string::npos) << out;

    struct Case {
        const char* arguments;
        int code;
    };
    // Status 1 is for a request that is well formed but names something absent or a value out of
    // range. Status 2 is for options that do not add up: nothing to play, two things at once, or a
    // bank without an event.
    const Case cases[] = {
        {" --sample Nothing --null", 1},  {" --bank Play --event 5 --null", 1}, {" --bank Missing --event 1 --null", 1},
        {" --music Play 9 --null", 1},    {" --null", 2},                       {" --sample Tone --bank Play --null", 2},
        {" --bank Play --null", 2},       {" --sample Tone --range -1", 1},     {" --sample Tone --intensity 1:x", 1},
    };
    for (const Case& c : cases) {
        RunTool(owsound + " play " + cache + c.arguments, &code);
        EXPECT_EQ(code, c.code) << c.arguments;
    }
    RunTool(owsound + " play " + root_ + "/none.sch --sample Tone --null", &code);
    EXPECT_EQ(code, 1);
}

// "env": five positional sounds beside the lights section; walking past them, the four nearest
// hold the environment voices and the fifth takes over from the farthest.
TEST_F(OwsoundTest, EnvWalkShowsTheNearestFourTakingTheVoices) {
    const std::string owsound = Owsound();
    if (owsound.empty()) GTEST_SKIP() << "owsound is not built";
    std::string description = "cache file=yard.sch\n";
    std::string section = "Version 99\nDLGT 1 2 3\nENDL\n";
    // From x = 0 the nearest four are sounds 0 to 3. From x = 2000 the distances are 2000, 1800,
    // 1600, 1400 and 0, so sound 0 is the one to lose its voice.
    const int xs[5] = {0, 200, 400, 600, 2000};
    for (int i = 0; i < 5; ++i) {
        // The cache says Yard\s0.wav and the section Sounds\Yard\s0.wav. They still meet, because
        // the env id form hashes only \s0 from either name.
        description += "  sample name=Yard\\s" + std::to_string(i) + ".wav idform=env recipe=noise length=3\n";
        section += "snd \"Sounds\\Yard\\s" + std::to_string(i) + ".wav\" none " + std::to_string(xs[i]) +
                   " 0 0 1 0 500 5000 1 0 0 1\n";
    }
    WriteFile("yard.txt", description + "end\n");
    WriteFile("yard.env", section + "ENDENVS\nENDWAYPTS\n");
    // The second row has a fourth value that the first row and the heading lack; both kinds of row
    // must be read.
    WriteFile("walk.csv", "x,y,z\n0,0,0\n2000,0,0,90\n");
    int code = -1;
    std::string out = RunTool(owsound + " build " + root_ + "/yard.txt -o " + root_, &code);
    ASSERT_EQ(code, 0) << out;

    out = RunTool(owsound + " env " + root_ + "/yard.env --walk " + root_ + "/walk.csv --null", &code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("5 environment sounds"), std::string::npos) << out;
    EXPECT_EQ(out.find("not in the cache"), std::string::npos) << out;
    EXPECT_NE(out.find("step 0 at 0 0 0:  0  1  2  3\n"), std::string::npos) << out;
    // The list is in voice order, not by distance: sound 4 takes the place sound 0 held, and 1, 2
    // and 3 stay where they were.
    EXPECT_NE(out.find("step 1 at 2000 0 0:  4  1  2  3\n"), std::string::npos) << out;

    // Without a walk there is nothing to step through, which counts as a usage error; a file with
    // no sounds after its lights, tried next, gives status 1.
    RunTool(owsound + " env " + root_ + "/yard.env --null", &code);
    EXPECT_EQ(code, 2);
    WriteFile("bare.env", "Version 99\nENDL\n");
    RunTool(owsound + " env " + root_ + "/bare.env --walk " + root_ + "/walk.csv --null", &code);
    EXPECT_EQ(code, 1);
}

// The demo level's environment-sound section finds every sample in the demo level's cache, and
// the demo walk passes the bell, which takes a voice from the far side of the yard.
TEST_F(OwsoundTest, DemoYardSoundsAreAllInTheDemoLevelCache) {
    const std::string owsound = Owsound();
    const char* source = std::getenv("OSTWICK_SOURCE_DIR");
    const std::string cache = plat::ProgramDirectory() + "/data/Demo.sch";
    // The variable may be unset, and building a std::string from a null pointer is undefined, so
    // it is tested before the path is put together.
    if (owsound.empty() || !source || !std::filesystem::exists(cache)) {
        GTEST_SKIP() << "owsound, the source folder or the demo data is missing";
    }
    const std::string sound = std::string(source) + "/data/sound/";
    int code = -1;
    // The cache lies in another folder under another name than the section file, so it is named
    // outright.
    const std::string out = RunTool(owsound + " env " + sound + "DemoYard.txt --walk " + sound + "DemoWalk.csv --cache " +
                                        cache + " --null",
                                    &code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(out.find("7 environment sounds"), std::string::npos) << out;
    EXPECT_EQ(out.find("not in the cache"), std::string::npos) << out;
    EXPECT_NE(out.find("step 4 at 0 0 2600:  5  3  4  2"), std::string::npos) << out;
}

// The manager's output recorded by the null device on the stepped clock (no real time passes):
// the panned voice's channels, and the demo music's intensity-1 loop giving way to the loop of the
// third next index at 3.7.
TEST_F(OwsoundTest, PlayIntoAWaveFile) {
    const std::string owsound = Owsound();
    const std::string data = plat::ProgramDirectory() + "/data";
    if (owsound.empty() || !std::filesystem::exists(data + "/DemoMusic.sbk")) {
        GTEST_SKIP() << "owsound or the demo data is not built";
    }
    int code = -1;
    const std::string toneWav = root_ + "/tone.wav";
    std::string out = RunTool(owsound + " play " + data + "/default.sch --sample TestTone --pos 500 0 0 --seconds 2 --null --wav " +
                                  toneWav,
                              &code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(out.find("device null"), std::string::npos) << out;
    const wavemix::Mix tone = wavemix::ReadWave(toneWav);
    const size_t start = tone.FindSound();
    // Makes sure that the window measured below ends inside the recording.
    ASSERT_LT(start + 30000, tone.left.size());
    // The window skips the first 4410 frames, a tenth of a second, to leave out the onset. Pan is
    // in hundredths of a decibel, so the 1500 of this position makes the right channel 15 dB
    // louder than the left.
    EXPECT_NEAR(wavemix::LevelDb(tone.right, start + 4410, start + 30000) -
                    wavemix::LevelDb(tone.left, start + 4410, start + 30000),
                15.0, 1.0);

    const std::string musicWav = root_ + "/music.wav";
    // The intensity option reads as time and value: at 2.5 s it becomes 3.7, whose whole part
    // selects the third next index.
    out = RunTool(owsound + " play " + data + "/default.sch --music DemoMusic 23 --intensity 2.5:3.7 --seconds 8 --null --wav " +
                      musicWav,
                  &code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(out.find("music segment 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("music segment 3 (intensity"), std::string::npos) << out;
    const wavemix::Mix music = wavemix::ReadWave(musicWav);
    const size_t begin = music.FindSound(0, 0.001f);
    // The later window runs from 6.5 s to 7 s after the music begins, so seven seconds must be
    // there.
    ASSERT_LT(begin + 7 * 44100, music.left.size());
    // A minor (220, 261.63, 329.63 Hz) for the first loops, E minor (329.63, 392, 493.88 Hz) once
    // the segment chosen after the change (at the refill of 4 s) comes round in the ring at 6 s.
    const size_t first = begin + 22050, third = begin + 6 * 44100 + 22050;
    // 220 Hz belongs only to the first chord and 493.88 Hz only to the second, whereas 329.63 Hz
    // is in both and could not tell them apart. 20 dB is a tenfold amplitude.
    EXPECT_GT(wavemix::ToneDb(music.left, first, first + 22050, 220.0),
              wavemix::ToneDb(music.left, first, first + 22050, 493.88) + 20.0);
    EXPECT_GT(wavemix::ToneDb(music.left, third, third + 22050, 493.88),
              wavemix::ToneDb(music.left, third, third + 22050, 220.0) + 20.0);
}

}  // namespace owsound_test
