// Starting stages and running the frames of every game state but the in-game one.
#include "shell/StageFlow.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "Core/Catalogue.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/EventLog.h"
#include "Core/Files.h"
#include "Core/Input.h"
#include "media/sound/Sound.h"
#include "media/movie/Video.h"
#include "platform/dialog/Dialog.h"
#include "platform/os/Os.h"
#include "player/LocalPlayer.h"
#include "player/PlayerManager.h"
#include "player/camera/KeyMap.h"
#include "player/SaveLoadPrompt.h"
#include "render/RenderDevice.h"
#include "render/ScreenEffects.h"
#include "shell/Cheat.h"
#include "shell/DeviceCallback.h"
#include "shell/FrameRender.h"
#include "shell/InGameFrame.h"
#include "shell/GameSystem.h"
#include "shell/InterfaceMode.h"
#include "shell/Kelm.h"
#include "shell/LevelStart.h"
#include "shell/Mission.h"
#include "shell/Shell.h"
#include "shell/StageSequencer.h"
#include "shell/screens/GuiSetup.h"
#include "world/Environment.h"

// Set to 1 while the front end runs without its video. screensFrame then clears, draws and
// presents the frame itself. Starting a screens stage or leaving one by a restart sets it back to
// 0.
int32_t g_noVideoMode = 0;

