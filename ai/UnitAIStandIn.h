// Stand-in for the AI subsystem's unit operations still to come (the movement modes, CanSee,
// ClearThreats and GetAimSpreadFactor), defined in ai/UnitAIStandIn.cpp until the AI issues
// replace them. Every call is written to the service trace ("ai").
#pragma once
