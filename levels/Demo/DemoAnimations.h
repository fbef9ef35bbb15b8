// The demo level's binding of the demo figure's animations to the animation slots.
#pragma once

#include "player/script/LevelContract.h"

// Binds the standard and dog sets, then every other slot the demo soldiers' movement states play;
// the number of those other slots bound.
int32_t BindDemoAnimations(GameFuncs* game);
