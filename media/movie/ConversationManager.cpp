/*
 * Loads a level's conversations into one set and runs them through a fixed table of slots. Start
 * claims a slot and gives its soldiers pointers into the set; Update polls their talking flags and
 * closes the slot once they are silent, while Stop closes it early without telling the level.
 * activeCount has to match the number of used slots, as Update returns at once when it is 0.
 */
#include "media/movie/ConversationManager.h"

#include <string>

#include "Core/Files.h"
#include "Core/Locale.h"
#include "Core/MemTrack.h"
#include "media/camera/CameraManager.h"
#include "media/cutscene/CutSceneObjectQueries.h"
#include "player/LevelEvents.h"
#include "player/LevelTable.h"
#include "shell/GameSystem.h"

CConversationManager* g_pConversationManager = nullptr;

int CConversationManager::Load(const char* fileName) {
    char* block = nullptr;
    uint32_t length = 0;
    if (!fileName || !loadFile(fileName, &block, &length)) return 0;
    std::string strings;
    MEM_OWNER("Conversation", "CConversationSet::Initialise");
    const int read = set.Read(reinterpret_cast<const uint8_t*>(block), length,
                              g_pLocale ? g_pLocale->GetCurrentLanguage() : 0, &strings);
    // Read has copied what it keeps into the set and the string, so the block can go whether or
    // not it succeeded.
    delete[] block;
    if (read && !strings.empty() && g_pLocale) g_pLocale->SetLocaleFile(strings.c_str(), 1);
    return read;
}

int CConversationManager::Start(int conversation, CHLO* const* actors, int actorCount) {
    if (conversation < 0 || conversation >= set.count || !actors) return -1;
    const CConv& conv = set.conversations[static_cast<size_t>(conversation)];
    if (actorCount != conv.actorCount || actorCount > kConversationMaxActors) return -1;
    for (int s = 0; s < kConversationSlots; ++s) {
        ConversationSlot& slot = slots[s];
        if (slot.used) continue;
        slot = ConversationSlot{};
        slot.used = 1;
        slot.conversation = conversation;
        slot.actorCount = actorCount;
        for (int j = 0; j < actorCount; ++j) {
            CHLO* actor = actors[j];
            // A non-soldier leaves a null entry, so index j still matches the actor's part. With
            // no soldier at all, the next Update finishes the slot.
            if (HLOGetType(actor) != kHLOTypeSoldier) continue;
            slot.actors[j] = actor;
            // The part lives inside the set: the pointer is good until Load or Reset empties it.
            HLOStartConversation(actor, &conv.actors[static_cast<size_t>(j)]);
        }
        ++activeCount;
        return s;
    }
    return -1;
}

int CConversationManager::Stop(int slot) {
    if (slot < 0 || slot >= kConversationSlots) return 1;
    ConversationSlot& s = slots[slot];
    // Counted down only for a used slot, so that stopping a slot twice does not upset the count.
    if (s.used) --activeCount;
    s.used = 0;
    for (CHLO* actor : s.actors) {
        if (HLOGetType(actor) == kHLOTypeSoldier && HLOGetTalking(actor)) HLOSetTalking(actor, 0);
    }
    return 1;
}

const CActorConv* CConversationManager::GetActorLines(int conversation, int actorIndex) const {
    if (conversation < 0 || conversation >= set.count) return nullptr;
    const CConv& conv = set.conversations[static_cast<size_t>(conversation)];
    if (actorIndex < 0 || actorIndex >= conv.actorCount) return nullptr;
    return &conv.actors[static_cast<size_t>(actorIndex)];
}

void CConversationManager::Update() {
    if (activeCount == 0) return;
    for (int s = 0; s < kConversationSlots; ++s) {
        ConversationSlot& slot = slots[s];
        if (!slot.used) continue;
        bool talking = false;
        for (CHLO* actor : slot.actors) talking = talking || (actor && HLOGetTalking(actor));
        if (talking) continue;
        // The slot is still marked used during this call, so a Start made from it takes another
        // slot.
        TellLevel(kConversationFinishedEvent, {s, 0});
        slot.used = 0;
        --activeCount;
        if (g_pCameraManager) g_pCameraManager->SetActiveCamera(0, 0);
    }
}

void CConversationManager::Reset() {
    for (ConversationSlot& slot : slots) slot = ConversationSlot{};
    activeCount = 0;
    set.Free();
}
