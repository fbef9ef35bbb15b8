// The launcher of the localised edition against a recording platform, and its hook's dialog
// observer inside this process over the game's own set-up dialog procedures.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "SetupTestSupport.h"
#include "launcher/Launcher.h"
#include "launcher/hook/Recaption.h"
#include "platform/dialog/DialogAutomation.h"
#include "platform/dialog/DialogTemplate.h"

namespace {

// ---- launcherMain ---------------------------------------------------------------------------

class RecordingPlatform final : public launcher::LauncherPlatform {
public:
    // The defaults describe a run that succeeds, so a test sets only what it varies. The lock is
    // newly created and the started process has a non-zero id; a startResult of 0 stands for a
    // game that could not be started.
    plat::MutexResult mutexResult = plat::MutexResult::Created;
    plat::ProcessId startResult = 4242;
    std::string programDirectory = "/opt/ostwick/bin";
    std::vector<std::string> environment = {"HOME=/home/player", "PATH=/usr/bin"};

    // One log shared by the overrides that act on the system, so comparing it as a whole checks
    // both which steps ran and their order. ProgramDirectory, GetEnvironment and Report add
    // nothing to it, so a test of the order need not know when they are called.
    std::vector<std::string> calls;
    std::vector<std::string> messages;
    std::vector<std::string> reports;
    std::string startedPath;
    std::vector<std::string> startedEnvironment;

    // The name goes into the log, and the release logs its own, so the expected lists also check
    // that the lock released is the lock taken.
    plat::MutexResult CreateNamedMutex(std::string_view name) override {
        calls.push_back("mutex " + std::string(name));
        return mutexResult;
    }
    void ReleaseNamedMutex(std::string_view name) override { calls.push_back("release " + std::string(name)); }
    int MessageBox(std::string_view text, std::string_view caption, uint32_t flags) override {
        calls.push_back("message");
        // Caption, text and flags are joined with bars so that one string comparison covers all
        // three: flags of 0 end the entry in "|0".
        messages.push_back(std::string(caption) + "|" + std::string(text) + "|" + std::to_string(flags));
        return plat::IDOK;
    }
    std::string ProgramDirectory() override { return programDirectory; }
    std::vector<std::string> GetEnvironment() override { return environment; }
    plat::ProcessId StartProcess(const std::string& path, const std::vector<std::string>& variables) override {
        calls.push_back("start");
        startedPath = path;
        startedEnvironment = variables;
        return startResult;
    }
    // Returns 0 while the tests expect launcherMain to return 1 after a run, which shows that the
    // launcher's result is not the game's exit code.
    int WaitProcess(plat::ProcessId process) override {
        calls.push_back("wait " + std::to_string(process));
        return 0;
    }
    void InstallHook(uint32_t threadId) override { calls.push_back("install " + std::to_string(threadId)); }
    void UninstallHook() override { calls.push_back("uninstall"); }
    void Report(const std::string& text) override { reports.push_back(text); }

