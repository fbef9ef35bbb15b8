// owhlo run's commands for units of the base kind (the tool registers the test kind as the
// soldier type's): placing one from a scenario, its orders, damage, alertness and noises, and the
// unit part of its state line.
//   unit NAME STAT X Y Z [side N] [waypoint W] [alertness N] [id N] [ai TYPE]
//                                      a unit of the base kind; W (a waypoint's name or index)
//                                      starts it on its patrol; TYPE a row of the AI types in
//                                      place of the stat's ("Chase_Guard" for "Chase Guard")
//   order NAME X Y Z | order NAME waypoint W   to a point through the router, or onto a patrol
//   follow NAME OTHER | face NAME X Y Z        follow a unit; turn on the spot to a point
//   step NAME X Y Z YAW DISTANCE               a placed step towards a point, done frame by frame
//   damage NAME AMOUNT [by NAME] | heal NAME AMOUNT
//   seize NAME VICTIM | release NAME
//   raise NAME | lower NAME | alertness NAME LEVEL [force]
//   noise NAME RADIUS MS [forced]              a noise the unit makes (kind 1)
//   noise NAME X Y Z radius R flags F value V  a noise of the unit's at a point (kind 1, 3 s),
//                                              posted to the noise ring as it is
//   sees NAME OTHER                            the unit sees the other: a seen-target record
//                                              and its primary target (the perception step's)
//   hears NAME                                 the unit listens once (the perception step's)
//   repeller NAME SIZE                         a repeller where the unit stands
//   crowd NAME COUNT SPACING                   COUNT units of its kind in a ring round it
//                                              (named NAME.1 ...), heading for its destination
//   player NAME                                the local player's controlled unit and side
#pragma once

#include <string>
#include <vector>

class CHLO;

namespace owhlo {

// Registers the unit kind for the run (before the level starts).
void UseUnitKind();
// True when `verb` is a unit command, with the least and most words it takes after its name.
bool UnitCommandForm(const std::string& verb, size_t* least, size_t* most);
// Runs a unit command at `frame`; false with `why` set when it cannot be followed.
bool RunUnitCommand(int frame, const std::vector<std::string>& words, std::string* why);

}  // namespace owhlo
