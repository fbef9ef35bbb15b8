// The camera section of an environment text at the version the input picks, then a few frames
// of the cameras it made, each activated in turn; then the cameras' saved-game block with the
// input's last bytes written over it after its tag (flags, viewports, path progress and timing as
// a save may bring them), restored and run a few frames more.
#include "FuzzSupport.h"

#include "Core/Clock.h"
#include "Core/TimeSource.h"
#include "media/camera/CameraManager.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    fuzz::Input input(data, size);
    const int version = input.Byte() % 110;
    const std::string text = fuzz::Text(input.Rest(), input.RestSize());

    CHandTimeSource source;
    CClock clock(&source);
    CCameraManager manager(nullptr);
    manager.SetClock(&clock);
    manager.ReadSection(text.c_str(), version);
    const int32_t count = manager.GetCameraCount();
    for (int32_t camera = 0; camera < count && camera < 8; ++camera) {
        manager.SetActiveCamera(camera % CCameraManager::kViewports, camera);
        for (int frame = 0; frame < 4; ++frame) {
            clock.AdvanceMs(50);
            manager.Update();
        }
    }
    std::vector<uint8_t> block(CCameraManager::GetSaveSize());
    manager.Save(block.data());
    const size_t over = std::min(input.RestSize(), block.size() - 4);
    std::memcpy(block.data() + block.size() - over, input.Rest() + input.RestSize() - over, over);
    manager.Load(block.data());
    for (int frame = 0; frame < 4; ++frame) {
        clock.AdvanceMs(50);
        manager.Update();
    }
    manager.ResetAll();
    return 0;
}
