// Stand-in for the media subsystem's managers that the shell's flows call and that do not exist
// yet (cut-scenes, cameras, rule sets, the bone-name table), until the media issues write them. Each call is written to the service trace.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

void SetJointNames(int32_t count);
void CreateRuleSets();
void DeleteRuleSets();
void UpdateCutScenes();
void UpdateCameraManager();
// Viewport's current camera: where it is and where it looks (zero while there are no cameras).
void GetViewportCamera(int32_t viewport, FVEC3* position, FVEC3* angles);
