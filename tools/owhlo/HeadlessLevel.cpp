#include "tools/owhlo/HeadlessLevel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "Core/Clock.h"
#include "Core/CommandSwitch.h"
#include "Core/CrtRandom.h"
#include "Core/DebugMessage.h"
#include "Core/Input.h"
#include "Core/RandomTables.h"
#include "media/cutscene/EMovieManager.h"
#include "player/GameScriptOperations.h"
#include "player/LevelEvents.h"
#include "player/LevelTable.h"
#include "player/MovieScripts.h"
#include "platform/window/Window.h"
#include "shell/Game.h"
#include "shell/GameSystem.h"
#include "shell/LevelStart.h"
#include "shell/Shell.h"
#include "shell/StageSequencer.h"

namespace owhlo {

namespace headless {

std::vector<std::string> s_reports;
int s_instanceTag = 0;

void KeepReport(const char* line, void* /*user*/) { s_reports.emplace_back(line); }

// The level table the run puts in front of the module's.
LevelFuncs s_recording{};
LevelFuncs* s_module = nullptr;
void (*s_print)(int, const int*, int) = nullptr;

void (*s_answer)(int, int*) = nullptr;

int RecordEvent(int code, int* block) {
    if (s_print != nullptr) s_print(code, block, GetLevelEventInfo(code).wordCount);
    const int handled = s_module != nullptr && s_module->LevelOnEvent != nullptr ? s_module->LevelOnEvent(code, block) : 0;
    if (s_answer != nullptr) s_answer(code, block);
    return handled;
}

void PutRecorderInFront() {
    if (g_pLevelTable == nullptr || g_pLevelTable == &s_recording) return;
    s_module = g_pLevelTable;
    s_recording = *s_module;
    s_recording.LevelOnEvent = &RecordEvent;
    g_pLevelTable = &s_recording;
}

}  // namespace headless

void RecordLevelEvents(void (*print)(int code, const int* block, int words)) { headless::s_print = print; }
void AnswerLevelEvents(void (*answer)(int code, int* block)) { headless::s_answer = answer; }

CHeadlessLevel::~CHeadlessLevel() {
    if (m_started) {
        levelShutDown();
        gameShutDown();
        if (plat::IsWindow(g_hMainWindow)) plat::DestroyWindow(g_hMainWindow);
        g_hMainWindow = nullptr;
        g_hInstance = nullptr;
    }
    ClearCommandSwitch('q');
    SetDebugMessageSink(nullptr, nullptr);
    if (!m_home.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_home, ignored);
    }
}

bool CHeadlessLevel::StartGame(const std::string& dataFolder, const std::string& levelsFolder) {
    // A private home for the settings, saves and logs, the null devices, the automatic set-up.
    std::random_device entropy;
    m_home = (std::filesystem::temp_directory_path() / ("owhlo-" + std::to_string(entropy()))).string();
    std::filesystem::create_directories(m_home);
    setenv("OSTWICK_HOME", m_home.c_str(), 1);
    setenv("OSTWICK_HEADLESS", "1", 1);
    setenv("OSTWICK_GFX", "null", 1);
    setenv("OSTWICK_SOUND", "null", 1);
    setenv("OSTWICK_SETUP", "auto", 1);
    setenv("OSTWICK_LEVELS", std::filesystem::absolute(levelsFolder).c_str(), 1);
    std::error_code error;
    std::filesystem::current_path(dataFolder, error);
    if (error) {
        std::fprintf(stderr, "owhlo: cannot enter %s\n", dataFolder.c_str());
        return false;
    }
    SetDebugMessageSink(&headless::KeepReport, nullptr);
    // The data folder is the build's, read by other runs at the same time: the animations read
    // from their text write no caches into it.
    SetCommandSwitch('q', 1);
    plat::WindowClass windowClass;
    windowClass.name = "OwhloWindow";
    windowClass.procedure = plat::DefWindowProc;
    plat::RegisterClass(windowClass);
    g_hMainWindow = plat::CreateWindow(0, "OwhloWindow", "Ostwick", plat::WS_OVERLAPPEDWINDOW, 0, 0, 800, 600);
    g_hInstance = &headless::s_instanceTag;
    g_startupAbandoned = 0;
    if (initGameSystem() != 1) {
        std::fprintf(stderr, "owhlo: the game did not start\n");
        gameShutDown();
        return false;
    }
    m_started = true;
    return true;
}

