// Drives one level module against the fake game (tests/level/FakeGame.h) the way the game drives
// it: a fresh copy of the module for every start (the previous one checked gone), LevelSetup,
// event 0, frames of a fixed step with the level timers the clock passes, events with their
// blocks, saves, and restores into a new copy (restore flag 1, event 0, LevelLoad, the game's own
// restore, event 77). Every level's tests use it; nothing here knows a level.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "player/script/LevelContract.h"
#include "tests/level/FakeGame.h"

// What a save holds for the harness: the level's block as LevelSave wrote it, and the game's own
// state (the fake world) that the game's restore puts back after LevelLoad.
struct HarnessSave {
    std::vector<char> block;
    FakeWorld world;
};

class CLevelHarness {
public:
    // The module "<name>.so" of the folder.
    CLevelHarness(std::string name, std::string folder);
    ~CLevelHarness();
    CLevelHarness(const CLevelHarness&) = delete;
    CLevelHarness& operator=(const CLevelHarness&) = delete;

    // bin/levels beside the test program, where the campaign's levels are built; the build's
    // tests/level, where the test modules are.
    static std::string LevelFolder();
    static std::string TestModuleFolder();

    const std::string& Name() const { return m_name; }
    CFakeGame& Game() { return m_game; }
    FakeWorld& World() { return m_game.world; }
    const LevelFuncs* Table() const { return m_table; }

    // A fresh start: loads a new copy of the module and sends event 0. False when it does not load
    // (or a previous copy is still loaded).
    bool Start();
    // Saves the block (checking that LevelSave advanced by exactly the block size) and the world.
    HarnessSave Save();
    // Unloads, then restores the save into a new copy. False when LevelLoad refuses the block (the
    // module stays loaded, as the game would unload it).
    bool Restore(const HarnessSave& save);
    // LevelLoad on raw bytes (no event 77, no world restore): its answer.
    const char* LoadBlock(const char* bytes);
    void Unload();

    // One frame: the clock advances by the step (firing level timers it passes), then LevelUpdate.
    void Frame(int count = 1);
    // Frames until the clock has advanced by at least this long.
    void RunFor(uint32_t milliseconds);
    uint32_t stepMilliseconds = 50;

    // Sends an event with its words (answer words preset as the game presets them; words not
    // given are 0) and answers the block after the call; LevelOnEvent's result is kept in result.
    std::vector<int> Event(int code, const std::vector<int>& words = {});
    // An event with a null block (0, 19, 77, 86 and any other).
    int EventNull(int code);
    // Event 20 for a cut-scene of that name.
    int MovieEnded(const char* name);
    int result = 0;

    // The block as the level saves it, read as the module's own struct.
    template <typename T>
    T Block() {
        const std::vector<char> bytes = SaveBytes();
        T out{};
        std::memcpy(&out, bytes.data(), bytes.size() < sizeof out ? bytes.size() : sizeof out);
        return out;
    }
    std::vector<char> SaveBytes();

    // ---- The call log -----------------------------------------------------------------------
    // A pattern matches a log line when it equals it, equals the line without its " -> answer",
    // or, ending in "*", begins it.
    static bool Matches(const std::string& pattern, const std::string& line);
    // The patterns match lines of the log in this order (others may come between).
    bool InOrder(std::initializer_list<std::string> patterns) const;
    int Count(const std::string& pattern) const;
    bool Never(const std::string& pattern) const { return Count(pattern) == 0; }
    std::vector<std::string> Lines() const;
    std::string Dump() const;
    void ClearLog() { m_game.ClearLog(); }

private:
    bool Load();

    std::string m_name;
    std::string m_folder;
    CFakeGame m_game;
    const LevelFuncs* m_table = nullptr;
};

// The calls a walk makes from step `point` to its end when it runs from the start in one go: what a
// run resumed from a save at that step must make again. Each step has `run(Harness&)`.
template <typename Harness, typename Step>
std::vector<std::string> StraightRunFrom(const std::vector<Step>& steps, size_t point) {
    Harness straight;
    if (!straight.Start()) return {"(the level did not start)"};
    for (size_t i = 0; i < point; ++i) steps[i].run(straight);
    straight.ClearLog();
    for (size_t i = point; i < steps.size(); ++i) steps[i].run(straight);
    std::vector<std::string> lines = straight.Lines();
    straight.Unload();
    return lines;
}
