// owhlo run's commands of what units see and how fights end: a shot or blow handed to a unit
// (shoot), a soldier's strike at its close contact (strike), its contact search (contact), the
// strangle start (takehold), pocket picking (pocket, pickpocket) and planting a held charge
// (plantheld). Each prints "frame F VERB NAME: ..." with what it did; the level's events it
// causes go into the run's log.
#pragma once

#include <string>
#include <vector>

namespace owhlo {

bool PerceptionCommandForm(const std::string& verb, size_t* least, size_t* most);
bool RunPerceptionCommand(int frame, const std::vector<std::string>& words, std::string* why);

}  // namespace owhlo
