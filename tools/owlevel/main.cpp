// owlevel: the level-script contract from the outside. "rows" prints the script-function table's
// row list as the game reads it; "probe" loads a level module as the game does, with a recording
// table, and prints every row its set-up called with its typed arguments (ids by their kind), the
// level table it handed back and the set-up it registered, or why it could not be loaded.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cctype>
#include <set>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Core/Hash.h"
#include "Core/Locale.h"
#include "Core/ByteStream.h"
#include "Core/MemTrack.h"
#include "ai/nav/RouteMarker.h"
#include "media/camera/CameraManager.h"
#include "media/cutscene/EMovie.h"
#include "media/cutscene/EMovieManager.h"
#include "media/cutscene/LevelMovies.h"
#include "media/sound/InformationBank.h"
#include "media/sound/SoundBank.h"
#include "objects/HLO.h"
#include "objects/HLOManager.h"
#include "objects/HLOVehicle.h"
#include "objects/Stats.h"
#include "render/Lights.h"
#include "render/SpriteRender.h"
#include "render/TextureManager.h"
#include "render/TexturePage.h"
#include "tools/owenv/LevelWorld.h"
#include "tools/owimg/PngFile.h"
#include "tools/owlevel/LeastWorld.h"
#include "tools/owlevel/ParkedCheck.h"
#include "tools/owlevel/LevelNeeds.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/Environment.h"
#include "world/LadderList.h"
#include "world/RegionManager.h"
#include "world/WaypointManager.h"
#include "player/AnimSets.h"
#include "player/LevelTable.h"
#include "player/script/GameFuncRows.h"
#include "player/script/LevelModule.h"
#include "player/script/LevelTables.h"
#include "tests/support/RecordingGameFuncs.h"
#include "player/script/RowCalls.h"

