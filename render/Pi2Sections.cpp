/*
 * Matches section brackets one token at a time, with every reader working on the caller's cursor.
 * No reader restores the cursor after a mismatch, so a caller that wants to try something else
 * must keep its own copy.
 */
#include "render/Pi2Sections.h"

#include "Core/DebugMessage.h"
#include "Core/TextScan.h"

#include <cstring>

namespace {

void NextToken(const char** cursor, char* out, size_t size)
{
    sscanf1(cursor, "%s", ScanString{out, size});
}

}  // namespace

int ReadSectionStart(const char** cursor, char* label, uint32_t labelSize)
{
    char scratch[256];
    // A caller that does not want the label still needs its token consumed before the brace, so it
    // goes into scratch.
    if (label == nullptr || labelSize == 0) {
        label = scratch;
        labelSize = sizeof scratch;
    }
    NextToken(cursor, label, labelSize);
    char brace[8];
    NextToken(cursor, brace, sizeof brace);
    return std::strcmp(brace, "{") == 0 ? 1 : 0;
}

int ReadNamedSectionStart(const char** cursor, const char* name)
{
    // A null name means no label is expected: the very next token must be the brace.
    if (name != nullptr) {
        char token[256];
        NextToken(cursor, token, sizeof token);
        if (std::strcmp(token, name) != 0) return 0;
    }
    char brace[8];
    NextToken(cursor, brace, sizeof brace);
    return std::strcmp(brace, "{") == 0 ? 1 : 0;
}

int ReadSectionEnd(const char** cursor, uint32_t identifier)
{
    char brace[8];
    NextToken(cursor, brace, sizeof brace);
    if (std::strcmp(brace, "}") == 0) return 1;
    DebugMessage("Error reading end section in PI2 file 0x%X", identifier);
    return 0;
}
