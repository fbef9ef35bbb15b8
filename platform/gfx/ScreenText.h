// A record of the texts the game draws on the screen, for the tests that read what a player sees.
// OSTWICK_SCREEN_TEXT=<file>: each text is written to the file the first time it is drawn, one
// line "<frame> <text>" in UTF-8 (line breaks inside a text become spaces). With OSTWICK_SNAPSHOT,
// each picture written also gets "<file.png>.txt" beside it: the texts drawn in its frame, one a
// line. Without either variable nothing is kept.
#pragma once

#include <string>
#include <vector>

namespace plat {

// Called by the text drawing for each text it puts on the screen.
void RecordScreenText(const char16_t* text);
void RecordScreenTextA(const char* text);

// The texts drawn since the last present, in order, each once (empty unless a picture is due).
const std::vector<std::string>& ScreenTextsThisFrame();
// Called by Present once the frame's pictures are written.
void EndScreenTextFrame();

}  // namespace plat
