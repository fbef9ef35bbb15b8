// The rotor and propeller nodes of the vehicles' models: entries of the vehicle's node-override list
// claimed for a named node, turned about one of the node's axes, and the angle that drives them.
#pragma once

class CEnvInstance;
class CNodeOverrideList;

// Claims the entry for the named node (in use, identity matrix, the name's hash) and hands the list
// to the instance when it is animated. False, with a report naming the owner, when the list is
// missing or the entry lies outside it; nothing is written then.
bool VehicleClaimNode(CNodeOverrideList* list, int entry, const char* nodeName, CEnvInstance* instance,
                      const char* owner);
// Sets a claimed entry still in use to the identity turned by the angle (degrees) about the axis
// (0 x, 1 y, 2 z; others count as z). False when the entry is outside the list or not in use.
bool VehicleTurnNode(CNodeOverrideList* list, int entry, int axis, float degrees);
// A spinning angle advanced by dt x 800 degrees, losing 360 at 360.
float VehicleAdvanceSpin(float degrees, float dt);