namespace owlevel {

void PrintUsage(std::FILE* to) {
    std::fputs(
        "usage: owlevel rows [--owner FAMILY]\n"
        "       owlevel probe FILE.so | owlevel probe FOLDER NAME [--answer ROW=VALUE]...\n"
        "       owlevel world NEEDS LAYOUT -o DIR [--sound-base DESCRIPTION:CACHE]\n"
        "                     [--module FILE.so [--made ANIMLIST]...]\n"
        "       owlevel check DATADIR NAME [--needs FILE] [--files DIR] [--parked FILE [--logs DIR]\n"
        "                     [--allow FILE]]\n"
        "\n"
        "rows   prints the 698 rows of the script-function table in row order: row, name, its\n"
        "       other names, prototype, family, whether it needs an existing object (guarded,\n"
        "       unguarded, no id), the answer when it finds nothing, the issue that builds it, and\n"
        "       where the level scripts or the movies read it differently. --owner keeps the rows\n"
        "       of one family (sound, clock, camera, mission, world, unitorder, ...).\n"
        "probe  loads the level module as the game does, hands it a script table whose rows\n"
        "       record their calls, and prints every row it called during LevelSetup with its\n"
        "       typed arguments and answer (in order), the six entries of the level table it\n"
        "       returned and its LevelSaveSize, then its set-up: banks, animation sets, slots, the\n"
        "       idle table it handed over (which of the three: standard, look-about, barter), the\n"
        "       face-talk table, its files and its name id. FOLDER NAME probes FOLDER/NAME.so (or,\n"
        "       for a data folder, NAME.so in the levels folder beside it). --answer ROW=VALUE has\n"
        "       the row answer VALUE instead of its failure value (repeatable), so that a set-up\n"
        "       can be followed down the path that answer opens.\n"
        "world  from a level's needs list (levels/NAME/needs.txt) and its layout\n"
        "       (data/levels/NAME/layout.txt) writes the least world that holds every entry:\n"
        "       DIR/OW_NAME.env.txt for owenv build with the camera section owcam build makes of\n"
        "       DIR/cameras.txt (owenv build --cameras), DIR/OW_NAME.loc.txt for owloc build,\n"
        "       DIR/movies/MOVIE.txt for owmovie build (one a cut-scene), DIR/anims.txt for\n"
        "       owanim build after the demo figure and DIR/sound.txt for owsound build (the\n"
        "       level's cache, starting from the lines of --sound-base's cache block, and its\n"
        "       banks: speech lines as tones of their length, music events as short tunes),\n"
        "       DIR/NAMEParts.txt for owevo build when the list names parts (the model of the objects\n"
        "       it names parts of: a box with each part as a named node),\n"
        "       DIR/NAME.fas.txt for owenv fas build (pool sizes that hold the level's objects),\n"
        "       DIR/NAME.nav.txt for owenv nav make --overlay (the route links the list names),\n"
        "       DIR/MAPS_N.txt and its page for owimg build when the list names a \"file MAPS_N.img\"\n"
        "       (a top-down plan of the layout: ground, buildings, regions, the player's start); the\n"
        "       entries the layout leaves out are parked in its store area and listed. --module: the\n"
        "       files of the animation sets the module binds are made too, except those the owanim\n"
        "       lists --made name (the demo's data holds them).\n"
        "check  loads level NAME's world from DATADIR headless as the level start does (the\n"
        "       environment OW_NAME.env with the game's object factory and statistics tables) and\n"
        "       checks every entry of its needs list (default DATADIR/NAME.needs.txt) for presence\n"
        "       and kind (objects, waypoints, seats, spawn points, regions, lights, cameras, cut-scenes,\n"
        "       animation files, sounds in their banks, texts in OW_NAME.loc, files in DATADIR (a\n"
        "       bank must read, a sprite sheet with its pages), parts as nodes of the object's model,\n"
        "       clocks as features with both hands, routes as linked markers of OW_NAME.rmd, a flying\n"
        "       vehicle with no crew places in its statistics) and the world's ground (it must load\n"
        "       as a landscape); prints\n"
        "       \"NAME: N needs, 0 missing\", else each missing entry. --files: a folder laid out as\n"
        "       DATADIR, searched first for files, banks and cut-scenes (the level's own, whose\n"
        "       names other levels share). --parked: owlevel world's NAME.parked.txt; prints\n"
        "       \"NAME: N needs, P placed, K parked, M missing, F parked in play\" and fails on each\n"
        "       parked entry the layout names as shown, or whose id a script row of a kept log of\n"
        "       the level acts on (--logs: the recordings' folder, each NAME.events beside its\n"
        "       NAME.input and its \"# stage NAME.dll\" line), unless --allow's file names it\n"
        "       (lines \"LEVEL KIND ID REASON\"); an entry a log's rows switch off before they name\n"
        "       it otherwise, and never switch on again, is out of play there (listed, no failure).\n"
        "\n"
        "Exit status: 0 when done (probe: the module loaded and returned a level table; check:\n"
        "nothing missing), 1 when the module did not load, the list or layout has errors or an\n"
        "entry is missing, 2 on bad usage.\n",
        to);
}

std::string FailText(const GameRowInfo& info) {
    switch (info.fail.kind) {
    case RowFail::RF_OUT: return "the out vector, zeroed";
    case RowFail::RF_ZERO_VECTOR: return "a zero vector";
    default: break;
    }
    if (std::strcmp(info.result, "void") == 0) return "nothing";
    if (std::strchr(info.result, '*') && info.fail.value == 0.0) return "null";
    char text[32];
    std::snprintf(text, sizeof text, "%g", info.fail.value);
    return text;
}

int Rows(const char* family) {
    int32_t aliasCount = 0;
    const GameRowAlias* aliases = GameRowAliases(&aliasCount);
    int printed = 0;
    for (int32_t row = 0; row < kGameFuncsRows; ++row) {
        const GameRowInfo& info = GameRow(row);
        if (family && std::strcmp(family, info.family) != 0) continue;
        std::printf("%d %s: %s %s; %s; %s; fails %s; issue %d\n", row, info.name, info.result, info.parameters,
                    info.family, GameRowGuardName(info.guard), FailText(info).c_str(), info.owner);
        std::string names;
        for (int32_t i = 0; i < aliasCount; ++i) {
            if (aliases[i].row == row) names += std::string(names.empty() ? "" : ", ") + aliases[i].alias;
        }
        if (!names.empty()) std::printf("    also: %s\n", names.c_str());
        if (info.mark[0]) std::printf("    mark: %s\n", info.mark);
        ++printed;
    }
    std::printf("%d rows\n", printed);
    return 0;
}

const char* TextArgument(const RecordedRowCall& call, size_t index) {
    return index < call.arguments.size() && call.arguments[index].kind == RowValue::RV_TEXT
               ? call.arguments[index].text.c_str()
               : "";
}

// Which of the three idle tables the levels share it is, by the files of its rows 11 to 15 (the
// only rows in which they differ): the standard one, the look-about one (row 11 looks about) or
// the barter one (all five barter).
std::string IdleVariant(const AnimTableEntry* table, int32_t length) {
    if (length < 15) return "variant unknown (fewer than 15 rows)";
    std::string files;
    for (int32_t row = 10; row < 15; ++row) files += std::string(row > 10 ? " " : "") + "\"" + table[row].fileName + "\"";
    const char* variant = "unknown";
    if (std::strcmp(table[10].fileName, "Lean_and_Look_Standing.prs") == 0) variant = "standard";
    if (std::strcmp(table[10].fileName, "LookAbout_Standing.prs") == 0) variant = "look-about";
    bool barter = true;
    for (int32_t row = 10; row < 15; ++row) barter = barter && std::strcmp(table[row].fileName, "barter00.prs") == 0;
    if (barter) return "variant barter: \"barter00.prs\" for rows 11-15";
    return std::string("variant ") + variant + ": rows 11-15 " + files;
}

// The set-up in the kinds of the row list: what a level registers for the game to load, read from
// the calls and from the tables the module handed over (still loaded, read within their bounds).
void PrintSetUp(const std::vector<RecordedRowCall>& calls) {
    std::printf("set-up:\n");
    for (const RecordedRowCall& call : calls) {
        const GameRowInfo& info = GameRow(call.row);
        const std::string name = info.name;
        if (name == "SoundLoadMusicBank") {
            std::printf("  music bank \"%s\"\n", TextArgument(call, 0));
        } else if (name == "SoundLoadBank") {
            std::printf("  bank \"%s\"\n", TextArgument(call, 0));
        } else if (const AnimSet* set = AnimSetOfRow(call.row)) {
            std::printf("  animation set %s, %d slots\n", info.name, set->count);
        } else if (name == "AnimLoadToSlot") {
            std::printf("  slot \"%s\" file \"%s\"\n", TextArgument(call, 0), TextArgument(call, 1));
        } else if (name == "LoadEnvironment") {
            std::printf("  environment \"%s\"\n", TextArgument(call, 0));
        } else if (name == "LocaleSetLevelFile") {
            std::printf("  localisation \"%s\"\n", TextArgument(call, 0));
        } else if (name == "MissionLoadMapImages") {
            std::printf("  map images \"%s\"\n", TextArgument(call, 0));
        } else if (name == "MissionSetNameId" && !call.arguments.empty()) {
            std::printf("  name id 0x%08llX\n", static_cast<unsigned long long>(call.arguments[0].integer));
        } else if (name == "AnimLoadTable" && !call.arguments.empty()) {
            const auto* table = reinterpret_cast<const AnimTableEntry*>(call.arguments[0].address);
            const int32_t length = AnimTableLength(table);
            std::printf("  idle table, %d entries, %s\n", length, IdleVariant(table, length).c_str());
            for (int32_t i = 0; i < length; ++i) {
                const char* slot = AnimTableEntrySlot(table[i]);
                if (slot) std::printf("    slot \"%s\" file \"%s\"\n", slot, table[i].fileName);
            }
        } else if (name == "FaceTalkSetTable" && !call.arguments.empty()) {
            const auto* table = reinterpret_cast<const FaceTalkEntry*>(call.arguments[0].address);
            const int32_t length = FaceTalkTableLength(table);
            std::printf("  face-talk table, %d lines\n", length);
            for (int32_t i = 0; i < length; ++i) {
                if (FaceTalkEntryUsable(table[i])) {
                    std::printf("    sound %d file \"%s\"\n", table[i].speechId, table[i].fileName);
                }
            }
        }
    }
}

int Probe(const char* file, const std::vector<std::pair<int32_t, int32_t>>& answers) {
    // The game finds "X.dll" as X.so in its levels folder; here that folder is the file's own.
    const std::filesystem::path path = std::filesystem::absolute(file);
    setenv("OSTWICK_LEVELS", path.parent_path().c_str(), 1);
    const std::string name = path.stem().string() + ".dll";

    CRecordingGameFuncs recording;
    for (const auto& [row, value] : answers) recording.SetAnswer(row, RowValue::Int(value));
    const int loaded = loadLevelModuleWith(name.c_str(), &recording.Table());
    std::printf("module %s\n", path.c_str());
    std::printf("rows called during LevelSetup:%s\n", recording.Calls().empty() ? " none" : "");
    for (const RecordedRowCall& call : recording.Calls()) {
        std::printf("  row %d %s %s -> %s\n", call.row, GameRow(call.row).name,
                    FormatRowArgumentsOfKinds(call.row, call.arguments).c_str(), call.answer.c_str());
    }
    if (!loaded) {
        std::printf("not loaded: %s\n", GetLevelModuleFailure());
        unloadLevelModule();
        return 1;
    }
    const LevelFuncs* table = g_pLevelTable;
    const std::pair<const char*, bool> slots[] = {
        {"LevelInit", table->LevelInit != nullptr},     {"LevelUpdate", table->LevelUpdate != nullptr},
        {"LevelOnEvent", table->LevelOnEvent != nullptr}, {"LevelSave", table->LevelSave != nullptr},
        {"LevelLoad", table->LevelLoad != nullptr},     {"LevelSaveSize", table->LevelSaveSize != nullptr},
    };
    std::printf("level table:\n");
    for (size_t i = 0; i < std::size(slots); ++i) {
        std::printf("  %zu %-13s %s\n", i, slots[i].first, slots[i].second ? "set" : "null");
    }
    if (table->LevelSaveSize) std::printf("LevelSaveSize %d\n", table->LevelSaveSize());
    PrintSetUp(recording.Calls());
    unloadLevelModule();
    return 0;
}

std::string LevelNameOf(const std::string& needsPath) {
    // levels/<Name>/needs.txt names its level by its folder.
    return std::filesystem::absolute(needsPath).parent_path().filename().string();
}

bool ReadText(const std::string& path, std::string* out) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream text;
    text << file.rdbuf();
    *out = text.str();
    return true;
}

