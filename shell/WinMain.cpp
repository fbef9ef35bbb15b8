// The program's entry and outermost control: one copy only, the game window, the message loop
// that runs a frame of the current game state whenever no message waits, and the window
// procedure.
#include <cstdio>
#include <string>

#include "Core/Clock.h"
#include "Core/CommandSwitch.h"
#include "Core/DebugMessage.h"
#include "Core/Input.h"
#include "Core/Locale.h"
#include "Core/MemBuffers.h"
#include "media/anim/AnimManager.h"
#include "media/anim/RuleSet.h"
#include "media/cutscene/EMovieEvent.h"
#include "media/sound/Sound.h"
#include "media/movie/Video.h"
#include "objects/HLO.h"
#include "objects/HLOManager.h"
#include "objects/Stats.h"
#include "platform/os/Os.h"
#include "platform/sound/SoundDevice.h"
#include "player/LevelTable.h"
#include "render/RenderDevice.h"
#include "render/SpriteRender.h"
#include "shell/GameSystem.h"
#include "shell/Shell.h"
#include "shell/InGameFrame.h"
#include "shell/Mission.h"
#include "shell/StageFlow.h"
#include "shell/StageSequencer.h"
#include "world/EnvInstance.h"
#include "world/WorldRenderStats.h"

InstanceHandle g_hInstance = nullptr;
plat::WindowHandle g_hMainWindow = nullptr;
plat::CursorHandle g_hProgramCursor = nullptr;
plat::StickyKeys g_savedStickyKeys;
int32_t g_appActive = 0;
int8_t g_gameState = GS_IDLE;
int32_t g_startupAbandoned = 0;
int32_t g_softwarePointer = 0;
int32_t g_pointerShown = 0;

namespace {

bool g_mutexCreated = false;

// The style the device window must have while the game runs.
constexpr int64_t kGameWindowStyle = plat::WS_VISIBLE | plat::WS_CLIPSIBLINGS | plat::WS_MAXIMIZE | plat::WS_BORDER;

// Asks the render device whether frames can be drawn, restoring a lost device where it can.
int checkRenderDevice() { return g_pRenderDevice ? g_pRenderDevice->Reset() : 1; }

}  // namespace

const char* instanceMutexName() {
    static std::string name;
    if (name.empty()) {
        char text[64];
        std::snprintf(text, sizeof text, "TOW-%X-%X-%X-", 0xD3BCE827u, 0x2A75u, 0x11D4u);
        name = text;
        static const unsigned char tail[8] = {0x8A, 0x49, 0x00, 0xA0, 0xC9, 0xDF, 0x5B, 0xA0};
        for (unsigned char byte : tail) {
            std::snprintf(text, sizeof text, "%X", byte);
            name += text;
        }
    }
    return name.c_str();
}

void hideSystemCursor() {
    while (plat::ShowCursor(false) >= 0) {
    }
}

int isAnotherInstanceRunning() {
    if (g_mutexCreated) return 0;
    const plat::MutexResult result = plat::CreateNamedMutex(instanceMutexName());
    g_mutexCreated = true;
    return result == plat::MutexResult::AlreadyExists || result == plat::MutexResult::AccessDenied ? 1 : 0;
}

int createGameWindow() {
    if (isAnotherInstanceRunning()) return 0;

    // Pressing Shift five times in play must not open the system's sticky-keys prompt; the
    // record is put back as it was found at shut-down.
    plat::GetStickyKeys(g_savedStickyKeys);
    if (g_savedStickyKeys.flags & plat::SKF_HOTKEYACTIVE) {
        plat::StickyKeys keys = g_savedStickyKeys;
        keys.flags &= ~plat::SKF_HOTKEYACTIVE;
        plat::SetStickyKeys(keys);
    }

    plat::CursorHandle ownCursor = plat::LoadCursor(plat::SystemCursor::Arrow);
    if (!ownCursor) return 0;
    g_softwarePointer = 1;

    plat::WindowClass windowClass;
    windowClass.name = "Ostwick";
    windowClass.procedure = gameWindowProc;
    windowClass.style = plat::CS_DBLCLKS;
    if (!plat::RegisterClass(windowClass)) {
        plat::DestroyCursor(ownCursor);
        return 0;
    }

    plat::Rect rect{0, 0, 800, 600};
    plat::AdjustWindowRect(rect, plat::WS_OVERLAPPEDWINDOW, false);
    g_hMainWindow = plat::CreateWindow(plat::WS_EX_APPWINDOW | plat::WS_EX_TOPMOST, "Ostwick", "Ostwick",
                                       plat::WS_OVERLAPPEDWINDOW, rect.left, rect.top, rect.right - rect.left,
                                       rect.bottom - rect.top);
    plat::DestroyCursor(ownCursor);
    if (!g_hMainWindow) return 0;

    g_hProgramCursor = plat::LoadCursor(plat::SystemCursor::Arrow);
    if (!g_hProgramCursor) return 0;
    g_softwarePointer = 1;
    return 1;
}

