// owhlo run: a scenario of timed commands on a level's game objects, run headless through the
// game's own level start and frame.
//
// Scenario lines ('#' starts a comment; at most 255 characters a line):
//   level NAME                     the level whose module "NAME.dll" starts (required, first)
//   run FRAMES                     how many frames run (default 100)
//   print EVERY                    the watched objects' state lines every EVERY frames (0: none)
//   watch NAME...                  objects by script name whose state lines are printed
//   mute EVENT...                  level events not printed (the shell's questions each frame)
//   at FRAME COMMAND ...           a command run before frame FRAME (frames in order):
//     create MODEL NAME STAT STATTYPE X Y Z [id N] [flags N] [inactive]
//     activate NAME | deactivate NAME
//     hit NAME AMOUNT [dir X Y Z] [by NAME]       the object's hit operation
//     push NAME FROMX FROMY FROMZ AMOUNT          a feature pushed from a point
//     destroy NAME [DAMAGE] [by NAME]             a feature's or building's destruction
//     track NAME SX SY SZ EX EY EZ RADIUS         a feature's push track, at its start
//     slide NAME ALONG SIDE                       a feature pushed along its track
//     rotate NAME PITCH YAW ROLL MS               a feature turned over a time
//     move NAME WHERE                             a target sent out (not 0) or back (0)
//     save [FILE] | restore                       the game's save chain (also written to FILE,
//                                                 named from where owhlo started); restore
//                                                 starts the level again from the last save
//     print NAME                                  one state line now
//     unit, order, follow, face, step, damage, heal, seize, release, raise, lower, alertness,
//     noise, repeller, crowd, player                  units of the base kind (UnitCommands.h)
#pragma once

#include <cstdint>
#include <string>

namespace owhlo {

// 0 when the scenario ran as written; 1 when it was refused (the line reported) or the level did
// not start.
int RunScenario(const std::string& path, const std::string& dataFolder, const std::string& levelsFolder,
                uint32_t seed);

}  // namespace owhlo
