// Shared by the fuzz targets: a private folder that is the working directory and the per-user
// root, the file layer started on disk, and the reporter silenced, so that each input runs
// against the game's own loaders as the game calls them. The same targets run under libFuzzer
// and under the replay driver of the unit tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {
class GfxDevice;
}

namespace fuzz {

// Prepares the process on first use (later calls only put the file layer back on the disk and
// drop the null device's trace): a fresh temporary folder as working directory and OSTWICK_HOME,
// the file handle created, no catalogue, no search paths, reports dropped.
void Begin();
// The temporary folder (with no trailing '/').
const std::string& Folder();
// Writes the bytes as a file below the folder (folders made as needed) and forgets the path
// cache, so that the next open sees it. Returns the full path.
std::string WriteFile(const std::string& relative, const uint8_t* data, size_t size);
std::string WriteFile(const std::string& relative, std::string_view text);
// The input as a 0-terminated text (the loaders of text files read up to a 0 byte).
std::string Text(const uint8_t* data, size_t size);

// A null graphics device with the default adapter, made once and installed as the texture
// device; the targets that make textures or draw use it.
plat::GfxDevice* NullDevice();

// Reads the input as the statistics table of that file name as the game's table loop reads it
// (through the file layer): the tables of the demo description the game reads before it, and the
// input, are the only tables in the folder. Then the records' models are resolved (with no world,
// each is reported) and the tables are freed.
int StatTable(const char* file, const uint8_t* data, size_t size);

// Loads the level module levels/<module>.so (beside the program, or in the folder OSTWICK_FUZZ_GAME
// names) afresh against a recording script-function table that answers every row with its failure
// value, as a restore starts it: restore flag 1, event 0, LevelLoad on the first bytes of the input
// (one save block, zero-padded), and when the block is accepted, event 77 and then, for every 8
// bytes that follow, one event (code, then six words picked from `words`, the level's ids and edge
// values) and one LevelUpdate; event 20 ends `movie` or no cut-scene. Without the module it does
// nothing.
int LevelBlock(const char* module, const int32_t (&words)[16], const char* movie, const uint8_t* data, size_t size);

// Takes the input apart from the front: small numbers that steer a target, then the rest.
class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t Byte() { return m_size ? (--m_size, *m_data++) : 0; }
    uint32_t U32()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(Byte()) << (8 * i);
        return value;
    }
    const uint8_t* Rest() const { return m_data; }
    size_t RestSize() const { return m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
};

}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
