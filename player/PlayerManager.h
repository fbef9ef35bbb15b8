// The players' save chunk. Stands in for the player-control subsystem's manager until that
// exists; the chunk is empty.
#pragma once

class ByteReader;
class ByteWriter;

class CPlayerManager {
public:
    // Write and read the chunk at the cursor; false when the writer ran out of room.
    static bool Save(ByteWriter& out);
    static void Restore(ByteReader& in);
};
