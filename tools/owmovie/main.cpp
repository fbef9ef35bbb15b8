// owmovie: makes, inspects and plays in-engine movie scripts.
//   owmovie build DESC --version V -o MOVIE.txt   a movie script at version V (0..13)
//   owmovie dump MOVIE.txt                         the movie as the game reads it
//   owmovie events                                 the 130 event kinds and their argument kinds
//   owmovie run MOVIE.txt [--env LEVEL.env] [--fire TRIGGER] [--frames N] [--dt S] [--skip-at FRAME]
//               [--real-clock]                     the movie played headless, as a timeline; with
//                                                  --env in the level's world, so that its
//                                                  instances, waypoints, regions, cameras and game
//                                                  objects are found
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/TimeSource.h"
#include "media/camera/CameraManager.h"
#include "media/cutscene/CutSceneObjectQueries.h"
#include "media/cutscene/EMovieManager.h"
#include "media/cutscene/LevelMovies.h"
#include "media/cutscene/MovieEvents.h"
#include "objects/HLOManager.h"
#include "tests/support/RecordingScriptOperations.h"
#include "tools/moviewriter/MovieScriptWriter.h"
#include "tools/owenv/LevelWorld.h"
#include "world/Environment.h"
#include "world/RegionManager.h"
#include "world/WaypointManager.h"
#include "platform/gfx/NullGfxDevice.h"

namespace owmovie {

// Builds, lists and plays movie scripts from the command line. Build turns a line-based
// description into a moviewriter::Movie and lets the writer produce the script. Dump and Run read
// a script through LoadMovie into a CEMovieManager, after pointing the game's globals at local
// objects that a CommandGlobals guard later detaches. Dump prints the resulting structure; Run
// steps two hand-driven clocks frame by frame and prints what the recording script operations and
// the callbacks saw. Events just lists the event tables.
const char kUsage[] =
    "usage: owmovie build DESC --version V -o MOVIE.txt\n"
    "       owmovie dump MOVIE.txt\n"
    "       owmovie events\n"
    "       owmovie run MOVIE.txt [--env LEVEL.env] [--fire TRIGGER] [--frames N] [--dt S] [--skip-at FRAME]\n"
    "                   [--real-clock]\n"
    "\n"
    "The description of build, one item a line ('#' starts a comment; a value with blanks is\n"
    "double-quoted):\n"
    "  movie NAME | flags N | locale NAME | soundbank NAME | usecamera N | camera NAME |\n"
    "  switch N | position X Y Z                      the header\n"
    "  scene NAME                                     starts a scene\n"
    "  track NAME                                     starts a track block of the scene\n"
    "  event TYPE START DURATION FLAGS VALUE...       an event of the block: one value for each\n"
    "                                                 argument kind of TYPE (owmovie events)\n"
    "  trigger NAME TTYPE_... INT OPERAND...          a trigger\n"
    "  bind SCENE TRIGGER                             a binding\n";

// Splits a line into tokens; a double-quoted token keeps its blanks and its quotes.
std::vector<std::string> Tokens(const std::string& line) {
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        // A # starts a comment only where a token could begin; inside a word or between quotes it
        // is kept.
        if (i >= line.size() || line[i] == '#') break;
        size_t start = i;
        if (line[i] == '"') {
            // A quote that is not closed takes the rest of the line. The closing quote ends the
            // token even without a blank after it, so "a"b gives two tokens.
            const size_t close = line.find('"', i + 1);
            i = close == std::string::npos ? line.size() : close + 1;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        }
        tokens.push_back(line.substr(start, i - start));
    }
    return tokens;
}

// The length test keeps a token that is a single quote character as it is; its first and last
// characters are the same one.
std::string Unquote(const std::string& token) {
    return token.size() >= 2 && token.front() == '"' && token.back() == '"' ? token.substr(1, token.size() - 2) : token;
}