bool WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
    return static_cast<bool>(file);
}

// The lines inside the description's block "cache file=CACHE" (up to its "end"), or false.
bool ReadCacheBlock(const std::string& path, const std::string& cache, std::vector<std::string>* lines) {
    std::string text;
    if (!ReadText(path, &text)) return false;
    std::istringstream in(text);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string first, second;
        words >> first >> second;
        if (!inside) {
            inside = first == "cache" && second == "file=" + cache;
        } else if (first == "end") {
            return true;
        } else {
            lines->push_back(line);
        }
    }
    return false;
}

// The files of the animation sets the module binds while it sets up (read from its calls with a
// recording table), or false with the reason.
bool ModuleSetFiles(const char* file, std::vector<std::string>* files, std::string* why) {
    const std::filesystem::path path = std::filesystem::absolute(file);
    setenv("OSTWICK_LEVELS", path.parent_path().c_str(), 1);
    const std::string name = path.stem().string() + ".dll";
    CRecordingGameFuncs recording;
    const int loaded = loadLevelModuleWith(name.c_str(), &recording.Table());
    if (!loaded) *why = GetLevelModuleFailure();
    for (const RecordedRowCall& call : recording.Calls()) {
        const AnimSet* set = AnimSetOfRow(call.row);
        for (int32_t i = 0; set && i < set->count; ++i) files->push_back(set->bindings[i].fileName);
    }
    unloadLevelModule();
    return loaded != 0;
}

