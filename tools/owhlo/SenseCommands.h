// owhlo run's commands of a soldier's senses and dealings with others: a straight projectile
// passing 150 over a unit (passover), comrades allowed to talk at their post (converse: a
// conversation range and the flag, which the creation record carries no word for yet), the
// game-wide arrest switch (arrests), an arrest asked of a soldier (arrest), the regions and papers
// of an officer's identity check (checkid), papers shown by a soldier (papers) and a unit's
// movement mode as the AI sets it (movemode), a region's restriction level (restrict). Each prints
// "frame F VERB NAME: ..." with what it did; the level's events it causes go into the run's log.
#pragma once

#include <string>
#include <vector>

namespace owhlo {

bool SenseCommandForm(const std::string& verb, size_t* least, size_t* most);
bool RunSenseCommand(int frame, const std::vector<std::string>& words, std::string* why);

}  // namespace owhlo
