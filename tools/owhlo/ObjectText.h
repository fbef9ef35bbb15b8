// The lines owhlo prints for game objects: a list entry (identifier, type, class, stat,
// script-name hash, position, flags) and a state line with what each kind keeps.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class CHLO;

namespace owhlo {

std::string ListLine(const CHLO* hlo);
std::string StateLine(const CHLO* hlo);
// The object of a script name, or null.
CHLO* FindObject(const std::string& name);

// Words of a scenario line: the number at word i (0 when absent), and the word after a keyword
// ("by NAME", "id N") among the words from `from` (empty when absent).
float Num(const std::vector<std::string>& w, size_t i);
std::string After(const std::vector<std::string>& w, size_t from, const char* keyword);

}  // namespace owhlo
