// Section brackets of the ".pi2" model text format: "label {" ... "}".
#pragma once

#include <cstdint>

// A label token (any) and then "{"; 1, or 0 when the brace is missing.
int ReadSectionStart(const char** cursor, char* label, uint32_t labelSize);
// With a name, the next token must equal it exactly; then "{". 1 or 0.
int ReadNamedSectionStart(const char** cursor, const char* name);
// The next token must be "}"; otherwise the caller's identifier is reported. 1 or 0.
int ReadSectionEnd(const char** cursor, uint32_t identifier);
