// owlevel: the level-script contract from the outside. "rows" prints the script-function table's
// row list as the game reads it; "probe" loads a level module as the game does, with a recording
// table, and prints every row its set-up called with its typed arguments (ids by their kind), the
// level table it handed back and the set-up it registered, or why it could not be loaded.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Core/Hash.h"
#include "Core/ByteStream.h"
#include "Core/MemTrack.h"
#include "media/cutscene/EMovie.h"
#include "media/cutscene/EMovieManager.h"
#include "media/cutscene/LevelMovies.h"
#include "media/sound/InformationBank.h"
#include "media/sound/SoundBank.h"
#include "objects/HLO.h"
#include "objects/HLOManager.h"
#include "render/Lights.h"
#include "tools/owenv/LevelWorld.h"
#include "tools/owlevel/LeastWorld.h"
#include "tools/owlevel/LevelNeeds.h"
#include "world/Environment.h"
#include "world/LadderList.h"
#include "world/RegionManager.h"
#include "world/WaypointManager.h"
#include "player/LevelTable.h"
#include "player/script/GameFuncRows.h"
#include "player/script/LevelModule.h"
#include "player/script/LevelTables.h"
#include "player/script/RecordingGameFuncs.h"
#include "player/script/RowCalls.h"
#include "player/script/StandInRows.h"

