// The text form of shader programs and its token words (platform/gfx/ShaderTokens.h), both ways.
//
// Text, one statement a line; ';' or "//" starts a comment:
//   vs.1.1 | ps.1.1                      the version, first
//   def c0, 1.0, 0.5, 0, 0               a constant the program carries
//   [+]op[_x2|_x4|_d2][_sat] dest, src...   an instruction ('+' issues it with the one before)
// Registers: r#, v#, c#, c[a0.x + #], a0 (vertex), oPos, oFog, oPts, oD#, oT# (vertex results),
// t# (pixel textures). A destination may name components (.xyzw or .rgba, in order); a source may
// be negated (-), complemented (1-), biased (_bias), signed (_bx2) and swizzled (.xy... with the
// last letter repeated, or one letter to replicate it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/ShaderCode.h"

struct AssembledShader {
    std::vector<uint32_t> words;
    std::vector<std::pair<size_t, int>> statements;  // first word and source line of each statement

    // The source line of the statement that holds the word (0 when unknown).
    int LineOf(size_t word) const;
};

// Assembles the text. False with "line N: reason" when a statement cannot be encoded.
bool AssembleShader(const std::string& text, AssembledShader& out, std::string& error);
// The text of a decoded program, which assembles to the same words.
std::string DisassembleShader(const plat::ShaderCode& code);