namespace {

constexpr int kChooserDialog = 103;
constexpr int kChooserCombo = 1000;
constexpr size_t kChooserSlot = 260;
constexpr int kSkipControlFlagged = SF_NOAUTOADVANCE;

// The list is a function-local static, built at first use and kept until the program ends, so the
// reference StartedStages hands out stays valid.
std::vector<std::string>& startedStageNames() {
    static std::vector<std::string> names;
    return names;
}

// The chooser record handed to the dialog.
struct StartLevelChoice {
    std::vector<std::string> names;
    // Starts at 0 to match the entry the dialog preselects, so pressing OK without touching the
    // list takes the first name.
    int selected = 0;
};

std::vector<StageVideoShown>& stageVideosShownList() {
    static std::vector<StageVideoShown> videos;
    return videos;
}

// Records a stage start for the log and the started list. The emptiness test must come before the
// name is added, or the first stage would be logged as a next one. A null name is kept as an empty
// text.
void noteStageStart(const char* name) {
    // The run's first stage is the one its settings named; the event log records each one after it,
    // the moment play moves on.
    if (!startedStageNames().empty()) EventLogLine("stage", "next %s", name ? name : "");
    startedStageNames().emplace_back(name ? name : "");
    plat::OutputDebugString(std::string("stage ") + (name ? name : "") + "\n");
}

// The file-name part of a stage name or path (no folder, no extension).
std::string stageFilePart(const char* stageName) {
    std::string name = stageName ? stageName : "";
    // Both separators are accepted, and the folder goes before the extension is sought, so a dot
    // in a folder name cuts nothing: "Data\a.b\m01.loa" gives "m01".
    const size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

// The file-name part of a stage name, upper-cased, with a suffix.
std::string stageLevelName(const char* stageName, const char* suffix) {
    // For example "data\intro.bik" with the suffix "PAL" gives "INTROPAL". The cast to unsigned
    // char is needed because toupper is undefined for negative values.
    std::string name = stageFilePart(stageName) + suffix;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

void setEnvironmentLevelName(const std::string& name) {
    if (g_pEnvironment) g_pEnvironment->SetLevelName(name.c_str());
}

void startBothClocks() {
    if (g_pGameClock) g_pGameClock->SetRunning(1);
    if (g_pRealClock) g_pRealClock->SetRunning(1);
}

void resetAndStartClocks() {
    if (g_pGameClock) g_pGameClock->Reset();
    if (g_pRealClock) g_pRealClock->Reset();
    startBothClocks();
}

void tickBothClocks() {
    if (g_pGameClock) g_pGameClock->Tick(0);
    if (g_pRealClock) g_pRealClock->Tick(0);
}

// Count 0, player 0 reset on viewport and controller 0, count 1. The reset keeps what the options
// set in the record (the mouse sensitivities): the record is not made anew.
void oneLocalPlayer() { CPlayerManager::SetUpLevelPlayers(); }

void runLocalPlayerControls() { CPlayerManager::Update(); }

// Posts the close message and does not destroy the window here, so the frame in progress runs to
// its end first.
void postClose() { plat::PostMessage(g_hMainWindow, plat::WM_CLOSE, 0, 0); }

void stopAndCloseVideo() {
    if (!g_pVideo) return;
    g_pVideo->Stop();
    g_pVideo->Close();
}

// Shared by the language pages and the dedication: they differ in the state they set.
void startPageStage(int8_t state, bool tickOnce) {
    // The open catalogue is remembered and replaced by catalogue 0 while the texts and the stage's
    // GUI load. It is reopened at the end, unless the remembered value is negative.
    const int remembered = CloseCatalog();
    OpenCatalog(0, nullptr, 1, 1);
    LoadLocalisation(1);
    readLanguageSetting();
    resetAndStartClocks();
    if (tickOnce) tickBothClocks();
    oneLocalPlayer();
    StartStageGUI();
    // The state changes only after the GUI has been started, so the page's frame handler does not
    // meet a half-prepared stage.
    g_gameState = state;
    if (g_pGameClock) g_pGameClock->Wait(20);
    if (remembered >= 0) ReopenCatalog(remembered);
}

void drawGuiOnlyFrame() {
    if (!g_pRenderDevice) return;
    g_pRenderDevice->BeginScene();
    g_pRenderDevice->Clear(1);
    RenderGUIFrame();
    g_pRenderDevice->EndScene();
    g_pRenderDevice->Present();
}

// Turns a pending request into a state change or a close message. Other requests change nothing,
// and the request itself is left standing; stageTransition clears it.
void actOnPageRequest() {
    if (g_stageSequencer.GetRequest() == SR_RESTART) {
        g_gameState = GS_STAGESTART;
    } else if (g_stageSequencer.GetRequest() == SR_QUIT) {
        postClose();
    }
}

int scanChooserName(const char* path, void* user) {
    const char* name = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '\\' || *p == '/') name = p + 1;
    }
    static_cast<std::vector<std::string>*>(user)->emplace_back(name);
    return 0;
}

// Sorts the names of one scan. listStartLevels appends several such scans, so its list is ordered
// within each group and not as a whole.
std::vector<std::string> scanSorted(const char* folder, const char* pattern) {
    std::vector<std::string> names;
    ScanDirectory(0, folder, nullptr, pattern, scanChooserName, &names);
    std::sort(names.begin(), names.end());
    return names;
}

intptr_t chooserDialogProc(plat::DialogHandle dialog, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam) {
    // Only WM_INITDIALOG carries the record, so its address is kept here for the commands that
    // follow.
    static StartLevelChoice* choice = nullptr;
    switch (message) {
    case plat::WM_INITDIALOG: {
        choice = reinterpret_cast<StartLevelChoice*>(lParam);
        plat::ControlHandle combo = plat::GetDlgItem(dialog, kChooserCombo);
        for (const std::string& name : choice->names) plat::ComboAddString(combo, name);
        plat::ComboSetCurSel(combo, 0);
        return 1;
    }
    case plat::WM_COMMAND:
        switch (plat::CommandId(wParam)) {
        case kChooserCombo:
            // Runs on any notification from the combo box, not just a changed selection. The index
            // may be -1 when nothing is selected, which chooseStartLevel rejects.
            if (choice) choice->selected = plat::ComboGetCurSel(plat::GetDlgItem(dialog, kChooserCombo));
            return 1;
        case plat::IDOK:
            plat::EndDialog(dialog, 1);
            return 1;
        case plat::IDCANCEL:
            plat::EndDialog(dialog, 0);
            return 1;
        default:
            return 0;
        }
    default:
        return 0;
    }
}

}  // namespace

const std::vector<std::string>& StartedStages() { return startedStageNames(); }

const std::vector<StageVideoShown>& StageVideosShown() { return stageVideosShownList(); }

