/*
 * Reads a cut-scene movie from text into scenes, triggers and bindings, plays one scene at a time,
 * and saves or restores that state. Scenes and triggers are parsed before bindings, which look
 * both up by name. At run time TestTriggers picks the clock and starts the scene of a binding
 * whose trigger fires, then Update drives the tracks of currentScene and handles skipping. The two
 * share playing, started, currentScene and startTime; once started is set, TestTriggers starts
 * nothing more until Reset clears it. Save and Load walk bindings, scenes and tracks in the same
 * order.
 */
#include "media/cutscene/EMovie.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/Files.h"
#include "Core/Hash.h"
#include "Core/Locale.h"
#include "Core/StrUtil.h"
#include "Core/TextScan.h"
#include "media/cutscene/EMovieGlobals.h"
#include "media/cutscene/EMovieReadLimits.h"
#include "media/cutscene/MovieEvents.h"
#include "media/sound/Sound.h"
#include "shell/GameSystem.h"
#include "world/Environment.h"

namespace emovie {

// The save tags (case-sensitive hashes of their names).
uint32_t Tag(const char* name) { return CalcHash(name); }

}  // namespace emovie

CEMovie::CEMovie() = default;

CEMovie::~CEMovie() = default;

// Tries the common movie folder first and the current language's folder only if that fails, so a
// common file hides a localized one of the same name. Returns 0 when neither loads.
int CEMovie::Read(const char* fileName) {
    if (fileName == nullptr) return 0;
    char* text = nullptr;
    uint32_t length = 0;
    std::string path = std::string("Data\\EMovies\\") + fileName;
    int loaded = 0;
    if (FileExists(path.c_str())) loaded = loadFile(path.c_str(), &text, &length);
    if (!loaded) {
        const int language = g_pLocale != nullptr ? g_pLocale->GetCurrentLanguage() : 0;
        // No separator is added between folder and file name, so the language folder has to end in
        // its own.
        path = std::string("Data\\EMovies\\") + GetLanguageFolder(language) + fileName;
        if (FileExists(path.c_str())) loaded = loadFile(path.c_str(), &text, &length);
    }
    if (!loaded) {
        DebugMessage("Movie \"%s\" could not be loaded", fileName);
        return 0;
    }
    // ReadText insists on a zero at text + length, so the loaded buffer must be terminated there.
    // The buffer is freed right after, so nothing parsed may keep a pointer into it.
    const int result = ReadText(text, text + length);
    delete[] text;
    return result;
}

// Each field is a label word followed by its value, and the version decides which fields exist.
// Values that are not needed must still be scanned, or every later field would be read from the
// wrong place.
void CEMovie::ReadHeader(const char** cursor, char* word, size_t wordSize) {
    int32_t& version = g_eMovieGlobals.version;
    sscanf1(cursor, "%d", &version);
    if (version >= 12) {
        sscanf1(cursor, "%s", ScanString{word, wordSize});
        sscanf1(cursor, "%d", &flags);
    }
    if (version >= 2) {
        char value[256];
        if (version >= 3) {
            sscanf1(cursor, "%s", ScanString{word, wordSize});
            ReadLabelledString(cursor, nullptr, value, sizeof value);
        }
        if (version >= 13) {
            sscanf1(cursor, "%s", ScanString{word, wordSize});
            ReadLabelledString(cursor, nullptr, value, sizeof value);
            soundBank = g_pSoundManager != nullptr && value[0] ? g_pSoundManager->LoadSoundBank(value, 1) : nullptr;
        }
        if (version < 12) {
            sscanf1(cursor, "%s", ScanString{word, wordSize});
            sscanf1(cursor, "%d", &useCamera);
        } else {
            // From version 12 the two switches are bits of flags instead of fields of their own:
            // flags 65 (0x41) gives useCamera 1 here and headerSwitch 1 below, while flags 64
            // gives 1 and 0.
            useCamera = (flags >> 6) & 1;
        }
        sscanf1(cursor, "%s", ScanString{word, wordSize});
        ReadLabelledString(cursor, nullptr, value, sizeof value);
        // The camera name has been consumed by now even if useCamera is 0. A name that is not
        // found leaves useCamera set with a null initialCamera, so users of the camera must check
        // the pointer.
        if (useCamera && !StrEqualNoCase(value, "NO_CAMERA")) {
            initialCamera = g_pEnvironment != nullptr ? g_pEnvironment->FindInstance(value) : nullptr;
            if (initialCamera == nullptr) DebugMessage("Failed to find camera \"%s\",  setting to NULL", value);
        }
        if (version < 12) {
            sscanf1(cursor, "%s", ScanString{word, wordSize});
            sscanf1(cursor, "%d", &headerSwitch);
        } else {
            headerSwitch = flags & 1;
        }
        sscanf1(cursor, "%s", ScanString{word, wordSize});
        sscanf1(cursor, "%f %f %f", &headerPosition[0], &headerPosition[1], &headerPosition[2]);
        headerPosition[3] = 1.0f;
    }
    // Consumes the word in front of the movie's name. In a file without VERSION that word was
    // already taken by ReadText's first scan, so both routes reach the name with the cursor in the
    // same place.
    sscanf1(cursor, "%s", ScanString{word, wordSize});
}

