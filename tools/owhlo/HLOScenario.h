// owhlo run: a scenario of timed commands on a level's game objects, run headless through the
// game's own level start and frame.
//
// Scenario lines ('#' starts a comment; at most 255 characters a line, 63 a word):
//   level NAME                     the level whose module "NAME.dll" starts (required, first)
//   seed N                         the run's seed (a --seed on the command line wins)
//   answer CODE [wN=V ...] [target NAME]   the level's answer to event CODE: word N of the
//                                  event's block (from 0) becomes V; "target NAME" writes the
//                                  object's identifier into the first answer word
//   expect FROM..TO TEXT           a line of the run's log holding TEXT, at a frame FROM to TO;
//                                  expected lines are met in order (each after the one before)
//   run FRAMES                     how many frames run (default 100)
//   print EVERY                    the watched objects' state lines every EVERY frames (0: none)
//   watch NAME...                  objects by script name whose state lines are printed
//   mute EVENT...                  level events not printed (the shell's questions each frame)
//   brains inert|game              inert: the units' behaviours never want them (scenarios of
//                                  movement alone); game (the default): the game's behaviours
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
//     load [FILE]                                 the level started again from FILE (as the
//                                                 load menu does), or from the last save
//     ai on|off                                   the detection monitor's two AI switches
//     unit, order, follow, face, step, damage, heal, seize, release, raise, lower, alertness,
//     noise, repeller, crowd, player                  units of the base kind (UnitCommands.h)
#pragma once

#include <cstdint>
#include <string>

namespace owhlo {

struct RunOptions {
    // Where the run's log is written ("" for nowhere).
    std::string logPath;
    // Frames to run in place of the scenario's "run" (-1: the scenario's).
    int frames = -1;
    // The seed came from the command line.
    bool seedGiven = false;
    // A soldier whose developer display is printed after the run (-1: none).
    int32_t debugTextId = -1;
};

// The run's log: "<frame> event CODE words -> answers" for each level event and "<frame> ai UNIT
// KIND FIELDS" for each AI change of a unit and each movement notice (router searches, stuck,
// unstick, detours), and "<frame> soldier NAME ..." for a watched soldier's salutes and talks; units
// by script name, else "#id"; positions in whole units.
//
// 0 when the scenario ran as written and met its expected lines; 1 when it was refused (the line
// reported), the level did not start or an expected line was not seen.
// Adds a "<frame> soldier FIELDS" line to the run's log.
void LogSoldierLine(const std::string& fields);

int RunScenario(const std::string& path, const std::string& dataFolder, const std::string& levelsFolder,
                uint32_t seed, const RunOptions& options = RunOptions{});

}  // namespace owhlo