std::vector<std::string> listStartLevels() {
    std::vector<std::string> names;
    // The file name is a dummy: only the folder of the resulting path is used, and "." stands in
    // when the path has no slash.
    std::string levels = plat::LibraryPath("x.dll");
    const size_t slash = levels.find_last_of('/');
    levels = slash == std::string::npos ? std::string(".") : levels.substr(0, slash);
    for (std::string name : scanSorted(levels.c_str(), "*.so")) {
        // Swaps the three characters of ".so" for ".dll", so "m01.so" is listed as "m01.dll". The
        // scan pattern ensures the name is long enough.
        name.replace(name.size() - 3, 3, ".dll");
        names.push_back(name);
    }
    const std::string work = GetWorkDirectory() ? GetWorkDirectory() : ".";
    for (const char* pattern : {"*.dll", "*.loa"}) {
        for (const std::string& name : scanSorted(work.c_str(), pattern)) names.push_back(name);
    }
    // Resource lists are also kept with the data, offered by the name the loader finds them by.
    for (const std::string& name : scanSorted((work + "/Data").c_str(), "*.loa")) names.push_back("Data\\" + name);
    std::vector<std::string> kept;
    for (const std::string& name : names) {
        // The chosen name becomes the stage's custom name (with its end mark).
        if (name.size() >= static_cast<size_t>(CStageSequencer::kNameSize) || name.size() >= kChooserSlot) {
            DebugMessage("Level name too long for the chooser: %.40s...", name.c_str());
            continue;
        }
        kept.push_back(name);
    }
    return kept;
}

const char* chooseStartLevel() {
    // Static so that the returned pointer outlives the call. The next successful choice overwrites
    // the text.
    static std::string chosen;
    StartLevelChoice choice;
    choice.names = listStartLevels();

    // ShowCursor changes a counter and the cursor shows at 0 or above, so it is raised until it
    // gets there. hideSystemCursor brings it below zero again after the dialog.
    while (plat::ShowCursor(true) < 0) {
    }
    const intptr_t result = plat::DialogBoxParam(kChooserDialog, g_hMainWindow, chooserDialogProc,
                                                 reinterpret_cast<plat::LPARAM>(&choice));
    // Cancel also ends the dialog with 0, so 0 counts as a failure only when the main window no
    // longer exists.
    if (result == -1 || (result == 0 && g_hMainWindow && !plat::IsWindow(g_hMainWindow))) {
        plat::MessageBox("Failed to open game setup dialog", "Error", plat::MB_OKCANCEL);
        return nullptr;
    }
    hideSystemCursor();
    if (result == 0) return nullptr;
    if (g_hMainWindow) plat::ShowWindow(g_hMainWindow, plat::SW_SHOW);
    // Also covers an empty list, where the preset 0 is not below the size of 0.
    if (choice.selected < 0 || choice.selected >= static_cast<int>(choice.names.size())) return nullptr;
    chosen = choice.names[static_cast<size_t>(choice.selected)];
    return chosen.c_str();
}

// Starts whatever stage the sequencer now points at. With neither a row nor a custom name the
// player is asked first; after that the row's type picks the start routine, and a missing row
// means a level.
void stageTransition() {
    if (!g_stageSequencer.GetCurrentRow() && !g_stageSequencer.IsUsingCustomName()) {
        const char* name = chooseStartLevel();
        // The chosen name is tried as a stage of the sequence first, and becomes the custom name
        // only when that fails. A cancelled chooser gives null and sets no custom name.
        if (!g_stageSequencer.FindStageByName(name, false) && name) g_stageSequencer.SetCustomName(name);
    }
    const StageRecord* row = g_stageSequencer.GetCurrentRow();
    if (!row) {
        startLevelStage();
    } else {
        switch (row->type) {
        case STAGE_FRONTEND:
        case STAGE_ATTRACT:
        case STAGE_SCREEN:
        case STAGE_MULTIPART:
            startScreensStage();
            break;
        case STAGE_GUI:
            startGuiStage();
            break;
        case STAGE_LEVEL:
            startLevelStage();
            break;
        case STAGE_LANGPAGE:
            startLanguagePage();
            break;
        case STAGE_LANGSELECT:
            startLanguageSelect();
            break;
        case STAGE_DEDICATION:
            startDedication();
            break;
        default:
            break;
        }
    }
    // Checked after the start because the start routine may itself raise a request. Clearing it
    // comes last, so an old request cannot act on the new stage's first frame.
    if (g_stageSequencer.GetRequest() == SR_QUIT) postClose();
    g_stageSequencer.SetRequest(SR_NONE);
}