// Appends to scenes, triggers and bindings without clearing them, so it expects a movie that has
// not been read into yet. The version is kept in a global, which is why a file without a header
// inherits the previous one's.
int CEMovie::ReadText(const char* text, const char* end) {
    if (text == nullptr || end == nullptr || end < text || *end != '\0') {
        DebugMessage("Movie: no text to read");
        return 0;
    }
    const char* cursor = text;
    char word[256];
    sscanf1(&cursor, "%s", word);
    if (StrEqualNoCase(word, "VERSION")) {
        ReadHeader(&cursor, word, sizeof word);
    } else {
        DebugMessage("Movie file without \"VERSION\": read as version %d, the version of the file read before",
                     g_eMovieGlobals.version);
    }
    const int32_t version = g_eMovieGlobals.version;
    ReadLabelledString(&cursor, nullptr, name, sizeof name);
    int32_t sceneCount = 0;
    sscanf1(&cursor, "%d", &sceneCount);
    sceneCount = BoundMovieCount(sceneCount, cursor, end, kShortestMovieScene, "scenes", name);
    for (int32_t i = 0; i < sceneCount && TextLeft(cursor, end); ++i) AddScene(nullptr)->Read(&cursor, end);

    if (version >= 10) {
        ReadTriggers(&cursor, end);
        ReadTriggerBindings(&cursor, end);
    }
    // The trigger default has to come first, because the default binding refers to trigger 0. A
    // file that lists triggers but no bindings gets its first trigger bound to its first scene.
    if (triggers.empty()) AddDefaultTrigger();
    if (bindings.empty()) AddDefaultBinding();
    // Runs only after all scenes are read, so that an event can refer to a scene that stands later
    // in the file.
    ResolveEvents();
    initialiseScene = FindScene("Initialise");
    finishedScene = FindScene("Finished");
    return 1;
}

void CEMovie::AddDefaultTrigger() {
    CEMovieTrigger trigger;
    trigger.type = TTYPE_MANUAL;
    trigger.Reset();
    triggers.push_back(trigger);
}

// A movie without scenes gets no binding: nothing could start.
void CEMovie::AddDefaultBinding() {
    if (scenes.empty() || triggers.empty()) return;
    bindings.push_back(CEMovieBinding{0, scenes.front().get()});
}

void CEMovie::ReadTriggers(const char** cursor, const char* end) {
    char word[64];
    int32_t count = 0;
    sscanf1(cursor, "%s", word);
    sscanf1(cursor, "%d", &count);
    count = BoundMovieCount(count, *cursor, end, kShortestMovieTrigger, "triggers", name);
    triggers.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count && TextLeft(*cursor, end); ++i) {
        CEMovieTrigger trigger;
        trigger.Read(cursor);
        triggers.push_back(trigger);
    }
}

