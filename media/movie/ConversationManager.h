// The conversation manager: the conversations of a level and up to ten running at a time. Each
// running conversation hands every soldier among its actors that actor's lines; when none of its
// actors is talking any more, the level is told (event 50 with the slot index) and the view goes
// back to camera 0. Nothing in the game loads or starts conversations yet.
#pragma once

#include <cstdint>

#include "player/script/LevelContract.h"

#include "media/movie/ConversationSet.h"

class CHLO;

constexpr int kConversationSlots = 10;
constexpr int kConversationFinishedEvent = EvSpeechQueueEnded::code;

struct ConversationSlot {
    int used = 0;
    int conversation = 0;
    CHLO* actors[kConversationMaxActors] = {};
    int actorCount = 0;
};

class CConversationManager {
public:
    CConversationManager() = default;
    virtual ~CConversationManager() = default;

    // Reads the level's conversation data through the file layer; 1 when read.
    int Load(const char* fileName);
    // Starts a conversation with its actors; the slot index, or -1 for an unknown conversation,
    // the wrong number of actors or no free slot.
    int Start(int conversation, CHLO* const* actors, int actorCount);
    // Releases a slot and clears the talking flag of its soldiers; a slot out of range is
    // ignored. Returns 1.
    int Stop(int slot);
    const CActorConv* GetActorLines(int conversation, int actorIndex) const;
    void Update();
    void Reset();

    int activeCount = 0;
    CConversationSet set;
    ConversationSlot slots[kConversationSlots];
};

extern CConversationManager* g_pConversationManager;
