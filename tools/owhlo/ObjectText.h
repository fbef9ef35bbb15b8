// The lines owhlo prints for game objects: a list entry (identifier, type, class, stat,
// script-name hash, position, flags) and a state line with what each kind keeps.
#pragma once

#include <string>

class CHLO;

namespace owhlo {

std::string ListLine(const CHLO* hlo);
std::string StateLine(const CHLO* hlo);
// The object of a script name, or null.
CHLO* FindObject(const std::string& name);

}  // namespace owhlo