bool CHeadlessLevel::RunLevelStart() {
    SeedRandomTables(m_seed);
    CrtSrand(m_seed);
    const std::string module = m_level + ".dll";
    g_stageSequencer.ClearStage();
    g_stageSequencer.SetCustomName(module.c_str());
    g_gameState = GS_STAGESTART;
    // The wait for a key at the end of the level start ends on a pending close.
    plat::PostMessage(g_hMainWindow, plat::WM_CLOSE, 0, 0);
    gameFrame();
    InputAgeStates();
    plat::Msg msg;
    plat::PeekMessage(msg, true, plat::WM_CLOSE, plat::WM_CLOSE);
    if (g_gameState != GS_INGAME) {
        m_failure = GetLevelStartFailure();
        return false;
    }
    headless::PutRecorderInFront();
    LetIntroPlayBesideTheWorld();
    return true;
}

namespace {
// A movie's begin that leaves the game in play: the movie-running word and skipping allowed.
void MovieBeginCallback(int32_t) {
    g_scriptGameWords.movieWord = 1;
    g_movieState.skipOff = 0;
}

// The game's set-up as a movie starts, then its movie mode let go again.
void SetUpBesideTheWorld(CEMovie* movie, CEMovieScene* scene) {
    MovieSetupCallback(movie, scene);
    if (movie != nullptr && movie->onBegin == &MovieStartCallback) movie->SetBeginCallback(&MovieBeginCallback);
}
}  // namespace

// The scenarios count the world's frames from the level's first: the intro, and any movie a
// level's script starts, play beside them without their movie mode, which would stop the game
// clock for the length of the movie.
void CHeadlessLevel::LetIntroPlayBesideTheWorld() {
    if (g_pEMovieManager == nullptr) return;
    for (int32_t m = 0; m < g_pEMovieManager->MovieCount(); ++m) {
        CEMovie* const movie = g_pEMovieManager->GetMovie(m);
        if (movie->onBegin == &MovieStartCallback) movie->SetBeginCallback(&MovieBeginCallback);
        movie->SetStartCallback(&SetUpBesideTheWorld);
    }
}

bool CHeadlessLevel::StartLevel(const std::string& level, uint32_t seed) {
    m_level = level;
    m_seed = seed;
    m_frame = 0;
    return RunLevelStart();
}

void CHeadlessLevel::Frame() {
    // Each clock is moved on by the frame before the frame runs: the frame's own tick adds nothing.
    g_pGameClock->AdvanceMs(kFrameMs);
    g_pRealClock->AdvanceMs(kFrameMs);
    gameFrame();
    InputAgeStates();
    ++m_frame;
}

bool CHeadlessLevel::Save() {
    if (writeSaveFile(0, nullptr, g_pGame) != 1) return false;
    m_save.assign(g_pGame->saveBuffer, g_pGame->saveBuffer + g_pGame->saveBufferSize);
    return true;
}

bool CHeadlessLevel::RestoreFromSave() {
    if (m_save.empty()) return false;
    levelShutDown();
    g_gameState = GS_IDLE;
    std::memcpy(g_pGame->saveBuffer, m_save.data(), m_save.size());
    if (readSaveFile(nullptr, g_pGame) != 1) {
        m_failure = "the save was refused";
        return false;
    }
    return RunLevelStart();
}

bool CHeadlessLevel::WriteSave(const std::string& path) const {
    if (m_save.empty()) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(m_save.data()), static_cast<std::streamsize>(m_save.size()));
    return static_cast<bool>(out);
}

bool CHeadlessLevel::LoadSaveFile(const std::string& path) {
    levelShutDown();
    g_gameState = GS_IDLE;
    const std::u16string name(path.begin(), path.end());
    if (readSaveFile(name.c_str(), g_pGame) != 1) {
        m_failure = "the save was refused";
        return false;
    }
    return RunLevelStart();
}

std::vector<std::string> CHeadlessLevel::TakeReports() {
    std::vector<std::string> reports;
    reports.swap(headless::s_reports);
    return reports;
}

}  // namespace owhlo
