// Stand-in for the AI subsystem's unit operations still to come (CanSee, GetTargetJoint,
// ClearThreats and GetAimSpreadFactor, and the perception-side steps the soldier's perception step
// and AI slices call: UpdateRecognition, TurnToDesiredYaw, UpdateRegion, MayEngage, and the
// soldier's UpdateAim, UpdateReload, UpdateBurstPause, CanUseWeaponOn and UpdateLineOfFireView),
// defined in ai/UnitAIStandIn.cpp until the perception issue replaces them. Every call is written
// to the service trace ("ai"); the steps do nothing else.
#pragma once
