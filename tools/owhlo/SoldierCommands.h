// owhlo run's commands for the game's soldiers (a scenario that says "soldiers" keeps the game's
// own soldier kind), and the lines that print a watched soldier's state changes and the
// animations its states play:
//   rule NAME N                 asks the soldier's movement rules for rule N
//   state NAME N                puts the soldier into movement state N
//   control NAME [PLAYER]       local player PLAYER (0) controls the soldier
//   axes PLAYER FORWARD TURN [SIDE] [freelook]
//                               the local player's stick: forward and turn -1..1, sideways
//   asleep NAME                 the soldier falls asleep (alertness SLEEPING, forced)
#pragma once

#include <string>
#include <vector>

namespace owhlo {

bool SoldierCommandForm(const std::string& verb, size_t* least, size_t* most);
bool RunSoldierCommand(int frame, const std::vector<std::string>& words, std::string* why);
// Prints "frame F NAME state S (ROW NAME) anim SLOT" for each watched soldier whose state changed or
// that started an animation since the last call; the first call prints every watched soldier.
void PrintSoldierChanges(int frame, const std::vector<std::string>& watched);
void ForgetSoldierChanges();

}  // namespace owhlo
