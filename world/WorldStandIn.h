// Stand-in for the world subsystem's managers that the shell's flows call and that do not exist
// yet (the sky's visibility and the effect
// pools), until the world issues write them. Each call is written to the
// service trace.
#pragma once

void UpdateSkyVisibility();
void UpdateEffectPools();
void ClearEffectPools();
