// The vehicle data files (".dyn"): the first byte picks the kind the file is read as, the rest is
// the file, looked up through the file layer as the creators do; every cell is then read.
#include "FuzzSupport.h"

#include <cstring>

#include "dynamics/DynamicDataManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    fuzz::Input input(data, size);
    const int kind = input.Byte() % DYN_KIND_COUNT;
    fuzz::WriteFile("Fuzz.dyn", input.Rest(), input.RestSize());
    CDynamicDataManager manager;
    const CDynDataRecord* record = manager.Get(kind, "Fuzz.pi2");
    size_t sum = 0;
    if (record != nullptr) {
        for (int cell = 0; cell < record->CellCount(); ++cell) {
            if (const char* text = record->S(cell)) sum += std::strlen(text);
            sum += static_cast<size_t>(record->I(cell));
        }
        // The second look-up comes from the cache.
        if (manager.Get(kind, "Fuzz.pi2") != record) __builtin_trap();
    }
    return static_cast<int>(sum & 0);
}