// The animation files an owanim list makes ("anim NAME" and "alias FILE ANIM"), lower case with
// ".prs", into `made`; false when the list cannot be read.
bool ReadMadeAnims(const std::string& path, std::set<std::string>* made) {
    std::string text;
    if (!ReadText(path, &text)) return false;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string first, second;
        words >> first >> second;
        if ((first != "anim" && first != "alias") || second.empty()) continue;
        std::string key;
        for (char c : second + ".prs") key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        made->insert(key);
    }
    return true;
}

// The event lines of every bank block ("sbk file=NAME" ... "end") of a sound description, by the
// bank's lower-case file name.
void ReadBankBlocks(const std::string& path, std::map<std::string, std::vector<std::string>>* banks) {
    std::string text;
    if (!ReadText(path, &text)) return;
    std::istringstream in(text);
    std::vector<std::string>* current = nullptr;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string first, second;
        words >> first >> second;
        if (!current) {
            if (first != "sbk" || second.compare(0, 5, "file=") != 0) continue;
            std::string bank = second.substr(5);
            for (char& c : bank) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            current = &(*banks)[bank];
        } else if (first == "end") {
            current = nullptr;
        } else if (first == "event") {
            current->push_back(line);
        }
    }
}

struct WorldOptions {
    const char* soundBase = nullptr;
    const char* module = nullptr;
    std::vector<std::string> made;  // owanim lists whose files the level's data already holds
};

int World(const char* needsPath, const char* layoutPath, const char* outDir, const WorldOptions& options) {
    const char* const soundBase = options.soundBase;
    const levelneeds::Needs needs = levelneeds::ReadNeedsFile(needsPath);
    std::string layoutText;
    if (!ReadText(layoutPath, &layoutText)) {
        std::fprintf(stderr, "owlevel: cannot read %s\n", layoutPath);
        return 1;
    }
    const leastworld::Layout layout = leastworld::ReadLayout(layoutText, layoutPath, needs);
    for (const std::string& error : needs.errors) std::fprintf(stderr, "owlevel: %s\n", error.c_str());
    for (const std::string& error : layout.errors) std::fprintf(stderr, "owlevel: %s\n", error.c_str());
    if (!needs.errors.empty() || !layout.errors.empty()) return 1;
    const std::string name = LevelNameOf(needsPath);
    std::vector<std::string> baseCache;
    if (soundBase) {
        // FILE:CACHE, the block of the description the level's cache starts from.
        const std::string base = soundBase;
        const size_t colon = base.rfind(':');
        if (colon == std::string::npos || !ReadCacheBlock(base.substr(0, colon), base.substr(colon + 1), &baseCache)) {
            std::fprintf(stderr, "owlevel: --sound-base %s: no such cache block\n", soundBase);
            return 1;
        }
    }
    std::map<std::string, std::vector<std::string>> baseBanks;
    if (soundBase) {
        const std::string base = soundBase;
        ReadBankBlocks(base.substr(0, base.rfind(':')), &baseBanks);
    }
    std::vector<std::string> setFiles;
    if (options.module) {
        std::vector<std::string> bound;
        std::string why;
        if (!ModuleSetFiles(options.module, &bound, &why)) {
            std::fprintf(stderr, "owlevel: --module %s: %s\n", options.module, why.c_str());
            return 1;
        }
        std::set<std::string> made;
        for (const std::string& list : options.made) {
            if (!ReadMadeAnims(list, &made)) {
                std::fprintf(stderr, "owlevel: --made %s: cannot read it\n", list.c_str());
                return 1;
            }
        }
        for (const std::string& file : bound) {
            std::string key;
            for (char c : file) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (!made.count(key)) setFiles.push_back(file);
        }
    }
    const leastworld::World world = leastworld::MakeWorld(name, needs, layout, baseCache, baseBanks, setFiles);
    std::error_code error;
    std::filesystem::create_directories(outDir, error);
    const std::filesystem::path dir(outDir);
    if (!WriteText(dir / ("OW_" + name + ".env.txt"), world.env) ||
        !WriteText(dir / ("OW_" + name + ".loc.txt"), world.strings) || !WriteText(dir / "anims.txt", world.anims) ||
        !WriteText(dir / "sound.txt", world.sound) || !WriteText(dir / (name + ".fas.txt"), world.pools) ||
        !WriteText(dir / (name + ".nav.txt"), world.routes) || !WriteText(dir / "cameras.txt", world.cameras) ||
        !WriteText(dir / (name + ".parked.txt"), "# " + name + "'s parked needs entries, written by owlevel world.\n" +
                                                     world.parkedList)) {
        std::fprintf(stderr, "owlevel: cannot write into %s\n", outDir);
        return 1;
    }
    if (!world.partsModel.empty() && !WriteText(dir / (world.partsModel + ".txt"), world.partsModelText)) {
        std::fprintf(stderr, "owlevel: cannot write into %s\n", outDir);
        return 1;
    }
    if (!world.mapSheet.empty()) {
        // owimg build reads the list and its page beside it.
        const std::string stem = world.mapSheet.substr(0, world.mapSheet.size() - 4);
        if (!WriteText(dir / (stem + ".txt"), world.mapList) ||
            !WritePngFile((dir / (world.mapPage + ".png")).string(), world.mapPixels, leastworld::kMapPageSize,
                          leastworld::kMapPageSize)) {
            std::fprintf(stderr, "owlevel: cannot write into %s\n", outDir);
            return 1;
        }
    }
    std::filesystem::create_directories(dir / "movies", error);
    for (const auto& [movie, text] : world.movies) {
        if (!WriteText(dir / "movies" / (movie + ".txt"), text)) {
            std::fprintf(stderr, "owlevel: cannot write into %s\n", outDir);
            return 1;
        }
    }
    std::printf("%s: %zu needs, %zu placed, %zu parked\n", name.c_str(), needs.entries.size(), layout.placed.size(),
                world.parked.size());
    for (const std::string& parked : world.parked) std::printf("  parked: %s\n", parked.c_str());
    return 0;
}

