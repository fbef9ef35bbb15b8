// "Inven.txt" through its loader, read by the game's table loop after the demo tables it resolves
// against.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    return fuzz::StatTable("Inven.txt", data, size);
}
