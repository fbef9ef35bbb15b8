// A level that includes a game header, for the level include check: it is refused by name.
#include "Core/CrtRandom.h"
#include "levels/frame/LevelFrame.h"

int32_t FrameTestGameHeaderDraw() {
    CCrtRandom random;
    return random.Next();
}