void CEMovie::ReadTriggerBindings(const char** cursor, const char* end) {
    char word[64];
    int32_t count = 0;
    sscanf1(cursor, "%s", word);
    sscanf1(cursor, "%d", &count);
    count = BoundMovieCount(count, *cursor, end, kShortestMovieBinding, "bindings", name);
    for (int32_t i = 0; i < count && TextLeft(*cursor, end); ++i) {
        char sceneName[256];
        char triggerName[256];
        ReadLabelledString(cursor, nullptr, sceneName, sizeof sceneName);
        ReadLabelledString(cursor, nullptr, triggerName, sizeof triggerName);
        CEMovieBinding binding;
        binding.scene = FindScene(sceneName);
        const CEMovieTrigger* trigger = FindTrigger(triggerName);
        // FindTrigger returns a pointer into the triggers vector, so the subtraction gives its
        // index. Storing the index keeps the binding valid when the vector reallocates or Load
        // replaces its contents.
        binding.trigger = trigger != nullptr ? static_cast<int32_t>(trigger - triggers.data()) : -1;
        if (binding.scene == nullptr || binding.trigger < 0)
            DebugMessage("Movie \"%s\": binding of scene \"%s\" to trigger \"%s\": %s not found; it never starts", name,
                         sceneName, triggerName, binding.scene == nullptr ? "the scene" : "the trigger");
        // A binding that failed its look-up is kept. It still counts in the save layout, and it
        // stops AddDefaultBinding from adding one, since bindings is then not empty.
        bindings.push_back(binding);
    }
}

// Scenes are held by unique_ptr, so the raw pointers in bindings and currentScene survive growth
// of the vector. Each scene points back to this movie, which therefore must not change its
// address.
CEMovieScene* CEMovie::AddScene(const char* sceneName) {
    scenes.push_back(std::make_unique<CEMovieScene>(sceneName));
    scenes.back()->movie = this;
    return scenes.back().get();
}

CEMovieScene* CEMovie::FindScene(const char* sceneName) const {
    if (sceneName == nullptr) return nullptr;
    for (const std::unique_ptr<CEMovieScene>& scene : scenes)
        if (StrEqualNoCase(scene->name, sceneName)) return scene.get();
    return nullptr;
}

CEMovieTrigger* CEMovie::FindTrigger(const char* triggerName) {
    const uint32_t hash = CalcHashNoCase(triggerName ? triggerName : "");
    for (CEMovieTrigger& trigger : triggers)
        if (trigger.nameHash == hash) return &trigger;
    return nullptr;
}

// Searches the bindings and not the trigger list, so a manual trigger that no scene is bound to is
// not found. A null scene accepts the first manual binding of any scene.
CEMovieTrigger* CEMovie::FindManualTrigger(const CEMovieScene* scene) {
    for (const CEMovieBinding& binding : bindings) {
        if (binding.trigger < 0 || binding.scene == nullptr) continue;
        CEMovieTrigger& trigger = triggers[static_cast<size_t>(binding.trigger)];
        if (trigger.type == TTYPE_MANUAL && (scene == nullptr || binding.scene == scene)) return &trigger;
    }
    return nullptr;
}

// Without an event table nothing is resolved or reported. The seat message is printed once per
// call, however many such events the movie holds.
void CEMovie::ResolveEvents() {
    const MovieEventDef* table = g_eMovieGlobals.eventTable;
    bool seatReported = false;
    for (const std::unique_ptr<CEMovieScene>& scene : scenes) {
        for (const std::unique_ptr<CEMovieTrack>& track : scene->tracks) {
            for (const std::unique_ptr<CEMovieEvent>& event : track->events) {
                if (event->type == ME_ACTIVATESCENE && table != nullptr && table[ME_ACTIVATESCENE].resolve != nullptr)
                    table[ME_ACTIVATESCENE].resolve(this, event.get());
                if (event->type == ME_GRUNTEMBARKPOS && !seatReported && table != nullptr) {
                    DebugMessage("Movie \"%s\": %s names no vehicle; it does nothing", name, table[ME_GRUNTEMBARKPOS].name);
                    seatReported = true;
                }
            }
        }
    }
}

const CClock* CEMovie::ChooseClock() const { return (flags & 0x8) ? g_pRealClock : g_pGameClock; }

namespace emovie {
// With no clock the time stays at 0, so a movie started that way shows no elapsed time and does
// not reach the skip test in Update.
uint32_t NowMs(const CClock* clock) { return clock != nullptr ? clock->GetMilliseconds() : 0; }
}  // namespace emovie

