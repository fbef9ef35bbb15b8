/*
 * Builds, prints, checks and draws a level's navigation data: the quadtree of walkable ground
 * (".qtd") and the graph of route markers (".rmd"). The rmd and qtd commands work on single files,
 * while nav and route first load a whole level through LoadNavWorld, which leaves its results in
 * g_pQuadTree, g_pMarkerManager and g_pRouter. "nav make" lays the overlay on in two stages: areas
 * and segments on the live markers, then numbers and links on the copies to be written. Loading a
 * level changes the current directory, so paths from the command line are read or made absolute
 * before it. FreeRoutingData comes last, when nothing from those globals is needed any more.
 */
#include "tools/owenv/NavCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Core/ByteStream.h"
#include "Core/Files.h"
#include "Core/MemTrack.h"
#include "ai/nav/QuadTree.h"
#include "ai/nav/RouteMarker.h"
#include "ai/nav/Router.h"
#include "ai/nav/RoutingData.h"
#include "tools/owenv/LevelWorld.h"
#include "tools/owenv/MarkerFloors.h"
#include "tools/owenv/NavText.h"
#include "tools/owenv/OctCommands.h"
#include "tools/owimg/PngFile.h"
#include "render/SurfaceManager.h"
#include "world/Environment.h"

namespace navcommands {

const char kUsage[] =
    "usage: owenv rmd build SRC -o OUT.rmd [--version 0|1] | owenv rmd dump FILE\n"
    "       owenv qtd build SRC -o OUT.qtd | owenv qtd dump FILE\n"
    "       owenv nav make DIR NAME [--overlay FILE] [--floors]   (the level's .qtd and .rmd, built as the\n"
    "                                  game builds; --floors: the markers on their columns' floors, not roofs)\n"
    "       owenv nav check DIR NAME   (every route marker of the level within a step of its floor, none on a roof)\n"
    "       owenv nav map DIR NAME -o OUT.png [--route x0 z0 x1 z1] [--area x0 z0 x1 z1]\n"
    "       owenv route DIR NAME x0 y0 z0 x1 y1 z1 [--mode 0|1]\n";

// False only when the file cannot be opened; an empty file gives an empty text and true.
bool ReadText(const char* path, std::string& text) {
    std::ifstream in(path);
    if (!in) return false;
    std::stringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

// Answers 2, so that a script can tell a wrong command line from a command that failed, which
// answers 1.
int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// Empty link slots are left out, so a link's position in the output is not its slot number.
// Neighbours are printed but not looked up, which lets a table that failed validation be shown
// too.
void PrintMarkers(const CMarkerManager& markers) {
    std::printf("markers %u\n", markers.GetCount());
    for (uint32_t i = 0; i < markers.GetCount(); ++i) {
        const CRouteMarker& m = *markers.GetMarker(i);
        std::printf("marker %u at %g %g %g flags 0x%04x island %u cost %g links", i, m.position.x, m.position.y,
                    m.position.z, m.flags, m.island, m.costFactor);
        for (const CRouteLink& link : m.links) {
            if (link.neighbour == kNoMarker) continue;
            std::printf(" %u(kind 0x%x weight %g value %g)", link.neighbour, link.kind, link.weight, link.value);
        }
        std::printf("\n");
    }
}

int Rmd(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[2], "dump") == 0) {
        std::vector<uint8_t> bytes;
        if (!octcommands::ReadBytes(argv[3], bytes)) {
            std::fprintf(stderr, "owenv: cannot read %s\n", argv[3]);
            return 1;
        }
        std::string reason;
        std::unique_ptr<CMarkerManager> markers = ParseRouteMarkers(bytes.data(), bytes.size(), &reason);
        if (!markers) {
            std::printf("refused: %s\n", reason.c_str());
            return 1;
        }
        // The verdict is taken first but reported after the markers, so a broken table is still
        // printed in full before the command answers 1.
        const int valid = markers->Validate();
        PrintMarkers(*markers);
        std::printf("validate %s\n", valid ? "ok" : "failed: a self link or a neighbour outside the table");
        return valid ? 0 : 1;
    }
    if (argc >= 6 && std::strcmp(argv[2], "build") == 0 && std::strcmp(argv[4], "-o") == 0) {
        std::string text, error;
        navtext::MarkerFile file;
        if (!ReadText(argv[3], text) || !navtext::ParseRmd(text, file, error)) {
            // An empty error is taken to mean that the file could not be opened, since the parser
            // was then never reached.
            std::fprintf(stderr, "owenv: %s: %s\n", argv[3], error.empty() ? "cannot read" : error.c_str());
            return 1;
        }
        // The option overrides what the source text says and also turns the header on; without it,
        // the header and version stay as parsed. "owenv rmd build a.txt -o b.rmd --version 1"
        // makes argc 8, with the number at argv[7].
        if (argc == 8 && std::strcmp(argv[6], "--version") == 0) {
            file.header = true;
            file.version = static_cast<uint32_t>(std::atoi(argv[7]));
        } else if (argc != 6) {
            return Usage();
        }
        const std::vector<uint8_t> bytes = navtext::WriteRmd(file);
        if (!octcommands::WriteBytes(argv[5], bytes)) return 1;
        std::printf("%s: %zu markers, %zu bytes\n", argv[5], file.markers.size(), bytes.size());
        return 0;
    }
    return Usage();
}

