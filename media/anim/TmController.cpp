/*
 * Owns a linked list of track players, runs them in the order they were added and calls Invalidate
 * on the instance once after they have all written their matrices.
 */
#include "media/anim/TmController.h"

#include "Core/Hash.h"
#include "Core/MemTrack.h"
#include "media/anim/AnimInstance.h"
#include "media/anim/TmTrackPlayer.h"

CTmController::~CTmController() { Purge(); }

CTmTrackPlayer* CTmController::Append(const char* name, uint32_t stateValue) {
    MEM_OWNER("TmController", "CTmController::Append");
    CTmTrackPlayer* player = new CTmTrackPlayer;
    player->nameHash = CalcHashNoCase(name != nullptr ? name : "");
    // The state chosen here decides how the player works: with TMSTATE_ANIMATED it eases towards
    // targets, with 0 it applies its current values as they were set.
    player->state = stateValue;
    if (lastTrack != nullptr) lastTrack->next = player;
    else firstTrack = player;
    lastTrack = player;
    return player;
}

CTmTrackPlayer* CTmController::AddTrack(const char* name) { return Append(name, TMSTATE_ANIMATED); }

CTmTrackPlayer* CTmController::AddControlTrack(const char* name) { return Append(name, 0); }

void CTmController::Start(uint32_t clock) {
    for (CTmTrackPlayer* player = firstTrack; player != nullptr; player = player->next) player->Restart(clock);
}

void CTmController::Update(uint32_t clock) {
    for (CTmTrackPlayer* player = firstTrack; player != nullptr; player = player->next) player->Update(clock);
    if (firstTrack != nullptr && instance != nullptr) instance->Invalidate();
}

void CTmController::Purge() {
    while (firstTrack != nullptr) {
        CTmTrackPlayer* following = firstTrack->next;
        MEM_OWNER("TmController", "CTmController::Purge");
        delete firstTrack;
        firstTrack = following;
    }
    // Without this, the next Append would link its player to a deleted one.
    lastTrack = nullptr;
    instance = nullptr;
}
