// Stand-in for the AI subsystem's unit operations (CHLOUnit::MoveTo, TurnAround, Leap, the
// movement modes, CanSee, ClearThreats, GetAimSpreadFactor and the route bookkeeping), defined in
// ai/UnitAIStandIn.cpp until the AI issues replace them. MoveTo accepts a target that a downward
// ray finds ground under and gives the unit the router's path over the route markers to it (a
// one-point straight route when the level has no markers or no path); the bookkeeping
// never makes a unit wait. Every call is written to the service trace ("ai").
#pragma once
