// owevo: makes and inspects ".evo" object files.
//   owevo build SRC -o OUT.evo    a whole object file from a readable text model
//   owevo shape KIND ARGS -o OUT  one of the demo shapes
//   owevo dump FILE               the object as the game loads it
#include "Core/Catalogue.h"
#include "Core/DebugMessage.h"
#include "Core/FBSPTree.h"
#include "Core/Files.h"
#include "Core/Hash.h"
#include "Core/MemTrack.h"
#include "platform/gfx/NullGfx.h"
#include "platform/os/Os.h"
#include "render/MaterialManager.h"
#include "render/RenderContext.h"
#include "render/RenderDevice.h"
#include "render/SkinObject.h"
#include "render/TextureManager.h"
#include "render/VAnimObject.h"
#include "render/VertexAnim.h"
#include "render/VertexBuffer.h"
#include "tools/evowriter/EvoModel.h"
#include "tools/evowriter/EvoShapes.h"
#include "world/EnvObject.h"
#include "world/EnvObjectFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Printed whole to stderr, with exit code 2, when a command line has the wrong words. The item
// names listed under build are the keys ParseModel compares, so a new item needs a branch there
// and a line here.
const char kUsage[] =
    "usage: owevo build SRC -o OUT.evo\n"
    "       owevo shape box W H D [SURFACE] [hinge] -o OUT.evo\n"
    "       owevo shape room W H D [door] [window|backdoor] [sidedoor X] [wallsurface N] -o OUT.evo\n"
    "       owevo shape ladder HEIGHT -o OUT.evo\n"
    "       owevo shape stairs STEPS HEIGHT LENGTH -o OUT.evo\n"
    "       owevo shape terrain CELLS SIZE AMPLITUDE [leveleast] -o OUT.evo\n"
    "       owevo shape panel W H [SURFACE] -o OUT.evo\n"
    "       owevo shape tuft W H BLADES [SURFACE] -o OUT.evo\n"
    "       owevo shape flag FRAMES W H -o OUT.evo\n"
    "       owevo shape strip LENGTH WIDTH [POSTEVERY POSTX POSTHEIGHT ARMREACH [SURFACE]] -o OUT.evo\n"
    "       owevo dump FILE\n"
    "       (every shape takes --texture NAME: the texture page its geometry uses)\n"
    "\n"
    "The text model of build: one line per item, '#' starts a comment. A NAME or TEXT with\n"
    "blanks is written in double quotes (node \"BIP01 L HAND\").\n"
    "  node RECORDNAME [NODENAME]   starts a node (the node name defaults to the record name)\n"
    "  type N | flags N | geometry N | parent NAME | index N | collision N | shadow NAME\n"
    "  hashof NAME                          the node is looked up by NAME (a connector node's\n"
    "                                       name holds CONNECTOR, its hash the mount's name)\n"
    "  namerecord TEXT VALUE | texture NAME | material R G B A\n"
    "  vertex X Y Z [U V] | face A B C [SURFACE] | trees N | secondtree\n"
    "  undrawn                              a mesh node only struck, never drawn (a hit box)\n"
    "  connector X Y Z | table E0 E1 E2 E3 E4\n"
    "  key PX PY PZ SX SY SZ QX QY QZ QW   (a transform key)\n"
    "  frame                                starts a vertex-animation frame\n"
    "  pos X Y Z                            a position of the current frame\n"
    "  skinvertex                           starts a skin vertex (geometry 2)\n"
    "  influence BONE X Y Z [WEIGHT [U V [NX NY NZ]]]\n"
    "                                       a bone's share of the current skin vertex (BONE is a\n"
    "                                       node index; position and normal in the bone's space)\n"
    "  skinface A B C                       a skin triangle of three skin vertices\n";