// Nodes are printed in their stored order, so the number after "children" can be looked up among
// the "node" lines.
void PrintTree(const CQuadTree& tree) {
    std::printf("nodes %zu markers %u blocked %u bounds %g %g %g %g\n", tree.Nodes().size(), tree.markerCount,
                tree.blockedLeaves, tree.minX, tree.minZ, tree.maxX, tree.maxZ);
    const std::vector<QuadNode>& nodes = tree.Nodes();
    for (size_t i = 0; i < nodes.size(); ++i) {
        const QuadNode& n = nodes[i];
        std::printf("node %zu flags 0x%x marker %u ", i, n.flags, n.marker);
        if (n.IsLeaf()) std::printf("leaf");
        else std::printf("children %u", n.firstChild);
        std::printf(" centre %g %g half %g\n", n.centreX, n.centreZ, n.half);
    }
}

// The same two verbs as Rmd, but a tree has no version option, so build wants exactly six
// arguments, and dump relies on the parser alone to refuse a bad file.
int Qtd(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[2], "dump") == 0) {
        std::vector<uint8_t> bytes;
        if (!octcommands::ReadBytes(argv[3], bytes)) {
            std::fprintf(stderr, "owenv: cannot read %s\n", argv[3]);
            return 1;
        }
        std::string reason;
        std::unique_ptr<CQuadTree> tree = ParseQuadTree(bytes.data(), bytes.size(), &reason);
        if (!tree) {
            std::printf("refused: %s\n", reason.c_str());
            return 1;
        }
        PrintTree(*tree);
        return 0;
    }
    if (argc == 6 && std::strcmp(argv[2], "build") == 0 && std::strcmp(argv[4], "-o") == 0) {
        std::string text, error;
        navtext::TreeFile file;
        if (!ReadText(argv[3], text) || !navtext::ParseQtd(text, file, error)) {
            std::fprintf(stderr, "owenv: %s: %s\n", argv[3], error.empty() ? "cannot read" : error.c_str());
            return 1;
        }
        const std::vector<uint8_t> bytes = navtext::WriteQtd(file);
        if (!octcommands::WriteBytes(argv[5], bytes)) return 1;
        std::printf("%s: %zu nodes, %zu bytes\n", argv[5], file.nodes.size(), bytes.size());
        return 0;
    }
    return Usage();
}

// The authored extras laid over a built graph:
//   door X0 Z0 X1 Z1            links whose line crosses this segment get kind bit 0x40
//   region FLAGS X0 Z0 X1 Z1    markers inside the rectangle get the flags (0x80 kneel, 0x100 crawl)
//   passage KIND X0 Z0 X1 Z1    links with both ends inside the rectangle get kind bits 0-2
//   wall X0 Z0 X1 Z1            links whose line crosses this segment are removed (objects the
//                               build does not see close the way, e.g. fence sections a level cuts)
//   marker N X Y Z              the built marker nearest the place takes number N (the numbers a
//                               level's script links and cuts markers by)
//   link A B XA YA ZA XB YB ZB  markers A and B linked both ways (a route a level cuts or joins);
//                               a marker past the built ones is added there (those between them
//                               too, isolated, at A's place)
struct Overlay {
    // The value is read for areas only and stays 0 for doors and walls. The corners may come in
    // either order.
    struct Item {
        std::string kind;
        uint32_t value = 0;
        float x0 = 0, z0 = 0, x1 = 0, z1 = 0;
    };
    // The first row of places is A's, the second B's. They are used only when a marker has to be
    // added; a marker that exists keeps its own place.
    struct Link {
        uint32_t a = 0, b = 0;
        float at[2][3] = {};
    };
    // The three lists are used at different stages: items by ApplyOverlay on the live markers,
    // then places for the numbering, then links by ApplyOverlayLinks on the file copy.
    std::vector<Item> items;
    std::vector<Link> links;
    std::vector<navtext::NumberedPlace> places;
};