// Returns 1 when the video plays, 0 without a video player, and otherwise the result of the failed
// open. Nothing is recorded or set up unless the open succeeds.
int playStageVideo(const char* path) {
    if (!g_pVideo) return 0;
    const int opened = g_pVideo->Open(path);
    if (opened != 1) return opened;
    // The entry starts with 0 frames. screensFrame counts on the last entry of the list, so this
    // one must be added before the first update.
    stageVideosShownList().push_back(StageVideoShown{stageFilePart(path), g_pVideo->Summary(), 0});
    g_pVideo->loop = 0;
    if (g_pScreenEffects) g_pScreenEffects->SetLetterbox(0);
    g_pVideo->frameCallback = videoOverlayCallback;
    g_pVideo->callbackUser = 0;
    g_pVideo->volumeKind = 3;
    // Only the front end repeats its video. For the other stages the end of the video is what
    // makes screensFrame move on.
    if (g_stageSequencer.GetCurrentType() == STAGE_FRONTEND) g_pVideo->loop = 1;
    g_pVideo->Play();
    return 1;
}

// Phase 0 ticks the clocks and phase 1 draws the GUI, pointer and screen effects over the picture;
// other phases are ignored. screensFrame calls both phases itself when there is no video.
void videoOverlayCallback(uint32_t, int phase) {
    if (phase == 0) {
        tickBothClocks();
        return;
    }
    if (phase != 1) return;
    RenderGUIFrame();
    drawSoftwarePointer();
    if (!g_pRenderDevice) return;
    // Blending is switched on for the effects and off again afterwards, so later drawing does not
    // inherit it.
    g_pRenderDevice->SetAlphaBlend(1);
    if (g_pScreenEffects) {
        g_pScreenEffects->SetViewport(&g_pRenderDevice->GetFullScreenViewport());
        g_pScreenEffects->Draw();
    }
    g_pRenderDevice->SetAlphaBlend(0);
}

// Shuts the old level down, loads texts and GUI from catalogue 0, then tries the stage's video.
// Success enters GS_SCREENS. Without a video the front end enters it too, while the other stages
// move the sequence on and leave g_gameState untouched.
void startScreensStage() {
    levelShutDown();
    KelmResetEnvironment(0);

    const int remembered = CloseCatalog();
    OpenCatalog(0, nullptr, 1, 1);

    // Both bank pointers are dropped before the purge, so neither can be left pointing at a bank
    // that the purge releases.
    if (g_pSoundManager) g_pSoundManager->interfaceBank = nullptr;
    g_pLevelMusicBank = nullptr;
    if (g_pSoundManager) g_pSoundManager->Purge();
    if (!g_stageSequencer.IsAttractActive()) InputResetIdleTime();

    const char* stageName = g_stageSequencer.GetStageName();
    const int32_t type = g_stageSequencer.GetCurrentType();
    // A later part of a multi-part stage whose video is missing is the end of that stage, not a
    // stage of its own.
    const bool laterPart = type == STAGE_MULTIPART && g_stageSequencer.GetPartNumber() > 1;
    if (!laterPart) noteStageStart(stageName);
    setEnvironmentLevelName(stageLevelName(stageName, "PAL"));
    LoadLocalisation(1);
    readLanguageSetting();

    if (type == STAGE_FRONTEND) {
        char cache[64];
        std::snprintf(cache, sizeof cache, "%s.sch", "default");
        if (g_pSoundManager) g_pSoundManager->SetSoundCache(cache);
    }
    if (g_pVideo) g_pVideo->frontEndMode = type == STAGE_FRONTEND ? 1 : 0;

    StartStageGUI();
    ShowStageLoadingScreen();
    // Catalogue 0 is closed once the GUI and the loading screen are done, before the remembered
    // one is opened again.
    CloseCatalog();
    if (remembered >= 0) ReopenCatalog(remembered);

    startBothClocks();
    oneLocalPlayer();

    // Cleared before the video is tried, so a value left from an earlier front end cannot hide a
    // video that plays.
    g_noVideoMode = 0;
    const std::string path = "data\\FMV\\" + stageFilePart(stageName) + ".bik";
    if (playStageVideo(path.c_str()) == 1) {
        // A later part is noted only now that its video has opened; the other stages were noted
        // above.
        if (laterPart) noteStageStart(stageName);
        g_gameState = GS_SCREENS;
        g_pVideo->Play();
        g_pVideo->skipAllowed = g_stageSequencer.HasFlag(SF_NOSKIP) ? 0 : 1;
        return;
    }
    // No video: the front end runs over black; the other stages count as ended.
    if (type == STAGE_FRONTEND) {
        g_noVideoMode = 1;
        g_gameState = GS_SCREENS;
        return;
    }
    if (g_stageSequencer.IsAttractActive() &&
        g_stageSequencer.GetCurrentIndex() == CStageSequencer::kAttractStageRow) {
        // The attract sequence's own video is missing: going to it again would restart this
        // stage every frame, so the sequence ends at the front end.
        g_stageSequencer.EndAttract();
    } else {
        // A multi-part stage ends here; the attract sequence goes back to its own stage.
        g_stageSequencer.SkipStage();
    }
}