    // Looks in the environment handed to StartProcess, not in the launcher's own. The "=" is part
    // of the match, so a longer name that begins the same way is not taken for it. The first match
    // wins, and "<unset>" tells a missing variable from one set to an empty value.
    std::string Variable(const std::string& name) const {
        for (const std::string& variable : startedEnvironment) {
            if (variable.starts_with(name + "=")) return variable.substr(name.size() + 1);
        }
        return "<unset>";
    }
};

const std::string kMutex = std::string("mutex ") + launcher::kMutexName;
const std::string kRelease = std::string("release ") + launcher::kMutexName;

// Each row gives the platform's answers and the complete call log they must lead to. As the logs
// are compared whole, a second wait or a repeated lock attempt would show up as an extra entry and
// fail the row.
TEST(Launcher, RunsItsStepsInOrderAndNeverPolls) {
    struct Case {
        const char* name;
        plat::MutexResult mutex;
        plat::ProcessId started;
        int result;
        std::vector<std::string> calls;
        std::vector<std::string> messages;
    };
    // The started id is carried through the later steps: 4242 must come back in "install 4242" and
    // "wait 4242". The row with id 7 shows that the value is passed on and not fixed. An id of 0
    // ends the run straight after "start" with result 0.
    const std::vector<Case> cases = {
        {"the game runs and ends", plat::MutexResult::Created, 4242, 1,
         {kMutex, "start", "install 4242", "wait 4242", "uninstall", kRelease}, {}},
        {"a copy already runs", plat::MutexResult::AlreadyExists, 4242, 0,
         {kMutex, "message"}, {"错误|应用程序已经运行|0"}},
        {"the game cannot be started", plat::MutexResult::Created, 0, 0, {kMutex, "start"}, {}},
        // As the original's mutex call, a lock that cannot be taken lets the launcher go on.
        {"the lock cannot be taken", plat::MutexResult::AccessDenied, 7, 1,
         {kMutex, "start", "install 7", "wait 7", "uninstall", kRelease}, {}},
    };
    for (const Case& c : cases) {
        // A new platform for each row, because the logs only grow and would otherwise still hold
        // the previous row's calls.
        RecordingPlatform platform;
        platform.mutexResult = c.mutex;
        platform.startResult = c.started;
        EXPECT_EQ(launcher::launcherMain(platform), c.result) << c.name;
        EXPECT_EQ(platform.calls, c.calls) << c.name;
        EXPECT_EQ(platform.messages, c.messages) << c.name;
    }
}

// Checks the path and the environment given to StartProcess. Both the game and the hook must be
// named by the full path under ProgramDirectory.
TEST(Launcher, StartsTheGameBesideItselfWithTheHookPreloadedFirst) {
    struct Case {
        const char* name;
        std::string programDirectory;
        std::vector<std::string> environment;
        std::string path;
        std::string preload;
    };
    // The hook comes first in LD_PRELOAD, then a colon, then the user's value unchanged, including
    // the space between its own two libraries. An empty value adds no trailing colon, and the root
    // folder gives "/Ostwick.bin" with a single slash.
    const std::vector<Case> cases = {
        {"no preload of the user's", "/opt/ostwick/bin", {"HOME=/home/player"}, "/opt/ostwick/bin/Ostwick.bin",
         "/opt/ostwick/bin/libOstwickHook.so"},
        {"the user's preload kept after the hook", "/opt/ostwick/bin",
         {"LD_PRELOAD=/usr/lib/libmine.so other.so", "HOME=/home/player"}, "/opt/ostwick/bin/Ostwick.bin",
         "/opt/ostwick/bin/libOstwickHook.so:/usr/lib/libmine.so other.so"},
        {"an empty preload", "/opt/ostwick/bin", {"LD_PRELOAD="}, "/opt/ostwick/bin/Ostwick.bin",
         "/opt/ostwick/bin/libOstwickHook.so"},
        // A game of that name in the working folder or on the search path is never the one started.
        {"decoys in the working folder and on the path", "/srv/game",
         {"PWD=/home/player/downloads", "PATH=/home/player/downloads:/usr/local/bin"}, "/srv/game/Ostwick.bin",
         "/srv/game/libOstwickHook.so"},
        {"the launcher at the root", "/", {}, "/Ostwick.bin", "/libOstwickHook.so"},
    };
    for (const Case& c : cases) {
        RecordingPlatform platform;
        platform.programDirectory = c.programDirectory;
        platform.environment = c.environment;
        // An ASSERT, since without a started game the path and environment below would be empty
        // and their failures would only hide the cause.
        ASSERT_EQ(launcher::launcherMain(platform), 1) << c.name;
        EXPECT_EQ(platform.startedPath, c.path) << c.name;
        EXPECT_EQ(platform.Variable("LD_PRELOAD"), c.preload) << c.name;
        // The rest of the environment is the launcher's own.
        std::vector<std::string> others;
        // LD_PRELOAD is taken out of both lists and the rest compared as vectors, so the other
        // variables must keep their order as well as their values.
        for (const std::string& variable : platform.startedEnvironment) {
            if (!variable.starts_with("LD_PRELOAD=")) others.push_back(variable);
        }
        std::vector<std::string> expected;
        for (const std::string& variable : c.environment) {
            if (!variable.starts_with("LD_PRELOAD=")) expected.push_back(variable);
        }
        EXPECT_EQ(others, expected) << c.name;
        // Catches a second LD_PRELOAD entry, which the filter above drops and Variable would not
        // notice as it reads only the first. With the user's preload set, two variables go in, one
        // is expected after filtering, and exactly two must come out.
        EXPECT_EQ(platform.startedEnvironment.size(), expected.size() + 1) << c.name;
        EXPECT_TRUE(platform.reports.empty()) << c.name;
    }
}

// The dynamic loader splits LD_PRELOAD at spaces and colons, so a folder containing either would
// be read as two separate names. One folder of each kind is tried; the user's own preload must
// pass through unchanged and the game must still start.
TEST(Launcher, AHookPathTheLoaderCannotTakeIsReportedAndTheGameStartsWithoutIt) {
    for (const char* folder : {"/home/player/My Games/bin", "/mnt/c:/bin"}) {
        RecordingPlatform platform;
        platform.programDirectory = folder;
        platform.environment = {"LD_PRELOAD=/usr/lib/libmine.so"};
        EXPECT_EQ(launcher::launcherMain(platform), 1) << folder;
        EXPECT_EQ(platform.Variable("LD_PRELOAD"), "/usr/lib/libmine.so") << folder;
        // Stops here if the count is wrong, because the next line indexes the first report.
        ASSERT_EQ(platform.reports.size(), 1u) << folder;
        EXPECT_NE(platform.reports[0].find("LD_PRELOAD cannot carry"), std::string::npos);
    }
}

// ---- The hook's observer over the game's set-up dialogs ------------------------------------

launcher::RecaptionState g_recaption;

// The observer is a plain function whose parameters leave no room for the caller's state, which is
// why the RecaptionState lives at namespace scope and is reset by the tests.
void ObserveForTest(const OstwickDialogCalls* calls, OstwickDialog* dialog, int event) {
    launcher::recaptionSetupDialogs(g_recaption, *calls, dialog, event);
}

// Caption (key 0) and the text of each button, box and label of a dialog, with how often the
// control was drawn again.
struct Seen {
    // The two maps differ in their keys: the caption's key 0 is only in texts, so looking it up in
    // redraws with at() would throw.
    std::map<int, std::string> texts;
    std::map<int, int> redraws;
};

// Walks the template for the control ids but reads the texts from the open dialog, so it sees what
// the observer has changed. Drop-down lists and pictures are left out, as they have no label to
// compare.
Seen Capture(plat::DialogHandle dialog) {
    Seen seen;
    seen.texts[0] = plat::ShownDialogCaption(dialog);
    for (const plat::ControlTemplate& control : plat::FindDialogTemplate(plat::DialogTemplateId(dialog))->controls) {
        if (control.kind == plat::ControlKind::DropDownList || control.kind == plat::ControlKind::Picture) continue;
        seen.texts[control.id] = plat::ShownControlText(dialog, control.id);
        seen.redraws[control.id] = plat::ControlRedrawCount(dialog, control.id);
    }
    return seen;
}

// The localised texts, by dialog and control (0: the caption). Controls left out keep their
// English text and are not drawn again.
const std::map<int, std::map<int, std::string>> kLocalised = {
    {plat::kLaunchDialog, {{0, "Ostwick 中文版"}, {1029, "设置[&S]"}, {1, "确定[&O]"}, {2, "取消[&C]"}}},
    {plat::kSettingsDialog,
     {{0, "设置"},
      {1035, "3D显卡设置:"},
      {1036, "分辨率:"},
      {1037, "颜色深度:"},
      {1021, "高级设置"},
      {1034, "恢复默认值"},
      {1, "确定[&O]"},
      {2, "取消[&C]"}}},
    {plat::kAdvancedSettingsDialog,
     {{0, "高级设置"},
      {1021, "阴影效果"},
      {1022, "象素光源效果"},
      {1024, "延长描绘距离"},
      {1027, "减少植物"},
      {1028, "强化纹理贴图"},
      {1030, "贴图"},
      {1031, "纹理反射"},
      {1, "确定[&O]"},
      {2, "取消[&C]"}}},
};

// Gives the set-up texts in French, so that the observer meets dialogs with the same templates and
// control ids but without the English wording it matches.
const std::vector<std::pair<uint32_t, std::u16string>> kFrenchStrings = {
    {0x689008B8, u"Valider"},
    {0x396FDE64, u"Annuler"},
    {0x13A04984, u"Param\u00E8tres..."},
    {0x93A8C9D5, u"P\u00E9riph\u00E9rique 3D :"},
    {0x6957D179, u"R\u00E9solution :"},
    {0x59F9CB57, u"Couleurs :"},
    {0x41675386, u"Valeurs par d\u00E9faut"},
    {0xFA33F976, u"Param\u00E8tres avanc\u00E9s..."},
    {0xBF913A80, u"R\u00E9initialiser la fen\u00EAtre"},
    {0x898EB76A, u"Ombres volum\u00E9triques"},
    {0x10A47AF5, u"\u00C9clairage par pixel"},
    {0x9F836562, u"Distance d'affichage \u00E9tendue"},
    {0x9A207DE1, u"Moins d'arbustes"},
    {0x95CF52AC, u"Textures de d\u00E9tail"},
    {0x50D95502, u"D\u00E9calques"},
    {0x7D030CD6, u"Reflets textur\u00E9s"},
};

class LauncherObserver : public setuptest::SetupTest {
protected:
    // The state outlives a single test, so it is cleared here; a launch dialog closed in an
    // earlier test would otherwise leave the observer finished before this one begins. The
    // observer is installed for every test, and a test that wants the plain game removes it
    // itself.
    void SetUp() override {
        SetupTest::SetUp();
        g_recaption = {};
        plat::SetDialogObserver(ObserveForTest);
        context.enumeration = &enumeration;
    }
    // The observer is set for the whole process, so it is removed before the base class tears down
    // and does not reach dialogs shown by later tests.
    void TearDown() override {
        plat::SetDialogObserver(nullptr);
        SetupTest::TearDown();
    }