void initGameState(const char* /*commandLine*/) {
    for (char letter = 'a'; letter <= 'z'; ++letter) ClearCommandSwitch(letter);
    SetCommandSwitch('f', 1);
    SetCommandSwitch('d', 1);
    g_gameState = GS_STAGESTART;
    // The first screen when the table starts with one, else the front end, else the first row.
    g_stageSequencer.GoToStart();
    // OSTWICK_START_STAGE=<name>: the first stage is the row of that name, else a level started by
    // that custom name, as a pick of the level chooser would make it.
    const std::string start = plat::EnvText("OSTWICK_START_STAGE");
    if (start.empty()) return;
    if (start.size() >= static_cast<size_t>(CStageSequencer::kNameSize)) {
        DebugMessage("OSTWICK_START_STAGE is too long for a stage name: %.40s...", start.c_str());
        return;
    }
    if (!g_stageSequencer.FindStageByName(start.c_str(), false)) g_stageSequencer.SetCustomName(start.c_str());
}

void gameFrame() {
    switch (g_gameState) {
    case GS_INGAME:
        inGameFrame();
        break;
    case GS_STAGESTART:
        stageTransition();
        break;
    case GS_GUISTAGE:
        guiStageFrame();
        break;
    case GS_SCREENS:
        screensFrame();
        break;
    case GS_DEDICATION:
    case GS_LANGUAGEPAGE:
        pageFrame();
        break;
    case GS_LANGUAGESELECT:
        languageSelectFrame();
        break;
    case GS_IDLE:
    default:
        break;
    }
}

// The sound manager's line of the headless summary, taken before the shut-down frees it.
static std::string g_soundSummary;

static void keepSoundSummary() {
    if (!g_pSoundManager) {
        g_soundSummary = "sound: no sound manager";
        return;
    }
    const plat::SoundDevice* device = g_pSoundManager->GetDevice();
    char line[160];
    std::snprintf(line, sizeof line, "sound: device %s, %d voices, %d banks, %d sources, %u sounds started",
                  device ? device->BackendName() : "none", g_pSoundManager->GetVoiceCount(),
                  g_pSoundManager->GetBankCount(), g_pSoundManager->GetSourceCount(),
                  g_pSoundManager->GetSoundsStarted());
    g_soundSummary = line;
}

// The animation lines of the headless summary (the state-rule sets read at start-up, states and
// rules each, and the animations loaded), taken before the shut-down deletes them.
static std::string g_animSummary;

static void keepAnimSummary() {
    struct NamedSet {
        const char* name;
        const CRuleSet* set;
    };
    const NamedSet sets[] = {{"UpperBodyStateRules", UpperBodyStateRules},
                             {"MovementStateRules", MovementStateRules},
                             {"VehicleStateRules", VehicleStateRules},
                             {"AnimalStateRules", AnimalStateRules}};
    std::string line = "state rules:";
    for (const NamedSet& entry : sets) {
        char part[96];
        if (entry.set) {
            std::snprintf(part, sizeof part, "%s %s %d states %d rules", line.size() > 12 ? "," : "", entry.name,
                          entry.set->stateCount, entry.set->ruleCount);
        } else {
            std::snprintf(part, sizeof part, "%s %s not read", line.size() > 12 ? "," : "", entry.name);
        }
        line += part;
    }
    char count[64];
    std::snprintf(count, sizeof count, "\nanimations: %d loaded", g_pAnimManager ? g_pAnimManager->Count() : 0);
    g_animSummary = line + count;
}

