// owenv's navigation commands: the ".rmd" and ".qtd" writers and dumps, nav make (the game's own
// build over a level's world, written as the two files), nav map (a top-down picture) and route
// (the answers a unit would get between two points).
#pragma once

int RmdCommand(int argc, char** argv);
int QtdCommand(int argc, char** argv);
int NavCommand(int argc, char** argv);
int RouteCommand(int argc, char** argv);