// Whether the object's model has a node of that name (as the part and clock rows look it up).
bool ModelHasNode(const CHLO& object, const char* name) {
    const CEnvObject* model = object.Instance ? object.Instance->object : nullptr;
    const uint32_t hashes[2] = {GetNameHash(name), CalcHash(name)};
    for (const CEnvObject* node = model; node; node = node->nextNode) {
        if (node->nodeHash == hashes[0] || node->nodeHash == hashes[1]) return true;
    }
    return false;
}

// What the level start reads besides the world: the files of its data folder and of the level's
// own folder (found in any case, as the catalogue finds them), its texts (OW_NAME.loc) and its route markers (OW_NAME.rmd).
class LevelFiles {
public:
    // own: the level's own files (owlevel check --files), found before the data folder's.
    LevelFiles(const std::string& folder, const std::string& name, const char* own) : m_folder(folder) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            m_names[Lower(entry.path().filename().string())] = entry.path().string();
        }
        if (own) {
            for (const auto& entry : std::filesystem::directory_iterator(own, error)) {
                m_names[Lower(entry.path().filename().string())] = entry.path().string();
            }
        }
        const std::string loc = folder + "/OW_" + name + ".loc";
        m_textsRead = m_locale.SetLocaleFile(loc.c_str(), 0) != 0;
        std::string bytes;
        if (ReadText(folder + "/OW_" + name + ".rmd", &bytes)) {
            m_markers = ParseRouteMarkers(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &m_routeReason);
        } else {
            m_routeReason = "OW_" + name + ".rmd cannot be read";
        }
    }

    bool Text(uint32_t hash) const { return m_textsRead && m_locale.HasString(hash); }

    // "" when the file is there and reads as what its extension says (a bank as a bank, a sprite
    // sheet as a sheet with sprites whose pages load on the world's device).
    std::string FileFault(const std::string& file, CLevelWorld& world) const {
        const auto found = m_names.find(Lower(file));
        std::string bytes;
        if (found == m_names.end() || !ReadText(found->second, &bytes)) return "no such file in the level's data";
        if (bytes.empty()) return "the file is empty";
        if (Lower(file).ends_with(".sbk")) {
            ByteReader reader(bytes.data(), bytes.size());
            CInformationBank information;
            CSoundBank bank;
            if (!bank.Load(reader, information)) return "the file does not read as a bank";
        }
        if (Lower(file).ends_with(".img")) {
            CSpriteRender sheet(&world.GetDevice(), &world.GetCamera(), world.GetTextures());
            if (!sheet.ReadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()),
                                      (m_folder + "/").c_str(), 2) ||
                sheet.GetSpriteCount() == 0) {
                return "the file does not read as a sprite sheet";
            }
            if (world.GetTextures()) world.GetTextures()->LoadTextures(nullptr);
            for (int page = 0; page < sheet.GetPageCount(); ++page) {
                const CTexturePage* texture = sheet.GetPage(page);
                if (!texture || !texture->texture) return "the sheet's page " + std::to_string(page) + " does not load";
            }
        }
        return "";
    }

    // "" when both markers exist and are linked.
    std::string RouteFault(int64_t a, int64_t b) const {
        if (!m_markers) return "no route markers: " + m_routeReason;
        const int64_t count = m_markers->GetCount();
        if (a >= count || b >= count) return "no such marker (the level has " + std::to_string(count) + ")";
        if (!m_markers->IsLinked(static_cast<uint16_t>(a), static_cast<uint16_t>(b)) &&
            !m_markers->IsLinked(static_cast<uint16_t>(b), static_cast<uint16_t>(a))) {
            return "the markers are not linked";
        }
        return "";
    }

private:
    static std::string Lower(std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }

    std::string m_folder;
    std::map<std::string, std::string> m_names;
    CLocale m_locale;
    bool m_textsRead = false;
    std::unique_ptr<CMarkerManager> m_markers;
    std::string m_routeReason;
};

// Whether the object's type is one the entry's kind may be.
bool ObjectKindFits(const levelneeds::Need& need, const CHLO& object) {
    using levelneeds::NeedKind;
    switch (need.kind) {
    case NeedKind::UNIT:
        return need.name == "dog" ? object.Type == HLOT_ANIMAL : object.Type == HLOT_SOLDIER;
    case NeedKind::ITEM: return object.Type == HLOT_INVENTORY || object.Type == HLOT_WEAPON;
    case NeedKind::VEHICLE: return object.Type == HLOT_VEHICLE;
    case NeedKind::DOOR: return object.Type == HLOT_DOOR;
    case NeedKind::OBJECT:
    case NeedKind::LADDER:
    case NeedKind::CLOCK: return object.Type == HLOT_FEATURE || object.Type == HLOT_BUILDING;
    default: return false;
    }
}

