// One conversation: its id and its actors' parts (at most four).
#pragma once

#include <cstdint>
#include <vector>

#include "media/movie/ActorConv.h"

class CConv {
public:
    ~CConv() = default;

    std::vector<CActorConv> actors;
    int actorCount = 0;
    uint32_t id = 0;
};
