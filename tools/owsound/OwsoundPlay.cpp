/*
 * Drives the game's sound manager from the command line and prints what it does. Play starts one
 * sample, bank event or music event and follows its voices; WalkEnvironment moves a listener along
 * a path and shows which environment sounds hold the voice slots. Both enter the cache's folder
 * first, then start a PlaySession, which owns the manager and stands in for the game's global
 * clock and sound manager, and then advance it frame by frame. The working folder and those
 * globals belong to the whole process, so only one session should exist at a time.
 */
#include "OwsoundPlay.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "Core/Clock.h"
#include "Core/FileHandle.h"
#include "Core/Files.h"
#include "Core/TimeSource.h"
#include "media/sound/Sound.h"
#include "media/sound/SoundBank.h"
#include "platform/os/Os.h"
#include "platform/sound/NullSound.h"
#include "platform/sound/SoundDevice.h"

namespace fs = std::filesystem;

namespace owsound {

namespace {

constexpr uint32_t kFrameMs = 10;
// A voice table comes every ten frames.
constexpr uint32_t kTableMs = 100;

// The manager on a device, with the game clock it reads, for one run of the tool. On the null
// device time is stepped; on the audio device it is the platform's counter.
class PlaySession {
public:
    // The cast gives both arms of the choice one type. The clock and the manager are built on the
    // same time source, so they agree on the time.
    explicit PlaySession(bool null)
        : m_null(null), m_time(null ? static_cast<CTimeSource*>(&m_stepped) : &SystemTimeSource()), m_clock(m_time),
          m_manager(m_time) {
        m_savedClock = g_pGameClock;
        g_pGameClock = &m_clock;
        g_pSoundManager = &m_manager;
    }
    // Runs before the members are destroyed, so the globals no longer point at the clock and the
    // manager while those go away.
    ~PlaySession() {
        g_pSoundManager = nullptr;
        g_pGameClock = m_savedClock;
    }
    // A copy's m_time could still point at the other session's m_stepped, and the globals know
    // only one session.
    PlaySession(const PlaySession&) = delete;
    PlaySession& operator=(const PlaySession&) = delete;

