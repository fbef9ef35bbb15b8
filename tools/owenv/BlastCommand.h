// owenv's blast command (argv as main received it).
#pragma once

int BlastCommand(int argc, char** argv);