bool ReadFile(const char* path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

// The argument kinds of an event type, as the words of the format.
std::vector<std::string> KindWords(const std::string& type) {
    std::vector<std::string> words;
    for (int32_t i = 0; i < kMovieEventCount; ++i) {
        if (std::strcmp(MovieEventTable[i].name, type.c_str()) != 0) continue;
        // The event table and the description table share their index. MEVAR_NOVAR entries are
        // added here too, unlike in Events. A type that matches no name leaves the list empty,
        // which Build takes as an unknown event.
        for (int32_t kind : MovieEventDescTable[i].kinds) words.push_back(FindTextByValue(g_movieVarTable, kind));
    }
    return words;
}

int Build(int argc, char** argv) {
    // The options are expected in exactly this order and place, so the description is argv[2], the
    // version argv[4] and the output argv[6].
    if (argc != 7 || std::strcmp(argv[3], "--version") != 0 || std::strcmp(argv[5], "-o") != 0) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::string text;
    if (!ReadFile(argv[2], text)) {
        std::fprintf(stderr, "owmovie: cannot read %s\n", argv[2]);
        return 1;
    }
    moviewriter::Movie movie;
    movie.version = std::atoi(argv[4]);
    if (movie.version < 0 || movie.version > 13) {
        std::fprintf(stderr, "owmovie: version %d is not 0..13\n", movie.version);
        return 2;
    }
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        ++lineNumber;
        const std::vector<std::string> t = Tokens(line);
        if (t.empty()) continue;
        const std::string& key = t[0];
        // Each item and the tokens it needs, its own word included.
        static const std::pair<const char*, size_t> kItems[] = {
            {"movie", 2}, {"flags", 2}, {"locale", 2}, {"soundbank", 2}, {"usecamera", 2}, {"camera", 2},
            {"switch", 2}, {"position", 4}, {"scene", 2}, {"track", 2}, {"event", 5}, {"trigger", 4}, {"bind", 3}};
        // 0 stands for an unknown item, since each entry of the table needs at least two tokens.
        size_t needed = 0;
        for (const auto& item : kItems)
            if (key == item.first) needed = item.second;
        if (needed == 0) {
            std::fprintf(stderr, "owmovie: line %d: unknown item '%s'\n", lineNumber, key.c_str());
            return 1;
        }
        // The branches below index t up to the needed count without testing again. "position 1 2"
        // has three tokens where four are needed, and the message asks for 3 values.
        if (t.size() < needed) {
            std::fprintf(stderr, "owmovie: line %d: '%s' needs %zu values\n", lineNumber, key.c_str(), needed - 1);
            return 1;
        }
        if (key == "movie") movie.name = Unquote(t[1]);
        else if (key == "flags") movie.flags = std::atoi(t[1].c_str());
        else if (key == "locale") movie.localeFile = Unquote(t[1]);
        else if (key == "soundbank") movie.soundBank = Unquote(t[1]);
        else if (key == "usecamera") movie.useCamera = std::atoi(t[1].c_str());
        else if (key == "camera") movie.initialCamera = Unquote(t[1]);
        else if (key == "switch") movie.headerSwitch = std::atoi(t[1].c_str());
        else if (key == "position") {
            for (int i = 0; i < 3; ++i) movie.position[i] = static_cast<float>(std::atof(t[1 + i].c_str()));
        } else if (key == "scene") {
            movie.scenes.push_back(moviewriter::Scene{Unquote(t[1]), {}, -1});
        } else if (key == "track") {
            // A track goes to the scene started last, and an event to the last track block of that
            // scene. A new scene has no blocks yet, so an event straight after a scene line is
            // refused.
            if (movie.scenes.empty()) {
                std::fprintf(stderr, "owmovie: line %d: a track outside a scene\n", lineNumber);
                return 1;
            }
            movie.scenes.back().blocks.push_back(moviewriter::TrackBlock{Unquote(t[1]), {}, -1});
        } else if (key == "event") {
            if (movie.scenes.empty() || movie.scenes.back().blocks.empty()) {
                std::fprintf(stderr, "owmovie: line %d: an event outside a track\n", lineNumber);
                return 1;
            }
            moviewriter::Event event;
            event.type = t[1];
            event.start = static_cast<float>(std::atof(t[2].c_str()));
            event.duration = static_cast<float>(std::atof(t[3].c_str()));
            event.flags = std::atoi(t[4].c_str());
            event.kindWords = KindWords(event.type);
            // An unknown event is reported but does not end the build: it is still added, without
            // kind words, and the exit status is not affected.
            if (event.kindWords.empty()) std::fprintf(stderr, "owmovie: line %d: unknown event %s\n", lineNumber, t[1].c_str());
            // Everything after the five fixed tokens is passed on as a value, with its quotes
            // still in place, whereas names go through Unquote.
            event.values.assign(t.begin() + 5, t.end());
            movie.scenes.back().blocks.back().events.push_back(event);
        } else if (key == "trigger") {
            movie.triggers.push_back(moviewriter::Trigger{Unquote(t[1]), t[2], std::atoi(t[3].c_str()),
                                                          std::vector<std::string>(t.begin() + 4, t.end())});
        } else {
            // Only bind can get here: the table has refused unknown items, and every other item is
            // handled above.
            movie.bindings.push_back(moviewriter::Binding{Unquote(t[1]), Unquote(t[2])});
        }
    }
    std::ofstream out(argv[6], std::ios::binary);
    out << moviewriter::WriteMovieScript(movie);
    // Tests the stream once for both cases, as a file that could not be opened makes the write
    // fail too.
    if (!out) {
        std::fprintf(stderr, "owmovie: cannot write %s\n", argv[6]);
        return 1;
    }
    return 0;
}

