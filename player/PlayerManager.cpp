/*
 * Runs the local players' updates and carries their control words to and from a save. Save writes
 * a tag, a count and four words per player; Load reads the same layout into a temporary table and
 * touches the players only after the last check. All of it works on the global player array and
 * g_localPlayerCount, which SetUpLevelPlayers sets for a level.
 */
#include "player/PlayerManager.h"

#include "Core/ByteStream.h"
#include "Core/DebugMessage.h"
#include "Core/Hash.h"
#include "objects/HLO.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"

namespace playermanager {

uint32_t ManagerTag() { return CalcHash("PLAYER_MANAGER_SAVE"); }
uint32_t PlayerTag() { return CalcHash("PLAYER_SAVE"); }

}  // namespace playermanager

void CPlayerManager::Update() {
    for (int32_t i = 0; i < g_localPlayerCount && i < kMaxLocalPlayers; ++i) g_localPlayers[i].Update();
}

bool CPlayerManager::Save(ByteWriter& out) {
    const int32_t count = g_localPlayerCount < 0 ? 0 : (g_localPlayerCount > kMaxLocalPlayers ? kMaxLocalPlayers : g_localPlayerCount);
    out.U32(playermanager::ManagerTag());
    out.I32(count);
    // Looking through a keyhole holds the controls; a game loaded from there must not stay held.
    const bool keyhole = g_localPlayers[0].camera != nullptr && g_localPlayers[0].camera->mode == PLAYER_CAMERA_KEYHOLE;
    for (int32_t i = 0; i < count; ++i) {
        const CLocalPlayer& player = g_localPlayers[i];
        out.U32(playermanager::PlayerTag());
        // The keyhole test looks at player 0's camera only, but clears the saved word of every
        // player written.
        out.I32(keyhole ? 0 : player.controlSuspended);
        out.I32(player.active);
        out.I32(player.controllerFlags);
    }
    return out.Ok();
}

bool CPlayerManager::Load(ByteReader& in) {
    const uint32_t tag = in.U32();
    const int32_t saved = in.I32();
    if (in.Failed()) {
        DebugMessage("Load: the players' chunk is cut short");
        return false;
    }
    if (tag != playermanager::ManagerTag()) {
        DebugMessage("Load: the players' chunk has a wrong tag %08x", tag);
        return false;
    }
    // The count is used to index records below, so it must be bounded before the loop.
    if (saved < 0 || saved > kMaxSavedPlayers) {
        DebugMessage("Load: the players' chunk counts %d players (at most %d)", saved, kMaxSavedPlayers);
        return false;
    }
    // Every record is read and checked before any player changes: a bad chunk restores nothing.
    struct Record {
        int32_t suspended, active, flags;
    } records[kMaxSavedPlayers] = {};
    for (int32_t i = 0; i < saved; ++i) {
        const uint32_t playerTag = in.U32();
        records[i].suspended = in.I32();
        records[i].active = in.I32();
        records[i].flags = in.I32();
        if (in.Failed()) {
            DebugMessage("Load: the players' chunk is cut short in player %d", i);
            return false;
        }
        if (playerTag != playermanager::PlayerTag()) {
            DebugMessage("Load: player %d of the players' chunk has a wrong tag %08x", i, playerTag);
            return false;
        }
    }
    const int32_t current = g_localPlayerCount < 0 ? 0 : g_localPlayerCount;
    // Surplus records are dropped: three saved with one current player restores one, although all
    // three were read above and the cursor is past them.
    for (int32_t i = 0; i < saved && i < current && i < kMaxLocalPlayers; ++i) {
        CLocalPlayer& player = g_localPlayers[i];
        player.controlSuspended = records[i].suspended;
        player.active = records[i].active;
        player.controllerFlags = records[i].flags;
    }
    return true;
}

void CPlayerManager::SetUpLevelPlayers() {
    // The count stays 0 while player 0 is reset and becomes 1 only when he is ready.
    g_localPlayerCount = 0;
    CLocalPlayer& player = g_localPlayers[0];
    player.deviceIndex = 0;
    player.bindingSet = 0;
    player.Reset();
    g_localPlayerCount = 1;
}
