// The spawn system's block of a saved game as the restore chain reads it (cut anywhere, indices and
// identifiers of anything), then a few updates of the restored table with no world and a save.
#include "FuzzSupport.h"

#include "Core/ByteStream.h"
#include "player/SpawnSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    SpawnPointTable table;
    table.Reset();
    ByteReader in(data, size);
    if (table.Restore(in)) {
        for (int update = 0; update < 3; ++update) table.Update();
        ByteWriter out;
        table.Save(out);
    }
    return 0;
}