// Goes to standard output, unlike the tool's own errors, so that the reports appear in sequence
// with the dump or the timeline.
void PrintReport(const char* line, void*) { std::printf("report: %s\n", line); }

// A command points the game's globals (the movie and camera managers, the clocks, the script
// operations, the object queries, the report sink) at its own locals. The guard, made after
// those locals, purges the movies and puts every global back on any way out of the command, so
// nothing is left pointing into a finished stack frame.
class CommandGlobals {
public:
    // Only remembers the manager; the command sets the globals itself afterwards. Because the
    // guard is declared after the objects they point to, it is destroyed before them.
    explicit CommandGlobals(CEMovieManager& manager) : m_manager(manager) {}
    CommandGlobals(const CommandGlobals&) = delete;
    CommandGlobals& operator=(const CommandGlobals&) = delete;
    ~CommandGlobals() {
        // The movies go first, while the managers, clocks and script operations are still
        // installed. The globals are then set to null or to their defaults, not to values they
        // held before the command, so a new global that a command sets needs a line here.
        m_manager.Purge();
        g_pEMovieManager = nullptr;
        g_pCameraManager = nullptr;
        g_cutSceneObjectQueries = CutSceneObjectQueries{};
        SetScriptOperations(nullptr);
        SetDebugMessageSink(nullptr, nullptr);
        g_pGameClock = nullptr;
        g_pRealClock = nullptr;
    }

private:
    // A reference, so the manager must be declared before the guard in each command.
    CEMovieManager& m_manager;
};

// The movie read by the game's reader, with the tables the level registers.
CEMovie* LoadMovie(CEMovieManager& manager, const char* path, std::string& text) {
    if (!ReadFile(path, text)) {
        std::fprintf(stderr, "owmovie: cannot read %s\n", path);
        return nullptr;
    }
    // Called without a movie list, for the tables alone, and ahead of AddMovieText, which reads
    // the script with them. The text buffer belongs to the caller and stays alive there along with
    // the movie.
    LoadLevelMovies(nullptr, nullptr, 0);
    return manager.AddMovieText(text.c_str(), text.c_str() + text.size(), nullptr);
}