// One command a line, with blank lines skipped. The first malformed line ends the reading with
// false and leaves the overlay half filled, so the caller must drop it.
bool ReadOverlay(const char* path, Overlay& overlay) {
    std::string text;
    if (!ReadText(path, text)) return false;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Everything from a semicolon on is a remark: "door 0 0 5 5 ; gate" leaves the four
        // numbers.
        if (const size_t c = line.find(';'); c != std::string::npos) line.erase(c);
        std::istringstream words(line);
        Overlay::Item item;
        if (!(words >> item.kind)) continue;
        if (item.kind == "link") {
            Overlay::Link link;
            // kNoMarker marks an empty slot, so it can never be a marker's number. A marker linked
            // to itself is refused here, as Validate would fail the table for it.
            if (!(words >> link.a >> link.b) || link.a == link.b || link.a >= kNoMarker - 1 || link.b >= kNoMarker - 1) {
                return false;
            }
            for (auto& point : link.at) {
                if (!(words >> point[0] >> point[1] >> point[2])) return false;
            }
            overlay.links.push_back(link);
            continue;
        }
        if (item.kind == "marker") {
            navtext::NumberedPlace place;
            if (!(words >> place.number >> place.x >> place.y >> place.z) || place.number >= kNoMarker - 1) return false;
            overlay.places.push_back(place);
            continue;
        }
        // Read as a word and converted with base 0, since a plain stream read takes decimal only:
        // "0x80" and "128" both give 128. A leading zero means octal, so "010" gives 8.
        if (item.kind != "door" && item.kind != "wall") {
            std::string v;
            words >> v;
            item.value = static_cast<uint32_t>(std::strtoul(v.c_str(), nullptr, 0));
        }
        if (!(words >> item.x0 >> item.z0 >> item.x1 >> item.z1)) return false;
        overlay.items.push_back(item);
    }
    return true;
}

// The corners are sorted first and the edges count as inside: x0 = 10 with x1 = -5 covers -5 to
// 10.
bool Inside(const Overlay::Item& r, float x, float z) {
    return x >= std::fmin(r.x0, r.x1) && x <= std::fmax(r.x0, r.x1) && z >= std::fmin(r.z0, r.z1) &&
           z <= std::fmax(r.z0, r.z1);
}