// The running mission's objectives and the one the player is on, taken before the level goes.
static std::string g_missionSummary;
// The mission's map image as the level's set-up left it ("none" when it could not be read).
static std::string g_mapSummary;

static void keepMapSummary() {
    if (!g_pMission || StartedStages().empty()) return;
    const CSpriteRender* map = g_pMission->mapImage;
    char line[96];
    if (map) std::snprintf(line, sizeof line, "mission map: %d sprites, %d pages", map->GetSpriteCount(), map->GetPageCount());
    else std::snprintf(line, sizeof line, "mission map: none");
    g_mapSummary = line;
}

static void keepMissionSummary() {
    keepMapSummary();
    if (!g_pMission || g_pMission->objectiveCount == 0) return;
    char line[96];
    std::snprintf(line, sizeof line, "objectives: %d", g_pMission->objectiveCount);
    g_missionSummary = line;
    const MissionObjective* current = g_pMission->currentObjective;
    if (!current) return;
    std::snprintf(line, sizeof line, ", current 0x%08X", current->textId);
    g_missionSummary += line;
    if (!g_pLocale || !g_pLocale->HasString(current->textId)) return;
    // The text as it shows, its characters outside ASCII as '?'.
    std::string text;
    for (const char16_t* c = g_pLocale->GetString(current->textId); c && *c && text.size() < 120; ++c) {
        text += *c < 0x80 ? static_cast<char>(*c) : '?';
    }
    g_missionSummary += " \"" + text + "\"";
}

// What the last frame's world pass drew: its instances and zones, and how many of the active
// soldiers were among them (a world whose ground was refused draws none of them).
static std::string g_drawnSummary;

static void keepDrawnSummary() {
    if (!g_pHLOManager) return;
    int soldiers = 0;
    int drawn = 0;
    g_pHLOManager->ForEachOfType(HLOT_SOLDIER, [&](CHLO* hlo) {
        ++soldiers;
        // The pass stamps what it draws and then moves its frame on by one.
        if (hlo->Instance && hlo->Instance->FramesSinceRendered() == 1) ++drawn;
        return 0;
    });
    char line[128];
    std::snprintf(line, sizeof line, "last frame drawn: %u instances in %u zones, %d of %d soldiers",
                  g_WorldRenderStats.instancesDrawn, g_WorldRenderStats.zonesDrawn, drawn, soldiers);
    g_drawnSummary = line;
    // The vehicles among them by the model their statistics name, so that a picture's check can
    // tell a vehicle drawn with its own shape from one drawn as the plain box of its kind.
    std::string vehicles;
    g_pHLOManager->ForEachOfType(HLOT_VEHICLE, [&](CHLO* hlo) {
        if (!hlo->Instance || hlo->Instance->FramesSinceRendered() != 1) return 0;
        const char* model = hlo->Stat != nullptr && hlo->Stat->modelName[0] != 0 ? hlo->Stat->modelName : "-";
        std::snprintf(line, sizeof line, "%s%s %d", vehicles.empty() ? "" : ", ", model, hlo->ID);
        vehicles += line;
        return 0;
    });
    g_drawnSummary += "\nvehicles drawn: " + (vehicles.empty() ? std::string("none") : vehicles);
}

