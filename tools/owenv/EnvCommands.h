// The level-world commands of owenv.
#pragma once

// owenv load DIR NAME: the level NAME's world read from the data folder DIR; 0 when read.
int EnvLoad(int argc, char** argv);
// owenv switches dump FILE: the switch kinds of a "Switches.txt" as the game reads them, in the
// form owenv switches build takes.
int SwitchesDump(int argc, char** argv);
// owenv build SRC -o OUT.env --version N: a ".env" text at version N from a description.
int EnvBuild(int argc, char** argv);
// owenv dump FILE.env: the world the game reads from FILE, printed as owenv build's description.
int EnvDump(int argc, char** argv);
// owenv switches build SRC -o Switches.txt: the switch kinds file from a readable list.
int SwitchesBuild(int argc, char** argv);
// owenv rfx build SRC -o OUT.rfx: a render-effects file from a readable list.
int RfxBuild(int argc, char** argv);
// owenv rfx dump DIR NAME: the treatments level NAME's render-effects files give its objects.
int RfxDump(int argc, char** argv);
