// The demo level's binding of the demo figure's animations to the animation slots.
#pragma once

#include "player/script/LevelContract.h"

// Binds every slot the demo soldiers' movement states play; the number of slots bound.
int32_t BindDemoAnimations(GameFuncs* game);
