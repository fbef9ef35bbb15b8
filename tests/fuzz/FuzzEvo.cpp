// A whole ".evo" object file through the object loader.
#include "FuzzSupport.h"

#include "tests/support/WorldFuzzReaders.h"
#include "world/EnvObjectFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    FuzzEvoReader(data, size);
    return 0;
}
