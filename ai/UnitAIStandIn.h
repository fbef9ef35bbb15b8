// Stand-in for the AI subsystem's unit operations still to come (the movement modes), defined
// in ai/UnitAIStandIn.cpp until the movement modes are built. Every call is written to
// the service trace ("ai").
#pragma once