void PrintParams(const MovieEventParams* p) {
    if (p == nullptr) return;
    // A default-made object supplies the default of each field, and only fields that differ from
    // it are printed. A value that a script sets to the default is therefore not shown.
    const MovieEventParams none;
    if (p->hlo != none.hlo) std::printf(" hlo=%d", p->hlo);
    if (p->second != none.second) std::printf(" second=%d", p->second);
    if (p->waypoint != none.waypoint) std::printf(" waypoint=%d", p->waypoint);
    if (p->value != none.value) std::printf(" value=%d", p->value);
    if (p->colour != none.colour) std::printf(" colour=0x%08x", static_cast<uint32_t>(p->colour));
    if (p->camera != none.camera) std::printf(" camera=%d", p->camera);
    if (p->light != none.light) std::printf(" light=%d", p->light);
    if (p->region != none.region) std::printf(" region=%d", p->region);
    if (p->particleKind != none.particleKind) std::printf(" particle=%d", p->particleKind);
    if (p->emitter != none.emitter) std::printf(" emitter=%d", p->emitter);
    if (p->explosionType != none.explosionType) std::printf(" explosion=%d", p->explosionType);
    if (p->effectSprite != none.effectSprite) std::printf(" sprite=%d", p->effectSprite);
    if (p->movementState != none.movementState) std::printf(" state=%d", p->movementState);
    if (p->soundId != none.soundId) std::printf(" sound=%d", p->soundId);
    if (p->soundEventId != none.soundEventId) std::printf(" soundevent=%d", p->soundEventId);
    if (p->hasPosition != none.hasPosition) std::printf(" positioned=%d", p->hasPosition);
    // This list and the names below are matched by position, so a field added to one needs its
    // name at the same place in the other. Unlike the fields above, these are compared with 0
    // rather than with their defaults.
    const float floats[] = {p->duration, p->speed, p->distance, p->position[0], p->position[1], p->position[2],
                            p->width, p->height, p->seconds, p->hours, p->minutes, p->radius};
    const char* floatNames[] = {"duration", "speed", "distance", "x", "y", "z", "width", "height", "seconds", "hours",
                                "minutes", "radius"};
    for (size_t i = 0; i < sizeof floats / sizeof floats[0]; ++i)
        if (floats[i] != 0.0f) std::printf(" %s=%g", floatNames[i], static_cast<double>(floats[i]));
    // For resolved pointers only their presence is shown; an address would differ from run to run.
    if (p->anim != nullptr) std::printf(" anim");
    if (p->keyAnim != nullptr) std::printf(" keyanim");
    if (p->instance != nullptr) std::printf(" instance");
    if (!p->text.empty()) std::printf(" text=\"%s\"", p->text.c_str());
    if (p->scene != nullptr) std::printf(" scene=\"%s\"", p->scene->name);
}