// Returns 1 if any usable binding's trigger fired, even when the movie was already running and
// nothing was started. Only the first one to fire starts its scene; the rest are still tested.
int CEMovie::TestTriggers() {
    clock = ChooseClock();
    int result = 0;
    for (size_t i = 0; i < bindings.size(); ++i) {
        const CEMovieBinding binding = bindings[i];
        if (binding.trigger < 0 || binding.scene == nullptr) continue;
        if (!triggers[static_cast<size_t>(binding.trigger)].Test(clock)) continue;
        if (!playing && !started) {
            if (onStart) onStart(this, binding.scene);
            if (onBegin) onBegin(0);
            currentScene = binding.scene;
            binding.scene->Start(clock);
        }
        // Tested again because the callbacks and the scene's own start have run in between and may
        // have changed these fields.
        if (!playing && !started) {
            started = 1;
            playing = 1;
            startTime = emovie::NowMs(clock);
        }
        result = 1;
    }
    return result;
}

void CEMovie::Update() {
    if (currentScene == nullptr) return;
    for (size_t i = 0; i < currentScene->tracks.size(); ++i) currentScene->tracks[i]->Update(clock);
    // Checked after the tracks have run, so that a movie which ended during their update is not
    // skipped as well.
    if (!playing || currentScene == nullptr) return;
    // Skipping is asked about only from 100 ms after the start: with startTime 5000, not at 5099
    // but at 5100. The Finished scene itself cannot be skipped.
    if (emovie::NowMs(clock) - startTime < 100 || skipTest == nullptr || currentScene == finishedScene) return;
    if (skipTest() != 1) return;
    currentScene->Stop();
    // One installed test serves for one skip; it has to be set again before another movie run can
    // be skipped.
    skipTest = nullptr;
    if (finishedScene != nullptr) {
        finishedScene->Start(clock);
        currentScene = finishedScene;
    } else {
        CEMovieScene* ended = currentScene;
        // Called while currentScene is still set and playing is still 1, so the callback sees the
        // movie as running.
        if (onEnd) onEnd(this, ended);
        currentScene = nullptr;
        playing = 0;
    }
}

// Clears the state without calling Stop on the current scene, so a running scene should be stopped
// first.
void CEMovie::Reset() {
    for (const std::unique_ptr<CEMovieScene>& scene : scenes) scene->initialised = 0;
    started = 0;
    currentScene = nullptr;
    playing = 0;
    if (!triggers.empty()) triggers.front().Reset();
    startTime = 0;
}

// Leaves currentScene and started as they are; because started stays set, TestTriggers does not
// start the movie again before a Reset.
void CEMovie::Stop() {
    if (currentScene == nullptr) return;
    currentScene->Stop();
    playing = 0;
}

void CEMovie::RunInitialiseScene() {
    if (initialiseScene != nullptr) initialiseScene->RunAll();
}

int32_t CEMovie::SceneIndex(const CEMovieScene* scene) const {
    for (size_t i = 0; i < scenes.size(); ++i)
        if (scenes[i].get() == scene) return static_cast<int32_t>(i);
    return -1;
}

CEMovieScene* CEMovie::GetScene(int32_t index) const {
    return index >= 0 && index < SceneCount() ? scenes[static_cast<size_t>(index)].get() : nullptr;
}

uint32_t CEMovie::SaveSize() const {
    // Must match what Save writes. The 24 is the EM_SAVE tag plus five 4-byte fields; a scene
    // takes 8 (tag, initialised) and a track 12 (tag, cursor, start time). One binding and one
    // scene with two tracks give 4 + kSaveSize + 24 + 8 + 24.
    uint32_t size = 4 + CEMovieTrigger::kSaveSize * static_cast<uint32_t>(bindings.size()) + 24;
    for (const std::unique_ptr<CEMovieScene>& scene : scenes) size += 8 + 12 * static_cast<uint32_t>(scene->tracks.size());
    return size;
}

