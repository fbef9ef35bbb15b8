// The animation files as the animation manager reads them: the first byte picks the ".prs"
// text, the ".prb" cache (read first under the cache option) or the ".aed" event list beside a
// small valid text; the animation read is then registered, looked up and flushed.
#include "FuzzSupport.h"

#include "Core/CommandSwitch.h"
#include "media/anim/AnimManager.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    fuzz::Input input(data, size);
    const int kind = input.Byte() % 3;
    SetCommandSwitch('q', 1);
    if (kind == 1) SetCommandSwitch('r', 1);
    const std::string text = fuzz::Text(input.Rest(), input.RestSize());
    const char* valid = "Version 1 Tracks 1 BoundsData { Count 1 BoundsInfo { F 0 B 0 0 0 1 1 1 S 0 C 0 0 0 R 1 } }\n"
                        "Track { Name \"Bip01\" Parent \"NULL\" Keys 1 Rate 30 PRSInfo {\n"
                        "P 0 0 0 R 0 0 0 S 1 1 1 Q 0 0 0 1 } }\n";
    if (kind == 0) {
        fuzz::WriteFile("Fuzz.prs", text);
    } else {
        fuzz::WriteFile("Fuzz.prs", valid);
        if (kind == 1) fuzz::WriteFile("Fuzz.prb", input.Rest(), input.RestSize());
        if (kind == 2) fuzz::WriteFile("Fuzz.aed", text);
    }
    {
        CAnimManager manager;
        if (CAnim* anim = manager.AddAnimation("Fuzz.prs")) {
            manager.SetEventCallback(nullptr);
            (void)anim->CacheImage();
            manager.RemoveAnimation(manager.FindAnim(anim->nameHash));
        }
    }
    ClearCommandSwitch('r');
    ClearCommandSwitch('q');
    return 0;
}
