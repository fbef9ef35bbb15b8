// A level's ".FAS" pool-sizes file read by a scratch environment, each pool then used once.
#include "FuzzSupport.h"

#include "tests/support/WorldFuzzReaders.h"
#include "world/Environment.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    FuzzFasReader(data, size);
    return 0;
}
