// Times a stretch of the player's side of an in-game frame for the timedemo benchmark: the
// outermost scope only (a player camera's constraint called from inside its own update counts
// once), and without the level's calls made inside it, which the level's own timer counts.
// Outside a timed frame it adds nothing.
#pragma once

#include <cstdint>

class PlayerShareTimer {
public:
    PlayerShareTimer();
    ~PlayerShareTimer();
    PlayerShareTimer(const PlayerShareTimer&) = delete;
    PlayerShareTimer& operator=(const PlayerShareTimer&) = delete;

private:
    bool m_outermost = false;
    int64_t m_start = 0;
    int64_t m_levelAtStart = 0;
};