// A trigger bound twice is written twice; a binding without a trigger writes a blank record so
// that the layout follows the bindings.
bool CEMovie::Save(ByteWriter& out) const {
    out.U32(emovie::Tag("EM_TRIGGER_SAVE"));
    for (const CEMovieBinding& binding : bindings) {
        if (binding.trigger >= 0) {
            triggers[static_cast<size_t>(binding.trigger)].Save(out);
        } else {
            CEMovieTrigger blank;
            blank.Save(out);
        }
    }
    out.U32(emovie::Tag("EM_SAVE"));
    out.I32(SceneIndex(currentScene));
    out.I32(flags);
    out.I32(playing);
    out.U32(startTime);
    out.I32(started);
    for (const std::unique_ptr<CEMovieScene>& scene : scenes) {
        out.U32(emovie::Tag("EM_SCENE_SAVE"));
        out.I32(scene->initialised);
        for (const std::unique_ptr<CEMovieTrack>& track : scene->tracks) {
            out.U32(emovie::Tag("EM_TRACK_SAVE"));
            out.I32(track->cursor);
            out.F32(track->startTime);
        }
    }
    return out.Ok();
}

// Reads into a copy of the state first, so that a chunk that does not fit these movies changes
// nothing; false then.
bool CEMovie::Load(ByteReader& in) {
    // On failure the movie is unchanged, but the reader has already moved on, so the caller cannot
    // retry from the same position without rewinding.
    if (in.U32() != emovie::Tag("EM_TRIGGER_SAVE")) return false;
    std::vector<CEMovieTrigger> restored = triggers;
    for (const CEMovieBinding& binding : bindings) {
        CEMovieTrigger scratch;
        // The scratch trigger swallows the blank record of an unbound entry. A trigger bound twice
        // is loaded twice, and the last record stands.
        if (!(binding.trigger >= 0 ? restored[static_cast<size_t>(binding.trigger)] : scratch).Load(in)) return false;
    }
    if (in.U32() != emovie::Tag("EM_SAVE")) return false;
    const int32_t sceneIndex = in.I32();
    const int32_t savedFlags = in.I32();
    const int32_t savedPlaying = in.I32();
    const uint32_t savedStart = in.U32();
    const int32_t savedStarted = in.I32();
    // A negative index is accepted and means no current scene; one past the last scene marks a
    // save from a different movie.
    if (in.Failed() || sceneIndex >= SceneCount()) return false;
    struct TrackState {
        int32_t cursor;
        float startTime;
    };
    std::vector<int32_t> initialised;
    std::vector<TrackState> trackStates;
    for (const std::unique_ptr<CEMovieScene>& scene : scenes) {
        if (in.U32() != emovie::Tag("EM_SCENE_SAVE")) return false;
        initialised.push_back(in.I32() != 0 ? 1 : 0);
        for (const std::unique_ptr<CEMovieTrack>& track : scene->tracks) {
            if (in.U32() != emovie::Tag("EM_TRACK_SAVE")) return false;
            const int32_t cursor = in.I32();
            const float start = in.F32();
            if (in.Failed() || cursor >= track->EventCount()) return false;
            // Track states of all scenes go into one flat list. Any negative cursor is stored as
            // -1, while one at or beyond the event count was refused above.
            trackStates.push_back(TrackState{cursor < 0 ? -1 : cursor, start});
        }
    }
    if (in.Failed()) return false;
    triggers = restored;
    flags = savedFlags;
    playing = savedPlaying != 0 ? 1 : 0;
    startTime = savedStart;
    started = savedStarted != 0 ? 1 : 0;
    // Has to follow the restored flags, since bit 0x8 selects the real clock over the game clock.
    clock = ChooseClock();
    currentScene = sceneIndex < 0 ? nullptr : GetScene(sceneIndex);
    size_t s = 0;
    size_t t = 0;
    // Walks scenes and tracks in the order they were read: s advances per scene, while t runs on
    // across scenes and is not reset.
    for (const std::unique_ptr<CEMovieScene>& scene : scenes) {
        scene->initialised = initialised[s++];
        for (const std::unique_ptr<CEMovieTrack>& track : scene->tracks) {
            track->cursor = trackStates[t].cursor;
            track->startTime = trackStates[t].startTime;
            ++t;
        }
    }
    return true;
}
