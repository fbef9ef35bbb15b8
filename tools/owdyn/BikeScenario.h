// owdyn run: the motorbike's scenario commands and its state line.
#pragma once

#include <string>

#include "Core/Vector.h"

class CBikeDynObject;

// Applies one timed command to the bike (a and b are the command's two vectors); false when the
// command is not a motorbike command.
bool BikeCommand(CBikeDynObject& bike, const std::string& what, const FVEC3& a, const FVEC3& b);
// Position (world units), rotation (degrees), speed, wheel spin, steering, lean, the flags by name
// and the time since the bike was last grounded.
void PrintBike(int now, const std::string& name, const CBikeDynObject& bike);
