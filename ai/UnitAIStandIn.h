// Stand-in for the AI subsystem's unit operations still to come (the movement modes, CanSee,
// ClearThreats and GetAimSpreadFactor, and the perception-side steps the soldier's perception step
// and AI slices call: UpdateRecognition, TurnToDesiredYaw, UpdateRegion, UpdateAIMovementMode,
// MayEngage, and the soldier's UpdateAim, UpdateReload, UpdateBurstPause, CanUseWeaponOn and
// UpdateLineOfFireView), defined in ai/UnitAIStandIn.cpp until the AI issues replace them. Every
// call is written to the service trace ("ai"); the steps do nothing else.
#pragma once
