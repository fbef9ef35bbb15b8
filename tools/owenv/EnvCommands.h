// The level-world commands of owenv.
#pragma once

// owenv load DIR NAME: the level NAME's world read from the data folder DIR; 0 when read.
int EnvLoad(int argc, char** argv);
// owenv switches dump FILE: the switch kinds of a "Switches.txt" as the game reads them.
int SwitchesDump(int argc, char** argv);
