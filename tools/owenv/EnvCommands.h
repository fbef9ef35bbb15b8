// The level-world commands of owenv.
#pragma once

// owenv load DIR NAME: the level NAME's world read from the data folder DIR; 0 when read.
int EnvLoad(int argc, char** argv);
