// Level module files checked before the system loader sees them: the ELF header, the program and
// section header tables and the loaded segments against the file's length.
#include "FuzzSupport.h"

#include "platform/os/Os.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    plat::CheckModuleImage(data, size);
    return 0;
}