// A flying vehicle whose statistics give it crew places: the game refuses them with a report at
// the level start ("Cannot have crew for flying vehicle"), so the data is wrong. Empty when fine.
std::string FlyingCrewFault(const CHLO& object) {
    const auto* vehicle = dynamic_cast<const CHLOVehicle*>(&object);
    const BaseVehicleStat* base = vehicle ? vehicle->GetBaseStat() : nullptr;
    if (!base || !vehicle->IsFlying() || base->crewSize == 0) return "";
    const VehicleStat* stat = vehicle->GetVehicleStat();
    return std::string("the flying vehicle ") + (stat ? stat->name : "?") + " has " + std::to_string(base->crewSize) +
           " crew places (" + base->name + "), which the game refuses";
}

// The level's own copy of a file when --files has one, else DATADIR's.
std::string LevelFile(const char* dataDir, const char* filesDir, const std::string& relative) {
    if (filesDir) {
        const std::string own = std::string(filesDir) + "/" + relative;
        if (std::filesystem::exists(own)) return own;
    }
    return std::string(dataDir) + "/" + relative;
}

struct CheckOptions {
    const char* needsFile = nullptr;
    const char* filesDir = nullptr;
    const char* parkedFile = nullptr;  // owlevel world's NAME.parked.txt
    const char* logsDir = nullptr;     // the kept recordings
    const char* allowFile = nullptr;   // parked entries let pass, with their reasons
};

