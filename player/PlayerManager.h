// The player manager: the local players' per-frame update in order, the soldier player the
// vehicles rumble, and the players' chunk of a save (the control-suspended, active and controller
// words of each player, tagged).
#pragma once

#include <cstdint>

class ByteReader;
class ByteWriter;
class CLocalPlayer;

class CPlayerManager {
public:
    static constexpr int32_t kMaxSavedPlayers = 4;
    static constexpr uint32_t kRecordSize = 16;

    // CLocalPlayer::Update of players 0 .. count - 1.
    static void Update();
    // Writes the chunk at the cursor; false when the writer ran out of room.
    static bool Save(ByteWriter& out);
    // Reads the chunk at the cursor: both tags checked, the first min(saved, current) players
    // restored and the cursor moved past every saved record. False, with a report, on a wrong tag,
    // a count above four or a chunk cut short; nothing is restored then.
    static bool Load(ByteReader& in);
    // The level start's players: count 0, player 0 reset on device 0 and binding set 0, count 1.
    static void SetUpLevelPlayers();
};
