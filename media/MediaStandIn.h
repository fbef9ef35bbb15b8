// Stand-in for the media subsystem's managers that the shell's flows call and that do not exist
// yet (the cut-scene manager), until the media issues write them. Each call is written to the
// service trace.
#pragma once

void UpdateCutScenes();