    bool Start() {
        plat::SoundDevice* device = nullptr;
        if (m_null) {
            plat::NullSoundConfig config = plat::NullSoundConfigFromEnvironment();
            // The device reads the same counter that Frame steps, so on the null device sound and
            // game time move together. The lambda holds a pointer into this session.
            CHandTimeSource* time = &m_stepped;
            config.counter = [time] { return time->counter; };
            plat::CreateNullSoundDevice(config, &device);
        } else {
            plat::CreateSoundDevice(&device);
        }
        // device starts as null, so a creation that sets nothing is caught here too.
        if (!device || !m_manager.InitialiseWithDevice(device, nullptr)) {
            std::cerr << "owsound: the sound device did not start\n";
            return false;
        }
        std::printf("device %s, %d voices (%d ordinary), 3-D %s\n", device->BackendName(), m_manager.GetVoiceCount(),
                    m_manager.GetOrdinaryVoiceCount(), m_manager.Is3D() ? "on" : "off");
        return true;
    }
    // One frame: time moves on by a frame (waited for on the audio device), then the updates.
    void Frame(const FVEC3& listener, const FVEC3& angles) {
        if (m_null) m_stepped.StepMilliseconds(kFrameMs);
        else plat::Sleep(kFrameMs);
        // The order matters: time moves, the clock takes it up, and only then do the updates run,
        // so both see the new frame's time.
        m_clock.Tick();
        m_manager.UpdateMusic();
        m_manager.Update(1, &listener, &angles);
    }
    uint32_t Now() const { return m_clock.GetMilliseconds(); }
    CSoundManager& Manager() { return m_manager; }

private:
    bool m_null;
    // The null device's time: moved by hand, so a run of many seconds takes no time.
    CHandTimeSource m_stepped;
    CTimeSource* m_time;
    CClock m_clock;
    // Stays declared after the time source and the clock: members are built in this order and
    // destroyed in reverse, so the manager goes first.
    CSoundManager m_manager;
    CClock* m_savedClock = nullptr;
};


// Prints one line per active voice. Cursor, volume and pan are asked of the buffer itself, so the
// table shows the state of the device's buffer and not only the manager's record of it.
void PrintVoices(CSoundManager& manager, uint32_t now) {
    for (int i = 0; i < manager.GetVoiceCount(); ++i) {
        const CSoundVoice& voice = manager.GetVoice(i);
        if (!voice.IsActive()) continue;
        uint32_t cursor = 0;
        int32_t volume = 0;
        voice.buffer->GetCurrentPosition(&cursor, nullptr);
        voice.buffer->GetVolume(&volume);
        std::printf("%7.3f voice %2d group %d key %u priority %2d cursor %6u volume %6d", now / 1000.0, i, voice.group,
                    voice.key, voice.Priority(), cursor, volume);
        if (manager.Is3D() && voice.buffer3D) {
            if (voice.flags & SOUNDVOICE_POSITIONAL) {
                std::printf(" 3-D at %.2f %.2f %.2f m, distances %.2f to %.2f m", voice.position.x * 0.01,
                            voice.position.y * 0.01, voice.position.z * 0.01, voice.range * 0.01,
                            std::fmin(voice.range * 50.0, 20000.0) * 0.01);
            } else {
                std::printf(" 3-D off");
            }
        } else {
            int32_t pan = 0;
            voice.buffer->GetPan(&pan);
            std::printf(" pan %5d", pan);
        }
        std::printf("%s\n", voice.IsStopping() ? " (fading)" : "");
    }
}

bool AnyVoiceActive(CSoundManager& manager) {
    for (int i = 0; i < manager.GetVoiceCount(); ++i) {
        if (manager.GetVoice(i).IsActive()) return true;
    }
    return false;
}

// Tries the text as a number first, where base 0 also takes "0x" forms, and then as a name under
// each of the two id functions. A number counts only if the cache has that source, so a name made
// of digits still gets its turn as a name. 0 means that nothing matched.
uint32_t ResolveSample(CSoundManager& manager, const std::string& text) {
    char* end = nullptr;
    const unsigned long long number = std::strtoull(text.c_str(), &end, 0);
    if (!text.empty() && end && *end == 0 && manager.FindSource(static_cast<uint32_t>(number))) {
        return static_cast<uint32_t>(number);
    }
    if (manager.FindSource(SoundSampleId(text.c_str()))) return SoundSampleId(text.c_str());
    if (manager.FindSource(SoundEnvironmentSampleId(text.c_str()))) return SoundEnvironmentSampleId(text.c_str());
    return 0;
}

// The environment-sound section starts after the lights (or the legacy nodes behind them) and
// ends with "ENDENVS"; a file that is only the section starts with it.
const char* FindEnvSoundSection(const std::string& text) {
    // The first "ENDENVS" bounds the search, so a marker word after it cannot move the start.
    const size_t end = text.find("ENDENVS");
    if (end == std::string::npos) return nullptr;
    size_t start = 0;
    for (const char* word : {"ENDL", "ENDN"}) {
        for (size_t at = text.find(word); at != std::string::npos && at < end; at = text.find(word, at + 1)) {
            const bool whole = (at == 0 || std::isspace(static_cast<unsigned char>(text[at - 1]))) &&
                               (at + 4 >= text.size() || std::isspace(static_cast<unsigned char>(text[at + 4])));
            // Keeps the furthest whole marker before the end. With "ENDL" at 0 and "ENDN" at 5 the
            // section starts at 9; without either it starts at 0. Both words have four letters,
            // hence the 4. The pointer returned below leads into text, which must outlive it.
            if (whole && at + 4 > start) start = at + 4;
        }
    }
    return text.c_str() + start;
}

}  // namespace

// The data folder is the cache's folder: streamed and music files are named relative to it.
bool EnterDataFolder(const std::string& file) {
    std::error_code error;
    // This changes the folder of the whole process, so relative paths given by the user must be
    // opened or resolved before the call, and files of the data folder are named without a path
    // after it.
    fs::current_path(fs::absolute(file).parent_path(), error);
    if (error) {
        std::cerr << "owsound: cannot enter the folder of " << file << "\n";
        return false;
    }
    SetWorkDirectory();
    InitialiseFileCaches();
    return true;
}

// Reads pairs parted by white space: "0:1 2.5:0.4" gives (0, 1) and (2.5, 0.4). Empty text is
// valid and gives no pairs. After a false result, out may already hold the pairs read before the
// bad one.
bool ParseIntensities(const std::string& text, std::vector<std::pair<float, float>>& out) {
    std::istringstream in(text);
    std::string pair;
    while (in >> pair) {
        const size_t colon = pair.find(':');
        if (colon == std::string::npos) return false;
        char* end = nullptr;
        const float at = std::strtof(pair.c_str(), &end);
        // The number must end exactly at the colon, and the negated comparison refuses NaN as well
        // as negative times.
        if (end != pair.c_str() + colon || !(at >= 0.0f)) return false;
        const float value = std::strtof(pair.c_str() + colon + 1, &end);
        if (*end != 0 || !std::isfinite(value)) return false;
        out.emplace_back(at, value);
    }
    for (size_t i = 1; i < out.size(); ++i) {
        // Play walks the list once with a single index, so times may repeat but must not go back.
        if (out[i].first < out[i - 1].first) return false;
    }
    return true;
}

int Play(const PlayOptions& options) {
    if (!EnterDataFolder(options.cache)) return 1;
    PlaySession session(options.null);
    if (!session.Start()) return 1;
    CSoundManager& manager = session.Manager();
    // The folder has been entered by now, so only the file name still leads to the cache.
    const std::string cacheName = fs::path(options.cache).filename().string();
    if (!manager.SetSoundCache(cacheName.c_str()) || !manager.GetSourceRoot()) {
        std::cerr << "owsound: " << options.cache << " gave no samples\n";
        return 1;
    }
    const FVEC3 position{options.position[0], options.position[1], options.position[2]};
    // A null position is how the calls below learn that none was given; a bank event then goes
    // through PlaySound2D.
    const FVEC3* at = options.hasPosition ? &position : nullptr;
    const FVEC3 listener{options.listener[0], options.listener[1], options.listener[2]};
    const FVEC3 angles{0.0f, options.yaw, 0.0f};
    // The listener is in place before the first mix.
    manager.Update(1, &listener, &angles);
    const bool music = !options.musicBank.empty();
    if (music) {
        CSoundBank* bank = manager.LoadSoundBank(options.musicBank.c_str(), 0);
        if (!bank || !bank->FindEntry(static_cast<uint16_t>(options.musicEvent))) {
            std::cerr << "owsound: no music event " << options.musicEvent << " in " << options.musicBank << "\n";
            return 1;
        }
        // The intensity is set before the music starts; any pairs from the options take over in
        // the loop.
        manager.GetMusicIntensity().Set(1.0f);
        manager.PlayMusic(bank, options.musicEvent, 0, 1);
    } else if (!options.bank.empty()) {
        CSoundBank* bank = manager.LoadSoundBank(options.bank.c_str(), 1);
        if (!bank || !bank->FindEntry(static_cast<uint16_t>(options.event))) {
            std::cerr << "owsound: no event " << options.event << " in " << options.bank << "\n";
            return 1;
        }
        const int played = at ? manager.PlaySound3D(bank, options.event, at, options.range, manager.NewSoundKey(), 7)
                              : manager.PlaySound2D(bank, options.event, 0);
        if (!played) {
            std::cerr << "owsound: event " << options.event << " did not start\n";
            return 1;
        }
    } else {
        const uint32_t id = ResolveSample(manager, options.sample);
        if (!id || !manager.PlaySample3D(id, at, options.range, manager.NewSoundKey())) {
            std::cerr << "owsound: no sample " << options.sample << " in " << options.cache << "\n";
            return 1;
        }
    }
    std::printf("%d sources, %d banks loaded\n", manager.GetSourceCount(), manager.GetBankCount());
    if (!AnyVoiceActive(manager)) {
        std::cerr << "owsound: the sound's sample is not in " << options.cache << "\n";
        return 1;
    }
    // Without a positive duration, music runs for 10 seconds and other sounds for at most 30.
    const float seconds = options.seconds > 0.0f ? options.seconds : music ? 10.0f : 30.0f;
    const uint32_t endMs = session.Now() + static_cast<uint32_t>(seconds * 1000.0f);
    size_t nextIntensity = 0;
    // Read before the loop so that the opening segment is printed once below and not reported as a
    // change.
    uint32_t segment = manager.GetSegmentIndex();
    uint32_t nextTable = session.Now();
    const uint32_t startMs = session.Now();
    if (music) std::printf("%7.3f music segment %u\n", 0.0, segment);
    // A sound without a given duration also ends the loop as soon as no voice is active. Music and
    // runs with a given duration go on through silence until the end time.
    while (session.Now() < endMs && (music || options.seconds > 0.0f || AnyVoiceActive(manager))) {
        const float elapsed = static_cast<float>(session.Now() - startMs) / 1000.0f;
        // A loop and not a single test, because several pairs can fall due within one frame. They
        // are set before the frame so that its music update already works with the newest value.
        while (nextIntensity < options.intensities.size() && options.intensities[nextIntensity].first <= elapsed) {
            manager.GetMusicIntensity().Set(options.intensities[nextIntensity].second);
            std::printf("%7.3f intensity %g\n", elapsed, options.intensities[nextIntensity].second);
            ++nextIntensity;
        }
        session.Frame(listener, angles);
        if (music && manager.GetSegmentIndex() != segment) {
            segment = manager.GetSegmentIndex();
            std::printf("%7.3f music segment %u (intensity %.2f)\n", (session.Now() - startMs) / 1000.0, segment,
                        manager.GetMusicIntensity().Get());
        }
        if (session.Now() >= nextTable) {
            PrintVoices(manager, session.Now() - startMs);
            // Steps on from the planned time and not from now, so a late frame does not shift the
            // later tables. On the null device they come at 10, 100, 200 ms and so on.
            nextTable += kTableMs;
        }
    }
    std::printf("%u sounds started\n", manager.GetSoundsStarted());
    return 0;
}

// Both inputs are opened and read before the data folder is entered, since their paths may be
// relative to the folder the tool was started in.
int WalkEnvironment(const std::string& envFile, const std::string& walkFile, const std::string& cache, bool null) {
    std::ifstream envIn(envFile, std::ios::binary);
    std::ifstream walkIn(walkFile);
    if (!envIn || !walkIn) {
        std::cerr << "owsound: cannot read " << (!envIn ? envFile : walkFile) << "\n";
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(envIn)), {});
    // section points into text, so text has to stay alive and unchanged until ReadEnvSounds has
    // run.
    const char* section = FindEnvSoundSection(text);
    if (!section) {
        std::cerr << "owsound: " << envFile << " has no environment-sound section (no ENDENVS)\n";
        return 1;
    }
    std::vector<FVEC3> path;
    std::vector<float> yaws;
    std::string row;
    while (std::getline(walkIn, row)) {
        for (char& c : row) {
            // Commas become blanks so that the stream operators can read the row, whether it was
            // parted by commas or by spaces.
            if (c == ',') c = ' ';
        }
        std::istringstream fields(row);
        FVEC3 point;
        float yaw = 0.0f;
        if (!(fields >> point.x >> point.y >> point.z)) continue;  // a heading or blank row
        // The fourth field is optional; a row without it keeps a yaw of 0.
        fields >> yaw;
        path.push_back(point);
        yaws.push_back(yaw);
    }
    if (path.empty()) {
        std::cerr << "owsound: " << walkFile << " has no rows of x,y,z\n";
        return 1;
    }
    // Without a cache argument the one beside the environment file is taken: "levels/town.env"
    // leads to "levels/town.sch".
    const std::string cachePath =
        !cache.empty() ? cache : (fs::path(envFile).parent_path() / fs::path(envFile).stem()).string() + ".sch";
    if (!EnterDataFolder(cachePath)) return 1;
    PlaySession session(null);
    if (!session.Start()) return 1;
    CSoundManager& manager = session.Manager();
    // Tested by file name alone, as the folder has changed. A missing cache is no failure: the
    // records are still read and the walk goes on.
    if (fs::exists(fs::path(cachePath).filename())) manager.SetSoundCache(fs::path(cachePath).filename().string().c_str());
    else std::fprintf(stderr, "owsound: no cache %s: the sounds are silent\n", cachePath.c_str());
    manager.ReadEnvSounds(&section);
    std::printf("%d environment sounds\n", manager.GetEnvSoundCount());
    for (int i = 0; i < manager.GetEnvSoundCount(); ++i) {
        const CEnvSound& record = manager.GetEnvSound(i);
        std::printf("  %2d sample 0x%08X%s at %g %g %g inner %g outer %g delays %d..%d%s\n", i, record.sampleId,
                    manager.FindSource(record.sampleId) ? "" : " (not in the cache)", record.position.x,
                    record.position.y, record.position.z, record.innerDistance, record.outerDistance, record.minDelay,
                    record.maxDelay, record.positional ? "" : " everywhere");
    }
    for (size_t step = 0; step < path.size(); ++step) {
        const FVEC3 angles{0.0f, yaws[step], 0.0f};
        // The listener stands at each point for half a second, which is 50 frames, before the
        // slots are printed. That gives the manager time to react to the move.
        for (uint32_t ms = 0; ms < 500; ms += kFrameMs) session.Frame(path[step], angles);
        std::printf("step %zu at %g %g %g:", step, path[step].x, path[step].y, path[step].z);
        for (int slot = 0; slot < kSoundEnvironmentVoices; ++slot) {
            const int record = manager.GetEnvVoiceRecord(slot);
            // Environment slots sit in a run of voices from kSoundFirstEnvironmentVoice on, so a
            // slot number needs that offset to reach its voice. A negative record prints as "-",
            // and a slot with a record but no active voice as waiting.
            const CSoundVoice& voice = manager.GetVoice(kSoundFirstEnvironmentVoice + slot);
            if (record < 0) std::printf("  -");
            else std::printf("  %d%s", record, !voice.IsActive() ? " (waiting)" : voice.IsStopping() ? " (fading)" : "");
        }
        std::printf("\n");
    }
    return 0;
}

}  // namespace owsound
