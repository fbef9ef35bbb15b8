// Packed catalogues stored plain: the index and the entries, read by name through the file
// layer as the game reads them. The input is the start of the index (up to 40 entries of 12
// bytes); the rest of the index is free, and the bytes after those entries are the data behind
// the index.
#include "FuzzSupport.h"
#include "FuzzCatalogueCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    const std::vector<uint8_t> image = fuzzcat::CatalogueFromInput(data, size);
    fuzz::WriteFile("fuzz.dat", image.data(), image.size());
    fuzzcat::ReadEveryName("fuzz.dat");
    return 0;
}