int Check(const char* dataFolder, const char* name, const CheckOptions& options) {
    const char* needsPath = options.needsFile;
    const char* filesDir = options.filesDir;
    auto absolute = [](const char* path) { return path ? std::filesystem::absolute(path).string() : std::string(); };
    const std::string parkedPath = absolute(options.parkedFile);
    const std::string logsPath = absolute(options.logsDir);
    const std::string allowPath = absolute(options.allowFile);
    // The world's loading enters the folder: the paths read after it are absolute.
    const std::string dataPath = std::filesystem::absolute(dataFolder).string();
    const char* const dataDir = dataPath.c_str();
    const std::string filesPath = filesDir ? std::filesystem::absolute(filesDir).string() : std::string();
    if (filesDir) filesDir = filesPath.c_str();
    const std::string listPath = needsPath ? needsPath : std::string(dataDir) + "/" + name + ".needs.txt";
    const levelneeds::Needs needs = levelneeds::ReadNeedsFile(listPath);
    for (const std::string& error : needs.errors) std::fprintf(stderr, "owlevel: %s\n", error.c_str());
    if (!needs.errors.empty()) return 1;
    // The world's camera section goes to the camera manager current while it loads, as at the
    // level start.
    CCameraManager cameras(nullptr);
    CCameraManager* const previousCameras = g_pCameraManager;
    g_pCameraManager = &cameras;
    CLevelWorld world;
    world.UseLightSlots(200);  // the game's count: levels name their lights by slot
    const std::string envName = std::string("OW_") + name;
    const int loaded = world.Load(dataDir, envName.c_str());
    const LevelFiles files(dataDir, name, filesDir);
    std::vector<std::string> missing;
    if (!loaded) missing.push_back("the world " + envName + ".env does not load");
    // Every game object of a least world names its ground as the zone it hangs on and is drawn
    // in: a ground whose model the environment refuses (a plain model as a landscape) is removed,
    // and then no zone is drawn and the objects hang on nothing. A warning, not a missing entry,
    // while levels whose recordings were made on such a world still stand on one.
    const bool groundLost = loaded && !world.GetEnvironment().FindInstance("Camp");
    using levelneeds::NeedKind;
    for (const levelneeds::Need& need : needs.entries) {
        if (!loaded) break;
        const std::string line = levelneeds::FormatNeed(need);
        switch (need.kind) {
        case NeedKind::UNIT:
        case NeedKind::ITEM:
        case NeedKind::VEHICLE:
        case NeedKind::OBJECT:
        case NeedKind::DOOR:
        case NeedKind::LADDER:
        case NeedKind::CLOCK: {
            const CHLO* object = g_pHLOManager ? g_pHLOManager->GetHLO(static_cast<int32_t>(need.id)) : nullptr;
            if (!object) {
                missing.push_back(line + ": no such object");
            } else if (!ObjectKindFits(need, *object)) {
                missing.push_back(line + ": the world's object " + std::to_string(need.id) + " is of type " +
                                  HLOTypeName(object->Type));
            } else if (std::string why = FlyingCrewFault(*object); !why.empty()) {
                missing.push_back(line + ": " + why);
            }
            break;
        }
        case NeedKind::WAYPOINT:
        case NeedKind::SPAWN:
        case NeedKind::SEAT:
            if (!g_pWaypointManager || need.id >= g_pWaypointManager->GetCount()) missing.push_back(line + ": no such waypoint");
            break;
        case NeedKind::REGION: {
            const _REGION* region = g_pRegionManager ? g_pRegionManager->GetRegion(static_cast<int32_t>(need.id)) : nullptr;
            if (!region) {
                missing.push_back(line + ": no such region");
                break;
            }
            // Regions are found by their place in the world; the worlds owlevel writes name them
            // after it ("R49"), so a region that lost its place shows by its name.
            const std::string own = "R" + std::to_string(need.id);
            if (region->nameHash == CalcHash(own.c_str())) break;
            for (int32_t other = 0; other <= g_pRegionManager->GetCount(); ++other) {
                const std::string name = "R" + std::to_string(other);
                if (region->nameHash == CalcHash(name.c_str())) {
                    missing.push_back(line + ": the world's region " + std::to_string(need.id) + " is " + name);
                }
            }
            break;
        }
        case NeedKind::LIGHT: {
            CLights* lights = world.GetEnvironment().GetLights();
            if (!lights || need.id >= lights->GetCapacity() || !lights->GetLight(static_cast<int>(need.id))) {
                missing.push_back(line + ": no such light");
            }
            break;
        }
        case NeedKind::MOVIE: {
            // Read as the level's movie list reads it; a scene the script cannot start (no manual
            // trigger) is refused, so that a cut-scene a level waits for always ends.
            std::string text;
            const std::string path = LevelFile(dataDir, filesDir, "Data/EMovies/" + need.name + ".txt");
            if (!ReadText(path, &text) || text.empty()) {
                missing.push_back(line + ": no such cut-scene");
                break;
            }
            CEMovieManager movies;
            CEMovieManager* const previous = g_pEMovieManager;
            g_pEMovieManager = &movies;
            LoadLevelMovies(nullptr, nullptr, 0);  // the reader's tables, once the manager is current
            CEMovie* movie = movies.AddMovieText(text.data(), text.data() + text.size(), need.name.c_str());
            if (!movie) {
                missing.push_back(line + ": the cut-scene does not read");
            } else if (!movie->FindManualTrigger(nullptr)) {
                missing.push_back(line + ": the cut-scene has no manual trigger");
            }
            movies.Purge();
            g_pEMovieManager = previous;
            break;
        }
        case NeedKind::ANIM:
        case NeedKind::KAN: {
            const char* folder = need.kind == NeedKind::ANIM ? "/Data/Characters/Anims/" : "/Data/Characters/KeyAnims/";
            std::string text;
            if (!ReadText(std::string(dataDir) + folder + need.name, &text) || text.empty()) {
                missing.push_back(line + ": no such animation file");
            }
            break;
        }
        case NeedKind::SOUND: {
            // The bank as the game reads it, then the event by its id.
            std::string bytes;
            if (!ReadText(LevelFile(dataDir, filesDir, need.name), &bytes) || bytes.empty()) {
                missing.push_back(line + ": no such bank");
                break;
            }
            ByteReader reader(bytes.data(), bytes.size());
            CInformationBank information;
            CSoundBank bank;
            if (!bank.Load(reader, information)) {
                missing.push_back(line + ": the bank does not read");
            } else if (need.id > 0xFFFF || !bank.FindEvent(static_cast<uint16_t>(need.id))) {
                missing.push_back(line + ": the bank has no such event");
            }
            break;
        }
        case NeedKind::CAMERA: {
            // Levels name their cameras by their place in the section; the game adds the
            // section's records first.
            const int32_t made = cameras.GetCameraCount() - CCameraManager::kViewportCameras;
            const CameraRecord* camera = need.id < made ? cameras.GetCamera(static_cast<int32_t>(need.id)) : nullptr;
            if (!camera || camera->flags == 0) missing.push_back(line + ": no such camera");
            break;
        }
        case NeedKind::TEXT:
            if (!files.Text(static_cast<uint32_t>(need.id))) missing.push_back(line + ": the level's texts lack it");
            break;
        case NeedKind::FILE:
            if (std::string why = files.FileFault(need.name, world); !why.empty()) missing.push_back(line + ": " + why);
            break;
        case NeedKind::PART: {
            const CHLO* object = g_pHLOManager ? g_pHLOManager->GetHLO(static_cast<int32_t>(need.id)) : nullptr;
            if (!object) {
                missing.push_back(line + ": no such object");
            } else if (!ModelHasNode(*object, need.name.c_str())) {
                missing.push_back(line + ": object " + std::to_string(need.id) + "'s model has no node " + need.name);
            }
            break;
        }
        case NeedKind::ROUTE:
            if (std::string why = files.RouteFault(need.id, need.second); !why.empty()) missing.push_back(line + ": " + why);
            break;
        default:
            break;
        }
        if (need.kind == NeedKind::CLOCK) {
            // A clock is a feature whose model has both hands.
            const CHLO* object = g_pHLOManager ? g_pHLOManager->GetHLO(static_cast<int32_t>(need.id)) : nullptr;
            for (const char* hand : {"CLOCK_HOURHAND", "CLOCK_MINHAND"}) {
                if (object && object->Type == HLOT_FEATURE && !ModelHasNode(*object, hand)) {
                    missing.push_back(line + ": object " + std::to_string(need.id) + "'s model has no node " + hand);
                }
            }
            if (object && object->Type != HLOT_FEATURE && ObjectKindFits(need, *object)) {
                missing.push_back(line + ": the world's object " + std::to_string(need.id) + " is of type " +
                                  HLOTypeName(object->Type) + ", not a feature");
            }
        }
    }
    g_pCameraManager = previousCameras;
    // Without its ground the world loses the zone every object hangs on: nothing of it is drawn
    // and no object stands anywhere, so the level cannot be played.
    if (groundLost) {
        missing.push_back("the world's ground Camp did not load (is its model a landscape?): "
                          "nothing of the world is drawn");
    }
    // The parked entries held against the level's play.
    parkedcheck::Result parked;
    if (options.parkedFile) {
        parked = parkedcheck::CheckParked(name, parkedPath, logsPath, allowPath);
        for (const std::string& error : parked.errors) missing.push_back(error);
    }
    if (options.parkedFile) {
        std::printf("%s: %zu needs, %zu placed, %zu parked, %zu missing, %zu parked in play\n", name,
                    needs.entries.size(), needs.entries.size() - parked.parked, parked.parked, missing.size(),
                    parked.failures.size());
    } else {
        std::printf("%s: %zu needs, %zu missing\n", name, needs.entries.size(), missing.size());
    }
    for (const std::string& line : missing) std::printf("  missing: %s\n", line.c_str());
    for (const std::string& line : parked.allowed) std::printf("  parked, allowed: %s\n", line.c_str());
    for (const std::string& line : parked.keptOff) std::printf("  parked, out of play: %s\n", line.c_str());
    for (const std::string& line : parked.failures) std::printf("  parked in play: %s\n", line.c_str());
    return missing.empty() && parked.failures.empty() ? 0 : 1;
}

}  // namespace owlevel

