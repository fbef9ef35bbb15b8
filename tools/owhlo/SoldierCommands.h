// owhlo run's commands for the game's soldiers (a scenario that says "soldiers" keeps the game's
// own soldier kind), and the lines that print a watched soldier's state changes and the
// animations its states play:
//   rule NAME N                 asks the soldier's movement rules for rule N
//   state NAME N                puts the soldier into movement state N
//   control NAME [PLAYER]       local player PLAYER (0) controls the soldier
//   key CONTROL down|up         the control's key goes down or up, read by the active local
//                               players as a keyboard's (ACTION, FIRE, ...)
//   skill NAME SKILL            the soldier gains a skill (LOCKPICK, PICKPOCKET, REPAIR, ...)
//   axes PLAYER FORWARD TURN [SIDE] [freelook]
//                               the local player's stick: forward and turn -1..1, sideways
//   asleep NAME                 the soldier falls asleep (alertness SLEEPING, forced)
//   place NAME X Y Z YAW        puts the soldier there, turned to YAW
//   mode NAME N                 its movement mode (0 crawl, 1 kneel, 2 walk, 3 run)
//   ladder X Y Z TOP HEADING    lists a ladder (foot at X Y Z, head at TOP) in the level's ladders
//   mount NAME LADDER END       gets the soldier onto a ladder's end (0 foot, 1 head)
//   climb NAME up|down          climbs the ladder it is on
//   carry NAME OBJECT | drop NAME
//                               takes an object into both arms; puts it down
//   drag NAME VICTIM            holds the victim and drags it backwards
//   lead NAME LEADER            the soldier follows the leader (SetLeader)
// A watched soldier's landing prints "frame F NAME lands: fall H life L".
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
