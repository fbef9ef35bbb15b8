// The players' chunk of a save as the load reads it: tags, a count and the player records, with
// one and four players set up.
#include "FuzzSupport.h"

#include "Core/ByteStream.h"
#include "player/LocalPlayer.h"
#include "player/PlayerManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    for (int32_t count : {1, 4}) {
        g_localPlayerCount = count;
        ByteReader in(data, size);
        if (CPlayerManager::Load(in) && in.Position() > size) __builtin_trap();
    }
    g_localPlayerCount = 0;
    for (CLocalPlayer& player : g_localPlayers) player = CLocalPlayer{};
    return 0;
}