// Replaces a file that is already there. A failed open leaves the stream in its fail state and the
// write then does nothing, so the one test at the end covers both the open and the write.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The directory goes first, so a dot in a directory name is not taken for the start of the
// extension: "out/v1.2/door.evo" becomes "door.evo", then "door". Only the last extension is cut,
// so "a.b.evo" gives "a.b".
std::string BaseName(const std::string& path) {
    std::string name = path;
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name = name.substr(0, dot);
    return name;
}

// ---- what the game refuses ----

// The most vertices one mesh part holds: the game's vertex-buffer reader refuses more.
constexpr size_t kMaxPartVertices = CVertexBuffer::kMaxStagedVertices;

// Why the game would refuse the model, or empty: a connector table entry that names no connector
// point (the object file's reader calls the file invalid), or a node of more vertices than one
// mesh part holds.
std::string Refusal(const evo::Model& model, const std::string& name) {
    for (const evo::ModelNode& n : model.nodes) {
        // Signed, so that the comparison with -1 below stays a signed one.
        const auto points = static_cast<int32_t>(n.connectors.size());
        for (size_t e = 0; e < n.connectorTable.size(); ++e) {
            const int32_t entry = n.connectorTable[e];
            // -1 passes as an entry without a point. With 2 connectors the entries -1, 0 and 1
            // pass and 2 is refused; with none, only -1 passes.
            if (entry < -1 || entry >= points) {
                return name + ".evo has invalid data: node " + n.recordName + ": connector table entry " +
                       std::to_string(e) + " names point " + std::to_string(entry) + " of " + std::to_string(points);
            }
        }
        // Exactly the maximum still passes. This counts the node's plain vertices; skin vertices
        // have their own limit in ParseModel.
        if (n.vertices.size() > kMaxPartVertices) {
            return name + ".evo has invalid data: node " + n.recordName + " has " + std::to_string(n.vertices.size()) +
                   " vertices; a mesh part holds at most " + std::to_string(kMaxPartVertices);
        }
    }
    // Callers test the result with empty(), so every refusal has to return some text.
    return {};
}

// The counts of the shapes, refused before anything is made when they are below 1 or above what
// keeps the shape one mesh part the game reads.
struct ShapeCount {
    // Compared with word 0 of the shape command. A kind may have several rows, one for each
    // argument to be limited, as strip has.
    const char* kind;
    size_t argument;  // its place among the shape's words (the kind is word 0)
    const char* what;
    // Inclusive upper limit; the lower limit is 1 for every row and stands in Shape.
    float most;
};
// The largest values give 255 * 255 = 65025 vertices for terrain, 2000 * 24 = 48000 for stairs,
// 60000 / 30 * 24 = 48000 for a ladder and 10000 * 6 = 60000 for a tuft. A change to a shape's
// vertices per step, rung or blade has to be carried into its row.
const ShapeCount kShapeCounts[] = {
    {"terrain", 1, "cells a side", 254.0f},                        // (cells + 1)^2 vertices
    {"stairs", 1, "steps", 2000.0f},                               // 24 vertices a step
    {"ladder", 1, "units of height", 60000.0f},                    // 24 vertices a rung, one every 30
    {"tuft", 3, "blades", 10000.0f},                               // 6 vertices a blade
    {"flag", 1, "frames", static_cast<float>(CVertexAnim::kMaxFrames)},  // the vertex-animation reader's limit
    {"strip", 1, "units of length", 100000.0f},                    // 500-unit tiles: the vertex limit refuses the rest
    {"strip", 2, "units of width", 100000.0f},
};

// ---- build ----

// The most bones one skin vertex may follow (as the game's skin reader takes them).
constexpr size_t kMaxSkinInfluences = 16;

// The next name of a line: a word, or the text between double quotes (blanks kept). False when
// there is none or a quote is not closed.
bool ReadName(std::istream& words, std::string& name) {
    words >> std::ws;
    // A plain word ends at the next blank. At the end of the line peek finds no character, the
    // extraction fails and the result is false.
    if (words.peek() != '"') return static_cast<bool>(words >> name);
    words.get();
    std::string quoted;
    char c;
    while (words.get(c)) {
        if (c == '"') {
            // The name is stored only once the closing quote is found, so an unclosed quote leaves
            // the caller's string as it was. There is no escape character, so a quoted name cannot
            // hold a quote itself. An empty pair of quotes counts as a name and returns true.
            name = quoted;
            return true;
        }
        quoted.push_back(c);
    }
    return false;
}