// Two segments cross when the ends of each lie on opposite sides of the other's line. For
// (0,0)-(10,0) against (5,-5)-(5,5) the four values are 50, -50, -50 and 50, so both pairs differ.
// Zero counts with the negative side, so segments along one line, with four zeros, do not cross.
bool Crosses(float ax, float az, float bx, float bz, float cx, float cz, float dx, float dz) {
    auto side = [](float px, float pz, float qx, float qz, float rx, float rz) {
        return (qx - px) * (rz - pz) - (qz - pz) * (rx - px);
    };
    const float d1 = side(cx, cz, dx, dz, ax, az), d2 = side(cx, cz, dx, dz, bx, bz);
    const float d3 = side(ax, az, bx, bz, cx, cz), d4 = side(ax, az, bx, bz, dx, dz);
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

// Links are stored per direction, so a door or wall across a two-way link is counted twice, once
// from each end. Region flags are only added, never cleared.
void ApplyOverlay(const Overlay& overlay, CMarkerManager& markers, int& doorLinks, int& wallLinks) {
    for (uint32_t i = 0; i < markers.GetCount(); ++i) {
        CRouteMarker& m = *markers.GetMarker(i);
        for (const Overlay::Item& item : overlay.items) {
            if (item.kind == "region" && Inside(item, m.position.x, m.position.z))
                m.flags = static_cast<uint16_t>(m.flags | item.value);
        }
        for (CRouteLink& link : m.links) {
            // Empty slots and neighbours outside the table have no position to look up.
            if (link.neighbour == kNoMarker || link.neighbour >= markers.GetCount()) continue;
            const FVEC3& q = markers.GetMarkerPosition(link.neighbour);
            // Walls are tried before the other items, so a link that is removed is not counted as
            // a door as well, whatever the order of the lines in the overlay.
            const bool walled = std::any_of(overlay.items.begin(), overlay.items.end(), [&](const Overlay::Item& item) {
                return item.kind == "wall" && Crosses(m.position.x, m.position.z, q.x, q.z, item.x0, item.z0, item.x1, item.z1);
            });
            if (walled) {
                // Emptied in place, so the marker's other links keep their slot numbers.
                link = CRouteLink{};
                ++wallLinks;
                continue;
            }
            for (const Overlay::Item& item : overlay.items) {
                if (item.kind == "door" &&
                    Crosses(m.position.x, m.position.z, q.x, q.z, item.x0, item.z0, item.x1, item.z1)) {
                    link.kind = static_cast<uint16_t>(link.kind | 0x40);
                    ++doorLinks;
                } else if (item.kind == "passage" && Inside(item, m.position.x, m.position.z) &&
                           Inside(item, q.x, q.z)) {
                    // Only the low three bits are replaced, which keeps a door bit set earlier:
                    // kind 0x45 with passage 2 becomes 0x42. Where passages overlap, the later
                    // line wins.
                    link.kind = static_cast<uint16_t>((link.kind & ~0x7u) | (item.value & 0x7u));
                }
            }
        }
    }
}

navtext::TreeFile TreeFileOf(const CQuadTree& tree) {
    navtext::TreeFile file;
    file.markers = tree.markerCount;
    file.blocked = tree.blockedLeaves;
    for (const QuadNode& n : tree.Nodes()) {
        navtext::Node out;
        out.flags = n.flags;
        out.marker = n.marker;
        // In memory a child is an index, in the file an offset of 20 for each node before it:
        // first child 5 is written as 100. Leaves get 0.
        out.offset = n.IsLeaf() ? 0 : n.firstChild * 20u;
        out.x = n.centreX, out.z = n.centreZ, out.half = n.half;
        file.nodes.push_back(out);
    }
    return file;
}

// The overlay's links over the written markers: a marker a link names past the built ones is
// added at its place (no quadtree leaf owns it), then the two are linked both ways where a slot
// is free. The links that could not be made are counted into `refused`.
void ApplyOverlayLinks(const Overlay& overlay, navtext::MarkerFile& file, int& refused) {
    // A link that is already there counts as made and takes no second slot; false means that every
    // slot is taken by another neighbour.
    auto addLink = [](navtext::Marker& from, uint32_t to) {
        for (const navtext::Link& l : from.links) {
            if (l.neighbour == to) return true;
        }
        for (navtext::Link& l : from.links) {
            if (l.neighbour == kNoMarker) {
                l = navtext::Link{};
                l.neighbour = to;
                return true;
            }
        }
        return false;
    };
    for (const Overlay::Link& link : overlay.links) {
        const uint32_t ids[2] = {link.a, link.b};
        for (int end = 0; end < 2; ++end) {
            // Markers are added until the number exists. With 10 built markers (0 to 9), a link
            // from 3 to 12 adds 10 and 11 at A's place without links, then 12 at B's place.
            while (file.markers.size() <= ids[end]) {
                navtext::Marker added;
                const bool own = file.markers.size() == ids[end];
                added.x = link.at[own ? end : 0][0], added.y = link.at[own ? end : 0][1], added.z = link.at[own ? end : 0][2];
                // addLink fills slots but does not make them, so an added marker without these
                // could take no link.
                added.links.resize(kMarkerLinks);
                file.markers.push_back(added);
            }
        }
        // B's side is tried only once A's has succeeded, and a link that fails counts once.
        const bool made = addLink(file.markers[link.a], link.b) && addLink(file.markers[link.b], link.a);
        if (!made) ++refused;
    }
}

// Copies the live markers into the form that is written, always with a version 1 header. The
// isolated flag is left out of the written flags, and empty slots are copied too, so slot numbers
// stay the same.
navtext::MarkerFile MarkerFileOf(const CMarkerManager& markers) {
    navtext::MarkerFile file;
    file.header = true;
    file.version = 1;
    for (uint32_t i = 0; i < markers.GetCount(); ++i) {
        const CRouteMarker& m = *markers.GetMarker(i);
        navtext::Marker out;
        out.x = m.position.x, out.y = m.position.y, out.z = m.position.z;
        out.flags = m.flags & ~static_cast<uint32_t>(RMF_ISOLATED);
        out.island = m.island;
        out.cost = m.costFactor;
        for (const CRouteLink& link : m.links) {
            navtext::Link l;
            l.neighbour = link.neighbour, l.kind = link.kind, l.weight = link.weight, l.value = link.value;
            out.links.push_back(l);
        }
        file.markers.push_back(out);
    }
    return file;
}

// The surfaces every level reads ("Default.spl"): their groups tell the build walls from floors.
std::unique_ptr<CSurfaceManager> LoadSurfaceGroups() {
    // With a manager already installed there is nothing to load and nothing for the caller to own,
    // hence null.
    if (GetSurfaceManager() != nullptr) return nullptr;
    MEM_OWNER("owenv", "LoadSurfaceGroups");
    auto surfaces = std::make_unique<CSurfaceManager>();
    char* text = nullptr;
    uint32_t length = 0;
    // Without the file an empty manager is still installed below.
    if (loadFile("Default.spl", &text, &length, nullptr)) {
        // The loaded text comes with a length, while Read walks a C string, so it gets a
        // terminated copy, which must live until Read is done.
        const std::string terminated(text, length);
        delete[] text;
        const char* cursor = terminated.c_str();
        surfaces->Read(&cursor);
        surfaces->ArrayFromList(1);
    }
    // The global is a plain pointer, so the caller has to keep the returned manager alive as long
    // as it is in use.
    SetSurfaceManager(surfaces.get());
    return surfaces;
}

// The level's world loaded as the level start loads it, its navigation loaded or built.
std::unique_ptr<CLevelWorld> LoadNavWorld(const char* folder, const char* name, bool build) {
    std::unique_ptr<CLevelWorld> world = octcommands::LoadWorld(folder, name, true);
    if (world == nullptr) return nullptr;
    // Static, so that the manager behind the global outlives each world. It is filled after the
    // world is loaded, when the data folder is current, and before the build, which needs the
    // surface groups.
    static std::unique_ptr<CSurfaceManager> s_surfaces;
    if (!s_surfaces) s_surfaces = LoadSurfaceGroups();
    // Either way the results land in the routing globals, and the caller must end with
    // FreeRoutingData.
    if (build) constructRoutingData(world->GetEnvironment());
    else StartLevelRouting(world->GetEnvironment(), 0);
    return world;
}

// Builds the level's navigation afresh, applies the overlay and the floor option, and writes both
// files. The option is cut off the end first, so the argument counts below are those without it.
int Make(int argc, char** argv) {
    // "--floors" last: the markers go onto the floors of their columns.
    const bool floors = argc >= 6 && std::strcmp(argv[argc - 1], "--floors") == 0;
    if (floors) --argc;
    if (argc != 5 && !(argc == 7 && std::strcmp(argv[5], "--overlay") == 0)) return Usage();
    Overlay overlay;
    // Read before the world is loaded: the path is relative to the directory the command was
    // started in, and a bad overlay is found before the long work.
    if (argc == 7 && !ReadOverlay(argv[6], overlay)) {
        std::fprintf(stderr, "owenv: cannot read the overlay %s\n", argv[6]);
        return 1;
    }
    // Made absolute now because loading enters the folder; a relative "data/town" would afterwards
    // be looked for inside itself.
    const std::filesystem::path dir = std::filesystem::absolute(argv[3]);
    std::unique_ptr<CLevelWorld> world = LoadNavWorld(argv[3], argv[4], true);
    if (world == nullptr) return 1;
    int doorLinks = 0, wallLinks = 0;
    // Comes before the markers are put on floors, which may shift one sideways off a box, so
    // overlay areas and segments are tested against the places the build gave.
    ApplyOverlay(overlay, *g_pMarkerManager, doorLinks, wallLinks);
    // The build drops each marker onto the first surface under the sky, a roof over a room:
    // with --floors the level's file puts them on the floors soldiers walk.
    const uint32_t lowered = floors ? markerfloors::PutMarkersOnFloors(world->GetEnvironment(), *g_pMarkerManager) : 0;
    const CQuadTree& tree = *g_pQuadTree;
    // Beside the level's ".env", under the name the command was given.
    const std::string stem = (dir / argv[4]).string();
    // From here on the work is on copies: renumbering and added markers reach the files but not
    // the live graph.
    navtext::MarkerFile markerFile = MarkerFileOf(*g_pMarkerManager);
    navtext::TreeFile treeFile = TreeFileOf(tree);
    int unplaced = 0;
    // Numbers are settled before the overlay's links are laid, because a link names its markers by
    // their final numbers. The tree goes along, as its leaves refer to markers by number too.
    navtext::NumberMarkersAtPlaces(overlay.places, markerFile, treeFile, unplaced);
    if (unplaced > 0) {
        std::fprintf(stderr, "owenv: %d overlay markers are past the built ones or numbered twice (left to the links)\n",
                     unplaced);
    }
    int refusedLinks = 0;
    ApplyOverlayLinks(overlay, markerFile, refusedLinks);
    if (refusedLinks > 0) std::fprintf(stderr, "owenv: %d overlay links found no free slot\n", refusedLinks);
    // If the tree cannot be written, the markers are not attempted.
    const bool ok = octcommands::WriteBytes(stem + ".qtd", navtext::WriteQtd(treeFile)) &&
                    octcommands::WriteBytes(stem + ".rmd", navtext::WriteRmd(markerFile));
    size_t leaves = 0;
    for (const QuadNode& n : tree.Nodes()) leaves += n.IsLeaf() ? 1 : 0;
    std::printf("%s: leaves %zu blocked %u markers %zu door links %d wall links %d put on floors %u\n", argv[4],
                leaves, tree.blockedLeaves, markerFile.markers.size(), doorLinks, wallLinks, lowered);
    // The tree reference above points into the routing data, so the counts are printed first.
    FreeRoutingData();
    return ok ? 0 : 1;
}

// The level's markers as the level start reads them, each within a step of the floor of its
// column: a marker on a roof (or over no floor) is listed and the answer is 1.
int Check(int argc, char** argv) {
    if (argc != 5) return Usage();
    // Not built afresh: the check is about the navigation the level start would use.
    std::unique_ptr<CLevelWorld> world = LoadNavWorld(argv[3], argv[4], false);
    if (world == nullptr) return 1;
    uint32_t outOfTheWorld = 0;
    const std::vector<markerfloors::OffFloor> off =
        markerfloors::MarkersOffFloors(world->GetEnvironment(), *g_pMarkerManager, &outOfTheWorld);
    for (const markerfloors::OffFloor& m : off) {
        const FVEC3& p = g_pMarkerManager->GetMarkerPosition(m.marker);
        std::printf("marker %u at %g %g %g: %s\n", m.marker, p.x, p.y, p.z, m.why.c_str());
    }
    std::printf("%s: %u markers, %zu off their floors, %u in routes over no floor\n", argv[4],
                g_pMarkerManager->GetCount(), off.size(), outOfTheWorld);
    FreeRoutingData();
    // Markers in routes over no floor are reported in the summary but do not make the check fail.
    return off.empty() ? 0 : 1;
}

// Draws a 512 by 512 picture in layers, each over the one before: leaves, links, markers, then the
// route if one is asked for.
int Map(int argc, char** argv) {
    if (argc < 7 || std::strcmp(argv[5], "-o") != 0) return Usage();
    float route[4] = {};
    float area[4] = {};
    bool withRoute = false, withArea = false;
    // Each option takes five arguments, its name and four numbers, and the count is checked before
    // the numbers are read. An option given twice keeps the last values.
    for (int i = 7; i < argc; i += 5) {
        const bool isRoute = std::strcmp(argv[i], "--route") == 0;
        if ((!isRoute && std::strcmp(argv[i], "--area") != 0) || i + 4 >= argc ||
            !octcommands::Numbers(argv + i + 1, 4, isRoute ? route : area))
            return Usage();
        (isRoute ? withRoute : withArea) = true;
    }
    // Made absolute before the load changes the current directory.
    const std::filesystem::path out = std::filesystem::absolute(argv[6]);
    std::unique_ptr<CLevelWorld> world = LoadNavWorld(argv[3], argv[4], false);
    if (world == nullptr) return 1;
    const CQuadTree& tree = *g_pQuadTree;
    const CMarkerManager& markers = *g_pMarkerManager;
    constexpr uint32_t kSize = 512;
    std::vector<uint8_t> rgba(kSize * kSize * 4, 0);
    const float left = withArea ? std::fmin(area[0], area[2]) : tree.minX;
    const float bottom = withArea ? std::fmin(area[1], area[3]) : tree.minZ;
    // The longer side serves for both axes, so the picture is not stretched: an area of 100 by 300
    // shows 300 by 300.
    const float span = withArea ? std::fmax(std::fabs(area[2] - area[0]), std::fabs(area[3] - area[1])) : tree.maxX - tree.minX;
    // With left 0 and span 1024, x = 256 lands on column 128. The limits keep far-off places
    // within what an int can hold, as converting a larger float is undefined.
    auto px = [&](float x) { return static_cast<int>(std::fmax(-1e6f, std::fmin(1e6f, (x - left) / span * kSize))); };
    // Rows run downwards while z is drawn upwards, so the picture is flipped: the lowest z lands
    // on row 511.
    auto pz = [&](float z) {
        return static_cast<int>(std::fmax(-1e6f, std::fmin(1e6f, kSize - 1 - (z - bottom) / span * kSize)));
    };
    // Points outside the picture are dropped here, so the drawing below needs no clipping of its
    // own. Pixels that are never painted stay transparent.
    auto put = [&](int x, int y, uint32_t colour) {
        if (x < 0 || y < 0 || x >= static_cast<int>(kSize) || y >= static_cast<int>(kSize)) return;
        uint8_t* p = &rgba[(static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 4];
        p[0] = colour >> 16 & 0xFF, p[1] = colour >> 8 & 0xFF, p[2] = colour & 0xFF, p[3] = 0xFF;
    };
    // Takes about two samples a pixel so that no gaps show: 10 pixels give 21 steps. The added one
    // keeps the division valid for a line of no length, and the cap bounds the work for lines
    // reaching far outside the area.
    auto line = [&](float x0, float z0, float x1, float z1, uint32_t colour) {
        const float pixels = std::fmax(std::fabs(static_cast<float>(px(x1) - px(x0))), std::fabs(static_cast<float>(pz(z1) - pz(z0))));
        const int steps = static_cast<int>(std::fmin(4096.0f, 2.0f * pixels)) + 1;
        for (int s = 0; s <= steps; ++s) {
            const float t = static_cast<float>(s) / static_cast<float>(steps);
            put(px(x0 + (x1 - x0) * t), pz(z0 + (z1 - z0) * t), colour);
        }
    };
    for (const QuadNode& n : tree.Nodes()) {
        if (!n.IsLeaf()) continue;
        const uint32_t fill = n.IsWalkable() ? 0x3C7A3C : 0x502828;
        // The top row comes from the larger z because of the flip. Clamping to the picture keeps a
        // large leaf from looping over rows and columns that are not shown.
        const int y0 = std::max(0, pz(n.centreZ + n.half)), y1 = std::min(static_cast<int>(kSize) - 1, pz(n.centreZ - n.half));
        const int x0 = std::max(0, px(n.centreX - n.half)), x1 = std::min(static_cast<int>(kSize) - 1, px(n.centreX + n.half));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) put(x, y, fill);
        const uint32_t edge = 0x202020;
        // Two sides are enough, as the neighbouring leaves draw the other two.
        line(n.centreX - n.half, n.centreZ - n.half, n.centreX + n.half, n.centreZ - n.half, edge);
        line(n.centreX - n.half, n.centreZ - n.half, n.centreX - n.half, n.centreZ + n.half, edge);
    }
    for (uint32_t i = 0; i < markers.GetCount(); ++i) {
        const CRouteMarker& m = *markers.GetMarker(i);
        for (const CRouteLink& link : m.links) {
            if (link.neighbour == kNoMarker || link.neighbour >= markers.GetCount()) continue;
            const FVEC3& q = markers.GetMarkerPosition(link.neighbour);
            // A two-way link is drawn from both ends, so if only one direction has the door bit,
            // the marker drawn later decides the colour.
            line(m.position.x, m.position.z, q.x, q.z, (link.kind & 0x40) != 0 ? 0xFF40FF : 0x60A0FF);
        }
    }
    for (uint32_t i = 0; i < markers.GetCount(); ++i) {
        const CRouteMarker& m = *markers.GetMarker(i);
        const uint32_t colour = (m.flags & (RMF_CRAWL | RMF_KNEEL)) != 0 ? 0x00FFFF : 0xFFFF00;
        // Two diagonals of five pixels make a small cross, the same size at any scale.
        for (int d = -2; d <= 2; ++d) {
            put(px(m.position.x) + d, pz(m.position.z) + d, colour);
            put(px(m.position.x) + d, pz(m.position.z) - d, colour);
        }
    }
    if (withRoute && g_pRouter != nullptr) {
        // The option gives x and z only, so the nearest marker is sought from height 0.
        const uint16_t a = markers.FindNearestIndex(FVEC3{route[0], 0, route[1]});
        const uint16_t b = markers.FindNearestIndex(FVEC3{route[2], 0, route[3]});
        g_pRouter->Search(a, b, 1);
        float lx = route[0], lz = route[1];
        // The path starts at the marker for the route's beginning and is followed through the
        // parent pointers to its end.
        for (const CRouteNode* n = g_pRouter->GetPath(); n != nullptr; n = n->parent) {
            const FVEC3& p = markers.GetMarkerPosition(n->marker);
            line(lx, lz, p.x, p.z, 0xFFFFFF);
            lx = p.x, lz = p.z;
        }
        // With an empty path this is the only line drawn, straight from one place to the other.
        line(lx, lz, route[2], route[3], 0xFFFFFF);
    }
    const bool ok = WritePngFile(out.string(), rgba, kSize, kSize);
    std::printf("%s: %ux%u\n", out.string().c_str(), kSize, kSize);
    FreeRoutingData();
    return ok ? 0 : 1;
}

}  // namespace navcommands

