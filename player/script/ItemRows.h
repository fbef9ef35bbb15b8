// The script rows of the items soldiers carry (giving, taking, selecting, wearing and dropping them,
// firing a unit's weapon, the weapon statistics a scene tunes, ammunition top-ups and the item
// state carried from one character to another) and of vehicles, crews, seats and ladders. Their
// bodies live in ItemRows.cpp and VehicleRows.cpp; the game's table binds them through the two
// fill functions.
#pragma once

#include "player/script/LevelContract.h"

// Binds the item rows into the table.
void FillItemRows(GameFuncs& table);
// Binds the vehicle, crew, seat and ladder rows into the table.
void FillVehicleRows(GameFuncs& table);

namespace itemrows {
// The message shown above the name of an item the player is given, and the line shown for an
// item whose name has no localised text.
constexpr uint32_t kGivenItemText = 0xD35FB071u;
constexpr const char16_t* kUnnamedItemText = u"I need my name adding to the localisation file. NOW";
// The interface sound of an item given to the player.
constexpr int32_t kGivenItemSound = 3680;
}  // namespace itemrows