int main(int argc, char** argv) {
    MEM_OWNER("owlevel", "main");
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        owlevel::PrintUsage(stdout);
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "probe") == 0) {
        // probe FILE.so, or probe FOLDER NAME: the module NAME.so of a levels folder; then any
        // "--answer ROW=VALUE": the row answers that value instead of its failure value.
        std::vector<std::pair<int32_t, int32_t>> answers;
        int words = argc;
        while (words >= 5 && std::strcmp(argv[words - 2], "--answer") == 0) {
            int row = -1;
            int value = 0;
            char rest = 0;
            if (std::sscanf(argv[words - 1], "%d=%d%c", &row, &value, &rest) != 2 || row < 0 || row >= kGameFuncsRows) {
                std::fprintf(stderr, "owlevel probe: --answer %s: expected ROW=VALUE with a row of the table\n", argv[words - 1]);
                return 2;
            }
            answers.insert(answers.begin(), {row, value});
            words -= 2;
        }
        if (words == 3) return owlevel::Probe(argv[2], answers);
        if (words != 4) {
            owlevel::PrintUsage(stderr);
            return 2;
        }
        // A data folder finds its modules beside it, in the levels folder (bin/data, bin/levels).
        const std::filesystem::path folder(argv[2]);
        const std::string file = std::string(argv[3]) + ".so";
        std::filesystem::path module = folder / file;
        if (!std::filesystem::exists(module) && std::filesystem::exists(folder / ".." / "levels" / file)) {
            module = folder / ".." / "levels" / file;
        }
        return owlevel::Probe(module.string().c_str(), answers);
    }

    if (argc >= 6 && std::strcmp(argv[1], "world") == 0 && std::strcmp(argv[4], "-o") == 0) {
        owlevel::WorldOptions options;
        for (int i = 6; i < argc; i += 2) {
            if (i + 1 >= argc) {
                owlevel::PrintUsage(stderr);
                return 2;
            }
            if (std::strcmp(argv[i], "--sound-base") == 0) {
                options.soundBase = argv[i + 1];
            } else if (std::strcmp(argv[i], "--module") == 0) {
                options.module = argv[i + 1];
            } else if (std::strcmp(argv[i], "--made") == 0) {
                options.made.push_back(argv[i + 1]);
            } else {
                owlevel::PrintUsage(stderr);
                return 2;
            }
        }
        return owlevel::World(argv[2], argv[3], argv[5], options);
    }
    if (argc >= 4 && argc % 2 == 0 && std::strcmp(argv[1], "check") == 0) {
        owlevel::CheckOptions options;
        bool usage = true;
        for (int i = 4; i + 1 < argc; i += 2) {
            if (std::strcmp(argv[i], "--needs") == 0) {
                options.needsFile = argv[i + 1];
            } else if (std::strcmp(argv[i], "--files") == 0) {
                options.filesDir = argv[i + 1];
            } else if (std::strcmp(argv[i], "--parked") == 0) {
                options.parkedFile = argv[i + 1];
            } else if (std::strcmp(argv[i], "--logs") == 0) {
                options.logsDir = argv[i + 1];
            } else if (std::strcmp(argv[i], "--allow") == 0) {
                options.allowFile = argv[i + 1];
            } else {
                usage = false;
            }
        }
        if (usage) return owlevel::Check(argv[2], argv[3], options);
    }
    if (argc >= 2 && std::strcmp(argv[1], "rows") == 0) {
        const char* family = nullptr;
        for (int i = 2; i < argc; ++i) {
            if (std::strcmp(argv[i], "--owner") == 0 && i + 1 < argc) {
                family = argv[++i];
            } else {
                owlevel::PrintUsage(stderr);
                return 2;
            }
        }
        return owlevel::Rows(family);
    }
    owlevel::PrintUsage(stderr);
    return 2;
}