    // Runs the launch dialog with the script and returns every dialog as it was once shown, in
    // the order shown.
    std::vector<std::pair<int, Seen>> Run(const std::string& script) {
        std::vector<std::pair<int, Seen>> shown;
        // Each dialog is captured while it is open, since its texts and redraw counts belong to
        // that opening and the script has closed it by the time Run returns.
        plat::SetDialogShownHook([&](plat::DialogHandle dialog) { shown.emplace_back(plat::DialogTemplateId(dialog), Capture(dialog)); });
        EXPECT_TRUE(plat::SetDialogScript(script));
        // The script has to be in place before this call, which goes through all the dialogs
        // before it returns. No steps may be left over afterwards: a step still pending means that
        // a dialog the script counted on did not open or did not take its turn.
        showLaunchDialog(context, nullptr);
        EXPECT_EQ(plat::PendingDialogScriptSteps(), 0u);
        return shown;
    }

    setuptest::FakeEnumeration enumeration = setuptest::OneDevice({{800, 600, 32, 8}});
    SettingsContext context;
    CLocale locale;
};

// Every row's text after the dialog was shown: its localised text (drawn again once) or, for the
// rows left out, the English one (not drawn again).
void ExpectRelabelled(int templateId, const Seen& seen, const Seen& english, const char* when) {
    // Uses at(), so a dialog without an entry in kLocalised throws instead of being compared with
    // nothing.
    const std::map<int, std::string>& localised = kLocalised.at(templateId);
    for (const auto& [id, text] : english.texts) {
        const auto row = localised.find(id);
        const std::string expected = row != localised.end() ? row->second : text;
        EXPECT_EQ(seen.texts.at(id), expected) << "dialog " << templateId << " control " << id << " " << when;
        // The caption has no redraw count, so only its text is compared.
        if (id != 0) {
            // The count must be exactly 1 for a localised control: 0 would mean the new text was
            // never drawn, and 2 that the control was relabelled again after it was already done.
            EXPECT_EQ(seen.redraws.at(id), row != localised.end() ? 1 : 0)
                << "dialog " << templateId << " control " << id << " " << when;
        }
    }
}

TEST_F(LauncherObserver, RelabelsTheThreeDialogsEveryTimeTheyOpenWhileTheLaunchDialogIsOpen) {
    LoadStrings(locale, setuptest::EnglishSetupStrings());
    // Opens launch (106), settings (108) and advanced (107), backs out to the launch dialog, then
    // opens settings once more, which makes four dialogs shown. One settings dialog is left by
    // cancel and the other by ok, so both ways of closing come before the end.
    const std::string script = "106 click 1029\n108 click 1021\n107 ok\n108 cancel\n106 click 1029\n108 ok\n106 ok\n";

    // The game alone: the English texts the observer matches.
    plat::SetDialogObserver(nullptr);
    // This run is the baseline: the same script gives the same order of dialogs, so english[i] and
    // shown[i] below describe the same opening. The checks on it make sure that the texts really
    // start out English.
    const std::vector<std::pair<int, Seen>> english = Run(script);
    ASSERT_EQ(english.size(), 4u);
    EXPECT_EQ(english[0].second.texts.at(1029), "Settings...");
    EXPECT_EQ(english[1].second.texts.at(0), "Settings...");
    EXPECT_EQ(english[1].second.texts.at(1017), "Reset Window Position");
    EXPECT_EQ(english[1].second.texts.at(1025), "&Windowed");
    EXPECT_EQ(english[2].second.texts.at(0), "Advanced Settings...");
    EXPECT_EQ(english[2].second.texts.at(1031), "Textured reflections");

    plat::SetDialogObserver(ObserveForTest);
    const std::vector<std::pair<int, Seen>> shown = Run(script);
    const std::vector<int> order = {plat::kLaunchDialog, plat::kSettingsDialog, plat::kAdvancedSettingsDialog,
                                    plat::kSettingsDialog};
    ASSERT_EQ(shown.size(), order.size());
    // The settings dialog is at index 1 and again at index 3. At both places each localised
    // control must have a count of 1, as the count starts afresh with each opening.
    for (size_t i = 0; i < order.size(); ++i) {
        ASSERT_EQ(shown[i].first, order[i]);
        ExpectRelabelled(order[i], shown[i].second, english[i].second, i == 3 ? "at the second opening" : "");
    }
}

TEST_F(LauncherObserver, LeavesDialogsAloneOutsideTheLaunchDialogAndInOtherLanguages) {
    // A settings dialog shown before the launch dialog or after it closed stays English.
    LoadStrings(locale, setuptest::EnglishSetupStrings());
    for (const char* when : {"before", "after"}) {
        // Only the second pass opens and closes the launch dialog first, which moves the observer
        // from not yet started to finished. The same checks then cover both states.
        if (std::string(when) == "after") Run("106 ok\n");
        std::vector<std::pair<int, Seen>> shown;
        // Run always begins with the launch dialog, so the hook and script are set by hand here to
        // show the settings dialog on its own. Setting the hook after Run also replaces the one
        // Run installed.
        plat::SetDialogShownHook([&](plat::DialogHandle dialog) { shown.emplace_back(plat::DialogTemplateId(dialog), Capture(dialog)); });
        plat::SetDialogScript("108 cancel\n");
        showSettingsDialog(context, nullptr);
        ASSERT_EQ(shown.size(), 1u) << when;
        EXPECT_EQ(shown[0].second.texts.at(0), "Settings...") << when;
        EXPECT_EQ(shown[0].second.texts.at(1034), "Restore Defaults") << when;
        // A count of 0 shows that the control was not touched at all, which the text alone could
        // not tell from being set to the same words again.
        EXPECT_EQ(shown[0].second.redraws.at(1034), 0) << when;
    }
    // Once the launch dialog has closed the observer is done, as the original's loop ended.
    const std::vector<std::pair<int, Seen>> again = Run("106 ok\n");
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].second.texts.at(0), "Ostwick");
    EXPECT_EQ(again[0].second.texts.at(1029), "Settings...");

    // With French texts no control matches and the settings dialogs are not recognised. The
    // launch dialog's caption is the template's in every language and is how the dialog is
    // recognised, so it still becomes the edition's title.
    g_recaption = {};
    // The state has just been reset because the launch dialog closed earlier in this test. Without
    // that, the finished observer would ignore the French dialogs too, and the title expected
    // below would not appear.
    LoadStrings(locale, kFrenchStrings);
    const std::vector<std::pair<int, Seen>> french = Run("106 click 1029\n108 click 1021\n107 ok\n108 ok\n106 ok\n");
    ASSERT_EQ(french.size(), 3u);
    EXPECT_EQ(french[0].second.texts.at(0), launcher::kLocalisedTitle);
    EXPECT_EQ(french[0].second.texts.at(plat::IDOK), "Valider");
    EXPECT_EQ(french[1].second.texts.at(0), "Param\u00E8tres...");
    EXPECT_EQ(french[2].second.texts.at(0), "Param\u00E8tres avanc\u00E9s...");
    for (const auto& [id, seen] : french) {
        // This holds for the launch dialog as well, although its caption has changed, because
        // captions are not counted among the redraws.
        for (const auto& [control, count] : seen.redraws) EXPECT_EQ(count, 0) << id << " " << control;
        for (const auto& [control, text] : seen.texts) {
            if (control != 0) {
                // "[&" occurs in the localised button texts, as in "确定[&O]", and in none of the
                // French ones, so finding it would mean that a button had been relabelled.
                EXPECT_EQ(text.find("[&"), std::string::npos) << id << " " << control << " " << text;
            }
        }
    }
}

}  // namespace
