// The least world of a level: from its needs list and a small layout, the descriptions the data
// tools build into the level's data (owenv's world description and owloc's string source), with
// every needs entry the layout leaves out parked in a closed store area.
//
// The layout (data/levels/<Name>/layout.txt), one item a line, '#' starts a comment:
//   ground MODEL [at X Y Z]              the zone root, a landscape tile of the demo kit
//   building NAME MODEL at X Y Z [turn Y]   a demo-kit model on the ground
//   store at X Z                         where the entries with no line are parked
//   ENTRY ID at X Y Z [turn Y] [stat ROW] [side N] [active 0|1] [waypoint N] [model NAME]
//                                        an object: unit, item, vehicle, object, door, ladder,
//                                        clock (defaults by kind and a unit's role); "model" gives
//                                        a game object a demo-kit model of its own in place of
//                                        the crate (a fence section, the same section cut)
//   waypoint ID at X Y Z [turn Y] [next N] [wait MS]   (spawn ID and seat ID likewise: a spawn
//                                        point and a seat are waypoints, numbered with them)
//   region ID at X Y Z size W H D        a box centred there
//   light ID at X Y Z [range R]          a lamp: it lights the ground, the buildings and the
//                                        objects within its reach (each lists the sun and its
//                                        nearest lamps), and shows its glow while it is on
//   sky ambient R G B diffuse R G B fog R G B   the sky's colours at every hour (a night level's
//                                        dark sky); without it the sky is a flat grey
//   camera ID at X Y Z [turn Y]          a free camera looking down on the place (owcam's)
//   movie NAME at X Y Z                  a cut-scene's anchor (its camera looks at it)
//   text HASH WORDS...                   the text of a hash (others get "Objective 0x969DA598")
//   marker ID at X Y Z                   where a route marker the list's routes name stands:
//                                        the built marker nearest the place takes the number, or
//                                        one is added there when the number is past the built
//                                        ones (others stand in the store area)
//   navwall X0 Z0 X1 Z1                  a line the navigation's own links may not cross: objects
//                                        it does not see close the way there (a fence the level
//                                        cuts, its route links opening it)
//   shown KIND ID...                     entries the player sees in the level's play (a cut-scene's
//                                        actors, a chase's vehicles, a searcher): parked, they fail
//                                        owlevel check
//   crew VEHICLE UNIT SEAT               the unit sits in the vehicle's seat at the level's start
//                                        (0 the driver's); a vehicle line's "physics 1" gives the
//                                        vehicle its rigid body (it drives under its physics, and
//                                        stands until driven unless the line names a waypoint);
//                                        a plane or a helicopter takes no crew
// A line whose entry the needs list lacks, an unknown word or a malformed number is reported
// with its line number.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/owlevel/LevelNeeds.h"

