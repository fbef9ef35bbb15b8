// owdyn run: steps a physics scenario headless and prints the objects' states.
#pragma once

// 0 when the scenario ran as written, 1 when a line or an object was refused.
int RunScenario(const char* path, const char* dataFolder);