int RmdCommand(int argc, char** argv) { return navcommands::Rmd(argc, argv); }
int QtdCommand(int argc, char** argv) { return navcommands::Qtd(argc, argv); }

// The verb is at argv[2], and the count is tested before it is read. The whole argument list is
// passed on, so the commands count from the program's name.
int NavCommand(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[2], "make") == 0) return navcommands::Make(argc, argv);
    if (argc >= 3 && std::strcmp(argv[2], "map") == 0) return navcommands::Map(argc, argv);
    if (argc >= 3 && std::strcmp(argv[2], "check") == 0) return navcommands::Check(argc, argv);
    return navcommands::Usage();
}

// Prints what the navigation answers for two places: their leaves, the clear-line tests and the
// router's path. There is no verb, so the folder is argv[2], and six coordinates make argc 10.
// Once the level is loaded the answer is 0 even if no route is found; the printed status tells
// that.
int RouteCommand(int argc, char** argv) {
    float p[6];
    if (argc != 10 && !(argc == 12 && std::strcmp(argv[10], "--mode") == 0)) return navcommands::Usage();
    if (!octcommands::Numbers(argv + 4, 6, p)) return navcommands::Usage();
    const int mode = argc == 12 ? std::atoi(argv[11]) : 1;
    std::unique_ptr<CLevelWorld> world = navcommands::LoadNavWorld(argv[2], argv[3], false);
    if (world == nullptr) return 1;
    const CQuadTree& tree = *g_pQuadTree;
    CMarkerManager& markers = *g_pMarkerManager;
    const FVEC3 from{p[0], p[1], p[2]}, to{p[3], p[4], p[5]};
    // The leaf's number is its distance from the root in the node array, the same numbering "qtd
    // dump" prints.
    auto leafText = [&](const FVEC3& at) {
        const QuadNode* leaf = tree.GetLeafAt(at);
        char text[160];
        if (leaf == nullptr) return std::string("outside");
        std::snprintf(text, sizeof text, "leaf %td centre %g %g half %g %s marker %u", leaf - tree.Root(),
                      leaf->centreX, leaf->centreZ, leaf->half, leaf->IsWalkable() ? "walkable" : "blocked",
                      leaf->marker);
        return std::string(text);
    };
    std::printf("from: %s\nto: %s\n", leafText(from).c_str(), leafText(to).c_str());
    std::printf("IsClearLine %d\n", tree.IsClearLine(from, to));
    // Starts at -1 -1, which is what gets printed if the call leaves it alone.
    QuadPoint blocked{-1, -1};
    const int found = tree.FindBlockedPoint(QuadPoint{from.x, from.z}, QuadPoint{to.x, to.z}, &blocked);
    std::printf("FindBlockedPoint %d at %g %g\n", found, blocked.x, blocked.z);
    const QuadNode* a = tree.GetLeafAt(from);
    const QuadNode* b = tree.GetLeafAt(to);
    // The leaf's own marker is used where there is a leaf; only a place outside the tree falls
    // back on the nearest marker.
    const uint16_t start = a != nullptr ? a->marker : markers.FindNearestIndex(from);
    const uint16_t goal = b != nullptr ? b->marker : markers.FindNearestIndex(to);
    const int32_t status = g_pRouter->Search(start, goal, mode);
    std::printf("router %d->%d mode %d status %d path", start, goal, mode, status);
    std::vector<uint16_t> entries;
    for (const CRouteNode* n = g_pRouter->GetPath(); n != nullptr; n = n->parent) {
        const CRouteMarker& m = *markers.GetMarker(n->marker);
        std::printf(" %u(%g %g %g", n->marker, m.position.x, m.position.y, m.position.z);
        if (n->parent != nullptr) {
            // The link looked up is the one from this marker to the next on the path, so "door" is
            // printed at the marker before the door. The slot is tested before it serves as an
            // index.
            const uint16_t slot = m.GetLinkIndex(n->parent->marker);
            if (slot != kNoMarker && (m.links[slot].kind & 0x40) != 0) std::printf(" door");
        }
        std::printf(")");
        entries.push_back(n->marker);
    }
    std::printf("\nroute entries");
    for (uint16_t e : entries) std::printf(" %u", e);
    // The end mark is printed for every status but ROUTE_PARTIAL.
    if (status != ROUTE_PARTIAL) std::printf(" 0xFFFF");
    std::printf("\n");
    FreeRoutingData();
    return 0;
}