namespace leastworld {

struct Placed {
    levelneeds::NeedKind kind = levelneeds::NeedKind::OBJECT;
    int64_t id = 0;
    float at[3] = {0, 0, 0};
    float turn = 0.0f;
    std::string stat;  // "" for the kind's default
    int statType = -1;  // the table the stat row is read from; -1 for the kind's default
    std::string model;  // "" for the kind's default (a game object's only)
    int side = -1;     // -1 for the role's default
    int active = -1;   // -1 for the kind's default
    int waypoint = -1;
    bool waypointGiven = false;  // the layout named the waypoint (a vehicle writes one only then)
    bool physics = false;        // a vehicle with its rigid body
    bool obstacle = false;       // an object whose instance the riders' obstacle test meets (not solid)
    int path = -1;               // a unit's route kind (3: a patrol that keeps its look-ahead queue)
    int next = -1;
    int wait = 0;
    float size[3] = {100, 200, 100};
    float range = 800.0f;
    std::string name;  // a movie's
    // A movie's placements: units it puts at waypoints (facing their direction) as it starts.
    std::vector<std::pair<int64_t, int64_t>> places;
    int line = 0;
};

// A unit seated in a vehicle at the level's start.
struct CrewSeat {
    int64_t vehicle = 0;
    int64_t unit = 0;
    int seat = 0;
};

struct Building {
    std::string name, model;
    float at[3] = {0, 0, 0};
    float turn = 0.0f;
    float tilt = 0.0f;   // degrees about the east-west axis, as the world's turns are written (0..360)
    bool climb = false;  // a climb box (instance flag 0x40000000)
};

struct Layout {
    std::string ground = "Field";
    float groundAt[3] = {0, -100, 0};
    std::vector<Building> buildings;
    float store[2] = {5000, 5000};
    float storeFloor = 0.0f;  // the height parked entries stand at (a world whose floor is raised)
    std::vector<Placed> placed;
    std::map<int64_t, std::string> texts;
    std::map<int64_t, std::array<float, 3>> markers;  // route markers' places
    std::vector<std::array<float, 4>> navWalls;        // "navwall" lines: x0 z0 x1 z1
    std::vector<CrewSeat> crew;
    std::vector<std::pair<levelneeds::NeedKind, int64_t>> shown;  // "shown" lines' entries
    // The sky's colours: the sun's ambient and diffuse light and the fog's, the same at every hour.
    bool skyGiven = false;
    float skyAmbient[3] = {0.5f, 0.5f, 0.5f};
    float skyDiffuse[3] = {0.5f, 0.5f, 0.5f};
    float skyFog[3] = {0.5f, 0.5f, 0.5f};
    std::vector<std::string> errors;
};

Layout ReadLayout(const std::string& text, const std::string& fileName, const levelneeds::Needs& needs);

struct World {
    std::string env;      // owenv build's description (its cameras apart: `cameras`)
    std::string cameras;  // owcam build's description of the camera section: every camera up to
                          // the highest the list names, each a free camera over its place
    std::string strings;  // owloc build's source
    // owmovie build's description of each cut-scene by name: a 3-second scene from a camera over
    // its anchor that ends with the movie's finish, on a manual trigger (and on the level's start
    // for a start movie).
    std::map<std::string, std::string> movies;
    // owanim build's list after the demo figure: each animation file as a copy of the figure's
    // motion nearest in kind ("alias FILE MOTION").
    std::string anims;
    // owsound build's description of the level's own sounds: its cache "<Name>.sch" (the base
    // cache's lines, then a tone for each speech line of its length, a short tune for each music
    // event, a click for each other sound) and its banks, every bank the list names that starts
    // with the level's name, then every other bank it names (one shared by levels: a tool's, a
    // weapon's), with the events of the base's bank of that name kept.
    std::string sound;
    // owevo build's description of the model of the objects the list names parts of ("part 61
    // PROP"): a crate-sized box with every part name the list uses as a child node, so that the
    // part rows find their nodes; "" when the list names no part. Its name is partsModel.
    std::string partsModel;
    std::string partsModelText;
    // owenv nav make's overlay: a "link A B" line with both markers' places for each route the
    // list names, so that the built route markers hold the links the level cuts and joins; a
    // "marker N" line for each marker the layout places (the built marker there takes the
    // number) and a "wall" line for each of its navwalls.
    std::string routes;
    // owenv fas build's source of the level's pool sizes: the demo level's, raised to hold the
    // level's objects (every object an instance, a unit also an animated one) with room to spare.
    std::string pools;
    // The needs entries the layout left out, as list lines; " shown" follows one the layout
    // names as shown to the player. `parkedList` is the same as a file for owlevel check.
    std::vector<std::string> parked;
    std::string parkedList;
    // The map sheet the level loads (its list's "file MAPS_<n>.img"), or "" when it names none:
    // owimg build's list (one sprite, the whole page) and its page, a top-down plan of the
    // layout drawn mapPageSize pixels square (RGBA, top row first; north up, east right).
    std::string mapSheet;     // "MAPS_1.img"
    std::string mapPage;      // the page's name, its file is mapPage + ".png"
    std::string mapList;
    std::vector<uint8_t> mapPixels;
};

constexpr int kMapPageSize = 256;

// The plan of the layout: the ground, the buildings, the regions as outlines, the doors, ladders
// and objects as dots, and the player's start as a yellow disc; the layout's extent (store area
// left out) fills the page with a margin.
std::vector<uint8_t> DrawMapPlan(const Layout& layout, const levelneeds::Needs& needs);

// NAME titles the world; the needs give what must exist, the layout where. soundBase: the lines of
// the cache the level's sound cache starts from (the demo level's: the game searches only the
// level's cache for samples while it runs), or empty. soundBaseBanks: the event lines of the
// base description's banks by lower-case file name. setFiles: the files of the animation sets the
// level's module binds that the demo's data lacks; each becomes an animation file of the list too.
World MakeWorld(const std::string& name, const levelneeds::Needs& needs, const Layout& layout,
                const std::vector<std::string>& soundBase = {},
                const std::map<std::string, std::vector<std::string>>& soundBaseBanks = {},
                const std::vector<std::string>& setFiles = {});

}  // namespace leastworld
