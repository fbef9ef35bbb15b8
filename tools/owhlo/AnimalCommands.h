// owhlo run's commands for guard dogs and critter groups, and the lines that print the groups:
//   guard NAME on|off           the dog keeps (or leaves) its guard pattern of headings
//   calloff NAME [pause]        calls the dog off its victim (with the pause, its AI waits 30 s)
//   shootpast NAME SHOOTER      a shot by SHOOTER flies westwards past the dog's head, 60 above
//   critters SPECIES COUNT REGION [RANGE]
//                               a critter group in the region (species 0 rabbit .. 5 rat)
//   alarm GROUP 0|1             the group's alarm
//   fleeto GROUP WAYPOINT       the waypoint an alarmed group flees to (-1 none)
//   alarmrange GROUP RANGE      the distance at which the group takes fright
// Seizing, damage and orders are the unit commands' (seize, damage, order).
#pragma once

#include <string>
#include <vector>

namespace owhlo {

bool AnimalCommandForm(const std::string& verb, size_t* least, size_t* most);
bool RunAnimalCommand(int frame, const std::vector<std::string>& words, std::string* why);
// "frame F critters GROUP: SPECIES alarmed A flee W active N running R states S S ..." per group.
void PrintCritterGroups(int frame);
// The dog's part of a state line: its state row, speed, guard heading and held unit.
std::string AnimalStateText(const void* hlo);

}  // namespace owhlo