// Reads the model line by line; each item goes to the node started last. Checks that need just the
// lines so far are made at once, those that depend on the finished node follow after the loop. The
// first error ends the reading with false and a message, and the model may then be half filled, so
// it must not be used.
bool ParseModel(const std::string& path, evo::Model& model, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::string line;
    int lineNumber = 0;
    // Points into model.nodes. Adding a node can move the vector's elements, so the pointer is
    // taken afresh from back() each time; code that adds nodes elsewhere in the loop would leave
    // it dangling.
    evo::ModelNode* node = nullptr;
    while (std::getline(in, line)) {
        ++lineNumber;
        const size_t hash = line.find('#');
        // The comment is cut before words and quotes are read, so a name cannot contain '#'.
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string key;
        if (!(words >> key)) continue;
        // Gives false so that a branch can write "return fail(...)"; the message has the form
        // path:line: text.
        auto fail = [&](const char* what) {
            error = path + ":" + std::to_string(lineNumber) + ": " + what;
            return false;
        };
        if (key == "node") {
            model.nodes.emplace_back();
            node = &model.nodes.back();
            if (!ReadName(words, node->recordName) || node->recordName.empty()) return fail("node needs a name");
            // Skipping the blanks first makes eof() tell whether a second name follows, even when
            // the line ends in blanks. Past this test some text is left, so ReadName can fail only
            // on a quote that is not closed.
            words >> std::ws;
            if (words.eof()) {
                node->nodeName = node->recordName;
            } else if (!ReadName(words, node->nodeName)) {
                return fail("a node name's quote is not closed");
            }
            // Zero stands for "not set yet": the first face raises it to 1. A node with neither
            // faces nor a trees line keeps 0.
            node->treeEntries = 0;
            continue;
        }
        if (node == nullptr) return fail("an item before the first node");
        // Each branch records here whether its required values were read, and the test after the
        // chain reports a failure. A branch may therefore store a half-read item, since the parse
        // ends with an error right after.
        bool ok = true;
        if (key == "type") {
            ok = static_cast<bool>(words >> node->type);
        } else if (key == "flags") {
            // Read as text because strtoul with base 0 picks the base from the prefix: "0x10" is
            // 16, "010" is 8 and "10" is 10.
            std::string text;
            ok = static_cast<bool>(words >> text);
            node->flags = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 0));
        } else if (key == "geometry") {
            ok = static_cast<bool>(words >> node->geometryKind);
        } else if (key == "parent") {
            ok = ReadName(words, node->parentName);
        } else if (key == "hashof") {
            std::string name;
            ok = ReadName(words, name);
            // Only the hash is kept, not the name, and the node's own names stay unchanged.
            node->nodeHash = CalcHash(name.c_str());
        } else if (key == "index") {
            ok = static_cast<bool>(words >> node->nodeIndex);
        } else if (key == "collision") {
            ok = static_cast<bool>(words >> node->collisionKind);
        } else if (key == "shadow") {
            ok = ReadName(words, node->shadowName);
        } else if (key == "namerecord") {
            evo::NameRecord record;
            ok = static_cast<bool>(words >> record.text >> record.value);
            node->nameRecords.push_back(record);
        } else if (key == "texture") {
            std::string name;
            ok = ReadName(words, name);
            node->textures.push_back(name);
        } else if (key == "material") {
            evo::MaterialSpec m;
            ok = static_cast<bool>(words >> m.colour[0] >> m.colour[1] >> m.colour[2] >> m.colour[3]);
            node->materials.push_back(m);
        } else if (key == "vertex") {
            evo::Vertex v;
            ok = static_cast<bool>(words >> v.x >> v.y >> v.z);
            // Optional, so ok is settled before this read and a line without U V is no error.
            // Values that are not there keep the defaults of evo::Vertex.
            words >> v.u >> v.v;
            node->vertices.push_back(v);
        } else if (key == "face") {
            evo::Face f;
            ok = static_cast<bool>(words >> f.a >> f.b >> f.c);
            // The surface is optional in the same way as a vertex's U V.
            words >> f.surface;
            if (ok && (f.a >= node->vertices.size() || f.b >= node->vertices.size() || f.c >= node->vertices.size())) {
                return fail("face names a vertex that is not defined");
            }
            node->faces.push_back(f);
            // A nonzero count from an earlier trees line is kept. The order matters for "trees 0":
            // ahead of a face it is raised to 1 here, after the last face it stays 0.
            if (node->treeEntries == 0) node->treeEntries = 1;
        } else if (key == "trees") {
            ok = static_cast<bool>(words >> node->treeEntries);
        } else if (key == "secondtree") {
            node->secondTreeFlag = true;
        } else if (key == "undrawn") {
            node->undrawn = true;
        } else if (key == "connector") {
            FVEC3 p;
            ok = static_cast<bool>(words >> p.x >> p.y >> p.z);
            node->connectors.push_back(p);
        } else if (key == "table") {
            // All five entries are required; after the first bad one ok stays false and the rest
            // are not read. The range is not tested here but in Refusal, on the whole model, so
            // connector lines may follow the table line.
            for (int32_t& e : node->connectorTable) ok = ok && static_cast<bool>(words >> e);
        } else if (key == "key") {
            evo::TransformKeySpec k;
            ok = static_cast<bool>(words >> k.position.x >> k.position.y >> k.position.z >> k.scale.x >> k.scale.y >>
                                   k.scale.z >> k.rotation[0] >> k.rotation[1] >> k.rotation[2] >> k.rotation[3]);
            node->keys.push_back(k);
            // One key line is enough to mark the node as having a transform; there is no separate
            // item for it.
            node->transform = true;
        } else if (key == "skinvertex") {
            // The first skinvertex line creates the skin, which is why influence and skinface
            // lines are refused before it.
            if (!node->skin) node->skin.emplace();
            // Allows at most 65535 skin vertices, so the highest index is 65534 and fits the
            // 16-bit list that skinface fills.
            if (node->skin->vertices.size() >= 0xFFFF) return fail("too many skin vertices");
            node->skin->vertices.emplace_back();
        } else if (key == "influence") {
            if (!node->skin || node->skin->vertices.empty()) return fail("influence outside a skin vertex");
            if (node->skin->vertices.back().size() >= kMaxSkinInfluences) return fail("too many influences");
            evo::Influence i;
            ok = static_cast<bool>(words >> i.bone >> i.px >> i.py >> i.pz);
            // Each group is read only if the one before it was complete, and a missing group keeps
            // its defaults. "influence 3 1 2 0 0.5" sets bone 3, the position (1, 2, 0) and weight
            // 0.5, and leaves the texture coordinates and normal alone.
            if (ok && (words >> i.weight) && (words >> i.u >> i.v)) words >> i.nx >> i.ny >> i.nz;
            node->skin->vertices.back().push_back(i);
        } else if (key == "skinface") {
            if (!node->skin) return fail("skinface before any skin vertex");
            uint32_t corner[3] = {};
            ok = static_cast<bool>(words >> corner[0] >> corner[1] >> corner[2]);
            for (uint32_t c : corner) {
                if (ok && c >= node->skin->vertices.size()) return fail("skinface names a skin vertex that is not defined");
            }
            // The corners were checked against the vertex count above, so the cast to 16 bits
            // loses nothing.
            for (uint32_t c : corner) node->skin->listIndices.push_back(static_cast<uint16_t>(c));
        } else if (key == "frame") {
            // Opens an empty frame that the following pos lines fill in order; the node's own
            // vertex lines are kept apart from these frames.
            node->laterFrames.emplace_back();
        } else if (key == "pos") {
            if (node->laterFrames.empty()) return fail("pos outside a frame");
            evo::FramePosition p;
            ok = static_cast<bool>(words >> p.x >> p.y >> p.z);
            node->laterFrames.back().push_back(p);
        } else {
            return fail("unknown item");
        }
        if (!ok) return fail("missing or bad value");
    }
    if (model.nodes.empty()) {
        error = path + ": no node";
        return false;
    }
    // These checks wait for the end of the file because the lines of a node may come in any order
    // here: "geometry 2" may follow the skin items, and more vertex lines may follow a frame.
    for (evo::ModelNode& n : model.nodes) {
        if (n.skin) {
            if (n.geometryKind != 2) {
                error = path + ": node " + n.recordName + ": skin items need geometry 2";
                return false;
            }
            for (const auto& influences : n.skin->vertices) {
                if (influences.empty()) {
                    error = path + ": node " + n.recordName + ": a skin vertex without influences";
                    return false;
                }
            }
            // Derived once the skin is complete, after each of its vertices is known to have an
            // influence.
            n.skin->faces = evo::SkinFacesOf(*n.skin);
        }
        for (const auto& frame : n.laterFrames) {
            // Positions are matched to vertices by number alone, so a node of 24 vertices needs
            // exactly 24 pos lines in each frame.
            if (frame.size() != n.vertices.size()) {
                error = path + ": node " + n.recordName + ": a frame needs one position per vertex";
                return false;
            }
        }
    }
    return true;
}

