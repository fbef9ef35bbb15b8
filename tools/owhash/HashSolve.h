// Finds a name for a given name hash. The shift-register hash is affine over GF(2) in the bits of
// the text, so the bits of a suffix that reach a wanted hash are the solution of 32 linear
// equations; the free bits of the solution are searched for one that keeps every character a
// lower-case letter (so the case-sensitive and the case-insensitive hash agree).
#pragma once

#include <cstdint>
#include <string>

// The prefix is taken in lower case. False when no suffix of up to 16 letters was found.
bool SolveNameHash(uint32_t id, const std::string& prefix, std::string& name);
