// The bounds of the movie script reader: every count read from a file is bounded by the text
// left, since each item takes at least a few characters.
#pragma once

#include <cstddef>
#include <cstdint>

// The fewest characters an item of each list can take.
constexpr size_t kShortestMovieScene = 6;     // "S n 0 "
constexpr size_t kShortestMovieTrack = 6;     // "T n 0 "
constexpr size_t kShortestMovieEvent = 24;    // label, name, two numbers and eight kind words
constexpr size_t kShortestMovieTrigger = 6;   // "n T 0 "
constexpr size_t kShortestMovieBinding = 4;   // "s t "
constexpr size_t kShortestMovieListEntry = 2; // "f "

// The count, or the most that the text left can hold (0 for a negative count), reported when cut.
int32_t BoundMovieCount(int32_t count, const char* cursor, const char* end, size_t shortest, const char* what,
                        const char* owner);