// The word order is fixed: SRC is argv[2], "-o" argv[3] and OUT argv[4]. Returns 2 for a wrong
// command line and 1 for a model or file that fails. The output is opened only after parsing and
// Refusal have both passed, so a rejected model leaves an existing file untouched.
int Build(int argc, char** argv) {
    if (argc != 5 || std::strcmp(argv[3], "-o") != 0) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    evo::Model model;
    std::string error;
    if (!ParseModel(argv[2], model, error)) {
        std::fprintf(stderr, "owevo: %s\n", error.c_str());
        return 1;
    }
    error = Refusal(model, BaseName(argv[4]));
    if (!error.empty()) {
        std::fprintf(stderr, "owevo: %s\n", error.c_str());
        return 1;
    }
    if (!WriteBytes(argv[4], evo::WriteModel(model))) {
        std::fprintf(stderr, "owevo: cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}

// ---- shape ----

int Shape(int argc, char** argv) {
    // Takes "-o" and "--texture" with their values out of the words first, wherever they stand, so
    // the places used below count only the shape's own words. "--texture WALL box 50 60 70 -o
    // a.evo" leaves box, 50, 60, 70 as words 0 to 3.
    std::vector<std::string> args;
    std::string out;
    std::string texture;
    for (int i = 2; i < argc; ++i) {
        // A last "-o" with nothing after it is kept as a plain word; out then stays empty unless
        // set earlier, and the usage is printed.
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            out = argv[++i];
        } else if (std::strcmp(argv[i], "--texture") == 0 && i + 1 < argc) {
            texture = argv[++i];
        } else {
            args.emplace_back(argv[i]);
        }
    }
    if (args.empty() || out.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string name = BaseName(out);
    // The fallback is for a word that is absent. A word that is no number gives 0, which the count
    // check below refuses for the arguments it covers.
    auto number = [&](size_t i, float fallback) { return i < args.size() ? std::strtof(args[i].c_str(), nullptr) : fallback; };
    auto has = [&](const char* word) {
        for (const std::string& a : args) {
            if (a == word) return true;
        }
        return false;
    };
    const std::string& kind = args[0];
    for (const ShapeCount& count : kShapeCounts) {
        // An argument that was not given is skipped, as the shape then uses its default.
        if (kind != count.kind || args.size() <= count.argument) continue;
        const float value = number(count.argument, 1.0f);
        // Written as a negated range so that "nan", which strtof accepts, is refused too. Passing
        // it also keeps the float within int range for the casts of steps, cells, blades and
        // frames below.
        if (!(value >= 1.0f && value <= count.most)) {
            std::fprintf(stderr, "owevo: shape %s of %s %s refused: from 1 to %g (more makes a model the game refuses)\n",
                         count.kind, args[count.argument].c_str(), count.what, static_cast<double>(count.most));
            return 1;
        }
    }
    evo::Model model;
    // Word 4 is the surface unless it is "hinge", so "box 50 50 50 hinge" and "box 50 50 50 3
    // hinge" both work, the first with surface 0.
    if (kind == "box") {
        // "hinge" makes a door's leaf: the box runs from the origin along +x, its hinge.
        model = evo::BoxShape(name, number(1, 50), number(2, 50), number(3, 50),
                              static_cast<uint16_t>(args.size() > 4 && args[4] != "hinge" ? number(4, 0) : 0.0f),
                              has("hinge"));
    } else if (kind == "room") {
        // "wallsurface N" gives the walls their own surface (floor and ceiling keep 0).
        // "sidedoor X" opens a second door in the door's wall, centred at x X.
        uint16_t wallSurface = 0;
        float sideDoor = 0.0f;
        // Stops one short of the end because each option needs a word after it. Options are found
        // by their text and may come in any order, but W H D are read by place and must come
        // first.
        for (size_t i = 1; i + 1 < args.size(); ++i) {
            if (args[i] == "wallsurface") wallSurface = static_cast<uint16_t>(std::atoi(args[i + 1].c_str()));
            if (args[i] == "sidedoor") sideDoor = std::strtof(args[i + 1].c_str(), nullptr);
        }
        model = evo::RoomShape(name, number(1, 600), number(2, 300), number(3, 600), has("door"), has("window"),
                               wallSurface, 0, has("backdoor"), sideDoor);
    } else if (kind == "ladder") {
        model = evo::LadderShape(name, number(1, 300), 2);
    } else if (kind == "stairs") {
        model = evo::StairsShape(name, static_cast<int>(number(1, 10)), number(2, 150), number(3, 300), 0);
    } else if (kind == "terrain") {
        // The cast drops the fraction: 16.9 cells become 16.
        model = evo::TerrainShape(name, static_cast<int>(number(1, 16)), number(2, 2000), number(3, 40), 5,
                                  has("leveleast"));
    } else if (kind == "panel") {
        model = evo::PanelShape(name, number(1, 100), number(2, 100), static_cast<uint16_t>(number(3, 0)));
    } else if (kind == "tuft") {
        model = evo::TuftShape(name, number(1, 30), number(2, 25), static_cast<int>(number(3, 5)),
                               static_cast<uint16_t>(number(4, 5)));
    } else if (kind == "strip") {
        const float postEvery = number(3, 0);
        // The negated comparison refuses negative numbers and "nan" as well as spacings under 100.
        // Using args[3] in the message is sound because a missing word gives 0 and never gets
        // here.
        if (postEvery != 0.0f && !(postEvery >= 100.0f)) {
            std::fprintf(stderr, "owevo: shape strip: posts every %s refused: 0 (none) or at least 100\n", args[3].c_str());
            return 1;
        }
        model = evo::StripShape(name, number(1, 4000), number(2, 4000), postEvery, number(4, 400), number(5, 330),
                                number(6, 0), static_cast<uint16_t>(number(7, 5)));
    } else if (kind == "flag") {
        model = evo::FlagShape(name, static_cast<int>(number(1, 4)), number(2, 120), number(3, 80));
    } else {
        std::fprintf(stderr, "owevo: unknown shape %s\n", kind.c_str());
        return 2;
    }
    if (!texture.empty()) {
        // Replaces the whole texture list of every node with the one name.
        for (evo::ModelNode& n : model.nodes) n.textures = {texture};
    }
    // The count limits look at one argument at a time, so the built model is checked as well. A
    // strip of 100000 by 100000 passes both of its rows, yet makes 200 * 200 = 40000 tiles.
    const std::string refusal = Refusal(model, name);
    if (!refusal.empty()) {
        std::fprintf(stderr, "owevo: %s\n", refusal.c_str());
        return 1;
    }
    if (!WriteBytes(out, evo::WriteModel(model))) {
        std::fprintf(stderr, "owevo: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

// ---- dump ----

void PrintReport(const char* line, void*) { std::printf("report: %s\n", line); }

// Loads the object through the game's own LoadEnvObject and prints what came out, so the listing
// shows loaded data, not the raw file. Returns 2 for a wrong command line, and 1 when the device
// or the object cannot be made.
int Dump(int argc, char** argv) {
    if (argc != 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string path = argv[2];
    const size_t slash = path.find_last_of('/');
    // "maps/door.evo" changes to "maps" and loads "door.evo". This comes before the filing system
    // is started and the work directory set.
    if (slash != std::string::npos) plat::SetCurrentDirectory(path.substr(0, slash));
    const std::string file = slash != std::string::npos ? path.substr(slash + 1) : path;

    InitialiseFilingSystem();
    SetWorkDirectory();
    SetFileSearchMode(1);
    // The loader is given a render context, which refers to a device and the texture and material
    // managers; the device here sits on the platform layer's null graphics object.
    auto device = std::make_unique<CRenderDevice>();
    if (!device->CreateWith(new plat::NullGfxObject(plat::DefaultNullGfxConfig(), nullptr), nullptr, nullptr, nullptr, 1)) {
        std::fprintf(stderr, "owevo: no device\n");
        return 1;
    }
    CTextureManager textures;
    CMaterialManager materials;
    RenderObjects objects;
    // These are plain pointers to the locals above. The context is declared last and so destroyed
    // first, while they still exist; keep that order.
    objects.device = device.get();
    objects.textures = &textures;
    objects.materials = &materials;
    CRenderContext context(objects);
    // Hands out the address of a local, so both ways out below set it back to null before
    // returning.
    SetWorldRenderContext(&context);
    // The sink is set around the load alone, so messages sent during it appear on stdout as
    // "report:" lines ahead of the listing.
    SetDebugMessageSink(&PrintReport, nullptr);
    CEnvObject* object = LoadEnvObject(-1, file.c_str(), &context, nullptr, 7);
    SetDebugMessageSink(nullptr, nullptr);
    if (object == nullptr) {
        std::printf("%s: not loaded\n", file.c_str());
        SetWorldRenderContext(nullptr);
        ShutdownFilingSystem();
        return 1;
    }
    std::vector<CEnvObject*> nodes;
    // Flattens the nextNode chain with the object itself as node 0. The place in this list is the
    // number printed for nodes, parents and hit regions.
    for (CEnvObject* n = object; n != nullptr; n = n->nextNode) nodes.push_back(n);
    auto indexOf = [&](const CEnvObject* n) {
        for (size_t i = 0; i < nodes.size(); ++i) {
            if (nodes[i] == n) return static_cast<int>(i);
        }
        // Also the answer for a null pointer, so a node without a parent prints "parent -1".
        return -1;
    };
    std::printf("object %s: %zu nodes\n", object->GetName().c_str(), nodes.size());
    const BoundRecord& ob = object->objectBounds;
    std::printf("object bounds (%.2f %.2f %.2f) - (%.2f %.2f %.2f) sphere (%.2f %.2f %.2f) r %.2f\n", ob.minimum.x,
                ob.minimum.y, ob.minimum.z, ob.maximum.x, ob.maximum.y, ob.maximum.z, ob.sphere.centre.x,
                ob.sphere.centre.y, ob.sphere.centre.z, ob.sphere.radius);
    for (size_t i = 0; i < nodes.size(); ++i) {
        const CEnvObject* n = nodes[i];
        int depth = 0;
        // Counts the ancestors for the indent, two blanks a level. The limit of 64 ends the walk
        // if the parent links should form a loop.
        for (const CEnvObject* p = n->parentNode; p != nullptr && depth < 64; p = p->parentNode) ++depth;
        std::printf("%*snode %zu %s hash %08x type %d geometry %d flags 0x%x parent %d index %d collision %d\n",
                    depth * 2, "", i, n->GetName().c_str(), n->nodeHash, n->objectType, n->geometryKind,
                    n->objectFlags, indexOf(n->parentNode), n->nodeIndex, n->collisionKind);
        const BoundRecord& b = n->nodeBounds;
        std::printf("%*s  bounds (%.2f %.2f %.2f) - (%.2f %.2f %.2f) sphere r %.2f\n", depth * 2, "", b.minimum.x,
                    b.minimum.y, b.minimum.z, b.maximum.x, b.maximum.y, b.maximum.z, b.sphere.radius);
        for (int entry = 0; entry < kConnectorTableSize; ++entry) {
            FVEC3 p;
            // Entries without a point are left out. The number printed is the place in the
            // connector table, not the index of the point it names.
            if (n->GetConnectorPoint(entry, p)) {
                std::printf("%*s  connector entry %d: (%.2f %.2f %.2f)\n", depth * 2, "", entry, p.x, p.y, p.z);
            }
        }
        if (n->collisionTree != nullptr) {
            FBSPTreeStats stats;
            // The vertex figure adds up the corners of each polygon, so a shared vertex counts
            // once per polygon. The bytes include padding: a list with 40 bytes of polygons adds
            // 40 + 4 = 44, rounded up to 48.
            n->collisionTree->GetStats(stats);
            std::printf("%*s  tree: %u nodes, %u polygons, %u vertices, %u bytes\n", depth * 2, "", stats.nodeCount,
                        stats.polygonCount, stats.vertexTotal, stats.size);
        }
        if (n->vertexAnim != nullptr) std::printf("%*s  frames: %u\n", depth * 2, "", n->vertexAnim->FrameCount());
        if (n->skin != nullptr) {
            std::printf("%*s  skin: %u vertices, %u shadow faces\n", depth * 2, "", n->skin->VertexCount(),
                        n->skin->FaceCount());
        }
        if (n->transformData != nullptr) {
            std::printf("%*s  transform keys: %d\n", depth * 2, "", n->transformData->count);
            for (int k = 0; k < n->transformData->count; ++k) {
                const PRSKey& key = n->transformData->keys[k];
                std::printf("%*s    key %d: position (%.2f %.2f %.2f) scale (%.2f %.2f %.2f)\n", depth * 2, "", k,
                            key.position.x, key.position.y, key.position.z, key.scale.x, key.scale.y, key.scale.z);
            }
        }
    }
    for (int r = 0; r < object->hitRegionCount; ++r) {
        const HitRegionEntry& e = object->hitRegions[r];
        std::printf("hit region %d: node %d region %d\n", r, indexOf(e.node), e.region);
    }
    // The object goes while the context it was loaded with is still set and the filing system is
    // still up. The pointers in nodes must not be used after this.
    g_EnvObjectPool.Delete(&object);
    SetWorldRenderContext(nullptr);
    ShutdownFilingSystem();
    return 0;
}

}  // namespace

// Picks the command by argv[1] and passes the arguments on unshifted, so each command finds its
// own words from argv[2] on. The command's result is the exit code: 0 for success, 1 for a
// failure, 2 for a command line it does not understand.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (std::strcmp(argv[1], "build") == 0) return Build(argc, argv);
    if (std::strcmp(argv[1], "shape") == 0) return Shape(argc, argv);
    if (std::strcmp(argv[1], "dump") == 0) return Dump(argc, argv);
    std::fputs(kUsage, stderr);
    return 2;
}