// Runs one frame of a video or front-end stage. When the video has ended it asks for the next
// stage and skips drawing, input and GUI; otherwise it draws, then updates them. Requests are
// acted on at the end of the same call.
void screensFrame() {
    const bool playing = g_noVideoMode || (g_pVideo && g_pVideo->state == VIDEO_PLAYING);
    if (!playing && g_stageSequencer.GetRequest() != SR_QUIT) {
        g_stageSequencer.NextStage();
    } else {
        if (g_noVideoMode) {
            if (g_pRenderDevice) {
                g_pRenderDevice->SetClearColour(0xFF000000);
                g_pRenderDevice->BeginScene();
                g_pRenderDevice->Clear(1);
            }
            // Phase 0 comes first so that the clocks have moved on before phase 1 draws the GUI
            // with them.
            videoOverlayCallback(0, 0);
            videoOverlayCallback(0, 1);
            if (g_pRenderDevice) {
                g_pRenderDevice->EndScene();
                g_pRenderDevice->Present();
            }
        } else if (g_pVideo) {
            // Counts a frame only when the update reports 1. The emptiness test guards back(),
            // which is undefined on an empty list.
            if (g_pVideo->Update() == 1 && !stageVideosShownList().empty()) ++stageVideosShownList().back().framesShown;
        }
        InputUpdate();

        const int32_t type = g_stageSequencer.GetCurrentType();
        if (type == STAGE_FRONTEND) checkSequenceCheats();
        keyProcessMappings(0);
        CPlayerManager::Update();

        // While the attract sequence runs, its own check decides and the skip control is not read.
        // Otherwise the control ends screen and multi-part stages, unless the stage carries
        // SF_NOAUTOADVANCE.
        if (g_stageSequencer.IsAttractActive()) {
            g_stageSequencer.CheckAttract();
        } else if ((type == STAGE_SCREEN || type == STAGE_MULTIPART) && SkipControlPressed() == 1 &&
                   !g_stageSequencer.HasFlag(kSkipControlFlagged)) {
            g_stageSequencer.NextStage();
        }

        // The front end's Load game runs the prompts here, as the other GUI frames do.
        if (g_guiHidden != 1) updateSaveLoadPrompts();
        UpdateGUIFrame();
        updateSoundListeners(false);
        if (g_pScreenEffects) g_pScreenEffects->Update();
    }

    // Comes last so that a request raised by the video's end, a key or the GUI above takes effect
    // in this frame. The video is stopped first in both cases, and quitting leaves g_gameState
    // alone.
    if (g_stageSequencer.GetRequest() == SR_QUIT) {
        stopAndCloseVideo();
        postClose();
    } else if (g_stageSequencer.GetRequest() == SR_RESTART) {
        stopAndCloseVideo();
        g_noVideoMode = 0;
        g_gameState = GS_STAGESTART;
    }
}