void reportHeadlessRun() {
    if (!g_soundSummary.empty()) std::fprintf(stderr, "%s\n", g_soundSummary.c_str());
    if (!g_animSummary.empty()) std::fprintf(stderr, "%s\n", g_animSummary.c_str());
    std::string stages;
    for (const std::string& name : StartedStages()) {
        if (!stages.empty()) stages += ", ";
        stages += name;
    }
    std::fprintf(stderr, "stages started: %s\n", stages.empty() ? "none" : stages.c_str());
    if (!g_missionSummary.empty()) std::fprintf(stderr, "%s\n", g_missionSummary.c_str());
    if (!g_mapSummary.empty()) std::fprintf(stderr, "%s\n", g_mapSummary.c_str());
    if (!g_drawnSummary.empty()) std::fprintf(stderr, "%s\n", g_drawnSummary.c_str());
    for (const StageVideoShown& video : StageVideosShown()) {
        std::fprintf(stderr, "video %s: %d x %d, %u frames, track %d, %d frames shown\n", video.name.c_str(),
                     video.clip.width, video.clip.height, video.clip.frameCount, video.clip.track, video.framesShown);
    }
    const std::vector<std::string>& events = MovieEventsRun();
    if (!events.empty()) {
        std::string list;
        for (const std::string& event : events) list += (list.empty() ? "" : ", ") + event;
        std::fprintf(stderr, "movie events run: %s\n", list.c_str());
    }
    // Every subsystem and every script row is the game's own (a row without a body stops the game
    // before a level runs); the line closes the summary the replays' checks read.
    std::fprintf(stderr, "stand-ins in use: none\n");
}

plat::LRESULT gameWindowProc(plat::WindowHandle window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam) {
    if ((message >= 0x0200 && message <= 0x0209) || (message >= 0x0100 && message <= 0x0108)) {
        // 255 is no real key: such messages are swallowed.
        if (wParam != 255) InputHandleMessage(message, wParam, lParam);
        return 0;
    }
    switch (message) {
    case plat::WM_DESTROY:
        if (plat::IsHeadless()) keepSoundSummary();
        if (plat::IsHeadless()) keepAnimSummary();
        if (plat::IsHeadless()) keepMissionSummary();
        if (plat::IsHeadless()) keepDrawnSummary();
        if (g_startupAbandoned != 1) levelShutDown();
        if (g_pVideo) g_pVideo->Close();
        gameShutDown();
        plat::ClipCursor(nullptr);
        plat::PostQuitMessage(0);
        return plat::DefWindowProc(window, message, wParam, lParam);
    case plat::WM_ACTIVATE:
        hideSystemCursor();
        g_pointerShown = g_softwarePointer != 0 ? 1 : 0;
        if (wParam == plat::WA_INACTIVE) {
            InputSetActive(0);
            g_appActive = 0;
        } else {
            InputSetActive(1);
            g_appActive = 1;
        }
        InputAcquireMouse();
        return 1;
    case plat::WM_KILLFOCUS:
        plat::ClipCursor(nullptr);
        return plat::DefWindowProc(window, message, wParam, lParam);
    case plat::WM_PAINT:
    case plat::WM_ERASEBKGND:
        return 1;
    default:
        return plat::DefWindowProc(window, message, wParam, lParam);
    }
}

int WinMain(InstanceHandle instance, InstanceHandle, const char* commandLine, int) {
    g_hInstance = instance;
    if (!createGameWindow()) return 0;

    MemStatReset();
    initGameState(commandLine);
    if (!initGameSystem()) {
        plat::DestroyWindow(g_hMainWindow);
        plat::DestroyCursor(g_hProgramCursor);
        g_hProgramCursor = nullptr;
        return 0;
    }

    plat::Msg msg;
    for (;;) {
        if (plat::PeekMessage(msg, false)) {
            if (!plat::GetMessage(msg)) {
                if (plat::IsHeadless()) reportHeadlessRun();
                return static_cast<int>(msg.wParam);
            }
            plat::TranslateMessage(msg);
            plat::DispatchMessage(msg);
        } else if (g_appActive == 1) {
            if (checkRenderDevice() == 1) {
                if (plat::GetWindowLong(g_hMainWindow, plat::GWL_STYLE) != kGameWindowStyle) {
                    plat::SetWindowLong(g_hMainWindow, plat::GWL_STYLE, kGameWindowStyle);
                    hideSystemCursor();
                }
                // In-game frames are timed for the level benchmark.
                const bool inGame = g_gameState == GS_INGAME;
                if (inGame) BeginTimedFrame();
                gameFrame();
                InputAgeStates();
                if (inGame) EndTimedFrame(g_pRealClock != nullptr ? g_pRealClock->GetFrameCounter() : 0);
            } else {
                plat::ClipCursor(nullptr);
                plat::Sleep(100);
            }
        } else {
            plat::WaitMessage();
        }
    }
}
