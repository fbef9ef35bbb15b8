// The cut-scene manager's block of a saved game, measured for the dump without the movies it was
// written from.
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes of a saved chunk that starts at `data`, walked by its tags; 0 when no chunk starts
// there.
size_t MovieSaveChunkSize(const uint8_t* data, size_t size);
