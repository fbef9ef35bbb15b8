// The conversations of a level, read from one conversation data block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "media/movie/Conv.h"

// The actors a conversation slot holds; data naming more is refused.
constexpr int kConversationMaxActors = 4;
// The highest data version read.
constexpr uint32_t kConversationMaxVersion = 3;

class CConversationSet {
public:
    virtual ~CConversationSet() = default;

    // Reads a data block, keeping the lines of `language`. Every length and count is checked
    // against the block; data that is cut short, lies about a count, is of a version above 3 or
    // gives a conversation more than four actors loads nothing (reported). 1 when read.
    // `stringsFile` receives the localised-strings file a version-3 block names.
    int Read(const uint8_t* data, size_t size, int language, std::string* stringsFile);
    void Free();

    std::vector<CConv> conversations;
    int count = 0;
};
