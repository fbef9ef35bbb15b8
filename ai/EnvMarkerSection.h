// The route-marker section of a level's ".env" text: every value is read and dropped (the
// level's markers come from its ".rmd" file or from the navigation quad tree).
#pragma once

#include <cstdint>

// Reads marker records from the cursor up to "ENDMARKERS" (or the end of the text, where a 0 byte
// stands). Returns 1 at "ENDMARKERS", 0 on a word that is neither "NEWENVMARKER" nor
// "ENDMARKERS" (the cursor is then after that word) or at the end of the text.
int readEnvMarkerSection(const char** cursor, int32_t version);
