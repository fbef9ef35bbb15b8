// The starting items of humans ("UnitWpns.txt", first byte even) or the weapons of vehicles
// ("VehWpns.txt", odd) through their loader, read by the game's table loop after the demo tables
// they resolve against.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    fuzz::Input input(data, size);
    const char* file = input.Byte() % 2 == 0 ? "UnitWpns.txt" : "VehWpns.txt";
    return fuzz::StatTable(file, input.Rest(), input.RestSize());
}
