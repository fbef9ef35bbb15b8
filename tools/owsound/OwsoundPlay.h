// owsound's players: a bank event, a sample or music played through the game's own sound
// manager on the audio device (or the null device), printing the voices as they play; and a
// listener walked through a level's environment sounds.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace owsound {

struct PlayOptions {
    std::string cache;
    // One of: a bank and event, a sample (a number or a name in either id form), or music.
    std::string bank;
    int event = -1;
    std::string sample;
    std::string musicBank;
    int musicEvent = -1;
    bool hasPosition = false;
    float position[3] = {0.0f, 0.0f, 0.0f};
    float listener[3] = {0.0f, 0.0f, 0.0f};
    float yaw = 0.0f;
    float range = 1000.0f;
    float seconds = 0.0f;  // 0: until the sound ends (music: 10 s)
    // Intensities to set at given seconds, in time order.
    std::vector<std::pair<float, float>> intensities;
    bool null = false;
};

// Enters the folder of a cache, the data folder whose streamed and music files it names, and
// readies the game's file layer there; false, reported on stderr, when it cannot.
bool EnterDataFolder(const std::string& file);

// Parses "t:v t:v ..."; false for anything else.
bool ParseIntensities(const std::string& text, std::vector<std::pair<float, float>>& out);

// Exit status: 0 played, 1 nothing could be played (reported on stderr).
int Play(const PlayOptions& options);

// Reads the environment-sound section of an ".env" and walks a listener along the rows
// "x,y,z[,yaw]" of the path file, half a second a row, printing which record each of the four
// environment voices plays after each row. The samples come from the caches beside the file.
int WalkEnvironment(const std::string& envFile, const std::string& walkFile, const std::string& cache, bool null);

}  // namespace owsound
