// Stand-in for the AI subsystem's unit operations still to come (CanSee, GetTargetJoint,
// ClearThreats and GetAimSpreadFactor), defined in ai/UnitAIStandIn.cpp until the perception issue
// replaces them. Every call is written to the service trace ("ai").
#pragma once
