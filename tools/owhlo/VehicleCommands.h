// owhlo run's commands for vehicles, and the vehicle part of a state line.
//   vehicle NAME STAT X Y Z [yaw A] [side N] [id N] [physics 0|1] [inactive]
//                                      a vehicle of the statistics at the point (physics on unless
//                                      "physics 0"); its ".dyn" record is read from the data
//   seat NAME UNIT SEAT                a unit (made with "unit") put into a seat of the crew
//   sticks NAME TURN FORWARD [AIMYAW AIMPITCH]
//                                      the local player takes the driver and holds its sticks
//   letgo NAME                         the local player lets go of the driver
//   waypoints NAME W                   follows the waypoints from W (a name or an index)
//   route NAME X Y Z                   follows a route to the point
//   convoy NAME AHEAD GAP              keeps GAP behind AHEAD
//   place NAME X Y Z YAW [snap] [start]
//   throttle NAME T | engine NAME on|off | silence NAME on|off
//   throwoff NAME                      the riders are thrown off as in a crash
#pragma once

#include <string>
#include <vector>

class CHLO;

namespace owhlo {

// True when `verb` is a vehicle command, with the least and most words it takes after its name.
bool VehicleCommandForm(const std::string& verb, size_t* least, size_t* most);
// Runs a vehicle command at `frame`; false with `why` set when it cannot be followed.
bool RunVehicleCommand(int frame, const std::vector<std::string>& words, std::string* why);
// The vehicle part of a state line: speed, throttle and its limit, gear and pitch, steering, the
// crew by seat and what it drives by.
std::string VehicleStateText(const CHLO* hlo);

}  // namespace owhlo
