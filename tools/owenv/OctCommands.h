// owenv's octree, ray and sweep commands (argv as main received it).
#pragma once

int OctCommand(int argc, char** argv);
int RayCommand(int argc, char** argv);
int SweepCommand(int argc, char** argv);
