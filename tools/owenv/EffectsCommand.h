// owenv effects: the world's effect rings run headless over a loaded level (its emitters and
// anti-aircraft guns, plus launches read from a small script), printing the live counts.
#pragma once

int EffectsCommand(int argc, char** argv);
