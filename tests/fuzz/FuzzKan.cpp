// The key-animation files (".kan"): the input is the file, loaded by name through the key
// animation manager as the game loads it; every track read is then bound to a player and played
// for a few clock times.
#include "FuzzSupport.h"

#include "media/anim/TmController.h"
#include "media/anim/TmKeyAnim.h"
#include "media/anim/TmKeyAnimManager.h"
#include "media/anim/TmTrackPlayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    fuzz::WriteFile("Data/Characters/KeyAnims/Fuzz.kan", data, size);
    CTmKeyAnimManager manager;
    CTmKeyAnim* anim = manager.LoadAnim("Fuzz");
    if (anim == nullptr) return 0;
    if (manager.LoadAnim("FUZZ.kan") != anim) __builtin_trap();
    CTmController controller;
    for (CTmKeyTrack* track = anim->firstTrack; track != nullptr; track = track->next) {
        CTmTrackPlayer* player = controller.AddTrack("Fuzz");
        player->SetTarget(nullptr, &controller.overrides);
        player->SetKeyTrack(track);
    }
    controller.Start(0);
    for (uint32_t clock : {0u, 250u, 1000u, 5000u, 60000u}) controller.Update(clock);
    return 0;
}