int Dump(int argc, char** argv) {
    if (argc != 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    CRecordingScriptOperations ops;
    CEMovieManager manager;
    // Declared after ops and manager and before any global is set, so that the early return for an
    // unreadable movie also detaches everything.
    const CommandGlobals restore(manager);
    SetScriptOperations(&ops);
    // The sink has to be in place before LoadMovie, so that what the reader reports is printed
    // ahead of the listing.
    SetDebugMessageSink(&PrintReport, nullptr);
    g_pEMovieManager = &manager;
    std::string text;
    const CEMovie* movie = LoadMovie(manager, argv[2], text);
    if (movie == nullptr) return 1;
    std::printf("movie \"%s\": version %d, flags 0x%x, use camera %d, switch %d, position %g %g %g\n", movie->name,
                g_eMovieGlobals.version, static_cast<uint32_t>(movie->flags), movie->useCamera, movie->headerSwitch,
                static_cast<double>(movie->headerPosition[0]), static_cast<double>(movie->headerPosition[1]),
                static_cast<double>(movie->headerPosition[2]));
    for (int32_t s = 0; s < movie->SceneCount(); ++s) {
        const CEMovieScene* scene = movie->GetScene(s);
        // The two special scenes are recognised by comparing pointers, so the marks follow the
        // movie's own links and not the scene names.
        std::printf("scene %d \"%s\"%s%s\n", s, scene->name, scene == movie->initialiseScene ? " (initialise)" : "",
                    scene == movie->finishedScene ? " (finished)" : "");
        for (const auto& track : scene->tracks) {
            std::printf("  track \"%s\": %d events\n", track->name, track->EventCount());
            for (const auto& event : track->events) {
                std::printf("    %8.3f %-28s flags %d", static_cast<double>(event->start), MovieEventTable[event->type].name,
                            event->flags);
                PrintParams(event->params.get());
                std::printf("\n");
            }
        }
    }
    for (size_t t = 0; t < movie->triggers.size(); ++t) {
        const CEMovieTrigger& trigger = movie->triggers[t];
        // A negative type is not looked up at all, and a type for which the table has no text is
        // printed as unknown as well.
        const char* type = trigger.type >= 0 ? FindTextByValue(g_movieTriggerTypeTable, trigger.type) : nullptr;
        std::printf("trigger %zu: %s selector %d armed %d radius %g timed %g talk %d%s%s\n", t, type ? type : "(unknown)",
                    trigger.selector, trigger.armed, static_cast<double>(trigger.radius),
                    static_cast<double>(trigger.timedValue), trigger.talkValue, trigger.region ? " region" : "",
                    trigger.waypoint ? " waypoint" : "");
    }
    for (const CEMovieBinding& binding : movie->bindings)
        std::printf("binding: trigger %d -> scene \"%s\"\n", binding.trigger, binding.scene ? binding.scene->name : "(none)");
    return 0;
}

int Events() {
    for (int32_t i = 0; i < kMovieEventCount; ++i) {
        std::printf("%3d %-28s", i, MovieEventTable[i].name);
        for (int32_t kind : MovieEventDescTable[i].kinds)
            if (kind != MEVAR_NOVAR) std::printf(" %s", FindTextByValue(g_movieVarTable, kind) + 6);
        std::printf("%s\n", MovieEventTable[i].execute == nullptr ? "  (no effect)" : "");
    }
    return 0;
}

// The run's callbacks print what the game side would be asked.
int g_frame = 0;
// Negative means that no skip is asked for, which is the default.
int g_skipAt = -1;
// Answers 1 on every frame from the chosen one on, not just on that frame, so a movie that cannot
// be skipped at once is still asked to later.
int RunSkipTest() { return g_skipAt >= 0 && g_frame >= g_skipAt ? 1 : 0; }
// These callbacks are plain functions without a context argument, so they take the frame number
// from g_frame.
void RunBegin(int32_t value) { std::printf("%6d  callback onBegin %d\n", g_frame, value); }
void RunEnd(CEMovie*, CEMovieScene* scene) { std::printf("%6d  callback onEnd \"%s\"\n", g_frame, scene ? scene->name : ""); }
void RunStart(CEMovie*, CEMovieScene* scene) { std::printf("%6d  callback onStart \"%s\"\n", g_frame, scene ? scene->name : ""); }

// With --env, the level's game objects answer: a script name gives the identifier of the object
// of that name.
int32_t LevelRecordIdFromScriptName(uint32_t nameHash) {
    // Without an object manager the answer is -1.
    return g_pHLOManager != nullptr ? g_pHLOManager->GetIDFromScriptName(nameHash) : -1;
}

// The level's world loaded as the level start loads it (its ".env" with the camera section),
// without its own movie list, so that the movie read next finds the level's names. Null with a
// message on standard error.
std::unique_ptr<CLevelWorld> LoadLevelWorld(const char* envPath) {
    // Made absolute so that a bare file name also has a parent folder. The loader wants the folder
    // and the name without its extension as two separate arguments.
    const std::filesystem::path path = std::filesystem::absolute(envPath);
    std::string extension = path.extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".env") {
        std::fprintf(stderr, "owmovie: %s is not a level's \".env\"\n", envPath);
        return nullptr;
    }
    auto world = std::make_unique<CLevelWorld>();
    CEMovieManager* const movies = g_pEMovieManager;
    // With no movie manager installed, the level load cannot put its own movies into the tool's
    // manager. The pointer is put back before the result is tested, so it is restored on failure
    // too.
    g_pEMovieManager = nullptr;
    const int loaded = world->Load(path.parent_path().string().c_str(), path.stem().string().c_str());
    g_pEMovieManager = movies;
    if (!loaded) return nullptr;
    for (const std::string& report : world->GetReports()) std::printf("env report: %s\n", report.c_str());
    const CEnvironment& environment = world->GetEnvironment();
    int instances = 0;
    // Instances form a linked list, so they are counted by walking it.
    for (const CEnvInstance* i = environment.GetFirstInstance(); i != nullptr; i = i->nextInstance) ++instances;
    std::printf("env %s: %d instances, %d waypoints, %d regions, %d cameras, %zu game objects\n",
                path.stem().string().c_str(), instances, g_pWaypointManager ? g_pWaypointManager->GetCount() : 0,
                g_pRegionManager ? g_pRegionManager->GetCount() : 0,
                g_pCameraManager ? g_pCameraManager->GetCameraCount() : 0, 
                g_pHLOManager != nullptr ? static_cast<size_t>(g_pHLOManager->CountAll()) : size_t{0});
    // Set only once the level is loaded; CommandGlobals resets it when the command ends.
    g_cutSceneObjectQueries.getIdFromScriptName = &LevelRecordIdFromScriptName;
    return world;
}