namespace owlevel {

void PrintUsage(std::FILE* to) {
    std::fputs(
        "usage: owlevel rows [--stand-ins] [--owner FAMILY]\n"
        "       owlevel probe FILE.so\n"
        "       owlevel world NEEDS LAYOUT -o DIR [--sound-base DESCRIPTION:CACHE]\n"
        "       owlevel check DATADIR NAME [--needs FILE] [--files DIR]\n"
        "\n"
        "rows   prints the 698 rows of the script-function table in row order: row, name, its\n"
        "       other names, prototype, family, whether it needs an existing object (guarded,\n"
        "       unguarded, no id), the answer when it finds nothing, the issue that builds it,\n"
        "       built or stand-in in the game's table, and where the level scripts or the movies\n"
        "       read it differently. --stand-ins keeps the rows that are stand-ins; --owner the\n"
        "       rows of one family (sound, clock, camera, mission, world, unitorder, ...).\n"
        "probe  loads the level module as the game does, hands it a script table whose rows\n"
        "       record their calls, and prints every row it called during LevelSetup with its\n"
        "       typed arguments and answer (in order), the six entries of the level table it\n"
        "       returned and its LevelSaveSize, then its set-up: banks, animation sets, slots, the\n"
        "       idle and face-talk tables it handed over, its files and its name id.\n"
        "world  from a level's needs list (levels/NAME/needs.txt) and its layout\n"
        "       (data/levels/NAME/layout.txt) writes the least world that holds every entry:\n"
        "       DIR/OW_NAME.env.txt for owenv build, DIR/OW_NAME.loc.txt for owloc build,\n"
        "       DIR/movies/MOVIE.txt for owmovie build (one a cut-scene), DIR/anims.txt for\n"
        "       owanim build after the demo figure and DIR/sound.txt for owsound build (the\n"
        "       level's cache, starting from the lines of --sound-base's cache block, and its\n"
        "       banks: speech lines as tones of their length, music events as short tunes); the\n"
        "       entries the layout leaves out are parked in its store area and listed.\n"
        "check  loads level NAME's world from DATADIR headless as the level start does (the\n"
        "       environment OW_NAME.env with the game's object factory and statistics tables) and\n"
        "       checks every entry of its needs list (default DATADIR/NAME.needs.txt) for presence\n"
        "       and kind (objects, waypoints, seats, spawn points, regions, lights, cut-scenes,\n"
        "       animation files, sounds in their banks) and that the world's ground loaded;\n"
        "       prints \"NAME: N needs, 0 missing\", else\n"
        "       each missing entry. --files: a folder laid out as DATADIR, searched first for\n"
        "       banks and cut-scenes (the level's own, whose names other levels share).\n"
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

int Rows(bool standInsOnly, const char* family) {
    int32_t aliasCount = 0;
    const GameRowAlias* aliases = GameRowAliases(&aliasCount);
    const GameFuncs& table = *GetGameFuncs();
    int printed = 0;
    for (int32_t row = 0; row < kGameFuncsRows; ++row) {
        const GameRowInfo& info = GameRow(row);
        const bool standIn = IsStandInRow(table, row) != 0;
        if (standInsOnly && !standIn) continue;
        if (family && std::strcmp(family, info.family) != 0) continue;
        std::printf("%d %s: %s %s; %s; %s; fails %s; issue %d; %s\n", row, info.name, info.result, info.parameters,
                    info.family, GameRowGuardName(info.guard), FailText(info).c_str(), info.owner,
                    standIn ? "stand-in" : "built");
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
        } else if (call.row >= 7 && call.row <= 35) {
            std::printf("  animation set %s\n", info.name);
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
            std::printf("  idle table, %d entries\n", length);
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

int Probe(const char* file) {
    // The game finds "X.dll" as X.so in its levels folder; here that folder is the file's own.
    const std::filesystem::path path = std::filesystem::absolute(file);
    setenv("OSTWICK_LEVELS", path.parent_path().c_str(), 1);
    const std::string name = path.stem().string() + ".dll";

    CRecordingGameFuncs recording;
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

int World(const char* needsPath, const char* layoutPath, const char* outDir, const char* soundBase) {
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
    const leastworld::World world = leastworld::MakeWorld(name, needs, layout, baseCache, baseBanks);
    std::error_code error;
    std::filesystem::create_directories(outDir, error);
    const std::filesystem::path dir(outDir);
    if (!WriteText(dir / ("OW_" + name + ".env.txt"), world.env) ||
        !WriteText(dir / ("OW_" + name + ".loc.txt"), world.strings) || !WriteText(dir / "anims.txt", world.anims) ||
        !WriteText(dir / "sound.txt", world.sound)) {
        std::fprintf(stderr, "owlevel: cannot write into %s\n", outDir);
        return 1;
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

// The level's own copy of a file when --files has one, else DATADIR's.
std::string LevelFile(const char* dataDir, const char* filesDir, const std::string& relative) {
    if (filesDir) {
        const std::string own = std::string(filesDir) + "/" + relative;
        if (std::filesystem::exists(own)) return own;
    }
    return std::string(dataDir) + "/" + relative;
}

int Check(const char* dataFolder, const char* name, const char* needsPath, const char* filesDir) {
    // The world's loading enters the folder: the paths read after it are absolute.
    const std::string dataPath = std::filesystem::absolute(dataFolder).string();
    const char* const dataDir = dataPath.c_str();
    const std::string filesPath = filesDir ? std::filesystem::absolute(filesDir).string() : std::string();
    if (filesDir) filesDir = filesPath.c_str();
    const std::string listPath = needsPath ? needsPath : std::string(dataDir) + "/" + name + ".needs.txt";
    const levelneeds::Needs needs = levelneeds::ReadNeedsFile(listPath);
    for (const std::string& error : needs.errors) std::fprintf(stderr, "owlevel: %s\n", error.c_str());
    if (!needs.errors.empty()) return 1;
    CLevelWorld world;
    world.UseLightSlots(200);  // the game's count: levels name their lights by slot
    const std::string envName = std::string("OW_") + name;
    const int loaded = world.Load(dataDir, envName.c_str());
    std::vector<std::string> missing;
    if (!loaded) missing.push_back("the world " + envName + ".env does not load");
    // Every game object of a least world names its ground as the zone it hangs on and is drawn
    // in: a ground whose model the environment refuses (a plain model as a landscape) is removed,
    // and then no zone is drawn and the objects hang on nothing.
    if (loaded && !world.GetEnvironment().FindInstance("Camp")) {
        missing.push_back("the world's ground Camp did not load (is its model a landscape?)");
    }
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
        default:
            // Cameras, texts and files are not checked yet.
            break;
        }
    }
    if (missing.empty()) {
        std::printf("%s: %zu needs, 0 missing\n", name, needs.entries.size());
        return 0;
    }
    std::printf("%s: %zu needs, %zu missing\n", name, needs.entries.size(), missing.size());
    for (const std::string& line : missing) std::printf("  missing: %s\n", line.c_str());
    return 1;
}

}  // namespace owlevel

int main(int argc, char** argv) {
    MEM_OWNER("owlevel", "main");
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        owlevel::PrintUsage(stdout);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "probe") == 0) return owlevel::Probe(argv[2]);
    if ((argc == 6 || (argc == 8 && std::strcmp(argv[6], "--sound-base") == 0)) && std::strcmp(argv[1], "world") == 0 &&
        std::strcmp(argv[4], "-o") == 0) {
        return owlevel::World(argv[2], argv[3], argv[5], argc == 8 ? argv[7] : nullptr);
    }
    if (argc >= 4 && argc % 2 == 0 && std::strcmp(argv[1], "check") == 0) {
        const char* needsFile = nullptr;
        const char* filesDir = nullptr;
        bool usage = true;
        for (int i = 4; i + 1 < argc; i += 2) {
            if (std::strcmp(argv[i], "--needs") == 0) {
                needsFile = argv[i + 1];
            } else if (std::strcmp(argv[i], "--files") == 0) {
                filesDir = argv[i + 1];
            } else {
                usage = false;
            }
        }
        if (usage) return owlevel::Check(argv[2], argv[3], needsFile, filesDir);
    }
    if (argc >= 2 && std::strcmp(argv[1], "rows") == 0) {
        bool standIns = false;
        const char* family = nullptr;
        for (int i = 2; i < argc; ++i) {
            if (std::strcmp(argv[i], "--stand-ins") == 0) {
                standIns = true;
            } else if (std::strcmp(argv[i], "--owner") == 0 && i + 1 < argc) {
                family = argv[++i];
            } else {
                owlevel::PrintUsage(stderr);
                return 2;
            }
        }
        return owlevel::Rows(standIns, family);
    }
    owlevel::PrintUsage(stderr);
    return 2;
}
