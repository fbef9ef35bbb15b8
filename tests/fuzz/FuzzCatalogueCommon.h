// The catalogue targets' shared part: the catalogue image made from an input, and the reads.
#pragma once

#include "Core/Catalogue.h"
#include "Core/Files.h"
#include "Core/MemTrack.h"

#include <cstring>
#include <vector>

namespace fuzzcat {

constexpr size_t kInputIndexBytes = 40 * 12;

// The names the reads ask for; a seed or the fuzzer's comparisons put their keys in the index.
inline const char* const kNames[] = {"A.TXT", "Strings\\GenStrs.loc", "OW_FrontEnd.gui", "Fonts\\DemoFont.krn",
                                     "Gui\\DemoGui0.dds", "Data\\Anims\\Walk.kan"};

inline std::vector<uint8_t> CatalogueFromInput(const uint8_t* data, size_t size)
{
    const size_t index = size < kInputIndexBytes ? size : kInputIndexBytes;
    std::vector<uint8_t> image(CCatalog::kDataStart, 0);
    if (index) std::memcpy(image.data(), data, index);
    image.insert(image.end(), data + index, data + size);
    return image;
}

// Opens the catalogue and reads every name twice (whole, and a few bytes then closing, which
// reads on to the entry's end), then once more after a reopen.
inline void ReadEveryName(const char* catalogue)
{
    SetFilingFlags(FILING_FROM_CATALOG);
    OpenCatalog(0, catalogue, 0, 0);
    for (int round = 0; round < 2; ++round) {
        for (const char* name : kNames) {
            char* block = nullptr;
            uint32_t length = 0;
            if (loadFile(name, &block, &length)) {
                MEM_OWNER("Fuzz", "ReadEveryName");
                delete[] block;
            }
            if (CFileCache2* handle = FileOpen(name, 0)) {
                uint8_t bytes[64];
                FileRead(bytes, 1, sizeof bytes, handle);
                FileGetSize(handle);
                FileClose(handle);
            }
        }
        ReopenCatalog(0);
    }
    CloseCatalog();
    SetFilingFlags(0);
}

}  // namespace fuzzcat
