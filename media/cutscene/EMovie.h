// One in-engine movie (one movie script file under "Data\EMovies\"): named scenes of timed
// events, the triggers that start them and the bindings of triggers to scenes, with its run-time
// state (playing, started, the current scene, the clock) and the game side's four callbacks.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "media/cutscene/EMovieScene.h"
#include "media/cutscene/EMovieTrigger.h"

class ByteReader;
class ByteWriter;
class CClock;
class CEnvInstance;
class CSoundBank;

struct CEMovieBinding {
    int32_t trigger = -1;         // index into the movie's triggers, -1 when not found
    CEMovieScene* scene = nullptr;
};

class CEMovie {
public:
    using BeginCallback = void (*)(int32_t value);
    using SkipTest = int (*)();
    using SceneCallback = void (*)(CEMovie* movie, CEMovieScene* scene);

    CEMovie();
    ~CEMovie();
    CEMovie(const CEMovie&) = delete;
    CEMovie& operator=(const CEMovie&) = delete;

    // Reads the file from "Data\EMovies\" (or its language folder). 1, or 0 when no file loads.
    int Read(const char* fileName);
    // Reads a movie script held in memory (the text must end with a 0 byte at end).
    int ReadText(const char* text, const char* end);

    CEMovieScene* AddScene(const char* sceneName);
    CEMovieScene* FindScene(const char* sceneName) const;
    CEMovieTrigger* FindTrigger(const char* triggerName);
    CEMovieTrigger* FindManualTrigger(const CEMovieScene* scene);
    void ResolveEvents();

    int TestTriggers();
    void Update();
    void Reset();
    void Stop();
    void RunInitialiseScene();
    void SetStartCallback(SceneCallback callback) { onStart = callback; }
    void SetBeginCallback(BeginCallback callback) { onBegin = callback; }
    void SetSkipTest(SkipTest test) { skipTest = test; }
    void SetEndCallback(SceneCallback callback) { onEnd = callback; }

    int32_t SceneIndex(const CEMovieScene* scene) const;
    CEMovieScene* GetScene(int32_t index) const;
    int32_t SceneCount() const { return static_cast<int32_t>(scenes.size()); }
    // The clock the movie plays on: the real one with flag bit 3, else the game clock.
    const CClock* ChooseClock() const;
    bool Save(ByteWriter& out) const;
    bool Load(ByteReader& in);
    // The bytes Save writes.
    uint32_t SaveSize() const;

    int32_t flags = 0;
    int32_t playing = 0;
    int32_t useCamera = 0;
    int32_t started = 0;
    CEnvInstance* initialCamera = nullptr;
    int32_t headerSwitch = 0;
    float headerPosition[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    char name[256] = {};
    int32_t timerKey = 0;
    std::vector<CEMovieTrigger> triggers;
    std::vector<CEMovieBinding> bindings;
    CSoundBank* soundBank = nullptr;
    uint32_t startTime = 0;
    const CClock* clock = nullptr;
    std::vector<std::unique_ptr<CEMovieScene>> scenes;
    CEMovieScene* initialiseScene = nullptr;
    CEMovieScene* finishedScene = nullptr;
    CEMovieScene* currentScene = nullptr;
    BeginCallback onBegin = nullptr;
    SkipTest skipTest = nullptr;
    SceneCallback onEnd = nullptr;
    SceneCallback onStart = nullptr;

private:
    void ReadHeader(const char** cursor, char* word, size_t wordSize);
    void ReadTriggers(const char** cursor, const char* end);
    void ReadTriggerBindings(const char** cursor, const char* end);
    // Before version 10, or a count of 0: one manual trigger armed; one binding to the first scene.
    void AddDefaultTrigger();
    void AddDefaultBinding();
};
