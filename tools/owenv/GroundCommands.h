// owenv's ground commands (argv as main received it).
#pragma once

int HmpCommand(int argc, char** argv);
int ProbeCommand(int argc, char** argv);