int Run(int argc, char** argv) {
    if (argc < 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const char* fire = nullptr;
    const char* env = nullptr;
    int frames = 600;
    double dt = 1.0 / 60.0;
    bool onRealClock = false;
    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        // An option that lacks its value matches none of the branches below and ends in the usage
        // text.
        const bool hasValue = i + 1 < argc;
        if (option == "--fire" && hasValue) fire = argv[++i];
        else if (option == "--env" && hasValue) env = argv[++i];
        else if (option == "--frames" && hasValue) frames = std::atoi(argv[++i]);
        else if (option == "--dt" && hasValue) dt = std::atof(argv[++i]);
        else if (option == "--skip-at" && hasValue) g_skipAt = std::atoi(argv[++i]);
        else if (option == "--real-clock") onRealClock = true;
        else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    // Written as !(dt > 0.0) because a NaN, which atof can return, fails every comparison and
    // would pass a test for dt <= 0.
    if (frames < 0 || !(dt > 0.0) || dt > 0.5) {
        std::fputs("owmovie: --frames must not be negative and --dt must be above 0 and at most 0.5\n", stderr);
        return 2;
    }
    // The order of these locals matters, as they are destroyed in reverse: first the guard, then
    // the movie manager, the cameras and the world, and last the clocks and their time sources.
    CHandTimeSource gameSource;
    CHandTimeSource realSource;
    CClock gameClock(&gameSource);
    CClock realClock(&realSource);
    CRecordingScriptOperations ops;
    // The world (when asked) outlives the manager, whose movies point into it.
    std::unique_ptr<CLevelWorld> world;
    CCameraManager cameras(nullptr);
    cameras.SetClock(&gameClock);
    CEMovieManager manager;
    const CommandGlobals restore(manager);
    g_pGameClock = &gameClock;
    g_pRealClock = &realClock;
    SetScriptOperations(&ops);
    SetDebugMessageSink(&PrintReport, nullptr);
    g_pEMovieManager = &manager;
    // Loading the level enters its folder: the movie's path is taken before.
    const std::string moviePath = std::filesystem::absolute(argv[2]).string();
    if (env != nullptr) {
        // Installed before the level is read, and only with --env, so that the level's cameras can
        // be found in this manager.
        g_pCameraManager = &cameras;
        world = LoadLevelWorld(env);
        // Set once more after the level load, so that the movie's reports reach PrintReport
        // whatever sink the load left behind.
        SetDebugMessageSink(&PrintReport, nullptr);
        if (world == nullptr) return 1;
    }
    std::string text;
    CEMovie* movie = LoadMovie(manager, moviePath.c_str(), text);
    if (movie == nullptr) return 1;
    // The flag is added to those the script gave. Both clocks get the same steps in the loop
    // below, so the choice does not change the pace of the run.
    if (onRealClock) movie->flags |= 0x8;
    // The callbacks belong to the movie, so they can be set only after it is read, and they are in
    // place before the initialise scenes run.
    movie->SetStartCallback(&RunStart);
    movie->SetBeginCallback(&RunBegin);
    movie->SetEndCallback(&RunEnd);
    movie->SetSkipTest(&RunSkipTest);
    std::printf("frame    time  what\n");
    // The recorder collects calls until they are cleared. Printing and clearing after each stage
    // tells apart what came from reading, from the initialise scenes and from a frame; without the
    // clearing, earlier calls would be listed again.
    for (const std::string& call : ops.calls) std::printf("%6s  %6s  read: %s\n", "-", "-", call.c_str());
    ops.calls.clear();
    manager.RunInitialiseScenes();
    for (const std::string& call : ops.calls) std::printf("%6s  %6s  initialise: %s\n", "-", "-", call.c_str());
    ops.calls.clear();
    if (fire != nullptr) {
        CEMovieTrigger* trigger = movie->FindTrigger(fire);
        if (trigger == nullptr) {
            std::fprintf(stderr, "owmovie: the movie has no trigger \"%s\"\n", fire);
            return 1;
        }
        // Fired before the first update, so its effect can show from frame 0 on.
        trigger->Fire();
    }
    const CEMovieScene* scene = nullptr;
    uint32_t sceneStarts = 0;
    // The time sources count 10,000,000 ticks a second, and the fraction is dropped. At the
    // default step that is 166,666 ticks a frame, so 600 frames advance 99,999,600 ticks, slightly
    // under ten seconds.
    const int64_t stepTicks = static_cast<int64_t>(dt * 10'000'000.0);
    for (g_frame = 0; g_frame < frames; ++g_frame) {
        // The order matters: the sources move first, the clocks then pick up the new time, and
        // only then does the manager update with it.
        gameSource.counter += stepTicks;
        realSource.counter += stepTicks;
        gameClock.Tick();
        realClock.Tick();
        manager.Update();
        const double seconds = static_cast<double>(gameClock.GetMilliseconds()) * 0.001;
        // A scene that starts itself again (an ME_ACTIVATESCENE of its own) stays current: its
        // tracks' start counts show the restart.
        uint32_t starts = 0;
        if (movie->currentScene != nullptr)
            for (const auto& track : movie->currentScene->tracks) starts += track->startCount;
        // A change of scene is tested first, so it is reported as such and not as a restart,
        // although the start counts usually differ then too.
        if (movie->currentScene != scene) {
            scene = movie->currentScene;
            std::printf("%6d  %6.3f  scene \"%s\"\n", g_frame, seconds, scene ? scene->name : "(none)");
        } else if (scene != nullptr && starts != sceneStarts) {
            std::printf("%6d  %6.3f  scene \"%s\" started again\n", g_frame, seconds, scene->name);
        }
        // Stored on every frame, also when the scene has just changed, so that the next frame
        // compares with the counts of the same scene.
        sceneStarts = starts;
        // Calls are printed after the update, under the frame's scene line. The callbacks print at
        // once during the update, so their lines come before these.
        for (const std::string& call : ops.calls) std::printf("%6d  %6.3f  %s\n", g_frame, seconds, call.c_str());
        ops.calls.clear();
    }
    std::printf("end: playing %d, started %d\n", movie->playing, movie->started);
    return 0;
}

}  // namespace owmovie

int main(int argc, char** argv) {
    // Nothing in a tool reads the null graphics device's record of its calls: it keeps none.
    plat::KeepNullTraceInMemory(false);
    // events takes no arguments and is matched only when it stands alone; the other commands check
    // their own argument counts. Anything that matches none of them gets the usage text and status
    // 2.
    if (argc >= 2 && std::strcmp(argv[1], "build") == 0) return owmovie::Build(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "dump") == 0) return owmovie::Dump(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "events") == 0) return owmovie::Events();
    if (argc >= 2 && std::strcmp(argv[1], "run") == 0) return owmovie::Run(argc, argv);
    std::fputs(owmovie::kUsage, stderr);
    return 2;
}
