// Packed catalogues stored compressed: the same catalogue as the plain target, written through
// gzip, so that the gzip stream's seeks and reads are taken too.
#include "FuzzSupport.h"
#include "FuzzCatalogueCommon.h"

#include <zlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    const std::vector<uint8_t> image = fuzzcat::CatalogueFromInput(data, size);
    const std::string path = fuzz::Folder() + "/fuzz.dat.gz";
    gzFile file = gzopen(path.c_str(), "wb1");
    if (!file) return 0;
    gzwrite(file, image.data(), static_cast<unsigned>(image.size()));
    gzclose(file);
    fuzzcat::ReadEveryName("fuzz.dat");
    return 0;
}