// Prepares a stage made of GUI alone: catalogue 0 serves the loading, and the clocks restart from
// their reset state. The level name has no suffix here, unlike the "PAL" of the screens stages.
void startGuiStage() {
    const int remembered = CloseCatalog();
    OpenCatalog(0, nullptr, 1, 1);
    const char* stageName = g_stageSequencer.GetStageName();
    noteStageStart(stageName);
    setEnvironmentLevelName(stageLevelName(stageName, ""));
    LoadLocalisation(1);
    readLanguageSetting();
    if (g_pSoundManager) g_pSoundManager->Purge();
    resetAndStartClocks();
    oneLocalPlayer();
    if (g_pSoundManager) g_pSoundManager->SetSoundCache("default.sch");
    StartStageGUI();
    ShowStageLoadingScreen();
    g_gameState = GS_GUISTAGE;
    if (remembered >= 0) ReopenCatalog(remembered);
}

void guiStageFrame() {
    tickBothClocks();
    InputUpdate();
    // One advance: the player's advance flag or the end of the wait, not both.
    if (g_localPlayers[0].advanceFlag) {
        // Both branches move on, so the stage lasts for one call of this function. The wait in the
        // other branch is what keeps it on screen.
        g_stageSequencer.NextStage();
    } else {
        InputWaitForInput(g_stageSequencer.HasFlag(SF_SHORTWAIT) ? 5000 : 0);
        g_stageSequencer.NextStage();
    }
    if (g_stageSequencer.GetRequest() == SR_RESTART) g_gameState = GS_STAGESTART;
}

void startLanguagePage() {
    noteStageStart(g_stageSequencer.GetStageName());
    startPageStage(GS_LANGUAGEPAGE, false);
}

void startLanguageSelect() {
    noteStageStart(g_stageSequencer.GetStageName());
    startPageStage(GS_LANGUAGESELECT, false);
}

void startDedication() {
    noteStageStart(g_stageSequencer.GetStageName());
    // The dedication alone asks for one clock tick before its GUI starts; the two language pages
    // pass false.
    startPageStage(GS_DEDICATION, true);
}

// The scene is drawn even when the GUI is hidden; just the prompts and the GUI update are left
// out. The page request is read last, after input and GUI have had their chance to raise one.
void pageFrame() {
    tickBothClocks();
    InputUpdate();
    runLocalPlayerControls();
    if (g_pRenderDevice) g_pRenderDevice->SetClearColour(0xFF000000);
    if (g_guiHidden != 1) {
        updateSaveLoadPrompts();
        UpdateGUIFrame();
    }
    ExpireScreenMessages();
    drawGuiOnlyFrame();
    if (g_pGameClock) g_pGameClock->Wait(10);
    actOnPageRequest();
}

void languageSelectFrame() {
    tickBothClocks();
    InputUpdate();
    runLocalPlayerControls();
    // With the GUI hidden only the prompts run, with no drawing and no wait, whereas pageFrame
    // still draws in that case.
    if (g_guiHidden == 1) {
        updateSaveLoadPrompts();
    } else {
        if (g_pRenderDevice) g_pRenderDevice->SetClearColour(0xFF000000);
        UpdateGUIFrame();
        drawGuiOnlyFrame();
        if (g_pGameClock) g_pGameClock->Wait(10);
    }
    // The language screen says when it is done once the front end writes it.
    actOnPageRequest();
}

// Clears away the old level before the new one is built, and enters GS_INGAME only when
// levelInitialise answers 1. Otherwise levelStartFailed gets the name and this function sets no
// state.
void startLevelStage() {
    levelShutDown();
    // Passes on whether the mission was restarted, or 0 when there is no mission.
    KelmResetEnvironment(g_pMission ? g_pMission->levelRestarted : 0);
    giveEffectImageNames();
    oneLocalPlayer();

    // With no row current this is the custom name as it stands, also after a cancelled chooser.
    const char* moduleName = g_stageSequencer.GetStageName();
    noteStageStart(moduleName);
    // A missing name becomes an empty text, so both calls below get a valid string.
    const std::string name = moduleName ? moduleName : "";
    if (levelInitialise(name.c_str()) == 1) {
        g_gameState = GS_INGAME;
        return;
    }
    levelStartFailed(name.c_str());
}
