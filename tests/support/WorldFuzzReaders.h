// Fuzz entries of the world's file readers, shared by the fuzz targets and the unit tests that
// check them on truncated files.
#pragma once

#include <cstddef>
#include <cstdint>

// Loads the bytes as a ".evo" file: writes them to a scratch file, loads it with any type and
// frees what was loaded. Returns 1 when the bytes made an object.
int FuzzEvoReader(const uint8_t* data, size_t size);

// Reads the bytes as a level's ".FAS" file: a scratch environment reads them from a scratch file
// and sizes every pool; then one element of each pool is taken. Returns the loading-bar total read
// (-1 when none). The pools are global: call it while no level is loaded.
int FuzzFasReader(const uint8_t* data, size_t size);

// Reads ".OCT" zone records from the bytes until they run out or one is refused; answers the
// zones read.
int FuzzOcTreeReader(const uint8_t* data, size_t size);
